#include "modules/VoidChamber.h"
#include "support/AllocationCounter.h"
#include "support/ModuleRig.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace tulvex
{
namespace
{

using test::impulseAt;
using test::Signal;

constexpr double pi = 3.141592653589793238;

// Line lengths at size 1 (seconds) and diffuser lengths (milliseconds).
constexpr double lineSeconds[] { 0.0297, 0.0371, 0.0411, 0.0437, 0.0533, 0.0613, 0.0719, 0.0833 };
constexpr double diffuserMs[] { 5.1, 7.9, 12.7, 15.7 };

struct Recording
{
    std::vector<float> left, right;
};

// One reverb on its own parameter state, prepared; knobs set before prepare() is called again
// also start the glided size.
struct Rig : test::ModuleRig<VoidChamber>
{
    explicit Rig (double rate = 48000.0, int block = 512) : ModuleRig ("revA", rate, block) {}

    Recording render (int count, const Signal& inL, const Signal& inR = {})
    {
        const auto out = record (count, { { VoidChamber::inL, inL }, { VoidChamber::inR, inR } });
        return { out[VoidChamber::outL], out[VoidChamber::outR] };
    }
};

Signal noise (uint32_t seed, float volts)
{
    return [=] (int i) {
        uint32_t s = seed + (uint32_t) i * 2654435761u;
        s ^= s >> 15;
        s *= 2246822519u;
        s ^= s >> 13;
        return ((float) (s >> 8) / 16777216.0f - 0.5f) * 2.0f * volts;
    };
}

// With diffusion 0 and no modulation the path to each line is a plain delay: the pre-delay
// (at least 2 samples), the four diffusers' lengths, then the line, read one sample after the
// write: P + sum (diffusers) + s x L x sr + 1. Even lines take +0.7 of the feed, odd ones -0.7;
// L sums lines 0, 4 minus 2, 6 and R lines 1, 5 minus 3, 7, each x 0.35 x 5 V. The cubic read
// spreads an arrival over four samples whose sum is its level and whose centroid its position.
// Each later arrival has passed the mixing at least once.
TEST (VoidChamber, FirstReflectionsArriveAtTheLineDelays)
{
    struct Case
    {
        double sampleRate;
        float pre; // seconds
        float size;
    };

    const Case cases[] {
        { 48000.0, 0.01f, 1.0f }, { 44100.0, 0.0f, 1.0f }, { 96000.0, 0.25f, 1.5f }, { 48000.0, 0.05f, 0.5f }
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sampleRate) + " Hz, pre " + juce::String (c.pre) + ", size "
                      + juce::String (c.size));
        Rig rig (c.sampleRate);
        rig.set (".diff", 0.0f);
        rig.set (".mod", 0.0f);
        rig.set (".pre", c.pre);
        rig.set (".size", c.size);
        rig.prepare();

        double path = std::max ((double) (c.pre * (float) c.sampleRate), 2.0) + 1.0;
        for (auto ms : diffuserMs)
            path += std::floor (ms * 0.001 * c.sampleRate);

        const auto r = rig.render ((int) (path + 0.1 * 1.5 * c.sampleRate), impulseAt (0, 1.0f));

        for (int k = 0; k < 8; ++k)
        {
            SCOPED_TRACE ("line " + juce::String (k));
            const auto& out = (k & 1) == 0 ? r.left : r.right;
            const double sign = ((k & 1) == 0 ? 1.0 : -1.0) * ((k / 2) % 2 == 0 ? 1.0 : -1.0);
            const auto expected = path + (double) (c.size * (float) lineSeconds[k] * (float) c.sampleRate);

            double area = 0.0, moment = 0.0;
            for (auto i = (size_t) expected - 6; i <= (size_t) expected + 6; ++i)
            {
                area += out[i];
                moment += (double) i * out[i];
            }

            EXPECT_NEAR (area, sign * 0.1 * 0.7 * 0.35 * 5.0, 1.0e-5);
            EXPECT_NEAR (moment / area, expected, 0.01);
        }

        // The mixing sends -1/4 of line 0's first arrival into line 1 (through the damping
        // lowpass, unity at 0 Hz) at gain G1: it leaves on the right after D0 + D1 + 1 more.
        const auto d0 = (double) (c.size * (float) lineSeconds[0] * (float) c.sampleRate);
        const auto d1 = (double) (c.size * (float) lineSeconds[1] * (float) c.sampleRate);
        const auto g1 = std::pow (10.0, -3.0 * c.size * lineSeconds[1] / 2.4); // default Decay
        double mixed = 0.0;
        for (auto i = (size_t) (path + d0 + d1 + 1.0) - 6; i <= (size_t) (path + d0 + d1 + 1.0) + 40; ++i)
            mixed += r.right[i];
        EXPECT_NEAR (mixed, 0.1 * 0.7 * -0.25 * g1 * 0.35 * 5.0, 1.0e-4);

        // Nothing reaches either output before the shortest line (line 0 on the left).
        const auto first = (size_t) (path + c.size * lineSeconds[0] * c.sampleRate) - 6;
        for (size_t i = 0; i < first; ++i)
            ASSERT_TRUE (r.left[i] == 0.0f && r.right[i] == 0.0f) << i;
    }
}

// Energy decay at low frequencies: the impulse response through a 250 Hz band-pass, integrated
// backwards (Schroeder), falls 60 dB in the Decay time. Each line's gain is set for its own
// length, so the network decays at one rate; damping takes almost nothing at 250 Hz.
TEST (VoidChamber, LowFrequenciesDecayInTheDecayTime)
{
    struct Case
    {
        double sampleRate;
        float decay; // seconds
        float size;
        float diffusion;
    };

    const Case cases[] { { 48000.0, 2.4f, 1.0f, 0.55f },
                         { 48000.0, 1.0f, 1.5f, 0.7f },
                         { 44100.0, 5.0f, 0.5f, 0.3f },
                         { 96000.0, 0.5f, 1.0f, 0.55f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.decay) + " s, size " + juce::String (c.size));
        Rig rig (c.sampleRate);
        rig.set (".decay", c.decay);
        rig.set (".size", c.size);
        rig.set (".diff", c.diffusion);
        rig.set (".pre", 0.0f);
        rig.prepare();

        const int count = (int) ((0.8 * c.decay + 0.3) * c.sampleRate);
        const auto r = rig.render (count, impulseAt (0, 5.0f));

        // RBJ band-pass, 0 dB peak, Q 1 at 250 Hz, in double.
        const double w = 2.0 * pi * 250.0 / c.sampleRate;
        const double alpha = std::sin (w) / 2.0;
        const double a0 = 1.0 + alpha;
        const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w) / a0, a2 = (1.0 - alpha) / a0;

        std::vector<double> energy ((size_t) count);
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (size_t i = 0; i < (size_t) count; ++i)
        {
            const double x = (double) r.left[i] + r.right[i];
            const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            energy[i] = y * y;
        }

        for (size_t i = energy.size() - 1; i > 0; --i)
            energy[i - 1] += energy[i];

        // Least-squares slope of the decay curve between -5 and -35 dB.
        const double total = energy[0];
        double n = 0, st = 0, sd = 0, stt = 0, std = 0;
        for (size_t i = 0; i < energy.size(); ++i)
        {
            const double level = 10.0 * std::log10 (energy[i] / total);
            if (level > -5.0 || level < -35.0)
                continue;
            const double t = (double) i / c.sampleRate;
            n += 1;
            st += t;
            sd += level;
            stt += t * t;
            std += t * level;
        }
        ASSERT_GT (n, 100);
        const double slope = (n * std - st * sd) / (n * stt - st * st); // dB per second
        EXPECT_NEAR (-60.0 / slope, c.decay, 0.08 * c.decay);
    }
}

TEST (VoidChamber, MixZeroPassesBothInputsExactly)
{
    Rig rig (48000.0);
    rig.set (".mix", 0.0f);
    rig.prepare();

    const Signal left = noise (7, 60.0f);
    const Signal right = noise (99, 4.0f);
    const auto r = rig.render (20000, left, right);

    for (size_t i = 0; i < r.left.size(); ++i)
    {
        ASSERT_EQ (r.left[i], left ((int) i)) << i;
        ASSERT_EQ (r.right[i], right ((int) i)) << i;
    }
}

// The network is fed the sum of the inputs: a signal on either input alone gives the same
// stereo reverb, on both outputs.
TEST (VoidChamber, MonoInputReachesBothOutputs)
{
    const Signal burst = [n = noise (3, 5.0f)] (int i) { return i < 4800 ? n (i) : 0.0f; };
    const int count = 48000;

    Rig leftOnly;
    leftOnly.prepare();
    const auto fromLeft = leftOnly.render (count, burst);

    Rig rightOnly;
    rightOnly.prepare();
    const auto fromRight = rightOnly.render (count, {}, burst);

    const auto rms = [] (const std::vector<float>& x) {
        double sum = 0.0;
        for (auto v : x)
            sum += (double) v * v;
        return std::sqrt (sum / (double) x.size());
    };

    EXPECT_GT (rms (fromLeft.left), 0.1);
    EXPECT_GT (rms (fromLeft.right), 0.1);
    EXPECT_NEAR (rms (fromLeft.left) / rms (fromLeft.right), 1.0, 0.3);
    EXPECT_EQ (fromLeft.left, fromRight.left);
    EXPECT_EQ (fromLeft.right, fromRight.right);
    EXPECT_GT (leftOnly.module.light.load(), 0.0f);
}

TEST (VoidChamber, StaysFiniteWithoutAllocatingAtExtremes)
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
                rig.set (".decay", extreme ? 20.0f : 0.2f);
                rig.set (".size", extreme ? 1.5f : 0.5f);
                rig.set (".pre", extreme ? 0.25f : 0.0f);
                rig.set (".diff", extreme ? 0.7f : 0.0f);
                rig.set (".mod", 1.0f);
                rig.set (".damp", extreme ? 16000.0f : 1000.0f);
                rig.prepare();

                // Switch the size to the other end so it glides while the input runs.
                rig.set (".size", extreme ? 0.5f : 1.5f);

                const Signal in = [&wild] (int i) { return wild[(size_t) (i / 3) % std::size (wild)]; };

                test::AllocationCounter counter;
                for (int b = 0; b < 16; ++b)
                {
                    for (size_t k = 0; k < VoidChamber::numInputIds; ++k)
                        for (int i = 0; i < block; ++i)
                            rig.module.inputs[k].buffer[(size_t) i] = in (b * block + i + (int) k);
                    rig.module.process (block);

                    for (const auto& port : rig.module.outputs)
                        for (int i = 0; i < block; ++i)
                            ASSERT_TRUE (std::isfinite (port.buffer[(size_t) i]));
                }
                EXPECT_EQ (counter.allocations(), 0);
                EXPECT_GE (rig.module.light.load(), 0.0f);
                EXPECT_LE (rig.module.light.load(), 1.0f);
            }
}

} // namespace
} // namespace tulvex
