#pragma once

#include "engine/MidiDevices.h"
#include "engine/TulvexProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace tulvex
{

// The MIDI and OSC connection panel: devices, channels, CC, clock and transport, the OSC network
// settings, Apply, Panic and a status line read once a second. Settings are stored in the rack
// state as "io*" properties (no undo) and take effect on Apply. Message thread only.
class ConnectionControls : public juce::Component, public juce::Timer
{
public:
    // deviceLister: where the device lists come from; the system's MIDI devices when null. Not
    // owned; it must outlive the panel.
    explicit ConnectionControls (TulvexProcessor& processor, MidiDevices* deviceLister = nullptr);
    ~ConnectionControls() override;

    // Reads the device lists again; rebuilds both menus when forced or when the set of devices
    // changed, keeping the current selection (the stored settings when forced).
    void refreshDevices (bool force);
    void applyConnections();
    void panic();
    void timerCallback() override;
    void resized() override;

    juce::Label title, inputLabel, outputLabel, channelLabel, portLabel, hostLabel, statusLabel, helpLabel;
    juce::ComboBox inputMenu, outputMenu, receiveChannelMenu, sendChannelMenu, ccMenu;
    juce::ToggleButton clockToggle { "Receive MIDI clock" }, transportToggle { "Receive transport" };
    juce::TextButton pairButton { "Pair Bluetooth MIDI" };
    juce::ToggleButton oscToggle { "Enable OSC on local network" };
    juce::TextEditor receivePortField, sendPortField, hostField;
    juce::TextButton applyButton { "Apply connections" }, panicButton { "Panic / notes off" };

    // The editor that opened the panel, when one did: once it is gone the processor may go too,
    // so the panel stops and closes its call-out box.
    void setOwner (juce::Component* editor);
    bool ownerGone() const;

    juce::Array<juce::MidiDeviceInfo> inputDevices, outputDevices; // as last offered in the menus
    juce::String deviceSignature;

private:
    static void fillDeviceMenu (juce::ComboBox& menu, const juce::Array<juce::MidiDeviceInfo>& devices,
                                const juce::String& wanted);
    static juce::String selectedIdentifier (const juce::ComboBox& menu,
                                            const juce::Array<juce::MidiDeviceInfo>& devices);

    TulvexProcessor& processor;
    juce::Component::SafePointer<juce::Component> owner;
    bool ownerWasSet = false;
    std::unique_ptr<MidiDevices> ownLister;
    MidiDevices* lister = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConnectionControls)
};

} // namespace tulvex
