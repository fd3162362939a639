#include "engine/Connections.h"
#include "engine/FakeMidiDevices.h"
#include "engine/TulvexProcessor.h"
#include "modules/Translator.h"
#include "ConnectionsTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <thread>

namespace tulvex
{
namespace
{

using test::waitUntil;

const juce::String oscSettingsProblem (juce::CharPointer_UTF8 ("OSC needs ports 1024\xe2\x80\x93"
                                                               "65535 and a destination host. "));

// A bus (large: keep it off the stack), fake devices "in-a", "in-b", "out-a", "out-b", and the
// connections over them.
struct Rig
{
    Rig()
    {
        for (const auto* id : { "in-a", "in-b" })
            fake->addInput (id);
        for (const auto* id : { "out-a", "out-b" })
            fake->addOutput (id);
    }

    std::unique_ptr<IoBus> bus = std::make_unique<IoBus>();
    FakeMidiDevices* fake = new FakeMidiDevices();
    Connections connections { bus.get(), std::unique_ptr<MidiDevices> (fake) };

    // Queues a message on the MIDI-out queue as the Translator would, with the given tag.
    void queueOut (const juce::MidiMessage& m, int32_t tag) { bus->midiOut.push (m, tag); }
};

// What a silenced output receives: All Notes Off then All Sound Off, channel by channel.
std::vector<std::vector<uint8_t>> silenceBytes()
{
    std::vector<std::vector<uint8_t>> bytes;
    for (uint8_t ch = 0; ch < 16; ++ch)
    {
        bytes.push_back ({ (uint8_t) (0xb0 | ch), 123, 0 });
        bytes.push_back ({ (uint8_t) (0xb0 | ch), 120, 0 });
    }
    return bytes;
}

std::vector<std::vector<uint8_t>> bytesOf (const std::vector<juce::MidiMessage>& messages)
{
    std::vector<std::vector<uint8_t>> bytes;
    for (const auto& m : messages)
        bytes.emplace_back (m.getRawData(), m.getRawData() + m.getRawDataSize());
    return bytes;
}

//==============================================================================================
TEST (Connections, OpenReportsEachProblemAndTheMatchingStatus)
{
    const auto rp = test::freeUdpPort();
    const auto sp = test::freeUdpPort();
    const juce::String ready ("MIDI / OSC ready");
    const juce::String off ("Connections off / host MIDI available");

    struct Case
    {
        const char* what;
        juce::String input, output;
        bool osc;
        int receivePort;
        juce::String host;
        int sendPort;
        juce::String problem, status;
        bool threadRuns;
    };

    const Case cases[] = {
        { "nothing asked", "", "", false, 80, "", 80, "", off, false },
        { "devices present", "in-a", "out-b", false, 0, "", 0, "", ready, true },
        { "input alone", "in-b", "", false, 0, "", 0, "", ready, true },
        { "missing input", "in-x", "", false, 0, "", 0, "MIDI input unavailable. ", "MIDI input unavailable. ", false },
        { "missing output", "", "out-x", false, 0, "", 0, "MIDI output unavailable. ", "MIDI output unavailable. ",
          false },
        { "missing input, output kept", "in-x", "out-a", false, 0, "", 0, "MIDI input unavailable. ",
          "MIDI input unavailable. ", true },
        { "receive port below range", "", "", true, 80, "127.0.0.1", sp, oscSettingsProblem, oscSettingsProblem,
          false },
        { "receive port 1023", "", "", true, 1023, "127.0.0.1", sp, oscSettingsProblem, oscSettingsProblem, false },
        { "send port above range", "", "", true, rp, "127.0.0.1", 65536, oscSettingsProblem, oscSettingsProblem,
          false },
        { "missing host", "", "", true, rp, "", sp, oscSettingsProblem, oscSettingsProblem, false },
        { "blank host", "", "", true, rp, " \t ", sp, oscSettingsProblem, oscSettingsProblem, false },
        { "every problem at once", "in-x", "out-x", true, 80, "127.0.0.1", sp,
          "MIDI input unavailable. MIDI output unavailable. " + oscSettingsProblem,
          "MIDI input unavailable. MIDI output unavailable. " + oscSettingsProblem, false },
        { "osc on loopback", "", "", true, rp, " 127.0.0.1 ", sp, "", ready, true },
        { "osc host that does not resolve", "", "", true, rp, "nowhere.invalid", sp, "OSC destination unavailable. ",
          "OSC destination unavailable. ", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig;
        const auto generation = rig.bus->inputGeneration.load();

        EXPECT_EQ (rig.connections.statusText(), off);
        EXPECT_EQ (rig.connections.open (c.input, c.output, c.osc, c.receivePort, c.host, c.sendPort), c.problem);
        EXPECT_EQ (rig.connections.statusText(), c.status);
        EXPECT_EQ (rig.connections.isThreadRunning(), c.threadRuns);
        EXPECT_EQ (rig.bus->connectionsOpen.load(), c.threadRuns);
        EXPECT_TRUE (rig.bus->resetNotesRequest.load());

        // The problem text outlives the close; the generation moves at every close and open.
        rig.bus->resetNotesRequest = false;
        rig.connections.close();
        EXPECT_EQ (rig.connections.statusText(), c.problem.isEmpty() ? off : c.problem);
        EXPECT_FALSE (rig.connections.isThreadRunning());
        EXPECT_FALSE (rig.bus->connectionsOpen.load());
        EXPECT_TRUE (rig.bus->resetNotesRequest.load());
        EXPECT_EQ (rig.bus->inputGeneration.load(), generation + 3); // open closes first
        EXPECT_EQ (rig.fake->numOpenInputs() + rig.fake->numOpenOutputs(), 0);
    }
}

TEST (Connections, ReceivePortInUseIsReportedAndTheRestStillOpens)
{
    test::PortHolder taken;
    test::OscSink sink;
    Rig rig;

    const auto problem = rig.connections.open ("in-a", "", true, taken.port, "localhost", sink.port());
    EXPECT_EQ (problem, "OSC receive port unavailable. ");
    EXPECT_EQ (rig.connections.statusText(), problem);
    EXPECT_TRUE (rig.connections.isThreadRunning());
    EXPECT_TRUE (rig.fake->play ("in-a", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    EXPECT_EQ (rig.bus->midiIn.getNumReady(), 1u);

    // The sender works although the receiver does not: CV values arrive.
    EXPECT_TRUE (waitUntil ([&] { return ! sink.messagesTo ("/vnx/cv/1").empty(); }));
}

TEST (Connections, ContainsDeviceMatchesIdentifiersExactly)
{
    juce::Array<juce::MidiDeviceInfo> list;
    list.add ({ "Keys", "hw:1,0" });
    list.add ({ "Pads", "hw:2,0" });

    EXPECT_TRUE (Connections::containsDevice (list, "hw:2,0"));
    EXPECT_FALSE (Connections::containsDevice (list, "Keys"));   // a name is not an identifier
    EXPECT_FALSE (Connections::containsDevice (list, "hw:1"));   // no prefix match
    EXPECT_FALSE (Connections::containsDevice (list, "HW:1,0")); // case matters
    EXPECT_FALSE (Connections::containsDevice (list, ""));
    EXPECT_FALSE (Connections::containsDevice ({}, "hw:1,0"));
}

//==============================================================================================
TEST (Connections, MidiInputQueuesShortMessagesWithTheCurrentGeneration)
{
    Rig rig;
    ASSERT_EQ (rig.connections.open ("in-a", "", false, 0, "", 0), "");
    const auto generation = rig.bus->inputGeneration.load();

    const uint8_t sysex[] { 0xf0, 0x7e, 0x01, 0xf7 };
    const auto playedFrom = juce::Time::getMillisecondCounterHiRes() * 0.001;
    rig.fake->play ("in-a", juce::MidiMessage::noteOn (2, 64, (juce::uint8) 90));
    const auto playedUntil = juce::Time::getMillisecondCounterHiRes() * 0.001;
    rig.fake->play ("in-a", juce::MidiMessage (sysex, 4));
    rig.fake->play ("in-a", juce::MidiMessage (0xfe)); // active sensing
    rig.fake->play ("in-a", juce::MidiMessage::midiClock());

    EXPECT_EQ (rig.bus->midiInCount.load(), 2);
    MidiFifoEntry entry;
    ASSERT_TRUE (rig.bus->midiIn.pop (entry));
    EXPECT_EQ (entry.size, 3);
    EXPECT_EQ (entry.data[0], 0x91);
    EXPECT_EQ (entry.data[1], 64);
    EXPECT_EQ (entry.tag, generation);
    // Seconds on the hi-res clock, taken while the device delivered it.
    EXPECT_GE (entry.timestamp, playedFrom);
    EXPECT_LE (entry.timestamp, playedUntil);
    ASSERT_TRUE (rig.bus->midiIn.pop (entry));
    EXPECT_EQ (entry.data[0], 0xf8);
    EXPECT_FALSE (rig.bus->midiIn.pop (entry));

    // A full queue drops the message, counts it and asks for a note reset.
    rig.bus->resetNotesRequest = false;
    for (uint32_t i = 0; i < MidiFifo::capacity; ++i)
        rig.fake->play ("in-a", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    EXPECT_EQ (rig.bus->dropCount.load(), 0);
    EXPECT_FALSE (rig.bus->resetNotesRequest.load());
    rig.fake->play ("in-a", juce::MidiMessage::noteOff (1, 60));
    EXPECT_EQ (rig.bus->dropCount.load(), 1);
    EXPECT_TRUE (rig.bus->resetNotesRequest.load());
    EXPECT_EQ (rig.bus->midiInCount.load(), 2 + (int) MidiFifo::capacity);

    // Closed: the input is stopped and gone.
    rig.connections.close();
    EXPECT_FALSE (rig.fake->play ("in-a", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
}

TEST (Connections, QueuedOutputReachesTheDeviceAndCloseSilencesIt)
{
    Rig rig;
    ASSERT_EQ (rig.connections.open ("", "out-a", false, 0, "", 0), "");
    const auto tag = rig.bus->inputGeneration.load();

    rig.queueOut (juce::MidiMessage::noteOn (3, 67, (juce::uint8) 100), tag);
    rig.queueOut (juce::MidiMessage::midiClock(), tag);
    rig.queueOut (juce::MidiMessage::noteOn (3, 20, (juce::uint8) 100), tag - 1); // an older generation
    ASSERT_TRUE (waitUntil ([&] { return rig.bus->midiOut.getNumReady() == 0; }));
    ASSERT_TRUE (waitUntil ([&] { return rig.bus->midiOutCount.load() == 2; }));

    const std::vector<std::vector<uint8_t>> sent { { 0x92, 67, 100 }, { 0xf8 } };
    EXPECT_EQ (bytesOf (rig.fake->sentTo ("out-a")), sent);

    rig.connections.close();
    auto expected = sent;
    for (const auto& b : silenceBytes())
        expected.push_back (b);
    EXPECT_EQ (bytesOf (rig.fake->sentTo ("out-a")), expected);
    EXPECT_EQ (rig.fake->numOpenOutputs(), 0);
}

TEST (Connections, SilenceRequestsGoThroughTheRunningThread)
{
    Rig rig;
    ASSERT_EQ (rig.connections.open ("", "out-b", false, 0, "", 0), "");

    rig.connections.silenceMidiOutput();
    EXPECT_TRUE (waitUntil ([&] { return rig.fake->sentTo ("out-b").size() == 32; }));
    EXPECT_EQ (bytesOf (rig.fake->sentTo ("out-b")), silenceBytes());

    // The panic button's request takes the same path.
    rig.bus->silenceOutputRequest = true;
    EXPECT_TRUE (waitUntil ([&] { return rig.fake->sentTo ("out-b").size() == 64; }));
    EXPECT_FALSE (rig.bus->silenceOutputRequest.load());
}

TEST (Connections, ClosedSilencesDirectlyAndWithoutOutputDoesNothing)
{
    Rig rig;
    rig.connections.silenceMidiOutput(); // nothing open: no effect, no crash
    EXPECT_FALSE (rig.bus->silenceOutputRequest.load());
    EXPECT_TRUE (rig.fake->sentTo ("out-a").empty());
}

//==============================================================================================
TEST (Connections, LostDevicesAreReportedAndNoLongerUsed)
{
    Rig rig;
    ASSERT_EQ (rig.connections.open ("in-a", "out-a", false, 0, "", 0), "");
    const auto tag = rig.bus->inputGeneration.load();

    rig.bus->resetNotesRequest = false;
    rig.fake->removeOutput ("out-a");
    EXPECT_TRUE (
        waitUntil ([&] { return rig.connections.statusText() == "MIDI output disconnected. Reconnect and Apply."; }));
    // The thread marks the device lost before it asks for the reset, so the status can come first.
    EXPECT_TRUE (waitUntil ([&] { return rig.bus->resetNotesRequest.load(); }));

    // Queued output is taken off the queue and dropped, even when the device comes back.
    rig.fake->addOutput ("out-a");
    rig.queueOut (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), tag);
    EXPECT_TRUE (waitUntil ([&] { return rig.bus->midiOut.getNumReady() == 0; }));
    EXPECT_EQ (rig.bus->midiOutCount.load(), 0);

    // A lost input outranks a lost output, and what it still delivers is ignored.
    rig.fake->removeInput ("in-a");
    EXPECT_TRUE (
        waitUntil ([&] { return rig.connections.statusText() == "MIDI input disconnected. Reconnect and Apply."; }));
    rig.fake->addInput ("in-a");
    EXPECT_TRUE (rig.fake->play ("in-a", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    EXPECT_EQ (rig.bus->midiIn.getNumReady(), 0u);

    rig.connections.close();
    EXPECT_TRUE (rig.fake->sentTo ("out-a").empty()); // not even the closing silence
    EXPECT_EQ (rig.connections.statusText(), "MIDI input disconnected. Reconnect and Apply.");

    ASSERT_EQ (rig.connections.open ("in-a", "out-a", false, 0, "", 0), "");
    EXPECT_EQ (rig.connections.statusText(), "MIDI / OSC ready");
}

TEST (Connections, CloseReturnsPromptlyWhileASendHangs)
{
    Rig rig;
    ASSERT_EQ (rig.connections.open ("in-a", "out-a", false, 0, "", 0), "");

    rig.fake->setOutputsStuck (true);
    rig.queueOut (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), rig.bus->inputGeneration.load());
    ASSERT_TRUE (rig.fake->waitForHangingSend ((int) test::patience.count()));

    // A close that waited for the device would never return: once the patience is spent the
    // device lets go, so the test ends and fails.
    std::atomic<bool> closed { false }, rescued { false };
    std::thread rescue ([&] {
        if (! waitUntil ([&] { return closed.load(); }))
        {
            rescued = true;
            rig.fake->setOutputsStuck (false);
        }
    });
    rig.connections.close();
    closed = true;
    rescue.join();

    EXPECT_FALSE (rescued.load()) << "close waited for the hanging send";
    EXPECT_FALSE (rig.connections.isThreadRunning());
    EXPECT_EQ (rig.fake->numOpenOutputs(), 0);
    EXPECT_EQ (rig.fake->numOpenInputs(), 0);
}

//==============================================================================================
// Through the processor's audio callback: what the old devices queued never plays after a reopen.
TEST (Connections, ReopeningWithOtherDevicesDropsTheOldGeneration)
{
    TulvexProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    auto* fake = new FakeMidiDevices();
    for (const auto* id : { "in-a", "in-b" })
        fake->addInput (id);
    for (const auto* id : { "out-a", "out-b" })
        fake->addOutput (id);
    Connections connections (&processor.ioBus, std::unique_ptr<MidiDevices> (fake));
    auto& bus = processor.ioBus;

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto block = [&] {
        midi.clear();
        processor.processBlock (buffer, midi);
        return processor.modulePointers.translator->gateLed.load();
    };
    block();

    ASSERT_EQ (connections.open ("in-a", "out-a", false, 0, "", 0), "");
    // The first block after the prepare asked for the output to be silenced; the thread does so
    // in its first cycle.
    ASSERT_TRUE (waitUntil ([&] { return fake->sentTo ("out-a").size() == silenceBytes().size(); }));
    const auto oldTag = bus.inputGeneration.load();
    ASSERT_TRUE (fake->play ("in-a", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));

    // Reopened before the audio thread took the note, and before the thread sent the old output.
    connections.close();
    bus.midiOut.push (juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100), oldTag);
    ASSERT_EQ (connections.open ("in-b", "out-b", false, 0, "", 0), "");
    const auto newTag = bus.inputGeneration.load();
    EXPECT_NE (newTag, oldTag);

    EXPECT_EQ (block(), 0.0f);
    EXPECT_EQ (bus.midiIn.getNumReady(), 0u);

    ASSERT_TRUE (fake->play ("in-b", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100)));
    EXPECT_EQ (block(), 1.0f);

    // The queue is read in order, so once this note is out the old one was dropped or sent; the
    // silence the reopen asks for may reach the device before either.
    bus.midiOut.push (juce::MidiMessage::noteOn (1, 63, (juce::uint8) 100), newTag);
    const std::vector<uint8_t> newNote { 0x90, 63, 100 };
    ASSERT_TRUE (waitUntil ([&] {
        const auto sent = bytesOf (fake->sentTo ("out-b"));
        return std::find (sent.begin(), sent.end(), newNote) != sent.end();
    }));
    connections.close();

    const auto sentB = bytesOf (fake->sentTo ("out-b"));
    ASSERT_FALSE (sentB.empty());
    for (const auto& bytes : sentB)
        EXPECT_FALSE (bytes.size() == 3 && bytes[0] == 0x90 && bytes[1] == 61) << "the old generation's note was sent";
    auto silencedOnOpenAndClose = silenceBytes();
    for (const auto& b : silenceBytes())
        silencedOnOpenAndClose.push_back (b);
    EXPECT_EQ (bytesOf (fake->sentTo ("out-a")), silencedOnOpenAndClose);
}

} // namespace
} // namespace tulvex
