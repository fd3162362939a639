#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace tulvex
{

// How a type's instance keys are formed from the instance index i (from 0).
enum class KeyForm
{
    letter,         // type key + 'A' + i           ("envA" .. "envX")
    number,         // type key + (i + 1)           ("osc1" .. "osc24")
    bareThenNumber, // type key, then key + (i + 1) ("seq", "seq2" .. "seq12")
    single          // the type key alone           ("midi", "out")
};

// One row of the pool, in construction order: the pool index of a module is its position in the
// pool, the same in every processor.
struct ModuleTypeInfo
{
    juce::String typeKey;
    juce::String moduleName; // as the host shows it ("Time Rift"); empty for the Translator
    int instances = 0;
    KeyForm keyForm = KeyForm::letter;
};

const std::vector<ModuleTypeInfo>& poolTypes();
const ModuleTypeInfo* findPoolType (const juce::String& typeKey);

constexpr int poolSize = 446;

juce::String unitLetter (int index);
juce::String instanceKey (const ModuleTypeInfo& type, int index);

// 2 rack spaces for the seven 12-instance types, 1 for everything else (unknown keys included).
int moduleWidth (const juce::String& key);

} // namespace tulvex
