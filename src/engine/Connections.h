#pragma once

#include "engine/IoBus.h"
#include "engine/MidiDevices.h"
#include "engine/OscReceiver.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_osc/juce_osc.h>
#include <atomic>
#include <functional>
#include <memory>

namespace tulvex
{

// One external MIDI input, one external MIDI output and OSC over UDP, beside the host's own MIDI.
// Everything received goes into the IoBus; everything sent comes out of the IoBus queues the
// Translator fills. The thread "Vantorix connections" drains those queues every 5 ms and checks
// once a second that the open devices still exist. A new processor keeps everything closed until
// the connection panel applies its settings.
class Connections : public juce::MidiInputCallback, private OscReceiver::Listener, private juce::Thread
{
public:
    static constexpr int cycleMs = 5;
    static constexpr int deviceCheckCycles = 200; // about once a second
    static constexpr int cvSendCycles = 4;        // OSC CV values every fourth cycle
    static constexpr int maxMidiOutPerCycle = 1024;
    static constexpr int maxOscOutPerCycle = 256;
    static constexpr int maxBundleElements = 256; // shared by a whole received bundle tree
    static constexpr int maxBundleDepth = 5;      // nested bundles at this depth are refused

    // devices: the system's MIDI devices unless a test gives its own. oscClockMs: the clock of the
    // OSC rate window in milliseconds, JUCE's millisecond counter unless a test gives its own.
    explicit Connections (IoBus* bus, std::unique_ptr<MidiDevices> devices = nullptr,
                          std::function<uint32_t()> oscClockMs = nullptr);
    ~Connections() override;

    // Message thread. Closes everything, then opens what is asked for: a MIDI input and output
    // by device identifier (empty = none), and when osc is set a receiver on receivePort (all
    // interfaces) and a sender to host:sendPort. Returns the problem text, empty when everything
    // asked for is open; what could be opened stays open.
    juce::String open (const juce::String& inputDeviceIdentifier, const juce::String& outputDeviceIdentifier, bool osc,
                       int receivePort, const juce::String& host, int sendPort);

    // Message thread. Stops the thread, silences and closes the devices and OSC. Bounded in time:
    // a send hanging on a device is aborted first.
    void close();

    // Message thread: one line for the connection panel.
    juce::String statusText() const;

    // Message thread: All Notes Off and All Sound Off on channels 1..16 of the open MIDI output.
    // While the connection thread runs (it alone then uses the output) this asks it to do so.
    void silenceMidiOutput();

    static bool containsDevice (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier);

    bool isThreadRunning() const { return juce::Thread::isThreadRunning(); }

    // The system's MIDI thread: queues the message for the audio thread with the current input
    // generation. SysEx and Active Sensing are ignored, and so is everything once the input was
    // found to be lost.
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    // The OSC receiver's thread. A message passes the rate limit, the argument check and the
    // address match, or is only counted as refused. A bundle is walked with an element budget
    // shared by its whole tree; bundles at maxBundleDepth are refused.
    void handleOscMessage (const juce::OSCMessage& message);
    void handleOscBundle (const juce::OSCBundle& bundle, int depth, int& budget);

private:
    void oscMessageReceived (const juce::OSCMessage& message) override;
    void oscBundleReceived (const juce::OSCBundle& bundle) override;
    void oscPacketRefused() override;
    void run() override;

    void openOsc (int receivePort, const juce::String& host, int sendPort);
    void sendSilence();
    void checkDevices();
    void drainMidiOut();
    void drainOscOut();
    void sendCvValues();
    void walkBundleElements (const juce::OSCBundle& bundle, int depth, int& budget);

    IoBus* ioBus = nullptr; // not owned; outlives this
    std::unique_ptr<MidiDevices> devices;

    // Opened and destroyed on the message thread while the connection thread is stopped, so the
    // thread never sees a device being destroyed.
    std::unique_ptr<MidiInputPort> midiInput;
    std::unique_ptr<MidiOutputPort> midiOutput;
    OscReceiver oscReceiver;
    juce::OSCSender oscSender;
    std::unique_ptr<juce::DatagramSocket> oscSendSocket; // non-blocking, so a send never waits

    // Message thread, except as noted.
    juce::String inputDeviceId, outputDeviceId; // as last asked for; empty = none
    juce::String lastError;                     // problem text of the last open
    bool oscEnabled = false;                    // OSC asked for and its settings valid
    bool oscReceiving = false;
    bool oscSending = false; // also read by the connection thread, which runs only while it is fixed
    std::atomic<bool> inputLost { false }, outputLost { false }; // set by the connection thread

    // The OSC receiver's thread only.
    const std::function<uint32_t()> oscClock;
    uint32_t oscWindowStart = 0;
    int oscWindowCount = 0;
};

} // namespace tulvex
