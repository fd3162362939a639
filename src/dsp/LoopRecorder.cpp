#include "dsp/LoopRecorder.h"
#include "dsp/MusicTables.h"

#include <algorithm>

namespace tulvex
{

double loopTempo (double hostBpm, float knobBpm) noexcept
{
    const double bpm = hostBpm > 1.0 ? hostBpm : (double) knobBpm;
    return std::clamp (bpm, 20.0, 300.0);
}

int32_t loopLengthSamples (float barsValue, double bpm, double sampleRate) noexcept
{
    const int barIndex = std::clamp ((int) barsValue, 0, numLoopLengths - 1);
    return (int32_t) std::max ((double) loopBarCounts[(size_t) barIndex] * 4.0 * 60.0 / bpm * sampleRate, 1.0);
}

int32_t loopGridSamples (float quantValue, double bpm, double sampleRate) noexcept
{
    const int quantIndex = (int) quantValue;
    if (quantIndex <= 0)
        return 0;

    const auto beats = (double) loopGridBeats[(size_t) std::min (quantIndex, numLoopLengths - 1)];
    return (int32_t) std::max (beats * 60.0 / bpm * sampleRate, 1.0);
}

void LoopRecorder::restart (int32_t newTriggerSamples) noexcept
{
    position = 0;
    gateHoldCountdown = 0;
    barCountdown = 0;
    gateInWasHigh = false;
    clockWasHigh = false;
    recordWasOn = false;
    replayGate = false;
    replayPitch = 0.0f;
    triggerSamples = newTriggerSamples;
    cursorPosition = -1;
}

void LoopRecorder::sortOrder (uint16_t* sorted, const LoopEvent* list, int numEvents) noexcept
{
    for (int k = 0; k < numEvents; ++k)
        sorted[k] = (uint16_t) k;

    // The event number breaks ties, so equal positions keep their stored order; std::sort
    // works in place.
    std::sort (sorted, sorted + numEvents, [list] (uint16_t a, uint16_t b) {
        const auto pa = list[a].position;
        const auto pb = list[b].position;
        return pa < pb || (pa == pb && a < b);
    });
}

void LoopRecorder::loadEvents (const LoopEvent* list, const uint16_t* sorted, int numEvents) noexcept
{
    takeCount = std::clamp (numEvents, 0, maxEvents);
    std::copy (list, list + takeCount, takeEvents.begin());
    std::copy (sorted, sorted + takeCount, replayOrder.begin());

    takeGateOns = 0;
    for (int k = 0; k < takeCount; ++k)
        takeGateOns += takeEvents[(size_t) k].gate ? 1 : 0;

    cursorPosition = -1;
}

void LoopRecorder::clearEvents() noexcept
{
    takeCount = 0;
    takeGateOns = 0;
    cursorPosition = -1;
}

void LoopRecorder::append (const LoopEvent& event) noexcept
{
    const auto number = (uint16_t) takeCount;
    takeEvents[(size_t) takeCount] = event;

    // After every entry at the same position or earlier: a later event decides a tie.
    const auto begin = replayOrder.begin();
    const auto end = begin + takeCount;
    const auto slot = std::upper_bound (begin, end, event.position,
                                        [this] (int32_t p, uint16_t k) { return p < takeEvents[k].position; });
    std::move_backward (slot, end, end + 1);
    *slot = number;

    ++takeCount;
    takeGateOns += event.gate ? 1 : 0;
    cursorPosition = -1;
}

void LoopRecorder::replay (int32_t p) noexcept
{
    if (p != cursorPosition)
    {
        const auto begin = replayOrder.begin();
        cursor = (int) (std::lower_bound (begin, begin + takeCount, p,
                                          [this] (uint16_t k, int32_t q) { return takeEvents[k].position < q; })
                        - begin);
    }

    for (; cursor < takeCount; ++cursor)
    {
        const auto& event = takeEvents[replayOrder[(size_t) cursor]];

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

void LoopRecorder::render (const float* pitchIn, const float* gateIn, const float* clockIn, float* pitchOut,
                           float* gateOut, float* barOut, int n, const Settings& settings) noexcept
{
    const int32_t loopLength = settings.loopLength;
    const int32_t grid = settings.grid;
    const bool recording = settings.recording;
    const bool playing = settings.playing;
    const bool running = recording || playing;

    // A length or tempo change can leave a running position past the new end: wrap it now. A
    // stopped position stands still, so a shorter loop does not hold it at the start (where the
    // "bar" trigger would fire on every sample).
    if (running && position >= loopLength)
        position = 0;

    // A new take without overdub erases the loop.
    if (recording && ! recordWasOn && ! settings.overdub)
    {
        clearEvents();
        ++erasureCount;
    }
    recordWasOn = recording;

    for (int i = 0; i < n; ++i)
    {
        const bool clockHigh = isGateHigh (clockIn[i]);
        if (clockHigh && ! clockWasHigh)
            position = 0;
        clockWasHigh = clockHigh;

        const int32_t p = position;
        if (p == 0)
            barCountdown = triggerSamples;

        const bool gateHigh = isGateHigh (gateIn[i]);
        const float pitch = readCv (pitchIn[i]);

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

            // Past the cap the change is not recorded.
            if (takeCount < maxEvents)
                append ({ q, pitch, gateHigh });
        }
        gateInWasHigh = gateHigh;

        if (playing)
            replay (p);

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

        if (running)
        {
            ++position;
            if (position >= loopLength)
                position = 0;
        }
    }
}

} // namespace tulvex
