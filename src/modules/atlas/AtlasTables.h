#pragma once

#include <array>
#include <cstdint>

// Constant tables of the Atlas engine. All are filled once during static initialisation and
// are read-only afterwards (any thread may read). Tables whose exact contents are free are
// generated from the formulas in AtlasTables.cpp, next to their definitions.

namespace tulvex
{

// 2^32 x f / 96000 for the notes 128 + k / 8, k = 0..96 (the top octave, in eighth semitones).
extern const std::array<uint32_t, 97> atlasIncrementTable;

// 2^28 x 96000 / f for the same notes: periods in 96 kHz samples, 4.28 fixed point.
extern const std::array<uint32_t, 97> atlasPeriodTable;

// One sine cycle starting at its trough, -32767 cos (2 pi i / 256); entry 256 repeats entry 0.
extern const std::array<int16_t, 257> atlasSineTable;

// Folding curves of the sine fold and the triangle fold (index = input / 256 + 128).
extern const std::array<int16_t, 257> atlasSineFoldTable;
extern const std::array<int16_t, 257> atlasTriangleFoldTable;

// 15 band-limited pulse trains of 257 entries each, stored atlasBuzzTableStride apart; table 0
// is the richest, table 14 a plain sine starting at 0.
constexpr int atlasBuzzTableCount = 15;
constexpr int atlasBuzzTableStride = 264;
extern const std::array<int16_t, atlasBuzzTableCount * atlasBuzzTableStride> atlasBuzzTables;

// 32767 tanh (8x), x = (i - 128) / 128, clipped to +-32766 (Wave Morph's saturation).
extern const std::array<int16_t, 257> atlasShaperTable;

// Filter coefficients by note: 65536 sin (pi f / 96000), from note 127 on held at 25078.
extern const std::array<uint16_t, 257> atlasCutoffTable;

// Intervals of the triple models in 1/128 semitone, odd about entry 32.
extern const std::array<int16_t, 65> atlasIntervalTable;

// 32767 tanh (2x) / tanh (2), x = (i - 128) / 128; entry 256 repeats entry 255.
extern const std::array<int16_t, 257> atlasSoftClipTable;

// Modulator pitch offsets of the FM models in 1/128 semitone (16384 = unison, 19456 = an
// octave above, 13312 an octave below): flat steps joined by straight glides.
extern const std::array<int16_t, 129> atlasFmRatioTable;

// VOSIM pulse window: rises to 65534 over 16 entries, then falls smoothly to 0 at 256.
extern const std::array<uint16_t, 257> atlasVosimWindowTable;

// Three formant frequencies (units of 16 Hz at the colour knob's centre) and three amplitude
// levels 0..15.
struct AtlasFormantSet
{
    uint8_t frequency[3];
    uint8_t amplitude[3];
};
extern const std::array<AtlasFormantSet, 9> atlasVowelTable;
extern const std::array<AtlasFormantSet, 8> atlasConsonantTable;

// Two tables of one formant cycle: index = position (0..15) x 16 + amplitude level (0..15).
// The third formant reads the second table.
extern const std::array<std::array<int16_t, 256>, 2> atlasFormantWaveTables;

// Vowel FOF grid: row = vowel (timbre), column = voice (colour), five formants each.
// Frequencies as notes x 128, amplitudes with the first formant at 16384.
using AtlasFofGrid = std::array<std::array<std::array<int16_t, 5>, 5>, 5>;
extern const AtlasFofGrid atlasFofFrequencyTable;
extern const AtlasFofGrid atlasFofAmplitudeTable;

// Formant phases at the start of a cycle for Digital LP, Peak, BP and HP, then the half-cycle
// restart values (LP and BP, Peak and HP).
extern const std::array<uint32_t, 6> atlasDigitalFilterPhases;

} // namespace tulvex
