#pragma once

#include <juce_core/juce_core.h>
#include <juce_osc/juce_osc.h>
#include <memory>

namespace tulvex
{

// The OSC receiver: a UDP port on all interfaces, read on its own thread ("Vantorix OSC in").
// Every datagram reaches the listener once, on that thread: as its message or bundle, or as
// refused when it is no OSC packet at all. JUCE's own receiver drops datagrams shorter than four
// bytes without a word, so they could not be counted.
class OscReceiver : private juce::Thread
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void oscMessageReceived (const juce::OSCMessage& message) = 0;
        virtual void oscBundleReceived (const juce::OSCBundle& bundle) = 0;
        virtual void oscPacketRefused() = 0;
    };

    OscReceiver();
    ~OscReceiver() override;

    // Message thread. Closes what was open, then binds the port and starts reading; false when
    // the port cannot be had. The listener must outlive the open receiver.
    bool open (int port, Listener& listener);

    // Message thread. Stops the thread (within one of its 50 ms waits) and releases the port.
    void close();

private:
    void run() override;

    std::unique_ptr<juce::DatagramSocket> socket;
    Listener* listener = nullptr;
};

} // namespace tulvex
