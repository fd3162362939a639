/*
 * Keeps every fake device list, open port and recorded send in one State guarded by a single
 * mutex, and shares it by shared_ptr with each port opened, so a port keeps the State alive even
 * after FakeMidiDevices is gone. play stamps a message and hands it, under that lock, to the first
 * open and started input port with the identifier. Output ports append their sends to State::sent,
 * which sentTo filters by identifier. While outputs are stuck, sendNow waits on the condition
 * variable and counts itself in hangingSends until it is unstuck or its port is aborted.
 */
#include "engine/FakeMidiDevices.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tulvex
{

class FakeInputPort;

struct FakeMidiDevices::State
{
    mutable std::mutex lock;
    // Notified when stuck changes, when a send starts hanging and on an abort; hanging sends and
    // waitForHangingSend wait on it.
    mutable std::condition_variable changed;
    juce::Array<juce::MidiDeviceInfo> inputs, outputs;
    // Each FakeInputPort adds itself here in its constructor and removes itself in its destructor,
    // both under the lock, so play only reaches live ports.
    std::vector<FakeInputPort*> openInputs;
    int openOutputs = 0;
    std::vector<std::pair<juce::String, juce::MidiMessage>> sent; // output identifier, message
    bool stuck = false;
    // How many sendNow calls are waiting on a stuck output right now.
    int hangingSends = 0;

    // Matches on identifier only; the device name plays no part.
    static bool lists (const juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
    {
        return std::any_of (devices.begin(), devices.end(),
                            [&] (const auto& info) { return info.identifier == identifier; });
    }
};

class FakeInputPort : public MidiInputPort
{
public:
    FakeInputPort (std::shared_ptr<FakeMidiDevices::State> s, juce::String id, juce::MidiInputCallback& cb) :
        state (std::move (s)), identifier (std::move (id)), callback (cb)
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        state->openInputs.push_back (this);
    }

    ~FakeInputPort() override
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        auto& open = state->openInputs;
        open.erase (std::remove (open.begin(), open.end(), this), open.end());
    }

    void start() override
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        started = true;
    }

    void stop() override
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        started = false;
    }

    // Called with the state's lock held, so the port can be neither stopped nor destroyed while
    // the callback runs.
    bool deliverLocked (const juce::String& id, const juce::MidiMessage& message)
    {
        // A stopped port, or one opened for another identifier, declines, so play goes on to the
        // next open port.
        if (! started || id != identifier)
            return false;
        callback.handleIncomingMidiMessage (nullptr, message);
        return true;
    }

private:
    std::shared_ptr<FakeMidiDevices::State> state;
    juce::String identifier;
    juce::MidiInputCallback& callback;
    bool started = false;
};

class FakeOutputPort : public MidiOutputPort
{
public:
    FakeOutputPort (std::shared_ptr<FakeMidiDevices::State> s, juce::String id) :
        state (std::move (s)), identifier (std::move (id))
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        ++state->openOutputs;
    }

    ~FakeOutputPort() override
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        --state->openOutputs;
    }

    void sendNow (const juce::MidiMessage& message) override
    {
        std::unique_lock<std::mutex> guard (state->lock);
        // An aborted port never waits. Otherwise the send counts itself as hanging and wakes
        // waitForHangingSend before it blocks.
        if (state->stuck && ! aborted)
        {
            ++state->hangingSends;
            state->changed.notify_all();
            // The predicate is checked again on every wake, so another port's abort or another
            // hanging send does not release this one.
            state->changed.wait (guard, [this] { return ! state->stuck || aborted; });
            --state->hangingSends;
        }

        // Still stuck here means the wait ended through an abort, and the message is dropped. An
        // output removed from the list records nothing either, even though its port stays open.
        if (state->stuck || ! FakeMidiDevices::State::lists (state->outputs, identifier))
            return;
        state->sent.emplace_back (identifier, message);
    }

    void abortBlockedSends() override
    {
        const std::lock_guard<std::mutex> guard (state->lock);
        // aborted is never reset, so no later send on this port will block.
        aborted = true;
        state->changed.notify_all();
    }

private:
    std::shared_ptr<FakeMidiDevices::State> state;
    juce::String identifier;
    bool aborted = false; // guarded by the state's lock
};

//==============================================================================================
FakeMidiDevices::FakeMidiDevices() : state (std::make_shared<State>()) {}

FakeMidiDevices::~FakeMidiDevices() = default;

namespace
{
void addDevice (juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    // The name is "Fake " followed by the identifier. Adding an identifier twice lists it twice,
    // and removeDevice then drops every entry with it.
    devices.add ({ "Fake " + identifier, identifier });
}

void removeDevice (juce::Array<juce::MidiDeviceInfo>& devices, const juce::String& identifier)
{
    devices.removeIf ([&] (const auto& info) { return info.identifier == identifier; });
}
} // namespace

void FakeMidiDevices::addInput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    addDevice (state->inputs, identifier);
}

void FakeMidiDevices::removeInput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    removeDevice (state->inputs, identifier);
}

void FakeMidiDevices::addOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    addDevice (state->outputs, identifier);
}

void FakeMidiDevices::removeOutput (const juce::String& identifier)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    removeDevice (state->outputs, identifier);
}

bool FakeMidiDevices::play (const juce::String& inputIdentifier, juce::MidiMessage message)
{
    // The timestamp is set in seconds before the lock is taken, and it replaces any timestamp the
    // caller gave.
    message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);

    const std::lock_guard<std::mutex> guard (state->lock);
    if (! State::lists (state->inputs, inputIdentifier))
        return false;

    // Only the first accepting port gets the message, in the order the ports were opened.
    for (auto* port : state->openInputs)
        if (port->deliverLocked (inputIdentifier, message))
            return true;
    return false;
}

std::vector<juce::MidiMessage> FakeMidiDevices::sentTo (const juce::String& outputIdentifier) const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    std::vector<juce::MidiMessage> messages;
    for (const auto& [identifier, message] : state->sent)
        if (identifier == outputIdentifier)
            messages.push_back (message);
    return messages;
}

void FakeMidiDevices::setOutputsStuck (bool stuck)
{
    const std::lock_guard<std::mutex> guard (state->lock);
    state->stuck = stuck;
    state->changed.notify_all();
}

bool FakeMidiDevices::waitForHangingSend (int timeoutMs) const
{
    std::unique_lock<std::mutex> guard (state->lock);
    // Returns true at once if a send is already hanging; otherwise it checks the count after each
    // notify until the timeout.
    return state->changed.wait_for (guard, std::chrono::milliseconds (timeoutMs),
                                    [this] { return state->hangingSends > 0; });
}

int FakeMidiDevices::numOpenInputs() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return (int) state->openInputs.size();
}

int FakeMidiDevices::numOpenOutputs() const
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return state->openOutputs;
}

juce::Array<juce::MidiDeviceInfo> FakeMidiDevices::inputDevices()
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return state->inputs;
}

juce::Array<juce::MidiDeviceInfo> FakeMidiDevices::outputDevices()
{
    const std::lock_guard<std::mutex> guard (state->lock);
    return state->outputs;
}

std::unique_ptr<MidiInputPort> FakeMidiDevices::openInput (const juce::String& identifier,
                                                           juce::MidiInputCallback& callback)
{
    // An unlisted identifier gives nullptr. A new port starts stopped, so play delivers nothing to
    // it until start is called.
    if (! State::lists (inputDevices(), identifier))
        return nullptr;
    return std::make_unique<FakeInputPort> (state, identifier, callback);
}

std::unique_ptr<MidiOutputPort> FakeMidiDevices::openOutput (const juce::String& identifier)
{
    if (! State::lists (outputDevices(), identifier))
        return nullptr;
    // The port counts itself in openOutputs until it is destroyed.
    return std::make_unique<FakeOutputPort> (state, identifier);
}

} // namespace tulvex
