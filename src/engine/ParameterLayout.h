#pragma once

#include "modules/ParameterRow.h"

#include <memory>
#include <vector>

namespace tulvex
{
struct ModuleTypeInfo;

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

// A range skewed so that centre sits at mid-travel of the normalised value; meaningful for
// min < centre < max only.
juce::NormalisableRange<float> rangeWithCentre (float minValue, float maxValue, float centre);

// Centre > 0 skews the range around it; otherwise the range is linear.
void addFloatParameter (ParameterList& list, const juce::String& id, const juce::String& name, float minValue,
                        float maxValue, float defaultValue, float centre);
void addChoiceParameter (ParameterList& list, const juce::String& id, const juce::String& name,
                         const juce::StringArray& items, int defaultIndex);

// Appends the parameter a row describes, under the given ID and display name.
void addParameterRow (ParameterList& list, const juce::String& id, const juce::String& name, const ParameterRow& row,
                      float defaultValue);

// Every module parameter of the pool, in the host's order: the registry's layout passes by
// position, each pass instance by instance.
ParameterList createModuleParameters();

// The parameters of one instance exactly as the pool lays them out, in the host's order.
ParameterList createInstanceParameters (const ModuleTypeInfo& type, int instance);

} // namespace tulvex
