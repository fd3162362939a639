#include "modules/VoidChamber.h"

namespace tulvex
{

const ParameterRows& VoidChamber::parameterRows()
{
    static const ParameterRows rows {
        knobRow (".pre", "Pre-Delay", 0.0f, 0.25f, 0.02f),             // seconds
        knobRow (".size", "Size", 0.5f, 1.5f, 1.0f),                   // line-length factor
        knobRow (".decay", "Decay", 0.2f, 20.0f, 2.4f, 2.5f),          // seconds to -60 dB
        knobRow (".damp", "Damp", 1000.0f, 16000.0f, 5500.0f, 5000.0f), // Hz
        knobRow (".diff", "Diffusion", 0.0f, 0.7f, 0.55f),
        knobRow (".mod", "Mod", 0.0f, 1.0f, 0.35f),
        knobRow (".mix", "Mix", 0.0f, 1.0f, 1.0f),
    };
    return rows;
}

VoidChamber::VoidChamber (juce::AudioProcessorValueTreeState& state, const juce::String& key) : Module (key)
{
    addInput ("inL", PortKind::audio);
    addInput ("inR", PortKind::audio);
    addOutput ("outL", PortKind::audio);
    addOutput ("outR", PortKind::audio);

    preDelay = bindParameter (state, key + ".pre");
    size = bindParameter (state, key + ".size");
    decay = bindParameter (state, key + ".decay");
    damp = bindParameter (state, key + ".damp");
    diffusion = bindParameter (state, key + ".diff");
    modulation = bindParameter (state, key + ".mod");
    mix = bindParameter (state, key + ".mix");
}

void VoidChamber::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
