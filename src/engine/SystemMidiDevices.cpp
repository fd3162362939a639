/*
 * Lists the system's MIDI inputs and outputs through JUCE and opens them by identifier. Each
 * opened juce::MidiInput or juce::MidiOutput is wrapped in a port object that owns it and holds it
 * until the port is destroyed. Input ports only start and stop the device, because incoming
 * messages go straight to the callback given at open time. Output ports send each message at once.
 */
#include "engine/SystemMidiDevices.h"

namespace tulvex
{

namespace
{
class SystemInputPort : public MidiInputPort
{
public:
    explicit SystemInputPort (std::unique_ptr<juce::MidiInput> device) : input (std::move (device)) {}

    void start() override { input->start(); }
    void stop() override { input->stop(); }

private:
    std::unique_ptr<juce::MidiInput> input;
};

class SystemOutputPort : public MidiOutputPort
{
public:
    explicit SystemOutputPort (std::unique_ptr<juce::MidiOutput> device) : output (std::move (device)) {}

    void sendNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }
    void abortBlockedSends() override {}

private:
    std::unique_ptr<juce::MidiOutput> output;
};
} // namespace

juce::Array<juce::MidiDeviceInfo> SystemMidiDevices::inputDevices()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> SystemMidiDevices::outputDevices()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiInputPort> SystemMidiDevices::openInput (const juce::String& identifier,
                                                             juce::MidiInputCallback& callback)
{
    // openDevice yields null when the identifier names no device or the device cannot be opened,
    // and the caller then gets nullptr. JUCE keeps the callback's address, so the callback must
    // outlive the returned port.
    if (auto device = juce::MidiInput::openDevice (identifier, &callback))
        return std::make_unique<SystemInputPort> (std::move (device));
    return nullptr;
}

std::unique_ptr<MidiOutputPort> SystemMidiDevices::openOutput (const juce::String& identifier)
{
    if (auto device = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<SystemOutputPort> (std::move (device));
    return nullptr;
}

} // namespace tulvex
