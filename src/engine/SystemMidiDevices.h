#pragma once

#include "engine/MidiDevices.h"

namespace tulvex
{

// The system's MIDI devices through JUCE (ALSA sequencer on Linux). JUCE's ALSA client is in
// non-blocking mode, so a send never waits and there is nothing to abort.
class SystemMidiDevices : public MidiDevices
{
public:
    juce::Array<juce::MidiDeviceInfo> inputDevices() override;
    juce::Array<juce::MidiDeviceInfo> outputDevices() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier,
                                              juce::MidiInputCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;
};

} // namespace tulvex
