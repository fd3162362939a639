#pragma once

#include <cstdint>

namespace tulvex
{

// One envelope generator, 0..1: a linear attack and an exponential decay (five time constants
// to the end), in Transient, Sustained or Cyclic mode, with a gate input and attack and decay
// time CVs. Audio thread only; no allocation.
struct AttackDecayEnvelope
{
    enum Stage : int32_t
    {
        idle,
        attack,
        sustain,
        decay
    };

    enum Mode : int
    {
        transient, // attack then decay on every rising gate
        sustained, // attack, hold while the gate is high, decay on release
        cyclic     // attack and decay again and again; a rising gate restarts the attack
    };

    // Time ranges in seconds, after the CVs.
    static constexpr float minAttack = 0.0005f;
    static constexpr float maxAttack = 10.0f;
    static constexpr float minDecay = 0.002f;
    static constexpr float maxDecay = 10.0f;

    // The knobs of one block. secondsPerSample is 1 / sampleRate times the tempo ratio, so a
    // faster external clock shortens every time by the same ratio.
    struct Settings
    {
        int mode = sustained;
        float attackSeconds = 0.003f;
        float decaySeconds = 0.35f;
        float secondsPerSample = 1.0f / 48000.0f;
        bool manualGate = false; // held high for the whole block
    };

    // Renders n samples into out (level x 10 V) from the gate input and the time CVs (each volt
    // scales its time by sqrt 2).
    void render (const float* gate, const float* attackCv, const float* decayCv, float* out, int n,
                 const Settings& settings) noexcept;

    int32_t stage = idle;
    float level = 0.0f; // 0..1
    bool gateWasHigh = false;
};

} // namespace tulvex
