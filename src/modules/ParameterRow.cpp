/*
 * Provides the row makers that turn each parameter kind into a ParameterRow, and the lookup that
 * turns a row's full ID into a raw value atomic. Any ID the state lacks is counted and falls back
 * to a shared atomic.
 */
#include "modules/ParameterRow.h"

namespace tulvex
{

namespace
{
std::atomic<int> missingBindings { 0 };
}

ParameterRow knobRow (const juce::String& suffix, const juce::String& word, float minValue, float maxValue,
                      float defaultValue, float centre)
{
    // The braces follow ParameterRow's field order, so centre comes before the default even though
    // the arguments put them the other way round.
    return { suffix, word, ParameterKind::continuous, minValue, maxValue, centre, defaultValue, {} };
}

ParameterRow steppedRow (const juce::String& suffix, const juce::String& word, float minValue, float maxValue,
                         float defaultValue)
{
    return { suffix, word, ParameterKind::stepped, minValue, maxValue, 0.0f, defaultValue, {} };
}

ParameterRow intRow (const juce::String& suffix, const juce::String& word, int minValue, int maxValue, int defaultValue)
{
    return { suffix, word, ParameterKind::integer, (float) minValue, (float) maxValue, 0.0f, (float) defaultValue, {} };
}

ParameterRow choiceRow (const juce::String& suffix, const juce::String& word, const juce::StringArray& items,
                        int defaultIndex)
{
    // With an empty item list, jmax keeps the maximum at 0 rather than -1.
    return {
        suffix, word, ParameterKind::choice, 0.0f, (float) juce::jmax (0, items.size() - 1), 0.0f, (float) defaultIndex,
        items
    };
}

ParameterRow toggleRow (const juce::String& suffix, const juce::String& word, bool defaultOn)
{
    return { suffix, word, ParameterKind::toggle, 0.0f, 1.0f, 0.0f, defaultOn ? 1.0f : 0.0f, {} };
}

std::atomic<float>* bindParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    if (auto* value = state.getRawParameterValue (parameterId))
        return value;

    // Every missing binding gets this one atomic, so each of them reads the same value, starting
    // at 0.
    static std::atomic<float> missing { 0.0f };
    missingBindings.fetch_add (1);
    return &missing;
}

int missingParameterBindings() noexcept
{
    return missingBindings.load();
}

} // namespace tulvex
