#pragma once

#include "dsp/TrapezoidalSvf.h"
#include <array>

namespace tulvex::dsp
{

// Sixteen-band filter bank: fixed bandpasses on a carrier whose band gains crossfade from their
// knobs (equaliser) to envelopes of the same bands on a modulator (vocoder), with a tilt, odd- and
// even-band sums soft-clipped to 5 V and their mean. prepare may be called from any thread that
// owns the bank; process runs on the audio thread and never allocates.
class FilterBank
{
public:
    static constexpr int numBands = 16;

    // Centre frequencies of bands 1 to 16, Hz.
    static constexpr std::array<float, numBands> bandCentres {
        35.0f,  50.0f,   75.0f,   110.0f,  160.0f,  235.0f,  350.0f,  500.0f,
        750.0f, 1100.0f, 1600.0f, 2350.0f, 3500.0f, 5000.0f, 7500.0f, 11000.0f,
    };

    // Knob values, 0..10 each (tilt 5 is flat, response 0 equaliser .. 10 vocoder).
    struct Settings
    {
        std::array<float, numBands> bandLevels {};
        float q = 5.0f;
        float response = 0.0f;
        float tilt = 5.0f;
        float level = 7.0f;
    };

    // One band's two filters and its envelope follower.
    struct Band
    {
        TrapezoidalSvf carrier;   // states c1, c2
        TrapezoidalSvf modulator; // states m1, m2
        float envelope = 0.0f;    // modulator band level, about 0..1
        float centre = 0.0f;      // Hz
    };

    // Clears every band and sets the follower coefficients for the rate.
    void prepare (double sampleRate) noexcept;

    // Renders count samples of carrier in and modulator mod (volts) with the tilt CV into odd,
    // even and all; peaks[j] receives band j's largest |contribution| in the block (0 when the
    // inputs are silent and the filters have rung out, in which case the outputs are exactly 0).
    void process (const float* in, const float* mod, const float* tiltCv, float* odd, float* even, float* all,
                  int count, const Settings& settings, double sampleRate, std::array<float, numBands>& peaks) noexcept;

    std::array<Band, numBands> bands {};

    // Envelope follower coefficients per sample (8 ms attack, 120 ms release).
    float attack = 0.01f;
    float release = 0.001f;
};

} // namespace tulvex::dsp
