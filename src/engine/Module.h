#pragma once

#include "engine/Port.h"
#include <array>

namespace tulvex
{

// Base of every rack module. The graph owns modules, prepares them whenever the rate or the
// block size changes and processes each active one once per block, under its audio lock.
class Module
{
public:
    virtual ~Module() = default;

    // Stores the rate and sizes every port buffer to maxBlockSize samples of 0. Overrides call
    // this first, then reset their own state. Called with the graph's audio lock held.
    virtual void prepare (double newSampleRate, int maxBlockSize);

    // Audio thread: renders numSamples (<= the prepared maximum, 0 before the first prepare).
    // Inputs hold the sum of their cables; write only the first numSamples of the outputs.
    virtual void process (int numSamples) = 0;

    juce::String name;         // instance key ("osc1", "envA", ...), "translator" or "bridge"
    std::vector<Port> inputs;  // panel order: a cable names a destination jack by its index
    std::vector<Port> outputs; // panel order: a cable names a source jack by its index
    double sampleRate = 44100.0;
    // Set by the graph before each process: true when no cable feeds any input this block, so
    // every input holds 0 and need not be read. False outside a graph.
    bool inputsSilent = false;

protected:
    explicit Module (juce::String instanceName) : name (std::move (instanceName)) {}

    // Builds the port lists from a type's tables; the tables' order is the order of the type's
    // InputId and OutputId enums, so a port is always named by its enum, never by a number.
    template <size_t numIn, size_t numOut>
    void declarePorts (const std::array<PortSpec, numIn>& inputSpecs, const std::array<PortSpec, numOut>& outputSpecs)
    {
        for (const auto& spec : inputSpecs)
            addInput (spec.name, spec.kind);
        for (const auto& spec : outputSpecs)
            addOutput (spec.name, spec.kind);
    }

    // Audio thread: the current block of a port, named by the type's enum.
    const float* inputBuffer (int id) const noexcept { return inputs[(size_t) id].buffer.data(); }
    float* outputBuffer (int id) noexcept { return outputs[(size_t) id].buffer.data(); }

    // Constructor helpers: port lists are fixed once built, so indices are stable.
    void addInput (const juce::String& portName, PortKind kind) { inputs.push_back ({ portName, kind, {} }); }
    void addOutput (const juce::String& portName, PortKind kind) { outputs.push_back ({ portName, kind, {} }); }

    // Audio thread: zeroes the first numSamples of every output.
    void clearOutputs (int numSamples) noexcept;
};

} // namespace tulvex
