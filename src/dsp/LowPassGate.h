#pragma once

namespace tulvex::dsp
{

// One channel of a vactrol-like low-pass gate: a knob-plus-CV control drives a fast and a slow
// response stage, whose blend d scales (gate), filters (filter) or both (combo) the input
// through two zero-delay one-pole lowpasses, then a 6 V soft clip. Audio thread, no allocation.
struct LowPassGate
{
    enum Mode : int
    {
        gate,
        combo,
        filter
    };

    // Per-sample smoothing coefficients of the two stages, shared by every channel.
    struct Coefficients
    {
        float stage1Rise = 0.0f; // 1.5 ms
        float stage1Fall = 0.0f; // 45 ms
        float stage2Rise = 0.0f; // 5 ms
        float stage2Fall = 0.0f; // 180 ms

        static Coefficients make (double sampleRate) noexcept;
    };

    // One channel's response and filter state; all 0 when reset.
    struct Channel
    {
        float stage1 = 0.0f; // fast response, 0..1
        float stage2 = 0.0f; // slow response, 0..1
        float z1 = 0.0f;     // first lowpass pole's integrator, volts
        float z2 = 0.0f;     // second lowpass pole's integrator, volts
    };

    // Renders count samples of in (volts) with control cv (volts) into out. knob is the level
    // 0..1, mode a Mode (anything else but gate and filter acts as combo). Returns d at the last
    // sample, 0 when count is 0.
    static float process (Channel& state, const Coefficients& coefficients, const float* in, const float* cv,
                          float* out, int count, float knob, int mode, double sampleRate) noexcept;

    // The most channels processChannels takes at once.
    static constexpr int maxChannels = 4;

    // One channel's share of a block for processChannels: the arguments of process, and d at
    // its last sample (0 when count is 0) on return.
    struct ChannelBlock
    {
        Channel* state = nullptr;
        const float* in = nullptr;
        const float* cv = nullptr;
        float* out = nullptr;
        float knob = 0.0f;
        int mode = combo;
        float d = 0.0f;
    };

    // process for up to maxChannels channels side by side (more are ignored), each exactly as
    // process alone would render it: their chains of dependent steps overlap, and the maths
    // between them runs over whole stretches of samples. wideVectors false keeps to SSE2 even
    // where the processor has AVX2 (both give the same samples; for tests).
    static void processChannels (ChannelBlock* channels, int numChannels, const Coefficients& coefficients, int count,
                                 double sampleRate, bool wideVectors = true) noexcept;
};

} // namespace tulvex::dsp
