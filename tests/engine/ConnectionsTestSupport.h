#pragma once

#include "support/Deadline.h"

#include <juce_osc/juce_osc.h>

#include <mutex>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tulvex::test
{

// A UDP port the system just handed out and that is free again, so parallel runs do not collide.
inline int freeUdpPort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0);
    return probe.getBoundPort();
}

// A plain UDP socket (no address reuse) holding a loopback port, so no one else can bind it.
struct PortHolder
{
    PortHolder()
    {
        handle = ::socket (AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_ANY);
        ::bind (handle, reinterpret_cast<sockaddr*> (&address), sizeof (address));
        socklen_t length = sizeof (address);
        ::getsockname (handle, reinterpret_cast<sockaddr*> (&address), &length);
        port = ntohs (address.sin_port);
    }

    ~PortHolder() { ::close (handle); }

    int handle = -1;
    int port = 0;
};

// An OSC receiver on a loopback port of its own (bound to port 0), recording every message with
// its arrival time.
class OscSink : private juce::OSCReceiver::Listener<juce::OSCReceiver::RealtimeCallback>
{
public:
    struct Received
    {
        juce::String address;
        juce::OSCArgument argument { 0 };
        int numArguments = 0;
    };

    OscSink()
    {
        socket.bindToPort (0, "127.0.0.1");
        receiver.addListener (this);
        receiver.connectToSocket (socket);
    }

    ~OscSink() override
    {
        receiver.disconnect();
        receiver.removeListener (this);
    }

    int port() const { return socket.getBoundPort(); }

    std::vector<Received> messages() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return received;
    }

    std::vector<Received> messagesTo (const juce::String& address) const
    {
        std::vector<Received> matching;
        for (const auto& m : messages())
            if (m.address == address)
                matching.push_back (m);
        return matching;
    }

private:
    void oscMessageReceived (const juce::OSCMessage& message) override
    {
        Received r;
        r.address = message.getAddressPattern().toString();
        r.numArguments = message.size();
        if (message.size() > 0)
            r.argument = message[0];

        const std::lock_guard<std::mutex> guard (lock);
        received.push_back (r);
    }

    void oscBundleReceived (const juce::OSCBundle&) override {}

    juce::DatagramSocket socket;
    juce::OSCReceiver receiver;
    mutable std::mutex lock;
    std::vector<Received> received;
};

} // namespace tulvex::test
