#pragma once

#include "dsp/DcBlocker.h"
#include "dsp/OscillatorCore.h"
#include <array>

namespace tulvex::dsp
{

// Paradox's maths: a sine carrier drives the read position of two of eight tables, warped
// before the lookup and morphed between them, with a modulation oscillator (own pitch, range,
// tracking and sync) that can move the pitch, the warp and the morph. Everything runs at twice
// the rate, then is decimated and DC-blocked.
class WavetableOscillator
{
public:
    static constexpr int numTables = 8;
    static constexpr int tableSize = 1024;

    // Table indices from which on a table is a stepped random "Memory" table.
    static constexpr int firstMemoryTable = 5;

    using Table = std::array<float, tableSize>;

    enum SyncMode : int
    {
        syncOff,
        syncHard,
        syncSoft
    };

    // Knob values read once per block, in the units of the module's rows.
    struct Settings
    {
        Tuning tuning { 261.6256f };
        float level = 7.0f; // 0..10
        float warp = 1.0f;  // 0..10
        float morph = 3.0f; // 0..10
        int tableA = 0;     // 0..7
        int tableB = 1;     // 0..7
        float modFreqHz = 440.0f;
        float modWave = 0.0f;  // choice value: < 0.5 sine, < 1.5 triangle, else tanh-squared sine
        bool lowRange = false; // the modulator at 1/108 of the knob
        bool tracking = true;  // the modulator follows the carrier (knob / 440 of it)
        int syncMode = syncOff;
        float index = 0.0f; // 0..10
        bool pitchMod = false;
        bool warpMod = false;
        bool morphMod = false;
        float fm = 0.0f;    // -1..1
        float modFm = 0.0f; // -1..1
    };

    // Blocks of volts, numSamples each.
    struct Inputs
    {
        const float* pitch;
        const float* warp;
        const float* morph;
        const float* modPitch;
        const float* index;
        const float* fm;
        const float* modFm;
        const float* sync;
    };

    struct Outputs
    {
        float* final;     // the decimated, DC-blocked table read, within ±5 V
        float* sine;      // the carrier's sine, ±5 V
        float* modulator; // the bare modulator wave, ±5 V
    };

    // Fills the tables; they never change afterwards.
    WavetableOscillator() noexcept;

    // Restarts both phases, the sync edge detector, the DC blocker (for sampleRate, Hz) and the
    // decimator.
    void reset (double sampleRate) noexcept;

    // Renders numSamples (0 or more). Audio thread; no allocation. wideVectors false keeps to SSE2
    // even where the processor has AVX2 (both give the same samples; for tests).
    void process (const Settings& settings, const Inputs& in, const Outputs& out, int numSamples, double sampleRate,
                  bool wideVectors = true) noexcept;

    using Tables = std::array<Table, numTables>;
    // One cycle per table, -1..1 - 2/1024 across the cycle; the same for every instance and
    // read-only (any thread may read).
    static const Tables& sharedTables() noexcept;
    const Tables& tables;

    // Audio thread only. Carrier and modulator phases; both advance twice per output sample.
    OscillatorCore core;
    DcBlocker dcBlocker;
    bool syncHigh = false; // the sync input was above 1 V at the previous sample
};

} // namespace tulvex::dsp
