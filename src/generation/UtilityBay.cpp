/*
 * Gives utility bay ("mm") channels jobs in a patch that is already cabled. collectLists reads the
 * current cables once to gather control and gate outputs, audio links into the "out" module and
 * unpatched timbre-like CV inputs. routeUtilityBays then draws each channel a type other than the
 * one recorded by captureUtilityTypes, sets its knobs and lays its cables, staying under a cable
 * cap. findGateEnvelope walks audio cables upstream to find the envelope opening an Iris Gate
 * channel, so an audio-path VCA can follow it.
 */
#include "generation/UtilityBay.h"

#include "engine/HeldValueNotification.h"
#include "engine/TulvexProcessor.h"
#include "generation/RandomDraw.h"
#include "modules/Bulkhead.h"
#include "modules/IrisGate.h"

#include <algorithm>
#include <optional>

namespace tulvex
{

namespace
{
enum UtilityType
{
    atten = 0,
    slew = 1,
    attackRelease = 2,
    vca = 3,
    lfo = 4
};

// addEngineCable refuses any cable once the patch holds this many.
constexpr int engineCableLimit = 192;
// 189 + 3 = 192, so a channel that starts at or below 189 cables can lay all its cables under
// engineCableLimit.
constexpr int roomForThree = 189; // a channel lays at most three cables

// The index must name a module in the graph, because the result of getModule is dereferenced
// directly.
const Module& moduleAt (const TulvexProcessor& processor, int index)
{
    return *processor.graph.getModule (index);
}

PortKind outputKind (const TulvexProcessor& processor, const Cable& cable)
{
    return moduleAt (processor, cable.srcModule).outputs[(size_t) cable.srcPort].kind;
}

// Linear search, so the list keeps each jack at most once in the order it was first met.
void appendOnce (std::vector<PortRef>& list, PortRef jack)
{
    if (std::find (list.begin(), list.end(), jack) == list.end())
        list.push_back (jack);
}

// Returns false without trying when the cap is reached. Otherwise it returns whatever
// graph.addCable reports.
bool addEngineCable (TulvexProcessor& processor, PortRef source, PortRef destination)
{
    if ((int) processor.copyCables().size() >= engineCableLimit)
        return false;
    return processor.graph.addCable ({ source.module, source.port, destination.module, destination.port, -1 });
}

// Returns the value in the parameter's own units, or 0 for an unknown ID.
float currentValue (TulvexProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

// Takes the value in plain units and converts it to 0..1. The skip set protects only float
// parameters, so a skipped choice or integer parameter is still written. Unknown IDs are ignored.
void writeParameter (TulvexProcessor& processor, const std::set<juce::String>& skip, const juce::String& id,
                     float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return;
    if (skip.count (id) > 0 && dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
        return;
    tulvex::setHeldValueNotifyingHost (*parameter, parameter->convertTo0to1 (value));
}

struct PatchLists
{
    // Control sources hold every non-audio output in use, and gate sources are a subset of them.
    // Free inputs are the CV inputs left for channels 1 and 2 to modulate.
    std::vector<PortRef> controlSources, gateSources, freeInputs;
    // Audio cables that end at the "out" module, each pair of ends kept once.
    std::vector<Cable> outputFeeds;
};

PatchLists collectLists (const TulvexProcessor& processor, const juce::StringArray& rackedKeys)
{
    PatchLists lists;
    const auto cables = processor.copyCables();
    const auto bridge = processor.moduleIndexForKey ("out");

    for (const auto& cable : cables)
    {
        const auto key = processor.moduleKeyForIndex (cable.srcModule);
        const auto kind = outputKind (processor, cable);
        // Outputs from "midi", "kbd*" and "loop*" modules are never used as modulation. Any "env*"
        // output counts as a gate source as well as a control source.
        if (kind != PortKind::audio && key != "midi" && ! key.startsWith ("kbd") && ! key.startsWith ("loop"))
        {
            appendOnce (lists.controlSources, { cable.srcModule, cable.srcPort });
            if (kind == PortKind::gate || key.startsWith ("env"))
                appendOnce (lists.gateSources, { cable.srcModule, cable.srcPort });
        }
        // Utility bay outputs are left out, so one bay channel never feeds another's audio path.
        if (kind == PortKind::audio && cable.dstModule == bridge && ! key.startsWith ("mm"))
            if (std::none_of (lists.outputFeeds.begin(), lists.outputFeeds.end(),
                              [&] (const Cable& c) { return c.sameEnds (cable); }))
                lists.outputFeeds.push_back (cable);
    }

    for (const auto& key : rackedKeys)
    {
        const auto m = processor.moduleIndexForKey (key);
        // Bays are skipped so their own mod inputs never become targets.
        if (m < 0 || key.startsWith ("mm"))
            continue;
        const auto& inputs = moduleAt (processor, m).inputs;
        for (int j = 0; j < (int) inputs.size(); ++j)
        {
            const auto name = inputs[(size_t) j].name.toLowerCase();
            if (inputs[(size_t) j].kind != PortKind::cv)
                continue;
            if (! (name.contains ("timbre") || name.contains ("colour") || name.contains ("warp")
                   || name.contains ("morph") || name.contains ("cut")))
                continue;
            const auto fresh = processor.copyCables();
            if (std::none_of (fresh.begin(), fresh.end(),
                              [&] (const Cable& c) { return c.dstModule == m && c.dstPort == j; }))
                lists.freeInputs.push_back ({ m, j });
        }
    }
    return lists;
}
} // namespace

// Truncates each stored value to an integer type. A channel whose ".type" parameter is missing is
// simply absent from the map.
std::map<juce::String, int> captureUtilityTypes (TulvexProcessor& processor)
{
    std::map<juce::String, int> types;
    for (const auto& key : processor.getRackModuleKeys())
    {
        if (! key.startsWith ("mm"))
            continue;
        for (int n = 1; n <= 4; ++n)
        {
            const auto id = key + juce::String (n) + ".type";
            if (const auto* value = processor.parameters.getRawParameterValue (id))
                types[id] = (int) value->load();
        }
    }
    return types;
}

// Depth-first search over output jacks. The visited list stops cables that loop back from being
// followed forever. The first envelope found is returned.
PortRef findGateEnvelope (const TulvexProcessor& processor, PortRef start)
{
    std::vector<PortRef> stack { start };
    std::vector<PortRef> visited;
    while (! stack.empty())
    {
        const auto at = stack.back();
        stack.pop_back();
        if (std::find (visited.begin(), visited.end(), at) != visited.end())
            continue;
        visited.push_back (at);

        const auto key = processor.moduleKeyForIndex (at.module);
        // At an Iris Gate, only the CV input of the same channel (cv1 + port) is checked, and only
        // a cable from an "env*" module counts.
        if (key.startsWith ("lpg"))
            for (const auto& c : processor.copyCables())
                if (c.dstModule == at.module && c.dstPort == IrisGate::cv1 + at.port
                    && processor.moduleKeyForIndex (c.srcModule).startsWith ("env"))
                    return { c.srcModule, c.srcPort };

        // For these multi-channel modules the search continues only through the audio input whose
        // index matches the output's port. Other modules continue through all their audio inputs.
        const auto channelled =
            key.startsWith ("lpg") || key.startsWith ("flt") || key.startsWith ("cas") || key.startsWith ("dly");
        for (const auto& c : processor.copyCables())
            if (c.dstModule == at.module && outputKind (processor, c) == PortKind::audio
                && (! channelled || c.dstPort == at.port))
                stack.push_back ({ c.srcModule, c.srcPort });
    }
    return {};
}

int routeUtilityBays (TulvexProcessor& processor, juce::Random& rng, const juce::StringArray& rackedKeys,
                      const std::map<juce::String, int>& previousTypes, const std::set<juce::String>& skip)
{
    auto lists = collectLists (processor, rackedKeys);
    // The list must not be empty. The callers check the relevant list, or the type's candidacy,
    // first.
    const auto pick = [&rng] (const std::vector<PortRef>& list) {
        return list[(size_t) drawBelow (rng, (int) list.size())];
    };
    int returns = 0;

    for (const auto& key : rackedKeys)
    {
        const auto bay = processor.moduleIndexForKey (key);
        if (! key.startsWith ("mm") || bay < 0)
            continue;

        for (int n = 0; n < 4; ++n)
        {
            const auto prefix = key + juce::String (n + 1);
            // Channels 3 and 4 (n = 2, 3) work in the audio path, and channels 1 and 2 work on
            // control signals.
            const auto inAudioPath = n >= 2;

            std::optional<Cable> feed;
            PortRef envelope;
            if (inAudioPath && ! lists.outputFeeds.empty())
            {
                // Feeds are drawn with replacement, so two channels may sit beside the same Bridge
                // link.
                feed = lists.outputFeeds[(size_t) drawBelow (rng, (int) lists.outputFeeds.size())];
                envelope = findGateEnvelope (processor, { feed->srcModule, feed->srcPort });
            }

            // In the audio path only Atten and Slew are offered, plus VCA when an envelope was
            // traced. On the control side Slew is dropped without control sources, VCA and AR need
            // gate sources, and LFO is always offered. For example, with no control sources the
            // choice is between Atten and LFO.
            std::vector<int> candidates { atten, slew };
            if (! inAudioPath)
            {
                if (lists.controlSources.empty())
                    candidates.pop_back();
                if (! lists.gateSources.empty())
                    candidates.push_back (vca);
                candidates.push_back (lfo);
                if (! lists.gateSources.empty())
                    candidates.push_back (attackRelease);
            }
            else if (envelope.module >= 0)
            {
                candidates.push_back (vca);
            }

            // The type captured before this generation is removed, so the channel changes job
            // whenever another candidate exists.
            if (const auto previous = previousTypes.find (prefix + ".type"); previous != previousTypes.end())
                candidates.erase (std::remove (candidates.begin(), candidates.end(), previous->second),
                                  candidates.end());
            if (candidates.empty())
                candidates.push_back (atten);

            const auto type = candidates[(size_t) drawBelow (rng, (int) candidates.size())];
            writeParameter (processor, skip, prefix + ".type", (float) type);

            // One shared fraction p scales k1 for every type. VCA and LFO draw a second fraction
            // for k2. For example, a control-side Atten with p = 0.5 gets k1 = 3 + 4 * 0.5 = 5.
            const auto p = rng.nextFloat();
            switch (type)
            {
                case atten:
                    writeParameter (processor, skip, prefix + ".k1", inAudioPath ? 2.0f + 2.0f * p : 3.0f + 4.0f * p);
                    writeParameter (processor, skip, prefix + ".k2", 5.0f);
                    break;
                case slew:
                    writeParameter (processor, skip, prefix + ".k1", inAudioPath ? 0.1f + 0.1f * p : 0.5f + 2.5f * p);
                    // k2 is read back after the k1 write, so it matches whatever k1 now holds,
                    // including a value kept by skip.
                    writeParameter (processor, skip, prefix + ".k2", currentValue (processor, prefix + ".k1"));
                    break;
                case attackRelease:
                    writeParameter (processor, skip, prefix + ".k1", 0.01f);
                    writeParameter (processor, skip, prefix + ".k2", 0.8f + 2.2f * p);
                    break;
                case vca:
                {
                    const auto r = rng.nextFloat();
                    writeParameter (processor, skip, prefix + ".k1", inAudioPath ? 1.0f + 2.0f * p : 2.0f + 3.0f * p);
                    writeParameter (processor, skip, prefix + ".k2", 0.2f + 0.8f * r);
                    break;
                }
                default:
                {
                    const auto r = rng.nextFloat();
                    writeParameter (processor, skip, prefix + ".k1", 3.0f + 3.0f * p);
                    writeParameter (processor, skip, prefix + ".k2", 1.5f + 2.5f * r);
                    break;
                }
            }

            // Bay inputs come in signal/mod pairs per channel and outputs run one per channel. For
            // n = 2 the ports are in1 + 4, mod1 + 4 and out1 + 2.
            const PortRef signalIn { bay, Bulkhead::in1 + 2 * n }, controlIn { bay, Bulkhead::mod1 + 2 * n };
            const PortRef output { bay, Bulkhead::out1 + n };
            // Measured once, before this channel lays any cable.
            const auto room = (int) processor.copyCables().size() <= roomForThree;

            // The feed's source also enters the bay, and the bay's output is cabled into the same
            // Bridge input the feed reaches. The channel is counted once these cables are
            // requested.
            if (inAudioPath && feed && room)
            {
                addEngineCable (processor, { feed->srcModule, feed->srcPort }, signalIn);
                if (type == vca)
                    addEngineCable (processor, envelope, controlIn);
                addEngineCable (processor, output, { feed->dstModule, feed->dstPort });
                ++returns;
            }
            else if (! inAudioPath && ! lists.freeInputs.empty() && room)
            {
                // Gate sources are a subset of control sources, so here the type is Atten or LFO.
                // Only the output is cabled, and Atten gets a higher k2.
                if (lists.controlSources.empty())
                {
                    if (type == atten)
                        writeParameter (processor, skip, prefix + ".k2", 6.5f);
                }
                else if (type == atten || type == slew || type == vca)
                {
                    addEngineCable (processor, pick (lists.controlSources), signalIn);
                    if (type == vca)
                        addEngineCable (processor, pick (lists.gateSources), controlIn);
                }
                else if (type == attackRelease)
                {
                    addEngineCable (processor, pick (lists.gateSources), signalIn);
                }

                // The chosen input is removed after use, so no two control channels target the
                // same input.
                const auto t = (size_t) drawBelow (rng, (int) lists.freeInputs.size());
                addEngineCable (processor, output, lists.freeInputs[t]);
                lists.freeInputs.erase (lists.freeInputs.begin() + (std::ptrdiff_t) t);
            }
        }
    }
    return returns;
}

} // namespace tulvex
