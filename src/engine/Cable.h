#pragma once

#include <cstdint>

namespace tulvex
{

// One patch cable, by value: pool indices of its two modules, port indices of its two jacks
// and a colour slot (0..5, anything else = automatic). Identity is the four indices only.
struct Cable
{
    int32_t srcModule = 0;
    int32_t srcPort = 0;
    int32_t dstModule = 0;
    int32_t dstPort = 0;
    int32_t colourSlot = -1;

    bool sameEnds (const Cable& other) const noexcept
    {
        return srcModule == other.srcModule && srcPort == other.srcPort && dstModule == other.dstModule
               && dstPort == other.dstPort;
    }
};

// The colour the editor draws and patches save: the stored slot when it is 0..5, else one
// derived from the four indices.
int cableColourSlot (const Cable& cable) noexcept;

} // namespace tulvex
