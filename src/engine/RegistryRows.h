#pragma once

#include "engine/IoBus.h"
#include "engine/ModulePool.h"
#include "engine/ModuleTypes.h"

#include <array>
#include <type_traits>

// Helpers for writing the registry's rows: a type's factory, its places in the processor's
// tables and its parameter groups, each in a few words.
namespace tulvex::registry
{

// Types whose clocks follow the host tempo carry a tempoRatio pointer.
template <typename T, typename = void>
struct FollowsTempo : std::false_type
{
};
template <typename T>
struct FollowsTempo<T, std::void_t<decltype (std::declval<T&>().tempoRatio)>> : std::true_type
{
};

// The factory of a type: made with the state and its key, the state alone (the Bridge) or the
// bus (the Translator); pointed at the bus's tempo ratio when it follows the tempo.
template <typename T>
std::unique_ptr<Module> make (const ModuleContext& context, const juce::String& key)
{
    std::unique_ptr<T> module;
    if constexpr (std::is_constructible_v<T, juce::AudioProcessorValueTreeState&, const juce::String&>)
        module = std::make_unique<T> (context.state, key);
    else if constexpr (std::is_constructible_v<T, juce::AudioProcessorValueTreeState&>)
        module = std::make_unique<T> (context.state);
    else
        module = std::make_unique<T> (&context.bus);

    if constexpr (FollowsTempo<T>::value)
        module->tempoRatio = &context.bus.tempoRatio;
    return module;
}

// indexMember: a bank of ModuleIndices, or nullptr. pointerMember: a bank or a single pointer of
// ModulePointers, or nullptr.
template <auto indexMember, auto pointerMember>
void place (ModuleIndices& indices, ModulePointers& pointers, int instance, int poolIndex, Module* module)
{
    if constexpr (! std::is_null_pointer_v<decltype (indexMember)>)
    {
        auto& bank = indices.*indexMember;
        jassert ((size_t) instance < bank.size());
        bank[(size_t) instance] = poolIndex;
    }
    if constexpr (! std::is_null_pointer_v<decltype (pointerMember)>)
    {
        auto& slot = pointers.*pointerMember;
        using Slot = std::decay_t<decltype (slot)>;
        if constexpr (std::is_pointer_v<Slot>)
            slot = static_cast<Slot> (module);
        else
        {
            jassert ((size_t) instance < slot.size());
            slot[(size_t) instance] = static_cast<typename Slot::value_type> (module);
        }
    }
}

template <auto indexMember>
int indexOf (const ModuleIndices& indices, int instance)
{
    if constexpr (std::is_null_pointer_v<decltype (indexMember)>)
        return -1;
    else
    {
        const auto& bank = indices.*indexMember;
        return (size_t) instance < bank.size() ? (int) bank[(size_t) instance] : -1;
    }
}

template <auto indexMember, auto pointerMember>
constexpr PoolSlots slots()
{
    return { &place<indexMember, pointerMember>, &indexOf<indexMember> };
}

// Channel tags "1" .. "count".
inline std::vector<juce::String> numbered (int count)
{
    std::vector<juce::String> tags;
    for (int c = 1; c <= count; ++c)
        tags.push_back (juce::String (c));
    return tags;
}

template <size_t count>
std::vector<juce::String> lettersOf (const std::array<const char*, count>& letters)
{
    return { letters.begin(), letters.end() };
}

// A table holding one row, for a type that declares a single row on its own.
template <const ParameterRow& (*row)()>
const ParameterRows& oneRow()
{
    static const ParameterRows rows { row() };
    return rows;
}

inline ParameterGroup rows (std::initializer_list<RowTable> tables)
{
    return { tables };
}

inline ParameterGroup perChannel (RowTable table, ChannelTag tag, std::vector<juce::String> channels,
                                  ChannelDefault defaultFor = nullptr)
{
    return { { table }, tag, std::move (channels), defaultFor };
}

// The common shape: one pass at one position.
inline std::vector<LayoutPass> at (int position, std::vector<ParameterGroup> groups)
{
    return { { position, std::move (groups) } };
}

} // namespace tulvex::registry
