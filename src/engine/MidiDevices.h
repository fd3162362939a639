#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <memory>

namespace tulvex
{

// An open MIDI input device. Delivers to the callback it was opened with, on the system's MIDI
// thread, between start and stop; never after it is destroyed.
class MidiInputPort
{
public:
    virtual ~MidiInputPort() = default;
    virtual void start() = 0;
    virtual void stop() = 0;
};

// An open MIDI output device. One thread at a time sends.
class MidiOutputPort
{
public:
    virtual ~MidiOutputPort() = default;

    // Sends at once. May wait only while the device cannot take the message, and never once
    // abortBlockedSends has been called.
    virtual void sendNow (const juce::MidiMessage& message) = 0;

    // Any thread: a send waiting on the device returns at once, and later ones do not wait, so a
    // thread that sends can always be stopped in bounded time.
    virtual void abortBlockedSends() = 0;
};

// Lists and opens the system's MIDI devices. Message thread and the connection thread (lists
// only).
class MidiDevices
{
public:
    virtual ~MidiDevices() = default;

    virtual juce::Array<juce::MidiDeviceInfo> inputDevices() = 0;
    virtual juce::Array<juce::MidiDeviceInfo> outputDevices() = 0;

    // Empty when no device has this identifier or it cannot be opened.
    virtual std::unique_ptr<MidiInputPort> openInput (const juce::String& identifier,
                                                      juce::MidiInputCallback& callback) = 0;
    virtual std::unique_ptr<MidiOutputPort> openOutput (const juce::String& identifier) = 0;
};

} // namespace tulvex
