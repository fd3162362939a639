#include "modules/Translator.h"

namespace tulvex
{

Translator::Translator (IoBus* bus)
    : Module ("translator"), ioBus (bus)
{
    addInput ("pitch", PortKind::cv);
    addInput ("gate", PortKind::gate);
    addInput ("velocity", PortKind::cv);
    addInput ("cc", PortKind::cv);
    addInput ("osc 1", PortKind::cv);
    addInput ("osc 2", PortKind::cv);
    addInput ("osc 3", PortKind::cv);
    addInput ("osc 4", PortKind::cv);
    addInput ("clock", PortKind::gate);
    addInput ("run", PortKind::gate);

    addOutput ("pitch", PortKind::cv);
    addOutput ("pulse", PortKind::gate);
    addOutput ("vel", PortKind::cv);
    addOutput ("cc", PortKind::cv);
    addOutput ("clock", PortKind::gate);
    addOutput ("run", PortKind::gate);
    addOutput ("osc 1", PortKind::cv);
    addOutput ("osc 2", PortKind::cv);
    addOutput ("osc 3", PortKind::cv);
    addOutput ("osc 4", PortKind::cv);

    heldNotes.reserve (128);
}

void Translator::prepare (double newSampleRate, int maxBlockSize)
{
    Module::prepare (newSampleRate, maxBlockSize);

    // The first block after a prepare resets the notes in both directions.
    if (ioBus != nullptr)
        ioBus->resetNotesRequest.store (true);

    clockTickCount = 0;
}

void Translator::resetNotes()
{
    const juce::SpinLock::ScopedLockType lock (noteLock);
    heldNotes.clear();
    gate = false;
    retrigger = false;
}

void Translator::process (int numSamples)
{
    // Silent until the signal path is built.
    clearOutputs (numSamples);
}

} // namespace tulvex
