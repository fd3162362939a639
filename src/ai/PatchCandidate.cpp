/*
 * Checks an AI patch reply and applies it to a scratch processor. applyPatchCandidate validates
 * the reply's fields, restores the before state, then clears the rack or only its cables when
 * asked. Next it applies the module rows and places modules in two passes, fixed slots first, then
 * slots marked -2 at the first free span. It sizes the case, checks the placement again against
 * that size, and applies the parameter and cable rows. The first problem returns its text for the
 * user; an empty result means the scratch processor holds the complete candidate.
 */
#include "ai/PatchCandidate.h"

#include "ai/JsonGuard.h"
#include "ai/ReplyExtraction.h"
#include "engine/HeldValueNotification.h"
#include "engine/TulvexProcessor.h"
#include "generation/Morpher.h"

#include <cmath>

namespace tulvex::ai
{
namespace
{
// A JSON integer of any size; the reader holds one wider than 64 bits at the 64-bit limit, so
// it stays outside every setting's range instead of wrapping into it.
bool isJsonInteger (const juce::var& value)
{
    return value.isInt() || value.isInt64();
}

// A JSON integer that an int holds: row fields are stored as ints.
bool isIntSized (const juce::var& value)
{
    if (! isJsonInteger (value))
        return false;
    // Widened to 64 bits before the comparison so an int64 value is not cut down first.
    const auto wide = (juce::int64) value;
    return wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max();
}

bool isJsonNumber (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

// Slots of a rack as free or taken; a module covers `width` spaces within one row of six.
class SlotMap
{
public:
    // A negative size gives an empty map, on which every fits check fails.
    explicit SlotMap (int size) : taken ((size_t) juce::jmax (0, size), 0) {}

    // The slot is compared with the rack before any sum: a slot near the int limit would wrap.
    bool fits (int slot, int width) const
    {
        // Example: with 12 slots and width 2, slot 10 passes the size test and slot 11 does not.
        return slot >= 0 && width >= 0 && slot <= (int) taken.size() - width && fitsInRow (slot, width);
    }

    bool isFree (int slot, int width) const
    {
        // Call only after fits: these indexes are not bounds-checked.
        for (int s = slot; s < slot + width; ++s)
            if (taken[(size_t) s] != 0)
                return false;
        return true;
    }

    void take (int slot, int width)
    {
        for (int s = slot; s < slot + width; ++s)
            taken[(size_t) s] = 1;
    }

    int size() const { return (int) taken.size(); }

private:
    std::vector<char> taken;
};

// Every entry with a fixed slot must fit and stay clear of the others; fills `slots`.
juce::String placeFixedEntries (const std::vector<RackEntry>& layout, SlotMap& slots)
{
    for (const auto& entry : layout)
    {
        // Negative slots are left for placeAutomaticEntries.
        if (entry.slot < 0)
            continue;

        const auto width = TulvexProcessor::moduleWidth (entry.key);
        if (! slots.fits (entry.slot, width))
            return "A module does not fit in the case: " + entry.key;
        if (! slots.isFree (entry.slot, width))
            return "Modules overlap in the case.";
        slots.take (entry.slot, width);
    }
    return {};
}

juce::String placeAutomaticEntries (std::vector<RackEntry>& layout, SlotMap& slots)
{
    for (auto& entry : layout)
    {
        // Only entries marked -2 are placed here, each at the lowest free span that fits, in
        // layout order, so earlier entries get lower slots.
        if (entry.slot != -2)
            continue;

        const auto width = TulvexProcessor::moduleWidth (entry.key);
        auto placed = false;
        for (int j = 0; j + width <= slots.size() && ! placed; ++j)
        {
            if (slots.fits (j, width) && slots.isFree (j, width))
            {
                slots.take (j, width);
                entry.slot = j;
                placed = true;
            }
        }
        // One module that finds no room fails the whole reply.
        if (! placed)
            return "The selected modules need more rack space. Try fewer modules.";
    }
    return {};
}

bool inLayout (const std::vector<RackEntry>& layout, const juce::String& key)
{
    return std::any_of (layout.begin(), layout.end(), [&] (const RackEntry& e) { return e.key == key; });
}

bool isWholeValued (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterChoice*> (&parameter) != nullptr
           || dynamic_cast<const juce::AudioParameterInt*> (&parameter) != nullptr
           || dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

void setPlainValue (juce::RangedAudioParameter& parameter, float value)
{
    tulvex::setHeldValueNotifyingHost (parameter, parameter.convertTo0to1 (value));
}

// Each row names a key and a slot: -1 removes the module, -2 asks for automatic placement, 0 and
// above fix the slot. Every key may appear once, and keys starting "prg" are refused.
juce::String applyModuleRows (TulvexProcessor& scratch, const juce::var& rows, std::vector<RackEntry>& layout)
{
    juce::StringArray seen;
    for (const auto& row : *rows.getArray())
    {
        const auto& keyValue = row["key"];
        const auto& slotValue = row["slot"];
        if (! keyValue.isString() || ! isIntSized (slotValue))
            return "Invalid module placement.";

        const auto key = keyValue.toString();
        const auto slot = (int) slotValue;
        if (scratch.moduleIndexForKey (key) < 0 || key.startsWith ("prg") || slot < -2 || seen.contains (key))
            return "Unknown or duplicate module: " + key;
        seen.add (key);

        // Any layout entry already holding this key is dropped first, so the row replaces it
        // rather than adding a second entry.
        layout.erase (std::remove_if (layout.begin(), layout.end(), [&] (const RackEntry& e) { return e.key == key; }),
                      layout.end());
        if (slot == -1)
            scratch.removeModule (key);
        else
            layout.push_back ({ key, slot });
    }
    return {};
}

juce::String applyParameterRows (TulvexProcessor& scratch, const juce::var& rows, const std::vector<RackEntry>& layout)
{
    juce::StringArray seen;
    for (const auto& row : *rows.getArray())
    {
        const auto id = row["id"].toString();
        // The id is looked up only when it is a string, so a number or object id fails as unknown.
        auto* parameter = row["id"].isString() ? scratch.parameters.getParameter (id) : nullptr;
        const auto& value = row["value"];
        // A control counts only when its module is in the layout as it stands after the module
        // rows.
        if (parameter == nullptr || ! isJsonNumber (value) || seen.contains (id) || id.startsWith ("prg")
            || ! inLayout (layout, scratch.moduleKeyForParameter (id)))
            return "Unknown, unracked or duplicate control: " + id;
        seen.add (id);

        const auto number = (double) value;
        const auto& range = parameter->getNormalisableRange();
        // The value is compared in plain units with the range ends; NaN and infinity are refused.
        if (! std::isfinite (number) || number < range.start || number > range.end)
            return "Control value is out of range: " + id;
        // Choice, int and bool controls take whole numbers only: 2.0 passes, 2.5 fails.
        if (isWholeValued (*parameter) && number != std::floor (number))
            return "Switch value must be a whole number: " + id;

        setPlainValue (*parameter, (float) number);
    }
    return {};
}

// Reads one cable row; an empty result means `cable` holds it.
juce::String readCableRow (TulvexProcessor& scratch, const juce::var& row, Cable& cable)
{
    // All five fields must be present, and the three numbers must fit an int.
    if (! row["source"].isString() || ! row["target"].isString() || ! isIntSized (row["output"])
        || ! isIntSized (row["input"]) || ! isIntSized (row["colour"]))
        return "Invalid cable data.";

    cable.srcModule = scratch.moduleIndexForKey (row["source"].toString());
    cable.dstModule = scratch.moduleIndexForKey (row["target"].toString());
    cable.srcPort = (int) row["output"];
    cable.dstPort = (int) row["input"];
    cable.colourSlot = (int) row["colour"];

    const auto* source = scratch.graph.getModule (cable.srcModule);
    const auto* target = scratch.graph.getModule (cable.dstModule);
    // Port indexes are range-checked before they are used; a module that getModule does not find
    // fails here too.
    const auto portsExist = source != nullptr && target != nullptr && cable.srcPort >= 0 && cable.dstPort >= 0
                            && cable.srcPort < (int) source->outputs.size()
                            && cable.dstPort < (int) target->inputs.size();
    // Both ends must be audio or both not audio, and the colour slot must be 0 to 5.
    if (! portsExist
        || (source->outputs[(size_t) cable.srcPort].kind == PortKind::audio)
               != (target->inputs[(size_t) cable.dstPort].kind == PortKind::audio)
        || cable.colourSlot < 0 || cable.colourSlot > 5)
        return "Invalid cable ports or incompatible signal types.";

    return {};
}

juce::String applyCableRows (TulvexProcessor& scratch, const juce::var& reply, const std::vector<RackEntry>& layout)
{
    // Removals run before additions, so a reply can remove a cable and add it again. Removed
    // cables are checked for valid ports only, not for rack membership.
    for (const auto& row : *reply["removeCables"].getArray())
    {
        Cable cable;
        if (auto error = readCableRow (scratch, row, cable); error.isNotEmpty())
            return error;
        scratch.removeCable (cable);
    }

    for (const auto& row : *reply["addCables"].getArray())
    {
        Cable cable;
        if (auto error = readCableRow (scratch, row, cable); error.isNotEmpty())
            return error;

        if (! inLayout (layout, row["source"].toString()) || ! inLayout (layout, row["target"].toString()))
            return "Cable refers to a module outside the rack.";

        // Checked against the graph as it stands, with cables from earlier rows included, so a
        // cable repeated in addCables is refused.
        const auto cables = scratch.graph.getCables();
        if (std::any_of (cables.begin(), cables.end(), [&] (const Cable& c) { return c.sameEnds (cable); }))
            return "Duplicate cable in the proposed patch.";

        scratch.addCable (cable);
    }
    return {};
}

void writeFinalState (TulvexProcessor& scratch, const juce::var& reply)
{
    auto root = scratch.parameters.state;
    root.setProperty ("patchName", reply["name"].toString().trim(), nullptr);
    // The library attributes are dropped, so the candidate is no longer tied to the file it was
    // loaded from.
    root.removeProperty ("libraryFile", nullptr);
    root.removeProperty ("libraryCollection", nullptr);
    // -1 keeps the current finish and cable style; both values were range-checked before this
    // point.
    if ((int) reply["theme"] >= 0)
        root.setProperty ("theme", (int) reply["theme"], nullptr);
    if ((int) reply["cableTheme"] >= 0)
        root.setProperty ("cableway", (int) reply["cableTheme"], nullptr);

    // Program slots would swap the candidate for a stored patch during the audition.
    for (int i = 0; i < 24; ++i)
        if (auto* run = scratch.parameters.getParameter (TulvexProcessor::prgKey (i) + ".run"))
            setPlainValue (*run, 0.0f);
}
} // namespace

juce::String applyPatchCandidate (TulvexProcessor& scratch, const juce::XmlElement& before, const juce::var& reply,
                                  bool fresh, bool keepRack)
{
    // The cheap shape checks run before anything touches the scratch processor.
    if (! isJsonObject (reply))
        return "Codex did not return a patch object.";

    for (const auto* name : { "basePreset", "caseSize", "theme", "cableTheme" })
        if (! isJsonInteger (reply[name]))
            return juce::String ("Invalid numeric setting: ") + name;

    // Each of the four tables must be an array of at most mostRowsPerTable rows.
    for (const auto* name : { "modules", "parameters", "removeCables", "addCables" })
        if (const auto* rows = reply[name].getArray(); rows == nullptr || rows->size() > mostRowsPerTable)
            return "Invalid or oversized patch edits.";

    const auto& name = reply["name"];
    const auto& summary = reply["summary"];
    // The name must not be blank once trimmed, while its length limit counts the untrimmed text.
    if (! name.isString() || name.toString().trim().isEmpty() || name.toString().length() > longestPatchName
        || ! summary.isString() || summary.toString().length() > longestSummary || ! reply["midiRequired"].isBool())
        return "Missing patch name or description.";

    const auto currentRack = fresh && keepRack;
    // The settings are compared as 64-bit integers, so one beyond an int's range is out of range.
    const auto basePreset = (juce::int64) reply["basePreset"];
    // A fresh patch built from an empty rack expects -2; keeping the current rack, or editing the
    // current patch, expects -1.
    if (basePreset != (fresh && ! currentRack ? -2 : -1))
        return "The response selected an invalid starting patch.";

    // Animation and the morpher are stopped after the restore so neither keeps changing the
    // scratch state while it is edited and auditioned.
    scratch.restoreStateXml (before);
    scratch.setAnimating (false);
    if (scratch.morpher != nullptr)
    {
        scratch.morpher->stopTimer();
        scratch.morpher.reset();
    }

    const auto caseSize = (juce::int64) reply["caseSize"];
    if (currentRack)
    {
        // Keeping the rack allows no module rows and a case size of 0 or the current size. The
        // cables are cleared under the edit lock, so the reply's cable rows rebuild the patching.
        if (! reply["modules"].getArray()->isEmpty() || (caseSize != 0 && caseSize != scratch.getRackSize()))
            return "Use current rack must preserve all modules, positions and case size.";

        const juce::ScopedLock edit (scratch.graph.editLock);
        scratch.graph.setCables ({});
    }

    if (basePreset == -2)
    {
        // Starting empty at the largest size gives automatic placement the most room; a case size
        // of 0 shrinks the case further down.
        scratch.clearRack();
        scratch.setRackSize (largestRackSize);
        scratch.setRackModules ({});
    }

    const auto theme = (juce::int64) reply["theme"];
    const auto cableTheme = (juce::int64) reply["cableTheme"];
    // 0 keeps the size; any other value must be even and within the rack limits. Themes run from
    // -1 to 16 and cable styles from -1 to 6.
    const auto sizeOk =
        caseSize == 0 || (caseSize % 2 == 0 && caseSize >= smallestRackSize && caseSize <= largestRackSize);
    if (! sizeOk || theme < -1 || theme > 16 || cableTheme < -1 || cableTheme > 6)
        return "Case size or appearance is outside supported values.";
    if (caseSize != 0)
        scratch.setRackSize ((int) caseSize);

    // The layout starts from the rack as restored and is changed only by the module rows.
    auto layout = scratch.getRackEntries();
    if (auto error = applyModuleRows (scratch, reply["modules"], layout); error.isNotEmpty())
        return error;

    {
        // This first pass fills the automatic slots at the size in force now.
        SlotMap slots (scratch.getRackSize());
        if (auto error = placeFixedEntries (layout, slots); error.isNotEmpty())
            return error;
        if (auto error = placeAutomaticEntries (layout, slots); error.isNotEmpty())
            return error;
    }

    // The case shrinks to the furthest slot end, at least the smallest size, rounded up to even.
    // Example: a module at slot 10 with width 3 ends at 13, giving size 14.
    if (fresh && ! currentRack && caseSize == 0)
    {
        auto size = smallestRackSize;
        for (const auto& entry : layout)
            size = juce::jmax (size, entry.slot + TulvexProcessor::moduleWidth (entry.key));
        scratch.setRackSize (size + size % 2);
    }

    {
        // The second pass checks the placement against the size actually set; any entry still
        // without a slot fails.
        SlotMap slots (scratch.getRackSize());
        for (const auto& entry : layout)
            if (entry.slot < 0)
                return "A module does not fit in the case: " + entry.key;
        if (auto error = placeFixedEntries (layout, slots); error.isNotEmpty())
            return error;
    }

    if (! inLayout (layout, "out"))
        return "The patch needs The Bridge output module.";

    scratch.setRackModules (layout);

    if (auto error = applyParameterRows (scratch, reply["parameters"], layout); error.isNotEmpty())
        return error;
    if (auto error = applyCableRows (scratch, reply, layout); error.isNotEmpty())
        return error;

    // Every cable in the graph is checked, cables kept from the before state included, in case
    // their module left the rack.
    const auto cables = scratch.graph.getCables();
    for (const auto& cable : cables)
        if (! inLayout (layout, scratch.moduleKeyForIndex (cable.srcModule))
            || ! inLayout (layout, scratch.moduleKeyForIndex (cable.dstModule)))
            return "The patch contains a cable to an unracked module.";

    // The cable limit applies to the final graph, after removals and additions.
    if ((int) cables.size() > mostCandidateCables)
        return "The patch has too many cables.";

    // Reached only when every check passed, so a failed reply never receives the new name, theme
    // or program-slot changes.
    writeFinalState (scratch, reply);
    return {};
}

} // namespace tulvex::ai
