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
// A jack as a module type declares it, in a constexpr table beside the module's port enum.
struct PortSpec
{
    const char* name;
    PortKind kind;
};

struct Port
{
    juce::String name;
    PortKind kind = PortKind::cv;
    std::vector<float> buffer;
    // Kept by the graph on every edit: false while no cable ends (input) or starts (output) at
    // this jack. True outside a graph, so a module driven directly renders every output.
    bool patched = true;
};

} // namespace tulvex
