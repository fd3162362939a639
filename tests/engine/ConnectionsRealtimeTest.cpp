#include "engine/TulvexProcessor.h"
#include "modules/ThrusterArray.h"
#include "modules/Translator.h"
#include "support/AllocationCounter.h"
#include "support/Deadline.h"
#include "ConnectionsTestSupport.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>

namespace
{

using tulvex::test::AllocationCounter;
using tulvex::test::waitUntil;

// MIDI from a device and OSC over UDP arrive on their own threads while the audio thread runs:
// the audio thread still allocates and frees nothing.
TEST (ConnectionsRealtime, AudioThreadNeverAllocatesWhileMidiAndOscArrive)
{
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto& bus = processor.ioBus;
    // A cable reads the OSC jack watched below, as in a patch: a jack nobody reads is left unwritten.
    processor.addCable ({ processor.translatorIndex, tulvex::Translator::oscOut1, processor.moduleIndexForKey ("envA"),
                          tulvex::ThrusterArray::trig1, -1 });

    tulvex::test::OscSink sink;
    int receivePort = 0;
    juce::String problem ("not opened");
    for (int attempt = 0; attempt < 5 && problem.isNotEmpty(); ++attempt)
    {
        receivePort = tulvex::test::freeUdpPort();
        problem = processor.connections.open ("", "", true, receivePort, "127.0.0.1", sink.port());
    }
    ASSERT_EQ (problem, "");

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    processor.processBlock (buffer, midi); // the first block after a prepare may touch things once

    // The device side: notes, clock and controllers as the system's MIDI thread would deliver
    // them, and OSC CV and gates from a controller.
    std::atomic<bool> stop { false };
    std::thread feeder ([&] {
        juce::OSCSender sender;
        sender.connect ("127.0.0.1", receivePort);
        for (int i = 0; ! stop; ++i)
        {
            const auto note = 48 + i % 24;
            processor.connections.handleIncomingMidiMessage (nullptr,
                                                             juce::MidiMessage::noteOn (1, note, (juce::uint8) 100));
            processor.connections.handleIncomingMidiMessage (nullptr, juce::MidiMessage::midiClock());
            processor.connections.handleIncomingMidiMessage (nullptr,
                                                             juce::MidiMessage::controllerEvent (1, 1, i % 128));
            if (i % 2 == 1)
                processor.connections.handleIncomingMidiMessage (nullptr, juce::MidiMessage::noteOff (1, note));

            sender.send (juce::OSCMessage ("/vnx/cv/1", (float) (i % 20) - 10.0f));
            sender.send (juce::OSCMessage ("/vnx/gate/2", (juce::int32) (i % 2)));
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });

    int64_t allocations = 0, frees = 0;
    int gateBlocks = 0, oscBlocks = 0;
    {
        // Blocks until enough of both has arrived, however slowly the feeder gets its turns; the
        // last block comes after that.
        AllocationCounter counter;
        const tulvex::test::Deadline deadline;
        for (bool enough = false; ! enough && ! deadline.passed();)
        {
            enough = bus.midiInCount.load() >= 400 && bus.oscInCount.load() >= 200;
            midi.clear();
            processor.processBlock (buffer, midi);
            auto* translator = processor.modulePointers.translator;
            gateBlocks += translator->gateLed.load() > 0.5f ? 1 : 0;
            oscBlocks += translator->outputs[tulvex::Translator::oscOut1].buffer[0] != 0.0f ? 1 : 0;
            std::this_thread::sleep_for (std::chrono::microseconds (500));
        }
        allocations = counter.allocations();
        frees = counter.deallocations();
    }

    stop = true;
    feeder.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (frees, 0);

    // The run did what it claims: both kinds of input arrived and reached the Translator.
    EXPECT_GE (bus.midiInCount.load(), 400);
    EXPECT_GE (bus.oscInCount.load(), 200);
    EXPECT_GT (gateBlocks, 0);
    EXPECT_GT (oscBlocks, 0);
    EXPECT_TRUE (waitUntil ([&] { return ! sink.messagesTo ("/vnx/cv/1").empty(); }));
}

} // namespace
