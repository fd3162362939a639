#pragma once

#include "modules/ParameterRow.h"

#include <memory>
#include <vector>

namespace tulvex
{
class Module;
struct IoBus;
struct ModuleIndices;
struct ModulePointers;

// How a type's instance keys are formed from the instance index i (from 0).
enum class KeyForm
{
    letter,         // type key + 'A' + i           ("envA" .. "envX")
    number,         // type key + (i + 1)           ("osc1" .. "osc24")
    bareThenNumber, // type key, then key + (i + 1) ("seq", "seq2" .. "seq12")
    single          // the type key alone           ("midi", "out")
};

// What a factory builds a module on besides its key.
struct ModuleContext
{
    juce::AudioProcessorValueTreeState& state;
    IoBus& bus;
};

// Where a channel's tag goes in the IDs and names of its parameters. The display name always
// starts with the module name and, for types with more than one instance, the unit letter.
enum class ChannelTag
{
    none,        // no channels:               "dlyA.fb",     "Time Rift A Feedback"
    afterLetter, // tag right after the letter: "envA1.attack", "Thruster Array A1 Attack"
    afterBlank,  // tag after a blank:          "rtrA1.rate",  "Vector Field A 1 Rate"
    beforeWord,  // tag, then the row's word, which brings its own blank: "Conflux A 1 Level"
    afterSuffix  // tag ends the ID:            "out.lev1",    "Bridge 1 Level"
};

using RowTable = const ParameterRows& (*) ();
using ChannelDefault = float (*) (const juce::String& suffix, int channel); // channel from 1

// One run of an instance's parameters: the rows of every table in turn, once, or once per
// channel tag (channel-major). defaultFor, when set, replaces the rows' defaults per channel.
struct ParameterGroup
{
    std::vector<RowTable> tables;
    ChannelTag tag = ChannelTag::none;
    std::vector<juce::String> channels {};
    ChannelDefault defaultFor = nullptr;
};

// A type's share of the host's parameter order at one position: instance by instance, its
// groups in turn. Passes of all types are laid out by ascending position.
struct LayoutPass
{
    int position = 0;
    std::vector<ParameterGroup> groups;
};

// Makes one instance on the parameter state with its key (tempo-driven types are pointed at the
// bus's tempo ratio). Message thread, at construction.
using ModuleFactory = std::unique_ptr<Module> (*) (const ModuleContext& context, const juce::String& key);

// Where an instance lives in the processor's typed tables: place stores its pool index and
// pointer, indexOf reads the pool index back (-1 for the single types, whose index the
// processor keeps itself).
struct PoolSlots
{
    void (*place) (ModuleIndices& indices, ModulePointers& pointers, int instance, int poolIndex, Module* module);
    int (*indexOf) (const ModuleIndices& indices, int instance);
};

// One row of the registry of module types, in pool order: the pool index of a module is its
// position in the pool, the same in every processor.
struct ModuleTypeInfo
{
    juce::String typeKey;
    juce::String moduleName; // as the host shows it ("Time Rift"); empty for the Translator
    int instances = 0;
    KeyForm keyForm = KeyForm::letter;
    int width = 1; // rack spaces
    ModuleFactory create = nullptr;
    PoolSlots slots {};
    std::vector<LayoutPass> layout; // empty for a type without parameters
};

// The registry. Built once, read from any thread after that.
const std::vector<ModuleTypeInfo>& poolTypes();
const ModuleTypeInfo* findPoolType (const juce::String& typeKey);

constexpr int poolSize = 446;

// Pool index of the first instance of a type: the instances of every earlier row come first.
// -1 for an unknown type.
int firstPoolIndex (const juce::String& typeKey);

// 1 for the single types, else the registry's count; 0 for an unknown type.
int maxInstances (const juce::String& typeKey);

juce::String unitLetter (int index);
juce::String instanceKey (const ModuleTypeInfo& type, int index);

// The key of instance `index` of a type; empty for an unknown type.
juce::String instanceKey (const juce::String& typeKey, int index);

// The width of the registry type whose key starts the given key (so "seq99" is 2 wide like the
// Flight Paths); 1 for anything else, unknown keys included.
int moduleWidth (const juce::String& key);

} // namespace tulvex
