#include "engine/OscReceiver.h"

#include "engine/OscPacketReader.h"

#include <sys/socket.h>
#include <vector>

namespace tulvex
{

namespace
{
constexpr int waitMs = 50;                // how soon the thread sees that it should stop
constexpr size_t largestDatagram = 65536; // above any UDP payload
} // namespace

OscReceiver::OscReceiver() : juce::Thread ("Vantorix OSC in") {}

OscReceiver::~OscReceiver()
{
    close();
}

bool OscReceiver::open (int port, Listener& newListener)
{
    close();

    auto newSocket = std::make_unique<juce::DatagramSocket> (false);
    if (! newSocket->bindToPort (port))
        return false;

    socket = std::move (newSocket);
    listener = &newListener;
    startThread();
    return true;
}

void OscReceiver::close()
{
    // The socket is released only once the thread has stopped using it, within one wait.
    stopThread (-1);
    socket.reset();
    listener = nullptr;
}

void OscReceiver::run()
{
    std::vector<char> buffer (largestDatagram);
    while (! threadShouldExit())
    {
        const auto ready = socket->waitUntilReady (true, waitMs);
        if (ready < 0 || threadShouldExit())
            return;
        if (ready == 0)
            continue;

        // recv, not DatagramSocket::read: an empty datagram reads as 0 bytes and still counts.
        const auto received = ::recv (socket->getRawSocketHandle(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (received < 0)
            continue; // nothing after all (another reader, or the socket is closing)

        const auto packet = readOscPacket (buffer.data(), (size_t) received);
        if (! packet.has_value())
            listener->oscPacketRefused();
        else if (packet->isMessage())
            listener->oscMessageReceived (packet->getMessage());
        else
            listener->oscBundleReceived (packet->getBundle());
    }
}

} // namespace tulvex
