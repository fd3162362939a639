// Cable and rack-membership edits of the processor. Each one changes the engine (under the
// graph's editLock, the final swap under its audioLock), rewrites the tree and notifies the
// editor. Message thread.

#include "engine/HeldValueNotification.h"
#include "engine/TulvexProcessor.h"
#include "modules/FlightComputer.h"
#include "modules/MemoryCore.h"

void TulvexProcessor::addCable (const tulvex::Cable& cable)
{
    if (! graph.addCable (cable))
        return;

    writeCablesToState();
    notifyStateChanged();
}

bool TulvexProcessor::moveCable (const tulvex::Cable& oldCable, const tulvex::Cable& newCable)
{
    if (! graph.replaceCable (oldCable, newCable))
        return false;

    writeCablesToState();
    notifyStateChanged();
    return true;
}

void TulvexProcessor::removeCable (const tulvex::Cable& cable)
{
    if (! graph.removeCable (cable))
        return;

    writeCablesToState();
    notifyStateChanged();
}

void TulvexProcessor::removeLatestCableAtPort (int moduleIndex, int portIndex, bool inputSide)
{
    {
        const juce::ScopedLock edit (graph.editLock);
        auto list = graph.getCables();

        // The newest cable at that jack is the last one in the list.
        for (auto it = list.rbegin(); it != list.rend(); ++it)
        {
            const auto atJack = inputSide ? (it->dstModule == moduleIndex && it->dstPort == portIndex)
                                          : (it->srcModule == moduleIndex && it->srcPort == portIndex);
            if (atJack)
            {
                list.erase (std::next (it).base());
                break;
            }
        }
        graph.setCables (std::move (list));
    }

    writeCablesToState();
    notifyStateChanged();
}

void TulvexProcessor::setCableColour (const tulvex::Cable& cable, int colourSlot)
{
    if ((uint32_t) colourSlot > 5u)
        return;

    {
        const juce::ScopedLock edit (graph.editLock);
        auto list = graph.getCables();
        const auto found =
            std::find_if (list.begin(), list.end(), [&] (const tulvex::Cable& c) { return c.sameEnds (cable); });
        if (found == list.end() || tulvex::cableColourSlot (*found) == colourSlot)
            return;

        found->colourSlot = colourSlot;
        graph.setCables (std::move (list));
    }

    writeCablesToState();
    notifyStateChanged();
}

void TulvexProcessor::removeModule (const juce::String& key)
{
    auto entries = getRackEntries();
    const auto racked = entries.size();
    entries.erase (
        std::remove_if (entries.begin(), entries.end(), [&] (const tulvex::RackEntry& e) { return e.key == key; }),
        entries.end());
    if (entries.size() == racked)
        return;

    if (const auto index = moduleIndexForKey (key); index >= 0)
    {
        auto dropped = false;
        {
            // The remaining cables keep their order and colours; one swap installs them.
            const juce::ScopedLock edit (graph.editLock);
            auto list = graph.getCables();
            const auto end = std::remove_if (list.begin(), list.end(), [index] (const tulvex::Cable& c) {
                return c.srcModule == index || c.dstModule == index;
            });
            dropped = end != list.end();
            if (dropped)
            {
                list.erase (end, list.end());
                graph.setCables (std::move (list));
            }
        }
        if (dropped)
            writeCablesToState();
    }

    setRackModules (entries);
    notifyStateChanged();
}

void TulvexProcessor::clearRack()
{
    {
        // The loop recorders too: the host's prepare resets them under the same lock.
        const juce::ScopedLock edit (graph.editLock);
        graph.setCables ({});

        for (auto* recorder : modulePointers.loop)
            if (recorder != nullptr)
                recorder->clearLoop();
    }

    // Parameters already at their default are left alone, so the host is not sent thousands of
    // changes that change nothing.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getValue() != ranged->getDefaultValue())
                tulvex::setHeldValueNotifyingHost (*ranged, ranged->getDefaultValue());

    writeCablesToState();
    ensureCabinet();
    parameters.state.getChildWithName ("CABINET").setProperty ("modules", "midi,out", nullptr);
    syncRackToEngine();
    resetModulesAfterClear();

    notifyRackChanged();
    resetAnimationTargets();
    notifyStateChanged();
}

// Module state is reset without stalling the audio thread: the modules that left the patch are
// prepared outside the audio lock (ModuleGraph::resetIdleModules); the always-active modules
// reset themselves at their next block: the Translator drops its held notes, every Flight
// Computer restarts its slot sequence.
void TulvexProcessor::resetModulesAfterClear()
{
    graph.resetIdleModules();

    for (auto* computer : modulePointers.prg)
        if (computer != nullptr)
            computer->resetRequest.store (true);
    ioBus.resetNotesRequest.store (true);
}
