#include "generation/Morpher.h"

#include "engine/StateInput.h"
#include "modules/FlightComputer.h"

TulvexProcessor::Morpher::Morpher (TulvexProcessor* owner) : processor (owner)
{
}

TulvexProcessor::Morpher::~Morpher()
{
    stopTimer();
    targetValues.clear();
    startValues.clear();
}

void TulvexProcessor::Morpher::startMorph (std::vector<Value> targets, double seconds)
{
    startValues.clear();
    for (const auto& target : targets)
        if (target.parameter != nullptr)
            startValues.push_back ({ target.parameter, target.parameter->getValue() });

    targetValues = std::move (targets);
    targetValues.erase (std::remove_if (targetValues.begin(), targetValues.end(),
                                        [] (const Value& v) { return v.parameter == nullptr; }),
                        targetValues.end());
    elapsed = 0.0;
    duration = seconds;
    running = true;
}

void TulvexProcessor::Morpher::timerCallback()
{
    // A host thread restoring the state holds the lock: this tick is skipped, and a slot change
    // is still seen at the next one.
    const juce::ScopedTryLock state (processor->stateLock);
    if (! state.isLocked())
        return;

    // Several slot changes between two ticks give one morph, to the latest slot.
    if (auto* computer = processor->modulePointers.prg[0])
    {
        const auto count = computer->slotChangeCount.load();
        if (count != lastSlotChangeCount)
        {
            lastSlotChangeCount = count;
            const auto slot = computer->slotDisplay.load();
            computer->loadedSlot.store (slot);
            loadSlot (slot);
            return;
        }
    }

    if (running)
        stepMorph();
}

void TulvexProcessor::Morpher::loadSlot (int slot)
{
    const auto text = processor->parameters.state.getProperty ("prgSlot" + juce::String (slot)).toString();
    const auto& parameters = processor->getParameters();

    // Where every knob is now: the glide starts here.
    std::vector<Value> before;
    before.reserve ((size_t) parameters.size());
    for (auto* parameter : parameters)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            before.push_back ({ ranged, ranged->getValue() });

    auto loaded = false;
    if (text.startsWith ("f:"))
    {
        const auto index = text.substring (2).getIntValue();
        if (juce::isPositiveAndBelow (index, processor->getNumPrograms()))
        {
            processor->loadFactoryPatch (index);
            loaded = true;
        }
    }
    else if (text.startsWith ("l:"))
    {
        const juce::File file (text.substring (2));
        if (file.existsAsFile())
            if (auto xml = tulvex::parseStateText (file.loadFileAsString()))
                loaded = processor->restoreStateXml (*xml);
    }

    if (! loaded)
        return;

    // The slot's knobs become the targets; the knobs go back to where they were and glide.
    std::vector<Value> targets;
    for (const auto& start : before)
    {
        const auto target = start.parameter->getValue();
        if (target != start.value)
        {
            targets.push_back ({ start.parameter, target });
            start.parameter->setValueNotifyingHost (start.value);
        }
    }

    auto* morphTime = processor->parameters.getRawParameterValue ("prgA.morph");
    startMorph (std::move (targets), morphTime != nullptr ? (double) morphTime->load() : 0.0);
}

void TulvexProcessor::Morpher::stepMorph()
{
    elapsed += 1.0 / 30.0;
    auto t = juce::jlimit (0.0, 1.0, elapsed / juce::jmax (duration, 0.001));
    const auto eased = (float) (t * t * (3.0 - 2.0 * t));

    for (size_t i = 0; i < targetValues.size() && i < startValues.size(); ++i)
    {
        auto* parameter = targetValues[i].parameter;
        const auto value = startValues[i].value + (targetValues[i].value - startValues[i].value) * eased;
        if (std::abs (value - parameter->getValue()) > 0.0005f)
            parameter->setValueNotifyingHost (value);
    }

    if (t >= 1.0)
        running = false;
}
