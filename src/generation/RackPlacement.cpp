/*
 * Places modules into the run's rack, wires cables and sets parameters for the generator.
 * tryPlaceModule updates run.spaceUsed, run.entries and run.rackedByType together, and poolIndexOf
 * later maps a type and ordinal back to a processor module index. Cable additions go through
 * addCableCounted, which keeps run.cableCount per destination jack so the stacking limit holds;
 * clockFromPulsar uses it to rewire one clock group. Parameter writes go through setParamChecked
 * or the held-value setter, so the host is notified.
 */
#include "generation/RackPlacement.h"

#include "dsp/MusicTables.h"
#include "engine/HeldValueNotification.h"
#include "engine/ModuleTypes.h"
#include "engine/TulvexProcessor.h"
#include "modules/Pulsar.h"

#include <algorithm>

namespace tulvex
{

int flowRank (const juce::String& key)
{
    static const juce::StringArray order { "midi", "kbd", "seq", "rot",  "pen", "sou", "osc", "tws",
                                           "atl",  "pdx", "flt", "cas",  "spc", "shf", "env", "lpg",
                                           "mm",   "dly", "rev", "loop", "mix", "rtr", "out" };
    // Trailing digits and capitals are stripped, so a key such as "lpg3" would rank as "lpg",
    // which is 15.
    auto end = key.length();
    while (
        end > 0
        && (juce::CharacterFunctions::isDigit (key[end - 1]) || juce::CharacterFunctions::isUpperCase (key[end - 1])))
        --end;

    const auto rank = order.indexOf (key.substring (0, end));
    return rank >= 0 ? rank : 99;
}

void sortByFlow (std::vector<RackEntry>& entries)
{
    // stable_sort keeps several instances of one type in their current relative order.
    std::stable_sort (entries.begin(), entries.end(),
                      [] (const RackEntry& a, const RackEntry& b) { return flowRank (a.key) < flowRank (b.key); });
}

bool hasPlaced (const RepatchRun& run, const juce::String& type)
{
    const auto found = run.rackedByType.find (type);
    return found != run.rackedByType.end() && ! found->second.empty();
}

int poolIndexOf (const RepatchRun& run, const TulvexProcessor& processor, const juce::String& type, int k)
{
    // For these two types, k is ignored and the bare key is looked up.
    if (type == "midi" || type == "out")
        return processor.moduleIndexForKey (type);

    const auto found = run.rackedByType.find (type);
    if (found == run.rackedByType.end() || ! juce::isPositiveAndBelow (k, (int) found->second.size()))
        return -1;

    // k indexes the list of instance numbers and is not itself an instance number: if the list for
    // "osc" holds {0, 2}, k = 1 selects instance 2.
    const auto key = instanceKey (type, found->second[(size_t) k]);
    return key.isEmpty() ? -1 : processor.moduleIndexForKey (key);
}

namespace
{
int freeSpaces (const RepatchRun& run)
{
    int free = 0;
    // The count is bounded by both rackSize and the vector's length, so flags past either limit
    // are never read.
    for (int i = 0; i < run.rackSize && i < (int) run.spaceUsed.size(); ++i)
        free += run.spaceUsed[(size_t) i] ? 0 : 1;
    return free;
}

bool refusedByOptions (const RepatchRun& run, const juce::String& type)
{
    return (type == "sou" && ! run.allowNoise) || ((type == "spc" || type == "shf") && run.melodicDir)
           || ((type == "midi" || type == "kbd") && ! run.allowMidi) || (type == "rev" && ! run.allowReverb)
           || (type == "dly" && ! run.allowDelay);
}

// The first space where `width` spaces are free within the rack and within one row of six.
int firstFit (const RepatchRun& run, int width)
{
    // Scanning from space 0 gives the leftmost fit.
    for (int i = 0; i + width <= run.rackSize && i + width <= (int) run.spaceUsed.size(); ++i)
    {
        if (! fitsInRow (i, width))
            continue;

        auto free = true;
        for (int s = i; s < i + width; ++s)
            free = free && ! run.spaceUsed[(size_t) s];
        if (free)
            return i;
    }
    return -1;
}
} // namespace

bool tryPlaceModule (RepatchRun& run, juce::Random& rng, juce::String& type)
{
    // With keepRack set, nothing is placed and `type` keeps its value.
    if (run.keepRack)
        return false;

    // One draw x decides the substitution once an osc exists. x < 0.2 on a rack over 17 with more
    // than 4 free spaces gives "pdx". Otherwise x < 0.65 gives "atl", so on a small rack x = 0.1
    // also gives "atl". Any x of 0.65 or more keeps "osc".
    if (type == "osc" && hasPlaced (run, "osc"))
    {
        const auto x = rng.nextFloat();
        if (x < 0.2f && run.rackSize > 17 && freeSpaces (run) > 4)
            type = "pdx";
        else if (x < 0.65f)
            type = "atl";
    }
    else if (type == "flt" && rng.nextFloat() < 0.5f)
    {
        type = "cas";
    }

    // The option check tests the substituted type, and the substitution stays in `type` even when
    // this refuses.
    if (refusedByOptions (run, type))
        return false;

    const auto found = run.rackedByType.find (type);
    const auto n = found != run.rackedByType.end() ? (int) found->second.size() : 0;
    // n is both the number of instances placed so far and the instance number the new module
    // takes.
    if (n >= maxInstances (type))
        return false;

    const auto key = instanceKey (type, n);
    if (key.isEmpty())
        return false;
    const auto width = moduleWidth (key);

    // The last spaces stay free for the output module until it is placed.
    if (! hasPlaced (run, "out") && type != "out" && width >= freeSpaces (run))
        return false;

    const auto space = firstFit (run, width);
    if (space < 0)
        return false;

    // The spaces, the entry and the instance number are recorded together, which keeps freeSpaces,
    // hasPlaced and poolIndexOf consistent.
    for (int s = space; s < space + width; ++s)
        run.spaceUsed[(size_t) s] = true;
    run.entries.push_back ({ key, space });
    run.rackedByType[type].push_back (n);
    return true;
}

void setParamChecked (const RepatchRun& run, juce::AudioProcessorValueTreeState& state, const juce::String& id,
                      float value)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return;

    // Only float parameters can be locked; a choice or bool parameter in the skip set is still
    // written.
    const auto locked = dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr && run.skipSet.count (id) > 0;
    if (run.lockOn && locked)
        return;

    tulvex::setHeldValueNotifyingHost (*parameter, parameter->convertTo0to1 (value));
}

bool addCableCounted (RepatchRun& run, TulvexProcessor& processor, int source, int sourceOutput, int destination,
                      int destinationInput)
{
    const Cable cable { source, sourceOutput, destination, destinationInput, -1 };
    if (! processor.graph.isValidCable (cable))
        return false;

    const std::pair<int, int> jack { destination, destinationInput };
    const auto* module = processor.graph.getModule (destination);
    // Audio inputs have no limit; the stacking limit applies only to control inputs.
    const auto audioInput = module->inputs[(size_t) destinationInput].kind == PortKind::audio;
    if (run.stackLimitOn && ! audioInput)
    {
        // A stackAmount of 0.8 allows 3 cables per jack, 0.5 allows 2, and 0 or less allows 1.
        const auto limit = run.stackAmount > 0.7f ? 3 : (run.stackAmount > 0.0f ? 2 : 1);
        // operator[] starts a new jack at zero. The count rises only after addCable succeeds, so a
        // refused add leaves it unchanged.
        if (run.cableCount[jack] >= limit)
            return false;
    }

    if (! processor.graph.addCable (cable))
        return false;

    ++run.cableCount[jack];
    return true;
}

void clockFromPulsar (RepatchRun& run, TulvexProcessor& processor, int group, int pulsarOrdinal, int pulsarOutput,
                      bool moveOldSource)
{
    const auto jack = std::find_if (run.clockJacks.begin(), run.clockJacks.end(),
                                    [group] (const auto& entry) { return entry.first == group; });
    if (jack == run.clockJacks.end() || jack->second.isEmpty())
        return;

    const auto& reference = jack->second;
    // The reference is a module key followed by one 1-based input digit: a final "3" means input
    // 2. Only one character is read.
    const auto destination = processor.moduleIndexForKey (reference.dropLastCharacters (1));
    const auto input = reference.getLastCharacters (1).getIntValue() - 1;
    const auto pulsar = poolIndexOf (run, processor, "pen", pulsarOrdinal);
    if (destination < 0 || input < 0 || pulsar < 0)
        return;

    const std::pair<int, int> key { destination, input };
    for (const auto& cable : processor.graph.getCables())
    {
        if (cable.dstModule != destination || cable.dstPort != input)
            continue;
        if (! processor.graph.removeCable (cable))
            continue;

        auto& count = run.cableCount[key];
        // The count is floored at zero, so removing cables it never counted cannot drive it
        // negative.
        count = juce::jmax (0, count - 1);
        if (moveOldSource)
            addCableCounted (run, processor, cable.srcModule, cable.srcPort, pulsar, Pulsar::ratIn);
    }

    addCableCounted (run, processor, pulsar, pulsarOutput, destination, input);
    // The group is marked done even if the Pulsar cable was refused.
    run.clockGroupsDone.insert (group);
}

void setPulsarDivision (const RepatchRun& run, juce::AudioProcessorValueTreeState& state, const juce::String& suffix,
                        int division)
{
    const auto& all = pulsarDivisionSets[0];
    for (int i = 0; i < all.count; ++i)
    {
        if (all.values[(size_t) i] != division)
            continue;

        if (auto* parameter = state.getParameter (run.pulsarKey + suffix))
            tulvex::setHeldValueNotifyingHost (*parameter,
                                               parameter->convertTo0to1 ((float) (((double) i + 0.25) * 10.0 / 16.0)));
        // Only the first matching entry is written; if no entry matches, the parameter stays
        // unchanged.
        return;
    }
}

} // namespace tulvex
