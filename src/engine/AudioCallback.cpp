// The audio callback: MIDI in, clock following, tempo, the engine pass, MIDI out, the output
// and the audition preview. Audio thread only: nothing here allocates, blocks or logs.

#include "engine/PreviewPlayback.h"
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
    clockFollower.advance (numSamples, ioBus.followClock.load(), sampleRate);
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
    clockFollower.measureTick (offset, sampleRate);
}

void TulvexProcessor::resetClockFollower()
{
    clockFollower.reset();
}

void TulvexProcessor::publishTempo()
{
    const auto followedClockBpm = clockFollower.followedClockBpm;
    ioBus.clockBpm.store (followedClockBpm);
    const auto generationTempo = ioBus.generationTempo.load();
    ioBus.tempoRatio.store (followedClockBpm > 0.0f && generationTempo > 0.0f ? followedClockBpm / generationTempo
                                                                              : 1.0f);

    double hostBpm = 0.0;
    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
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

    const auto step = tulvex::previewSampleRate / juce::jmax (sampleRate, 1.0);
    previewPosition = tulvex::renderPreview (*previewBuffer, previewPosition, step, buffer, n);
}
