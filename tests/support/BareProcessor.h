#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tulvex::test
{

// A processor with no behaviour, to own a parameter state for modules built in isolation.
class BareProcessor : public juce::AudioProcessor
{
public:
    BareProcessor() : juce::AudioProcessor (BusesProperties()) {}

    const juce::String getName() const override { return "bare"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// A parameter state holding the given parameters (or none), owned with its processor.
struct BareState
{
    explicit BareState (juce::AudioProcessorValueTreeState::ParameterLayout layout = {}) :
        state (processor, nullptr, "PARAMS", std::move (layout))
    {
    }

    BareProcessor processor;
    juce::AudioProcessorValueTreeState state;
};

} // namespace tulvex::test
