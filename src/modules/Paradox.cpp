#include "modules/Paradox.h"
#include "modules/ChoiceLists.h"
#include "dsp/InputGuard.h"
#include "modules/NewSoundRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tulvex
{

const ParameterRows& Paradox::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".warp", "Warp", 0.0f, 10.0f, 1.0f),
        knobRow (".morph", "Morph", 0.0f, 10.0f, 3.0f),
        choiceRow (".tableA", "Table A", paradoxTableNames(), 0),
        choiceRow (".tableB", "Table B", paradoxTableNames(), 1),
        knobRow (".modfreq", "Mod Frequency", 27.0f, 7040.0f, 440.0f, 440.0f), // Hz
        choiceRow (".modwave", "Mod Wave", { "Sine", "Triangle", "Square" }, 0),
        choiceRow (".range", "Mod Range", { "Audio", "Low" }, 0),
        choiceRow (".track", "Pitch Track", { "Free", "Track" }, 1),
        choiceRow (".sync", "Sync", { "Off", "Hard", "Soft" }, 0),
        knobRow (".index", "Mod Index", 0.0f, 10.0f, 0.0f),
        choiceRow (".pitchMod", "pitchMod", offOnNames(), 0), // the word is the suffix itself
        choiceRow (".warpMod", "warpMod", offOnNames(), 0),
        choiceRow (".morphMod", "morphMod", offOnNames(), 0),
        knobRow (".fm", "FM / Memory Scan A", -1.0f, 1.0f, 0.0f),
        knobRow (".modfm", "Mod FM / Memory Scan B", -1.0f, 1.0f, 0.0f),
    };
    return rows;
}

Paradox::Paradox (juce::AudioProcessorValueTreeState& state, const juce::String& key)
    : Module (key)
{
    addInput ("pitch", PortKind::cv);
    addInput ("warp", PortKind::cv);
    addInput ("morph", PortKind::cv);
    addInput ("mod pitch", PortKind::cv);
    addInput ("index", PortKind::cv);
    addInput ("FM / scan A", PortKind::audio);
    addInput ("mod FM / scan B", PortKind::audio);
    addInput ("sync", PortKind::gate);

    addOutput ("final", PortKind::audio);
    addOutput ("sine", PortKind::audio);
    addOutput ("modulator", PortKind::audio);

    bindRows (params, state, key, { &newSoundSharedRows(), &parameterRows() });

    buildTables();
}

namespace
{
    constexpr float pi = 3.14159265358979f;
    constexpr float twoPi = 6.28318530717959f;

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
} // namespace

void Paradox::buildTables() noexcept
{
    // Samples per random step of Memory A, B and C.
    constexpr int memoryStepLengths[] = { 8, 3, 1 };

    for (int i = 0; i < tableSize; ++i)
    {
        const float x = ((float) i / (float) tableSize) * 2.0f - 1.0f; // -1 .. 1 - 2/1024
        const float s1 = std::sin (pi * x);

        tables[0][(size_t) i] = s1;
        tables[1][(size_t) i] = (s1 + 0.36f * std::sin (3.0f * pi * x) + 0.18f * std::sin (5.0f * pi * x)) / 1.3f;
        tables[2][(size_t) i] = (s1 + 0.55f * std::sin (2.0f * pi * x) + 0.22f * std::sin (4.0f * pi * x)) / 1.5f;
        tables[3][(size_t) i] = 0.8f * std::sin (3.0f * pi * x + 1.8f * s1);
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

void Paradox::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);
    phase = 0.0f;
    modPhase = 0.0f;
    syncHigh = false;
    dcBlocker.reset (newSampleRate);
    decimator.reset();
}

namespace
{
    constexpr float inputLimit = 100.0f; // volts; the module scales its inputs itself

    enum Input
    {
        pitchIn,
        warpIn,
        morphIn,
        modPitchIn,
        indexIn,
        fmIn,
        modFmIn,
        syncIn,
        numInputs
    };

    enum SyncMode
    {
        syncOff,
        syncHard,
        syncSoft
    };

    // 2^(v / 1.2) with the exponent held to +-12 octaves.
    inline float octaveFactor (float volts) noexcept
    {
        return std::exp2 (juce::jlimit (-12.0f, 12.0f, volts / 1.2f));
    }

    inline float clampFrequency (float f, float maxF) noexcept
    {
        return f < 0.01f ? 0.01f : std::min (f, maxF);
    }

    // The modulator's wave at phase p: sine, triangle (-1 at the ends, +1 mid-cycle) or a
    // tanh-squared sine.
    inline float modulatorWave (float wave, float p) noexcept
    {
        if (wave < 0.5f)
            return std::sin (twoPi * p);
        if (wave < 1.5f)
            return 1.0f - std::abs (p - 0.5f) * 4.0f;
        return std::tanh (8.0f * std::sin (twoPi * p));
    }

    // Linear read of one table at a position in samples, wrapped into [0, 1024).
    inline float readTable (const std::array<float, Paradox::tableSize>& table, float pos) noexcept
    {
        constexpr auto size = (float) Paradox::tableSize;
        pos -= std::floor (pos * (1.0f / size)) * size; // exact: the size is a power of two

        const auto whole = (int) pos;
        const float frac = pos - (float) whole;
        // Rounding can leave pos at exactly 1024; the mask reads that as sample 0.
        const auto i0 = (size_t) (whole & (Paradox::tableSize - 1));
        const auto i1 = (size_t) ((whole + 1) & (Paradox::tableSize - 1));
        return table[i0] + (table[i1] - table[i0]) * frac;
    }
} // namespace

void Paradox::process (int numSamples)
{
    // Never past the prepared buffers, whatever the caller passes.
    const int m = std::min (numSamples, (int) outputs[0].buffer.size());

    const float coarseHz = params[coarse]->load();
    const float fineSemis = params[fine]->load();
    const float transposeSemis = params[transpose]->load();
    const float levelKnob = params[level]->load();
    const float warpKnob = params[warp]->load();
    const float morphKnob = params[morph]->load();
    const int tA = juce::jlimit (0, numTables - 1, (int) params[tableA]->load());
    const int tB = juce::jlimit (0, numTables - 1, (int) params[tableB]->load());
    const float modFreqKnob = params[modfreq]->load();
    const float wave = params[modwave]->load();
    const bool lowRange = params[range]->load() > 0.5f;
    const bool tracking = params[track]->load() > 0.5f;
    const float syncValue = params[sync]->load();
    const float indexKnob = params[index]->load();
    const bool pitchModOn = params[pitchMod]->load() > 0.5f;
    const bool warpModOn = params[warpMod]->load() > 0.5f;
    const bool morphModOn = params[morphMod]->load() > 0.5f;
    const float fmKnob = params[fm]->load();
    const float modFmKnob = params[modfm]->load();

    const int syncMode = syncValue > 1.5f ? syncSoft : (syncValue > 0.5f ? syncHard : syncOff);
    const bool scanA = tA >= firstMemoryTable;
    const bool scanB = tB >= firstMemoryTable;
    const bool scanMode = scanA || scanB; // the audio inputs scan instead of modulating
    const float baseFreq = std::exp2 ((fineSemis + transposeSemis) / 12.0f) * coarseHz;
    const auto halfInvSr = (float) (0.5 / sampleRate);
    const auto maxF = (float) (0.4 * sampleRate);
    const float modFreqBase = modFreqKnob * (lowRange ? 0.00925926f : 1.0f); // Low: 1/108

    const auto& tableOfA = tables[(size_t) tA];
    const auto& tableOfB = tables[(size_t) tB];

    const float* in[numInputs];
    for (int k = 0; k < numInputs; ++k)
        in[k] = inputs[(size_t) k].buffer.data();

    float* finalOut = outputs[0].buffer.data();
    float* sineOut = outputs[1].buffer.data();
    float* modulatorOut = outputs[2].buffer.data();

    // The octave factors are recomputed only when their input changes; these are the values
    // for 0 V, the state every block starts from.
    float pitchVolts = 0.0f, modPitchVolts = 0.0f;
    float pitchFactor = 1.0f, modPitchFactor = 1.0f;

    for (int i = 0; i < m; ++i)
    {
        const float pitch = guardInput (in[pitchIn][i], inputLimit);
        const float warpCv = guardInput (in[warpIn][i], inputLimit);
        const float morphCv = guardInput (in[morphIn][i], inputLimit);
        const float modPitch = guardInput (in[modPitchIn][i], inputLimit);
        const float indexCv = guardInput (in[indexIn][i], inputLimit);
        const float fmAudio = guardInput (in[fmIn][i], inputLimit);
        const float modFmAudio = guardInput (in[modFmIn][i], inputLimit);
        const float syncVolts = guardInput (in[syncIn][i], inputLimit);

        // Sync: a rising edge above 1 V restarts both oscillators.
        const bool high = syncVolts > 1.0f;
        if (high && ! syncHigh)
        {
            phase = 0.0f;
            modPhase = 0.0f;
        }
        syncHigh = high;

        if (pitch != pitchVolts)
        {
            pitchVolts = pitch;
            pitchFactor = octaveFactor (pitch);
        }

        if (modPitch != modPitchVolts)
        {
            modPitchVolts = modPitch;
            modPitchFactor = octaveFactor (modPitch);
        }

        const float depth = juce::jlimit (0.0f, 1.0f, (indexCv + indexKnob) * 0.1f);
        const float scanOffsetA = scanA ? (fmKnob + fmAudio) * 0.31f : 0.0f;
        const float scanOffsetB = scanB ? (modFmKnob + modFmAudio) * 0.31f : 0.0f;

        float x[2] {}, s = 0.0f, h = 0.0f;

        for (float& xj : x)
        {
            float u = pitchFactor * baseFreq;

            float mf = modFreqBase;
            if (tracking)
                mf = mf * u / 440.0f;
            mf *= modPitchFactor;
            if (! scanMode)
                mf += modFmKnob * modFmAudio * 200.0f;
            mf = clampFrequency (mf, maxF);

            modPhase += mf * halfInvSr;
            modPhase -= std::floor (modPhase);

            h = modulatorWave (wave, modPhase);
            const float mod = h * depth;

            if (pitchModOn)
                u *= std::exp2 (2.0f * mod); // two octaves each way at full depth
            if (! scanMode)
                u += fmKnob * fmAudio * 200.0f; // linear FM, 200 Hz per volt at fm 1
            u = clampFrequency (u, maxF);

            phase += u * halfInvSr;
            if (phase >= 1.0f)
            {
                phase -= 1.0f;
                if (syncMode == syncHard)
                    modPhase = 0.0f;
            }

            if (syncMode == syncSoft)
            {
                // Pull the modulator 0.3 % of the wrapped phase difference towards the carrier.
                const float d = phase - modPhase;
                const float p = (d - std::round (d)) * 0.003f + modPhase;
                modPhase = p - std::floor (p);
            }

            s = std::sin (twoPi * phase);

            const float w = juce::jlimit (0.0f, 10.0f, warpCv + warpKnob + (warpModOn ? 5.0f * mod : 0.0f));
            const float mo = juce::jlimit (0.0f, 1.0f, (morphCv + morphKnob + (morphModOn ? 5.0f * mod : 0.0f)) * 0.1f);

            const float drive = (w * 0.65f + 1.0f) * s; // up to +-7.5 at warp 10

            const float a = readTable (tableOfA, ((scanOffsetA + drive) * 0.5f + 0.5f) * (float) tableSize);
            const float b = readTable (tableOfB, ((scanOffsetB + drive) * 0.5f + 0.5f) * (float) tableSize);
            xj = (b - a) * mo + a;
        }

        const float y = dcBlocker.process (decimator.process (x[0], x[1]));

        finalOut[i] = juce::jlimit (-5.0f, 5.0f, levelKnob * y * 0.5f);
        sineOut[i] = 5.0f * s;
        modulatorOut[i] = 5.0f * h;
    }
}

} // namespace tulvex
