#pragma once

#include "engine/Module.h"
#include "engine/ModuleTypes.h"
#include "engine/ParameterLayout.h"
#include "support/BareProcessor.h"
#include "support/Signals.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace tulvex::test
{

using InputFn = std::function<float (int port, int sample)>; // volts on an input jack at a sample index
using PortSignals = std::vector<std::pair<int, Signal>>;     // (input jack, what it carries)

// The parameters of one module instance exactly as the processor lays them out (IDs, ranges,
// defaults), made from the registry; empty for a key no pool instance has.
inline juce::AudioProcessorValueTreeState::ParameterLayout instanceLayout (const juce::String& key)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (const auto& type : poolTypes())
        for (int i = 0; i < type.instances; ++i)
            if (instanceKey (type, i) == key)
            {
                auto parameters = createInstanceParameters (type, i);
                layout.add (std::make_move_iterator (parameters.begin()), std::make_move_iterator (parameters.end()));
            }
    return layout;
}

// One module built in isolation: its instance's parameters on a state of its own, the module
// made with its key and prepared. Message thread only.
template <typename ModuleType>
struct ModuleRig
{
    explicit ModuleRig (const juce::String& instanceKey, double rate = 48000.0, int block = 256) :
        key (instanceKey), sampleRate (rate), blockSize (block), bare (instanceLayout (instanceKey)),
        module (make (bare.state, instanceKey))
    {
        prepare();
    }

    void prepare() { module.prepare (sampleRate, blockSize); }

    // The parameter key + suffix; a missing one throws, so a misspelt suffix fails the test.
    juce::RangedAudioParameter& parameter (const juce::String& suffix)
    {
        if (auto* found = bare.state.getParameter (key + suffix))
            return *found;
        throw std::invalid_argument ("no parameter " + (key + suffix).toStdString());
    }

    // Sets a parameter to a value in its own units (Hz, seconds, choice index).
    void set (const juce::String& suffix, float value)
    {
        auto& p = parameter (suffix);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // The raw value the module reads (a knob value may not survive normalisation exactly).
    float value (const juce::String& suffix)
    {
        parameter (suffix);
        return bare.state.getRawParameterValue (key + suffix)->load();
    }

    // The whole prepared block of one input jack at a steady voltage.
    void fill (int input, float volts)
    {
        auto& buffer = module.inputs[(size_t) input].buffer;
        std::fill (buffer.begin(), buffer.end(), volts);
    }

    // Renders `count` samples in blocks of at most blockSize and returns every output, in port
    // order. Each input jack reads inputFor (port, first + sample), or 0 V when it is empty.
    std::vector<std::vector<float>> record (int count, const InputFn& inputFor = {}, int first = 0)
    {
        return renderBlocks (count, [&] (int done, int n) {
            for (size_t port = 0; port < module.inputs.size(); ++port)
                for (int i = 0; i < n; ++i)
                    module.inputs[port].buffer[(size_t) i] = inputFor ? inputFor ((int) port, first + done + i) : 0.0f;
        });
    }

    // The same with a signal on each listed jack (port, signal); the other jacks, and empty
    // signals, read 0 V.
    std::vector<std::vector<float>> record (int count, const PortSignals& signals, int first = 0)
    {
        return renderBlocks (count, [&] (int done, int n) {
            for (auto& input : module.inputs)
                std::fill (input.buffer.begin(), input.buffer.begin() + n, 0.0f);

            for (const auto& [port, signal] : signals)
                if (signal)
                    for (int i = 0; i < n; ++i)
                        module.inputs[(size_t) port].buffer[(size_t) i] = signal (first + done + i);
        });
    }

    juce::String key;
    double sampleRate;
    int blockSize;
    BareState bare;
    ModuleType module;

private:
    // fillInputs (done, n) writes the first n samples of the inputs for the block starting at done.
    template <typename FillInputs>
    std::vector<std::vector<float>> renderBlocks (int count, FillInputs fillInputs)
    {
        std::vector<std::vector<float>> recorded (module.outputs.size());
        for (auto& output : recorded)
            output.reserve ((size_t) count);

        for (int done = 0; done < count;)
        {
            const int n = std::min (blockSize, count - done);
            fillInputs (done, n);
            module.process (n);

            for (size_t port = 0; port < recorded.size(); ++port)
                recorded[port].insert (recorded[port].end(), module.outputs[port].buffer.begin(),
                                       module.outputs[port].buffer.begin() + n);
            done += n;
        }

        return recorded;
    }

    // Most modules take their key; the single-instance ones (the Bridge) take the state alone.
    static ModuleType make (juce::AudioProcessorValueTreeState& state, const juce::String& instanceKey)
    {
        if constexpr (std::is_constructible_v<ModuleType, juce::AudioProcessorValueTreeState&, const juce::String&>)
            return ModuleType (state, instanceKey);
        else
            return ModuleType (state);
    }
};

} // namespace tulvex::test
