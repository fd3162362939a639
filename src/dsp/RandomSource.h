#pragma once

#include <array>
#include <cstdint>

namespace tulvex::dsp
{

// UncertaintyDrive's maths: white, pink and red noise, two smooth randoms with rate control, a
// random quantised to 2^N levels and two skewed held randoms, every draw from one xorshift*
// generator in a fixed order. Audio thread only, but for construction; no allocation.
class RandomSource
{
public:
    static constexpr int numFlucts = 2;

    // The generator's seed after every restart, so every instance replays the same draws.
    static constexpr uint64_t seed = UINT64_C (0x9E3779B97F4A7C15);

    // Knob values read once per block, in the units of the module's rows.
    struct Settings
    {
        std::array<float, numFlucts> rates { { 1.0f, 3.0f } }; // Hz, 0.05..25
        float n = 3.0f;                                        // "qrv" has 2^N levels, N 1..6
        float skew = 5.0f;                                     // 0..10, 5 = uniform
    };

    // Blocks of volts, numSamples each.
    struct Inputs
    {
        std::array<const float*, numFlucts> rateCv;
        const float* qrvPulse;
        const float* srvPulse1;
        const float* srvPulse2;
    };

    struct Outputs
    {
        float* white;
        float* pink;
        float* red;
        std::array<float*, numFlucts> fluct;
        float* qrv;
        float* srv1;
        float* srv2;
    };

    // A smooth random: a straight line from `from` to `to` (0..1) over one period of its rate.
    struct Fluct
    {
        float phase = 0.0f; // 0..1 through the current period
        float from = 0.5f;
        float to = 0.5f;
    };

    // Starts the generator, the noise filters, the smooth randoms and the edge detectors again;
    // the held values run on.
    void restart() noexcept;

    // Clears the held values and the edge detectors.
    void clearHeld() noexcept;

    // Renders numSamples (0 or more) at sampleRate (Hz).
    void process (const Settings& settings, const Inputs& in, const Outputs& out, int numSamples,
                  double sampleRate) noexcept;

    // Smooth random k's current value, 0..1.
    float fluctLevel (int k) const noexcept;

    uint64_t rngState = 1; // the xorshift* state; every random draw comes from it

    // Noise filter states, in units of the ±1 white source.
    float pink1 = 0.0f, pink2 = 0.0f, pink3 = 0.0f, red = 0.0f;

    std::array<Fluct, numFlucts> flucts {};

    // Trigger inputs' previous states (rising-edge detection) and the held values in volts,
    // which change only on an edge or through clearHeld.
    bool qrvWasHigh = false, srv1WasHigh = false, srv2WasHigh = false;
    float qrvValue = 0.0f, srv1Value = 0.0f, srv2Value = 0.0f;
};

} // namespace tulvex::dsp
