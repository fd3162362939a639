/*
 * Sets the parameters of a generated patch: the tuning and colour of each voice, the times and
 * modes of each chain's envelope and gate, the delay and reverb settings, the output levels, and
 * the effect return levels. Values come from the run's palette, rhythm scene or kit, and the
 * percussion design of each chain. Every write goes through setParamChecked. Many values are drawn
 * from run.rng, so reordering the calls or draws changes which value each parameter receives.
 * voiceOscillators and shapeVoices serve the musical directions. setEffectReturns serves every
 * direction, and it only acts once a cable already feeds a racked delay or reverb.
 */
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

// Returns the parameter's value in its real range by converting its normalised 0..1 value. An
// unknown id reads as 0, so a missing ".range" counts as narrow in voiceParadox, and a missing
// ".fb" is clamped up to 0.22 in setEffectReturns.
float current (TulvexProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    return parameter != nullptr ? parameter->convertFrom0to1 (parameter->getValue()) : 0.0f;
}

// A chain outside voiceDesign gets nullptr, the same as a chain with no design, so callers fall
// back to the palette values.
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

// Turns each racked instance of a type into its module key via poolIndexOf, in the order of the
// run's list. A type that is not racked gives an empty list.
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
    // Without pitch sources, no envelope is touched.
    if (! run.pitchSources.empty())
        for (const auto& env : run.envPrefixes)
        {
            const auto* design = designOf (run, env.chain);
            // With a single voice, chain 0 is treated as j = 1, so a lone voice gets the palette
            // attack and decay rather than the short values reserved for chain 0.
            const auto j = voiceCount == 1 ? 1 : env.chain;
            set (run, processor, env.prefix + ".mode",
                 design != nullptr || run.pulsarDriven.count (env.chain) > 0 ? 0.0f : 1.0f);
            // Example: with no design and j = 2, a palette attack of 0.05 gives 0.05 * 1.8 + 0.1 =
            // 0.19.
            set (run, processor, env.prefix + ".attack",
                 design != nullptr ? design->attack
                 : j == 0          ? 0.008f
                 : j == 1          ? pal.attack
                                   : pal.attack * 1.8f + 0.1f);
            // A noise ("sou") voice always gets a 0.006 decay, even when it has a design.
            const bool noise = env.chain < voiceCount && run.voices[(size_t) env.chain].type == "sou";
            // The palette decay is in beats, and dividing by beatsPerSecond turns it into time.
            // Example: 0.5 beats at 2 beats per second gives 0.25. Chain 0 among several voices
            // uses 0.45 beats instead, giving 0.225.
            set (run, processor, env.prefix + ".decay",
                 noise               ? 0.006f
                 : design != nullptr ? randomBetween (run.rng, 0.8f, 1.25f) * design->decay
                                     : (j > 0 ? pal.decayBeats : 0.45f) / run.beatsPerSecond);
        }

    for (const auto& lpg : run.lpgPrefixes)
    {
        // A gate on a chain without an envelope keeps its existing settings.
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
    // A scene index of 0 or more means a rhythm scene is active. Its feedback and reverb decay
    // then override the palette's.
    const bool scene = run.scene >= 0;
    for (const auto& key : rackedKeysOf (run, processor, "dly"))
    {
        set (run, processor, key + ".sync", 1.0f);
        set (run, processor, key + ".tempo", run.tempo);
        set (run, processor, key + ".divA", (float) pal.delayDivA);
        set (run, processor, key + ".divB", run.palette == 10 ? 8.0f : 5.0f);
        // The checks run in order: scene first, then palette 10, then palettes above 1, and 0.3
        // for palettes 0 and 1.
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
    // Only rhythmic directions set the four output channels here.
    if (! run.rhythmDirection)
        return;
    // Example: a scene level of 0.25 gives 2.5 + 1.2 = 3.7, inside the clamp. A kit level of 0.3
    // gives 4.4, which is clamped down to 3.8.
    const auto level4 = run.scene >= 0 ? juce::jlimit (2.2f, 4.2f, rhythmScene (run.scene).level * 10.0f + 1.2f)
                                       : juce::jlimit (2.2f, 3.8f, rhythmKit (run.kit).level * 10.0f + 1.4f);
    const std::array<float, 4> levels { 6.5f, 7.0f, 2.8f, level4 };
    const std::array<float, 4> pans { 0.0f, -0.15f, 0.3f, 0.15f };
    for (int c = 0; c < 4; ++c)
    {
        // These build the ids out.lev1 through out.lev4 and out.pan1 through out.pan4.
        set (run, processor, "out.lev" + juce::String (c + 1), levels[(size_t) c]);
        set (run, processor, "out.pan" + juce::String (c + 1), pans[(size_t) c]);
    }
}

// The model numbers voiceAtlas draws from: the warm list for palettes below 2, the bright list
// otherwise.
constexpr std::array<int, 12> atlasModelsWarm { 9, 10, 11, 12, 14, 24, 29, 30, 31, 38, 39, 40 };
constexpr std::array<int, 15> atlasModelsBright { 1, 2, 3, 4, 7, 8, 21, 22, 23, 25, 26, 28, 32, 37, 39 };
// Rows of three are indexed by run.scene, so a scene index must be below 8.
constexpr std::array<std::array<int, 3>, 8> atlasModelsByScene { {
    { { 24, 29, 30 } },
    { { 25, 13, 26 } },
    { { 33, 15, 32 } },
    { { 37, 16, 43 } },
    { { 41, 42, 31 } },
    { { 43, 45, 15 } },
    { { 22, 23, 21 } },
    { { 15, 44, 45 } },
} };
// Multipliers of 440 for the modulation frequency of a narrow-range Paradox voice.
constexpr std::array<float, 5> paradoxRatios { 0.5f, 1.0f, 1.5f, 2.0f, 3.0f };

void voiceAtlas (RepatchRun& run, TulvexProcessor& processor, int k, const juce::String& prefix,
                 const PercussionVoice* design)
{
    // The model is chosen in stages: 6 for the first voice, a random list entry for the others,
    // then a scene row or the design's role replaces it. The random draw is taken even when a
    // design later overrides the result.
    auto model = 6;
    if (k > 0)
        model = run.palette < 2 ? atlasModelsWarm[(size_t) drawBelow (run.rng, 12)]
                                : atlasModelsBright[(size_t) drawBelow (run.rng, 15)];
    if (design != nullptr)
    {
        if (run.scene >= 0)
            model = atlasModelsByScene[(size_t) run.scene][(size_t) drawBelow (run.rng, 3)];
        else
            model = design->role == 0 ? 34 : design->role == 2 ? (run.rng.nextBool() ? 35 : 36) : 33;
    }
    // In repatch mode the model draws are still made, so the rng advances the same way, but the
    // existing model is kept.
    if (! run.repatchMode)
        set (run, processor, prefix + ".model", (float) model);
    set (run, processor, prefix + ".coarse",
         design != nullptr ? juce::jlimit (65.0f, 1200.0f, design->baseHz) : 261.6256f);
    // Only the first voice without a design drops an octave.
    set (run, processor, prefix + ".transpose", design != nullptr || k > 0 ? 0.0f : -12.0f);
    set (run, processor, prefix + ".fine", 0.0f);
    set (run, processor, prefix + ".timbre", randomBetween (run.rng, 2.0f, 5.2f));
    set (run, processor, prefix + ".colour", randomBetween (run.rng, 2.0f, 6.0f));
    set (run, processor, prefix + ".timbreCv", 0.25f);
    set (run, processor, prefix + ".level", 6.5f);
}

void voiceParadox (RepatchRun& run, TulvexProcessor& processor, int k, const juce::String& prefix,
                   const PercussionVoice* design)
{
    set (run, processor, prefix + ".coarse",
         design != nullptr ? juce::jlimit (55.0f, 900.0f, design->baseHz) : 261.6256f);
    set (run, processor, prefix + ".transpose", k == 0 ? -12.0f : 0.0f);
    set (run, processor, prefix + ".fine", 0.0f);
    if (! run.repatchMode)
    {
        // The short-circuit means the rng is only read when no scene is active. Each such voice
        // has a 40% chance of the low setup.
        const bool low = run.scene < 0 && run.rng.nextFloat() < 0.4f;
        set (run, processor, prefix + ".tableA", (float) drawBelow (run.rng, 3));
        set (run, processor, prefix + ".tableB",
             run.scene == 3 ? 5.0f + (float) drawBelow (run.rng, 3) : 1.0f + (float) drawBelow (run.rng, 4));
        set (run, processor, prefix + ".range", low ? 0.0f : 1.0f);
        set (run, processor, prefix + ".track", low ? 1.0f : 0.0f);
        set (run, processor, prefix + ".sync", 0.0f);
        set (run, processor, prefix + ".pitchMod", low ? 1.0f : 0.0f);
        set (run, processor, prefix + ".morphMod", low ? 0.0f : 1.0f);
        set (run, processor, prefix + ".warpMod", low ? 0.0f : (run.rng.nextBool() ? 1.0f : 0.0f));
    }
    // Read back from the parameter, so in repatch mode the range already on the module decides the
    // modfreq and index ranges.
    const bool wide = current (processor, prefix + ".range") > 0.5f;
    set (run, processor, prefix + ".warp", randomBetween (run.rng, 0.1f, design != nullptr ? 2.2f : 0.8f));
    set (run, processor, prefix + ".morph", randomBetween (run.rng, 2.0f, 7.0f));
    set (run, processor, prefix + ".modfreq",
         wide ? randomBetween (run.rng, 27.0f, 120.0f) : 440.0f * paradoxRatios[(size_t) drawBelow (run.rng, 5)]);
    set (run, processor, prefix + ".index",
         wide ? randomBetween (run.rng, 0.6f, 2.0f) : randomBetween (run.rng, 0.2f, 0.7f));
    set (run, processor, prefix + ".level", 6.5f);
}

void voiceOscillator (RepatchRun& run, TulvexProcessor& processor, int k, const juce::String& prefix,
                      const PercussionVoice* design)
{
    if (design != nullptr)
    {
        // The base frequency is spread randomly. Example: baseHz 100, spread 10 and a draw of 5
        // give 105, and a modRatio of 2 then gives a modfreq of 210.
        const auto c = design->baseHz + randomBetween (run.rng, -design->spreadHz, design->spreadHz);
        set (run, processor, prefix + ".coarse", c);
        set (run, processor, prefix + ".transpose", (float) design->transpose);
        set (run, processor, prefix + ".fine", 0.0f);
        set (run, processor, prefix + ".timbre", randomBetween (run.rng, 0.85f, 1.15f) * design->timbre);
        set (run, processor, prefix + ".sym", 5.0f);
        set (run, processor, prefix + ".order", (float) design->order);
        set (run, processor, prefix + ".modwave", (float) design->modWave);
        set (run, processor, prefix + ".moddest", (float) design->modDest);
        set (run, processor, prefix + ".modfreq", c * design->modRatio);
        set (run, processor, prefix + ".modindex", randomBetween (run.rng, 0.8f, 1.2f) * design->modIndex);
        set (run, processor, prefix + ".twist", 0.6f * design->timbre);
        // Scene 3 crushes at 1.2, and kit 6 without a scene at 1.5; everything else gets no crush.
        set (run, processor, prefix + ".crush", run.scene == 3 ? 1.2f : (run.scene < 0 && run.kit == 6 ? 1.5f : 0.0f));
        return;
    }

    const auto& pal = palette (run.palette);
    const auto voiceCount = (int) run.voices.size();
    set (run, processor, prefix + ".coarse", 261.6256f);
    // Voice 0 drops two octaves when there are at least two voices. Voice 1 stays put. Voices 2
    // and up drop one octave only in palettes 0 and 1.
    set (run, processor, prefix + ".transpose",
         k == 0 ? (voiceCount < 2 ? 0.0f : -24.0f) : (k < 2 || run.palette > 1 ? 0.0f : -12.0f));
    // In melodic directions, voices 2 and up are detuned in opposite directions: odd k goes down
    // and even k goes up.
    set (run, processor, prefix + ".fine", run.melodicDir && k > 1 ? (k % 2 == 1 ? -0.045f : 0.045f) : 0.0f);
    set (run, processor, prefix + ".timbre",
         k == 0 ? juce::jmin (pal.timbre, 2.0f) : (run.rng.nextFloat() - 0.5f) * 1.2f + pal.timbre);
    set (run, processor, prefix + ".sym", 5.0f);
    set (run, processor, prefix + ".order", (float) pal.order);
    set (run, processor, prefix + ".modwave", run.palette == 7 ? 2.0f : (float) (run.voiceCharacter % 2));
    set (run, processor, prefix + ".moddest", (float) pal.modDest);
    // The palette's modulation frequency is scaled by a random factor between 0.85 and 1.15.
    set (run, processor, prefix + ".modfreq", (run.rng.nextFloat() * 0.3f + 0.85f) * pal.modFreq);
    set (run, processor, prefix + ".modindex", k == 0 ? 0.35f : (run.rng.nextFloat() * 0.4f + 0.8f) * pal.modIndex);
}

// Copies the cable list once and is true when any cable ends at one of the keyed modules. An empty
// key list gives false.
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

// k indexes both run.voices and run.voiceDesign, so a voice's position picks its design.
void voiceOscillators (RepatchRun& run, TulvexProcessor& processor)
{
    for (int k = 0; k < (int) run.voices.size(); ++k)
    {
        const auto& voice = run.voices[(size_t) k];
        const auto prefix = processor.moduleKeyForIndex (voice.module);
        const auto* design = designOf (run, k);
        if (voice.type == "atl")
            voiceAtlas (run, processor, k, prefix, design);
        else if (voice.type == "pdx")
            voiceParadox (run, processor, k, prefix, design);
        else // osc, tws and the noise voice, whose draws are made though it has none of these knobs
            voiceOscillator (run, processor, k, prefix, design);
    }
}

void shapeVoices (RepatchRun& run, TulvexProcessor& processor)
{
    // The envelopes come first, then the effects, then the outputs.
    shapeEnvelopesAndGates (run, processor);
    shapeEffects (run, processor);
    shapeOutput (run, processor);
}

void setEffectReturns (RepatchRun& run, TulvexProcessor& processor)
{
    // A disallowed effect gives an empty list, so it is neither checked for input nor given a
    // return.
    const auto delays = run.allowDelay ? rackedKeysOf (run, processor, "dly") : std::vector<juce::String>();
    const auto reverbs = run.allowReverb ? rackedKeysOf (run, processor, "rev") : std::vector<juce::String>();
    // The sends are made when a chain feeds a racked effect.
    if (! hasInputCable (processor, delays) && ! hasInputCable (processor, reverbs))
        return;

    for (const auto& key : delays)
    {
        set (run, processor, key + ".mix", 1.0f);
        // Keeps the feedback that shapeEffects or an earlier run set, clamped to the range 0.22 to
        // 0.68.
        set (run, processor, key + ".fb", juce::jlimit (0.22f, 0.68f, current (processor, key + ".fb")));
    }
    for (const auto& key : reverbs)
        set (run, processor, key + ".mix", 1.0f);

    // Example: a palette level of 0.3 gives 2.4 + 3.4 = 5.8. Non-musical runs use a flat 5.
    const auto g = run.musical ? juce::jlimit (4.2f, 6.5f, palette (run.palette).level * 8.0f + 3.4f) : 5.0f;
    if (run.rhythmDirection)
    {
        // Rhythmic directions send their returns to outputs 3 and 4, panned at -0.7 and 0.7, and
        // skip any router or mixer.
        const auto t = run.scene >= 0 ? juce::jlimit (3.2f, 4.5f, rhythmScene (run.scene).level * 10.0f + 2.0f) : 3.6f;
        set (run, processor, "out.lev3", t);
        set (run, processor, "out.lev4", t);
        set (run, processor, "out.pan3", -0.7f);
        set (run, processor, "out.pan4", 0.7f);
        return;
    }

    // The first racked router takes the returns, or else the first mixer, or else outputs 3 and 4
    // directly.
    if (const auto routers = rackedKeysOf (run, processor, "rtr"); ! routers.empty())
    {
        const auto& key = routers.front();
        // These build channel keys such as the router key followed by "3.level" and "4.radius".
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
