// The audio callback: MIDI in, clock following, tempo, the engine pass, MIDI out, the output
// and the audition preview. Audio thread only: nothing here allocates, blocks or logs.

#include "engine/TulvexProcessor.h"
#include "modules/Bridge.h"
#include "modules/FlightComputer.h"
#include "modules/MemoryCore.h"
#include "modules/TimeRift.h"
#include "modules/Translator.h"

#include <cmath>

namespace
{
constexpr int maxQueuedEventsPerBlock = 1024;
constexpr double longestClockInterval = 0.25; // seconds
constexpr int intervalsForTempo = 12;
constexpr double clockTimeout = 2.0; // seconds
constexpr double previewRate = 48000.0;
constexpr float previewFade = 960.0f; // preview samples

// Short messages only: a MidiMessage of up to 3 bytes lives inline and never allocates.
bool isShortMessage (const juce::uint8* data, int size)
{
    return data != nullptr && size >= 1 && size <= 3 && data[0] != 0xf0;
}
} // namespace

void TulvexProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();
    auto* translator = modulePointers.translator;

    // 1. A pending note reset drops held notes (the Translator's output step clears the request).
    translator->applyNoteResetRequest();

    // 2. External MIDI, stamped by the device callback in seconds on the hi-res clock.
    const auto rate = juce::jmax (sampleRate, 1.0);
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    const auto blockStart = now - numSamples / rate;
    const auto generation = ioBus.inputGeneration.load();
    tulvex::MidiFifoEntry entry;
    for (int i = 0; i < maxQueuedEventsPerBlock && ioBus.midiIn.pop (entry); ++i)
    {
        if (entry.tag != generation || ! isShortMessage (entry.data, entry.size))
            continue;

        auto offset = 0;
        if (entry.timestamp > 0.0)
        {
            const auto u = (entry.timestamp - blockStart) * sampleRate;
            offset = u < 0.0 ? 0 : (int) std::nearbyint (juce::jmin (u, (double) juce::jmax (numSamples - 1, 0)));
        }
        handleMidiEvent (juce::MidiMessage (entry.data, entry.size, 0.0), offset);
    }

    // 3. Host MIDI, in buffer order. SysEx is skipped: it cannot reach a module anyway.
    for (const auto metadata : midi)
    {
        if (isShortMessage (metadata.data, metadata.numBytes))
            handleMidiEvent (juce::MidiMessage (metadata.data, metadata.numBytes, (double) metadata.samplePosition),
                             metadata.samplePosition);
        ioBus.midiInCount.fetch_add (1);
    }
    midi.clear();

    // 4. Clock housekeeping and tempo.
    clockSamplePosition += numSamples;
    if (! ioBus.followClock.load()
        || (lastClockTick >= 0 && (double) (clockSamplePosition - lastClockTick) > clockTimeout * sampleRate))
        resetClockFollower();
    publishTempo();

    // 5. The engine pass, never longer than the prepared maximum.
    const auto n = juce::jmin (maxBlockSize, numSamples);
    graph.process (n);

    // 6. MIDI the rack produced, for the host and the device queue.
    translator->generateMidiOutput (midi, n);

    // 7. The Bridge to the host; 8. an audition, while one plays, replaces it.
    writeOutput (buffer, n);
    playPreview (buffer, n);
}

void TulvexProcessor::handleMidiEvent (const juce::MidiMessage& message, int offset)
{
    if (message.isMidiClock() && ioBus.followClock.load())
        measureClockTick (offset);

    modulePointers.translator->handleMidiMessage (message, offset);

    if (message.isProgramChange())
    {
        const auto channelFilter = ioBus.inputChannel.load();
        auto* computer = modulePointers.prg[0];
        if (computer != nullptr && (channelFilter == 0 || channelFilter == message.getChannel()))
        {
            const auto program = message.getProgramChangeNumber();
            computer->selectSlot (program < 0 ? 0 : juce::jmin (program, computer->slotCount() - 1));
        }
    }
}

void TulvexProcessor::measureClockTick (int offset)
{
    const auto t = clockSamplePosition + juce::jmax (offset, 0);

    if (lastClockTick >= 0)
    {
        const auto d = t - lastClockTick;
        const auto limit = longestClockInterval * sampleRate;

        if (d > 0 && (double) d < limit)
        {
            auto& slot = clockIntervals[(size_t) clockIntervalIndex];
            if (clockIntervalCount == (int) clockIntervals.size())
                clockIntervalSum -= slot;
            else
                ++clockIntervalCount;

            slot = d;
            clockIntervalSum += d;
            clockIntervalIndex = (clockIntervalIndex + 1) % (int) clockIntervals.size();

            if (clockIntervalCount >= intervalsForTempo)
            {
                auto bpm = (float) (sampleRate * 60.0 * clockIntervalCount / ((double) clockIntervalSum * 24.0));
                if (! (bpm >= 30.0f && bpm <= 300.0f))
                    bpm = 0.0f;
                followedClockBpm = bpm;
            }
        }
        else if ((double) d >= limit)
        {
            clockIntervalCount = 0;
            clockIntervalIndex = 0;
            clockIntervalSum = 0;
            followedClockBpm = 0.0f;
        }
    }

    if (t > lastClockTick)
        lastClockTick = t;
}

void TulvexProcessor::resetClockFollower()
{
    lastClockTick = -1;
    clockIntervalCount = 0;
    clockIntervalIndex = 0;
    clockIntervalSum = 0;
    followedClockBpm = 0.0f;
}

void TulvexProcessor::publishTempo()
{
    ioBus.clockBpm.store (followedClockBpm);
    const auto generationTempo = ioBus.generationTempo.load();
    ioBus.tempoRatio.store (followedClockBpm > 0.0f && generationTempo > 0.0f ? followedClockBpm / generationTempo
                                                                              : 1.0f);

    double hostBpm = 0.0;
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm())
                hostBpm = *bpm;

    const auto delayTempo = followedClockBpm > 0.0f ? (double) followedClockBpm : hostBpm;
    for (auto* delay : modulePointers.dly)
        delay->tempoBpm.store (delayTempo);
    for (auto* loop : modulePointers.loop)
        loop->hostBpm.store (hostBpm);
}

void TulvexProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int n)
{
    buffer.clear();
    // The layout decides mono or stereo: a host may pass more channels than the output bus has.
    const auto channels = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());
    if (n <= 0 || channels == 0)
        return;

    const auto* bridge = modulePointers.bridge;
    const auto count = juce::jmin (n, (int) bridge->leftBuffer.size(), (int) bridge->rightBuffer.size());
    if (channels >= 2)
    {
        buffer.copyFrom (0, 0, bridge->leftBuffer.data(), count);
        buffer.copyFrom (1, 0, bridge->rightBuffer.data(), count);
    }
    else
    {
        buffer.copyFrom (0, 0, bridge->leftBuffer.data(), count);
        buffer.addFrom (0, 0, bridge->rightBuffer.data(), count);
        buffer.applyGain (0.5f);
    }
}

void TulvexProcessor::playPreview (juce::AudioBuffer<float>& buffer, int n)
{
    const juce::SpinLock::ScopedTryLockType tryLock (previewLock);
    if (! tryLock.isLocked() || ! previewPlaying || previewBuffer == nullptr)
        return;

    const auto length = previewBuffer->getNumSamples();
    const auto sourceChannels = previewBuffer->getNumChannels();
    if (length <= 1 || sourceChannels <= 0)
        return;

    const auto step = previewRate / juce::jmax (sampleRate, 1.0);
    auto p = previewPosition;
    for (int i = 0; i < n; ++i)
    {
        const auto k = (int) p;
        const auto f = (float) (p - k);
        const auto gain = juce::jlimit (0.0f, 1.0f, (float) juce::jmin ((double) length - p, p) / previewFade);
        const auto next = juce::jmin (k + 1, length - 1);

        for (int j = 0; j < buffer.getNumChannels(); ++j)
        {
            const auto* source = previewBuffer->getReadPointer (juce::jmin (j, sourceChannels - 1));
            buffer.setSample (j, i, (source[k] + (source[next] - source[k]) * f) * gain);
        }

        p += step;
        if (p >= (double) length)
            p = 0.0;
    }
    previewPosition = p;
}
