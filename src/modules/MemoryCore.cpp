#include "modules/MemoryCore.h"
#include "modules/SharedTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tulvex
{

namespace
{
    // Holds a spin lock for its scope when `take` is true.
    class ScopedSpinLockIf
    {
    public:
        ScopedSpinLockIf (juce::SpinLock& lockToHold, bool take) noexcept : held (take ? &lockToHold : nullptr)
        {
            if (held != nullptr)
                held->enter();
        }

        ~ScopedSpinLockIf()
        {
            if (held != nullptr)
                held->exit();
        }

        ScopedSpinLockIf (const ScopedSpinLockIf&) = delete;
        ScopedSpinLockIf& operator= (const ScopedSpinLockIf&) = delete;

    private:
        juce::SpinLock* held;
    };
} // namespace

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

MemoryCore::MemoryCore (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("pitchIn", PortKind::cv);
    addInput ("gateIn", PortKind::gate);
    addInput ("clkIn", PortKind::gate);

    addOutput ("pitch", PortKind::cv);
    addOutput ("gate", PortKind::gate);
    addOutput ("bar", PortKind::gate);

    events.reserve ((size_t) maxEvents);

    bars = bindParameter (state, key + ".bars");
    tempo = bindParameter (state, key + ".tempo");
    rec = bindParameter (state, key + ".rec");
    play = bindParameter (state, key + ".play");
    overdub = bindParameter (state, key + ".overdub");
    quant = bindParameter (state, key + ".quant");
}

void MemoryCore::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // The events are kept.
    position = 0;
    gateHoldCountdown = 0;
    barCountdown = 0;
    gateInWasHigh = false;
    clockWasHigh = false;
    recordWasOn = false;
    replayGate = false;
    replayPitch = 0.0f;
    triggerSamples = triggerLengthSamples (newSampleRate, triggerSecondsLong);
    cursorPosition = -1;
}

void MemoryCore::sortIndex (EventIndex& index, int count, const std::vector<LoopEvent>& list) noexcept
{
    for (int k = 0; k < count; ++k)
        index[(size_t) k] = (uint16_t) k;

    // The event number breaks ties, so equal positions keep their stored order; std::sort
    // works in place.
    std::sort (index.begin(), index.begin() + count, [&list] (uint16_t a, uint16_t b) {
        const auto pa = list[a].position;
        const auto pb = list[b].position;
        return pa < pb || (pa == pb && a < b);
    });
}

void MemoryCore::syncIndexLocked() noexcept
{
    const int count = std::min ((int) events.size(), maxEvents);
    if (indexedCount == count)
        return;

    indexedCount = count;
    sortIndex (replayOrder, indexedCount, events);

    indexedGateOns = 0;
    for (int k = 0; k < indexedCount; ++k)
        indexedGateOns += events[(size_t) k].gate ? 1 : 0;

    cursorPosition = -1;
}

void MemoryCore::appendLocked (const LoopEvent& event) noexcept
{
    const auto number = (uint16_t) events.size();
    events.push_back (event);

    // After every entry at the same position or earlier: a later event decides a tie.
    const auto begin = replayOrder.begin();
    const auto end = begin + indexedCount;
    const auto slot = std::upper_bound (begin, end, event.position,
                                        [this] (int32_t p, uint16_t k) { return p < events[k].position; });
    std::move_backward (slot, end, end + 1);
    *slot = number;

    ++indexedCount;
    indexedGateOns += event.gate ? 1 : 0;
    cursorPosition = -1;
}

void MemoryCore::replayLocked (int32_t p) noexcept
{
    if (p != cursorPosition)
    {
        const auto begin = replayOrder.begin();
        cursor = (int) (std::lower_bound (begin, begin + indexedCount, p,
                                          [this] (uint16_t k, int32_t q) { return events[k].position < q; })
                        - begin);
    }

    for (; cursor < indexedCount; ++cursor)
    {
        const auto& event = events[replayOrder[(size_t) cursor]];

        if (event.position != p)
            break;

        if (event.gate)
        {
            replayPitch = event.value;
            replayGate = true;
            gateHoldCountdown = triggerSamples;
        }
        else
        {
            replayGate = false;
        }
    }

    // The cursor now rests on the first event after p, which is where p + 1 starts.
    cursorPosition = p + 1;
}

void MemoryCore::process (int numSamples)
{
    const auto& pitchIn = inputs[0].buffer;
    const auto& gateIn = inputs[1].buffer;
    const auto& clkIn = inputs[2].buffer;
    auto* pitchOut = outputs[0].buffer.data();
    auto* gateOut = outputs[1].buffer.data();
    auto* barOut = outputs[2].buffer.data();

    // Tempo (a host tempo of 1 BPM or less counts as none), loop length and grid in samples.
    const double host = hostBpm.load();
    const double bpm = juce::jlimit (20.0, 300.0, host > 1.0 ? host : (double) tempo->load());
    const int barIndex = juce::jlimit (0, numLoopLengths - 1, (int) bars->load());
    const auto loopLength =
        (int32_t) std::max ((double) loopBarCounts[(size_t) barIndex] * 4.0 * 60.0 / bpm * sampleRate, 1.0);
    const int quantIndex = (int) quant->load();
    const auto grid = quantIndex <= 0
                          ? 0
                          : (int32_t) std::max (
                                (double) loopGridBeats[(size_t) std::min (quantIndex, numLoopLengths - 1)] * 60.0
                                    / bpm * sampleRate,
                                1.0);

    const bool recording = rec->load() > 0.5f;
    const bool playing = play->load() > 0.5f;
    const bool keepOld = overdub->load() > 0.5f;
    recordingDisplay.store (recording);

    // A length or tempo change can leave the position past the new end: wrap it now.
    if (position >= loopLength)
        position = 0;

    // The lock is taken once for the block, and only when events are read or written.
    const bool takeStart = recording && ! recordWasOn && ! keepOld;
    const bool touchesEvents = recording || playing;
    const ScopedSpinLockIf lock (eventLock, touchesEvents);

    // A new take without overdub erases the loop.
    if (takeStart)
    {
        events.clear();
        indexedCount = 0;
        indexedGateOns = 0;
        cursorPosition = -1;
        recordedCount.store (0);
    }
    recordWasOn = recording;

    if (touchesEvents)
        syncIndexLocked();

    const int n = std::min (numSamples, (int) outputs[0].buffer.size());

    for (int i = 0; i < n; ++i)
    {
        const auto s = (size_t) i;

        const bool clockHigh = isGateHigh (clkIn[s]);
        if (clockHigh && ! clockWasHigh)
            position = 0;
        clockWasHigh = clockHigh;

        const int32_t p = position;
        if (p == 0)
            barCountdown = triggerSamples;

        const bool gateHigh = isGateHigh (gateIn[s]);
        const float pitch = readCv (pitchIn[s]);

        if (recording && gateHigh != gateInWasHigh)
        {
            // The nearest grid point, halves rounding up, wrapping to the loop start.
            int32_t q = p;
            if (grid > 0)
            {
                q += grid / 2;
                q -= q % grid;
                q %= loopLength;
            }

            // Past the cap (or a list that lost its reserve) the change is not recorded.
            if ((int) events.size() < maxEvents && events.size() < events.capacity())
                appendLocked ({ q, pitch, gateHigh });
        }
        gateInWasHigh = gateHigh;

        if (playing)
            replayLocked (p);

        // The live take is heard while its gate is held.
        if (recording && gateHigh)
        {
            pitchOut[i] = pitch;
            gateOut[i] = gateHighVolts;
        }
        else
        {
            pitchOut[i] = replayPitch;
            gateOut[i] = (playing && replayGate) || gateHoldCountdown > 0 ? gateHighVolts : 0.0f;
        }
        barOut[i] = barCountdown > 0 ? gateHighVolts : 0.0f;

        if (gateHoldCountdown > 0)
            --gateHoldCountdown;
        if (barCountdown > 0)
            --barCountdown;

        if (playing || recording)
        {
            ++position;
            if (position >= loopLength)
                position = 0;
        }
    }

    positionDisplay.store ((float) position / (float) loopLength);

    if (recording)
        recordedCount.store (indexedGateOns);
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

    // Sorted here so that the audio thread waits only for a copy.
    EventIndex index;
    const auto count = (int) parsed.size();
    sortIndex (index, count, parsed);
    const auto gateOns =
        (int32_t) std::count_if (parsed.begin(), parsed.end(), [] (const LoopEvent& e) { return e.gate; });

    const juce::SpinLock::ScopedLockType lock (eventLock);
    events.clear(); // keeps the reserve: no allocation below
    events.insert (events.end(), parsed.begin(), parsed.end());
    std::copy (index.begin(), index.begin() + count, replayOrder.begin());
    indexedCount = count;
    indexedGateOns = gateOns;
    cursorPosition = -1;
    recordedCount.store (gateOns);
}

void MemoryCore::clearLoop()
{
    const juce::SpinLock::ScopedLockType lock (eventLock);
    events.clear();
    indexedCount = 0;
    indexedGateOns = 0;
    cursorPosition = -1;
    recordedCount.store (0);
}

} // namespace tulvex
