#include "engine/ModuleTypes.h"
#include "engine/TulvexProcessor.h"
#include "modules/Bridge.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{

using tulvex::PortKind;

constexpr int preparedMaximum = 512;
constexpr int burstLength = 512; // samples of hostile input before the ordinary signals
constexpr int totalLength = 4096;
constexpr int shortLength = 1024; // for blocks of 1 to 3 samples: the burst and as much again
constexpr int portsPerKind = 32;

// A patch source that plays, on every output, first a burst of ±100 V, NaN and inf (alternating,
// then held at each rail, then NaN inside a loud sine) and then what a patch would send: a slow
// CV sweep, an audio-rate sine or a 10 V gate, by the output's kind. Outputs 0..31 are CV,
// 32..63 audio, 64..95 gate; each output of a kind has its own frequencies.
class HostileSource : public tulvex::Module
{
public:
    HostileSource() : Module ("hostile")
    {
        for (const auto kind : { PortKind::cv, PortKind::audio, PortKind::gate })
            for (int j = 0; j < portsPerKind; ++j)
                addOutput ("out" + juce::String (j), kind);
    }

    static int outputFor (PortKind kind, int j) { return (int) kind * portsPerKind + j % portsPerKind; }

    // Builds the signal tables when the rate changes; a repeated prepare only rewinds.
    void prepare (double newSampleRate, int maxBlockSize) override
    {
        Module::prepare (newSampleRate, maxBlockSize);
        position = 0;

        if (tableRate == newSampleRate)
            return;

        tableRate = newSampleRate;
        tables.assign (outputs.size(), std::vector<float> ((size_t) totalLength));
        for (size_t k = 0; k < outputs.size(); ++k)
            for (int i = 0; i < totalLength; ++i)
                tables[k][(size_t) i] = sample (outputs[k].kind, (int) k % portsPerKind, i);
    }

    void process (int numSamples) override
    {
        const auto n = std::min (numSamples, totalLength - position);
        for (size_t k = 0; k < outputs.size(); ++k)
            std::copy_n (tables[k].begin() + position, n, outputs[k].buffer.begin());
        position += n;
    }

private:
    float sample (PortKind kind, int j, int i) const
    {
        constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
        constexpr float inf = std::numeric_limits<float>::infinity();
        constexpr float nan = std::numeric_limits<float>::quiet_NaN();
        const auto t = i / sampleRate;

        if (i < burstLength)
        {
            static constexpr float hostile[] { 100.0f, -100.0f, nan, inf, -inf, 10.0f, -10.0f, 0.0f };
            if (i < 128)
                return hostile[(i + j) % 8];
            if (i < 256)
                return 100.0f;
            if (i < 384)
                return -100.0f;
            return i % 3 == 0 ? nan : (float) (100.0 * std::sin (twoPi * 1000.0 * t));
        }

        switch (kind)
        {
            case PortKind::audio: return (float) (5.0 * std::sin (twoPi * 110.0 * (j + 1) * t));
            case PortKind::gate: return std::fmod (t * (8.0 + j), 1.0) < 0.5 ? 10.0f : 0.0f;
            case PortKind::cv: break;
        }
        return (float) (5.0 * std::sin (twoPi * (3.0 + j) * t));
    }

    std::vector<std::vector<float>> tables; // one per output, totalLength samples
    double tableRate = 0.0;
    int position = 0;
};

enum class Knobs
{
    defaults,
    minimum,
    maximum
};

const char* knobName (Knobs knobs)
{
    switch (knobs)
    {
        case Knobs::defaults: return "default knobs";
        case Knobs::minimum: return "knobs at minimum";
        case Knobs::maximum: return "knobs at maximum";
    }
    return "";
}

std::vector<juce::RangedAudioParameter*> parametersOf (TulvexProcessor& processor, const juce::String& key)
{
    std::vector<juce::RangedAudioParameter*> list;
    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (processor.moduleKeyForParameter (parameter->getParameterID()) == key)
                list.push_back (parameter);
    return list;
}

void setKnobs (const std::vector<juce::RangedAudioParameter*>& parameters, Knobs knobs)
{
    for (auto* parameter : parameters)
        parameter->setValueNotifyingHost (knobs == Knobs::defaults  ? parameter->getDefaultValue()
                                          : knobs == Knobs::minimum ? 0.0f
                                                                    : 1.0f);
}

// Every sample a module hands on: its output ports, and the Bridge's stereo pair.
std::vector<const std::vector<float>*> outputBuffers (tulvex::Module& module)
{
    std::vector<const std::vector<float>*> buffers;
    for (const auto& port : module.outputs)
        buffers.push_back (&port.buffer);
    if (auto* bridge = dynamic_cast<tulvex::Bridge*> (&module))
    {
        buffers.push_back (&bridge->leftBuffer);
        buffers.push_back (&bridge->rightBuffer);
    }
    return buffers;
}

struct UnderTest
{
    juce::String key;
    int index = -1;
    tulvex::Module* module = nullptr;
    std::vector<juce::RangedAudioParameter*> parameters;
};

// The first instance of every type of the pool (the table grows with the pool), every input
// cabled from the hostile source, so the samples arrive as the engine delivers them (a cable
// carries a non-finite sample as 0 V); at every rate and block size, with default and extreme
// knobs: every output sample must be finite.
TEST (AllModulesSweep, HostileInputsGiveFiniteOutputsEverywhere)
{
    TulvexProcessor processor;
    auto& graph = processor.graph;
    graph.setInRack ({}); // only the module under test, the source and the always-active two run
    const auto sourceIndex = graph.addModule (std::make_unique<HostileSource>());
    graph.setAlwaysActive (sourceIndex);
    auto* source = graph.getModule (sourceIndex);

    std::vector<UnderTest> modules;
    for (const auto& type : tulvex::poolTypes())
    {
        UnderTest entry;
        entry.key = tulvex::instanceKey (type, 0);
        entry.index = processor.moduleIndexForKey (entry.key);
        entry.module = graph.getModule (entry.index);
        ASSERT_NE (entry.module, nullptr) << entry.key;
        entry.parameters = parametersOf (processor, entry.key);
        modules.push_back (entry);
    }
    ASSERT_EQ ((int) modules.size(), 24);

    const double rates[] { 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blockSizes[] { 1, 2, 3, 64, 511, 512 };
    const Knobs knobSets[] { Knobs::defaults, Knobs::minimum, Knobs::maximum };
    std::vector<std::string> failures;

    for (const auto rate : rates)
    {
        graph.prepare (rate, preparedMaximum);

        for (const auto& entry : modules)
        {
            graph.clearCables();
            for (size_t j = 0; j < entry.module->inputs.size(); ++j)
            {
                const auto kind = entry.module->inputs[j].kind;
                const tulvex::Cable cable { sourceIndex, HostileSource::outputFor (kind, (int) j), entry.index, (int) j,
                                            -1 };
                ASSERT_TRUE (graph.addCable (cable)) << entry.key << " input " << j;
            }

            const auto buffers = outputBuffers (*entry.module);

            for (const auto knobs : knobSets)
            {
                setKnobs (entry.parameters, knobs);

                for (const auto block : blockSizes)
                {
                    entry.module->prepare (rate, preparedMaximum);
                    source->prepare (rate, preparedMaximum);
                    bool failed = false;

                    const auto length = block < 4 ? shortLength : totalLength;
                    for (int start = 0; start < length && ! failed; start += block)
                    {
                        const auto n = std::min (block, length - start);
                        graph.process (n);

                        // The burst reaches every input: the rails as they are, NaN and inf as 0 V.
                        if (start == 0 && block == preparedMaximum)
                        {
                            for (const auto& input : entry.module->inputs)
                            {
                                const auto [lowest, highest] =
                                    std::minmax_element (input.buffer.begin(), input.buffer.end());
                                EXPECT_EQ (*lowest, -100.0f) << entry.key << " " << input.name;
                                EXPECT_EQ (*highest, 100.0f) << entry.key << " " << input.name;
                            }
                        }

                        for (size_t k = 0; k < buffers.size() && ! failed; ++k)
                        {
                            for (int i = 0; i < n && ! failed; ++i)
                            {
                                const auto sample = (*buffers[k])[(size_t) i];
                                if (std::isfinite (sample))
                                    continue;

                                failures.push_back (entry.key.toStdString() + ", " + knobName (knobs) + ", "
                                                    + std::to_string ((int) rate) + " Hz, blocks of "
                                                    + std::to_string (block) + ": output buffer " + std::to_string (k)
                                                    + " is " + std::to_string (sample) + " at sample "
                                                    + std::to_string (start + i));
                                failed = true;
                            }
                        }
                    }
                }
            }

            setKnobs (entry.parameters, Knobs::defaults);
        }
    }

    EXPECT_TRUE (failures.empty()) << failures.size()
                                   << " failing cases, first: " << (failures.empty() ? "" : failures.front());
}

} // namespace
