#include "engine/ModuleTypes.h"

namespace tulvex
{

const std::vector<ModuleTypeInfo>& poolTypes()
{
    static const std::vector<ModuleTypeInfo> types {
        { "midi", "", 1, KeyForm::single },
        { "osc", "Waveform Reactor", 24, KeyForm::number },
        { "env", "Thruster Array", 24, KeyForm::letter },
        { "lpg", "Iris Gate", 24, KeyForm::letter },
        { "dly", "Time Rift", 24, KeyForm::letter },
        { "rev", "Void Chamber", 24, KeyForm::letter },
        { "sou", "Uncertainty Drive", 24, KeyForm::letter },
        { "seq", "Flight Path", 12, KeyForm::bareThenNumber },
        { "kbd", "Contact Plate", 12, KeyForm::bareThenNumber },
        { "mix", "Conflux", 24, KeyForm::letter },
        { "rtr", "Vector Field", 12, KeyForm::letter },
        { "loop", "Memory Core", 12, KeyForm::letter },
        { "tws", "Warp Core", 24, KeyForm::letter },
        { "shf", "Doppler", 24, KeyForm::letter },
        { "flt", "Prism", 24, KeyForm::letter },
        { "pen", "Pulsar", 24, KeyForm::letter },
        { "mm", "Bulkhead", 24, KeyForm::letter },
        { "prg", "Flight Computer", 24, KeyForm::letter },
        { "rot", "Orbit", 12, KeyForm::letter },
        { "spc", "Spectra", 12, KeyForm::letter },
        { "out", "Bridge", 1, KeyForm::single },
        { "atl", "Atlas", 24, KeyForm::letter },
        { "pdx", "Paradox", 12, KeyForm::letter },
        { "cas", "Cascade", 24, KeyForm::letter },
    };
    return types;
}

const ModuleTypeInfo* findPoolType (const juce::String& typeKey)
{
    for (const auto& type : poolTypes())
        if (type.typeKey == typeKey)
            return &type;
    return nullptr;
}

juce::String unitLetter (int index)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + index));
}

juce::String instanceKey (const ModuleTypeInfo& type, int index)
{
    switch (type.keyForm)
    {
        case KeyForm::letter: return type.typeKey + unitLetter (index);
        case KeyForm::number: return type.typeKey + juce::String (index + 1);
        case KeyForm::bareThenNumber: return index == 0 ? type.typeKey : type.typeKey + juce::String (index + 1);
        case KeyForm::single: break;
    }
    return type.typeKey;
}

int moduleWidth (const juce::String& key)
{
    for (auto* prefix : { "seq", "kbd", "rot", "spc", "rtr", "loop", "pdx" })
        if (key.startsWith (prefix))
            return 2;
    return 1;
}

} // namespace tulvex
