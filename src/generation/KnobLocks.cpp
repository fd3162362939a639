/*
 * Keeps the process-wide set of animation-locked knob IDs and moves it to and from an instance's
 * "knobHeld" text. Restoring and the mode choice replace the whole set. Each change is written
 * back as the set's comma list, so the state tree holds the same IDs as the set.
 */
#include "generation/KnobLocks.h"

#include "engine/TulvexProcessor.h"
#include "generation/GenerationSettings.h"
#include "generation/KnobRules.h"

namespace tulvex
{

std::set<juce::String>& lockedKnobs()
{
    // A function-local static, built on first use and shared by every processor instance in the
    // process.
    static std::set<juce::String> ids;
    return ids;
}

bool knobIsFree (const juce::String& id)
{
    return lockedKnobs().count (id) == 0;
}

namespace
{
std::set<juce::String> nonEmptyPieces (const juce::String& list)
{
    std::set<juce::String> ids;
    // No quote characters are given, so every comma splits, and duplicates collapse in the set.
    for (const auto& piece : juce::StringArray::fromTokens (list, ",", ""))
        if (piece.isNotEmpty())
            ids.insert (piece);
    return ids;
}
} // namespace

void restoreKnobLocks (const juce::String& list)
{
    lockedKnobs() = nonEmptyPieces (list);
}

juce::String joinLockedKnobs()
{
    juce::StringArray ids;
    for (const auto& id : lockedKnobs())
        ids.add (id);
    return ids.joinIntoString (",");
}

void setLockedKnobsForMode (bool all, const juce::StringArray& ids)
{
    auto& locked = lockedKnobs();
    locked.clear();
    if (! all)
        for (const auto& id : ids)
            locked.insert (id);
}

std::set<juce::String> readKnobSet (const juce::ValueTree& root)
{
    return nonEmptyPieces (settings::readSetting (root, settings::knobHeld));
}

void applyKnobMode (TulvexProcessor& processor, const juce::String& mode)
{
    auto root = processor.parameters.state;
    if (mode != "custom")
    {
        // Mode "all" empties the set, and any other mode that is not custom locks every movable
        // knob ID.
        setLockedKnobsForMode (mode == "all", movableKnobIds (processor));
        settings::writeSetting (root, settings::knobHeld, joinLockedKnobs());
    }
    settings::writeSetting (root, settings::animKnobMode, mode);
}

void storeKnobLocks (TulvexProcessor& processor)
{
    // Both writes go in one performUndoable call, so a single undo restores the previous set and
    // mode together.
    processor.performUndoable ([&processor] {
        auto root = processor.parameters.state;
        settings::writeSetting (root, settings::knobHeld, joinLockedKnobs());
        settings::writeSetting (root, settings::animKnobMode, "custom");
    });
    processor.retargetAnimation();
}

} // namespace tulvex
