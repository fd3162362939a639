/*
 * Programs the sequencers, clocks and tuning of a musical generation in three passes that must run
 * in order. programSequencers sets base values in the drawn key and tempo. programPhrases later
 * rewrites step counts, rates, gates, glides, stage voltages and play flags for each pitch source,
 * and returns what it drew. programPulsars uses that plan to set up the Pulsars, clock chains from
 * them, write the summary line and raise the restart flags. Every write goes through the run's
 * guarded setter, and every random draw comes from run.rng, so the number and order of draws
 * decide what a seed produces.
 */
#include "generation/SequencerProgramming.h"

#include "dsp/MusicTables.h"
#include "engine/TulvexProcessor.h"
#include "generation/GenerationSettings.h"
#include "generation/MusicTables.h"
#include "generation/PatternTests.h"
#include "generation/PhraseMaterial.h"
#include "generation/RackPlacement.h"
#include "generation/RandomDraw.h"
#include "generation/ShuffleBag.h"
#include "modules/FlightPath.h"
#include "modules/Orbit.h"
#include "modules/Pulsar.h"
#include "modules/ThrusterArray.h"
#include "modules/UncertaintyDrive.h"

namespace tulvex
{

namespace
{
// Step counts per rhythm form, drawn from a four-value bag. Form 0 is the straight groove and
// never makes a form lane. Form 1 gives 3 steps and form 2 gives 5, each over 4 beats; form 3
// gives 7 steps over 3.5 beats.
constexpr std::array<int, 4> formSteps { 4, 3, 5, 7 };

// The key in use: root, scale table index and notes per octave; readKey replaces the defaults.
struct Key
{
    int root = 0;
    int scaleIndex = 11;
    int noteCount = 7;
};

// The note count comes from the scale table and is held at 1 or more, so the later modulo and
// division by it never see zero.
Key readKey (const juce::ValueTree& root)
{
    Key key;
    key.root = settings::readSetting (root, settings::soundRoot);
    key.scaleIndex = settings::readSetting (root, settings::soundScale);
    key.noteCount = juce::jmax (1, (int) scaleTable[(size_t) key.scaleIndex].count);
    return key;
}

// A prefix test on the instance key, so every instance key that begins with the type matches.
bool isType (const juce::String& key, const char* type)
{
    return key.startsWith (type);
}

// Every write in this file passes here, so with the run's lock on, float parameters in its skip
// set keep their values.
void set (const RepatchRun& run, TulvexProcessor& processor, const juce::String& id, float value)
{
    setParamChecked (run, processor.parameters, id, value);
}

// Raises the reset request of each sequencer, Orbit and Pulsar pointer the processor holds,
// skipping null slots.
void requestRestarts (TulvexProcessor& processor)
{
    for (auto* path : processor.modulePointers.seq)
        if (path != nullptr)
            path->resetRequest.store (true);
    for (auto* orbit : processor.modulePointers.rot)
        if (orbit != nullptr)
            orbit->resetRequest.store (true);
    for (auto* pulsar : processor.modulePointers.pen)
        if (pulsar != nullptr)
            pulsar->resetRequest.store (true);
}

// How many instances of a type key this run placed; 0 when none.
int countPlaced (const RepatchRun& run, const juce::String& type)
{
    const auto found = run.rackedByType.find (type);
    return found == run.rackedByType.end() ? 0 : (int) found->second.size();
}

// The first racked UncertaintyDrive follows the Pulsars: its quantised and held randoms step on
// their pulses, its noise voice (when it closes the chain list) is struck by one, and the held
// random varies the decay of every envelope that shapes its noise.
void clockUncertainty (RepatchRun& run, TulvexProcessor& processor, int pulsarChain)
{
    const auto drive = poolIndexOf (run, processor, "sou", 0);
    const auto pens = countPlaced (run, "pen");
    const auto voiceCount = (int) run.voices.size();
    // With two or more Pulsars, the second one feeds the drive's second held-random pulse and may
    // strike the noise voice. With only one, index 0 serves both roles.
    const auto second = pens >= 2 ? 1 : 0;
    const auto lastChain = voiceCount - 1;
    // The only caller reaches this with at least one voice, so the last chain exists.
    const auto& lastVoice = run.voices[(size_t) lastChain];
    // The noise voice is struck only when it is the last chain and not the chain the ratchet
    // output already clocks.
    if (pulsarChain != lastChain && lastVoice.type == "sou" && lastVoice.module == drive)
    {
        // The coin flip is drawn only with two or more Pulsars, so a single-Pulsar rack uses one
        // draw fewer from the stream.
        const auto output = pens < 2 ? Pulsar::tockOut : (run.rng.nextBool() ? Pulsar::divBOut : Pulsar::tockOut);
        clockFromPulsar (run, processor, lastChain, second, output, false);
        run.pulsarDriven.insert (lastChain);
    }

    const auto first = poolIndexOf (run, processor, "pen", 0);
    const auto other = poolIndexOf (run, processor, "pen", second);
    addCableCounted (run, processor, first, Pulsar::divAOut, drive, UncertaintyDrive::qrvPulseIn);
    addCableCounted (run, processor, first, Pulsar::tockOut, drive, UncertaintyDrive::srvPulse1In);
    addCableCounted (run, processor, other, Pulsar::divBOut, drive, UncertaintyDrive::srvPulse2In);

    const auto key = processor.moduleKeyForIndex (drive);
    // n becomes 2, 3 or 4. The two rates are a quarter and a half of the beat rate, e.g. 0.5 and 1
    // per second at 120 BPM (2 beats per second).
    set (run, processor, key + ".n", 2.0f + (float) drawBelow (run.rng, 3));
    set (run, processor, key + ".skew", randomBetween (run.rng, 8.0f, 10.0f));
    set (run, processor, key + ".rate1", 0.25f * run.beatsPerSecond);
    set (run, processor, key + ".rate2", 0.5f * run.beatsPerSecond);

    // Each envelope channel whose chain starts from this drive's noise voice gets the first held
    // random on its decay input, offset from decay1 by the channel. Prefixes of chains beyond the
    // voice list are skipped.
    for (const auto& env : run.envPrefixes)
    {
        if (env.chain >= voiceCount || run.voices[(size_t) env.chain].module != drive
            || run.voices[(size_t) env.chain].type != "sou")
            continue;
        addCableCounted (run, processor, drive, UncertaintyDrive::srv1Out, env.module,
                         ThrusterArray::decay1 + env.channel);
    }
}
} // namespace

// Example: with 7 notes, degree 7 gives (7 + 0.25) x 10 / 21 = 3.452 V, the first note of the
// second octave. Each degree adds 10 / 21 = 0.476 V.
float degreeVoltage (int degree, int noteCount)
{
    return ((float) degree + 0.25f) * 10.0f / (3.0f * (float) noteCount);
}

void programSequencers (RepatchRun& run, TulvexProcessor& processor)
{
    const auto key = readKey (processor.parameters.state);
    // The phrase stays in the middle octave. Step 1 is degree n (the root one octave up), and
    // steps 2 to 8 are n plus 0..n-1, e.g. 7..13 with 7 notes. That is one draw per step after the
    // first.
    std::array<int, 8> phrase {};
    phrase[0] = key.noteCount;
    for (size_t k = 1; k < phrase.size(); ++k)
        phrase[k] = key.noteCount + drawBelow (run.rng, key.noteCount);

    const auto bps = run.beatsPerSecond;
    // A rhythm scene turns quantising off, matching programPhrases, which writes free voltages
    // into scene stages.
    const auto quant = run.scene >= 0 ? 0.0f : 1.0f;
    int channelCounter = 0;
    // channelCounter runs across every channel in rack order, so channels alternate between two
    // steps and one step per beat. At 2 beats per second the first channel gets a rate of 4, the
    // next 2, and so on. The 16 or 12 stages repeat the 8-step phrase.
    auto programChannel = [&] (const juce::String& prefix, int stages) {
        set (run, processor, prefix + ".run", 1.0f);
        set (run, processor, prefix + ".quant", quant);
        set (run, processor, prefix + ".root", (float) key.root);
        set (run, processor, prefix + ".scale", (float) key.scaleIndex);
        set (run, processor, prefix + ".rate", (channelCounter % 2 == 0 ? 2.0f : 1.0f) * bps);
        set (run, processor, prefix + ".steps", 8.0f);
        set (run, processor, prefix + ".glide", 0.0f);
        for (int k = 1; k <= stages; ++k)
            set (run, processor, prefix + ".s" + juce::String (k),
                 degreeVoltage (phrase[(size_t) ((k - 1) % 8)], key.noteCount));
        ++channelCounter;
    };

    // Entries are visited in placing order, which fixes which channels get the faster rate.
    for (const auto& entry : run.entries)
    {
        const auto& k = entry.key;
        if (isType (k, "seq"))
        {
            programChannel (k + "A", 16);
            programChannel (k + "B", 16);
        }
        else if (isType (k, "rot"))
        {
            programChannel (k, 12);
        }
        else if (isType (k, "pen"))
        {
            set (run, processor, k + ".rate", 2.0f * bps);
            set (run, processor, k + ".swing", 0.0f);
            set (run, processor, k + ".run", 1.0f);
        }
        else if (isType (k, "osc") || isType (k, "tws"))
        {
            // Every oscillator starts from the same coarse value. Outside the melodic direction
            // the transpose is the key root less 24.
            set (run, processor, k + ".coarse", 261.62558f);
            set (run, processor, k + ".fine", 0.0f);
            set (run, processor, k + ".transpose", run.melodicDir ? 0.0f : (float) (key.root - 24));
            set (run, processor, k + ".moddest", 2.0f);
        }
        else if (isType (k, "env") && run.rhythmDirection)
        {
            for (int c = 1; c <= 4; ++c)
            {
                set (run, processor, k + juce::String (c) + ".attack", 0.003f);
                set (run, processor, k + juce::String (c) + ".decay", 0.5f / bps - 0.003f);
            }
        }
    }

    // Hints for a rack that lacks what the direction needs. When both apply, the second is
    // appended after a space.
    if (run.melodicDir && ! hasPlaced (run, "seq") && ! hasPlaced (run, "rot"))
        run.notice = "Add Orbit or Flight Path for a quantized melody.";
    if (run.rhythmDirection && (! hasPlaced (run, "env") || ! hasPlaced (run, "lpg")))
    {
        const juce::String hint ("Add Thruster Array and Iris Gate for rhythmic articulation (6+ spaces for melody "
                                 "and rhythm).");
        run.notice = run.notice.isEmpty() ? hint : run.notice + " " + hint;
    }
}

PhrasePlan programPhrases (RepatchRun& run, TulvexProcessor& processor)
{
    auto root = processor.parameters.state;
    const auto key = readKey (root);
    const auto n = key.noteCount;
    const auto material = phraseMaterial (root, run.rng, run.palette);
    const auto& pal = palette (run.palette);
    const bool scene = run.scene >= 0;
    const bool both = run.direction == 3;
    const bool rhythmicOnly = run.direction == 2;
    // In the combined direction (3), m moves the form lane and the formActive threshold up by one,
    // and the two rhythm lanes move to sources 4 and 5.
    const int m = both ? 1 : 0;
    const auto sources = (int) run.pitchSources.size();
    const auto voiceCount = (int) run.voices.size();

    int form = 0;
    bool formActive = false;
    // The bag draw happens in every rhythm direction, so the stored bag advances even when too few
    // sources or voices leave the form inactive.
    if (run.rhythmDirection)
    {
        form = drawFromBag (root, run.rng, settings::rhythmFormBag.bag, settings::rhythmFormBag.last, 4);
        formActive = sources >= 3 + m && voiceCount >= 3 + m;
    }

    for (int i = 0; i < sources; ++i)
    {
        const auto& jack = run.pitchSources[(size_t) i];
        const auto moduleKey = processor.moduleKeyForIndex (jack.module);
        const bool isSeq = isType (moduleKey, "seq");
        if (! isSeq && ! isType (moduleKey, "rot"))
            continue;
        // A Flight Path source on port 0 is channel A; any other port is channel B.
        const auto prefix = isSeq ? moduleKey + (jack.port == 0 ? "A" : "B") : moduleKey;

        // Source 1, or a lone source, takes the bass role. Lanes A and B are sources 0 and 1, or 4
        // and 5 in the combined direction with six sources. The form lane is source 2, or 3 in the
        // combined direction. Later rules below override earlier ones.
        const bool bassRole = i == 1 || sources == 1;
        const bool laneA = run.rhythmDirection && (both ? (i == 4 && sources >= 6) : i == 0);
        const bool laneB = run.rhythmDirection && (both ? (i == 5 && sources >= 6) : i == 1);
        const bool formLane = formActive && form > 0 && i == (both ? 3 : 2);

        int steps = 0;
        float beats = (float) pal.cycleBeats;
        if (laneA || laneB)
        {
            steps = 16;
            beats = 4.0f;
        }
        else
        {
            steps = bassRole ? pal.secondSteps : (i > 0 ? 4 : pal.firstSteps);
        }
        // Rhythmic-only direction: every source after the first two becomes a 16-step, 4-beat
        // lane.
        if (rhythmicOnly && i > 1)
        {
            steps = 16;
            beats = 4.0f;
        }
        // A scene sets only the cycle length. Source 1 gets 4 beats, sources 0 and 2 get the
        // scene's cycle, and sources from 3 on get twice that.
        if (scene)
            beats = i == 1 ? 4.0f : (i < 3 ? 1.0f : 2.0f) * rhythmScene (run.scene).cycleBeats;
        if (formLane)
        {
            steps = formSteps[(size_t) form];
            beats = form == 3 ? 3.5f : 4.0f;
        }
        // Orbit channels have 12 stages, so longer step counts fall back to 8.
        if (! isSeq && steps > 12)
            steps = 8;

        set (run, processor, prefix + ".steps", (float) steps);
        // The rate is steps per second. 16 steps over 4 beats at 2 beats per second gives 8; form
        // 3 gives 7 steps over 3.5 beats, which is 4.
        set (run, processor, prefix + ".rate", run.beatsPerSecond * (float) steps / beats);
        set (run, processor, prefix + ".run", 1.0f);

        float gate = 0.0f;
        if (laneA || laneB)
            gate = 8.0f;
        else if (rhythmicOnly)
            gate = 18.0f;
        else
            gate = bassRole ? pal.gate : (i > 0 ? 95.0f : 55.0f);
        set (run, processor, prefix + ".gate", gate);

        float glide = 0.0f;
        if (scene)
            glide = rhythmScene (run.scene).glide;
        else if (run.melodicDir)
            glide = bassRole ? pal.glide : (i > 0 ? 0.12f : 0.01f);
        set (run, processor, prefix + ".glide", glide);

        set (run, processor, prefix + ".root", (float) settings::readSetting (root, settings::soundRoot));
        set (run, processor, prefix + ".scale", (float) key.scaleIndex);
        set (run, processor, prefix + ".quant", scene ? 0.0f : 1.0f);

        // 0xFFFF plays every step. The form lane keeps it, and so do sources that have no pattern
        // rule of their own.
        uint16_t pattern = 0xFFFF;
        if (laneA)
            pattern = material.groove[2];
        else if (laneB)
            pattern = material.groove[3];
        else if (formLane)
            pattern = 0xFFFF;
        else if (rhythmicOnly)
            pattern = material.groove[i % 2 == 1 ? 1 : 0];
        else if (bassRole)
            pattern = material.groove[0];
        else if (i == 0)
            pattern = material.groove[1];

        const auto stages = isSeq ? 16 : 12;
        // Every stage is written, not only the active steps: j wraps at the step count, so stages
        // past it repeat the cycle. Harmony is read in 4 segments across the cycle, the motif in
        // 16 and the bass line in 8.
        for (int k = 0; k < stages; ++k)
        {
            const auto j = k % steps;
            const auto h = material.harmony[(size_t) (j * 4 / steps)];
            auto d = bassRole ? material.motif[(size_t) (j * 16 / steps)]
                              : (i > 0 ? (i % 2 == 1 ? 4 : 2) : material.bass[(size_t) (j * 8 / steps)]);
            // The degree is the base plus the harmony shift plus one octave, then folded into
            // 0..3n-1. With n = 7, 5 + 3 + 7 = 15 stays and 23 becomes 16; a negative harmony
            // remainder is lifted by whole octaves.
            d = d + (h % n) + n;
            while (d >= 3 * n)
                d -= n;
            while (d < 0)
                d += n;
            const auto stage = juce::String (k + 1);
            set (run, processor, prefix + ".s" + stage,
                 scene ? randomBetween (run.rng, 0.1f, 1.8f) : degreeVoltage (d, n));

            bool play = false;
            if (scene)
            {
                // Euclidean pulses: source 1 gets two more than the scene's count, sources 0 and 2
                // get the count, and later sources get 2, all held within 1..steps. Each source is
                // rotated 3 steps further than the one before.
                const auto pulses =
                    juce::jlimit (1, steps, i == 1 ? run.scenePulses + 2 : (i < 3 ? run.scenePulses : 2));
                play = formLane || euclidHit (j, steps, pulses, run.sceneRotation + 3 * i);
            }
            else
            {
                // Outside scenes, the 16-bit pattern decides each step.
                play = patternHit (pattern, j, steps);
            }
            set (run, processor, prefix + ".play" + stage, play ? 1.0f : 0.0f);
        }
    }

    return { material, form, formActive };
}

// Takes the plan programPhrases returned. Pulsars are set up only in rhythm directions, but the
// summary, the phrase and groove settings and the restarts are written on every call.
void programPulsars (RepatchRun& run, TulvexProcessor& processor, const PhrasePlan& plan)
{
    auto root = processor.parameters.state;
    const auto& material = plan.material;
    const auto form = plan.form;
    const auto formActive = plan.formActive;
    const auto& pal = palette (run.palette);
    const bool scene = run.scene >= 0;
    const bool both = run.direction == 3;
    const int m = both ? 1 : 0;
    const auto sources = (int) run.pitchSources.size();
    const auto voiceCount = (int) run.voices.size();

    // Pulsars and the envelopes they drive.
    const auto pens = countPlaced (run, "pen");
    // Busy scenes or palettes, picked by number, get wider swing, a lower density floor, rule 3
    // and higher limits.
    const bool busy = scene ? (run.scene == 1 || run.scene == 3 || run.scene == 6)
                            : (run.palette == 7 || run.palette == 8 || run.palette == 9);
    if (run.rhythmDirection && pens > 0)
    {
        for (int q = 0; q < pens; ++q)
        {
            const auto prefix = processor.moduleKeyForIndex (poolIndexOf (run, processor, "pen", q));
            set (run, processor, prefix + ".run", 1.0f);
            // The first Pulsar runs at 4 pulses per beat and the others at 3, i.e. 8 and 6 per
            // second at 120 BPM.
            set (run, processor, prefix + ".rate", (q == 0 ? 4.0f : 3.0f) * run.beatsPerSecond);
            const auto swing =
                (run.palette == 5 || run.palette == 6) ? 0.0f : randomBetween (run.rng, 0.5f, busy ? 4.5f : 2.5f);
            set (run, processor, prefix + ".swing", swing);
            set (run, processor, prefix + ".density",
                 randomBetween (run.rng, scene ? 3.0f : (busy ? 4.5f : 7.0f), scene ? 7.0f : 9.5f));
            set (run, processor, prefix + ".set", 0.0f);
            // pulsarKey must name this Pulsar before the division writes, because
            // setPulsarDivision writes to the Pulsar named there.
            run.pulsarKey = prefix;
            // The first Pulsar divides by 2 and 4, the others by 3 and 5.
            setPulsarDivision (run, processor.parameters, ".divA", q == 0 ? 2 : 3);
            setPulsarDivision (run, processor.parameters, ".divB", q == 0 ? 4 : 5);
            set (run, processor, prefix + ".rule", busy ? 3.0f : (float) drawBelow (run.rng, 3));
            set (run, processor, prefix + ".limit",
                 busy ? 2.0f + (float) drawBelow (run.rng, 3) : 1.0f + (float) drawBelow (run.rng, 2));
        }

        if (voiceCount > 0)
        {
            // Picks the ratchet chain. In the combined direction it is chain 5 when there are six
            // sources and six voices, the last chain when there are fewer than four voices, and
            // otherwise chain 2. In other directions it is chain 1, or chain 0 with a single
            // voice. E.g. the combined direction with four voices and four sources gives chain 2.
            const auto chain = both ? (sources >= 6 && voiceCount >= 6 ? 5 : (voiceCount < 4 ? voiceCount - 1 : 2))
                                    : juce::jmin (voiceCount - 1, 1);
            clockFromPulsar (run, processor, chain, 0, Pulsar::ratchetOut, true);
            run.pulsarDriven.insert (chain);
            // Without an UncertaintyDrive, a second Pulsar's divB output clocks chain 3 + m when
            // that chain exists. With a drive, clockUncertainty wires it instead.
            if (! hasPlaced (run, "sou") && pens >= 2 && voiceCount > 3 + m)
            {
                clockFromPulsar (run, processor, 3 + m, 1, Pulsar::divBOut, false);
                run.pulsarDriven.insert (3 + m);
            }
            if (hasPlaced (run, "sou"))
                clockUncertainty (run, processor, chain);
        }
    }

    // The summary line.
    juce::String idea;
    // Builds the summary from the scene or palette, the kit, the phrase and groove numbers shown
    // 1-based, the form and the Pulsar count.
    if (scene)
    {
        idea = juce::String (rhythmScene (run.scene).name) + " / evolving textures";
        idea += formActive && form > 0 ? " / " + juce::String (formSteps[(size_t) form]) + "-pulse secondary cycle"
                                       : juce::String (" / interlocking cycles");
    }
    else
    {
        idea = pal.name;
        if (run.rhythmDirection)
            idea += " / " + juce::String (rhythmKit (run.kit).name);
        idea += " / phrase " + juce::String (material.motifIndex + 1) + " / groove "
                + juce::String (material.grooveIndex + 1);
        if (formActive)
        {
            static const std::array<const char*, 4> formTexts { " / straight groove", " / 3 against 4",
                                                                " / 5 against 4", " / 7-step cycle" };
            idea += formTexts[(size_t) form];
        }
    }
    if (run.rhythmDirection && pens > 0)
        idea += " / " + juce::String (pens) + " Pulsar" + (pens >= 2 ? "s" : "")
                + (hasPlaced (run, "sou") ? " + Uncertainty" : "");

    // This pass comes after smart voicing, so it replaces the idea name that pass wrote. The motif
    // and groove indexes are stored without an undo step.
    settings::writeSetting (root, settings::smartIdea, idea);
    root.setProperty (settings::musicPhrase.name, material.motifIndex, nullptr);
    root.setProperty (settings::musicGroove.name, material.grooveIndex, nullptr);
    // Also serves the restarts of the racked sequencers and clocks before the rack was written.
    requestRestarts (processor);
}

} // namespace tulvex
