#pragma once

#include <array>
#include <cstdint>

namespace tulvex
{

// Read-only tables shared by several module types. Constant data; indices are 0-based and
// every choice list built from a table follows the table's order.

// A musical scale: the first `count` semitone offsets from the root, ascending; the rest 0.
struct ScaleEntry
{
    const char* name;
    int32_t count;
    std::array<int32_t, 12> semitones;
};

// A note length in quarter-note beats; it lasts beats * 60 / BPM seconds.
struct NoteDivision
{
    const char* name;
    float beats;
};

// A Pulsar division set: the first `count` divisions; the rest 0.
struct PulsarDivisionSet
{
    const char* name;
    std::array<int32_t, 16> values;
    int32_t count;
};

constexpr int numScales = 16;
constexpr int numNoteDivisions = 13;
constexpr int numPulsarDivisionSets = 7;
constexpr int numLoopLengths = 5;

extern const std::array<ScaleEntry, numScales> scaleTable;
extern const std::array<NoteDivision, numNoteDivisions> noteDivisions;
extern const std::array<PulsarDivisionSet, numPulsarDivisionSets> pulsarDivisionSets;

// Indexed by the MemoryCore ".bars" choice.
extern const std::array<int32_t, numLoopLengths> loopBarCounts;

// Indexed by the MemoryCore ".quant" choice, in beats; entry 0 ("Off") is never read.
extern const std::array<float, numLoopLengths> loopGridBeats;

} // namespace tulvex
