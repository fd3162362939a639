#pragma once

#include <array>

namespace tulvex::dsp
{

// Single-sideband frequency shifter: two allpass chains turn the input into a pair 90 degrees
// apart over the audio band; a quadrature oscillator at the shift frequency (1.2 V per octave
// CV, held to 0..5000 Hz) mixes them into the two single sidebands, plus the plain ring
// modulation. With these chains and signs "up" is the input minus the shift and "down" the input
// plus it. All state is 0 after reset; audio thread, no allocation.
class FrequencyShifter
{
public:
    static constexpr int sectionsPerChain = 4;

    // Section coefficients of the two allpass chains; I is fed one sample late.
    static constexpr std::array<float, sectionsPerChain> coefficientsI { 0.47940087f, 0.8762185f, 0.976603f,
                                                                         0.9974992f };
    static constexpr std::array<float, sectionsPerChain> coefficientsQ { 0.1617585f, 0.73302895f, 0.9453497f,
                                                                         0.99059916f };

    // A first-order allpass in z^-2: y = (x + y[-2]) * a - x[-2].
    struct Section
    {
        float x1 = 0.0f, x2 = 0.0f; // inputs one and two samples ago
        float y1 = 0.0f, y2 = 0.0f; // outputs one and two samples ago

        float process (float x, float a) noexcept
        {
            const float y = (x + y2) * a - x2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    void reset() noexcept;

    // Renders count samples of in (volts) with the shift CV cv (volts): shiftHz is the knob,
    // wet 0..1 the mix of the shifted outputs with the dry input. Returns the peak of the upward
    // shift before its 5 V scaling.
    float process (const float* in, const float* cv, float* up, float* down, float* ring, int count, float shiftHz,
                   float wet, double sampleRate) noexcept;

    std::array<Section, sectionsPerChain> chainI {};
    std::array<Section, sectionsPerChain> chainQ {};
    float previousInput = 0.0f; // the last scaled input, fed to chain I
    float phase = 0.0f;         // oscillator phase 0..1
};

} // namespace tulvex::dsp
