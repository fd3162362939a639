/*
 * Lookups over the registry rows: a type by its key, the pool index of its first instance, its
 * usable instance count, instance keys from an index, and the rack width of a key. Each walks
 * poolTypes in row order. An unknown key gives nullptr, -1, 0, an empty key or width 1.
 */
#include "engine/ModuleTypes.h"

namespace tulvex
{

const ModuleTypeInfo* findPoolType (const juce::String& typeKey)
{
    for (const auto& type : poolTypes())
        if (type.typeKey == typeKey)
            return &type;
    return nullptr;
}

int firstPoolIndex (const juce::String& typeKey)
{
    int index = 0;
    for (const auto& type : poolTypes())
    {
        if (type.typeKey == typeKey)
            return index;
        // Passing a row adds all of its instances, so for "env" the loop returns 1 + 24 = 25 after
        // passing midi and osc.
        index += type.instances;
    }
    return -1;
}

int maxInstances (const juce::String& typeKey)
{
    const auto* type = findPoolType (typeKey);
    if (type == nullptr)
        return 0;
    return type->keyForm == KeyForm::single ? 1 : type->instances;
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
        // Index 0 gets the bare key and later ones are numbered from 2: "seq", "seq2", "seq3".
        case KeyForm::bareThenNumber: return index == 0 ? type.typeKey : type.typeKey + juce::String (index + 1);
        case KeyForm::single: break;
    }
    return type.typeKey;
}

juce::String instanceKey (const juce::String& typeKey, int index)
{
    const auto* type = findPoolType (typeKey);
    return type != nullptr && index >= 0 ? instanceKey (*type, index) : juce::String();
}

int moduleWidth (const juce::String& key)
{
    // The longest matching type key decides, so no short key can shadow a longer one.
    const ModuleTypeInfo* owner = nullptr;
    for (const auto& type : poolTypes())
        if (key.startsWith (type.typeKey) && (owner == nullptr || type.typeKey.length() > owner->typeKey.length()))
            owner = &type;
    return owner != nullptr ? owner->width : 1;
}

} // namespace tulvex
