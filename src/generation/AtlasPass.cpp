/*
 * Revoices each Atlas in a generation run. voiceAtlases walks run.voices and skips any voice that
 * is not an Atlas or whose output is not cabled. For each Atlas it removes the existing trigger
 * cables, finds the envelope and gate prefixes for the voice's chain, recovering them through an
 * Iris Gate when the run has not recorded them, and chooses trigger sources. In repatch mode it
 * also picks a model and voicing and adjusts envelope times. It then recables the triggers with
 * counting. A percussive model left with no trigger patched is replaced by untriggeredModel.
 * Random draws come from a separate stream seeded from run.seed.
 */
#include "generation/AtlasPass.h"

#include "engine/TulvexProcessor.h"
#include "generation/AtlasVoicing.h"
#include "generation/PatternTests.h"
#include "generation/RackPlacement.h"
#include "modules/Atlas.h"
#include "modules/IrisGate.h"
#include "modules/ThrusterArray.h"

#include <algorithm>

namespace tulvex
{

namespace
{
constexpr juce::int64 atlasStreamKey = 0x41544C41;

// A model that sounds on its own, for an Atlas nothing triggers.
constexpr int untriggeredModel = 24;

// Returns the value in the parameter's real units, not 0..1. Returns fallback when the ID has no
// parameter.
float current (TulvexProcessor& processor, const juce::String& id, float fallback = 0.0f)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : fallback;
}

const ChainPrefix* prefixOf (const std::vector<ChainPrefix>& prefixes, int chain)
{
    for (const auto& prefix : prefixes)
        if (prefix.chain == chain)
            return &prefix;
    return nullptr;
}

bool hasCableFrom (const std::vector<Cable>& cables, int module, int port)
{
    return std::any_of (cables.begin(), cables.end(),
                        [&] (const Cable& c) { return c.srcModule == module && c.srcPort == port; });
}

// An envelope that reaches this Atlas through an Iris Gate the generation did not remember:
// the Atlas feeds gate channel ch and an envelope output feeds that channel's CV.
void findEnvelopeThroughGate (RepatchRun& run, TulvexProcessor& processor, const std::vector<Cable>& cables, int k,
                              int atlas)
{
    // Looks for a cable from the Atlas output into an "lpg" module's inputs in1..in1+3, then for
    // an "env" output port 0..3 cabled to that gate's matching cv input. Only the first such pair
    // is recorded, into both prefix lists under chain k. Each prefix is the module key followed by
    // the 1-based channel.
    for (const auto& toGate : cables)
    {
        if (toGate.srcModule != atlas || toGate.srcPort != Atlas::out)
            continue;
        const auto gateKey = processor.moduleKeyForIndex (toGate.dstModule);
        const auto ch = toGate.dstPort - IrisGate::in1;
        if (! gateKey.startsWith ("lpg") || ch < 0 || ch > 3)
            continue;
        for (const auto& fromEnv : cables)
        {
            const auto envKey = processor.moduleKeyForIndex (fromEnv.srcModule);
            if (fromEnv.dstModule != toGate.dstModule || fromEnv.dstPort != IrisGate::cv1 + ch
                || ! envKey.startsWith ("env") || fromEnv.srcPort < 0 || fromEnv.srcPort > 3)
                continue;
            run.envPrefixes.push_back (
                { k, envKey + juce::String (fromEnv.srcPort + 1), fromEnv.srcModule, fromEnv.srcPort });
            run.lpgPrefixes.push_back ({ k, gateKey + juce::String (ch + 1), toGate.dstModule, ch });
            return;
        }
    }
}

// With no envelope, at most one source is chosen by k modulo the list size. In a musical run with
// pitch sources, that source is the port after the pitch port. With an envelope, the sources are
// whatever drives that envelope channel's trigger input.
std::vector<PortRef> triggerSources (const RepatchRun& run, TulvexProcessor& processor,
                                     const std::vector<Cable>& cables, int k, const ChainPrefix* env)
{
    std::vector<PortRef> sources;
    if (env == nullptr)
    {
        if (run.gateSources.empty())
            return sources;
        if (run.musical && ! run.pitchSources.empty())
        {
            const auto& pitch = run.pitchSources[(size_t) k % run.pitchSources.size()];
            sources.push_back ({ pitch.module, pitch.port + 1 });
        }
        else
        {
            sources.push_back (run.gateSources[(size_t) k % run.gateSources.size()]);
        }
        return sources;
    }

    for (const auto& cable : cables)
        if (cable.dstModule == env->module && cable.dstPort == ThrusterArray::trig1 + env->channel)
            sources.push_back ({ cable.srcModule, cable.srcPort });
    // A cycling envelope triggers the Atlas itself.
    if (sources.empty() && current (processor, env->prefix + ".mode") > 1.5f)
        sources.push_back ({ env->module, ThrusterArray::env1 + env->channel });
    return sources;
}

int modelCategory (const RepatchRun& run, int k, const PercussionVoice* design)
{
    // The checks run in a fixed order: direction 0 wins first, then a scene, then a voice design
    // whose role is checked.
    if (run.direction == 0)
        return 0;
    if (run.scene >= 0)
        return 6;
    if (design != nullptr)
        return design->role != 0 ? 5 : 4;
    // Only the first voice of a run with at least two voices reaches category 1. Any other voice
    // gets 2 or 3 depending on the palette.
    if (k > 0 || run.voices.size() < 2)
        return run.palette > 1 ? 3 : 2;
    return 1;
}

void removeTriggers (RepatchRun& run, TulvexProcessor& processor, int atlas)
{
    for (const auto& cable : processor.copyCables())
    {
        if (cable.dstModule != atlas || cable.dstPort != Atlas::triggerIn || ! processor.graph.removeCable (cable))
            continue;
        // The count is lowered only when the removal succeeded, and it is kept at zero or above.
        auto& count = run.cableCount[{ atlas, (int) Atlas::triggerIn }];
        count = juce::jmax (0, count - 1);
    }
}
} // namespace

void voiceAtlases (RepatchRun& run, TulvexProcessor& processor)
{
    juce::Random atlasRng ((juce::int64) run.seed ^ atlasStreamKey);
    auto& state = processor.parameters;

    for (int k = 0; k < (int) run.voices.size(); ++k)
    {
        const auto& voice = run.voices[(size_t) k];
        if (voice.type != "atl" || ! hasCableFrom (processor.copyCables(), voice.module, Atlas::out))
            continue;

        const auto atlas = voice.module;
        const auto key = processor.moduleKeyForIndex (atlas);
        // Triggers are removed before the cables are copied, so the sources found next never
        // include the old Atlas trigger cables.
        removeTriggers (run, processor, atlas);

        auto cables = processor.copyCables();
        if (prefixOf (run.envPrefixes, k) == nullptr)
            findEnvelopeThroughGate (run, processor, cables, k, atlas);
        const auto* env = prefixOf (run.envPrefixes, k);
        const auto* gate = prefixOf (run.lpgPrefixes, k);
        const auto sources = triggerSources (run, processor, cables, k, env);
        // A voice beyond voiceDesign's size has no design.
        const auto* design = k < (int) run.voiceDesign.size() ? run.voiceDesign[(size_t) k] : nullptr;

        if (run.repatchMode)
        {
            const auto category = modelCategory (run, k, design);
            const auto model =
                pickAtlasModel (atlasRng, (int) current (processor, key + ".model"), category, ! sources.empty());
            const auto voicing = atlasVoiceFor (atlasRng, model, run.melodicDir && design == nullptr);
            setParamChecked (run, state, key + ".model", (float) model);
            setParamChecked (run, state, key + ".timbre", voicing.timbre);
            setParamChecked (run, state, key + ".colour", voicing.colour);
            setParamChecked (run, state, key + ".timbreCv", voicing.timbreCv);
            setParamChecked (run, state, key + ".colourCv", voicing.colourCv);
            setParamChecked (run, state, key + ".fm", 0.0f);
            if (run.direction == 0 && model >= 33 && model <= 36)
            {
                setParamChecked (run, state, key + ".coarse", model == 34 ? 75.0f : model == 35 ? 1200.0f : 240.0f);
                setParamChecked (run, state, key + ".transpose", 0.0f);
            }
            if (env != nullptr)
            {
                const auto attack = current (processor, env->prefix + ".attack");
                const auto decay = current (processor, env->prefix + ".decay");
                // Category 2 keeps the longer of the current and voiced attack. Decay is never
                // shortened below its current value.
                setParamChecked (run, state, env->prefix + ".attack",
                                 category == 2 ? juce::jmax (attack, voicing.attack) : voicing.attack);
                setParamChecked (run, state, env->prefix + ".decay", juce::jmax (decay, voicing.decay));
                if (gate != nullptr)
                    setParamChecked (run, state, gate->prefix + ".mode", 0.0f);
            }
        }

        // The model is read again here, so a model set just above decides whether the voice counts
        // as percussive.
        const auto percussive = isPercussiveAtlasModel ((int) current (processor, key + ".model"));
        if (env != nullptr && (run.repatchMode || percussive))
        {
            const PortRef own { env->module, ThrusterArray::env1 + env->channel };
            // If any trigger other than the envelope's own output drives the Atlas, the envelope
            // is set to mode 0. A percussive model also gets its attack capped at 0.002.
            if (std::any_of (sources.begin(), sources.end(), [&] (const PortRef& s) { return s != own; }))
            {
                setParamChecked (run, state, env->prefix + ".mode", 0.0f);
                if (percussive)
                    setParamChecked (run, state, env->prefix + ".attack",
                                     juce::jmin (current (processor, env->prefix + ".attack"), 0.002f));
            }
        }

        for (const auto& source : sources)
            addCableCounted (run, processor, source.module, source.port, atlas, Atlas::triggerIn);

        // A percussive Atlas still left without a trigger cable falls back to the model that
        // sounds on its own.
        if (! atlasTriggerPatched (processor.copyCables(), atlas) && percussive)
            setParamChecked (run, state, key + ".model", (float) untriggeredModel);
    }
}

} // namespace tulvex
