#pragma once

namespace tulvex
{

// Two-pole state-variable filter in trapezoidal (zero-delay feedback) form, in single
// precision. g = tan (pi fc / sr) is the prewarped frequency and the damping is 1 / Q of the
// unnormalised bandpass (its gain at fc is 1 / damping). Plain state, no allocation; audio
// thread only.
struct TrapezoidalSvf
{
    struct Coefficients
    {
        float a1 = 0.0f;
        float a2 = 0.0f;
        float a3 = 0.0f;

        static Coefficients make (float g, float damping) noexcept
        {
            Coefficients c;
            c.a1 = 1.0f / ((g + damping) * g + 1.0f);
            c.a2 = c.a1 * g;
            c.a3 = c.a2 * g;
            return c;
        }
    };

    struct Outputs
    {
        float band = 0.0f;
        float low = 0.0f;
    };

    // One sample of input x; the highpass is x - damping * band - low.
    Outputs process (float x, const Coefficients& c) noexcept
    {
        const float band = c.a1 * ic1 + c.a2 * (x - ic2);
        const float low = ic2 + c.a2 * ic1 + c.a3 * (x - ic2);
        ic1 = 2.0f * band - ic1;
        ic2 = 2.0f * low - ic2;
        return { band, low };
    }

    void reset() noexcept { ic1 = ic2 = 0.0f; }

    float ic1 = 0.0f; // integrator states
    float ic2 = 0.0f;
};

} // namespace tulvex
