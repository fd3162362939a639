/*
 * Tests the Translator module, which turns incoming MIDI into voltages and turns voltages back
 * into MIDI for the host and for device queues on the IoBus. Each test builds a Rig that runs one
 * block the way the audio callback does: apply a pending note reset, feed MIDI, call process, then
 * generate the MIDI output. The MIDI-in tests set messages and bus settings, then read the output
 * buffers. The MIDI-out tests fill input buffers and compare the host messages in Rig::sent, or
 * pop entries from the bus queues. The last test runs a whole TulvexProcessor to check how outputs
 * behave when no cable reads them.
 */
#include "engine/TulvexProcessor.h"
#include "modules/ThrusterArray.h"
#include "modules/Translator.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <memory>

namespace tulvex
{
namespace
{

// One raw MIDI message plus the sample offset in the block where it is handed to the translator.
struct Message
{
    std::vector<uint8_t> bytes;
    int offset = 0;
};

// Channel is 1-based, so channel 1 gives status 0x90 and channel 3 gives 0x92.
Message noteOn (int note, int velocity, int channel = 1, int offset = 0)
{
    return { { (uint8_t) (0x90 + channel - 1), (uint8_t) note, (uint8_t) velocity }, offset };
}

// Uses a note-on status of 0x80 with velocity 0, and always offset 0.
Message noteOff (int note, int channel = 1)
{
    return { { (uint8_t) (0x80 + channel - 1), (uint8_t) note, 0 } };
}

Message controller (int number, int value, int channel = 1)
{
    return { { (uint8_t) (0xb0 + channel - 1), (uint8_t) number, (uint8_t) value } };
}

// A one-byte system message, such as clock 0xf8, start 0xfa, continue 0xfb or stop 0xfc.
Message system (uint8_t status, int offset = 0)
{
    return { { status }, offset };
}

// One MIDI message the Translator produced, as the host sees it.
struct Sent
{
    // Position inside the block, taken from the juce::MidiBuffer event.
    int sample;
    std::vector<uint8_t> bytes;

    // Both the position and the bytes must match, so a message on the right sample with the wrong
    // velocity fails.
    bool operator== (const Sent& other) const { return sample == other.sample && bytes == other.bytes; }
};

// gtest uses this to print a failing Sent, for example "@20: 90 3c 64".
std::ostream& operator<< (std::ostream& out, const Sent& sent)
{
    out << "@" << sent.sample << ":";
    for (auto b : sent.bytes)
        out << " " << std::hex << (int) b << std::dec;
    return out;
}

// A Translator on its own bus, run block by block in the audio callback's order: note reset
// request, incoming MIDI, the module's process, then the MIDI output.
class Rig
{
public:
    // maxBlock sizes the buffers through prepare, and every later block call should use n no
    // larger than it.
    explicit Rig (int maxBlock = 256, double rate = 48000.0)
    {
        translator.prepare (rate, maxBlock);
        // Without this first block, the reset raised by prepare would land in the test's first
        // block and change what it sees.
        block (maxBlock); // consumes the reset request that prepare raises
    }

    // Incoming messages are handled before process, so their offsets apply to the same block n.
    void block (int n, const std::vector<Message>& messages = {})
    {
        // Done first so a reset requested by a test clears notes before this block's messages
        // arrive.
        translator.applyNoteResetRequest();

        for (const auto& m : messages)
            translator.handleMidiMessage (m.bytes.data(), (int) m.bytes.size(), m.offset);

        translator.process (n);
        host.clear();
        // The host buffer is cleared first, so sent holds only this block's output.
        translator.generateMidiOutput (host, n);

        sent.clear();
        for (const auto meta : host)
            sent.push_back ({ meta.samplePosition, { meta.data, meta.data + meta.numBytes } });
    }

    const std::vector<float>& out (int index) const { return translator.outputs[(size_t) index].buffer; }
    std::vector<float>& in (int index) { return translator.inputs[(size_t) index].buffer; }

    // Fills the whole block, so the value holds from sample 0 and stays in later blocks until
    // changed.
    void setIn (int index, float volts) { std::fill (in (index).begin(), in (index).end(), volts); }

    // Samples of a gate output in [from, to) that are high.
    int highCount (int output, int from, int to) const
    {
        int count = 0;
        for (int i = from; i < to; ++i)
            count += out (output)[(size_t) i] > 5.0f ? 1 : 0;
        return count;
    }

    // The bus is large (three queues); keep it off the stack.
    std::unique_ptr<IoBus> bus = std::make_unique<IoBus>();
    // Brace-initialised after bus, because members are built in declaration order and the
    // Translator needs the bus pointer.
    Translator translator { bus.get() };
    juce::MidiBuffer host;
    std::vector<Sent> sent;
};

//==============================================================================================
// MIDI in

TEST (Translator, LastNotePriorityWithRetriggerGap)
{
    // Block sizes 256, 64 and 7 check that the retrigger gap scales down for short blocks.
    for (const int n : { 256, 64, 7 })
    {
        SCOPED_TRACE (n);
        Rig rig (n);
        // The low gap is a quarter of the block, capped at 32 samples: 256 gives 32, 64 gives 16
        // and 7 gives 1.
        const auto gap = std::min (n / 4, 32);

        struct Step
        {
            std::vector<Message> messages;
            float pitch;
            int lowSamplesAtStart; // pulse low before it goes high for the rest of the block
        };

        // 60, then 64 over it (retrigger), then 64 released: legato back to 60, no gap.
        const Step steps[] = {
            { { noteOn (60, 100) }, 0.0f, gap },
            { {}, 0.0f, 0 },
            { { noteOn (64, 100) }, 0.4f, gap },
            { { noteOff (64) }, 0.0f, 0 },
        };

        for (const auto& step : steps)
        {
            rig.block (n, step.messages);
            // Pitch is 0.1 V per semitone above note 60, so note 64 reads 0.4 V.
            EXPECT_NEAR (rig.out (Translator::pitchOut)[(size_t) n - 1], step.pitch, 1e-6f);
            EXPECT_EQ (rig.highCount (Translator::pulseOut, 0, step.lowSamplesAtStart), 0);
            EXPECT_EQ (rig.highCount (Translator::pulseOut, step.lowSamplesAtStart, n), n - step.lowSamplesAtStart);
            EXPECT_EQ (rig.translator.gateLed.load(), 1.0f);
        }

        rig.block (n, { noteOff (60) });
        EXPECT_EQ (rig.highCount (Translator::pulseOut, 0, n), 0);
        EXPECT_EQ (rig.translator.gateLed.load(), 0.0f);
        // Releasing the last held note closes the gate but leaves the pitch output where it was.
        EXPECT_NEAR (rig.out (Translator::pitchOut)[0], 0.0f, 1e-6f); // the last pitch holds
    }
}

TEST (Translator, HeldNotesReturnToTheMostRecentStillHeld)
{
    Rig rig;

    struct Step
    {
        Message message;
        int expectedNote; // -1: gate closed
    };

    // Each step runs in its own 64-sample block and is checked at the block's last sample.
    const Step steps[] = {
        { noteOn (48, 90), 48 }, { noteOn (55, 90), 55 },
        { noteOn (67, 90), 67 }, { noteOn (55, 90), 55 }, // re-struck: moves to the end of the list
        { noteOff (55), 67 },    { noteOff (48), 67 },    // releasing an older note changes nothing
        { noteOn (72, 0), 67 },                           // velocity 0 is a note off of a note not held
        { noteOff (67), -1 },
    };

    for (const auto& step : steps)
    {
        rig.block (64, { step.message });
        // 5 V is the high threshold used throughout, matching highCount.
        const auto gateOpen = rig.out (Translator::pulseOut)[63] > 5.0f;
        EXPECT_EQ (gateOpen, step.expectedNote >= 0) << step.expectedNote;

        if (step.expectedNote >= 0)
        {
            // For example, note 48 gives -1.2 V and note 67 gives 0.7 V.
            EXPECT_NEAR (rig.out (Translator::pitchOut)[0], (float) (step.expectedNote - 60) * 0.1f, 1e-5f);
        }
    }

    // Many note-ons never grow the held-note list past its reserved room.
    const auto* storage = rig.translator.heldNotes.data();
    std::vector<Message> flood;
    for (int round = 0; round < 3; ++round)
        for (int note = 0; note < 128; ++note)
            flood.push_back (noteOn (note, 1));

    // 384 note-ons of 128 distinct notes with velocity 1, so re-struck notes move to the end of
    // the list instead of being added again.
    rig.block (64, flood);
    // The list is capped at one entry per note number, and the unchanged data pointer shows no
    // reallocation.
    EXPECT_EQ (rig.translator.heldNotes.size(), 128u);
    EXPECT_EQ (rig.translator.heldNotes.data(), storage);
}

TEST (Translator, NoteOnAndOffWithinOneBlockPulsesTheFirstHalf)
{
    Rig rig (200);
    // When a note starts and ends in the same block, the gate stays high for the first half: 100
    // of 200 samples.
    rig.block (200, { noteOn (62, 100), noteOff (62) });
    EXPECT_EQ (rig.highCount (Translator::pulseOut, 0, 100), 100);
    EXPECT_EQ (rig.highCount (Translator::pulseOut, 100, 200), 0);
    EXPECT_NEAR (rig.out (Translator::pitchOut)[0], 0.2f, 1e-6f);

    rig.block (200);
    EXPECT_EQ (rig.highCount (Translator::pulseOut, 0, 200), 0);
}

TEST (Translator, VelocityAndControllerVoltages)
{
    Rig rig;
    // Sets which controller number drives ccOut.
    rig.bus->ccNumber = 1;

    struct Case
    {
        Message message;
        int output;
        float volts;
    };

    // Velocity v maps to 2 + 8 v / 127 V, so 127 gives 10 V and 64 gives about 6.03 V. A
    // controller value c maps to 10 c / 127 V, so 64 gives 5.0394 V.
    const Case cases[] = {
        { noteOn (60, 127), Translator::velOut, 10.0f },
        { noteOn (61, 1), Translator::velOut, 2.0f + 8.0f / 127.0f },
        { noteOff (61), Translator::velOut, 2.0f + 8.0f / 127.0f }, // a release keeps the velocity
        { noteOn (62, 64), Translator::velOut, 2.0f + 8.0f * 64.0f / 127.0f },
        { controller (1, 127), Translator::ccOut, 10.0f },
        { controller (1, 64), Translator::ccOut, 5.0394f },
        { controller (7, 0), Translator::ccOut, 5.0394f }, // not the selected controller
        { controller (1, 0), Translator::ccOut, 0.0f },
    };

    for (const auto& c : cases)
    {
        rig.block (64, { c.message });
        EXPECT_NEAR (rig.out (c.output)[10], c.volts, 1e-4f);
    }
}

TEST (Translator, AllNotesOffAllSoundOffAndStopReleaseTheGate)
{
    // Controller 123, controller 120 and a stop message are each tested on a fresh rig holding two
    // notes.
    const std::vector<Message> releases[] = { { controller (123, 0) }, { controller (120, 0) }, { system (0xfc) } };

    for (const auto& release : releases)
    {
        Rig rig;
        rig.block (64, { noteOn (60, 100), noteOn (64, 100) });
        ASSERT_GT (rig.out (Translator::pulseOut)[63], 5.0f);

        rig.block (64, release);
        EXPECT_EQ (rig.highCount (Translator::pulseOut, 0, 64), 0);
        EXPECT_TRUE (rig.translator.heldNotes.empty());
    }
}

TEST (Translator, TransportFollowsStartContinueStop)
{
    Rig rig;
    // Run goes high on start, low on stop, and high again on continue.
    rig.block (64, { system (0xfa) });
    EXPECT_EQ (rig.highCount (Translator::runOut, 0, 64), 64);
    rig.block (64, { system (0xfc) });
    EXPECT_EQ (rig.highCount (Translator::runOut, 0, 64), 0);
    rig.block (64, { system (0xfb) });
    EXPECT_EQ (rig.highCount (Translator::runOut, 0, 64), 64);

    // With transport following off, a stop neither stops nor releases notes.
    rig.bus->followTransport = false;
    // The note-on opens the gate, and the stop in the same block has no effect while
    // followTransport is false.
    rig.block (64, { noteOn (60, 100), system (0xfc) });
    EXPECT_EQ (rig.highCount (Translator::runOut, 0, 64), 64);
    EXPECT_GT (rig.out (Translator::pulseOut)[63], 5.0f);
}

TEST (Translator, ChannelFilterSparesClockAndTransport)
{
    Rig rig;
    rig.bus->inputChannel = 2;
    rig.bus->ccNumber = 7;

    // The note and controller on channel 3 are dropped by the channel-2 filter, while start and
    // the clock at offset 10 still pass.
    rig.block (64, { noteOn (70, 100, 3), controller (7, 127, 3), system (0xfa), system (0xf8, 10) });
    EXPECT_EQ (rig.highCount (Translator::pulseOut, 0, 64), 0);
    EXPECT_EQ (rig.out (Translator::ccOut)[0], 0.0f);
    EXPECT_EQ (rig.highCount (Translator::runOut, 0, 64), 64);
    // A clock tick becomes a 10 V pulse on the sample given by its offset.
    EXPECT_EQ (rig.out (Translator::clockOut)[10], 10.0f);

    rig.block (64, { noteOn (70, 100, 2), controller (7, 127, 2) });
    EXPECT_GT (rig.out (Translator::pulseOut)[63], 5.0f);
    EXPECT_NEAR (rig.out (Translator::pitchOut)[0], 1.0f, 1e-6f);
    EXPECT_NEAR (rig.out (Translator::ccOut)[0], 10.0f, 1e-5f);
}

TEST (Translator, LongAndBrokenMessagesAreIgnored)
{
    Rig rig;
    const uint8_t sysex[] = { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 };
    const uint8_t shortNote[] = { 0x90, 60 };

    // A six-byte message, a two-byte note-on and a null pointer all leave the gate closed and no
    // notes held.
    rig.translator.handleMidiMessage (sysex, (int) sizeof (sysex), 0);
    rig.translator.handleMidiMessage (shortNote, (int) sizeof (shortNote), 0);
    rig.translator.handleMidiMessage (nullptr, 3, 0);
    rig.translator.process (64);
    EXPECT_EQ (rig.highCount (Translator::pulseOut, 0, 64), 0);
    EXPECT_TRUE (rig.translator.heldNotes.empty());

    // The juce::MidiMessage form reads the same bytes.
    rig.translator.handleMidiMessage (juce::MidiMessage::noteOn (1, 72, (uint8_t) 127), 0);
    rig.translator.process (64);
    EXPECT_NEAR (rig.out (Translator::pitchOut)[0], 1.2f, 1e-6f);
    EXPECT_NEAR (rig.out (Translator::velOut)[0], 10.0f, 1e-6f);
}

TEST (Translator, ClockTicksBecomeSpacedSinglePulses)
{
    struct Case
    {
        const char* what;
        std::vector<int> offsets;
        std::vector<int> pulses;
        int dropped;
    };

    // Pulses are at least two samples apart, so ticks pushed later move forward by two. In the
    // second case, 60 and 62 fit, the rest would land on 64 and 66, which are past the block, and
    // each of those adds one to dropCount.
    const Case cases[] = {
        { "ticks at 5, 5 and 6 spread to 5, 7, 9", { 5, 5, 6 }, { 5, 7, 9 }, 0 },
        { "ticks pushed past the block are dropped", { 60, 62, 62, 63 }, { 60, 62 }, 2 },
        { "a negative offset lands on sample 0", { -3, 0 }, { 0, 2 }, 0 },
        { "an offset past the block is dropped", { 64 }, {}, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig rig (64);
        const auto dropsBefore = rig.bus->dropCount.load();

        std::vector<Message> ticks;
        for (auto offset : c.offsets)
            ticks.push_back (system (0xf8, offset));

        // The Rig was built with 64 samples, matching the 64-sample block here.
        rig.block (64, ticks);

        std::vector<int> pulses;
        for (int i = 0; i < 64; ++i)
            if (rig.out (Translator::clockOut)[(size_t) i] != 0.0f)
                pulses.push_back (i);

        EXPECT_EQ (pulses, c.pulses);
        // Measured as a difference, because dropCount is shared on the bus and may already be
        // non-zero.
        EXPECT_EQ (rig.bus->dropCount.load() - dropsBefore, c.dropped);

        // The ticks belong to one block only.
        rig.block (64);
        EXPECT_EQ (rig.highCount (Translator::clockOut, 0, 64), 0);
    }
}

TEST (Translator, ClockTicksPerBlockAreCappedAndFollowingCanBeOff)
{
    Rig rig (1024);
    std::vector<Message> ticks;
    // 300 ticks three samples apart all fit inside 1024 samples before spacing, so only the
    // per-block cap limits the count.
    for (int t = 0; t < 300; ++t)
        ticks.push_back (system (0xf8, t * 3));

    rig.block (1024, ticks);
    // Each pulse is one high sample, so the high count equals the number of pulses.
    EXPECT_EQ (rig.highCount (Translator::clockOut, 0, 1024), Translator::maxClockTicks);

    rig.bus->followClock = false;
    rig.block (1024, { system (0xf8, 4) });
    EXPECT_EQ (rig.highCount (Translator::clockOut, 0, 1024), 0);
}

TEST (Translator, OscChannelsShowGatePulsesThenValues)
{
    Rig rig (100);
    // Values are copied to the oscOut channels as they are, including negatives such as -7 V.
    rig.bus->oscValues[0] = 3.25f;
    rig.bus->oscValues[2] = -7.0f;
    // Each increment of a gate count gives one pulse high for the first half of the next block: 50
    // of 100 samples.
    rig.bus->oscGateCounts[1] += 1;
    rig.block (100);

    EXPECT_EQ (rig.out (Translator::oscOut1)[0], 3.25f);
    EXPECT_EQ (rig.out (Translator::oscOut1 + 2)[99], -7.0f);
    // oscOut1 + j is the output for channel j.
    EXPECT_EQ (rig.highCount (Translator::oscOut1 + 1, 0, 50), 50);
    EXPECT_EQ (rig.out (Translator::oscOut1 + 1)[50], 0.0f);

    // A count seen once pulses once.
    rig.block (100);
    EXPECT_EQ (rig.highCount (Translator::oscOut1 + 1, 0, 100), 0);

    // A reset takes the counts as seen, so a gate that arrived before it never fires.
    rig.bus->oscGateCounts[3] += 2;
    // Both the count bump and the reset request are seen in the same block, and the reset wins.
    rig.bus->resetNotesRequest = true;
    rig.block (100);
    EXPECT_EQ (rig.highCount (Translator::oscOut1 + 3, 0, 100), 0);
}

TEST (Translator, ResetRequestClearsNotesTransportAndTicks)
{
    Rig rig;
    rig.block (64, { noteOn (60, 100), system (0xfa) });
    // A clock tick queued at offset 3 after the block, so the reset must also drop pending ticks.
    rig.translator.handleMidiMessage (system (0xf8, 3).bytes.data(), 1, 3);

    rig.bus->resetNotesRequest = true;
    // It returns true when a reset was pending. It applies the reset but does not clear the flag.
    EXPECT_TRUE (rig.translator.applyNoteResetRequest());
    EXPECT_TRUE (rig.bus->resetNotesRequest.load()); // left for the MIDI output step to consume
    rig.translator.process (64);
    EXPECT_EQ (rig.highCount (Translator::pulseOut, 0, 64), 0);
    EXPECT_EQ (rig.highCount (Translator::runOut, 0, 64), 0);
    EXPECT_EQ (rig.highCount (Translator::clockOut, 0, 64), 0);

    // Only generateMidiOutput clears the request, so a second apply in the same cycle returns
    // false.
    rig.translator.generateMidiOutput (rig.host, 64);
    EXPECT_FALSE (rig.bus->resetNotesRequest.load());
    EXPECT_FALSE (rig.translator.applyNoteResetRequest());
}

//==============================================================================================
// MIDI out

TEST (Translator, GateRisingEdgeSendsTheRoundedNote)
{
    // The input is read as 60 + 10 V, rounded half to even: 0.75 V gives 67.5, which rounds to 68,
    // and 0.65 V gives 66.5, which rounds to 66.
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    struct Case
    {
        float pitch;
        int note;
    };

    // Halves round to the even neighbour; the pitch is clamped to -6..6.7 V; NaN reads 0 V.
    const Case cases[] = {
        { 0.0f, 60 }, { 0.75f, 68 }, { 0.65f, 66 }, { -0.25f, 58 }, { 0.74f, 67 },
        { -6.0f, 0 }, { -9.0f, 0 },  { 6.7f, 127 }, { 8.0f, 127 },  { nan, 60 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pitch);
        Rig rig (64);
        // Pitch is held at the same value for the whole block, so the note at the edge is fixed.
        rig.setIn (Translator::pitchIn, c.pitch);
        // The gate rises at sample 20, so the single note-on is stamped at 20 with the default
        // velocity 100.
        std::fill (rig.in (Translator::gateIn).begin() + 20, rig.in (Translator::gateIn).end(), 5.0f);
        rig.block (64);

        ASSERT_EQ (rig.sent.size(), 1u);
        EXPECT_EQ (rig.sent[0], (Sent { 20, { 0x90, (uint8_t) c.note, 100 } }));
    }
}

TEST (Translator, VelocityInputSetsNoteOnVelocity)
{
    const auto inf = std::numeric_limits<float>::infinity();

    struct Case
    {
        float volts;
        int velocity;
    };

    // 0 V, negative and non-finite inputs use velocity 100. Otherwise the value is 12.7 per volt,
    // rounded, clamped to 127 and at least 1: 1 V gives 13, 5 V gives 63.5, which rounds to 64,
    // and 0.01 V gives 1.
    const Case cases[] = { { 0.0f, 100 }, { -3.0f, 100 }, { inf, 100 },   { 10.0f, 127 },
                           { 0.01f, 1 },  { 5.0f, 64 },   { 50.0f, 127 }, { 1.0f, 13 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.volts);
        Rig rig (64);
        rig.setIn (Translator::gateIn, 10.0f);
        rig.setIn (Translator::velocityIn, c.volts);
        rig.block (64);

        ASSERT_EQ (rig.sent.size(), 1u);
        EXPECT_EQ (rig.sent[0].bytes[2], c.velocity);
    }
}

TEST (Translator, PitchMovesAndGateFallsWhileGateIsHigh)
{
    Rig rig (64);
    auto& pitch = rig.in (Translator::pitchIn);
    auto& gate = rig.in (Translator::gateIn);

    // The gate is high for samples 0 to 39, and the pitch steps from 0.75 V (note 68) to 1 V (note
    // 70) at sample 10.
    std::fill (gate.begin(), gate.begin() + 40, 10.0f);
    std::fill (pitch.begin(), pitch.begin() + 10, 0.75f);
    std::fill (pitch.begin() + 10, pitch.end(), 1.0f);
    rig.block (64);

    // A pitch change while the gate is high sends a note-off and then the new note-on on the same
    // sample. The gate falling at 40 releases the note.
    const std::vector<Sent> expected {
        { 0, { 0x90, 68, 100 } },
        { 10, { 0x80, 68, 0 } },
        { 10, { 0x90, 70, 100 } },
        { 40, { 0x80, 70, 0 } },
    };
    EXPECT_EQ (rig.sent, expected);
}

TEST (Translator, GateHeldThroughAResetWaitsForItsNextRisingEdge)
{
    Rig rig (64);
    rig.setIn (Translator::gateIn, 10.0f);
    rig.block (64);
    ASSERT_EQ (rig.sent.size(), 1u);

    // Cleared first so the test can see that the reset raises it again.
    rig.bus->silenceOutputRequest = false;
    rig.bus->resetNotesRequest = true;
    rig.block (64);
    EXPECT_EQ (rig.sent, (std::vector<Sent> { { 0, { 0x80, 60, 0 } } }));
    EXPECT_TRUE (rig.bus->silenceOutputRequest.load());

    rig.block (64);
    EXPECT_TRUE (rig.sent.empty());

    // The gate drops for one sample and rises at 1, which gives a new rising edge after the reset.
    rig.in (Translator::gateIn)[0] = 0.0f;
    rig.block (64);
    EXPECT_EQ (rig.sent, (std::vector<Sent> { { 1, { 0x90, 60, 100 } } }));
}

TEST (Translator, OutputChannelChangeReleasesTheNoteOnTheOldChannel)
{
    Rig rig (64);
    rig.bus->outputChannel = 3;
    rig.setIn (Translator::gateIn, 10.0f);
    rig.block (64);
    EXPECT_EQ (rig.sent, (std::vector<Sent> { { 0, { 0x92, 60, 100 } } }));

    rig.bus->silenceOutputRequest = false;
    // Values above 16 are clamped to 16. The release goes out on the old channel, status 0x82 for
    // channel 3.
    rig.bus->outputChannel = 40; // clamped to 16
    rig.block (64);
    EXPECT_EQ (rig.sent, (std::vector<Sent> { { 0, { 0x82, 60, 0 } } }));
    EXPECT_TRUE (rig.bus->silenceOutputRequest.load());
    EXPECT_EQ (rig.translator.outChannel, 16);
}

TEST (Translator, ClockAndRunInputsSendRealtimeMessages)
{
    Rig rig (64);
    auto& clock = rig.in (Translator::clockIn);
    auto& run = rig.in (Translator::runIn);

    // Samples 4 to 6 are one high run, so they give a single clock at 4. Sample 30 gives a second
    // clock.
    for (int i : { 4, 5, 6, 30 })
        clock[(size_t) i] = 10.0f;

    // Run rising at 8 sends start (0xfa), and falling at 50 sends stop (0xfc).
    std::fill (run.begin() + 8, run.begin() + 50, 10.0f);
    rig.block (64);

    const std::vector<Sent> expected {
        { 4, { 0xf8 } },
        { 8, { 0xfa } },
        { 30, { 0xf8 } },
        { 50, { 0xfc } },
    };
    EXPECT_EQ (rig.sent, expected);
}

TEST (Translator, ControllerIsExaminedAHundredTimesASecond)
{
    // Examined every 480 samples from the first sample after prepare: at 0 and 480 of the
    // first block, then at 448, 416, 384 of the next ones.
    Rig rig (512, 48000.0);

    // 0 V on controller 1 matches the initial last value: nothing at start.
    EXPECT_TRUE (rig.sent.empty());

    // The 10 V before sample 100 is never examined.
    auto& cc = rig.in (Translator::ccIn);
    // Samples 0 to 99 are high, but this block is examined only at sample 448, where the input is
    // 5 V.
    std::fill (cc.begin(), cc.begin() + 100, 10.0f);
    std::fill (cc.begin() + 100, cc.end(), 5.0f);
    rig.block (512);
    // 5 V is 63.5 on the 0 to 127 scale.
    EXPECT_EQ (rig.sent, (std::vector<Sent> { { 448, { 0xb0, 1, 64 } } })); // 63.5 rounds to even 64

    // A steady input sends nothing more; a new number with the same value sends again.
    rig.block (512);
    EXPECT_TRUE (rig.sent.empty());

    // The examination points move back 32 samples per block (960 - 512 = 448, then 416, then 384),
    // so this block is examined at 384.
    rig.bus->ccNumber = 300; // clamped to 127
    rig.block (512);
    EXPECT_EQ (rig.sent, (std::vector<Sent> { { 384, { 0xb0, 127, 64 } } }));
}

TEST (Translator, DeviceQueueGetsTaggedCopiesOnlyWhileOpen)
{
    Rig rig (64);
    // Copies sent to a device queue carry this value as their tag.
    rig.bus->inputGeneration = 7;
    rig.setIn (Translator::gateIn, 10.0f);
    rig.block (64);
    ASSERT_EQ (rig.sent.size(), 1u);
    // With connections closed, nothing is pushed to midiOut, though the host still gets the note.
    EXPECT_EQ (rig.bus->midiOut.getNumReady(), 0u);

    rig.bus->connectionsOpen = true;
    rig.setIn (Translator::gateIn, 0.0f);
    rig.block (64);
    ASSERT_EQ (rig.sent.size(), 1u);

    MidiFifoEntry entry;
    ASSERT_TRUE (rig.bus->midiOut.pop (entry));
    EXPECT_EQ (entry.size, 3);
    EXPECT_EQ (entry.tag, 7);
    EXPECT_EQ (std::vector<uint8_t> (entry.data, entry.data + 3), rig.sent[0].bytes);
}

TEST (Translator, FullDeviceQueueFlushesSilencesAndResets)
{
    Rig rig (64);
    rig.bus->connectionsOpen = true;

    const uint8_t filler[] = { 0xfe };
    // Fills midiOut until push fails, so the next note-on cannot be queued.
    while (rig.bus->midiOut.push (filler, 1, 0, 0.0))
        ;

    const auto dropsBefore = rig.bus->dropCount.load();
    rig.bus->silenceOutputRequest = false;
    rig.setIn (Translator::gateIn, 10.0f);
    rig.block (64);

    // The host still hears the note; the device side is told to recover.
    EXPECT_EQ (rig.sent, (std::vector<Sent> { { 0, { 0x90, 60, 100 } } }));
    // One failed push adds one to dropCount and raises the flush, silence and reset requests.
    EXPECT_EQ (rig.bus->dropCount.load() - dropsBefore, 1);
    EXPECT_TRUE (rig.bus->flushMidiOutRequest.load());
    EXPECT_TRUE (rig.bus->silenceOutputRequest.load());
    EXPECT_TRUE (rig.bus->resetNotesRequest.load());

    // The connection thread flushes; the next block releases the note.
    rig.bus->midiOut.discardAll();
    // The reset raised last block is applied here, so the note-off reaches the host at sample 0
    // and also fits into the emptied queue.
    rig.block (64);
    EXPECT_EQ (rig.sent, (std::vector<Sent> { { 0, { 0x80, 60, 0 } } }));
    EXPECT_FALSE (rig.bus->resetNotesRequest.load());
    EXPECT_EQ (rig.bus->midiOut.getNumReady(), 1u);
}

TEST (Translator, OscGateInputsQueueControllerChanges)
{
    Rig rig (64);
    rig.bus->inputGeneration = 3;
    auto& osc2 = rig.in (Translator::oscIn1 + 1);
    // The second osc input is high for samples 10 to 19. The same buffer is read in each block,
    // because block never rewrites inputs.
    std::fill (osc2.begin() + 10, osc2.begin() + 20, 10.0f);

    // Closed connections queue nothing, but the state still follows the input.
    rig.block (64);
    EXPECT_EQ (rig.bus->oscOut.getNumReady(), 0u);

    rig.bus->connectionsOpen = true;
    rig.block (64);
    EXPECT_TRUE (rig.sent.empty()); // never to the host

    const std::vector<std::vector<uint8_t>> expected { { 0xb0, 1, 127 }, { 0xb0, 1, 0 } };
    for (const auto& bytes : expected)
    {
        MidiFifoEntry entry;
        ASSERT_TRUE (rig.bus->oscOut.pop (entry));
        EXPECT_EQ (std::vector<uint8_t> (entry.data, entry.data + entry.size), bytes);
        EXPECT_EQ (entry.tag, 3);
    }

    // A full queue counts the change as dropped.
    const uint8_t filler[] = { 0xb0, 0, 0 };
    while (rig.bus->oscOut.push (filler, 3, 0, 0.0))
        ;

    const auto dropsBefore = rig.bus->dropCount.load();
    rig.block (64);
    // Both the rising and the falling change fail to push, which adds two drops.
    EXPECT_EQ (rig.bus->dropCount.load() - dropsBefore, 2);
}

TEST (Translator, CvOutValuesAreTheLastSampleRead)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    Rig rig (64);
    // Only the last sample of the 32-sample block sets each value: -30 V is clamped to -10 V and
    // NaN becomes 0 V.
    const float last[] = { 2.5f, -30.0f, nan, 9.0f };
    const float expected[] = { 2.5f, -10.0f, 0.0f, 9.0f };

    for (int j = 0; j < IoBus::numOscChannels; ++j)
    {
        rig.setIn (Translator::oscIn1 + j, 1.0f);
        rig.in (Translator::oscIn1 + j)[31] = last[j];
    }

    // 32 is less than the Rig's 64, so index 31 is the last sample read and not the end of the
    // buffer.
    rig.block (32);

    for (int j = 0; j < IoBus::numOscChannels; ++j)
        EXPECT_EQ (rig.bus->cvOutValues[(size_t) j].load(), expected[j]) << j;
}

// In a running processor the Translator (which runs every block) leaves jacks no cable reads
// unwritten; a cable patched later carries the jack's value from its first block.
TEST (Translator, UnreadJacksAreLeftAloneAndANewCableCarriesTheirValueAtOnce)
{
    // A whole processor, so the Translator runs inside the graph with its cables removed.
    TulvexProcessor p;
    p.prepareToPlay (48000.0, 128);
    const auto envA = p.moduleIndexForKey ("envA");
    auto& translator = *p.graph.getModule (p.translatorIndex);
    for (const auto& c : p.copyCables())
        if (c.srcModule == p.translatorIndex)
            p.removeCable (c);

    juce::AudioBuffer<float> buffer (2, 128);
    const auto run = [&] (juce::MidiBuffer midi) { p.processBlock (buffer, midi); };
    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 127), 0);
    p.ioBus.oscValues[1].store (3.25f);

    // The first block holds note 72 and an osc value. The second block checks that, with nothing
    // patched, these outputs keep their zeroed buffers.
    run (noteOn);
    run ({});
    // oscOut2 carries oscValues[1], set to 3.25 V above.
    for (const auto id : { Translator::pitchOut, Translator::velOut, Translator::pulseOut, Translator::oscOut2 })
        EXPECT_EQ (translator.outputs[(size_t) id].buffer, std::vector<float> (128, 0.0f)) << id;

    // Note 72 is twelve semitones above note 60's 0 V at 0.1 V each; velocity 127 is 10 V; the
    // held note's gate is 10 V.
    struct Case
    {
        int output;
        float volts;
    };
    for (const auto& c : { Case { Translator::pitchOut, 1.2f }, Case { Translator::velOut, 10.0f },
                           Case { Translator::pulseOut, 10.0f }, Case { Translator::oscOut2, 3.25f } })
    {
        SCOPED_TRACE (c.output);
        // Each output is patched in turn to the envA trig1 input. That input must carry the value
        // on every sample of the first block after patching, and the cable is removed again before
        // the next case.
        const Cable cable { p.translatorIndex, c.output, envA, ThrusterArray::trig1, -1 };
        p.addCable (cable);
        run ({});
        const auto& input = p.graph.getModule (envA)->inputs[(size_t) ThrusterArray::trig1].buffer;
        for (size_t i = 0; i < 128; ++i)
            ASSERT_NEAR (input[i], c.volts, 1e-6f) << i;
        p.removeCable (cable);
    }
}

} // namespace
} // namespace tulvex
