#pragma once

#include <juce_core/juce_core.h>
#include <juce_osc/juce_osc.h>
#include <memory>

namespace tulvex
{

// The OSC receiver: a UDP port on all interfaces, read on its own thread ("Vantorix OSC in").
// Every datagram reaches the listener once, on that thread: as its message or bundle, or as
// refused when it is no OSC packet at all (empty and short datagrams included).
class OscInput : private juce::Thread
{
public:
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void oscPacketReceived (const juce::OSCBundle::Element& packet) = 0;
        virtual void oscPacketRefused() = 0;
    };

    OscInput();
    ~OscInput() override;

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
