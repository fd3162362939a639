#include "modules/MemoryCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

const ParameterRows& MemoryCore::parameterRows()
{
    // ".bars" indexes loopBarCounts and ".quant" loopGridBeats.
    static const ParameterRows rows {
        choiceRow (".bars", "Length", { "1 bar", "2 bars", "4 bars", "8 bars", "16 bars" }, 2),
        knobRow (".tempo", "Tempo", 20.0f, 300.0f, 120.0f), // BPM when the host gives none
        toggleRow (".rec", "Record", false),
        toggleRow (".play", "Play", false),
        toggleRow (".overdub", "Overdub", false),
        choiceRow (".quant", "Quantize", { "Off", "1/4", "1/8", "1/16", "1/32" }, 0),
    };

    return rows;
}

MemoryCore::MemoryCore (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    declarePorts (inputPorts, outputPorts);
    events.reserve ((size_t) maxEvents);
    bindRows (params, state, key, { &parameterRows() });
}

void MemoryCore::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    restart (triggerLengthSamples (newSampleRate, triggerSecondsLong));
}

void MemoryCore::takePendingLoadLocked() noexcept
{
    loadEvents (events.data(), loadedOrder.data(), (int) events.size());
    loadPending.store (false);
    publishedCount = eventCount();
    publishedErasures = erasures();
}

void MemoryCore::publishTakeLocked() noexcept
{
    // A take that erased the loop replaces the list; otherwise only the new events are added.
    if (publishedErasures != erasures())
    {
        events.clear();
        publishedCount = 0;
        publishedErasures = erasures();
    }

    const auto* recorded = eventData();
    events.insert (events.end(), recorded + publishedCount, recorded + eventCount()); // within the reserve
    publishedCount = eventCount();
}

void MemoryCore::process (int numSamples)
{
    // Tempo, loop length and grid in samples.
    const double bpm = loopTempo (hostBpm.load(), params[tempo]->load());

    LoopRecorder::Settings settings;
    settings.loopLength = loopLengthSamples (params[bars]->load(), bpm, sampleRate);
    settings.grid = loopGridSamples (params[quant]->load(), bpm, sampleRate);
    settings.recording = params[rec]->load() > 0.5f;
    settings.playing = params[play]->load() > 0.5f;
    settings.overdub = params[overdub]->load() > 0.5f;
    recordingDisplay.store (settings.recording);

    // A load or clear from the message thread replaces the take before this block runs.
    if (loadPending.load() && eventLock.tryEnter())
    {
        if (loadPending.load())
            takePendingLoadLocked();
        eventLock.exit();
    }

    const int n = std::min (numSamples, (int) outputs[(size_t) pitch].buffer.size());
    render (inputBuffer (pitchIn), inputBuffer (gateIn), inputBuffer (clkIn), outputBuffer (pitch), outputBuffer (gate),
            outputBuffer (bar), n, settings);

    // What this block recorded reaches events for saving, unless a load has replaced them since.
    if ((publishedErasures != erasures() || publishedCount != eventCount()) && eventLock.tryEnter())
    {
        if (! loadPending.load())
            publishTakeLocked();
        eventLock.exit();
    }

    // A stopped position may lie past a shortened loop; the display stays within 0..1.
    positionDisplay.store (std::min ((float) position / (float) settings.loopLength, 1.0f));

    if (settings.recording)
        recordedCount.store (gateOnCount());
}

juce::String MemoryCore::eventsToText() const
{
    std::vector<LoopEvent> copy;
    copy.reserve ((size_t) maxEvents);

    {
        const juce::SpinLock::ScopedLockType lock (eventLock);
        copy.assign (events.begin(), events.end());
    }

    juce::String text;
    text.preallocateBytes (copy.size() * 18);

    for (const auto& event : copy)
        text << (int) event.position << ":" << juce::String (event.value, 4) << ":" << (event.gate ? "1" : "0") << ",";

    return text;
}

void MemoryCore::setEventsFromText (const juce::String& text)
{
    std::vector<LoopEvent> parsed;
    parsed.reserve ((size_t) maxEvents);

    for (const auto& item : juce::StringArray::fromTokens (text, ",", {}))
    {
        if (item.isEmpty())
            continue;

        const auto fields = juce::StringArray::fromTokens (item, ":", {});
        if (fields.size() != 3)
            continue;

        // Unparsable numbers read as 0; positions outside 0..int32 and non-finite values are
        // dropped.
        const auto eventPosition = fields[0].getLargeIntValue();
        const auto value = fields[1].getFloatValue();

        if (eventPosition < 0 || eventPosition > std::numeric_limits<int32_t>::max() || ! std::isfinite (value))
            continue;

        parsed.push_back ({ (int32_t) eventPosition, value, fields[2].getIntValue() != 0 });

        if ((int) parsed.size() == maxEvents)
            break;
    }

    // Sorted here, outside the lock.
    LoopRecorder::EventOrder order;
    const auto count = (int) parsed.size();
    sortOrder (order.data(), parsed.data(), count);
    const auto gateOns =
        (int32_t) std::count_if (parsed.begin(), parsed.end(), [] (const LoopEvent& e) { return e.gate; });

    const juce::SpinLock::ScopedLockType lock (eventLock);
    events.clear(); // keeps the reserve: no allocation below
    events.insert (events.end(), parsed.begin(), parsed.end());
    markLoadPendingLocked (order, gateOns);
}

void MemoryCore::clearLoop()
{
    const juce::SpinLock::ScopedLockType lock (eventLock);
    events.clear();
    markLoadPendingLocked ({}, 0);
}

void MemoryCore::markLoadPendingLocked (const LoopRecorder::EventOrder& order, int32_t gateOnCount) noexcept
{
    std::copy (order.begin(), order.begin() + (std::ptrdiff_t) events.size(), loadedOrder.begin());
    loadPending.store (true);
    recordedCount.store (gateOnCount);
}

} // namespace tulvex
