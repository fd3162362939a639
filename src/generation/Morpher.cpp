/*
 * Runs program-slot morphing on a 30 Hz timer. Each tick tries the state lock, polls the program
 * computer's slot-change counter, and on a change loads that slot. loadSlot records every float
 * parameter's normalised value, loads a factory patch or library file (rolling one for an empty
 * slot), puts the "prg" parameters back, and reads the loaded values as targets. When the morph
 * time exceeds the instant threshold, it rewinds to the start values so stepMorph can ease toward
 * the targets tick by tick.
 */
#include "generation/Morpher.h"

#include "engine/HeldValueNotification.h"
#include "engine/StateInput.h"
#include "generation/GenerationSettings.h"
#include "generation/RandomDraw.h"
#include "library/FactoryPatch.h"
#include "library/LibraryFolders.h"
#include "library/PatchFiles.h"
#include "modules/FlightComputer.h"

namespace tulvex
{
// Example: rollCount 1, slot 2 gives 40503 + 1954 = 42457; the unsigned casts make the products
// wrap modulo 2^32 instead of overflowing a signed int.
int32_t morpherRollSeed (int rollCount, int slot)
{
    return (int32_t) ((uint32_t) rollCount * 40503u + (uint32_t) slot * 977u);
}

// Zero slope at both ends, so a morph starts and settles gently; t = 0.25 gives 2.5 × 0.0625 =
// 0.15625, and t = 0.5 gives 0.5.
double morphEase (double t)
{
    t = juce::jlimit (0.0, 1.0, t);
    return (3.0 - 2.0 * t) * t * t;
}
} // namespace tulvex

TulvexProcessor::Morpher::Morpher (TulvexProcessor* owner) : processor (*owner) {}

TulvexProcessor::Morpher::~Morpher()
{
    stopTimer();
}

void TulvexProcessor::Morpher::cancel()
{
    startValues.clear();
    targetValues.clear();
    active = false;
    // Taking the current counter as seen means a slot change already pending is not loaded by the
    // next tick.
    if (auto* computer = processor.programComputer())
        lastSlotChange = computer->slotChangeCount.load();
}

void TulvexProcessor::Morpher::timerCallback()
{
    // A host thread restoring the state holds the lock: this tick is skipped, and a slot change
    // is still seen at the next one.
    const juce::ScopedTryLock state (processor.stateLock);
    if (! state.isLocked())
        return;

    // Several slot changes between two ticks give one load, of the latest slot.
    if (auto* computer = processor.programComputer())
    {
        const auto count = computer->slotChangeCount.load();
        if (count != lastSlotChange)
        {
            lastSlotChange = count;
            const auto slot = computer->slotDisplay.load();
            computer->loadedSlot.exchange (slot);
            loadSlot (slot);
            // Loading takes the whole tick; the new morph's first step comes on the following
            // tick.
            return;
        }
    }

    if (active)
        stepMorph();
}

void TulvexProcessor::Morpher::stepMorph()
{
    // Time advances by a fixed 1/30 s per tick, not wall time, so late ticks stretch the morph;
    // jmax keeps a zero duration from dividing by zero, and at 1 s duration tick 15 gives t = 0.5.
    elapsed += 1.0 / timerHz;
    const auto t = juce::jlimit (0.0, 1.0, elapsed / juce::jmax (duration, 0.001));
    const auto s = (float) tulvex::morphEase (t);

    for (size_t i = 0; i < startValues.size() && i < targetValues.size(); ++i)
    {
        auto* parameter = startValues[i].first;
        const auto v = startValues[i].second + (targetValues[i].second - startValues[i].second) * s;
        // Changes under 0.0005 are skipped, which avoids host notifications for steps too small to
        // matter near the ends of the ease.
        if (std::abs (parameter->getValue() - v) > 0.0005f)
            tulvex::setHeldValueNotifyingHost (*parameter, v);
    }

    if (t >= 1.0)
        active = false;
}

juce::String TulvexProcessor::Morpher::rollSlot (int slot, int clampedSlot, int factoryCount)
{
    juce::StringArray files;
    for (const auto& folder : tulvex::libraryRoot())
        for (const auto& file : tulvex::listPatchFiles (folder))
            files.add (file.getFullPathName());

    // Incrementing first gives every roll its own seed, so rolling the same slot again draws
    // afresh.
    ++rollCount;
    juce::Random rng ((juce::int64) tulvex::morpherRollSeed (rollCount, slot));
    const auto k = tulvex::drawBelow (rng, factoryCount + files.size());
    // Indices cover factory patches first, then library files: with 20 factory patches and 5
    // files, k = 22 gives "l:" plus files[2].
    const auto source = k < factoryCount ? "f:" + juce::String (k) : "l:" + files[k - factoryCount];
    processor.setSlotSource (clampedSlot, source);
    return source;
}

bool TulvexProcessor::Morpher::loadLibrarySlot (const juce::File& file)
{
    auto& root = processor.parameters.state;

    // The slot sources in force stay; a patch file's own slots never replace them.
    std::vector<juce::var> sources;
    for (int i = 0; i < tulvex::settings::programSlotCount; ++i)
        sources.push_back (root.getProperty (tulvex::settings::programSlotKey (i)));

    const auto xml = tulvex::readPatchFile (file);
    if (xml == nullptr || ! processor.restoreStateXml (*xml))
        return false;

    // Entries that were void before the restore are removed again, so no slot key from the loaded
    // file remains.
    for (int i = 0; i < tulvex::settings::programSlotCount; ++i)
    {
        const auto key = tulvex::settings::programSlotKey (i);
        if (sources[(size_t) i].isVoid())
            processor.parameters.state.removeProperty (key, nullptr);
        else
            processor.parameters.state.setProperty (key, sources[(size_t) i], nullptr);
    }
    return true;
}

void TulvexProcessor::Morpher::loadSlot (int slot)
{
    startValues.clear();
    targetValues.clear();

    const auto n = (int) tulvex::factoryPatches().size();
    if (n == 0)
        return;

    // The clamped slot selects the key; the unclamped one still feeds the roll seed.
    const auto c = juce::jlimit (0, tulvex::settings::programSlotCount - 1, slot);
    auto source = processor.parameters.state.getProperty (tulvex::settings::programSlotKey (c)).toString();
    if (source.isEmpty())
        source = rollSlot (slot, c, n);

    std::vector<Value> kept; // the program computers' own settings
    for (auto* base : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (parameter == nullptr)
            continue;
        // "prg" parameters are recorded so they can be put back after the load; only float
        // parameters morph, so other kinds take the loaded patch's values at once.
        if (parameter->getParameterID().startsWith ("prg"))
            kept.push_back ({ parameter, parameter->getValue() });
        else if (dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
            startValues.push_back ({ parameter, parameter->getValue() });
    }

    if (source.startsWith ("l:"))
    {
        const auto path = source.substring (2);
        if (! juce::File::isAbsolutePath (path) || ! loadLibrarySlot (juce::File (path)))
        {
            processor.setSlotSource (c, {}); // rolls again on its next visit
            startValues.clear();
            active = false;
            return;
        }
    }
    else
    {
        // A missing or unreadable index reads as 0 and is clamped to the factory range, so "f:40"
        // with 12 patches loads patch 11.
        const auto k = juce::jlimit (0, n - 1, tulvex::readWholeNumber (source.substring (2), 0));
        processor.loadFactoryPatch (k);
    }

    // Restoring the kept values undoes anything the load changed in the program computers' own
    // settings.
    for (const auto& [parameter, value] : kept)
        tulvex::setHeldValueNotifyingHost (*parameter, value);

    for (const auto& [parameter, value] : startValues)
        targetValues.push_back ({ parameter, parameter->getValue() });

    auto* computer = processor.programComputer();
    auto* morphTime = computer != nullptr ? processor.parameters.getRawParameterValue (prgKey (0) + ".morph") : nullptr;
    duration = morphTime != nullptr ? (double) morphTime->load() : 0.0;

    // A longer morph rewinds each float parameter to its start value so the ease can carry it;
    // otherwise the loaded values stand as they are.
    if (duration > instantMorphSeconds)
    {
        for (const auto& [parameter, value] : startValues)
            tulvex::setHeldValueNotifyingHost (*parameter, value);
        elapsed = 0.0;
        active = true;
    }
    else
    {
        active = false;
    }
}
