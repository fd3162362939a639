#include "engine/RackTestSupport.h"
#include "engine/StateInput.h"
#include "modules/MemoryCore.h"
#include "modules/Translator.h"

#include <ostream>
#include <vector>

namespace tulvex::test
{
namespace
{

constexpr double rate = 48000.0;
constexpr int maxBlock = 512;
constexpr float oneBar = 0.0f;            // ".bars" choice index
constexpr float loopTempo = 240.0f;       // BPM: one bar of four beats lasts 1 s
constexpr float pitchTolerance = 1.0e-4f; // saved pitches carry four decimals

// loopA's three outputs, one entry per sample.
struct LoopTrace
{
    std::vector<float> pitch, gate, bar;
};

struct NoteEvent
{
    int at = 0; // sample from the start of the render
    int note = 60;
    bool on = true;
};

struct Edge
{
    int at = 0;
    bool rising = true;

    bool operator== (const Edge& other) const { return at == other.at && rising == other.rising; }
};

void PrintTo (const Edge& edge, std::ostream* out)
{
    *out << (edge.rising ? "rise@" : "fall@") << edge.at;
}

std::vector<Edge> edges (const std::vector<float>& gate)
{
    std::vector<Edge> result;
    bool high = false;
    for (size_t i = 0; i < gate.size(); ++i)
    {
        if ((gate[i] > 2.5f) != high)
        {
            high = ! high;
            result.push_back ({ (int) i, high });
        }
    }
    return result;
}

// Renders `count` samples through processBlock in host blocks of `block` samples, hands each note
// to the block that holds it, and keeps loopA's outputs after every block.
LoopTrace render (TulvexProcessor& processor, int count, int block, const std::vector<NoteEvent>& notes = {})
{
    const auto* loop = processor.graph.getModule (processor.moduleIndexForKey ("loopA"));
    LoopTrace trace;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    for (int done = 0; done < count;)
    {
        const auto n = juce::jmin (block, count - done);
        buffer.setSize (2, n, false, false, true);
        midi.clear();
        for (const auto& e : notes)
            if (e.at >= done && e.at < done + n)
                midi.addEvent (e.on ? juce::MidiMessage::noteOn (1, e.note, (juce::uint8) 100)
                                    : juce::MidiMessage::noteOff (1, e.note),
                               e.at - done);

        processor.processBlock (buffer, midi);
        for (int i = 0; i < n; ++i)
        {
            trace.pitch.push_back (loop->outputs[0].buffer[(size_t) i]);
            trace.gate.push_back (loop->outputs[1].buffer[(size_t) i]);
            trace.bar.push_back (loop->outputs[2].buffer[(size_t) i]);
        }
        done += n;
    }

    return trace;
}

juce::MemoryBlock blockOf (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

// The LOOP text a block of state holds for `key`, or a marker when it has none.
juce::String loopTextIn (const juce::MemoryBlock& block, const char* key)
{
    const auto xml = readStateBlock (block.getData(), (int) block.getSize());
    if (xml == nullptr || xml->getChildByName ("LOOPS") == nullptr)
        return "<no LOOPS>";
    const auto* loop = xml->getChildByName ("LOOPS")->getChildByAttribute ("key", key);
    return loop == nullptr ? "<no LOOP>" : loop->getStringAttribute ("ev");
}

//==============================================================================================
// A take played on the keyboard into loopA is saved, restored into a new processor and replayed
// there exactly as the original replays it, which is exactly as it was played.
TEST (LoopRoundTrip, RecordedTakeReplaysIdenticallyAfterRestore)
{
    TulvexProcessor original;
    original.prepareToPlay (rate, maxBlock);

    auto* recorder = original.modulePointers.loop[0];
    ASSERT_EQ (original.graph.getModule (original.moduleIndexForKey ("loopA")), recorder);

    // The Translator's note pitch and gate into the recorder's pitch and gate inputs.
    const auto midi = original.moduleIndexForKey ("midi");
    const auto loopA = original.moduleIndexForKey ("loopA");
    original.addCable ({ midi, Translator::pitchOut, loopA, 0, -1 });
    original.addCable ({ midi, Translator::pulseOut, loopA, 1, -1 });
    ASSERT_EQ (original.graph.getCables().back().dstModule, loopA);

    setPlainValue (original, "loopA.tempo", loopTempo);
    setPlainValue (original, "loopA.bars", oneBar);

    // The length the recorder computes from the stored tempo: 4 beats x 60 / 240 BPM x 48 kHz.
    const auto bpm = (double) original.parameters.getRawParameterValue ("loopA.tempo")->load();
    const auto loopLength = (int) (4.0 * 60.0 / bpm * rate);
    ASSERT_NEAR (loopLength, 48000, 1);

    // One take of one loop length; no host tempo, so the knob sets the length. The Translator
    // applies a note for the block that carries it, so edges fall on block boundaries (plus
    // the retrigger gap), whatever the offsets here.
    setPlainValue (original, "loopA.rec", 1.0f);
    const std::vector<NoteEvent> take {
        { 2000, 64, true },  { 9000, 64, false },  { 15000, 67, true }, { 21000, 67, false },
        { 30000, 55, true }, { 36500, 55, false }, { 40000, 72, true }, { 46000, 72, false },
    };
    const auto live = render (original, loopLength, 256, take);
    setPlainValue (original, "loopA.rec", 0.0f);

    // While recording, the held gate and its pitch pass through live.
    const auto played = edges (live.gate);
    ASSERT_EQ (played.size(), 8u) << "the Translator's gate should reach the recorder";
    const float notePitch[] { 0.4f, 0.7f, -0.5f, 1.2f }; // (note - 60) x 0.1 V
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR (live.pitch[(size_t) played[2 * k].at], notePitch[k], 1.0e-6f) << "note " << k;

    // One event per gate change, at the sample it happened, with the pitch input at that
    // sample: the Translator keeps a released note's pitch.
    juce::String expectedText;
    for (size_t k = 0; k < played.size(); ++k)
        expectedText << played[k].at << ":" << juce::String (notePitch[k / 2], 4) << ":" << (played[k].rising ? 1 : 0)
                     << ",";
    EXPECT_EQ (recorder->eventsToText(), expectedText);
    EXPECT_EQ (recorder->recordedCount.load(), 4);

    // The original plays its loop for a while, then the host saves it.
    setPlainValue (original, "loopA.play", 1.0f);
    render (original, loopLength / 2, 256);
    const auto state = stateBlock (original);
    EXPECT_EQ (loopTextIn (state, "loopA"), expectedText);

    TulvexProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (engineCables (restored), engineCables (original));
    EXPECT_EQ (restored.modulePointers.loop[0]->eventsToText(), expectedText);
    EXPECT_EQ (restored.modulePointers.loop[0]->recordedCount.load(), 4);
    EXPECT_EQ (plainValue (restored, "loopA.play"), 1.0f);
    EXPECT_EQ (plainValue (restored, "loopA.rec"), 0.0f);

    // Both start playback from the loop start, with no MIDI, in different host block sizes.
    original.prepareToPlay (rate, maxBlock);
    restored.prepareToPlay (rate, maxBlock);
    const auto replayLength = loopLength * 5 / 2;
    const auto expected = render (original, replayLength, 256);
    const auto actual = render (restored, replayLength, 160);

    for (int i = 0; i < replayLength; ++i)
    {
        const auto s = (size_t) i;
        ASSERT_NEAR (actual.pitch[s], expected.pitch[s], pitchTolerance) << "pitch at sample " << i;
        ASSERT_NEAR (actual.gate[s], expected.gate[s], pitchTolerance) << "gate at sample " << i;
        ASSERT_NEAR (actual.bar[s], expected.bar[s], pitchTolerance) << "bar at sample " << i;
    }

    // Every loop replays the take as it was played: the same gate, the same pitch while it is high.
    for (int i = 0; i < replayLength; ++i)
    {
        const auto s = (size_t) i;
        const auto t = (size_t) (i % loopLength);
        ASSERT_EQ (actual.gate[s], live.gate[t]) << "gate at sample " << i;
        if (live.gate[t] > 2.5f)
        {
            ASSERT_NEAR (actual.pitch[s], live.pitch[t], pitchTolerance) << "pitch at sample " << i;
        }
    }

    // The bar trigger marks each loop start, 5 ms long.
    std::vector<Edge> bars;
    for (int start = 0; start < replayLength; start += loopLength)
    {
        bars.push_back ({ start, true });
        bars.push_back ({ start + 240, false });
    }
    EXPECT_EQ (edges (actual.bar), bars);
}

// A saved loop longer than the recorder holds keeps its first 4096 usable events, exactly as
// written, and saves them again as they were kept.
TEST (LoopRoundTrip, RestoreKeepsAtMost4096Events)
{
    struct Case
    {
        const char* name;
        int valid;         // well-formed events in the text
        bool withBadItems; // unusable items spread among them, which do not count
    };

    const Case cases[] {
        { "4096 events: all kept", 4096, false },
        { "4097 events: the last dropped", 4097, false },
        { "6000 events: the first 4096 kept", 6000, false },
        { "4100 events among unusable items: the first 4096 usable kept", 4100, true },
    };

    TulvexProcessor processor;
    const auto baseXml = processor.createStateXml();
    ASSERT_NE (baseXml, nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        juce::String text, kept;
        int keptGateOns = 0;
        for (int k = 0; k < c.valid; ++k)
        {
            if (c.withBadItems && k % 500 == 3)
                text << "-7:1.0000:1," << k << ":1e999:1," << k << ":0.5:1:0,";

            juce::String item;
            item << k * 11 << ":" << juce::String ((float) (k % 17) * 0.25f - 2.0f, 4) << ":" << (k % 3 == 0 ? 1 : 0)
                 << ",";
            text << item;
            if (k < MemoryCore::maxEvents)
            {
                kept << item;
                keptGateOns += k % 3 == 0 ? 1 : 0;
            }
        }

        juce::XmlElement xml (*baseXml);
        while (auto* old = xml.getChildByName ("LOOPS"))
            xml.removeChildElement (old, true);
        auto* loop = xml.createNewChildElement ("LOOPS")->createNewChildElement ("LOOP");
        loop->setAttribute ("key", "loopC");
        loop->setAttribute ("ev", text);

        const auto block = blockOf (xml);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        const auto* recorder = processor.modulePointers.loop[2];
        EXPECT_EQ (recorder->eventsToText(), kept);
        EXPECT_EQ (recorder->recordedCount.load(), keptGateOns);
        {
            const juce::SpinLock::ScopedLockType lock (recorder->eventLock);
            EXPECT_EQ ((int) recorder->events.size(), MemoryCore::maxEvents);
        }

        // Saved again, the state holds what was kept.
        EXPECT_EQ (loopTextIn (stateBlock (processor), "loopC"), kept);
    }
}

} // namespace
} // namespace tulvex::test
