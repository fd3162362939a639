#pragma once

#include "generation/PercussionVoice.h"

#include <array>

namespace tulvex
{

// A musical style: its tempo range and the voicing constants the musical stages read.
struct Palette
{
    const char* name;
    int tempoMin; // BPM, for the melodic directions
    int tempoMax;
    int cycleBeats;   // beats one pass of a sequence spans
    int secondSteps;  // steps of the second (or only) pitch source
    int firstSteps;   // steps of the first pitch source
    float attack;     // seconds
    float decayBeats; // beats
    float glide;
    float gate; // percent
    float timbre;
    float modIndex;
    float modFreq; // Hz
    float level;
    float reverbDecay; // seconds
    int order;
    int modDest;
    int delayDivA; // note-division index
};

constexpr int paletteCount = 12;
constexpr int explorePalette = 2; // "Melodic"
const Palette& palette (int index);

// The palettes a Rhythmic run draws from, in bag order.
constexpr std::array<int, 7> rhythmPalettes { 4, 5, 7, 8, 9, 10, 11 };

// Six voices of the percussion table (indices into it) and a level.
struct RhythmKit
{
    const char* name;
    std::array<int, 6> voices;
    float level;
};

constexpr int rhythmKitCount = 8;
const RhythmKit& rhythmKit (int index);

// A rhythmic texture of three voice designs of its own and its cycle settings.
struct RhythmScene
{
    const char* name;
    std::array<PercussionVoice, 3> voices;
    int pulses;
    int rotation;
    float cycleBeats;
    float glide;
    float level;
    float reverbDecay;
    float delayFeedback;
};

constexpr int rhythmSceneCount = 8;
const RhythmScene& rhythmScene (int index);

} // namespace tulvex
