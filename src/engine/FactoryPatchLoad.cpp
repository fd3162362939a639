// Factory patches as the live patch: the host's program changes and the library's factory rows.
// Message thread (a host program change from another thread is posted here).

#include "engine/TulvexProcessor.h"
#include "library/FactoryPatch.h"

void TulvexProcessor::ProgramLoader::handleAsyncUpdate()
{
    if (const auto index = pendingIndex.exchange (-1); index >= 0)
        owner.loadFactoryPatch (index);
}

void TulvexProcessor::loadFactoryPatch (int index)
{
    const auto& patches = tulvex::factoryPatches();
    if (! juce::isPositiveAndBelow (index, (int) patches.size()))
        return;

    // A load made here supersedes a program change still waiting to be loaded.
    programLoader.pendingIndex.store (-1);
    applyFactoryPatch (patches[(size_t) index], index);
}

void TulvexProcessor::applyFactoryPatch (const tulvex::FactoryPatch& patch, int programIndex)
{
    // 1. Every knob back to its default, then the patch's values in order (the last one of an id
    //    stays). Values are in the parameter's own units; ids that name no parameter are skipped.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue());

    for (const auto& param : patch.params)
        if (auto* parameter = parameters.getParameter (param.id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (param.value));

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
