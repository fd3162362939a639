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

    // Buffers whose size follows the sample rate (delay lines, reverb networks) are held only
    // while the module may run. The graph holds them just before a module becomes active and
    // releases them once the audio thread can no longer reach it; a module outside a graph
    // holds them. Message thread, never while the audio thread may process this module. A
    // released buffer comes back cleared, sized for the last prepared rate (not before prepare).
    void holdRateBuffers (bool shouldHold);
    bool holdsRateBuffers() const noexcept { return rateBuffersHeld; }

    // Samples the rate buffers take now (their minimum while released); 0 for types without.
    virtual size_t rateBufferSamples() const noexcept { return 0; }

protected:
    // Sizes the rate buffers for sampleRate, cleared, when held, else shrinks them to their
    // minimum; nothing else of the state changes. Types with such buffers override it and call
    // it from their prepare. Allocates or frees: never on the audio thread.
    virtual void sizeRateBuffers() {}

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

private:
    bool rateBuffersHeld = true;
    bool prepared = false; // rate buffers are sized only once a rate has been prepared
};

} // namespace tulvex
