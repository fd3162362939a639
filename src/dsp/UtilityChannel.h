#pragma once

namespace tulvex::dsp
{

// One channel of a utility bay: an attenuverter with offset, a slew limiter, an attack-release
// envelope, a VCA or an LFO, chosen by type and set by two knobs whose meaning depends on it.
// Audio thread, no allocation.
struct UtilityChannel
{
    // The types, as choice indices; any value above lfo is an LFO too.
    enum Type : int
    {
        atten = 0,
        slew = 1,
        attackRelease = 2,
        vca = 3,
        lfo = 4
    };

    struct State
    {
        float level = 0.0f;    // slew: output in volts; VCA: smoothed gain 0..1
        float phase = 0.0f;    // LFO phase 0..1
        float envelope = 0.0f; // AR state 0..1
        int lastType = -1;     // change detector: a new type starts from a cleared state
    };

    // Clears level, phase and envelope; the last type is kept.
    static void clear (State& state) noexcept;

    // Renders count samples of in and mod (volts) into out as `type` with knobs a and b (0..1).
    // A unipolar LFO runs 0..10 V (control channels), otherwise +-5 V. out may be in or mod.
    // wideVectors false keeps to SSE2 even where the processor has AVX2 (both give the same
    // samples; for tests).
    static void process (State& state, int type, float a, float b, bool unipolarLfo, const float* in, const float* mod,
                         float* out, int count, double sampleRate, bool wideVectors = true) noexcept;
};

} // namespace tulvex::dsp
