/*
 * Defines the read-only tables declared in MusicTables.h as constant data. Any entries a row
 * leaves unlisted are zero-initialised, so each row's count field marks how much of its array
 * holds real values.
 */
#include "dsp/MusicTables.h"

namespace tulvex
{

// quantizeToScale reads only semitones[note % count]. For example, MAJOR with note 9 gives offset
// 4 plus 12 * (9 / 7) = 12, so 16 semitones before the root and the -12 octave shift.
const std::array<ScaleEntry, numScales> scaleTable { {
    // clang-format off
    { "CHROMATIC",  12, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    { "MAJOR",       7, { 0, 2, 4, 5, 7, 9, 11 } },
    { "MINOR",       7, { 0, 2, 3, 5, 7, 8, 10 } },
    { "HARM MINOR",  7, { 0, 2, 3, 5, 7, 8, 11 } },
    { "MEL MINOR",   7, { 0, 2, 3, 5, 7, 9, 11 } },
    { "DORIAN",      7, { 0, 2, 3, 5, 7, 9, 10 } },
    { "PHRYGIAN",    7, { 0, 1, 3, 5, 7, 8, 10 } },
    { "LYDIAN",      7, { 0, 2, 4, 6, 7, 9, 11 } },
    { "MIXOLYDIAN",  7, { 0, 2, 4, 5, 7, 9, 10 } },
    { "LOCRIAN",     7, { 0, 1, 3, 5, 6, 8, 10 } },
    { "MAJ PENT",    5, { 0, 2, 4, 7, 9 } },
    { "MIN PENT",    5, { 0, 3, 5, 7, 10 } },
    { "BLUES",       6, { 0, 3, 5, 6, 7, 10 } },
    { "WHOLE TONE",  6, { 0, 2, 4, 6, 8, 10 } },
    { "HIRAJOSHI",   5, { 0, 2, 3, 7, 8 } },
    { "PHRYG DOM",   7, { 0, 1, 4, 5, 7, 8, 11 } },
    // clang-format on
} };

// Dotted entries are 1.5 times the plain length and triplets 2/3 of it. For example, "1/8T" is 1/3
// beat, which lasts 1/3 * 60 / 120 ≈ 0.167 s at 120 BPM.
const std::array<NoteDivision, numNoteDivisions> noteDivisions { {
    // clang-format off
    { "1/1",   4.0f },
    { "1/2.",  3.0f },
    { "1/2",   2.0f },
    { "1/2T",  4.0f / 3.0f },
    { "1/4.",  1.5f },
    { "1/4",   1.0f },
    { "1/4T",  2.0f / 3.0f },
    { "1/8.",  0.75f },
    { "1/8",   0.5f },
    { "1/8T",  1.0f / 3.0f },
    { "1/16",  0.25f },
    { "1/16T", 1.0f / 6.0f },
    { "1/32",  0.125f },
    // clang-format on
} };

// Each count must equal the number of listed values. ALL is the only set that fills all 16 slots.
const std::array<PulsarDivisionSet, numPulsarDivisionSets> pulsarDivisionSets { {
    // clang-format off
    { "ALL",     { 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 24, 32, 48, 64, 96, 128 }, 16 },
    { "ODD",     { 1, 3, 5, 7, 9, 11, 13, 15, 17, 21, 25, 31, 63, 127 },      14 },
    { "EVEN",    { 2, 4, 6, 8, 10, 12, 14, 16, 24, 32, 48, 64, 96, 128 },     14 },
    { "PRIME",   { 2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41, 43 },      14 },
    { "TRIPLET", { 1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128 },       14 },
    { "FIB",     { 1, 2, 3, 5, 8, 13, 21, 34, 55, 89 },                       10 },
    { "POW2",    { 1, 2, 4, 8, 16, 32, 64, 128 },                              8 },
    // clang-format on
} };

// The bar counts double at each index, from 1 up to 16.
const std::array<int32_t, numLoopLengths> loopBarCounts { 1, 2, 4, 8, 16 };

// Indices 1..4 halve the grid each step, from a quarter note (1 beat) down to a thirty-second note
// (0.125 beat).
const std::array<float, numLoopLengths> loopGridBeats { 0.0f, 1.0f, 0.5f, 0.25f, 0.125f };

} // namespace tulvex
