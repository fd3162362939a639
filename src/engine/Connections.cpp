/*
 * Opens an external MIDI input and output and OSC over UDP, and moves data between them and the
 * IoBus. The message thread calls open and close. open always closes first, and each call bumps
 * inputGeneration, so entries queued under an older generation fail the tag checks in the audio
 * callback and in the drain loops. Incoming MIDI arrives on the system's MIDI thread and OSC on
 * the receiver's thread; both only write into IoBus queues, values and counters. The connection
 * thread loops in run: it checks devices, serves the flush and silence requests, drains the MIDI
 * and OSC queues, then sends CV values. close stops that thread before any device is destroyed.
 */
#include "engine/Connections.h"

#include "engine/OscProtocol.h"
#include "engine/SystemMidiDevices.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>

namespace tulvex
{

namespace
{
// The destination's IPv4 address as digits, or empty when the name does not resolve. Done once
// at open so the connection thread never waits on a name lookup.
juce::String resolveIPv4 (const juce::String& host)
{
    // Zero-initialised, so every field left unset means no restriction; only the family and socket
    // type narrow the lookup.
    addrinfo hints {};
    hints.ai_family = AF_INET; // JUCE's datagram sockets are IPv4
    hints.ai_socktype = SOCK_DGRAM;

    addrinfo* found = nullptr;
    // A failed lookup gives an empty string, which openOsc treats as an unavailable destination.
    if (getaddrinfo (host.toRawUTF8(), nullptr, &hints, &found) != 0 || found == nullptr)
        return {};

    // INET_ADDRSTRLEN holds the longest dotted IPv4 text plus its terminator.
    char text[INET_ADDRSTRLEN] {};
    // Only the first result is used; with the AF_INET hint its address is a sockaddr_in.
    const auto* address = reinterpret_cast<const sockaddr_in*> (found->ai_addr);
    const auto ok = inet_ntop (AF_INET, &address->sin_addr, text, sizeof (text)) != nullptr;
    // The text is already in the local buffer, so the lookup result can be freed before the string
    // is built.
    freeaddrinfo (found);
    return ok ? juce::String (text) : juce::String();
}

bool makeNonBlocking (int handle)
{
    // The current flags are read first so that O_NONBLOCK is added without clearing the others; a
    // failure of either fcntl call gives false.
    const auto flags = fcntl (handle, F_GETFL, 0);
    return flags >= 0 && fcntl (handle, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool isValidOscPort (int port)
{
    // Privileged ports are refused: 57120 passes, 80 and 0 fail.
    return port >= 1024 && port <= 65535;
}
} // namespace

// Nothing is opened or started here; a null devices or clock argument falls back to the system
// devices and JUCE's millisecond counter.
Connections::Connections (IoBus* bus, std::unique_ptr<MidiDevices> midiDevices, std::function<uint32_t()> oscClockMs) :
    juce::Thread ("Vantorix connections"), ioBus (bus),
    devices (midiDevices != nullptr ? std::move (midiDevices) : std::make_unique<SystemMidiDevices>()),
    oscClock (oscClockMs != nullptr ? std::move (oscClockMs) : [] { return juce::Time::getMillisecondCounter(); })
{
}

Connections::~Connections()
{
    // Stops the thread and releases devices and sockets before the members they use are destroyed.
    close();
}

//==============================================================================================
juce::String Connections::open (const juce::String& inputDeviceIdentifier, const juce::String& outputDeviceIdentifier,
                                bool osc, int receivePort, const juce::String& host, int sendPort)
{
    // Reopening with the same settings still goes through a full close, so the devices are
    // silenced and the thread restarts.
    close();
    ioBus->inputGeneration.fetch_add (1);

    lastError.clear();
    // The lost flags are cleared so that an Apply after reconnecting a device opens it again and
    // reports its state afresh.
    inputLost = false;
    outputLost = false;
    inputDeviceId = inputDeviceIdentifier;
    outputDeviceId = outputDeviceIdentifier;

    if (inputDeviceId.isNotEmpty())
    {
        // This object becomes the input's callback; the input is started only after it opened.
        midiInput = devices->openInput (inputDeviceId, *this);
        if (midiInput != nullptr)
            midiInput->start();
        else
            lastError << "MIDI input unavailable. ";
    }

    if (outputDeviceId.isNotEmpty())
    {
        midiOutput = devices->openOutput (outputDeviceId);
        if (midiOutput == nullptr)
            lastError << "MIDI output unavailable. ";
    }

    oscEnabled = osc;
    if (oscEnabled)
    {
        const auto trimmedHost = host.trim();
        // Both ports and a non-blank host are needed, otherwise OSC is switched off for this
        // session and nothing of it is opened.
        if (! isValidOscPort (receivePort) || ! isValidOscPort (sendPort) || trimmedHost.isEmpty())
        {
            lastError << juce::String (juce::CharPointer_UTF8 ("OSC needs ports 1024\xe2\x80\x93"
                                                               "65535 and a destination host. "));
            oscEnabled = false;
        }
        else
        {
            // openOsc can fail in part; oscEnabled stays set then and lastError carries the
            // reason.
            openOsc (receivePort, trimmedHost, sendPort);
        }
    }

    // The audio thread drops held notes on its next block, so notes started under the old settings
    // do not hang.
    ioBus->resetNotesRequest = true;

    // The thread is started only when it has a queue to drain or a sender to feed; receiving OSC
    // alone does not need it, since the receiver has its own thread.
    if (midiInput != nullptr || midiOutput != nullptr || oscSending)
    {
        ioBus->connectionsOpen = true;
        startThread();
    }

    // Can be non-empty while some connections are open, e.g. an output that opened beside a
    // missing input.
    return lastError;
}

void Connections::openOsc (int receivePort, const juce::String& host, int sendPort)
{
    oscReceiving = oscReceiver.open (receivePort, *this);

    const auto address = resolveIPv4 (host);
    // The socket is kept only if address, bind, non-blocking mode and connect all succeed;
    // otherwise it is destroyed at the end of this scope.
    auto socket = std::make_unique<juce::DatagramSocket> (true);
    if (address.isNotEmpty() && socket->bindToPort (0) && makeNonBlocking (socket->getRawSocketHandle())
        && oscSender.connectToSocket (*socket, address, sendPort))
    {
        // Moved into the member so it outlives the sender that was connected to it.
        oscSendSocket = std::move (socket);
        oscSending = true;
    }

    if (! oscReceiving)
        lastError << "OSC receive port unavailable. ";
    if (! oscSending)
        lastError << "OSC destination unavailable. ";
}

void Connections::close()
{
    // The flag is cleared and the generation bumped before the thread stops, so entries queued
    // from now on no longer match.
    ioBus->connectionsOpen = false;
    ioBus->inputGeneration.fetch_add (1);

    // Every step of a cycle is bounded: OSC goes out through a non-blocking socket, and a MIDI
    // send hanging on its device is aborted here, so the thread is back within one cycle.
    signalThreadShouldExit();
    // notify wakes the thread out of its wait, so it sees the exit request without finishing the
    // full cycle delay.
    notify();
    if (midiOutput != nullptr)
        midiOutput->abortBlockedSends();
    // Blocks until run has returned, so the devices below are touched by this thread alone.
    waitForThreadToExit (-1);

    if (midiInput != nullptr)
    {
        midiInput->stop();
        midiInput.reset();
    }

    oscReceiver.close();
    oscReceiving = false;

    // Silence goes out from the message thread now that the connection thread has stopped;
    // sendSilence skips an output marked lost.
    if (midiOutput != nullptr)
    {
        sendSilence();
        midiOutput.reset();
    }

    // The sender is disconnected before the socket it writes through is destroyed.
    oscSender.disconnect();
    oscSendSocket.reset();
    oscSending = false;
    oscEnabled = false;

    ioBus->resetNotesRequest = true;
    // OSC inputs drop to 0 V instead of holding their last received values.
    for (auto& value : ioBus->oscValues)
        value = 0.0f;
}

juce::String Connections::statusText() const
{
    // Order sets priority: a lost device outranks the open errors, which outrank the ready text.
    if (inputLost)
        return "MIDI input disconnected. Reconnect and Apply.";
    if (outputLost)
        return "MIDI output disconnected. Reconnect and Apply.";
    if (lastError.isNotEmpty())
        return lastError;
    if (midiInput != nullptr || midiOutput != nullptr || oscEnabled)
        return "MIDI / OSC ready";
    return "Connections off / host MIDI available";
}

void Connections::silenceMidiOutput()
{
    // The connection thread then handles the flag at the start of a cycle; notify cuts short its
    // current wait.
    if (isThreadRunning())
    {
        ioBus->silenceOutputRequest = true;
        notify();
        return;
    }
    sendSilence();
}

void Connections::sendSilence()
{
    // A lost device is no longer used.
    if (midiOutput == nullptr || outputLost)
        return;

    // 32 messages in all: All Notes Off and All Sound Off on each of the 16 channels.
    for (int channel = 1; channel <= 16; ++channel)
    {
        midiOutput->sendNow (juce::MidiMessage::allNotesOff (channel));
        midiOutput->sendNow (juce::MidiMessage::allSoundOff (channel));
    }
}

bool Connections::containsDevice (const juce::Array<juce::MidiDeviceInfo>& deviceList, const juce::String& identifier)
{
    for (const auto& info : deviceList)
        if (info.identifier == identifier)
            return true;
    return false;
}

//==============================================================================================
void Connections::handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message)
{
    // Once the input is marked lost, its remaining messages are not queued.
    if (inputLost || message.getRawDataSize() < 1)
        return;

    const auto status = message.getRawData()[0];
    if (status == 0xf0 || status == 0xfe) // SysEx, Active Sensing
        return;

    // The entry carries the current generation; the push fails when the queue is full.
    if (ioBus->midiIn.push (message, ioBus->inputGeneration.load()))
    {
        ioBus->midiInCount.fetch_add (1);
    }
    else
    {
        // Dropped: a note off may have been lost, so the held notes are reset.
        ioBus->dropCount.fetch_add (1);
        ioBus->resetNotesRequest = true;
    }
}

void Connections::oscMessageReceived (const juce::OSCMessage& message)
{
    handleOscMessage (message);
}

void Connections::oscBundleReceived (const juce::OSCBundle& bundle)
{
    // One budget per received top-level bundle, passed by reference through the whole tree: with
    // 300 elements, 256 are handled and the rest are refused.
    auto budget = maxBundleElements;
    walkBundleElements (bundle, 0, budget);
}

void Connections::oscPacketRefused()
{
    // A datagram that is no OSC packet, down to an empty one, is refused like a bad message.
    ioBus->oscRefusedCount.fetch_add (1);
}

void Connections::handleOscMessage (const juce::OSCMessage& message)
{
    // Counted as accepted only when the rate window admits it, it has one usable value and its
    // address names a CV or gate channel.
    auto accepted = false;

    // The window start and count belong to the receiver's thread alone, so they need no lock.
    if (admitOscMessage (oscClock(), oscWindowStart, oscWindowCount))
    {
        if (const auto value = oscSingleValue (message))
        {
            const auto address = parseOscAddress (message.getAddressPattern().toString());
            // Addresses number channels from 1, the arrays from 0.
            const auto index = (size_t) (address.channel - 1);

            if (address.target == OscTarget::cv)
            {
                ioBus->oscValues[index] = oscCvVolts (*value);
                accepted = true;
            }
            else if (address.target == OscTarget::gate)
            {
                ioBus->oscValues[index] = oscGateVolts (*value);
                // The gate count grows only for positive values, so a gate-off message changes the
                // volts but not the count.
                if (*value > 0.0f)
                    ioBus->oscGateCounts[index].fetch_add (1);
                accepted = true;
            }
        }
    }

    (accepted ? ioBus->oscInCount : ioBus->oscRefusedCount).fetch_add (1);
}

void Connections::handleOscBundle (const juce::OSCBundle& bundle, int depth, int& budget)
{
    // The top bundle is walked at depth 0; bundles at depths 1 to 4 are walked, one at depth 5 is
    // refused without looking inside.
    if (depth >= maxBundleDepth)
    {
        ioBus->oscRefusedCount.fetch_add (1);
        return;
    }
    walkBundleElements (bundle, depth, budget);
}

void Connections::walkBundleElements (const juce::OSCBundle& bundle, int depth, int& budget)
{
    // Every element uses one unit of budget, nested bundles included.
    for (const auto& element : bundle)
    {
        if (budget <= 0)
        {
            // Once the budget is spent each level still walking counts one refusal and stops, so a
            // deep tree adds one refusal per open level.
            ioBus->oscRefusedCount.fetch_add (1);
            return;
        }
        --budget;

        if (element.isMessage())
            handleOscMessage (element.getMessage());
        else if (element.isBundle())
            handleOscBundle (element.getBundle(), depth + 1, budget);
    }
}

//==============================================================================================
void Connections::run()
{
    // The cycle counter wraps harmlessly; the modulo checks only space out work: 200 cycles of 5
    // ms give about one device check a second, and every fourth cycle sends CV, about every 20 ms.
    for (uint32_t cycle = 0; ! threadShouldExit(); ++cycle)
    {
        // Cycle 0 checks at once, so a device already gone is noticed on start.
        if (cycle % deviceCheckCycles == 0)
            checkDevices();

        // exchange reads and clears the request in one step, so a request made after it is seen on
        // the next cycle.
        if (ioBus->flushMidiOutRequest.exchange (false))
            ioBus->midiOut.discardAll();
        if (ioBus->silenceOutputRequest.exchange (false))
            sendSilence();

        // The flush comes before the drain, so flushed entries are not sent.
        drainMidiOut();
        drainOscOut();
        if (oscSending && cycle % cvSendCycles == 0)
            sendCvValues();

        wait (cycleMs);
    }

    // The queues are emptied on exit so the next open starts without leftovers.
    ioBus->midiOut.discardAll();
    ioBus->oscOut.discardAll();
}

void Connections::checkDevices()
{
    // Each device is marked lost once; a lost device stays lost until the next open.
    if (midiInput != nullptr && ! inputLost && ! containsDevice (devices->inputDevices(), inputDeviceId))
    {
        inputLost = true;
        ioBus->resetNotesRequest = true;
    }

    if (midiOutput != nullptr && ! outputLost && ! containsDevice (devices->outputDevices(), outputDeviceId))
    {
        outputLost = true;
        ioBus->resetNotesRequest = true;
        ioBus->silenceOutputRequest = true;
    }
}

void Connections::drainMidiOut()
{
    // The generation is read once per drain, so a change mid-drain takes effect on the next cycle.
    const auto generation = ioBus->inputGeneration.load();
    MidiFifoEntry entry;

    // At most 1024 messages per cycle, and an exit request stops the drain early so close is not
    // held up.
    for (int i = 0; i < maxMidiOutPerCycle && ! threadShouldExit() && ioBus->midiOut.pop (entry); ++i)
    {
        // Stale or unsendable entries are still popped, so they are discarded rather than left in
        // the queue.
        if (entry.tag != generation || midiOutput == nullptr || outputLost)
            continue;

        // sendNow can block on the device; close aborts such a send through abortBlockedSends.
        midiOutput->sendNow (juce::MidiMessage (entry.data, entry.size, 0.0));
        ioBus->midiOutCount.fetch_add (1);
    }
}

void Connections::drainOscOut()
{
    const auto generation = ioBus->inputGeneration.load();
    MidiFifoEntry entry;

    for (int i = 0; i < maxOscOutPerCycle && ! threadShouldExit() && ioBus->oscOut.pop (entry); ++i)
    {
        // The Translator queues gate changes as controller messages: number = channel - 1.
        const auto channel = entry.data[1] + 1;
        // Skipped entries are consumed too; the queue only feeds OSC while a sender is open.
        if (! oscSending || entry.tag != generation || channel > IoBus::numOscChannels)
            continue;

        // A non-zero controller value means gate on, zero gate off.
        if (oscSender.send (makeOscGateMessage (channel, entry.data[2] != 0)))
            ioBus->oscOutCount.fetch_add (1);
    }
}

void Connections::sendCvValues()
{
    // Channel n reads cvOutValues[n - 1]; each successful send adds one to the OSC out count.
    for (int n = 1; n <= IoBus::numOscChannels; ++n)
        if (oscSender.send (makeOscCvMessage (n, ioBus->cvOutValues[(size_t) (n - 1)].load())))
            ioBus->oscOutCount.fetch_add (1);
}

} // namespace tulvex
