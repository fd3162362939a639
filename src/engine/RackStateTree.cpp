// The rack-state tree "PARAMS" and the host state: taking and restoring the whole patch, and
// copying the engine's cables and loop events into the tree and back.

#include "engine/StateBlockWriter.h"
#include "engine/StateInput.h"
#include "engine/StateTextReader.h"
#include "engine/TulvexProcessor.h"
#include "generation/Animator.h"
#include "modules/MemoryCore.h"


namespace
{
bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}

// Same type, the same properties in the same order with values of the same kind and value, and
// no children: the two write the same XML.
bool sameFlatNode (const juce::ValueTree& a, const juce::ValueTree& b)
{
    if (a.getType() != b.getType() || a.getNumProperties() != b.getNumProperties() || a.getNumChildren() != 0
        || b.getNumChildren() != 0)
        return false;

    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName (i);
        if (name != b.getPropertyName (i))
            return false;

        const auto& x = a.getProperty (name);
        const auto& y = b.getProperty (name);
        if (x.isString() != y.isString() || x.isInt() != y.isInt() || ! x.equalsWithSameType (y))
            return false;
    }
    return true;
}

// Rewriting a list that did not change would only churn the tree and its listeners: the
// children are replaced only when they differ.
void replaceChildrenUnlessSame (juce::ValueTree parent, const std::vector<juce::ValueTree>& rows)
{
    auto same = parent.getNumChildren() == (int) rows.size();
    for (int i = 0; same && i < (int) rows.size(); ++i)
        same = sameFlatNode (rows[(size_t) i], parent.getChild (i));
    if (same)
        return;

    parent.removeAllChildren (nullptr);
    for (const auto& row : rows)
        parent.appendChild (row, nullptr);
}
} // namespace

//==============================================================================================
std::unique_ptr<juce::XmlElement> TulvexProcessor::createStateXml()
{
    return copyStateTree().createXml();
}

juce::ValueTree TulvexProcessor::copyStateTree()
{
    // The message thread keeps the live tree's CABLES, LOOPS and "preset" current as well; any
    // other thread writes them only into its copy.
    if (onMessageThread())
    {
        const juce::ScopedLock state (stateLock);
        writeCablesTo (parameters.state);
        writeLoopsTo (parameters.state);
        parameters.state.setProperty ("preset", currentProgram.load(), nullptr);
        return parameters.copyState();
    }

    // The message thread's timers (Morpher, Animator) write the live tree holding stateLock.
    juce::ValueTree copy;
    {
        const juce::ScopedLock state (stateLock);
        copy = parameters.copyState();
    }
    writeCablesTo (copy);
    writeLoopsTo (copy);
    copy.setProperty ("preset", currentProgram.load(), nullptr);
    return copy;
}

void TulvexProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    hostValueSync.hostStateCall();

    // On the message thread the live tree, brought up to date, is written as it is: copying the
    // whole tree first would cost more than writing it.
    if (onMessageThread())
    {
        const juce::ScopedLock state (stateLock);
        writeCablesTo (parameters.state);
        writeLoopsTo (parameters.state);
        parameters.state.setProperty ("preset", currentProgram.load(), nullptr);
        thread_local std::vector<std::pair<int, float>> values;
        if (parameterValuesToWrite (values))
        {
            tulvex::writeStateBlock (parameters.state, destData, values);
            return;
        }
    }

    tulvex::writeStateBlock (copyStateTree(), destData);
}

void TulvexProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const tulvex::HostValueSync::Restoring restoring (hostValueSync);

    const char* text = nullptr;
    size_t length = 0;
    if (! tulvex::stateBlockText (data, sizeInBytes, text, length))
        return;

    // A state taken is the host's latest word on every knob: a program change still waiting to
    // be loaded and a program slot or morph the Morpher has not finished are dropped with it.
    // Their loads take the state lock too, so none lands between the restore and the drop. The
    // host is then kept from sending back values the restore superseded.
    const auto restoreDroppingEarlierLoads = [this] (const std::function<bool()>& restore) {
        const juce::ScopedLock state (stateLock);
        if (! restore())
            return;
        programLoader.pendingIndex.store (-1);
        cancelMorph();
        hostValueSync.restored();
    };

    // Our own states are read by our own reader; anything it does not take (a hand-edited or
    // foreign state) goes through JUCE's parser as before.
    // Each thread keeps its document, whose buffers then stay allocated from one restore to the
    // next.
    thread_local tulvex::StateTextDocument document;
    if (tulvex::readStateText (text, length, document, tulvex::maxStateNesting))
    {
        restoreDroppingEarlierLoads ([this] { return restoreStateDocument (document); });
        return;
    }

    if (auto xml = tulvex::readStateBlock (data, sizeInBytes))
        restoreDroppingEarlierLoads ([this, &xml] { return restoreStateXml (*xml); });
}

bool TulvexProcessor::restoreStateXml (const juce::XmlElement& xml)
{
    if (! xml.getTagName().equalsIgnoreCase ("PARAMS"))
        return false;

    // Everything that can refuse the state is checked before anything changes. The root name is
    // accepted in any case; the live tree keeps its own type.
    auto root = tulvex::stateTreeFromXml (xml, parameters.state.getType());
    if (! root.isValid())
        return false;

    restoreStateTree (root);
    return true;
}

bool TulvexProcessor::restoreStateDocument (const tulvex::StateTextDocument& document)
{
    const auto& name = document.root().name;
    if (! juce::String::fromUTF8 (name.data(), (int) name.size()).equalsIgnoreCase ("PARAMS"))
        return false;

    // On the message thread a state of the live tree's shape is laid over it in place; the
    // restore from a host thread swaps the whole tree, under the parameter state's own lock.
    if (onMessageThread() && restoreStateInPlace (document))
        return true;

    restoreStateTree (tulvex::stateTreeFromDocument (document, parameters.state.getType()));
    return true;
}

void TulvexProcessor::restoreStateTree (juce::ValueTree root)
{
    // A host may restore from its own thread: the message thread's readers wait or skip a tick
    // until the whole state is in place.
    const juce::ScopedLock state (stateLock);

    stopPreview();

    const auto values = prepareParameterInput (root);
    tulvex::clampCabinetInput (root);

    parameters.replaceState (root);
    settleParameterValues (values);
    finishStateRestore();
}

// The steps after the parameters: tempo, Animator, program, cables, rack, loops. Called with
// stateLock held.
void TulvexProcessor::finishStateRestore()
{
    if (const auto tempo = tulvex::readFiniteNumber (parameters.state.getProperty ("generationTempo", 0.0)))
        ioBus.generationTempo.store ((float) *tempo);

    if (! (bool) parameters.state.getProperty ("animOn", false))
        releaseAnimator();

    const auto preset =
        tulvex::readWholeNumber (parameters.state.getProperty ("preset", currentProgram.load()), currentProgram.load());
    currentProgram = preset < 0 ? 0 : juce::jmin (preset, getNumPrograms() - 1);

    readCablesFromState();
    ensureCabinet();
    syncRackToEngine();
    readLoopsFromState();
    resetAnimationTargets();
    notifyRackChanged();
}

// Stops the Animator at once and deletes it. Off the message thread the deletion is posted
// there, so it never happens while the Animator's timer callback runs.
void TulvexProcessor::releaseAnimator()
{
    if (animator == nullptr)
        return;

    animator->stopTimer();
    if (onMessageThread())
    {
        animator.reset();
        return;
    }

    std::shared_ptr<Animator> released (std::move (animator));
    juce::MessageManager::callAsync ([released] {});
}

//==============================================================================================
void TulvexProcessor::writeCablesToState()
{
    writeCablesTo (parameters.state);
}

void TulvexProcessor::writeCablesTo (juce::ValueTree root) const
{
    static const juce::Identifier cablesType ("CABLES"), cableType ("CABLE"), sk ("sk"), sp ("sp"), dk ("dk"),
        dp ("dp"), colourSlot ("colourSlot");

    struct Row
    {
        juce::String sourceKey;
        int sourcePort;
        juce::String destKey;
        int destPort, colour;
    };
    std::vector<Row> rows;
    for (const auto& cable : graph.getCables())
    {
        auto sourceKey = moduleKeyForIndex (cable.srcModule);
        auto destKey = moduleKeyForIndex (cable.dstModule);
        if (sourceKey.isNotEmpty() && destKey.isNotEmpty())
            rows.push_back ({ std::move (sourceKey), cable.srcPort, std::move (destKey), cable.dstPort,
                              tulvex::cableColourSlot (cable) });
    }

    // The rows are compared with the children in place: building them as trees only to find
    // them unchanged cost more than the comparison.
    auto cables = root.getOrCreateChildWithName (cablesType, nullptr);
    const auto sameAs = [&] (const juce::ValueTree& child, const Row& row) {
        const auto sameInt = [&] (int i, const juce::Identifier& name, int value) {
            const auto& v = child.getProperty (name);
            return child.getPropertyName (i) == name && v.isInt() && (int) v == value;
        };
        const auto sameString = [&] (int i, const juce::Identifier& name, const juce::String& value) {
            const auto& v = child.getProperty (name);
            return child.getPropertyName (i) == name && v.isString() && v.toString() == value;
        };
        return child.hasType (cableType) && child.getNumProperties() == 5 && child.getNumChildren() == 0
               && sameString (0, sk, row.sourceKey) && sameInt (1, sp, row.sourcePort)
               && sameString (2, dk, row.destKey) && sameInt (3, dp, row.destPort)
               && sameInt (4, colourSlot, row.colour);
    };

    auto same = cables.getNumChildren() == (int) rows.size();
    for (int i = 0; same && i < (int) rows.size(); ++i)
        same = sameAs (cables.getChild (i), rows[(size_t) i]);
    if (same)
        return;

    cables.removeAllChildren (nullptr);
    for (const auto& row : rows)
    {
        juce::ValueTree child (cableType);
        child.setProperty (sk, row.sourceKey, nullptr);
        child.setProperty (sp, row.sourcePort, nullptr);
        child.setProperty (dk, row.destKey, nullptr);
        child.setProperty (dp, row.destPort, nullptr);
        child.setProperty (colourSlot, row.colour, nullptr);
        cables.appendChild (child, nullptr);
    }
}

void TulvexProcessor::readCablesFromState()
{
    const auto cables = parameters.state.getChildWithName ("CABLES");
    if (! cables.isValid())
    {
        initDefaultCables();
        notifyStateChanged();
        return;
    }

    // Unknown keys are dropped here; the graph skips mismatched jacks and repeats and installs
    // the rest in one swap.
    static const juce::Identifier sk ("sk"), sp ("sp"), dk ("dk"), dp ("dp"), colourSlot ("colourSlot");
    std::vector<tulvex::Cable> list;
    list.reserve ((size_t) cables.getNumChildren());
    for (const auto& child : cables)
    {
        if (! child.hasProperty (sk))
            continue;

        const auto source = moduleIndexForKey (child[sk].toString());
        const auto dest = moduleIndexForKey (child[dk].toString());
        if (source < 0 || dest < 0)
            continue;

        list.push_back ({ source, tulvex::readWholeNumber (child[sp], 0), dest, tulvex::readWholeNumber (child[dp], 0),
                          child.hasProperty (colourSlot) ? tulvex::readWholeNumber (child[colourSlot], 0) : -1 });
    }

    const auto installed = graph.replaceCables (list);

    if (installed == 0 && cables.getNumChildren() > 0)
        initDefaultCables();

    notifyStateChanged();
}

//==============================================================================================
juce::String TulvexProcessor::loopEventsToText (const tulvex::MemoryCore& recorder)
{
    return recorder.eventsToText();
}

void TulvexProcessor::writeLoopsToState()
{
    writeLoopsTo (parameters.state);
}

void TulvexProcessor::writeLoopsTo (juce::ValueTree root) const
{
    static const juce::Identifier loopsType ("LOOPS"), loopType ("LOOP"), keyName ("key"), eventsName ("ev");

    std::vector<juce::ValueTree> rows;
    for (size_t i = 0; i < modulePointers.loop.size(); ++i)
    {
        const auto* recorder = modulePointers.loop[i];
        if (recorder == nullptr)
            continue;

        const auto text = loopEventsToText (*recorder);
        if (text.isEmpty())
            continue;

        juce::ValueTree loop (loopType);
        loop.setProperty (keyName, loopKey ((int) i), nullptr);
        loop.setProperty (eventsName, text, nullptr);
        rows.push_back (loop);
    }

    replaceChildrenUnlessSame (root.getOrCreateChildWithName (loopsType, nullptr), rows);
}

void TulvexProcessor::readLoopsFromState()
{
    // The host's prepare resets the recorders under the same lock.
    const juce::ScopedLock edit (graph.editLock);

    for (auto* recorder : modulePointers.loop)
        if (recorder != nullptr)
            recorder->clearLoop();

    const auto loops = parameters.state.getChildWithName ("LOOPS");
    for (const auto& child : loops)
    {
        const auto key = child["key"].toString();
        for (size_t i = 0; i < modulePointers.loop.size(); ++i)
            if (auto* recorder = modulePointers.loop[i]; recorder != nullptr && loopKey ((int) i) == key)
                recorder->setEventsFromText (child["ev"].toString());
    }
}
