#pragma once

#include <array>
#include <cstdint>

// Constant tables of the Atlas engine. All are filled once during static initialisation and
// are read-only afterwards (any thread may read). Tables whose exact contents are free are
// generated from formulas written next to their definitions: AtlasTables.cpp (oscillator and
// formant tables), AtlasPhysicalTables.cpp (filters, waveguides, percussion, noise models) and
// AtlasWaveTables.cpp (the 256 single-cycle waves and the tables that index them).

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

// Filter damping (Q15 reciprocal of Q) by resonance, read at resonance >> 7 with a 7-bit
// fraction: 65534 at 0 (Q = 0.5), 49213, 46125, 44055, then falling geometrically to 253.
extern const std::array<uint16_t, 257> atlasDampTable;

// Partial offsets of Bell and Metal Drum in 1/128 semitone.
extern const std::array<int16_t, 11> atlasBellPartials;
extern const std::array<int16_t, 6> atlasDrumPartials;

// Bowed string: the bow speed ramp after a strike (0, 10, 21, ... over 1440 steps) and the bow
// friction curve (Q15 reflection by velocity difference, index = difference / 256 + 128).
struct AtlasBowTables
{
    std::array<uint16_t, 1441> attack;
    std::array<int16_t, 257> friction;
};
extern const AtlasBowTables atlasBowTables;

// Flute: the breath ramp after a strike (0, 178, 357, ... over 360 steps, of 65536) and the jet
// non-linearity x^3 - x (index = jet / 256 + 128).
struct AtlasFluteTables
{
    std::array<uint16_t, 361> attack;
    std::array<int16_t, 257> jet;
};
extern const AtlasFluteTables atlasFluteTables;

// One-pole coefficients (of 4096) of the Blown and Flute loss filters by pitch >> 7: from 30
// (about 110 Hz) up, held at 2867 over the last entries.
extern const std::array<uint16_t, 128> atlasBlownFilterTable;

// 256 single-cycle waves of 128 bytes plus a copy of the first; byte b reads as b x 256 - 32768.
constexpr int atlasWaveLength = 129;
extern const std::array<uint8_t, 256 * atlasWaveLength> atlasWaveData;

// 20 banks: a wave count c (<= 16) and c + 1 wave indices, padded to 18 bytes.
extern const std::array<std::array<uint8_t, 18>, 20> atlasWavetableBanks;

// Wave indices by row (timbre) and column (colour).
extern const std::array<std::array<uint8_t, 16>, 16> atlasWaveMap;

// Wave indices: entries 0..64 for Wave Line, 64..96 for Chords.
extern const std::array<uint8_t, 97> atlasWaveLine;

// Three intervals above the root per chord, in 1/128 semitone.
extern const std::array<std::array<int16_t, 3>, 17> atlasChordTable;

// Two-pole resonators at 48 kHz by note: entries 0..127 are 65536 cos (2 pi f / 48000) clamped
// to 0..65535, zeros up to entry 135; entries 136 + note are the matching input gains (1..256).
constexpr int atlasResonatorGains = 136;
extern const std::array<uint16_t, 2 * atlasResonatorGains> atlasResonatorTables;

// Grain envelope (a Hann bump, 32767 at entry 128, 0 at 256, zeros after it so an envelope
// read past its end is silent) and grain envelope rates by timbre >> 7 (2048 up to 32768).
struct AtlasGrainTables
{
    std::array<uint16_t, 512> envelope;
    std::array<uint16_t, 256> rate;
};
extern const AtlasGrainTables atlasGrainTables;

// Filtered Noise's gain by timbre >> 7: 32767 at 0, falling as the resonance rises.
extern const std::array<uint16_t, 257> atlasNoiseGainTable;

// Digital Mod's constellation: in-phase and quadrature levels of the four symbols.
struct AtlasQamTables
{
    std::array<int32_t, 4> inPhase;
    std::array<int32_t, 4> quadrature;
};
extern const AtlasQamTables atlasQamTables;

} // namespace tulvex
