#pragma once

#include "engine/IoBus.h"

#include <juce_core/juce_core.h>

namespace tulvex
{

// External MIDI devices and OSC, served by their own thread. A new processor keeps them closed;
// the thread is created with the processor and only started when connections are opened.
class Connections : private juce::Thread
{
public:
    explicit Connections (IoBus* bus);
    ~Connections() override;

    bool isThreadRunning() const { return juce::Thread::isThreadRunning(); }

private:
    void run() override;

    IoBus* ioBus = nullptr;
};

} // namespace tulvex
