#include "dsp/WavetableOscillator.h"
#include "dsp/Constants.h"
#include "dsp/FastMath.h"
#include "dsp/CpuFeatures.h"
#include "dsp/PeriodicTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace tulvex::dsp
{

namespace
{
constexpr float inputLimit = 100.0f; // volts; the oscillator scales its inputs itself

// The input guard (non-finite reads 0 V, then the ±100 V limit) without a branch, so the
// per-sample loops vectorise.
inline float guarded (float volts) noexcept
{
    return std::clamp (fast::finiteOrZero (volts), -inputLimit, inputLimit);
}

// 2^(volts / 1.2), the octaves clamped to ±12: a pitch input's frequency factor.
inline float octavesUp (float volts) noexcept
{
    return fast::exp2 (std::clamp (volts / pitchVoltsPerOctave, -12.0f, 12.0f));
}

// Integer hash of a Memory table's step index; all products modulo 2^32.
inline uint32_t memoryHash (uint32_t h) noexcept
{
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The modulator's sine and tanh-squared sine ("Square"), shared by every instance; built on
// first use, which the constructor makes (so never on the audio thread).
struct ModulatorWaves
{
    PeriodicTable sine { [] (double p) { return std::sin (2.0 * pi * p); } };
    PeriodicTable square { [] (double p) { return std::tanh (8.0 * std::sin (2.0 * pi * p)); } };
};

const ModulatorWaves& modulatorWaves() noexcept
{
    static const ModulatorWaves waves;
    return waves;
}

// floor (x) for |x| below 2^31, without a library call.
inline int floorToInt (float x) noexcept
{
    const auto whole = (int) x;               // toward zero
    return whole - (int) ((float) whole > x); // no branch: the sign of x is unpredictable
}

// p wrapped once into [0, one cycle of table steps) for p in (-1, 2) cycles: as branches, which
// are rarely taken and so predicted, keeping the wrap off the phase loop's chain.
inline float wrapOnce (float p) noexcept
{
    constexpr auto cycle = (float) PeriodicTable::size;
    if (p < 0.0f)
        return p + cycle;
    if (p >= cycle)
        return p - cycle;
    return p;
}

// Each table point with the step to the next one (wrapped), so a linear read loads one pair at
// one index. The step is the same float difference a read would form, so reads are unchanged.
struct TablePoint
{
    float value;
    float step;
};

using PairedTable = std::array<TablePoint, WavetableOscillator::tableSize>;
using PairedTables = std::array<PairedTable, WavetableOscillator::numTables>;

// Shared by every instance, like the tables; built by the first constructor, so never on the
// audio thread.
const PairedTables& pairedTables() noexcept
{
    static const PairedTables paired = [] {
        const auto& tables = WavetableOscillator::sharedTables();
        PairedTables result {};
        for (size_t k = 0; k < result.size(); ++k)
            for (size_t i = 0; i < result[k].size(); ++i)
            {
                const float here = tables[k][i];
                result[k][i] = { here, tables[k][(i + 1) % result[k].size()] - here };
            }
        return result;
    }();
    return paired;
}

// Linear read at a whole index (0..1023) and the fraction past it.
inline float readTable (const PairedTable& table, int index, float fraction) noexcept
{
    const TablePoint point = table[(size_t) index];
    return point.value + point.step * fraction;
}

} // namespace

const WavetableOscillator::Tables& WavetableOscillator::sharedTables() noexcept
{
    // Every instance plays the same tables: built once, on first use.
    static const Tables tables = [] {
        Tables tables {};
        // Samples per random step of Memory A, B and C.
        constexpr int memoryStepLengths[] = { 8, 3, 1 };

        for (int i = 0; i < tableSize; ++i)
        {
            const float x = ((float) i / (float) tableSize) * 2.0f - 1.0f; // -1 .. 1 - 2/1024
            const float s1 = std::sin (piF * x);

            tables[0][(size_t) i] = s1;
            tables[1][(size_t) i] = (s1 + 0.36f * std::sin (3.0f * piF * x) + 0.18f * std::sin (5.0f * piF * x)) / 1.3f;
            tables[2][(size_t) i] = (s1 + 0.55f * std::sin (2.0f * piF * x) + 0.22f * std::sin (4.0f * piF * x)) / 1.5f;
            tables[3][(size_t) i] = 0.8f * std::sin (3.0f * piF * x + 1.8f * s1);
            tables[4][(size_t) i] = 0.9f * std::tanh (2.5f * s1);

            for (int k = firstMemoryTable; k < numTables; ++k)
            {
                const auto step = (uint32_t) (i / memoryStepLengths[k - firstMemoryTable]);
                const uint32_t h = memoryHash (step + 193u * (uint32_t) k);

                // About a quarter of the steps are silent; the rest lie in -0.8..0.8.
                tables[(size_t) k][(size_t) i] =
                    (h & 7u) < 2u ? 0.0f : ((float) (h >> 8) / 16777215.0f * 2.0f - 1.0f) * 0.8f;
            }
        }
        return tables;
    }();
    return tables;
}

WavetableOscillator::WavetableOscillator() noexcept : tables (sharedTables())
{
    // The shared tables are built on first use, which this makes: never on the audio thread.
    modulatorWaves();
    pairedTables();
}

void WavetableOscillator::reset (double sampleRate) noexcept
{
    core.phase = 0.0f;
    core.modPhase = 0.0f;
    syncHigh = false;
    dcBlocker.reset (sampleRate);
    core.decimator.reset();
}

namespace
{
#define TULVEX_WAVETABLE_INLINE inline __attribute__ ((always_inline))

// The block is compiled twice, for plain SSE2 and for AVX2 (chosen at run time): the same
// operations in the same order, so both give the same samples; the wider vectors speed up the
// passes over a stretch. Every helper is inlined into both.
TULVEX_WAVETABLE_INLINE void processBlock (WavetableOscillator& osc, const WavetableOscillator::Settings& settings,
                                           const WavetableOscillator::Inputs& in,
                                           const WavetableOscillator::Outputs& out, int numSamples,
                                           double sampleRate) noexcept
{
    using W = WavetableOscillator;
    constexpr int numTables = W::numTables, firstMemoryTable = W::firstMemoryTable, tableSize = W::tableSize;
    auto& core = osc.core;
    auto& syncHigh = osc.syncHigh;
    const int tA = std::clamp (settings.tableA, 0, numTables - 1);
    const int tB = std::clamp (settings.tableB, 0, numTables - 1);
    const bool scanA = tA >= firstMemoryTable;
    const bool scanB = tB >= firstMemoryTable;
    const bool scanMode = scanA || scanB; // the audio inputs scan instead of modulating
    const float baseFreq = std::exp2 (settings.tuning.offsetOctaves()) * settings.tuning.coarseHz;
    const auto halfInvSr = (float) (0.5 / sampleRate);
    const auto maxF = (float) (0.4 * sampleRate);
    const float modFreqBase = settings.modFreqHz * (settings.lowRange ? 0.00925926f : 1.0f); // Low: 1/108
    // Choices as factors (a 0 or the value), so the per-sample loop has no branch and vectorises.
    const float trackingScale = settings.tracking ? modFreqBase / 440.0f : 0.0f;
    const float freeModHz = settings.tracking ? 0.0f : modFreqBase;
    const float fmGain = scanMode ? 0.0f : settings.fm;
    const float modFmGain = scanMode ? 0.0f : settings.modFm;
    const float scanGainA = scanA ? 1.0f : 0.0f;
    const float scanGainB = scanB ? 1.0f : 0.0f;

    // Inside the phase loop both phases count table steps instead of cycles: scaling by a power
    // of two is exact, and the modulator's table then reads its phase as it is.
    constexpr auto stepsPerCycle = (float) PeriodicTable::size;
    const float halfStep = halfInvSr * stepsPerCycle; // table steps per Hz and half sample

    const auto& waves = modulatorWaves();
    const PeriodicTable* waveTable = settings.modWave < 0.5f   ? &waves.sine
                                     : settings.modWave < 1.5f ? nullptr // the triangle, computed
                                                               : &waves.square;
    const auto modulatorAt = [waveTable](float steps) __attribute__ ((always_inline))
    {
        return waveTable != nullptr ? waveTable->readSteps (steps)
                                    : 1.0f - std::abs (steps - 0.5f * stepsPerCycle) * (4.0f / stepsPerCycle);
    };

    const auto& paired = pairedTables();
    const auto& tableOfA = paired[(size_t) tA];
    const auto& tableOfB = paired[(size_t) tB];
    const bool hardSync = settings.syncMode == W::syncHard;
    const bool softSync = settings.syncMode == W::syncSoft;
    const float warpModDepth = settings.warpMod ? 5.0f : 0.0f;
    const float morphModDepth = settings.morphMod ? 5.0f : 0.0f;
    constexpr float pull = 0.003f; // the soft sync's share of the phase difference per half step
    const float lowestStep = lowestOscillatorHz * halfStep, highestStep = maxF * halfStep;

    // The running state in locals for the block: the output blocks cannot alias them.
    float phase = core.phase * stepsPerCycle, modPhase = core.modPhase * stepsPerCycle;
    HalfbandDecimator decimator = core.decimator;
    DcBlocker dc = osc.dcBlocker;

    // Each stretch in four passes: the per-sample controls (vectorised), the two phases (the
    // only part where one half step feeds the next), the waves and table positions
    // (vectorised), then the reads, the decimator and the DC blocker.
    constexpr int stretch = 64;
    for (int start = 0; start < numSamples; start += stretch)
    {
        const int n = std::min (stretch, numSamples - start);

        float carrierHz[stretch], modStep[stretch], fmHz[stretch], depth[stretch], twoDepth[stretch];
        float warpSum[stretch], morphSum[stretch], scanOffsetA[stretch], scanOffsetB[stretch], syncVolts[stretch];
        int highSyncs = 0; // a stretch without one has no rising edge and leaves the detector low

        // Every input is read as 0 V when not finite; only the audio inputs need the ±100 V limit
        // too, as the others are clamped further on (pitch to ±12 octaves, depth, warp and morph
        // to their ranges) or only compared.
        for (int i = 0; i < n; ++i)
        {
            const int at = start + i;
            const float fmAudio = guarded (in.fm[at]);
            const float modFmAudio = guarded (in.modFm[at]);

            carrierHz[i] = baseFreq * octavesUp (fast::finiteOrZero (in.pitch[at]));
            float mf = trackingScale * carrierHz[i] + freeModHz;
            mf *= octavesUp (fast::finiteOrZero (in.modPitch[at]));
            mf += modFmGain * modFmAudio * 200.0f;
            modStep[i] = clampOscillatorFrequency (mf, maxF) * halfStep;
            fmHz[i] = fmGain * fmAudio * 200.0f; // 200 Hz per volt at fm 1

            depth[i] = std::clamp ((fast::finiteOrZero (in.index[at]) + settings.index) * 0.1f, 0.0f, 1.0f);
            twoDepth[i] = 2.0f * depth[i];
            warpSum[i] = fast::finiteOrZero (in.warp[at]) + settings.warp;
            morphSum[i] = fast::finiteOrZero (in.morph[at]) + settings.morph;
            scanOffsetA[i] = (settings.fm + fmAudio) * 0.31f * scanGainA;
            scanOffsetB[i] = (settings.modFm + modFmAudio) * 0.31f * scanGainB;
            syncVolts[i] = fast::finiteOrZero (in.sync[at]);
            highSyncs += (int) (syncVolts[i] > 1.0f);
        }

        // Per half step: the carrier's phase and the modulator's phase at which its wave is read.
        // With pitch modulation and soft sync each half step feeds the next through the wave and
        // the exponential, so this loop is written for a short chain of dependent operations:
        // wraps as branches (rarely taken, so predicted), and the soft sync's pull arranged so
        // that the exponential enters it last.
        float carrierPhase[2][stretch], modulator[2][stretch];

        // One loop per combination of pitch modulation, soft sync and sync input above 1 V, so
        // none tests them per step.
        const auto runPhases = [&](auto pitchModOn, auto softSyncOn, auto syncInputOn) __attribute__ ((always_inline))
        {
            for (int i = 0; i < n; ++i)
            {
                // Sync: a rising edge above 1 V restarts both oscillators.
                if constexpr (syncInputOn)
                {
                    const bool high = syncVolts[i] > 1.0f;
                    if (high && ! syncHigh)
                    {
                        phase = 0.0f;
                        modPhase = 0.0f;
                    }
                    syncHigh = high;
                }

                // The carrier's step in table steps at the modulator's value h, 2^(2 mod) for two
                // octaves each way at full depth, as one polynomial in h; with pitch modulation
                // and soft sync it is carried as the soft sync's share of it (pull times the
                // step), which is what the modulator's phase waits for.
                const float gain = softSyncOn ? pull : 1.0f;
                const fast::ScaledExp2TwoOctaves modulatedStep (gain * carrierHz[i] * halfStep, twoDepth[i]);
                const float fmStep = gain * fmHz[i] * halfStep;
                const float lowest = gain * lowestStep, highest = gain * highestStep;

                for (int half = 0; half < 2; ++half)
                {
                    // Below 0.2 cycles a step: one wrap is the fractional part.
                    modPhase += modStep[i];
                    if (modPhase >= stepsPerCycle)
                        modPhase -= stepsPerCycle;
                    const float h = modulatorAt (modPhase);
                    modulator[half][i] = h;

                    float step;
                    if constexpr (pitchModOn && softSyncOn)
                    {
                        // modPhase + 0.003 (phase + step - modPhase, wrapped to within half a
                        // cycle), then wrapped into the cycle, ordered so that the step (the end of
                        // the long chain through the wave and the exponential) enters last.
                        float pulledStep = modulatedStep (h) + fmStep;
                        if (pulledStep < lowest) // rarely: predicted, off the chain
                            pulledStep = lowest;
                        else if (pulledStep > highest)
                            pulledStep = highest;
                        step = pulledStep * (1.0f / pull);
                        float pulled = modPhase + pull * (phase - modPhase);
                        const float difference = phase + step - modPhase;
                        if (difference >= 0.5f * stepsPerCycle)
                            pulled -= pull * stepsPerCycle;
                        else if (difference <= -0.5f * stepsPerCycle)
                            pulled += pull * stepsPerCycle;
                        modPhase = wrapOnce (pulled + pulledStep);
                    }
                    else if constexpr (pitchModOn)
                        step = std::min (std::max (modulatedStep (h) + fmStep, lowest), highest);
                    else
                        step = clampOscillatorFrequency (carrierHz[i] + fmHz[i], maxF) * halfStep;

                    phase += step;
                    if (phase >= stepsPerCycle)
                    {
                        phase -= stepsPerCycle;
                        if (hardSync)
                            modPhase = 0.0f;
                    }

                    if constexpr (softSyncOn && ! pitchModOn)
                    {
                        // The same pull in the order written: here nothing waits for it.
                        float difference = phase - modPhase;
                        if (difference >= 0.5f * stepsPerCycle)
                            difference -= stepsPerCycle;
                        else if (difference <= -0.5f * stepsPerCycle)
                            difference += stepsPerCycle;
                        modPhase = wrapOnce (difference * pull + modPhase);
                    }
                    carrierPhase[half][i] = phase;
                }
            }
        };

        using On = std::true_type;
        using Off = std::false_type;
        const auto runSynced = [&](auto pitchModOn, auto softSyncOn) __attribute__ ((always_inline))
        {
            if (highSyncs > 0)
                runPhases (pitchModOn, softSyncOn, On {});
            else
            {
                runPhases (pitchModOn, softSyncOn, Off {});
                syncHigh = false;
            }
        };
        if (settings.pitchMod)
            softSync ? runSynced (On {}, On {}) : runSynced (On {}, Off {});
        else
            softSync ? runSynced (Off {}, On {}) : runSynced (Off {}, Off {});

        // The waves, then where each table is read: a whole index and the fraction past it.
        float sine[2][stretch], morph[2][stretch], fractionA[2][stretch], fractionB[2][stretch];
        int indexA[2][stretch], indexB[2][stretch];

        for (int half = 0; half < 2; ++half)
        {
            for (int i = 0; i < n; ++i)
            {
                const float s = fast::sin2Pi (carrierPhase[half][i] * (1.0f / stepsPerCycle));
                const float mod = modulator[half][i] * depth[i];
                const float w = std::clamp (warpSum[i] + warpModDepth * mod, 0.0f, 10.0f);
                const float drive = (w * 0.65f + 1.0f) * s; // up to +-7.5 at warp 10

                sine[half][i] = s;
                morph[half][i] = std::clamp ((morphSum[i] + morphModDepth * mod) * 0.1f, 0.0f, 1.0f);

                const float positionA = ((scanOffsetA[i] + drive) * 0.5f + 0.5f) * (float) tableSize;
                const float positionB = ((scanOffsetB[i] + drive) * 0.5f + 0.5f) * (float) tableSize;
                const int wholeA = floorToInt (positionA), wholeB = floorToInt (positionB);
                fractionA[half][i] = positionA - (float) wholeA; // exact
                fractionB[half][i] = positionB - (float) wholeB;
                indexA[half][i] = wholeA & (tableSize - 1); // wrapped into the table
                indexB[half][i] = wholeB & (tableSize - 1);
            }
        }

        // The reads ride along with the decimator's chain of dependent operations (and stay
        // scalar: they do not vectorise without gathers).
        float decimated[stretch];
        for (int i = 0; i < n; ++i)
        {
            float values[2];
            for (int half = 0; half < 2; ++half)
            {
                const float a = readTable (tableOfA, indexA[half][i], fractionA[half][i]);
                const float b = readTable (tableOfB, indexB[half][i], fractionB[half][i]);
                values[half] = (b - a) * morph[half][i] + a;
            }
            decimated[i] = dc.process (decimator.process (values[0], values[1]));
        }

        for (int i = 0; i < n; ++i)
        {
            out.final[start + i] = std::clamp (settings.level * decimated[i] * 0.5f, -5.0f, 5.0f);
            out.sine[start + i] = 5.0f * sine[1][i];
            out.modulator[start + i] = 5.0f * modulator[1][i];
        }
    }

    core.decimator = decimator;
    osc.dcBlocker = dc;
    core.phase = phase * (1.0f / stepsPerCycle);
    core.modPhase = modPhase * (1.0f / stepsPerCycle);
}

__attribute__ ((target ("avx2"))) void processBlockAvx2 (WavetableOscillator& osc,
                                                         const WavetableOscillator::Settings& settings,
                                                         const WavetableOscillator::Inputs& in,
                                                         const WavetableOscillator::Outputs& out, int numSamples,
                                                         double sampleRate) noexcept
{
    processBlock (osc, settings, in, out, numSamples, sampleRate);
}

void processBlockSse2 (WavetableOscillator& osc, const WavetableOscillator::Settings& settings,
                       const WavetableOscillator::Inputs& in, const WavetableOscillator::Outputs& out, int numSamples,
                       double sampleRate) noexcept
{
    processBlock (osc, settings, in, out, numSamples, sampleRate);
}

#undef TULVEX_WAVETABLE_INLINE
} // namespace

void WavetableOscillator::process (const Settings& settings, const Inputs& in, const Outputs& out, int numSamples,
                                   double sampleRate, bool wideVectors) noexcept
{
    if (wideVectors && cpuHasAvx2())
        processBlockAvx2 (*this, settings, in, out, numSamples, sampleRate);
    else
        processBlockSse2 (*this, settings, in, out, numSamples, sampleRate);
}

} // namespace tulvex::dsp
