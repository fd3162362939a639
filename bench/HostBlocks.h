#pragma once

// Timing of whole host blocks through the processor, silent or playing a phrase.

#include "BlockTiming.h"
#include "engine/TulvexProcessor.h"

namespace tulvex::bench
{

// Host blocks at 48 kHz / 512 on a prepared processor, timed. When playing: a new note every 25
// blocks (about 0.27 s), each held until the next, and MIDI clock at 120 BPM (a tick every 1000
// samples) so the tempo is followed.
inline void timeHostBlocks (benchmark::State& state, TulvexProcessor& processor, bool playing)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    const auto tick = juce::MidiMessage::midiClock();
    int64_t block = 0;

    const RealTimeFactor realTime (state);
    for (auto _ : state)
    {
        midi.clear();
        if (playing)
        {
            if (block % 25 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (int) (block / 25 * 5) % 24, (juce::uint8) 100), 0);

            const auto start = block * blockSize;
            for (auto t = (start + 999) / 1000 * 1000; t < start + blockSize; t += 1000)
                midi.addEvent (tick, (int) (t - start));
        }

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        ++block;
    }
}

} // namespace tulvex::bench
