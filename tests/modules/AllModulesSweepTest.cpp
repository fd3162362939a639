#include "engine/ModuleTypes.h"
#include "engine/TulvexProcessor.h"
#include "modules/Bridge.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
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

// What an output may hold: every sample within lowest..highest volts, and for a gate only those
// two values. Samples may pass a bound by `slack` volts (the fast saturation curves are within
// 1e-4 of full scale) plus float rounding of large sums.
struct Bound
{
    float lowest = 0.0f;
    float highest = 0.0f;
    bool twoLevels = false;
};

constexpr float slack = 1.0e-3f;
constexpr float inputRail = 100.0f; // the largest |sample| the hostile source puts on a cable

constexpr Bound gate { 0.0f, 10.0f, true };
constexpr Bound unipolar { 0.0f, 10.0f };
constexpr Bound audio5 { -5.0f, 5.0f };
constexpr Bound cv10 { -10.0f, 10.0f };

// The rails of a module that passes its inputs on unclamped, scaled by at most `gain`, plus up to
// `extra` volts of its own. Only for outputs whose module states no bound of its own.
constexpr Bound passing (float gain, float extra) noexcept
{
    return { -(gain * inputRail + extra), gain * inputRail + extra };
}

// The largest gain the 2x decimator can give a signal bounded by 1: the sum of |h| over its
// impulse response at the oversampled rate, 0.5 x (A0(z^2) + z^-1 x A1(z^2)) with two cascaded
// allpasses (a + z^-2) / (1 + a z^-2) per branch and the branches' written coefficients.
float decimatorWorstGain()
{
    constexpr int length = 4096;
    const auto allpass = [] (const std::vector<double>& x, double a) {
        std::vector<double> y (x.size());
        for (size_t n = 0; n < x.size(); ++n)
            y[n] = a * x[n] + (n >= 2 ? x[n - 2] - a * y[n - 2] : 0.0);
        return y;
    };

    std::vector<double> impulse (length, 0.0);
    impulse[0] = 1.0;
    const auto branchA = allpass (allpass (impulse, 0.0798664), 0.5453537);
    const auto branchB = allpass (allpass (impulse, 0.2838293), 0.8344119);

    double sum = 0.0;
    for (size_t n = 0; n < (size_t) length; ++n)
        sum += std::abs (0.5 * (branchA[n] + (n > 0 ? branchB[n - 1] : 0.0)));
    return (float) sum;
}

// One row per type key, one bound per output port in port order (the Bridge: its stereo pair).
const std::map<juce::String, std::vector<Bound>>& outputBounds()
{
    static const auto decimated = decimatorWorstGain(); // about 2.46
    static const std::map<juce::String, std::vector<Bound>> table {
        // Translator: pitch is the note in volts (notes 0..127: -6..6.7 V); velocity 0 or
        // 2.06..10 V; controller 0..10 V; OSC values held to +-10 V or gates of 0/10.
        { "midi", { { -6.0f, 6.7f }, gate, unipolar, unipolar, gate, gate, cv10, cv10, cv10, cv10 } },
        // WaveformReactor: sine and modulator are 5 x a sine. Final, 5 x the decimated folded sine
        // (|x| <= 1), has no stated bound: the decimator's worst-case gain is allowed (folds ring
        // it to about 1.6 in practice).
        { "osc", { { -5.0f * decimated, 5.0f * decimated }, audio5, audio5 } },
        // ThrusterArray: level (0..1) x 10.
        { "env", { unipolar, unipolar, unipolar, unipolar } },
        // IrisGate: 6 x tanh.
        { "lpg", { { -6.0f, 6.0f }, { -6.0f, 6.0f }, { -6.0f, 6.0f }, { -6.0f, 6.0f } } },
        // TimeRift: the lines stay within +-1 and the wet path is scaled to +-5 V (a cubic read
        // may overshoot by a quarter); below mix 1 the inputs pass dry, unclamped.
        { "dly", { passing (1.0f, 6.25f), passing (1.0f, 6.25f) } },
        // VoidChamber: no stated bound once inputs pass +-5 V: the dry part passes unclamped and
        // the network feeds back without a limiter. Generous: twice the input rail.
        { "rev", { passing (2.0f, 0.0f), passing (2.0f, 0.0f) } },
        // UncertaintyDrive: white +-5 V, pink and red clamped to +-5 V; the randoms 0..10 V.
        { "sou", { audio5, audio5, audio5, unipolar, unipolar, unipolar, unipolar, unipolar } },
        // FlightPath: stage values 0..10 V, or quantised from -1.2 V (bottom note) to +2.3 V.
        { "seq", { { -1.2f, 10.0f }, gate, { -1.2f, 10.0f }, gate } },
        // ContactPlate: pitch is (pad + transpose) x 0.1 V with no stated clamp: the CV range is
        // allowed. Pressure 1..10 V while touched, 0 after.
        { "kbd", { cv10, gate, unipolar } },
        // Conflux: the sum is not clipped (no bound stated): six channels at gain <= 1, channel 1
        // with a preamp of up to 10, through master <= 1. The envelope output is clamped 0..10.
        { "mix", { passing (15.0f, 0.0f), passing (15.0f, 0.0f), unipolar } },
        // VectorField: no stated bound: four channels of gain <= 1 spread with constant power.
        { "rtr", { passing (4.0f, 0.0f), passing (4.0f, 0.0f), passing (4.0f, 0.0f), passing (4.0f, 0.0f) } },
        // MemoryCore: pitch passes or replays the pitch input unclamped (no stated bound).
        { "loop", { passing (1.0f, 0.0f), gate, gate } },
        // WarpCore: crushed waves reach +-1.088 before the decimator; final has no stated bound:
        // the decimator's worst-case gain is allowed. The modulator is 5 x a sine.
        { "tws", { { -5.44f * decimated, 5.44f * decimated }, audio5 } },
        // Doppler: no stated bound for up and down (dry part in volts, unclamped, plus the shifted
        // pair of up to twice the scaled input, 5 x 0.2 x 2, with the allpass chains' ringing
        // allowed 100 %); ring is 5 x a sine x the input scaled by 0.2.
        { "shf", { passing (5.0f, 0.0f), passing (5.0f, 0.0f), passing (1.0f, 0.0f) } },
        // Prism: 5 x tanh.
        { "flt", { audio5, audio5, audio5 } },
        // Pulsar: five gates.
        { "pen", { gate, gate, gate, gate, gate } },
        // Bulkhead: attenuverter x a + offset (+-5), slew and VCA (gain up to 1.5) pass their
        // input unclamped (no stated bound); envelope and LFO stay within 0..10 and +-5 V.
        { "mm", { passing (1.5f, 5.0f), passing (1.5f, 5.0f), passing (1.5f, 5.0f), passing (1.5f, 5.0f) } },
        // FlightComputer: the change trigger.
        { "prg", { gate } },
        // Orbit: as a FlightPath channel.
        { "rot", { { -1.2f, 10.0f }, gate } },
        // Spectra: 5 x tanh, and the mean of the two.
        { "spc", { audio5, audio5, audio5 } },
        // Bridge: tanh of the master sum, the host's full scale.
        { "out", { { -1.0f, 1.0f }, { -1.0f, 1.0f } } },
        // Atlas: clamped to +-5 V.
        { "atl", { audio5 } },
        // Paradox: final clamped to +-5 V; sine and modulator are 5 x a wave within +-1.
        { "pdx", { audio5, audio5, audio5 } },
        // Cascade: 5 x tanh.
        { "cas", { audio5, audio5 } },
    };
    return table;
}

// Why a sample breaks its bound, or empty when it keeps it.
std::string breach (const Bound& bound, float sample)
{
    const auto margin = slack + 1.0e-5f * std::max (std::abs (bound.lowest), std::abs (bound.highest));
    if (sample < bound.lowest - margin || sample > bound.highest + margin)
        return "outside " + std::to_string (bound.lowest) + ".." + std::to_string (bound.highest) + " V";
    if (bound.twoLevels && sample != bound.lowest && sample != bound.highest)
        return "neither " + std::to_string (bound.lowest) + " nor " + std::to_string (bound.highest) + " V";
    return {};
}

struct UnderTest
{
    juce::String typeKey;
    juce::String key;
    int index = -1;
    tulvex::Module* module = nullptr;
    std::vector<juce::RangedAudioParameter*> parameters;
};

// The first instance of every type of the pool (the table grows with the pool), every input
// cabled from the hostile source, so the samples arrive as the engine delivers them (a cable
// carries a non-finite sample as 0 V); at every rate and block size, with default and extreme
// knobs: every output sample must be finite and within its type's bounds for that output.
TEST (AllModulesSweep, HostileInputsGiveFiniteOutputsWithinTheirBounds)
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
        entry.typeKey = type.typeKey;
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
    std::map<std::string, std::string> failures; // first failing case of each output
    int failingCases = 0;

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
            const auto row = outputBounds().find (entry.typeKey);
            ASSERT_NE (row, outputBounds().end()) << entry.key;
            const auto& bounds = row->second;
            ASSERT_EQ (bounds.size(), buffers.size()) << entry.key;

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
                                const auto why = std::isfinite (sample) ? breach (bounds[k], sample) : "not finite";
                                if (why.empty())
                                    continue;

                                ++failingCases;
                                failures.emplace (entry.key.toStdString() + " output " + std::to_string (k),
                                                  entry.key.toStdString() + ", " + knobName (knobs) + ", "
                                                      + std::to_string ((int) rate) + " Hz, blocks of "
                                                      + std::to_string (block) + ": output buffer " + std::to_string (k)
                                                      + " is " + std::to_string (sample) + " at sample "
                                                      + std::to_string (start + i) + ", " + why);
                                failed = true;
                            }
                        }
                    }
                }
            }

            setKnobs (entry.parameters, Knobs::defaults);
        }
    }

    for (const auto& [output, first] : failures)
        ADD_FAILURE() << output << " fails, first: " << first;
    EXPECT_EQ (failingCases, 0);
}

} // namespace
