#pragma once

#include "engine/MidiDevices.h"

#include <memory>
#include <vector>

namespace tulvex
{

// MIDI devices in memory, for tests and headless runs: devices appear and disappear on request,
// inputs play what they are given, outputs record what they are sent and can be made to hang.
// Every member may be called from any thread.
class FakeMidiDevices : public MidiDevices
{
public:
    FakeMidiDevices();
    ~FakeMidiDevices() override;

    void addInput (const juce::String& identifier);
    void removeInput (const juce::String& identifier);
    void addOutput (const juce::String& identifier);
    void removeOutput (const juce::String& identifier);

    // Delivers the message to the callback of the open, started input with this identifier,
    // stamped now on the hi-res clock in seconds as the system's inputs stamp theirs. Returns
    // whether it was delivered (a listed device that is open and started).
    bool play (const juce::String& inputIdentifier, juce::MidiMessage message);

    // What the outputs with this identifier have sent, oldest first. A device that is no longer
    // listed receives nothing.
    std::vector<juce::MidiMessage> sentTo (const juce::String& outputIdentifier) const;

    // While stuck, every send waits until unstuck or aborted; an aborted send is lost.
    void setOutputsStuck (bool stuck);

    // Waits until a send is hanging on a stuck output; false after timeoutMs without one.
    bool waitForHangingSend (int timeoutMs) const;

    int numOpenInputs() const;
    int numOpenOutputs() const;

    juce::Array<juce::MidiDeviceInfo> inputDevices() override;
    juce::Array<juce::MidiDeviceInfo> outputDevices() override;
    std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier,
                                              juce::MidiInputCallback& callback) override;
    std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) override;

    struct State; // shared with the ports it opens

private:
    std::shared_ptr<State> state;
};

} // namespace tulvex
