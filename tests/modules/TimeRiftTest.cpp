#include "modules/TimeRift.h"
#include "support/AllocationCounter.h"
#include "support/ModuleRig.h"
#include "support/SignalMeasures.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <vector>

namespace tulvex
{
namespace
{

using test::constant;
using test::impulseAt;
using test::rms;
using test::Signal;

constexpr double pi = 3.141592653589793238;

enum Input
{
    inA,
    inB,
    tcvA,
    tcvB
};

struct Recording
{
    std::vector<float> a, b;
};

// One delay on its own parameter state, prepared; knobs set before prepare() is called again
// also start the glided times.
struct Rig : test::ModuleRig<TimeRift>
{
    explicit Rig (double rate = 48000.0, int block = 512) : ModuleRig ("dlyA", rate, block) {}

    // Renders `count` samples; signals[k] feeds input k (0 V when empty), read at absolute
    // sample indices counted from the rig's start.
    Recording render (int count, const std::array<Signal, 4>& signals)
    {
        const auto out = record (count,
                                 { { TimeRift::inA, signals[TimeRift::inA] },
                                   { TimeRift::inB, signals[TimeRift::inB] },
                                   { TimeRift::tcvA, signals[TimeRift::tcvA] },
                                   { TimeRift::tcvB, signals[TimeRift::tcvB] } },
                                 position);
        position += count;
        return { out[TimeRift::outA], out[TimeRift::outB] };
    }

    int position = 0;
};

// A 2 kHz burst of `volts` starting at `start`, `length` samples long.
Signal burst (int start, int length, float volts, double sampleRate)
{
    return [=] (int i) {
        if (i < start || i >= start + length)
            return 0.0f;
        return (float) (volts * std::sin (2.0 * pi * 2000.0 * (i - start) / sampleRate));
    };
}

// Where and how strong an interpolated impulse is: the cubic read spreads it over four samples
// whose weights sum to 1 and whose centroid is the fractional read position.
struct Echo
{
    double position = -1.0; // samples
    double area = 0.0;      // volts summed over the spread
};

Echo findEcho (const std::vector<float>& x)
{
    size_t peak = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (std::abs (x[i]) > std::abs (x[peak]))
            peak = i;

    Echo e;
    double moment = 0.0;
    for (size_t i = peak >= 4 ? peak - 4 : 0; i <= std::min (peak + 4, x.size() - 1); ++i)
    {
        e.area += x[i];
        moment += (double) i * x[i];
    }
    e.position = e.area != 0.0 ? moment / e.area : -1.0;
    return e;
}

// An impulse written at sample k is read back d = time x sr samples behind the newest sample,
// i.e. at k + d + 1. Times come from the knobs, from the note divisions at the host tempo or at
// the Tempo knob, and from the time CVs; each glides there within the settling second.
TEST (TimeRift, EchoArrivesAfterTheSetTime)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        bool sync;
        double hostBpm;  // what the audio callback stored, 0 = no tempo
        float tempoKnob; // BPM
        float timeA, timeB, cvA, cvB;
        double expectedA, expectedB; // seconds
    };

    const Case cases[] {
        { "free", 48000.0, false, 0.0, 120.0f, 0.25f, 0.48f, 0.0f, 0.0f, 0.25, 0.48 },
        { "free, 44.1 kHz", 44100.0, false, 0.0, 120.0f, 0.0137f, 1.9f, 0.0f, 0.0f, 0.0137, 1.9 },
        { "free, 192 kHz", 192000.0, false, 0.0, 120.0f, 2.5f, 0.01f, 0.0f, 0.0f, 2.5, 0.01 },
        { "sync at host 120 BPM", 48000.0, true, 120.0, 90.0f, 0.36f, 0.48f, 0.0f, 0.0f, 0.25, 0.5 },
        { "sync at host 97 BPM, 96 kHz", 96000.0, true, 97.0, 120.0f, 0.36f, 0.48f, 0.0f, 0.0f, 30.0 / 97, 60.0 / 97 },
        { "sync without tempo uses the knob", 48000.0, true, 0.0, 90.0f, 0.36f, 0.48f, 0.0f, 0.0f, 1.0 / 3, 2.0 / 3 },
        { "sync at 1 BPM uses the knob", 48000.0, true, 1.0, 150.0f, 0.36f, 0.48f, 0.0f, 0.0f, 0.2, 0.4 },
        { "cv +10 V doubles, -10 V hits 5 ms", 48000.0, false, 0.0, 120.0f, 0.3f, 0.3f, 10.0f, -10.0f, 0.6, 0.005 },
        { "cv +2.5 V, unclamped past 10 V", 44100.0, false, 0.0, 120.0f, 0.4f, 0.1f, 2.5f, 30.0f, 0.5, 0.4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (c.sampleRate);
        rig.set (".timeA", c.timeA);
        rig.set (".timeB", c.timeB);
        rig.set (".sync", c.sync ? 1.0f : 0.0f);
        rig.set (".tempo", c.tempoKnob);
        rig.set (".fb", 0.0f);
        rig.set (".moddepth", 0.0f);
        rig.prepare();
        rig.module.tempoBpm.store (c.hostBpm);

        const int start = (int) (1.5 * c.sampleRate); // the 80 ms glide has settled
        const int count = start + (int) (std::max (c.expectedA, c.expectedB) * c.sampleRate) + 100;
        const auto r = rig.render (
            count, { impulseAt (start, 1.0f), impulseAt (start, 1.0f), constant (c.cvA), constant (c.cvB) });

        // Mix 1: only the echo, 5 V x tanh (0.2 x the impulse).
        for (const auto& [out, seconds] : { std::pair { &r.a, c.expectedA }, std::pair { &r.b, c.expectedB } })
        {
            const auto echo = findEcho (*out);
            EXPECT_NEAR (echo.position, start + seconds * c.sampleRate + 1.0, 0.02);
            EXPECT_NEAR (echo.area, 5.0 * std::tanh (0.2), 1.0e-4);
        }
    }

    // A synced 1/1 at 20 BPM asks for 12 s and gets the 2.6 s ceiling.
    Rig rig (44100.0);
    rig.set (".sync", 1.0f);
    rig.set (".tempo", 20.0f);
    rig.set (".divA", 0.0f);
    rig.set (".fb", 0.0f);
    rig.set (".moddepth", 0.0f);
    rig.prepare();
    const int start = 3 * 44100;
    const auto r = rig.render (start + (int) (2.7 * 44100), { impulseAt (start, 1.0f) });
    EXPECT_NEAR (findEcho (r.a).position, start + 2.6 * 44100 + 1.0, 0.02);
}

// Mod Depth swings the read of A by depth x sin and the read of B by depth x cos of one phase
// that advances Mod Rate / sr per sample (in float, before the read). An impulse written at k is
// met by the read head at the sample s where s - k - 1 equals the delay at s.
TEST (TimeRift, ModulationSwingsTheReadsInQuadrature)
{
    const double sr = 48000.0;
    const float rate = 1.3f; // Hz
    const float depthMs = 8.0f;
    const double time = 0.1; // s, both lines

    // The oscillator phase after each sample, accumulated as the module does.
    const int count = 2 * 48000;
    std::vector<double> phase ((size_t) count);
    float p = 0.0f;
    const float increment = rate * (float) (1.0 / sr);
    for (auto& value : phase)
    {
        p += increment;
        if (p >= 1.0f)
            p -= 1.0f;
        value = p;
    }

    const auto arrival = [&] (int k, bool cosine) {
        for (int s = k + 1; s + 1 < count; ++s)
        {
            const auto swing = [&] (int at) {
                const auto angle = 2.0 * pi * phase[(size_t) at];
                return (cosine ? std::cos (angle) : std::sin (angle)) * depthMs * 0.001;
            };
            const auto late = [&] (int at) { return (double) (at - k - 1) - (time + swing (at)) * sr; };
            if (late (s) <= 0.0 && late (s + 1) > 0.0)
                return s - late (s) / (late (s + 1) - late (s));
        }
        return -1.0;
    };

    for (int k : { 1000, 9000, 17000, 26000, 31000, 40000 })
    {
        SCOPED_TRACE (k);
        Rig rig (sr);
        rig.set (".timeA", (float) time);
        rig.set (".timeB", (float) time);
        rig.set (".fb", 0.0f);
        rig.set (".modrate", rate);
        rig.set (".moddepth", depthMs);
        rig.prepare();

        const auto r = rig.render (k + 6000, { impulseAt (k, 1.0f), impulseAt (k, 1.0f) });
        EXPECT_NEAR (findEcho (r.a).position, arrival (k, false), 0.3);
        EXPECT_NEAR (findEcho (r.b).position, arrival (k, true), 0.3);
    }
}

// Each repeat is the one before it times the feedback, less what the damping lowpass and the
// 55 Hz high-pass take at 2 kHz (from their one-pole coefficients).
TEST (TimeRift, RepeatsFallByTheFeedbackAndTheDamping)
{
    struct Case
    {
        float fb;
        float damp; // Hz
    };

    const Case cases[] { { 0.3f, 16000.0f }, { 0.6f, 16000.0f }, { 0.9f, 16000.0f }, { 0.9f, 1500.0f } };
    const double sr = 48000.0;
    const int time = 4800;  // 0.1 s
    const int length = 960; // 20 ms burst

    const auto onePole = [sr] (double coefficient, double frequency) {
        const auto z = std::polar (1.0, -2.0 * pi * frequency / sr);
        return coefficient / (1.0 - (1.0 - coefficient) * z);
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.fb) + " feedback, damp " + juce::String (c.damp));
        Rig rig (sr);
        rig.set (".timeA", 0.1f);
        rig.set (".fb", c.fb);
        rig.set (".xfeed", 0.0f);
        rig.set (".damp", c.damp);
        rig.set (".moddepth", 0.0f);
        rig.prepare();

        const auto r = rig.render (4 * time + length + 100, { burst (0, length, 0.25f, sr) });

        const auto lowpass = onePole (1.0 - std::exp (-2.0 * pi * c.damp / sr), 2000.0);
        const auto dcPath = onePole (1.0 - std::exp (-345.5752 / sr), 2000.0);
        const auto loop = c.fb * std::abs (lowpass * (1.0 - dcPath));

        // Middle of each repeat: the n-th arrives (n + 1) x (time + 1) samples after the burst.
        const auto repeat = [&] (int n) { return rms (r.a, (n + 1) * (time + 1) + 200, (n + 1) * (time + 1) + 760); };
        EXPECT_NEAR (repeat (0), 5.0 * std::tanh (0.05) / std::sqrt (2.0), 0.01);
        EXPECT_NEAR (repeat (1) / repeat (0), loop, 0.01 * loop);
        EXPECT_NEAR (repeat (2) / repeat (1), loop, 0.01 * loop);
    }
}

// Feedback 1.1 with loud input: every write passes tanh, so the lines stay within ±1 and the
// echoes at mix 1 within 5 V times the cubic read's largest overshoot (1.25, for a line that
// alternates between -1 and +1), in both routings.
TEST (TimeRift, FeedbackStaysBoundedAtItsMaximum)
{
    for (bool pingPong : { false, true })
    {
        SCOPED_TRACE (pingPong ? "ping-pong" : "normal");
        Rig rig (48000.0);
        rig.set (".fb", 1.1f);
        rig.set (".xfeed", 0.5f);
        rig.set (".damp", 16000.0f);
        rig.set (".timeA", 0.05f);
        rig.set (".timeB", 0.07f);
        rig.set (".pingpong", pingPong ? 1.0f : 0.0f);
        rig.prepare();

        uint32_t seed = 1;
        const Signal noise = [&seed] (int i) {
            seed = seed * 1664525u + 1013904223u;
            return i < 48000 ? ((float) (seed >> 8) / 16777216.0f - 0.5f) * 200.0f : 0.0f;
        };

        const auto r = rig.render (4 * 48000, { noise, noise });
        float peak = 0.0f;
        for (const auto* out : { &r.a, &r.b })
            for (auto v : *out)
            {
                ASSERT_TRUE (std::isfinite (v));
                peak = std::max (peak, std::abs (v));
            }
        EXPECT_LE (peak, 6.25f);
        EXPECT_GT (peak, 4.5f) << "the loop is driven into the tanh";
        EXPECT_LE (rig.module.lightA.load(), 1.0f);
        EXPECT_LE (rig.module.lightB.load(), 1.0f);
    }
}

// A burst on inA alone: the first echo leaves outA after time A, the next outB after a further
// time B, then outA again; each output is silent while the other one carries a repeat. Ping-pong
// feeds both inputs to line A, so a burst on inB alone does the same; cross feed does nothing in
// ping-pong, and in normal mode at cross feed 1 the routing is the same for a signal on inA.
TEST (TimeRift, PingPongAlternatesBetweenOutputs)
{
    struct Case
    {
        const char* name;
        bool pingPong;
        float xfeed;
        bool onB; // the burst on inB instead of inA
    };

    const Case cases[] { { "ping-pong", true, 0.0f, false },
                         { "ping-pong, cross feed 1", true, 1.0f, false },
                         { "ping-pong, burst on inB", true, 0.3f, true },
                         { "normal, cross feed 1", false, 1.0f, false } };

    const double sr = 48000.0;
    const int timeA = 4800; // 0.1 s
    const int timeB = 7200; // 0.15 s
    const int length = 960;
    Recording reference;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (sr);
        rig.set (".timeA", 0.1f);
        rig.set (".timeB", 0.15f);
        rig.set (".fb", 0.5f);
        rig.set (".xfeed", c.xfeed);
        rig.set (".damp", 16000.0f);
        rig.set (".moddepth", 0.0f);
        rig.set (".pingpong", c.pingPong ? 1.0f : 0.0f);
        rig.prepare();

        const auto input = burst (0, length, 0.25f, sr);
        const auto r =
            rig.render (2 * (timeA + timeB) + length + 100, { c.onB ? Signal {} : input, c.onB ? input : Signal {} });

        const int firstA = timeA + 1;           // outA
        const int firstB = firstA + timeB + 1;  // outB
        const int secondA = firstB + timeA + 1; // outA again
        const auto middle = [] (int start) { return start + 200; };

        EXPECT_GT (rms (r.a, middle (firstA), middle (firstA) + 560), 0.1);
        EXPECT_GT (rms (r.b, middle (firstB), middle (firstB) + 560), 0.05);
        EXPECT_GT (rms (r.a, middle (secondA), middle (secondA) + 560), 0.025);

        // Exactly silent: outB until the first repeat crosses over; outA between its echoes.
        EXPECT_EQ (rms (r.b, 0, firstB - 3), 0.0);
        EXPECT_EQ (rms (r.a, firstA + length + 3, secondA - 3), 0.0);

        if (reference.a.empty())
            reference = r;
        else
            EXPECT_TRUE (r.a == reference.a && r.b == reference.b) << "same routing as plain ping-pong";
    }
}

TEST (TimeRift, MixZeroPassesBothInputsAndMixOneOnlyTheEchoes)
{
    const Signal left = [] (int i) { return (float) std::sin (0.01 * i) * 7.0f + (i % 101 == 0 ? 60.0f : 0.0f); };
    const Signal right = [] (int i) { return (float) std::cos (0.023 * i) * 3.0f - (i % 67 == 0 ? 90.0f : 0.0f); };

    Rig dry (48000.0);
    dry.set (".mix", 0.0f);
    dry.prepare();
    const auto passed = dry.render (30000, { left, right });
    for (size_t i = 0; i < passed.a.size(); ++i)
    {
        ASSERT_EQ (passed.a[i], left ((int) i)) << i;
        ASSERT_EQ (passed.b[i], right ((int) i)) << i;
    }

    // Default times 0.36 s and 0.48 s: nothing comes out before the first echo.
    Rig wet (48000.0);
    wet.prepare();
    const auto echoes = wet.render (30000, { left, right });
    EXPECT_EQ (rms (echoes.a, 0, (int) (0.35 * 48000)), 0.0);
    EXPECT_EQ (rms (echoes.b, 0, (int) (0.47 * 48000)), 0.0);
}

TEST (TimeRift, StaysFiniteWithoutAllocatingAtExtremes)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float wild[] { 100.0f, -100.0f, nan, inf, -inf, 0.0f, 1.0e30f, -1.0e30f };

    for (double sr : { 44100.0, 96000.0, 192000.0 })
        for (int block : { 1, 37, 512 })
            for (bool extreme : { false, true })
            {
                SCOPED_TRACE (juce::String (sr) + " Hz, block " + juce::String (block) + (extreme ? " extreme" : ""));
                Rig rig (sr, block);
                rig.set (".fb", extreme ? 1.1f : 0.45f);
                rig.set (".timeA", extreme ? 0.01f : 2.5f);
                rig.set (".moddepth", 10.0f);
                rig.set (".modrate", 5.0f);
                rig.set (".sync", extreme ? 1.0f : 0.0f);
                rig.set (".pingpong", extreme ? 1.0f : 0.0f);
                rig.prepare();
                rig.module.tempoBpm.store (extreme ? std::numeric_limits<double>::infinity() : 0.0);

                const Signal in = [&wild] (int i) { return wild[(size_t) (i / 3) % std::size (wild)]; };
                const Signal cv = [&wild] (int i) { return wild[(size_t) (i / 7) % std::size (wild)]; };

                test::AllocationCounter counter;
                for (int b = 0; b < 16; ++b)
                {
                    for (size_t k = 0; k < TimeRift::numInputIds; ++k)
                        for (int i = 0; i < block; ++i)
                            rig.module.inputs[k].buffer[(size_t) i] = (k < TimeRift::tcvA ? in : cv) (b * block + i);
                    rig.module.process (block);

                    for (const auto& port : rig.module.outputs)
                        for (int i = 0; i < block; ++i)
                            ASSERT_TRUE (std::isfinite (port.buffer[(size_t) i]));
                }
                EXPECT_EQ (counter.allocations(), 0);

                for (const auto* light : { &rig.module.lightA, &rig.module.lightB })
                {
                    EXPECT_GE (light->load(), 0.0f);
                    EXPECT_LE (light->load(), 1.0f);
                }
            }
}

} // namespace
} // namespace tulvex
