#include "dsp/WavetableOscillator.h"
#include "dsp/Constants.h"
#include "dsp/FastMath.h"
#include "dsp/InputGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tulvex::dsp
{

namespace
{
constexpr float inputLimit = 100.0f; // volts; the oscillator scales its inputs itself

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

// The modulator's wave at phase p: sine, triangle (-1 at the ends, +1 mid-cycle) or a
// tanh-squared sine.
inline float modulatorWave (float wave, float p) noexcept
{
    if (wave < 0.5f)
        return std::sin (twoPiF * p);
    if (wave < 1.5f)
        return 1.0f - std::abs (p - 0.5f) * 4.0f;
    return fast::tanh (8.0f * std::sin (twoPiF * p));
}

// floor (x) for |x| below 2^31, without a library call.
inline int floorToInt (float x) noexcept
{
    const auto whole = (int) x;               // toward zero
    return whole - (int) ((float) whole > x); // no branch: the sign of x is unpredictable
}

// Linear read of one table at a position in samples, wrapped into [0, 1024). The fractional part
// of a float is exact, so this equals wrapping first and reading after.
inline float readTable (const WavetableOscillator::Table& table, float pos) noexcept
{
    constexpr int size = WavetableOscillator::tableSize;
    const int whole = floorToInt (pos);
    const float frac = pos - (float) whole;
    const auto i0 = (size_t) (whole & (size - 1));
    const auto i1 = (size_t) ((whole + 1) & (size - 1));
    return table[i0] + (table[i1] - table[i0]) * frac;
}

// The soft sync's wrapped phase difference d - round (d) for |d| < 1, halves away from zero.
inline float wrappedDifference (float d) noexcept
{
    return d >= 0.5f ? d - 1.0f : (d <= -0.5f ? d + 1.0f : d);
}

// p - floor (p) for p in (-1, 2).
inline float wrapOnce (float p) noexcept
{
    return p < 0.0f ? p + 1.0f : (p >= 1.0f ? p - 1.0f : p);
}
} // namespace

WavetableOscillator::WavetableOscillator() noexcept
{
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
}

void WavetableOscillator::reset (double sampleRate) noexcept
{
    core.phase = 0.0f;
    core.modPhase = 0.0f;
    syncHigh = false;
    dcBlocker.reset (sampleRate);
    core.decimator.reset();
}

void WavetableOscillator::process (const Settings& settings, const Inputs& in, const Outputs& out, int numSamples,
                                   double sampleRate) noexcept
{
    const int tA = std::clamp (settings.tableA, 0, numTables - 1);
    const int tB = std::clamp (settings.tableB, 0, numTables - 1);
    const bool scanA = tA >= firstMemoryTable;
    const bool scanB = tB >= firstMemoryTable;
    const bool scanMode = scanA || scanB; // the audio inputs scan instead of modulating
    const float baseFreq = std::exp2 (settings.tuning.offsetOctaves()) * settings.tuning.coarseHz;
    const auto halfInvSr = (float) (0.5 / sampleRate);
    const auto maxF = (float) (0.4 * sampleRate);
    const float modFreqBase = settings.modFreqHz * (settings.lowRange ? 0.00925926f : 1.0f); // Low: 1/108

    const auto& tableOfA = tables[(size_t) tA];
    const auto& tableOfB = tables[(size_t) tB];

    // The octave factors are recomputed only when their input changes, each clamped to ±12
    // octaves.
    PitchFollower carrierFrequency (baseFreq, 0.0f, 12.0f);
    PitchFollower modulatorFactor (1.0f, 0.0f, 12.0f);

    // The phases live in registers for the block; the sync and the wraps below are exact, so this
    // is the same arithmetic as advancing core's phases in place.
    float phase = core.phase, modPhase = core.modPhase;
    const bool hardSync = settings.syncMode == syncHard;
    const bool softSync = settings.syncMode == syncSoft;
    const float trackingScale = settings.tracking ? modFreqBase / 440.0f : 0.0f;

    for (int i = 0; i < numSamples; ++i)
    {
        const float pitch = guardInput (in.pitch[i], inputLimit);
        const float warpCv = guardInput (in.warp[i], inputLimit);
        const float morphCv = guardInput (in.morph[i], inputLimit);
        const float modPitch = guardInput (in.modPitch[i], inputLimit);
        const float indexCv = guardInput (in.index[i], inputLimit);
        const float fmAudio = guardInput (in.fm[i], inputLimit);
        const float modFmAudio = guardInput (in.modFm[i], inputLimit);
        const float syncVolts = guardInput (in.sync[i], inputLimit);

        // Sync: a rising edge above 1 V restarts both oscillators.
        const bool high = syncVolts > 1.0f;
        if (high && ! syncHigh)
        {
            phase = 0.0f;
            modPhase = 0.0f;
        }
        syncHigh = high;

        const float carrierHz = carrierFrequency (pitch);
        const float modPitchFactor = modulatorFactor (modPitch);

        const float depth = std::clamp ((indexCv + settings.index) * 0.1f, 0.0f, 1.0f);
        const float scanOffsetA = scanA ? (settings.fm + fmAudio) * 0.31f : 0.0f;
        const float scanOffsetB = scanB ? (settings.modFm + modFmAudio) * 0.31f : 0.0f;

        // The modulator's frequency and the carrier's FM offset are the same for both halves.
        float mf = settings.tracking ? trackingScale * carrierHz : modFreqBase;
        mf *= modPitchFactor;
        if (! scanMode)
            mf += settings.modFm * modFmAudio * 200.0f;
        const float modIncrement = clampOscillatorFrequency (mf, maxF) * halfInvSr;
        const float fmHz = scanMode ? 0.0f : settings.fm * fmAudio * 200.0f; // 200 Hz per volt at fm 1

        const float warpSum = warpCv + settings.warp;
        const float morphSum = morphCv + settings.morph;

        float s = 0.0f, h = 0.0f;
        float halves[2];

        for (float& half : halves)
        {
            // Below 0.2 cycles a step: one wrap is the fractional part.
            advanceRatePhase (modPhase, modIncrement);
            h = modulatorWave (settings.modWave, modPhase);
            const float mod = h * depth;

            float u = carrierHz;
            if (settings.pitchMod)
                u *= std::exp2 (2.0f * mod); // two octaves each way at full depth
            u = clampOscillatorFrequency (u + fmHz, maxF);

            if (advanceRatePhase (phase, u * halfInvSr) && hardSync)
                modPhase = 0.0f;

            if (softSync) // pull the modulator 0.3 % of the wrapped phase difference towards the carrier
                modPhase = wrapOnce (wrappedDifference (phase - modPhase) * 0.003f + modPhase);

            s = std::sin (twoPiF * phase);

            const float w = std::clamp (warpSum + (settings.warpMod ? 5.0f * mod : 0.0f), 0.0f, 10.0f);
            const float mo = std::clamp ((morphSum + (settings.morphMod ? 5.0f * mod : 0.0f)) * 0.1f, 0.0f, 1.0f);

            const float drive = (w * 0.65f + 1.0f) * s; // up to +-7.5 at warp 10

            const float a = readTable (tableOfA, ((scanOffsetA + drive) * 0.5f + 0.5f) * (float) tableSize);
            const float b = readTable (tableOfB, ((scanOffsetB + drive) * 0.5f + 0.5f) * (float) tableSize);
            half = (b - a) * mo + a;
        }

        const float y = dcBlocker.process (core.decimator.process (halves[0], halves[1]));

        out.final[i] = std::clamp (settings.level * y * 0.5f, -5.0f, 5.0f);
        out.sine[i] = 5.0f * s;
        out.modulator[i] = 5.0f * h;
    }

    core.phase = phase;
    core.modPhase = modPhase;
}

} // namespace tulvex::dsp
