/*
 * Checks the tempo helpers that size a loop and its record grid, then drives a LoopRecorder
 * through renderLoop. renderLoop feeds per-sample pitch and gate values in blocks of 64, holds the
 * clock input at 0, and collects the pitch, gate and bar outputs. Each recorder test calls
 * restart, fills Settings, and either records or loads events. It then replays with recording off
 * and playing on, and compares the outputs sample by sample with a model of the expected take. The
 * tests also pin down grid snapping, the cap at maxEvents, the erasure count, and what a stopped
 * position does when the loop shrinks.
 */
#include "dsp/LoopRecorder.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace tulvex
{
namespace
{

TEST (LoopRecorder, LengthGridAndTempo)
{
    // 4 bars of 4 beats at 120 BPM: 8 s; an eighth note is a quarter of a second.
    EXPECT_EQ (loopLengthSamples (2.0f, 120.0, 48000.0), 384000);
    // At 240 BPM a four-beat bar lasts 1 s, so a length setting of 0 gives one bar of 48000
    // samples; 9 and -3 lie outside the range and clamp to 16 and 1 bars.
    EXPECT_EQ (loopLengthSamples (0.0f, 240.0, 48000.0), 48000);
    EXPECT_EQ (loopLengthSamples (9.0f, 300.0, 48000.0), 614400); // clamped to 16 bars
    EXPECT_EQ (loopLengthSamples (-3.0f, 120.0, 48000.0), 96000); // clamped to 1 bar
    // A grid setting of 0 yields 0 samples, meaning no snapping; 2 gives the 12000-sample eighth
    // note at 120 BPM, and 7 clamps to a thirty-second note of 3000 samples.
    EXPECT_EQ (loopGridSamples (0.0f, 120.0, 48000.0), 0);
    EXPECT_EQ (loopGridSamples (2.0f, 120.0, 48000.0), 12000);
    EXPECT_EQ (loopGridSamples (7.0f, 120.0, 48000.0), 3000); // clamped to 1/32

    // The host tempo is used only when above 1 BPM, otherwise the fallback; either one is then
    // clamped, so 1000 gives 300 and a fallback of 5 gives 20.
    EXPECT_EQ (loopTempo (0.0, 90.0f), 90.0);
    EXPECT_EQ (loopTempo (1.0, 90.0f), 90.0); // 1 BPM counts as no host tempo
    EXPECT_EQ (loopTempo (133.0, 90.0f), 133.0);
    EXPECT_EQ (loopTempo (1000.0, 90.0f), 300.0);
    EXPECT_EQ (loopTempo (0.0, 5.0f), 20.0);
}

// Renders `count` samples in blocks of 64 with the inputs given per absolute sample.
struct Run
{
    std::vector<float> pitch, gate, bar;
};

template <typename PitchFn, typename GateFn>
Run renderLoop (LoopRecorder& recorder, const LoopRecorder::Settings& settings, int count, PitchFn pitchAt,
                GateFn gateAt)
{
    Run run;
    constexpr int block = 64;
    // clockIn is zeroed once and never written, so the recorder never sees a clock edge; the other
    // inputs are refilled every block.
    float pitchIn[block], gateIn[block], clockIn[block] {}, pitchOut[block], gateOut[block], barOut[block];

    for (int done = 0; done < count; done += block)
    {
        // The last block is shorter when count is not a multiple of 64.
        const int n = std::min (block, count - done);
        for (int i = 0; i < n; ++i)
        {
            pitchIn[i] = pitchAt (done + i);
            gateIn[i] = gateAt (done + i);
        }
        recorder.render (pitchIn, gateIn, clockIn, pitchOut, gateOut, barOut, n, settings);
        run.pitch.insert (run.pitch.end(), pitchOut, pitchOut + n);
        run.gate.insert (run.gate.end(), gateOut, gateOut + n);
        run.bar.insert (run.bar.end(), barOut, barOut + n);
    }
    return run;
}

TEST (LoopRecorder, RecordsOnTheGridAndReplaysTheTake)
{
    LoopRecorder recorder;
    // The replay below expects each bar trigger to last 10 samples, the figure passed here.
    recorder.restart (10);

    LoopRecorder::Settings settings;
    settings.loopLength = 1000;
    settings.grid = 100;
    settings.recording = true;

    // Changes at 149 (on), 150 (off), 420 (on), 999 (off): grid points 100, 200, 400, 0 (wrapped).
    const auto gateAt = [] (int t) { return t == 149 || (t >= 420 && t < 999) ? 5.0f : 0.0f; };
    const auto pitchAt = [] (int t) { return t < 300 ? 1.25f : 20.0f; }; // recorded through the ±10 V read
    renderLoop (recorder, settings, 1000, pitchAt, gateAt);

    // Each gate change becomes one event snapped to the nearest grid point: 149 goes to 100, 150
    // sits halfway and goes to 200, 420 goes to 400, and 999 goes to 1000, which wraps to position
    // 0.
    ASSERT_EQ (recorder.eventCount(), 4);
    const int32_t expectedPositions[] { 100, 200, 400, 0 };
    // Off events keep the pitch read at their instant, so the off at 999 stores 10 V like the on
    // at 420.
    const float expectedValues[] { 1.25f, 1.25f, 10.0f, 10.0f };
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ (recorder.eventData()[k].position, expectedPositions[k]) << k;
        EXPECT_EQ (recorder.eventData()[k].value, expectedValues[k]) << k;
        EXPECT_EQ (recorder.eventData()[k].gate, k % 2 == 0) << k;
    }
    EXPECT_EQ (recorder.gateOnCount(), 2);
    // Starting a take without overdub counts one erasure even though the event list was empty.
    EXPECT_EQ (recorder.erasures(), 1u);

    // Replay: the 100..200 note (1.25 V) and the 400..1000 note (10 V; its off at 0 lands at
    // the next loop start), a 10-sample bar trigger at each start.
    settings.recording = false;
    settings.playing = true;
    const auto run = renderLoop (
        recorder, settings, 2000, [] (int) { return 0.0f; }, [] (int) { return 0.0f; });

    for (int t = 0; t < 2000; ++t)
    {
        const int p = t % 1000;
        const bool high = (p >= 100 && p < 200) || p >= 400;
        ASSERT_EQ (run.gate[(size_t) t], high ? 10.0f : 0.0f) << t;
        // The bar output is 10 V for the first 10 samples of each pass, at 0 and again at 1000.
        ASSERT_EQ (run.bar[(size_t) t], p < 10 ? 10.0f : 0.0f) << t;
        // Pitch is compared only while the gate is high; the value held between notes is not part
        // of the check.
        if (high)
            ASSERT_EQ (run.pitch[(size_t) t], p < 400 ? 1.25f : 10.0f) << t;
    }
}

TEST (LoopRecorder, LoadedEventsReplayAsAPlainScanOfTheList)
{
    // Unsorted events with shared positions and some past the loop end.
    constexpr int L = 3000;
    std::mt19937 random (11);
    // Every fourth event lands on a multiple of 100 below 3000, so several share a position; the
    // rest fall anywhere below L + 300, so some lie past the loop end and never play.
    std::vector<LoopEvent> list;
    for (int k = 0; k < 2500; ++k)
        list.push_back ({ (int32_t) (k % 4 == 0 ? random() % 30 * 100 : random() % (L + 300)), (float) (k % 50) * 0.1f,
                          random() % 2 == 0 });

    std::vector<uint16_t> order (list.size());
    // sortOrder fills order with indices into list, and loadEvents takes the unsorted list
    // together with that order.
    LoopRecorder::sortOrder (order.data(), list.data(), (int) list.size());

    LoopRecorder recorder;
    recorder.restart (7);
    recorder.loadEvents (list.data(), order.data(), (int) list.size());

    LoopRecorder::Settings settings;
    settings.loopLength = L;
    settings.playing = true;
    const auto run = renderLoop (
        recorder, settings, 2 * L, [] (int) { return 0.0f; }, [] (int) { return 0.0f; });

    // Reference model: at each sample every event at that position is applied in list order. The
    // last one decides the gate, a gate-on sets the pitch and starts a 7-sample hold, and an off
    // leaves the pitch alone.
    float pitch = 0.0f;
    bool gate = false;
    int hold = 0;
    for (int t = 0; t < 2 * L; ++t)
    {
        for (const auto& e : list)
            if (e.position == t % L)
            {
                gate = e.gate;
                if (e.gate)
                {
                    pitch = e.value;
                    hold = 7;
                }
            }

        ASSERT_EQ (run.pitch[(size_t) t], pitch) << t;
        // The gate must stay high during the hold even when an off at the same position follows
        // the on, matching the 7 passed to restart.
        ASSERT_EQ (run.gate[(size_t) t], gate || hold > 0 ? 10.0f : 0.0f) << t;
        // Decrementing after the check keeps the gate high on the on sample and the six after it.
        if (hold > 0)
            --hold;
    }
}

TEST (LoopRecorder, StoppedPositionStandsPastAShorterLoop)
{
    LoopRecorder recorder;
    recorder.restart (10);

    LoopRecorder::Settings settings;
    settings.loopLength = 1000;
    settings.playing = true;
    const auto none = [] (int) { return 0.0f; };
    // Playing 700 samples of a 1000-sample loop leaves the position at 700.
    renderLoop (recorder, settings, 700, none, none);

    settings.playing = false;
    settings.loopLength = 500;
    const auto stopped = renderLoop (recorder, settings, 300, none, none);
    // While stopped the position stays at 700 even though it now exceeds the 500-sample loop, and
    // no bar trigger fires.
    EXPECT_EQ (recorder.position, 700);
    for (const auto v : stopped.bar)
        ASSERT_EQ (v, 0.0f);

    settings.playing = true;
    const auto running = renderLoop (recorder, settings, 600, none, none);
    // Once playing resumes, the out-of-range position restarts at 0, so triggers appear at samples
    // 0 and 500.
    for (int t = 0; t < 600; ++t)
        ASSERT_EQ (running.bar[(size_t) t], t % 500 < 10 ? 10.0f : 0.0f) << t;
}

TEST (LoopRecorder, StopsRecordingAtTheCapAndErasesOnANewTake)
{
    LoopRecorder recorder;
    recorder.restart (10);

    LoopRecorder::Settings settings;
    settings.loopLength = 100000;
    settings.recording = true;
    // A gate that flips on every sample makes one change per sample; the last stored event at
    // maxEvents - 1 shows that event k landed at position k and that changes after the cap were
    // dropped.
    const auto toggling = [] (int t) { return t % 2 == 0 ? 10.0f : 0.0f; };
    renderLoop (
        recorder, settings, 5000, [] (int) { return 0.5f; }, toggling);
    EXPECT_EQ (recorder.eventCount(), LoopRecorder::maxEvents);
    EXPECT_EQ (recorder.eventData()[LoopRecorder::maxEvents - 1].position, LoopRecorder::maxEvents - 1);

    // Stopping and starting again with overdub keeps the take; without it the take is erased.
    settings.recording = false;
    // Zero inputs add no events while the recorder stops and starts again.
    renderLoop (
        recorder, settings, 64, [] (int) { return 0.0f; }, [] (int) { return 0.0f; });
    settings.recording = true;
    settings.overdub = true;
    renderLoop (
        recorder, settings, 64, [] (int) { return 0.0f; }, [] (int) { return 0.0f; });
    // With overdub on, the new start neither clears the capped take nor adds an erasure.
    EXPECT_EQ (recorder.eventCount(), LoopRecorder::maxEvents);
    EXPECT_EQ (recorder.erasures(), 1u);

    settings.recording = false;
    renderLoop (
        recorder, settings, 64, [] (int) { return 0.0f; }, [] (int) { return 0.0f; });
    settings.recording = true;
    settings.overdub = false;
    renderLoop (
        recorder, settings, 64, [] (int) { return 0.0f; }, [] (int) { return 0.0f; });
    // A start without overdub empties the events and the gate-on count, and raises erasures to 2.
    EXPECT_EQ (recorder.eventCount(), 0);
    EXPECT_EQ (recorder.gateOnCount(), 0);
    EXPECT_EQ (recorder.erasures(), 2u);
}

} // namespace
} // namespace tulvex
