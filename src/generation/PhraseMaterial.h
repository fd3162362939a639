#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>

namespace tulvex
{

// The material of one phrase: scale degrees relative to the chord root (motif, bass), chord
// roots as scale degrees (harmony) and four 16-step patterns (step 0 = bit 15).
struct PhraseMaterial
{
    std::array<int, 16> motif {};
    std::array<int, 8> bass {};
    std::array<int, 4> harmony {};
    std::array<uint16_t, 4> groove {};
    int motifIndex = 0;
    int grooveIndex = 0;
};

// Draws a motif, bass line, harmony and groove for palette `paletteIndex` (0..11) from the
// palette's own shuffle bags in `root` (eight properties written, no undo step).
PhraseMaterial phraseMaterial (juce::ValueTree root, juce::Random& rng, int paletteIndex);

// Motifs palette `paletteIndex` offers (80 for "Melodic", 16 otherwise).
int motifCount (int paletteIndex);

} // namespace tulvex
