#pragma once

#include "modules/ParameterRow.h"
#include "support/ModuleRig.h"

#include <gtest/gtest.h>
#include <initializer_list>

namespace tulvex::test
{

// A parameter row reads as expected: suffix, display word, kind, range, default and centre,
// and for choices the number of items with the first and the last.
inline void expectRow (const ParameterRow& row, const juce::String& suffix, const juce::String& word,
                       ParameterKind kind, float minValue, float maxValue, float defaultValue, float centre,
                       int items = 0, const juce::String& firstItem = {}, const juce::String& lastItem = {})
{
    EXPECT_EQ (row.suffix, suffix);
    EXPECT_EQ (row.word, word);
    EXPECT_EQ (row.kind, kind);
    EXPECT_FLOAT_EQ (row.minValue, minValue);
    EXPECT_FLOAT_EQ (row.maxValue, maxValue);
    EXPECT_FLOAT_EQ (row.defaultValue, defaultValue);
    EXPECT_FLOAT_EQ (row.centre, centre);
    ASSERT_EQ (row.items.size(), items);

    if (items > 0)
    {
        EXPECT_EQ (row.items[0], firstItem);
        EXPECT_EQ (row.items[items - 1], lastItem);
    }
}

// Renders `count` samples of the same inputs on a fresh Rig (48 kHz) at each block size in turn,
// set up by setUp (rig); every output must match the first block size's within `tolerance` volts.
template <typename Rig, typename SetUp>
void expectSameAtEveryBlockSize (std::initializer_list<int> blockSizes, int count, const InputFn& inputFor,
                                 float tolerance, SetUp setUp)
{
    std::vector<std::vector<float>> reference;

    for (const int blockSize : blockSizes)
    {
        Rig rig (48000.0, blockSize);
        setUp (rig);
        const auto out = rig.record (count, inputFor);

        if (reference.empty())
        {
            reference = out;
            continue;
        }

        for (size_t k = 0; k < out.size(); ++k)
            for (size_t i = 0; i < out[k].size(); ++i)
                ASSERT_NEAR (out[k][i], reference[k][i], tolerance)
                    << "block " << blockSize << " output " << k << " at " << i;
    }
}

} // namespace tulvex::test
