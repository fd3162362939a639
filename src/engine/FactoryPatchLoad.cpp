// Factory patches as the live patch: the host's program changes and the library's factory rows.
// Message thread (a host program change from another thread is posted here).

#include "engine/HeldValueNotification.h"
#include "engine/TulvexProcessor.h"
#include "library/FactoryPatch.h"

#include <vector>

namespace
{
// Whether setting a parameter to `normalised` changes what it holds: each kind keeps the value
// setValue gives it (plain and snapped, or as given for a switch).
bool changesParameter (juce::RangedAudioParameter& parameter, float normalised)
{
    if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&parameter))
        return f->get() != f->convertFrom0to1 (normalised);
    if (auto* i = dynamic_cast<juce::AudioParameterInt*> (&parameter))
        return (float) i->get() != i->convertFrom0to1 (normalised);
    if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        return (float) c->getIndex() != c->convertFrom0to1 (normalised);
    return parameter.getValue() != normalised;
}
} // namespace

void TulvexProcessor::ProgramLoader::handleAsyncUpdate()
{
    // The index is taken under the lock: a host's restore that got there first has dropped it.
    const juce::ScopedLock state (owner.stateLock);
    if (const auto index = pendingIndex.exchange (-1); index >= 0)
        owner.loadFactoryPatch (index);
}

void TulvexProcessor::loadFactoryPatch (int index)
{
    const auto& patches = tulvex::factoryPatches();
    if (! juce::isPositiveAndBelow (index, (int) patches.size()))
        return;

    // The load writes the live tree: a host thread's save or restore waits for it.
    const juce::ScopedLock state (stateLock);

    // A load made here supersedes a program change still waiting to be loaded.
    programLoader.pendingIndex.store (-1);
    applyFactoryPatch (patches[(size_t) index], index);
}

void TulvexProcessor::applyFactoryPatch (const tulvex::FactoryPatch& patch, int programIndex)
{
    // 1. Every knob back to its default, then the patch's values in order (the last one of an id
    //    stays). Values are in the parameter's own units; ids that name no parameter are skipped.
    //    Worked out first and set once, and only where the knob moves: the host is sent no change
    //    that changes nothing (thousands per load otherwise, each swept and passed on).
    const auto& all = getParameters();
    std::vector<float> targets ((size_t) all.size(), -1.0f);
    for (auto* parameter : all)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            targets[(size_t) parameter->getParameterIndex()] = ranged->getDefaultValue();

    for (const auto& param : patch.params)
        if (auto* parameter = parameters.getParameter (param.id))
            targets[(size_t) parameter->getParameterIndex()] = parameter->convertTo0to1 (param.value);

    for (auto* parameter : all)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (const auto target = targets[(size_t) parameter->getParameterIndex()];
                changesParameter (*ranged, target))
                tulvex::setHeldValueNotifyingHost (*ranged, target);

    // 2. Rack and cables.
    if (patch.modules.empty())
    {
        // A starter-template row keeps the current rack size.
        initStarterCables (patch.templateType);
        setStarterRack (patch.templateType);
    }
    else
    {
        // Unknown keys, mismatched jacks and repeats are skipped; the list is installed in one swap.
        std::vector<tulvex::Cable> list;
        for (const auto& c : patch.cables)
            list.push_back ({ moduleIndexForKey (c.srcKey), c.srcPort, moduleIndexForKey (c.dstKey), c.dstPort, -1 });
        graph.replaceCables (list);

        setRackSize (patch.rackSize);

        std::vector<tulvex::RackEntry> entries;
        for (const auto& module : patch.modules)
            entries.push_back ({ module.key, module.slot });
        setRackModules (entries);

        writeCablesToState();
        notifyStateChanged();
    }

    // 3. Where the patch came from, its look and its tempo. These root properties are not
    //    notified on their own.
    auto& root = parameters.state;
    root.setProperty ("patchHints", false, nullptr);
    root.setProperty ("flowMode", 2, nullptr);
    root.setProperty ("flow", true, nullptr);
    root.setProperty ("theme", patch.theme, nullptr);
    root.setProperty ("cableway", patch.cableway, nullptr);

    currentProgram = programIndex;

    root.removeProperty ("libraryFile", nullptr);
    root.setProperty ("libraryCollection", "Factory / " + patch.category, nullptr);
    root.removeProperty ("generationNotice", nullptr);
    root.removeProperty ("patchName", nullptr);

    // A tempo of 0 names none; the tempo ratio then stays 1.
    root.setProperty ("generationTempo", patch.tempo, nullptr);
    ioBus.generationTempo.store (patch.tempo);

    root.removeProperty ("smartIdea", nullptr);
    root.removeProperty ("smartArrangement", nullptr);
    if (patch.description.isNotEmpty())
        root.setProperty ("smartIdea", patch.description, nullptr);

    root.removeProperty ("patchIdea", nullptr);

    resetAnimationTargets();
}
