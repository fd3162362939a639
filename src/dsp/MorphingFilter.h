#pragma once

#include "dsp/TrapezoidalSvf.h"

namespace tulvex::dsp
{

// One channel of a morphing filter: a trapezoidal state-variable filter whose output morphs from
// lowpass (0) through bandpass (5) to highpass (10), with a 1.2 V per octave cutoff CV and a
// soft-clipped 5 V output. Audio thread, no allocation.
struct MorphingFilter
{
    struct Settings
    {
        float cutoff = 800.0f; // Hz, before the CV
        float q = 3.0f;        // knob 0..10: Q = 16^(q / 10)
        float level = 7.0f;    // knob 0..10
        float morph = 0.0f;    // knob 0..10
    };

    // Renders count samples of in (volts) with cutoff CV cv (volts) into out; returns the peak of
    // the soft clip's output before the 5 V scaling, 0..1.
    static float process (TrapezoidalSvf& filter, const float* in, const float* cv, float* out, int count,
                          const Settings& settings, double sampleRate) noexcept;

    // The most channels processChannels takes at once.
    static constexpr int maxChannels = 4;

    // One channel's share of a block for processChannels: the arguments of process, and the
    // peak process would return on return.
    struct ChannelBlock
    {
        TrapezoidalSvf* filter = nullptr;
        const float* in = nullptr;
        const float* cv = nullptr;
        float* out = nullptr;
        Settings settings {};
        float peak = 0.0f;
    };

    // process for up to maxChannels channels side by side (more are ignored), each exactly as
    // process alone would render it: their filters' chains of dependent steps overlap, and the
    // coefficients and the soft clip run over whole stretches of samples.
    static void processChannels (ChannelBlock* channels, int numChannels, int count, double sampleRate) noexcept;
};

} // namespace tulvex::dsp
