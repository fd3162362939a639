/*
 * Keeps a shuffle bag as comma-joined text in a ValueTree. Each draw reads the remaining values,
 * refills an empty bag with every value, takes one out, and writes back the rest and the drawn
 * value.
 */
#include "generation/ShuffleBag.h"

#include "generation/GenerationSettings.h"
#include "generation/RandomDraw.h"

#include <algorithm>

namespace tulvex
{

std::vector<int> readBag (const juce::String& text, int count)
{
    std::vector<int> values;
    for (const auto& piece : juce::StringArray::fromTokens (text, ",", ""))
    {
        const auto value = settings::readIntValue (piece).value_or (0);
        // Out-of-range values and repeats are dropped, so edited or stale text still gives a bag
        // of distinct values.
        if (value >= 0 && value < count && std::find (values.begin(), values.end(), value) == values.end())
            values.push_back (value);
    }
    return values;
}

int drawFromBag (juce::ValueTree root, juce::Random& rng, const juce::Identifier& bagKey,
                 const juce::Identifier& lastKey, int count)
{
    auto bag = readBag (root.getProperty (bagKey).toString(), count);
    if (bag.empty())
        for (int value = 0; value < count; ++value)
            bag.push_back (value);

    const auto n = (int) bag.size();
    auto i = drawBelow (rng, n);
    // A draw equal to the last value moves to the next slot, wrapping at the end; a one-value bag
    // keeps it.
    if (n >= 2 && bag[(size_t) i] == settings::readIntValue (root.getProperty (lastKey)).value_or (-1))
        i = (i + 1) % n;

    auto result = 0;
    if (n > 0)
    {
        result = bag[(size_t) i];
        bag.erase (bag.begin() + i);
    }

    juce::StringArray rest;
    for (auto value : bag)
        rest.add (juce::String (value));
    root.setProperty (bagKey, rest.joinIntoString (","), nullptr);
    root.setProperty (lastKey, result, nullptr);
    return result;
}

} // namespace tulvex
