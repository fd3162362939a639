/*
 * Connects the ends of the generated chains to the output stage. The steps are optional extra
 * modulation cables, the output and return destinations, the effect sends, the modulation patcher,
 * and a master level scaled by how many signals reach the output. OutputPatcher bundles the run
 * and processor with two port lists: chooseDestinations fills outputs and returns, and
 * tailsToOutputs and effectSends then read them, so patchOutputs must call the steps in that
 * order. Every step draws from run.rng, so reordering the calls changes every later random choice.
 */
#include "generation/ChainOutputs.h"

#include "engine/TulvexProcessor.h"
#include "generation/GenerationSettings.h"
#include "generation/ModulationPatcher.h"
#include "generation/RackPlacement.h"
#include "generation/RandomDraw.h"
#include "generation/Shuffle.h"
#include "generation/VoiceChains.h"
#include "modules/Bridge.h"
#include "modules/Conflux.h"
#include "modules/IrisGate.h"
#include "modules/Prism.h"
#include "modules/TimeRift.h"
#include "modules/VectorField.h"
#include "modules/VoidChamber.h"

#include <cmath>

namespace tulvex
{

namespace
{
// outputs and returns start empty and only chooseDestinations fills them.
struct OutputPatcher
{
    RepatchRun& run;
    TulvexProcessor& processor;
    std::vector<PortRef> outputs, returns;

    int module (const char* type, int n) const { return poolIndexOf (run, processor, type, n); }
    int bridge() const { return processor.moduleIndexForKey ("out"); }
    void set (const juce::String& id, float value) { setParamChecked (run, processor.parameters, id, value); }
    bool connect (PortRef s, PortRef d) { return addCableCounted (run, processor, s.module, s.port, d.module, d.port); }
    // Gives null both for tails past the end of voiceDesign and for entries stored as null;
    // callers treat either as no design.
    const PercussionVoice* designOfTail (int m) const
    {
        return m < (int) run.voiceDesign.size() ? run.voiceDesign[(size_t) m] : nullptr;
    }

    void extraModulation();
    void stackPass();
    void chooseDestinations();
    void tailsToOutputs();
    void effectSends();
    void runPatcher();
};

void OutputPatcher::extraModulation()
{
    auto& rng = run.rng;
    // Only non-repatch Explore runs (direction 0) with density above 0.55 and at least one source
    // get extra cables.
    if (run.repatchMode || run.direction != 0 || run.density <= 0.55f || run.modSources.empty())
        return;

    // The cable count comes from density: 0.56 gives lround(0.72)=1, 0.8 gives lround(3.6)=4 and
    // 1.0 gives 6.
    for (int i = (int) std::lround ((run.density - 0.5f) * 12.0f); i > 0; --i)
    {
        const auto source = run.modSources[(size_t) drawBelow (rng, (int) run.modSources.size())];
        // On a true coin the target is a random voice's modulation input, and a voice without one
        // adds nothing. Otherwise a filter CV is used, or else a gate CV; with neither placed, the
        // iteration adds no cable.
        if (! run.voices.empty() && rng.nextBool())
        {
            const auto& voice = run.voices[(size_t) drawBelow (rng, (int) run.voices.size())];
            if (voice.modIn >= 0)
                connect (source, { voice.module, voice.modIn });
        }
        else if (hasPlaced (run, "flt"))
        {
            const auto filter = module ("flt", drawBelow (rng, rackedCount (run, "flt")));
            // One of the three Prism CV inputs counted from cv1; the gate branch below picks one
            // of four.
            connect (source, { filter, Prism::cv1 + drawBelow (rng, 3) });
        }
        else if (hasPlaced (run, "lpg"))
        {
            const auto gate = module ("lpg", drawBelow (rng, rackedCount (run, "lpg")));
            connect (source, { gate, IrisGate::cv1 + drawBelow (rng, 4) });
        }
    }
}

void OutputPatcher::stackPass()
{
    const auto root = processor.parameters.state;
    if (run.repatchMode)
    {
        settings::readSetting (root, settings::rpStack); // read again and not used here
        return;
    }

    const auto amount = (float) settings::readSetting (root, settings::randStack);
    if (run.direction != 0 || amount <= 0.01f || run.modSources.empty() || run.voices.empty())
        return;

    // The count is voices times amount times 3; 4 voices at 0.5 give 6. The source draw happens
    // only when the drawn voice has a modulation input, so voices without one waste an iteration.
    for (int i = (int) std::lround ((float) run.voices.size() * amount * 3.0f); i > 0; --i)
    {
        const auto& voice = run.voices[(size_t) drawBelow (run.rng, (int) run.voices.size())];
        if (voice.modIn >= 0)
            connect (run.modSources[(size_t) drawBelow (run.rng, (int) run.modSources.size())],
                     { voice.module, voice.modIn });
    }
}

void OutputPatcher::chooseDestinations()
{
    const auto out = bridge();
    if (run.rhythmDirection)
    {
        // In3 serves as both the third output and the first return in the rhythm direction.
        outputs = { { out, Bridge::in1 }, { out, Bridge::in2 }, { out, Bridge::in3 } };
        returns = { { out, Bridge::in3 }, { out, Bridge::in4 } };
    }
    else if (hasPlaced (run, "rtr"))
    {
        const auto rtr = module ("rtr", 0);
        outputs = { { rtr, VectorField::in1 }, { rtr, VectorField::in2 } };
        returns = { { rtr, VectorField::in3 }, { rtr, VectorField::in4 } };
        // The four VectorField outputs counted from frontL feed bridge inputs 1..4, which are
        // panned as a wide pair and a narrower pair.
        for (int i = 0; i < 4; ++i)
            connect ({ rtr, VectorField::frontL + i }, { out, Bridge::in1 + i });
        const float pans[] { -0.7f, 0.7f, -0.35f, 0.35f };
        for (int i = 0; i < 4; ++i)
            set ("out.pan" + juce::String (i + 1), pans[i]);
    }
    else if (hasPlaced (run, "mix"))
    {
        const auto mix = module ("mix", 0);
        outputs = { { mix, Conflux::in1 }, { mix, Conflux::in2 }, { mix, Conflux::in3 }, { mix, Conflux::in4 } };
        returns = { { mix, Conflux::in5 }, { mix, Conflux::in6 } };
        connect ({ mix, Conflux::outL }, { out, Bridge::in1 });
        connect ({ mix, Conflux::outR }, { out, Bridge::in2 });
        set ("out.pan1", -0.8f);
        set ("out.pan2", 0.8f);
        const auto key = processor.moduleKeyForIndex (mix);
        // Each of the six mixer channels gets the same level and its own random pan in -0.8..0.8.
        for (int n = 1; n <= 6; ++n)
        {
            set (key + juce::String (n) + ".level", 6.0f);
            set (key + juce::String (n) + ".pan", randomBetween (run.rng, -0.8f, 0.8f));
        }
    }
    else
    {
        outputs = { { out, Bridge::in1 }, { out, Bridge::in2 } };
        returns = { { out, Bridge::in3 }, { out, Bridge::in4 } };
        set ("out.pan1", -0.25f);
        set ("out.pan2", 0.25f);
    }

    // Output order is shuffled only in repatch runs outside the rhythm direction; returns are
    // never shuffled.
    if (run.repatchMode && ! run.rhythmDirection)
        shuffleInPlace (run.rng, outputs);
}

void OutputPatcher::tailsToOutputs()
{
    const auto voiceCount = (int) run.voices.size();
    for (int m = 0; m < (int) run.tails.size(); ++m)
    {
        // Tails go round-robin over the outputs: with two outputs, tails 0, 1, 2 go to 0, 1, 0. In
        // the rhythm direction, the first voiceCount tails instead use their design's role as the
        // output index. A tail with no design uses 0 for tail 0 and 1 for the others.
        auto d = m % (int) outputs.size();
        if (run.rhythmDirection && m < voiceCount)
        {
            const auto* design = designOfTail (m);
            d = design != nullptr ? design->role : (m == 0 ? 0 : 1);
        }
        connect (run.tails[(size_t) m], outputs[(size_t) d]);
    }
}

void OutputPatcher::effectSends()
{
    const auto& tails = run.tails;
    const auto count = (int) tails.size();
    if (count == 0)
        return;

    // a is the tail sent to each effect's first input and b the tail sent to its second; a stays
    // -1 if no suitable tail is found.
    auto a = -1;
    if (run.direction == 0)
    {
        a = 0;
    }
    else if (run.direction == 2)
    {
        // Direction 2 prefers the first tail whose design role is 1, then any tail with a nonzero
        // role; with no such design, no sends are made.
        for (int m = 0; m < count && a < 0; ++m)
            if (const auto* design = designOfTail (m); design != nullptr && design->role == 1)
                a = m;
        for (int m = 0; m < count && a < 0; ++m)
            if (const auto* design = designOfTail (m); design != nullptr && design->role != 0)
                a = m;
    }
    else
    {
        a = count >= 2 ? 1 : 0;
    }
    if (a < 0)
        return;

    auto b = a;
    // With three or more tails, b is tail 1 in direction 0 and tail 2 otherwise. With two tails,
    // direction 0 uses tail 1 and other directions reuse a, so a single tail feeds both inputs.
    if (count >= 3)
        b = run.direction == 0 ? 1 : 2;
    else if (count == 2)
        b = run.direction == 0 ? 1 : a;

    // Melodic runs replace b with the first later voice tail that has no design and differs from
    // a's tail; if there is none, b stays.
    if (run.melodicDir)
        for (int m = 1; m < count && m < (int) run.voices.size(); ++m)
            if (tails[(size_t) m] != tails[(size_t) a] && designOfTail (m) == nullptr)
            {
                b = m;
                break;
            }

    struct Effect
    {
        const char* type;
        bool allowed;
        int inputs[2];
        int outputs[2];
    };
    const Effect effects[] {
        { "dly", run.allowDelay, { TimeRift::inA, TimeRift::inB }, { TimeRift::outA, TimeRift::outB } },
        { "rev", run.allowReverb, { VoidChamber::inL, VoidChamber::inR }, { VoidChamber::outL, VoidChamber::outR } }
    };
    for (const auto& effect : effects)
    {
        if (! effect.allowed)
            continue;
        // Every allowed, racked delay and reverb gets the same two tails and writes into the same
        // two return ports.
        for (int n = 0; n < rackedCount (run, effect.type); ++n)
        {
            const auto fx = module (effect.type, n);
            connect (tails[(size_t) a], { fx, effect.inputs[0] });
            connect (tails[(size_t) b], { fx, effect.inputs[1] });
            connect ({ fx, effect.outputs[0] }, returns[0]);
            connect ({ fx, effect.outputs[1] }, returns[1]);
        }
    }
}

void OutputPatcher::runPatcher()
{
    // Reset first, so the master level counts no inserts when the patcher is skipped.
    run.patcherInserts = 0;
    if (run.repatchMode && run.musical && ! run.allModules)
        return;

    juce::StringArray keys;
    for (const auto& entry : run.entries)
        keys.add (entry.key);

    ModulationPatcher::Options options;
    options.amount = run.density;
    // Outside repatch runs the stack and pitch amounts are fixed at 0.25 and 0.7, and every module
    // is patched.
    options.stackAmount = run.repatchMode ? run.stackAmount : 0.25f;
    options.pitchChance = run.repatchMode ? run.melodicAmount : 0.7f;
    options.patchAll = ! run.repatchMode || run.allModules;
    options.allowMidi = run.allowMidi;
    options.allowReverb = run.allowReverb;
    options.allowDelay = run.allowDelay;
    options.steadyPitch = run.musical;

    ModulationPatcher patcher (processor, run.rng, keys, options, &run.skipSet);
    // The count returned here feeds the master level in patchOutputs.
    run.patcherInserts = patcher.run();
}
} // namespace

void patchOutputs (RepatchRun& run, TulvexProcessor& processor)
{
    OutputPatcher patcher { run, processor, {}, {} };
    patcher.extraModulation();
    patcher.stackPass();
    patcher.chooseDestinations();
    patcher.tailsToOutputs();
    patcher.effectSends();
    patcher.runPatcher();

    // Master level is 7/sqrt(n) for n tails plus patcher inserts, clamped to 2.5..7. For example,
    // 4 gives 3.5, and 9 gives 2.33, raised to 2.5. jmax keeps n at least 1, so there is never a
    // division by zero.
    const auto total = juce::jmax (1, (int) run.tails.size() + run.patcherInserts);
    setParamChecked (run, processor.parameters, "out.master",
                     juce::jlimit (2.5f, 7.0f, 7.0f / std::sqrt ((float) total)));
}

} // namespace tulvex
