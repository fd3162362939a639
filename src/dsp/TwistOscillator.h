#pragma once

#include "dsp/OscillatorCore.h"

namespace tulvex::dsp
{

// WarpCore's maths: a cosine whose phase is bent at a movable knee (twist), then quantised in
// amplitude (crush), at twice the rate; a sine modulation oscillator can bend the pitch, the
// twist or the crush.
class TwistOscillator
{
public:
    enum ModDest : int
    {
        toNothing,
        toPitch,
        toTwist,
        toCrush
    };

    // Knob values read once per block, in the units of the module's rows.
    struct Settings
    {
        Tuning tuning;
        float twist = 3.0f; // 0..10
        float crush = 0.0f; // 0..10
        float modFreqHz = 5.0f;
        int modDest = toNothing;
        float modIndex = 0.0f; // used as it is: no CV, no clamp
    };

    // Blocks of volts, numSamples each.
    struct Inputs
    {
        const float* pitch;
        const float* twist;
    };

    struct Outputs
    {
        float* final;  // the decimated wave, about ±5 V (crushed peaks reach 5.44 V)
        float* modOsc; // the modulation oscillator, ±5 V
    };

    // Renders numSamples (0 or more) and returns the modulation LED level
    // (modulationLedLevel). Audio thread; no allocation.
    float process (const Settings& settings, const Inputs& in, const Outputs& out, int numSamples,
                   double sampleRate) noexcept;

    // Number of amplitude steps per unit for crush 0..10: 2^10 down to 2^2.2.
    static float crushLevels (float crushAmount) noexcept;

    // One oversampled value: the phase bent at the knee (the part before it rises through the
    // first half of the cosine, the rest falls), then, when crushOn, quantised to `levels` steps
    // per unit (halves rounded away from zero).
    static float warpedCosine (float phase, float knee, bool crushOn, float levels) noexcept;

    // Runs on across blocks; the module resets only the decimator.
    OscillatorCore core;
};

} // namespace tulvex::dsp
