#include "generation/VoiceShaping.h"

#include "engine/TulvexProcessor.h"
#include "generation/MusicTables.h"
#include "generation/RackPlacement.h"
#include "generation/RandomDraw.h"

namespace tulvex
{

namespace
{
void set (const RepatchRun& run, TulvexProcessor& processor, const juce::String& id, float value)
{
    setParamChecked (run, processor.parameters, id, value);
}

float current (TulvexProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

const PercussionVoice* designOf (const RepatchRun& run, int chain)
{
    return chain >= 0 && chain < (int) run.voiceDesign.size() ? run.voiceDesign[(size_t) chain] : nullptr;
}

bool chainHasEnv (const RepatchRun& run, int chain)
{
    for (const auto& env : run.envPrefixes)
        if (env.chain == chain)
            return true;
    return false;
}

std::vector<juce::String> rackedKeysOf (const RepatchRun& run, TulvexProcessor& processor, const juce::String& type)
{
    std::vector<juce::String> keys;
    const auto found = run.rackedByType.find (type);
    if (found == run.rackedByType.end())
        return keys;
    for (size_t k = 0; k < found->second.size(); ++k)
        keys.push_back (processor.moduleKeyForIndex (poolIndexOf (run, processor, type, (int) k)));
    return keys;
}

void shapeEnvelopesAndGates (RepatchRun& run, TulvexProcessor& processor)
{
    const auto& pal = palette (run.palette);
    const auto voiceCount = (int) run.voices.size();
    if (! run.pitchSources.empty())
        for (const auto& env : run.envPrefixes)
        {
            const auto* design = designOf (run, env.chain);
            const auto j = voiceCount == 1 ? 1 : env.chain;
            set (run, processor, env.prefix + ".mode",
                 design != nullptr || run.pulsarDriven.count (env.chain) > 0 ? 0.0f : 1.0f);
            set (run, processor, env.prefix + ".attack",
                 design != nullptr ? design->attack
                 : j == 0          ? 0.008f
                 : j == 1          ? pal.attack
                                   : pal.attack * 1.8f + 0.1f);
            const bool noise = env.chain < voiceCount && run.voices[(size_t) env.chain].type == "sou";
            set (run, processor, env.prefix + ".decay",
                 noise               ? 0.006f
                 : design != nullptr ? randomBetween (run.rng, 0.8f, 1.25f) * design->decay
                                     : (j > 0 ? pal.decayBeats : 0.45f) / run.beatsPerSecond);
        }

    for (const auto& lpg : run.lpgPrefixes)
    {
        if (! chainHasEnv (run, lpg.chain))
            continue;
        const auto* design = designOf (run, lpg.chain);
        set (run, processor, lpg.prefix + ".mode",
             design != nullptr ? (float) design->gateMode : (lpg.chain == 0 ? 1.0f : 0.0f));
        set (run, processor, lpg.prefix + ".level", 0.0f);
    }
}

void shapeEffects (RepatchRun& run, TulvexProcessor& processor)
{
    const auto& pal = palette (run.palette);
    const bool scene = run.scene >= 0;
    for (const auto& key : rackedKeysOf (run, processor, "dly"))
    {
        set (run, processor, key + ".sync", 1.0f);
        set (run, processor, key + ".tempo", run.tempo);
        set (run, processor, key + ".divA", (float) pal.delayDivA);
        set (run, processor, key + ".divB", run.palette == 10 ? 8.0f : 5.0f);
        set (run, processor, key + ".fb",
             scene               ? rhythmScene (run.scene).delayFeedback
             : run.palette == 10 ? 0.46f
             : run.palette > 1   ? 0.22f
                                 : 0.3f);
        set (run, processor, key + ".moddepth", run.palette > 1 ? 0.12f : 0.5f);
        set (run, processor, key + ".mix", 1.0f);
        set (run, processor, key + ".damp", run.rhythmDirection ? 2400.0f : run.palette == 7 ? 2200.0f : 4200.0f);
    }
    for (const auto& key : rackedKeysOf (run, processor, "rev"))
    {
        set (run, processor, key + ".mix", 1.0f);
        set (run, processor, key + ".decay", scene ? rhythmScene (run.scene).reverbDecay : pal.reverbDecay);
        set (run, processor, key + ".damp", run.rhythmDirection ? 2800.0f : run.palette < 2 ? 3200.0f : 4500.0f);
    }
}

void shapeOutput (RepatchRun& run, TulvexProcessor& processor)
{
    if (! run.rhythmDirection)
        return;
    const auto level4 = run.scene >= 0 ? juce::jlimit (2.2f, 4.2f, rhythmScene (run.scene).level * 10.0f + 1.2f)
                                       : juce::jlimit (2.2f, 3.8f, rhythmKit (run.kit).level * 10.0f + 1.4f);
    const std::array<float, 4> levels { 6.5f, 7.0f, 2.8f, level4 };
    const std::array<float, 4> pans { 0.0f, -0.15f, 0.3f, 0.15f };
    for (int c = 0; c < 4; ++c)
    {
        set (run, processor, "out.lev" + juce::String (c + 1), levels[(size_t) c]);
        set (run, processor, "out.pan" + juce::String (c + 1), pans[(size_t) c]);
    }
}

bool hasInputCable (TulvexProcessor& processor, const std::vector<juce::String>& keys)
{
    const auto cables = processor.copyCables();
    for (const auto& key : keys)
    {
        const auto index = processor.moduleIndexForKey (key);
        for (const auto& cable : cables)
            if (cable.dstModule == index)
                return true;
    }
    return false;
}
} // namespace

void shapeVoices (RepatchRun& run, TulvexProcessor& processor)
{
    shapeEnvelopesAndGates (run, processor);
    shapeEffects (run, processor);
    shapeOutput (run, processor);
}

void setEffectReturns (RepatchRun& run, TulvexProcessor& processor)
{
    const auto delays = run.allowDelay ? rackedKeysOf (run, processor, "dly") : std::vector<juce::String>();
    const auto reverbs = run.allowReverb ? rackedKeysOf (run, processor, "rev") : std::vector<juce::String>();
    // The sends are made when a chain feeds a racked effect.
    if (! hasInputCable (processor, delays) && ! hasInputCable (processor, reverbs))
        return;

    for (const auto& key : delays)
    {
        set (run, processor, key + ".mix", 1.0f);
        set (run, processor, key + ".fb", juce::jlimit (0.22f, 0.68f, current (processor, key + ".fb")));
    }
    for (const auto& key : reverbs)
        set (run, processor, key + ".mix", 1.0f);

    const auto g = run.musical ? juce::jlimit (4.2f, 6.5f, palette (run.palette).level * 8.0f + 3.4f) : 5.0f;
    if (run.rhythmDirection)
    {
        const auto t = run.scene >= 0 ? juce::jlimit (3.2f, 4.5f, rhythmScene (run.scene).level * 10.0f + 2.0f) : 3.6f;
        set (run, processor, "out.lev3", t);
        set (run, processor, "out.lev4", t);
        set (run, processor, "out.pan3", -0.7f);
        set (run, processor, "out.pan4", 0.7f);
        return;
    }

    if (const auto routers = rackedKeysOf (run, processor, "rtr"); ! routers.empty())
    {
        const auto& key = routers.front();
        for (const auto* ch : { "3", "4" })
        {
            set (run, processor, key + ch + ".level", g);
            set (run, processor, key + ch + ".radius", 8.0f);
        }
        set (run, processor, key + "3.angle", 5.0f);
        set (run, processor, key + "4.angle", 0.0f);
    }
    else if (const auto mixers = rackedKeysOf (run, processor, "mix"); ! mixers.empty())
    {
        const auto& key = mixers.front();
        set (run, processor, key + "5.level", g);
        set (run, processor, key + "6.level", g);
        set (run, processor, key + "5.pan", -1.0f);
        set (run, processor, key + "6.pan", 1.0f);
    }
    else
    {
        set (run, processor, "out.lev3", g);
        set (run, processor, "out.lev4", g);
        set (run, processor, "out.pan3", -1.0f);
        set (run, processor, "out.pan4", 1.0f);
    }
}

} // namespace tulvex
