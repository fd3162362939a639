#include "engine/Connections.h"

namespace tulvex
{

Connections::Connections (IoBus* bus) : juce::Thread ("Vantorix connections"), ioBus (bus)
{
}

Connections::~Connections()
{
    // Bounded stop: the loop checks threadShouldExit at least every 5 ms.
    signalThreadShouldExit();
    notify();
    stopThread (2000);
}

void Connections::run()
{
    while (! threadShouldExit())
        wait (5);
}

} // namespace tulvex
