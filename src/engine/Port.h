#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace tulvex
{

// What a jack carries: chooses its look, the cable readout and whether cables may join it.
enum class PortKind : int32_t
{
    cv = 0,
    audio = 1,
    gate = 2
};

// One jack of a module. The buffer holds the current block in volts; it is empty until the
// module is prepared and then exactly the maximum block size long.
struct Port
{
    juce::String name;
    PortKind kind = PortKind::cv;
    std::vector<float> buffer;
};

} // namespace tulvex
