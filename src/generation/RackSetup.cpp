/*
 * Builds or re-reads the rack for one generation run and seeds the starting parameter values of
 * its modules. collectRack resets the run's space flags and per-type lists from the processor's
 * rack size and entries, so placement through addModuleSet or fillRack depends on it having run
 * first. Every random choice comes from run.rng, so the order of the calls and of the draws inside
 * them fixes the result for a given seed. Modules are added only through tryPlaceModule, which may
 * substitute or refuse any type.
 */
#include "generation/RackSetup.h"

#include "engine/TulvexProcessor.h"
#include "generation/GenerationSettings.h"
#include "generation/PatchIdeas.h"
#include "generation/RackPlacement.h"
#include "generation/RandomDraw.h"
#include "generation/Shuffle.h"
#include "library/ModulePreset.h"

#include <cmath>

namespace tulvex
{

namespace
{
// cap stops fillRack once that many instances of the type are placed. weight is the type's
// starting number of lottery tickets, and each placed instance removes one ticket.
struct FillerRow
{
    const char* type;
    int cap;
    int weight;
};

// clang-format off
constexpr std::array<FillerRow, 22> fillerTable { {
    { "osc", 6, 5 }, { "tws", 3, 2 }, { "atl", 3, 3 }, { "pdx", 2, 2 }, { "cas", 2, 3 }, { "lpg", 3, 4 },
    { "env", 3, 4 }, { "flt", 3, 3 }, { "sou", 2, 3 }, { "pen", 2, 2 }, { "seq", 2, 2 }, { "mm", 2, 1 },
    { "rot", 2, 2 }, { "rtr", 1, 1 }, { "shf", 1, 1 }, { "spc", 1, 1 }, { "kbd", 1, 1 }, { "midi", 1, 1 },
    { "loop", 1, 1 }, { "dly", 2, 1 }, { "rev", 2, 1 }, { "mix", 1, 1 },
} };
// clang-format on

constexpr std::array<int, 8> transposeTable { -24, -12, -12, 0, 0, 0, 7, 12 };
constexpr int maxFillAdds = 64;

int placedCount (const RepatchRun& run, const juce::String& type)
{
    const auto found = run.rackedByType.find (type);
    return found == run.rackedByType.end() ? 0 : (int) found->second.size();
}

int usedSpaces (const RepatchRun& run)
{
    int used = 0;
    for (auto taken : run.spaceUsed)
        used += taken ? 1 : 0;
    return used;
}

// Any substituted type is discarded here, so callers learn only whether something was placed.
bool add (RepatchRun& run, const char* type)
{
    juce::String wanted (type);
    return tryPlaceModule (run, run.rng, wanted);
}

// First fit in `order` from space 0, keeping two-wide modules within a row; false when a module
// finds no place.
bool repack (std::vector<RackEntry>& order, int rackSize)
{
    // This uses its own space flags rather than run.spaceUsed. On failure `order` is left partly
    // rewritten, and the caller then discards it.
    std::vector<bool> used ((size_t) rackSize, false);
    for (auto& entry : order)
    {
        const auto width = moduleWidth (entry.key);
        if (width > rackSize)
            return false;

        auto placed = false;
        for (int s = 0; s + width <= rackSize && ! placed; ++s)
        {
            if (! fitsInRow (s, width))
                continue;
            auto free = true;
            for (int i = s; i < s + width; ++i)
                free = free && ! used[(size_t) i];
            if (! free)
                continue;
            for (int i = s; i < s + width; ++i)
                used[(size_t) i] = true;
            // The new slot is written into the copy, which replaces run.entries only when every
            // module fits.
            entry.slot = s;
            placed = true;
        }
        if (! placed)
            return false;
    }
    return true;
}

void writeSequencerStart (RepatchRun& run, juce::AudioProcessorValueTreeState& state, const juce::String& prefix,
                          float rateSpan, float rateLow, int stepSpan, int stages)
{
    auto& rng = run.rng;
    setParamChecked (run, state, prefix + ".run", 1.0f);
    setParamChecked (run, state, prefix + ".quant", 1.0f);
    // The draws run in this order: root, scale, rate, step count, then one value per stage.
    setParamChecked (run, state, prefix + ".root", (float) drawBelow (rng, 12));
    setParamChecked (run, state, prefix + ".scale", (float) drawBelow (rng, 16));
    setParamChecked (run, state, prefix + ".rate", rng.nextFloat() * rateSpan + rateLow);
    // The step count is 4 plus a draw: a span of 13 gives 4 to 16 for "seq", and a span of 9 gives
    // 4 to 12 for "rot". These match the 16 and 12 stages written below.
    setParamChecked (run, state, prefix + ".steps", (float) (drawBelow (rng, stepSpan) + 4));
    setParamChecked (run, state, prefix + ".gate", 0.0f);
    for (int n = 1; n <= stages; ++n)
    {
        // Each stage value is drawn from [0, 6).
        setParamChecked (run, state, prefix + ".s" + juce::String (n), rng.nextFloat() * 6.0f);
        setParamChecked (run, state, prefix + ".play" + juce::String (n), 1.0f);
    }
}
} // namespace

const juce::StringArray& rackTypeOrder()
{
    static const juce::StringArray order { "midi", "out", "osc",  "env", "lpg", "flt", "dly", "rev",
                                           "sou",  "pen", "mix",  "rtr", "tws", "shf", "rot", "spc",
                                           "seq",  "kbd", "loop", "atl", "pdx", "cas", "mm" };
    return order;
}

std::pair<juce::String, int> typeOfKey (const juce::String& key)
{
    for (const auto& type : rackTypeOrder())
        for (int i = 0; i < maxInstances (type); ++i)
            if (instanceKey (type, i) == key)
                return { type, i };
    return { {}, -1 };
}

void chooseRackSize (RepatchRun& run, TulvexProcessor& processor)
{
    const auto root = processor.parameters.state;
    // In repatch mode, or with the random size setting off, the rack size is left as it is.
    if (run.repatchMode || ! settings::readSetting (root, settings::randCaseSize))
        return;

    // Odd space counts round up to whole pairs, so the size is always even. A minimum of 9 and
    // maximum of 16 give halves 5 and 8 and sizes 10, 12, 14 or 16. Swapped settings give the same
    // range.
    const auto half = [] (int spaces) { return (spaces + 1) / 2; };
    const auto a = half (settings::readSetting (root, settings::randSizeMin));
    const auto b = half (settings::readSetting (root, settings::randSizeMax));
    const auto lo = juce::jmin (a, b), hi = juce::jmax (a, b);
    processor.setRackSize (2 * lo + 2 * drawBelow (run.rng, hi - lo + 1));
}

void collectRack (RepatchRun& run, TulvexProcessor& processor)
{
    const auto root = processor.parameters.state;
    // jmax keeps the rack at one space or more.
    run.resetRack (juce::jmax (1, processor.getRackSize()));

    if (run.repatchMode)
    {
        run.entries = processor.getRackEntries();
        if (settings::readSetting (root, settings::rpReorder))
        {
            // The reorder works on a copy, so a failed repack keeps the existing layout.
            auto order = run.entries;
            if (settings::readSetting (root, settings::rpFlowOrder))
                sortByFlow (order);
            else
                shuffleInPlace (run.rng, order);
            if (repack (order, run.rackSize))
                run.entries = order;
        }
    }

    for (const auto& entry : run.entries)
    {
        const auto width = moduleWidth (entry.key);
        // Slots outside the rack mark nothing.
        for (int s = entry.slot; s < entry.slot + width; ++s)
            if (s >= 0 && s < run.rackSize)
                run.spaceUsed[(size_t) s] = true;

        const auto [type, instance] = typeOfKey (entry.key);
        // A key that typeOfKey cannot match still takes its spaces but is not counted under any
        // type.
        if (instance >= 0)
            run.rackedByType[type].push_back (instance);
    }
}

void addModuleSet (RepatchRun& run)
{
    const auto size = run.rackSize;
    // The order matters: earlier types take space first, and the per-type caps then count whatever
    // was placed.
    if (run.melodicDir)
        for (const auto* type : { "osc", "out", "rot", "env", "lpg" })
            add (run, type);
    else if (run.direction == 2)
        for (const auto* type : { "osc", "out", "env", "lpg", "rot" })
            add (run, type);
    else if (size < 8)
        for (const auto* type : { "osc", "lpg", "env", "out" })
            add (run, type);

    if (run.musical && size > 11)
    {
        add (run, "seq");
        add (run, "osc");
        if (run.rhythmDirection)
        {
            if (! hasPlaced (run, "rot"))
                add (run, "rot");
            add (run, "pen");
            add (run, "sou");
        }
        if (run.allowDelay)
            add (run, "dly");
        if (run.allowReverb)
            add (run, "rev");
        if (size > 17)
        {
            // This draw is taken whenever the rack is over 17, whether or not the delay and reverb
            // options are on.
            if (run.rng.nextFloat() < 0.65f)
                add (run, "cas");
            for (const auto* type : { "osc", "seq", "osc" })
                add (run, type);
        }
        if (size > 23)
            for (const auto* type : { "env", "lpg", "seq", "osc", "osc" })
                add (run, type);
        // Because of short-circuit evaluation, nextBool consumes a draw only when the first two
        // conditions hold.
        if (run.rhythmDirection && size > 17 && run.rng.nextBool())
            add (run, "pen");
    }
    else if (run.rhythmDirection && size >= 8 && size <= 11)
    {
        add (run, "pen");
        add (run, "sou");
    }

    if (run.idea == nullptr)
        return;
    for (const auto& type : run.idea->requiredTypes)
        add (run, type.toRawUTF8());

    // The copy keeps the shuffle from reordering the shared static idea. Each optional type then
    // takes one draw and is tried with a chance of 0.8.
    std::vector<juce::String> optional (run.idea->optionalTypes.begin(), run.idea->optionalTypes.end());
    shuffleInPlace (run.rng, optional);
    for (const auto& type : optional)
        if (run.rng.nextFloat() < 0.8f)
            add (run, type.toRawUTF8());
}

void drawDensity (RepatchRun& run)
{
    // The bounds may come in either order. A density of 0.5 gives "moderately patched".
    const auto lo = juce::jmin (run.densityLow, run.densityHigh);
    const auto hi = juce::jmax (run.densityLow, run.densityHigh);
    run.density = run.rng.nextFloat() * (hi - lo) + lo;
    run.densityText = run.density < 0.36f   ? "lightly patched"
                      : run.density < 0.72f ? "moderately patched"
                                            : "densely patched";
}

void fillRack (RepatchRun& run)
{
    auto target = run.rackSize;
    if (run.caseVary)
    {
        const auto lo = juce::jmin (run.caseMin, run.caseMax), hi = juce::jmax (run.caseMin, run.caseMax);
        const auto share = run.rng.nextFloat() * (hi - lo) + lo;
        // For example, a rack of 24 and a share of 0.5 give a target of 12 spaces, clamped to 1
        // through the rack size.
        target = juce::jlimit (1, run.rackSize, (int) std::lround ((float) run.rackSize * share));
    }

    // The loop stops at the target, after 64 successful adds, when no candidates remain, or when
    // no candidate can be placed.
    for (int adds = 0; adds < maxFillAdds && usedSpaces (run) < target;)
    {
        std::vector<const FillerRow*> candidates;
        for (const auto& row : fillerTable)
        {
            const auto c = placedCount (run, row.type);
            if (c < row.cap)
                candidates.insert (candidates.end(), (size_t) juce::jmax (1, row.weight - c), &row);
        }
        if (candidates.empty())
            return;

        auto added = add (run, candidates[(size_t) drawBelow (run.rng, (int) candidates.size())]->type);
        // If the drawn type fails, every ticket is tried in table order, so a type with several
        // tickets is retried before the next type.
        for (size_t i = 0; i < candidates.size() && ! added; ++i)
            added = add (run, candidates[i]->type);
        if (! added)
            return;
        ++adds;
    }
}

void writeStartingValues (RepatchRun& run, TulvexProcessor& processor)
{
    auto& state = processor.parameters;
    auto& rng = run.rng;

    for (const auto& entry : run.entries)
    {
        if (entry.key == "midi" || entry.key == "out")
            continue;
        auto type = entry.key;
        // The same stripping as flowRank reduces an instance key to its base type.
        while (type.isNotEmpty()
               && (juce::CharacterFunctions::isDigit (type.getLastCharacter())
                   || juce::CharacterFunctions::isUpperCase (type.getLastCharacter())))
            type = type.dropLastCharacters (1);

        const auto& presets = modulePresetsFor (type);
        if (! presets.empty())
            for (const auto& [suffix, value] : presets[(size_t) drawBelow (rng, (int) presets.size())].values)
                setParamChecked (run, state, entry.key + suffix, value);

        if (type == "seq")
        {
            // Channels A and B of a sequencer each take their own full set of draws, A first.
            for (const auto* channel : { "A", "B" })
                writeSequencerStart (run, state, entry.key + channel, 7.0f, 1.0f, 13, 16);
        }
        else if (type == "rot")
        {
            writeSequencerStart (run, state, entry.key, 5.2f, 0.8f, 9, 12);
        }
        else if (type == "pen")
        {
            setParamChecked (run, state, entry.key + ".run", 1.0f);
            setParamChecked (run, state, entry.key + ".rate", rng.nextFloat() * 6.5f + 1.5f);
            // There is a 40 % chance of a swing value drawn from [2, 7); otherwise swing is 0, and
            // no second draw is taken.
            const auto swing = rng.nextFloat() < 0.4f ? rng.nextFloat() * 5.0f + 2.0f : 0.0f;
            setParamChecked (run, state, entry.key + ".swing", swing);
        }
        else if (type == "osc" || type == "tws" || type == "atl" || type == "pdx")
        {
            setParamChecked (run, state, entry.key + ".transpose",
                             (float) transposeTable[(size_t) drawBelow (rng, (int) transposeTable.size())]);
        }
    }
}

} // namespace tulvex
