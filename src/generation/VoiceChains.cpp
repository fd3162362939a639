/*
 * Patches each generated voice into a chain of gate, filter and effect modules. buildVoiceChains
 * runs the ChainBuilder steps in a fixed order. First allowed types are filtered and shuffled.
 * Then pitch, gate and mod sources are gathered, loops are cabled from them, voices are listed and
 * rhythm designs are matched to the voices by index. Finally buildChain patches each chain. Every
 * random draw comes from run.rng, so changing the order of steps changes every later choice. Each
 * chain runs from the voice output through an Iris Gate with its envelope, or else a filter, then
 * optional extra filter, Cascade, Spectra and Doppler stages. It pushes its end jack to run.tails
 * and records the channel prefixes it used for later steps.
 */
#include "generation/VoiceChains.h"

#include "engine/TulvexProcessor.h"
#include "generation/MusicTables.h"
#include "generation/RackPlacement.h"
#include "generation/RandomDraw.h"
#include "generation/Shuffle.h"
#include "modules/Cascade.h"
#include "modules/ContactPlate.h"
#include "modules/Doppler.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/MemoryCore.h"
#include "modules/Orbit.h"
#include "modules/Prism.h"
#include "modules/Pulsar.h"
#include "modules/Spectra.h"
#include "modules/ThrusterArray.h"
#include "modules/Translator.h"
#include "modules/UncertaintyDrive.h"
#include "modules/WaveformReactor.h"

#include <cmath>

namespace tulvex
{

namespace
{
// Index handed to percussionVoice for noise ("sou") voices.
constexpr int brushVoice = 8;

// The patching work of one stage: the run, the processor and the chain counters.
struct ChainBuilder
{
    RepatchRun& run;
    TulvexProcessor& processor;
    juce::AudioProcessorValueTreeState& state;

    // Channel orders are shuffled once per run. Iris Gates and envelopes offer four channels per
    // module and filters three.
    std::vector<int> lpgChannels { 0, 1, 2, 3 }, envChannels { 0, 1, 2, 3 }, fltChannels { 0, 1, 2 };
    // Each counter counts channels handed out across all modules of its type, not per module.
    int lpgUsed = 0, envUsed = 0, fltUsed = 0, casUsed = 0;
    int pitchCounter = 0, gateCounter = 0;
    // Set once an envelope is put in free-running mode 2. After that, freeEnvelopeMode may choose
    // mode 1 when "midi" is racked.
    bool envFreeRunning = false;

    bool explore() const { return run.direction == 0; }
    bool racked (const char* type) const { return hasPlaced (run, type); }
    int count (const char* type) const { return rackedCount (run, type); }
    int module (const char* type, int n) const { return poolIndexOf (run, processor, type, n); }
    juce::String key (int module) const { return processor.moduleKeyForIndex (module); }

    bool connect (PortRef source, PortRef destination)
    {
        return addCableCounted (run, processor, source.module, source.port, destination.module, destination.port);
    }

    void set (const juce::String& id, float value) { setParamChecked (run, state, id, value); }
    float between (float a, float b) { return randomBetween (run.rng, a, b); }

    void leaveOutTypes();
    void collectSources();
    void patchLoops();
    void collectVoices();
    void chooseDesigns();
    void buildChain (int k, int chains);
    void gateChain (int k, PortRef& tail, bool& lpgUsedHere);
    void envelopeMode (const juce::String& prefix, bool triggered);
    void freeEnvelopeMode (const juce::String& prefix);
    bool nextFilter (int& module, int& channel);
};

// Clearing a type's instance list makes count() report zero for it, so disallowed modules take no
// part in the chains. Shuffling the instances changes which module module(type, n) returns.
void ChainBuilder::leaveOutTypes()
{
    if (run.repatchMode)
    {
        if (! run.allowMidi)
            for (const auto* type : { "midi", "kbd" })
                run.rackedByType[type].clear();
        if (! run.allowReverb)
            run.rackedByType["rev"].clear();
        if (! run.allowDelay)
            run.rackedByType["dly"].clear();
    }

    for (auto& [type, instances] : run.rackedByType)
        shuffleInPlace (run.rng, instances);
    shuffleInPlace (run.rng, lpgChannels);
    shuffleInPlace (run.rng, envChannels);
    shuffleInPlace (run.rng, fltChannels);
}

// The push order matters: with no shuffle, chains take sequencer outputs in this order by index.
// "sou" pitch outputs are used only in a fresh Explore generation, and Pulsar divider outputs only
// when repatching.
void ChainBuilder::collectSources()
{
    for (int n = 0; n < count ("seq"); ++n)
        for (const auto port : { FlightPath::cvA, FlightPath::cvB })
            run.pitchSources.push_back ({ module ("seq", n), port });
    for (int n = 0; n < count ("rot"); ++n)
        run.pitchSources.push_back ({ module ("rot", n), Orbit::cvOut });
    if (! run.repatchMode && explore())
        for (int n = 0; n < count ("sou"); ++n)
            run.pitchSources.push_back ({ module ("sou", n), UncertaintyDrive::srv1Out });

    for (int n = 0; n < count ("seq"); ++n)
        for (const auto port : { FlightPath::pulseA, FlightPath::pulseB })
            run.gateSources.push_back ({ module ("seq", n), port });
    for (int n = 0; n < count ("rot"); ++n)
        run.gateSources.push_back ({ module ("rot", n), Orbit::pulseOut });
    for (int n = 0; n < count ("pen"); ++n)
    {
        for (const auto port : { Pulsar::tickOut, Pulsar::tockOut, Pulsar::ratchetOut })
            run.gateSources.push_back ({ module ("pen", n), port });
        if (run.repatchMode)
            for (const auto port : { Pulsar::divAOut, Pulsar::divBOut })
                run.gateSources.push_back ({ module ("pen", n), port });
    }

    for (int n = 0; n < count ("sou"); ++n)
        for (const auto port : { UncertaintyDrive::fluct1Out, UncertaintyDrive::fluct2Out, UncertaintyDrive::qrvOut })
            run.modSources.push_back ({ module ("sou", n), port });

    if (run.repatchMode && explore())
    {
        shuffleInPlace (run.rng, run.pitchSources);
        shuffleInPlace (run.rng, run.gateSources);
    }
    if (run.repatchMode)
        shuffleInPlace (run.rng, run.modSources);
}

// Loop i takes pitch and gate source i modulo their counts. With three pitch sources, the fourth
// loop (i = 3) takes source 0. Knobs are set only in a fresh generation.
void ChainBuilder::patchLoops()
{
    for (int i = 0; i < count ("loop"); ++i)
    {
        const auto loop = module ("loop", i);
        if (! run.repatchMode)
        {
            const auto prefix = key (loop);
            set (prefix + ".tempo", run.tempo);
            set (prefix + ".bars", 0.0f);
            set (prefix + ".play", 1.0f);
            set (prefix + ".rec", 0.0f);
        }
        if (! run.pitchSources.empty())
            connect (run.pitchSources[(size_t) i % run.pitchSources.size()], { loop, MemoryCore::pitchIn });
        if (! run.gateSources.empty())
            connect (run.gateSources[(size_t) i % run.gateSources.size()], { loop, MemoryCore::gateIn });
    }
}

void ChainBuilder::collectVoices()
{
    for (const auto* type : { "osc", "tws", "atl", "pdx" })
        for (int n = 0; n < count (type); ++n)
            run.voices.push_back ({ type, module (type, n), 0, 0, 1 });

    // Counted before any noise voice is added.
    const auto voiceCount = (int) run.voices.size();
    if (racked ("sou"))
    {
        const auto noise = module ("sou", 0);
        // Noise joins as an extra voice only when at least two voices exist and there are fewer
        // voices than envelope and gate channels. For example, three voices with one of each
        // module is 3 < 4, so noise becomes the fourth voice. Its output port is drawn as 0 or 1,
        // and both trailing ports are -1.
        if (run.rhythmDirection && voiceCount >= 2 && voiceCount < 4 * count ("env") && voiceCount < 4 * count ("lpg"))
            run.voices.push_back ({ "sou", noise, 1 - (run.rng.nextBool() ? 1 : 0), -1, -1 });
        else if (voiceCount == 0)
            run.voices.push_back ({ "sou", noise, UncertaintyDrive::pinkOut, -1, -1 });
    }

    if (run.repatchMode)
        shuffleInPlace (run.rng, run.voices);
    // About half the oscillators are switched to their sine output.
    if (run.repatchMode && explore())
        for (auto& voice : run.voices)
            if (voice.type == "osc" && run.rng.nextBool())
                voice.outPort = WaveformReactor::sineOut;
}

// voiceDesign runs parallel to voices, with nullptr meaning no design. Only rhythm directions
// assign any designs.
void ChainBuilder::chooseDesigns()
{
    const auto voiceCount = (int) run.voices.size();
    run.voiceDesign.assign ((size_t) voiceCount, nullptr);
    if (! run.rhythmDirection)
        return;

    const auto pitchCount = (int) run.pitchSources.size();
    for (int k = 0; k < voiceCount; ++k)
    {
        auto& voice = run.voices[(size_t) k];
        if (voice.type == "sou")
        {
            run.voiceDesign[(size_t) k] = &percussionVoice (brushVoice);
            voice.outPort = (run.kit == 4 || run.kit == 6) ? UncertaintyDrive::whiteOut : UncertaintyDrive::pinkOut;
            continue;
        }

        // In the Rhythmic direction (2) voice k takes design k. Otherwise, voice 2 takes design 1
        // when there are three or more voices and fewer than six pitch sources, and with six or
        // more pitch sources voice k (k >= 4) takes design k - 4. Scene designs wrap every 3, and
        // kit voices every 6.
        auto r = -1;
        if (run.direction == 2)
            r = k;
        else if (k == 2 && voiceCount >= 3 && pitchCount < 6)
            r = 1;
        else if (k >= 4 && pitchCount >= 6)
            r = k - 4;
        if (r < 0)
            continue;

        const auto* design = run.scene >= 0 ? &rhythmScene (run.scene).voices[(size_t) (r % 3)]
                                            : &percussionVoice (rhythmKit (run.kit).voices[(size_t) (r % 6)]);
        run.voiceDesign[(size_t) k] = design;
        if (voice.type == "osc")
            voice.outPort = design->oscOut;
    }
}

// A triggered envelope always gets mode 0 in Explore. Otherwise it gets mode 0 three times in
// four, or mode 1 with an attack of at most 2 ms.
void ChainBuilder::envelopeMode (const juce::String& prefix, bool triggered)
{
    if (triggered)
    {
        if (run.rng.nextFloat() < 0.75f || explore())
        {
            set (prefix + ".mode", 0.0f);
            set (prefix + ".attack", between (0.001f, 0.25f));
        }
        else
        {
            set (prefix + ".mode", 1.0f);
            set (prefix + ".attack", between (0.001f, 0.002f));
        }
    }
    else
    {
        freeEnvelopeMode (prefix);
    }
}

void ChainBuilder::freeEnvelopeMode (const juce::String& prefix)
{
    // Mode 1 needs a "midi" module and either a sequencer or an earlier free-running envelope.
    // Otherwise the envelope runs free in mode 2 with a slow attack.
    if ((run.hasSequencer || envFreeRunning) && racked ("midi"))
    {
        set (prefix + ".mode", 1.0f);
        set (prefix + ".attack", between (0.001f, 0.4f));
        return;
    }
    set (prefix + ".mode", 2.0f);
    set (prefix + ".attack", between (0.2f, 2.5f));
    envFreeRunning = true;
}

void ChainBuilder::gateChain (int k, PortRef& tail, bool& lpgUsedHere)
{
    const auto lpgCount = count ("lpg");
    if (lpgCount == 0 || lpgUsed >= 4 * lpgCount)
        return;

    // Channels go round-robin across modules: module lpgUsed % count, then shuffled channel
    // (lpgUsed / count) % 4. With two gates and lpgUsed = 3 this gives module 1 with
    // lpgChannels[1]. Envelopes use the same scheme.
    const auto lpg = module ("lpg", lpgUsed % lpgCount);
    const auto ch = lpgChannels[(size_t) ((lpgUsed / lpgCount) % 4)];
    ++lpgUsed;
    lpgUsedHere = true;
    connect (tail, { lpg, IrisGate::in1 + ch });
    const auto lpgPrefix = key (lpg) + juce::String (ch + 1);
    run.lpgPrefixes.push_back ({ k, lpgPrefix, lpg, ch });

    const auto envCount = count ("env");
    if (envCount > 0 && envUsed < 4 * envCount)
    {
        const auto env = module ("env", envUsed % envCount);
        const auto ech = envChannels[(size_t) ((envUsed / envCount) % 4)];
        ++envUsed;
        const auto envPrefix = key (env) + juce::String (ech + 1);
        run.envPrefixes.push_back ({ k, envPrefix, env, ech });
        run.clockJacks.push_back ({ k, envPrefix });
        connect ({ env, ThrusterArray::env1 + ech }, { lpg, IrisGate::cv1 + ch });

        const PortRef trigger { env, ThrusterArray::trig1 + ech };
        // In a repatching Explore run the first chain's envelope gets no trigger cable.
        // envelopeMode then writes mode and attack again, so its values are the ones kept.
        if (! (run.repatchMode && explore() && k == 0))
        {
            if (! run.gateSources.empty())
            {
                PortRef source;
                // In musical runs the trigger is the port one above this chain's pitch source on
                // the same module, using the same index k that buildChain uses for pitch.
                if (run.musical && ! run.pitchSources.empty())
                {
                    const auto pitch = run.pitchSources[(size_t) k % run.pitchSources.size()];
                    source = { pitch.module, pitch.port + 1 };
                }
                else
                {
                    source = run.gateSources[(size_t) gateCounter++ % run.gateSources.size()];
                }
                connect (source, trigger);
                envelopeMode (envPrefix, true);
            }
            else
            {
                // Without gate sources, a racked "midi" pulse triggers the envelope, and the mode
                // is still chosen as untriggered.
                if (racked ("midi"))
                    connect ({ module ("midi", 0), Translator::pulseOut }, trigger);
                envelopeMode (envPrefix, false);
            }
        }
        else
        {
            set (envPrefix + ".mode", 2.0f);
            set (envPrefix + ".attack", between (0.02f, 0.8f));
            envFreeRunning = true;
            envelopeMode (envPrefix, ! run.gateSources.empty());
        }

        set (envPrefix + ".decay", between (0.08f, 2.2f));
        // An envelope-driven gate gets a random mode of three and a level of 0. A gate without an
        // envelope is set to mode 1 with a fixed level instead.
        set (lpgPrefix + ".mode", (float) drawBelow (run.rng, 3));
        set (lpgPrefix + ".level", 0.0f);
    }
    else
    {
        set (lpgPrefix + ".mode", 1.0f);
        set (lpgPrefix + ".level", between (5.0f, 8.0f));
    }
    tail = { lpg, IrisGate::out1 + ch };
}

// Same round-robin as gateChain but over three channels per filter. Returns false once every
// channel is taken.
bool ChainBuilder::nextFilter (int& filter, int& channel)
{
    const auto fltCount = count ("flt");
    if (fltCount == 0 || fltUsed >= 3 * fltCount)
        return false;
    filter = module ("flt", fltUsed % fltCount);
    channel = fltChannels[(size_t) ((fltUsed / fltCount) % 3)];
    ++fltUsed;
    return true;
}

void ChainBuilder::buildChain (int k, int chains)
{
    const auto& voice = run.voices[(size_t) k];
    const auto* design = run.voiceDesign[(size_t) k];
    const PortRef own { voice.module, voice.outPort };
    auto tail = own;

    // Pitch.
    const auto pitched = design != nullptr     ? (run.melodicDir && design->pitched)
                         : run.melodicDir      ? true
                         : run.rhythmDirection ? false
                         : run.repatchMode     ? run.rng.nextFloat() < run.melodicAmount
                                               : true;
    if (voice.pitchIn >= 0 && pitched && ! run.pitchSources.empty())
    {
        // Musical runs tie voice k to pitch source k, matching its trigger. Other runs take pitch
        // sources in turn.
        const auto position = run.musical ? k : pitchCounter++;
        connect (run.pitchSources[(size_t) position % run.pitchSources.size()], { voice.module, voice.pitchIn });
    }
    else if (explore() && voice.pitchIn >= 0 && ! run.modSources.empty() && ! (run.repatchMode && k == 0))
    {
        connect (run.modSources[(size_t) drawBelow (run.rng, (int) run.modSources.size())],
                 { voice.module, voice.pitchIn });
    }

    if (run.scene >= 0 && voice.modIn >= 0 && ! run.pitchSources.empty())
        connect (run.pitchSources[(size_t) k % run.pitchSources.size()], { voice.module, voice.modIn });

    if (explore() && voice.pitchIn >= 0)
    {
        // The MIDI chance is 0.5 * density + 0.35, so a density of 0.5 gives 0.6. A racked
        // keyboard is always cabled. Both go to the same pitch input as any source above.
        if (racked ("midi") && run.rng.nextFloat() < 0.5f * run.density + 0.35f)
            connect ({ module ("midi", 0), Translator::pitchOut }, { voice.module, voice.pitchIn });
        if (racked ("kbd"))
            connect ({ module ("kbd", 0), ContactPlate::pitchOut }, { voice.module, voice.pitchIn });
    }

    if (explore() && voice.modIn >= 0 && ! run.modSources.empty() && run.rng.nextFloat() < 0.8f * run.density + 0.15f)
    {
        const auto source = run.modSources[(size_t) drawBelow (run.rng, (int) run.modSources.size())];
        auto input = voice.modIn;
        if (voice.type == "osc")
        {
            run.routingRng.nextFloat(); // kept so the routing stream stays in step
            // Oscillators send an envelope source to the modulation-index input and any other
            // source to symmetry.
            input = key (source.module).startsWith ("env") ? WaveformReactor::modindexIn : WaveformReactor::symmetryIn;
        }
        connect (source, { voice.module, input });
        // Only a fresh, dense (> 0.8) generation with at least two mod sources adds a second
        // random mod cable.
        if (! run.repatchMode && run.density > 0.8f && run.modSources.size() >= 2)
            connect (run.modSources[(size_t) drawBelow (run.rng, (int) run.modSources.size())],
                     { voice.module, voice.modIn });
    }

    // Gate and envelope, or a filter in its place.
    auto lpgUsedHere = false;
    gateChain (k, tail, lpgUsedHere);
    // The gate's output when Iris Gates are racked, otherwise the bare voice output. For a single
    // chain this becomes the dry tail.
    const auto dryTail = racked ("lpg") ? tail : own;

    int filter = -1, fch = 0;
    // A filter stands in for the gate only when this chain got no gate channel.
    if (! lpgUsedHere && nextFilter (filter, fch))
    {
        connect (tail, { filter, Prism::in1 + fch });
        tail = { filter, Prism::out1 + fch };
    }

    if (explore() && racked ("flt") && fltUsed < 3 * count ("flt") && run.rng.nextFloat() < 0.75f * run.density + 0.1f
        && nextFilter (filter, fch))
    {
        connect (tail, { filter, Prism::in1 + fch });
        if (! run.modSources.empty() && run.rng.nextFloat() < 0.75f * run.density + 0.15f)
            connect (run.modSources[(size_t) drawBelow (run.rng, (int) run.modSources.size())],
                     { filter, Prism::cv1 + fch });
        tail = { filter, Prism::out1 + fch };
    }

    const auto casCount = count ("cas");
    // Each Cascade has two sides, A then B. side = casUsed / count stays 0..1 because casUsed < 2
    // * count. With two modules and casUsed = 3 this gives module 1, side B.
    if (casCount > 0 && casUsed < 2 * casCount)
    {
        const auto cas = module ("cas", casUsed % casCount);
        const auto side = casUsed / casCount;
        ++casUsed;
        const auto prefix = key (cas) + juce::String (side + 1);
        run.casPrefixes.push_back ({ k, prefix, cas, side });
        connect (tail, { cas, Cascade::inA + side });

        if (! run.repatchMode && run.musical)
        {
            // The first chain always uses mode 0. The cutoff depends on the mode, with mode 0
            // higher on later chains.
            const auto mode = k == 0 ? 0 : drawBelow (run.rng, 4);
            set (prefix + ".mode", (float) mode);
            const auto cutoff = mode == 2   ? 350.0f
                                : mode == 1 ? 1400.0f
                                : mode == 3 ? 1800.0f
                                            : (k == 0 ? 2800.0f : 4800.0f);
            set (prefix + ".cutoff", cutoff);
            set (prefix + ".resonance", mode == 3 ? 0.0f : between (1.0f, 3.0f));
            set (prefix + ".drive", between (0.3f, 1.5f));
        }
        // Only an envelope recorded by this chain also sweeps the Cascade cutoff.
        if (! run.envPrefixes.empty() && run.envPrefixes.back().chain == k)
        {
            const auto& env = run.envPrefixes.back();
            connect ({ env.module, ThrusterArray::env1 + env.channel }, { cas, Cascade::cutoffA + side });
            if (! run.repatchMode)
                set (prefix + ".cv", 0.12f);
        }
        tail = { cas, Cascade::outA + side };
    }

    // Spectra sits only on the first chain. Its output is random when repatching, otherwise "all".
    if (explore() && k == 0 && racked ("spc"))
    {
        const auto spc = module ("spc", 0);
        connect (tail, { spc, Spectra::in });
        if (racked ("sou"))
            connect ({ module ("sou", 0), UncertaintyDrive::pinkOut }, { spc, Spectra::mod });
        tail = { spc, run.repatchMode ? drawBelow (run.rng, Spectra::numOutputIds) : (int) Spectra::all };
    }

    // Doppler sits only on the chain of the last voice in the list.
    if (explore() && racked ("shf") && k + 1 == (int) run.voices.size())
    {
        const auto shf = module ("shf", 0);
        connect (tail, { shf, Doppler::in });
        tail = { shf, run.repatchMode ? drawBelow (run.rng, Doppler::numOutputIds) : (int) Doppler::up };
    }

    // With a single chain, the dry tail is also sent on when it differs, so both the dry and
    // processed signals reach the tails.
    if (chains == 1 && dryTail != tail)
        run.tails.push_back (dryTail);
    run.tails.push_back (tail);
}
} // namespace

// Returns 0 for a type with no entry.
int rackedCount (const RepatchRun& run, const juce::String& type)
{
    const auto found = run.rackedByType.find (type);
    return found == run.rackedByType.end() ? 0 : (int) found->second.size();
}

void buildVoiceChains (RepatchRun& run, TulvexProcessor& processor)
{
    ChainBuilder builder { run, processor, processor.parameters };

    builder.leaveOutTypes();
    builder.collectSources();
    builder.patchLoops();
    // Set after the loops are patched and before any chain is built, because freeEnvelopeMode
    // reads it.
    run.hasSequencer = builder.racked ("seq") || builder.racked ("rot") || builder.racked ("pen");
    builder.collectVoices();
    builder.chooseDesigns();

    const auto voiceCount = (int) run.voices.size();
    // Musical runs and full repatches chain every voice. Otherwise the count is lround((0.75 *
    // density + 0.25) * voices), at least 1. For example, density 0.5 with 4 voices gives 2.5,
    // which rounds to 3. The jmin keeps k within the voice list, including when there are no
    // voices.
    const auto everyVoice = run.musical || (run.repatchMode && (run.allOsc || run.allModules));
    const auto chains = everyVoice
                            ? voiceCount
                            : juce::jmax (1, (int) std::lround ((0.75f * run.density + 0.25f) * (float) voiceCount));
    for (int k = 0; k < juce::jmin (chains, voiceCount); ++k)
        builder.buildChain (k, juce::jmin (chains, voiceCount));
}

} // namespace tulvex
