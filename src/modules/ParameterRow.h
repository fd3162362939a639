#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <initializer_list>
#include <vector>

namespace tulvex
{

// The closed set of parameter kinds; what is special to a kind (range, step, text) lives here.
enum class ParameterKind
{
    continuous, // juce::AudioParameterFloat, interval 0, skewed when a centre is given
    stepped,    // juce::AudioParameterFloat with interval 1
    integer,    // juce::AudioParameterInt
    choice,     // juce::AudioParameterChoice: default is the item index
    toggle      // juce::AudioParameterBool: default 0 or 1
};

// One row of a module type's parameter table, read as its panel documents it: the ID suffix
// (".coarse"), the word shown to the host ("Frequency"), the kind, the range, the centre
// (> 0: the range is skewed so the centre sits at mid-travel) and the default. Choice rows
// carry their items; min and max are then 0 and items - 1.
struct ParameterRow
{
    juce::String suffix;
    juce::String word;
    ParameterKind kind = ParameterKind::continuous;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float centre = 0.0f;
    float defaultValue = 0.0f;
    juce::StringArray items;
};

using ParameterRows = std::vector<ParameterRow>;

// Row makers, so tables read one row per line.
ParameterRow knobRow (const juce::String& suffix, const juce::String& word, float minValue, float maxValue,
                      float defaultValue, float centre = 0.0f);
ParameterRow steppedRow (const juce::String& suffix, const juce::String& word, float minValue, float maxValue,
                         float defaultValue);
ParameterRow intRow (const juce::String& suffix, const juce::String& word, int minValue, int maxValue,
                     int defaultValue);
ParameterRow choiceRow (const juce::String& suffix, const juce::String& word, const juce::StringArray& items,
                        int defaultIndex);
ParameterRow toggleRow (const juce::String& suffix, const juce::String& word, bool defaultOn);

// The raw value atomic of a parameter, for a module to read once per block. A missing ID
// (a module built on a state without its parameters, as in some tests) reads a shared 0.
std::atomic<float>* bindParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId);

// Binds handles[i] to prefix + the suffix of row i, counting the rows of every table in turn;
// there is one handle per row. Message thread, at construction.
template <size_t numHandles>
void bindRows (std::array<std::atomic<float>*, numHandles>& handles, juce::AudioProcessorValueTreeState& state,
               const juce::String& prefix, std::initializer_list<const ParameterRows*> tables)
{
    size_t next = 0;

    for (const auto* rows : tables)
        for (const auto& row : *rows)
        {
            jassert (next < numHandles);
            if (next < numHandles)
                handles[next] = bindParameter (state, prefix + row.suffix);
            ++next;
        }

    jassert (next == numHandles);
}

// How many bindings so far found no parameter: a module asking for an ID the layout lacks.
int missingParameterBindings() noexcept;

} // namespace tulvex
