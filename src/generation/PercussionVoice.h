#pragma once

namespace tulvex
{

// One drum-like voice design of the rhythmic directions.
struct PercussionVoice
{
    const char* name;
    float baseHz;   // oscillator coarse frequency
    float spreadHz; // random spread of it, +/-
    float timbre;
    float modIndex;
    float modRatio; // modulation frequency = coarse x modRatio
    float attack;   // seconds
    float decay;    // envelope decay factor
    int oscOut;     // WaveformReactor output: 0 final, 1 sine
    int modDest;
    int modWave;
    int order;
    int gateMode;  // IrisGate channel mode
    int role;      // 0 low body, 1 mid, 2 high
    bool pitched;  // follows a pitch source in melodic directions
    int transpose; // semitones
};

constexpr int percussionVoiceCount = 12;

// Row 0..11 of the fixed table (the caller keeps the index in range).
const PercussionVoice& percussionVoice (int index);

} // namespace tulvex
