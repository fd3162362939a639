#include "engine/TulvexProcessor.h"
#include "modules/FlightComputer.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>

namespace
{

constexpr double rate = 48000.0;
constexpr int maxBlock = 512;

struct TimedMessage
{
    int64_t at = 0; // absolute sample position since prepareToPlay
    juce::MidiMessage message;
};

// A processor and the host around it: renders blocks, hands each message to the block that
// holds its position, and keeps the absolute sample position.
struct Host
{
    explicit Host (double sampleRate = rate, int maximumBlock = maxBlock, int outputChannels = 2) :
        channels (outputChannels)
    {
        if (outputChannels == 1)
        {
            juce::AudioProcessor::BusesLayout mono;
            mono.outputBuses.add (juce::AudioChannelSet::mono());
            EXPECT_TRUE (processor.setBusesLayout (mono));
        }
        processor.prepareToPlay (sampleRate, maximumBlock);
    }

    // Renders `count` samples in host blocks of `block`; afterBlock runs after every block.
    juce::AudioBuffer<float> render (int count, const std::vector<TimedMessage>& messages = {}, int block = maxBlock,
                                     const std::function<void()>& afterBlock = {})
    {
        juce::AudioBuffer<float> result (channels, count);
        juce::AudioBuffer<float> buffer (channels, block);
        juce::MidiBuffer midi;

        for (int done = 0; done < count;)
        {
            const auto n = juce::jmin (block, count - done);
            buffer.setSize (channels, n, false, false, true);
            midi.clear();
            for (const auto& m : messages)
                if (m.at >= position && m.at < position + n)
                    midi.addEvent (m.message, (int) (m.at - position));

            processor.processBlock (buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                result.copyFrom (ch, done, buffer, ch, 0, n);

            position += n;
            done += n;
            if (afterBlock)
                afterBlock();
        }

        return result;
    }

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    TulvexProcessor processor;
    int channels;
    int64_t position = 0;
};

float peak (const juce::AudioBuffer<float>& buffer, int start, int end)
{
    float result = 0.0f;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i)
            result = std::max (result, std::abs (buffer.getSample (ch, i)));
    return result;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

// Power of one channel at frequency f over [start, end), Hann-windowed (Goertzel).
double powerAt (const juce::AudioBuffer<float>& buffer, int channel, int start, int end, double f)
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const auto* x = buffer.getReadPointer (channel);
    const auto length = end - start;
    const auto coefficient = 2.0 * std::cos (twoPi * f / rate);
    double s1 = 0.0, s2 = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (twoPi * i / (length - 1));
        const auto s0 = x[start + i] * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }

    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The fundamental: the strongest component from 50 Hz up to maxHz, searched in 2 Hz steps and
// refined to 0.1 Hz. A periodic tone has nothing below its fundamental, whatever its harmonics
// or a reverb do, so a search that starts low finds it.
double fundamental (const juce::AudioBuffer<float>& buffer, int channel, int start, int end, double maxHz)
{
    const auto strongest = [&] (double from, double to, double step) {
        double best = from, bestPower = -1.0;
        for (auto f = from; f <= to; f += step)
        {
            const auto p = powerAt (buffer, channel, start, end, f);
            if (p > bestPower)
            {
                bestPower = p;
                best = f;
            }
        }
        return best;
    };

    const auto coarse = strongest (50.0, maxHz, 2.0);
    return strongest (coarse - 2.0, coarse + 2.0, 0.1);
}

//==============================================================================================
TEST (AudioCallback, NoteIsHeardAtItsPitchAndDecaysAfterRelease)
{
    struct Case
    {
        const char* name;
        float reverbReturn; // Bridge level of inputs 3 and 4, where the reverb comes back
        double shortest;    // seconds from note-off to 80 dB below the held level
        double longest;
    };

    // Dry: the envelope falls from 10 V to its 0.001 floor in 0.35 s * ln (1000) / 5 = 0.48 s
    // while the gate closes behind it. The reverb (2.4 s to -60 dB, so 3.2 s to -80 dB) adds its
    // tail to that.
    const Case cases[] {
        { "dry", 0.0f, 0.2, 1.0 },
        { "default patch", 5.0f, 2.0, 1.0 + 2.4 * 80.0 / 60.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Host host;
        host.set ("out.lev3", c.reverbReturn);
        host.set ("out.lev4", c.reverbReturn);

        // Nothing before the first note.
        const auto idle = host.render (12000);
        ASSERT_TRUE (allFinite (idle));
        EXPECT_EQ (peak (idle, 0, idle.getNumSamples()), 0.0f);

        // Note 69 is 0.9 V from the Translator; at 1.2 V per octave above 261.63 Hz, 440 Hz. The
        // Translator starts a note with the block that carries it, so the note comes at a block start.
        const int heldFor = 24000;
        const int tail = 240000;
        const auto played =
            host.render (heldFor + tail, { { host.position, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) },
                                           { host.position + heldFor, juce::MidiMessage::noteOff (1, 69) } });
        ASSERT_TRUE (allFinite (played));

        EXPECT_GT (peak (played, 0, 2400), 0.05f) << "no onset within 50 ms";
        const auto held = peak (played, heldFor - 4800, heldFor);
        EXPECT_GT (held, 0.1f);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR (fundamental (played, ch, 4800, heldFor, 1000.0), 440.0, 1.0) << "channel " << ch;

        // Where the output falls below -80 dB of the held level for good.
        const auto floor = held * 1.0e-4f;
        int silentFrom = played.getNumSamples();
        while (silentFrom > heldFor && peak (played, silentFrom - 1, silentFrom) < floor)
            --silentFrom;

        const auto releaseSeconds = (silentFrom - heldFor) / rate;
        EXPECT_GT (releaseSeconds, c.shortest) << "release too short";
        EXPECT_LT (releaseSeconds, c.longest) << "output still audible long after the release";
    }
}

TEST (AudioCallback, BlockBeforePrepareHandlesMidiAndIsSilent)
{
    TulvexProcessor processor;
    auto* computer = processor.modulePointers.prg[0];
    ASSERT_NE (computer, nullptr);
    const auto changes = computer->slotChangeCount.load();

    juce::AudioBuffer<float> buffer (2, 1024);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.75f, 1024);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    midi.addEvent (juce::MidiMessage::programChange (1, 2), 10);
    processor.processBlock (buffer, midi);

    EXPECT_EQ (buffer.getMagnitude (0, 1024), 0.0f);
    EXPECT_EQ (processor.ioBus.midiInCount.load(), 2);
    EXPECT_EQ (computer->slotDisplay.load(), 2);
    EXPECT_EQ (computer->slotChangeCount.load(), changes + 1);
    EXPECT_TRUE (midi.isEmpty());
}

TEST (AudioCallback, HostBlockLongerThanPreparedRendersOnlyThePreparedMaximum)
{
    Host host;
    host.render (4800, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } });

    juce::AudioBuffer<float> buffer (2, 2048);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.75f, 2048);

    juce::MidiBuffer midi;
    host.processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT (buffer.getMagnitude (ch, 0, maxBlock), 0.05f) << "channel " << ch;
        EXPECT_LT (buffer.getMagnitude (ch, 0, maxBlock), 0.75f) << "channel " << ch;
        for (int i = maxBlock; i < 2048; ++i)
            ASSERT_EQ (buffer.getSample (ch, i), 0.0f) << "channel " << ch << " sample " << i;
    }
}

TEST (AudioCallback, MonoOutputIsTheMeanOfLeftAndRight)
{
    const std::vector<TimedMessage> notes { { 200, juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) },
                                            { 6000, juce::MidiMessage::noteOn (1, 71, (juce::uint8) 120) } };
    Host stereo;
    Host mono (rate, maxBlock, 1);
    ASSERT_EQ (mono.processor.getTotalNumOutputChannels(), 1);

    const auto both = stereo.render (9600, notes);
    const auto one = mono.render (9600, notes);
    ASSERT_GT (peak (both, 0, 9600), 0.05f);

    for (int i = 0; i < 9600; ++i)
        ASSERT_NEAR (one.getSample (0, i), 0.5f * (both.getSample (0, i) + both.getSample (1, i)), 1.0e-6f) << i;

    // A host buffer wider than the mono layout: the mean on channel 0, the rest silent.
    juce::AudioBuffer<float> wide (2, maxBlock);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> reference (2, maxBlock);
    juce::MidiBuffer none;
    mono.processor.processBlock (wide, midi);
    stereo.processor.processBlock (reference, none);
    for (int i = 0; i < maxBlock; ++i)
    {
        ASSERT_NEAR (wide.getSample (0, i), 0.5f * (reference.getSample (0, i) + reference.getSample (1, i)), 1.0e-6f)
            << i;
        ASSERT_EQ (wide.getSample (1, i), 0.0f) << i;
    }
}

//==============================================================================================
// Clock ticks every `interval` samples from `first`, `count` of them.
std::vector<TimedMessage> clockTicks (int64_t first, int64_t interval, int count)
{
    std::vector<TimedMessage> ticks;
    for (int k = 0; k < count; ++k)
        ticks.push_back ({ first + k * interval, juce::MidiMessage::midiClock() });
    return ticks;
}

int ticksBefore (const std::vector<TimedMessage>& ticks, int64_t position)
{
    int count = 0;
    for (const auto& t : ticks)
        count += t.at < position ? 1 : 0;
    return count;
}

TEST (AudioCallback, ClockAt120BpmIsReportedFromTheTwelfthInterval)
{
    Host host;
    auto& bus = host.processor.ioBus;
    bus.generationTempo.store (100.0f);

    // 120 BPM at 24 ticks per beat and 48 kHz: one tick every 1000 samples.
    const auto ticks = clockTicks (300, 1000, 20);
    std::vector<std::pair<int, float>> seen; // ticks delivered, clockBpm after each block

    host.render (20 * 1000, ticks, maxBlock, [&] {
        seen.emplace_back (ticksBefore (ticks, host.position), bus.clockBpm.load());
        const auto ratio = bus.tempoRatio.load();
        if (seen.back().second > 0.0f)
        {
            EXPECT_FLOAT_EQ (ratio, 1.2f);
        }
        else
        {
            EXPECT_EQ (ratio, 1.0f);
        }
    });

    bool reached13 = false;
    for (const auto& [delivered, bpm] : seen)
    {
        if (delivered <= 12)
        {
            EXPECT_EQ (bpm, 0.0f) << delivered << " ticks";
        }
        else
        {
            EXPECT_EQ (bpm, 120.0f) << delivered << " ticks";
        }
        reached13 = reached13 || delivered == 13;
    }
    EXPECT_TRUE (reached13);

    // Without a generation tempo the ratio stays 1.
    bus.generationTempo.store (0.0f);
    host.render (maxBlock);
    EXPECT_EQ (bus.clockBpm.load(), 120.0f);
    EXPECT_EQ (bus.tempoRatio.load(), 1.0f);
}

TEST (AudioCallback, ClockTimesOutTwoSecondsAfterTheLastTick)
{
    Host host;
    auto& bus = host.processor.ioBus;
    bus.generationTempo.store (60.0f);

    const auto ticks = clockTicks (0, 1000, 16);
    const auto lastTick = ticks.back().at;
    host.render ((int) lastTick + 1, ticks);
    ASSERT_EQ (bus.clockBpm.load(), 120.0f);
    ASSERT_FLOAT_EQ (bus.tempoRatio.load(), 2.0f);

    // The follower resets in the first block that ends more than 2 s (96000 samples) past it.
    int64_t resetAt = -1;
    host.render (100000, {}, maxBlock, [&] {
        if (resetAt < 0 && bus.clockBpm.load() == 0.0f)
        {
            resetAt = host.position;
            EXPECT_EQ (bus.tempoRatio.load(), 1.0f);
        }
        else if (resetAt < 0)
        {
            EXPECT_FLOAT_EQ (bus.tempoRatio.load(), 2.0f);
        }
    });

    ASSERT_GT (resetAt, 0);
    EXPECT_GT (resetAt - lastTick, 96000);
    EXPECT_LE (resetAt - lastTick, 96000 + maxBlock);
}

TEST (AudioCallback, SlowTicksNeverGiveATempo)
{
    Host host;
    auto& bus = host.processor.ioBus;
    bus.generationTempo.store (100.0f);

    // 0.3 s apart is past the 0.25 s limit: every interval restarts the measurement.
    const auto ticks = clockTicks (100, 14400, 30);
    host.render (30 * 14400, ticks, maxBlock, [&] {
        ASSERT_EQ (bus.clockBpm.load(), 0.0f) << "at " << host.position;
        ASSERT_EQ (bus.tempoRatio.load(), 1.0f);
    });
}

TEST (AudioCallback, SwitchingClockFollowingOffResetsTheFollower)
{
    Host host;
    auto& bus = host.processor.ioBus;

    host.render (15000, clockTicks (0, 1000, 15));
    ASSERT_EQ (bus.clockBpm.load(), 120.0f);

    bus.followClock.store (false);
    host.render (maxBlock, clockTicks (host.position, 100, 5));
    EXPECT_EQ (bus.clockBpm.load(), 0.0f);
    EXPECT_EQ (bus.tempoRatio.load(), 1.0f);

    // Back on, the ring starts empty: twelve intervals are needed again.
    bus.followClock.store (true);
    const auto restart = host.position + 10;
    const auto ticks = clockTicks (restart, 1000, 14);
    host.render (14 * 1000, ticks, maxBlock, [&] {
        const auto delivered = ticksBefore (ticks, host.position);
        if (delivered <= 12)
        {
            EXPECT_EQ (bus.clockBpm.load(), 0.0f) << delivered << " ticks";
        }
        else
        {
            EXPECT_EQ (bus.clockBpm.load(), 120.0f) << delivered << " ticks";
        }
    });
}

//==============================================================================================
TEST (AudioCallback, ProgramChangeSelectsAFlightComputerSlot)
{
    Host host;
    auto* computer = host.processor.modulePointers.prg[0];
    ASSERT_NE (computer, nullptr);
    host.set ("prgA.slots", 4.0f);

    struct Case
    {
        int channelFilter;
        int channel;
        int program;
        int expectedSlot; // -1: ignored
    };

    const Case cases[] {
        { 0, 1, 5, 3 },                                    // past the last of 4 slots: the last
        { 0, 1, 1, 1 }, { 0, 16, 0, 0 },  { 3, 2, 2, -1 }, // filtered out
        { 3, 3, 2, 2 }, { 0, 5, 127, 3 },
    };

    for (const auto& c : cases)
    {
        host.processor.ioBus.inputChannel.store (c.channelFilter);
        const auto slotBefore = computer->slotDisplay.load();
        const auto countBefore = computer->slotChangeCount.load();

        host.render (maxBlock, { { host.position + 7, juce::MidiMessage::programChange (c.channel, c.program) } });

        const auto name = ::testing::Message()
                          << "filter " << c.channelFilter << ", channel " << c.channel << ", program " << c.program;
        if (c.expectedSlot < 0)
        {
            EXPECT_EQ (computer->slotDisplay.load(), slotBefore) << name;
            EXPECT_EQ (computer->slotChangeCount.load(), countBefore) << name;
        }
        else
        {
            EXPECT_EQ (computer->slotDisplay.load(), c.expectedSlot) << name;
            EXPECT_EQ (computer->slotChangeCount.load(), countBefore + 1) << name;
        }
    }
}

//==============================================================================================
TEST (AudioCallback, QueuedExternalEventsOfAStaleGenerationAreDropped)
{
    Host host;
    auto& bus = host.processor.ioBus;
    bus.inputGeneration.store (5);

    const auto on = juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100);
    ASSERT_TRUE (bus.midiIn.push (on.getRawData(), on.getRawDataSize(), 4, 0.0));

    const auto stale = host.render (9600);
    EXPECT_EQ (bus.midiIn.getNumReady(), 0u) << "the stale entry was left in the queue";
    EXPECT_EQ (peak (stale, 0, 9600), 0.0f);
    EXPECT_EQ (bus.midiInCount.load(), 0);

    // The current generation plays, at the pitch it asks for.
    ASSERT_TRUE (bus.midiIn.push (on.getRawData(), on.getRawDataSize(), 5, 0.0));
    const auto current = host.render (19200);
    EXPECT_EQ (bus.midiIn.getNumReady(), 0u);
    EXPECT_GT (peak (current, 0, 9600), 0.05f);
    EXPECT_NEAR (fundamental (current, 0, 4800, 19200, 1000.0), 440.0, 1.0);
}

TEST (AudioCallback, FullQueueIsDrainedInOneBlock)
{
    Host host;
    auto& bus = host.processor.ioBus;
    auto* computer = host.processor.modulePointers.prg[0];
    const auto before = computer->slotChangeCount.load();

    // The queue holds 1024 entries, the most one block takes.
    const auto change = juce::MidiMessage::programChange (1, 1);
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE (bus.midiIn.push (change.getRawData(), change.getRawDataSize(), 0, 0.0));

    host.render (64);
    EXPECT_EQ (bus.midiIn.getNumReady(), 0u);
    EXPECT_EQ (computer->slotChangeCount.load(), before + 1024);

    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE (bus.midiIn.push (change.getRawData(), change.getRawDataSize(), 0, 0.0));
    host.render (64);
    EXPECT_EQ (computer->slotChangeCount.load(), before + 2048);
}

//==============================================================================================
std::unique_ptr<juce::AudioBuffer<float>> monoPreview (int length, const std::function<float (int)>& value)
{
    auto buffer = std::make_unique<juce::AudioBuffer<float>> (1, length);
    for (int i = 0; i < length; ++i)
        buffer->setSample (0, i, value (i));
    return buffer;
}

TEST (AudioCallback, MonoPreviewReplacesTheRackOnBothChannelsWithFades)
{
    Host host;
    host.render (4800, { { 0, juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100) } });
    ASSERT_GT (peak (host.render (maxBlock), 0, maxBlock), 0.05f) << "the rack should be playing";

    constexpr int length = 4800;
    constexpr float level = 0.25f;
    host.processor.startPreview (monoPreview (length, [] (int) { return level; }));

    // Two loops of the preview: at 48 kHz the position is the output index modulo its length.
    const auto output = host.render (2 * length);
    for (int i = 0; i < 2 * length; ++i)
    {
        const auto p = (float) (i % length);
        const auto fade = juce::jlimit (0.0f, 1.0f, std::min ((float) length - p, p) / 960.0f);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR (output.getSample (ch, i), level * fade, 1.0e-6f) << "channel " << ch << " sample " << i;
    }

    // Stopped, the rack (a 440 Hz tone, not a steady level) is heard again.
    host.processor.stopPreview();
    const auto after = host.render (maxBlock);
    EXPECT_GT (peak (after, 0, maxBlock), 0.05f);
    EXPECT_LT (after.findMinMax (0, 0, maxBlock).getStart(), -0.05f);
}

TEST (AudioCallback, PreviewPositionAdvancesAt48kOverTheHostRate)
{
    constexpr double hostRate = 44100.0;
    Host host (hostRate, maxBlock);

    // A ramp: away from the fades the output is the read position itself.
    constexpr int length = 20000;
    host.processor.startPreview (monoPreview (length, [] (int i) { return (float) i; }));

    const int count = 10000;
    const auto output = host.render (count);
    const auto step = 48000.0 / hostRate;

    int checked = 0;
    for (int i = 0; i < count; ++i)
    {
        const auto p = i * step;
        if (p < 960.0 || p > length - 960.0)
            continue;
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_NEAR (output.getSample (ch, i), p, 2.0e-3) << "channel " << ch << " sample " << i;
        ++checked;
    }
    EXPECT_GT (checked, 8000);

    // In the fade-in, the interpolated position times the fade.
    for (int i = 1; i < 800; i += 37)
    {
        const auto p = i * step;
        EXPECT_NEAR (output.getSample (0, i), p * p / 960.0, 2.0e-3) << i;
    }
}

} // namespace
