#include "engine/ParameterLayout.h"

#include "engine/ModuleTypes.h"
#include "engine/TulvexProcessor.h"
#include "modules/Atlas.h"
#include "modules/Bridge.h"
#include "modules/Bulkhead.h"
#include "modules/Cascade.h"
#include "modules/Conflux.h"
#include "modules/ContactPlate.h"
#include "modules/Doppler.h"
#include "modules/FlightComputer.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/MemoryCore.h"
#include "modules/NewSoundRows.h"
#include "modules/Orbit.h"
#include "modules/Paradox.h"
#include "modules/Prism.h"
#include "modules/Pulsar.h"
#include "modules/Spectra.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/UncertaintyDrive.h"
#include "modules/VectorField.h"
#include "modules/VoidChamber.h"
#include "modules/WarpCore.h"
#include "modules/WaveformReactor.h"

#include <cmath>

namespace tulvex
{

juce::NormalisableRange<float> rangeWithCentre (float minValue, float maxValue, float centre)
{
    const auto skew = std::log (0.5f) / std::log ((centre - minValue) / (maxValue - minValue));
    return { minValue, maxValue, 0.0f, skew };
}

void addFloatParameter (ParameterList& list, const juce::String& id, const juce::String& name, float minValue,
                        float maxValue, float defaultValue, float centre)
{
    const auto range = centre > 0.0f ? rangeWithCentre (minValue, maxValue, centre)
                                     : juce::NormalisableRange<float> (minValue, maxValue, 0.0f, 1.0f);
    list.push_back (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name, range,
                                                                 defaultValue));
}

void addChoiceParameter (ParameterList& list, const juce::String& id, const juce::String& name,
                         const juce::StringArray& items, int defaultIndex)
{
    list.push_back (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { id, 1 }, name, items,
                                                                  defaultIndex));
}

void addParameterRow (ParameterList& list, const juce::String& id, const juce::String& name, const ParameterRow& row,
                      float defaultValue)
{
    const juce::ParameterID parameterId { id, 1 };

    switch (row.kind)
    {
        case ParameterKind::continuous:
            addFloatParameter (list, id, name, row.minValue, row.maxValue, defaultValue, row.centre);
            return;
        case ParameterKind::stepped:
            list.push_back (std::make_unique<juce::AudioParameterFloat> (
                parameterId, name, juce::NormalisableRange<float> (row.minValue, row.maxValue, 1.0f), defaultValue));
            return;
        case ParameterKind::integer:
            list.push_back (std::make_unique<juce::AudioParameterInt> (parameterId, name, (int) row.minValue,
                                                                       (int) row.maxValue, (int) defaultValue));
            return;
        case ParameterKind::choice:
            addChoiceParameter (list, id, name, row.items, (int) defaultValue);
            return;
        case ParameterKind::toggle:
            list.push_back (std::make_unique<juce::AudioParameterBool> (parameterId, name, defaultValue >= 0.5f));
            return;
    }
}

namespace
{
    using DefaultRule = float (*) (const juce::String& suffix, int channel);

    // Builds the IDs and display names of one type's instances, in layout order.
    struct TypeWriter
    {
        ParameterList& list;
        const ModuleTypeInfo& type;

        juce::String key (int instance) const { return instanceKey (type, instance); }

        // "Time Rift A " — the module name, the instance letter and the channel tag, then a blank.
        juce::String prefix (int instance, const juce::String& channelTag = {}) const
        {
            return type.moduleName + " " + unitLetter (instance) + channelTag + " ";
        }

        void add (const juce::String& id, const juce::String& name, const ParameterRow& row,
                  float defaultValue) const
        {
            addParameterRow (list, id, name, row, defaultValue);
        }

        // Rows without channels: ID = key + suffix.
        void plain (const ParameterRows& rows) const
        {
            for (int i = 0; i < type.instances; ++i)
                for (const auto& row : rows)
                    add (key (i) + row.suffix, prefix (i) + row.word, row, row.defaultValue);
        }

        // Rows repeated per numbered channel: ID = key + channel + suffix. The display tag is the
        // channel number right after the letter, or after a blank where spaced is set.
        void numberedChannels (const ParameterRows& rows, int channels, bool spaced = false,
                               DefaultRule defaultFor = nullptr) const
        {
            for (int i = 0; i < type.instances; ++i)
                for (int c = 1; c <= channels; ++c)
                {
                    const auto tag = (spaced ? " " : "") + juce::String (c);
                    for (const auto& row : rows)
                        add (key (i) + juce::String (c) + row.suffix, prefix (i, tag) + row.word, row,
                             defaultFor != nullptr ? defaultFor (row.suffix, c) : row.defaultValue);
                }
        }
    };

    // The prefix without its final blank, as the gate and step-play names use it.
    juce::String trimmed (const juce::String& prefix) { return prefix.trimEnd(); }

    const ModuleTypeInfo& type (const char* typeKey)
    {
        auto* info = findPoolType (typeKey);
        jassert (info != nullptr);
        return *info;
    }
} // namespace

ParameterList createModuleParameters()
{
    ParameterList list;
    list.reserve (5469);
    auto writer = [&list] (const char* typeKey) { return TypeWriter { list, type (typeKey) }; };

    // 1. The main pass, type by type.
    writer ("osc").plain (WaveformReactor::parameterRows());
    writer ("env").numberedChannels (ThrusterArray::channelRows(), ThrusterArray::numChannels);
    writer ("lpg").numberedChannels (IrisGate::channelRows(), IrisGate::numChannels);
    writer ("dly").plain (TimeRift::parameterRows());
    writer ("pen").plain (Pulsar::parameterRows());
    writer ("mm").numberedChannels (Bulkhead::channelRows(), Bulkhead::numChannels);
    writer ("prg").plain (FlightComputer::parameterRows());
    writer ("rev").plain (VoidChamber::parameterRows());
    writer ("kbd").plain (ContactPlate::parameterRows());

    {
        // Mixer: the channel loop holds only level and pan ("Conflux A 1 Level"), the instance
        // rows follow.
        const auto mix = writer ("mix");
        for (int i = 0; i < mix.type.instances; ++i)
        {
            for (int c = 1; c <= Conflux::numChannels; ++c)
                for (const auto& row : Conflux::channelRows())
                    mix.add (mix.key (i) + juce::String (c) + row.suffix, mix.prefix (i) + juce::String (c) + row.word,
                             row, row.defaultValue);
            for (const auto& row : Conflux::instanceRows())
                mix.add (mix.key (i) + row.suffix, mix.prefix (i) + row.word, row, row.defaultValue);
        }
    }

    writer ("tws").plain (WarpCore::parameterRows());
    writer ("shf").plain (Doppler::parameterRows());
    writer ("loop").plain (MemoryCore::parameterRows());
    writer ("rtr").numberedChannels (VectorField::channelRows(), VectorField::numChannels, true,
                                     &VectorField::defaultFor);
    writer ("flt").numberedChannels (Prism::channelRows(), Prism::numChannels);
    writer ("rot").plain (Orbit::parameterRows());
    writer ("spc").plain (Spectra::parameterRows());
    writer ("sou").plain (UncertaintyDrive::parameterRows());

    const auto seq = writer ("seq");
    for (int i = 0; i < seq.type.instances; ++i)
        for (auto* letter : FlightPath::channelLetters)
            for (const auto& row : FlightPath::channelRows())
                seq.add (seq.key (i) + letter + row.suffix, seq.prefix (i, letter) + row.word, row, row.defaultValue);

    {
        // Bridge: the channel number ends the suffix ("out.lev1", "Bridge 1 Level").
        const auto& out = type ("out");
        for (int c = 1; c <= Bridge::numChannels; ++c)
            for (const auto& row : Bridge::channelRows())
                addParameterRow (list, out.typeKey + row.suffix + juce::String (c),
                                 out.moduleName + " " + juce::String (c) + " " + row.word, row,
                                 Bridge::defaultFor (row.suffix, c));
        for (const auto& row : Bridge::instanceRows())
            addParameterRow (list, out.typeKey + row.suffix, out.moduleName + " " + row.word, row, row.defaultValue);
    }

    // 2. The later passes: gate lengths, then the step-play switches.
    const auto rot = writer ("rot");
    for (int i = 0; i < seq.type.instances; ++i)
        for (auto* letter : FlightPath::channelLetters)
        {
            const auto& row = FlightPath::gateRow();
            seq.add (seq.key (i) + letter + row.suffix, trimmed (seq.prefix (i, letter)) + " " + row.word, row,
                     row.defaultValue);
        }
    for (int i = 0; i < rot.type.instances; ++i)
    {
        const auto& row = Orbit::gateRow();
        rot.add (rot.key (i) + row.suffix, trimmed (rot.prefix (i)) + " " + row.word, row, row.defaultValue);
    }
    for (int i = 0; i < seq.type.instances; ++i)
        for (auto* letter : FlightPath::channelLetters)
            for (const auto& row : FlightPath::playRows())
                seq.add (seq.key (i) + letter + row.suffix, trimmed (seq.prefix (i, letter)) + " " + row.word, row,
                         row.defaultValue);
    for (int i = 0; i < rot.type.instances; ++i)
        for (const auto& row : Orbit::playRows())
            rot.add (rot.key (i) + row.suffix, trimmed (rot.prefix (i)) + " " + row.word, row, row.defaultValue);

    // 3. Atlas and Paradox: the four shared rows, then each type's own.
    for (auto* typeKey : { "atl", "pdx" })
    {
        const auto& info = type (typeKey);
        const auto& ownRows = info.typeKey == "pdx" ? Paradox::parameterRows() : Atlas::parameterRows();
        const TypeWriter w { list, info };
        for (int i = 0; i < info.instances; ++i)
            for (const auto* rows : { &newSoundSharedRows(), &ownRows })
                for (const auto& row : *rows)
                    w.add (w.key (i) + row.suffix, w.prefix (i) + row.word, row, row.defaultValue);
    }

    // 4. Cascade.
    writer ("cas").numberedChannels (Cascade::channelRows(), Cascade::numChannels);

    return list;
}

} // namespace tulvex

juce::AudioProcessorValueTreeState::ParameterLayout TulvexProcessor::createParameterLayout()
{
    auto list = tulvex::createModuleParameters();
    return { std::make_move_iterator (list.begin()), std::make_move_iterator (list.end()) };
}
