/*
 * Adds audio inserts and modulation cables among a given set of modules. It works on a copy of the
 * processor's cables, which addCable extends only with cables the graph accepted. The constructor
 * picks the modules by key and options. run then wires audio inserts, gathers non-audio outputs as
 * sources and worthwhile inputs as destinations, fills a quota of empty destinations, optionally
 * gives every silent module a cable, and finally stacks extra cables. modulate picks a source by
 * random score, and prepareSource sets up each newly used output once, which can call modulate
 * again.
 */
#include "generation/ModulationPatcher.h"

#include "engine/HeldValueNotification.h"
#include "engine/TulvexProcessor.h"
#include "generation/RandomDraw.h"
#include "generation/Shuffle.h"
#include "modules/Atlas.h"
#include "modules/Bridge.h"
#include "modules/Cascade.h"
#include "modules/Conflux.h"
#include "modules/IrisGate.h"
#include "modules/MemoryCore.h"
#include "modules/Orbit.h"
#include "modules/Prism.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/VectorField.h"

#include <cmath>

namespace tulvex
{

namespace
{
bool startsWithAny (const juce::String& key, std::initializer_list<const char*> prefixes)
{
    for (const auto* prefix : prefixes)
        if (key.startsWith (prefix))
            return true;
    return false;
}

bool isPitchName (const juce::String& name)
{
    return name.startsWith ("pitch");
}

bool isPitchSourceName (const juce::String& name)
{
    return name.startsWith ("pitch") || name == "cvA" || name == "cvB" || name == "cv";
}

int roundHalfAway (float value)
{
    // std::lround rounds halves away from zero, so 1.5 gives 2 and 2.5 gives 3.
    return (int) std::lround (value);
}
} // namespace

ModulationPatcher::ModulationPatcher (TulvexProcessor& p, juce::Random& r, const juce::StringArray& moduleKeys,
                                      const Options& o, const std::set<juce::String>* skipSet) :
    processor (p),
    rng (r), options (o), skip (skipSet)
{
    // run uses amount directly as a probability and as a multiplier for pass and cable counts, so
    // it is clamped to 0..1 first.
    options.amount = juce::jlimit (0.0f, 1.0f, options.amount);
    cables = processor.copyCables();

    for (const auto& key : moduleKeys)
    {
        // Keyboard, MIDI, reverb and delay modules are left out unless their options allow them.
        // Program and mm modules are never patched, and keys with no module (index below 0) are
        // dropped.
        if ((key == "midi" || key.startsWith ("kbd")) && ! options.allowMidi)
            continue;
        if ((key.startsWith ("rev") && ! options.allowReverb) || (key.startsWith ("dly") && ! options.allowDelay))
            continue;
        if (key.startsWith ("prg") || key.startsWith ("mm"))
            continue;
        const auto index = processor.moduleIndexForKey (key);
        if (index >= 0)
            modules.push_back (index);
    }
}

//==============================================================================================
const Module& ModulationPatcher::module (int m) const
{
    return *processor.graph.getModule (m);
}

juce::String ModulationPatcher::keyOf (int m) const
{
    return processor.moduleKeyForIndex (m);
}

bool ModulationPatcher::isGateInput (PortRef d) const
{
    return module (d.module).inputs[(size_t) d.port].kind == PortKind::gate;
}

int ModulationPatcher::cablesInto (PortRef d) const
{
    int n = 0;
    // Counts on the local list: the cables present at construction plus those this run added.
    for (const auto& c : cables)
        n += (c.dstModule == d.module && c.dstPort == d.port) ? 1 : 0;
    return n;
}

int ModulationPatcher::cablesFrom (PortRef s) const
{
    int n = 0;
    for (const auto& c : cables)
        n += (c.srcModule == s.module && c.srcPort == s.port) ? 1 : 0;
    return n;
}

bool ModulationPatcher::hasAnyCable (int m) const
{
    for (const auto& c : cables)
        if (c.srcModule == m || c.dstModule == m)
            return true;
    return false;
}

bool ModulationPatcher::inputPatched (int m, int j) const
{
    return cablesInto ({ m, j }) > 0;
}

bool ModulationPatcher::hasAudioInputCable (int m) const
{
    const auto& inputs = module (m).inputs;
    for (const auto& c : cables)
        if (c.dstModule == m && inputs[(size_t) c.dstPort].kind == PortKind::audio)
            return true;
    return false;
}

// Depth-first walk along cables from source module to destination module, where from == to counts
// as reached. Used to keep new audio and gate cables from closing a loop.
bool ModulationPatcher::reaches (int from, int to) const
{
    std::set<int> visited { from };
    std::vector<int> pending { from };
    while (! pending.empty())
    {
        const auto m = pending.back();
        pending.pop_back();
        if (m == to)
            return true;
        for (const auto& c : cables)
            if (c.srcModule == m && visited.insert (c.dstModule).second)
                pending.push_back (c.dstModule);
    }
    return false;
}

bool ModulationPatcher::addCable (PortRef source, PortRef destination)
{
    // A cable is appended only when every check passes and the graph takes it, so the local list
    // never holds a cable the graph refused.
    if (source.module == destination.module || (int) cables.size() >= cableLimit)
        return false;

    const Cable cable { source.module, source.port, destination.module, destination.port, -1 };
    if (! processor.graph.isValidCable (cable))
        return false;
    for (const auto& c : cables)
        if (c.sameEnds (cable))
            return false;
    if (! processor.graph.addCable (cable))
        return false;

    cables.push_back (cable);
    return true;
}

void ModulationPatcher::setParam (const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
        return;
    // The skip set protects only float parameters; integer and choice parameters named in it are
    // still written.
    if (skip != nullptr && skip->count (id) > 0 && dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr)
        return;
    // value is in the parameter's own units and is converted to the normalised range before
    // writing.
    tulvex::setHeldValueNotifyingHost (*parameter, parameter->convertTo0to1 (value));
}

//==============================================================================================
int ModulationPatcher::run()
{
    auto order = modules;
    shuffleInPlace (rng, order);

    // Each module with no cable at all gets an audio insert when patchAll is set, or otherwise
    // with chance amount / 2, e.g. 30% at amount 0.6.
    for (const auto m : order)
        if (! hasAnyCable (m) && (options.patchAll || rng.nextFloat() < options.amount * 0.5f))
            wireAudioInto (m);

    // Adds round(amount * 3) further passes, e.g. 2 at amount 0.6. Each pass reshuffles and stops
    // at the first module that takes an insert, so a pass adds at most one.
    for (int pass = roundHalfAway (options.amount * 3.0f); pass > 0; --pass)
    {
        shuffleInPlace (rng, order);
        for (const auto m : order)
            if (wireAudioInto (m))
                break;
    }

    // Collected only after the inserts, because mixers send and channelled inputs qualify only
    // once audio reaches them.
    collectSourcesAndDestinations();

    // Iterates over a copy because prepareSource can call modulate, which appends to cables.
    // Outputs cabled before this run get the same setup as newly chosen ones.
    for (const auto cable : std::vector<Cable> (cables))
        if (module (cable.srcModule).outputs[(size_t) cable.srcPort].kind != PortKind::audio)
            prepareSource ({ cable.srcModule, cable.srcPort });

    shuffleInPlace (rng, destinations);
    // Example: 10 destinations at amount 0.6 give round(4.8) = 5 modulation cables into inputs
    // that had none.
    const auto quota = roundHalfAway ((float) destinations.size() * 0.8f * options.amount);
    auto done = 0;
    for (size_t i = 0; i < destinations.size() && done < quota; ++i)
        if (cablesInto (destinations[i]) == 0 && modulate (destinations[i], false))
            ++done;

    // A module still without any cable takes the first pairing of one of its own sources with an
    // empty destination that accepts it.
    if (options.patchAll)
    {
        for (const auto m : modules)
        {
            if (hasAnyCable (m))
                continue;
            auto added = false;
            for (size_t s = 0; s < sources.size() && ! added; ++s)
            {
                if (sources[s].module != m)
                    continue;
                for (size_t d = 0; d < destinations.size() && ! added; ++d)
                {
                    if (! acceptsSource (sources[s], destinations[d]) || cablesInto (destinations[d]) > 0)
                        continue;
                    if (addCable (sources[s], destinations[d]))
                    {
                        added = true;
                        prepareSource (sources[s]);
                    }
                }
            }
        }
    }

    // Example: 30 sources and destinations are capped at 20, and with stackAmount 0.45 and amount
    // 0.6 that gives round(5.4) = 5 extra cables.
    auto extra = roundHalfAway ((float) juce::jmin ((int) (sources.size() + destinations.size()), 20)
                                * options.stackAmount * options.amount);
    // Round k skips inputs already holding more than k cables. A second round runs only when
    // stackAmount is above 0.7, and gate and pitch inputs are never stacked.
    for (int k = 1; k <= (options.stackAmount > 0.7f ? 2 : 1) && extra > 0; ++k)
    {
        shuffleInPlace (rng, destinations);
        for (size_t i = 0; i < destinations.size() && extra > 0; ++i)
        {
            const auto d = destinations[i];
            if (isGateInput (d) || isPitchName (module (d.module).inputs[(size_t) d.port].name) || cablesInto (d) > k)
                continue;
            if (modulate (d, true))
                --extra;
        }
    }

    return audioInserts;
}

void ModulationPatcher::collectSourcesAndDestinations()
{
    for (const auto m : modules)
    {
        const auto& mod = module (m);
        const auto key = keyOf (m);

        auto sends = true;
        auto loopHasEvents = false;
        // A mixer sends only when something feeds its audio inputs. A MemoryCore sends only when
        // its play or rec value is at least 0.5, and its pitch and gate outputs count only when
        // events are recorded.
        if (key.startsWith ("mix"))
            sends = hasAudioInputCable (m);
        if (auto* loop = dynamic_cast<const MemoryCore*> (&mod))
        {
            const auto raw = [this, &key] (const char* suffix) {
                const auto* value = processor.parameters.getRawParameterValue (key + suffix);
                return value != nullptr ? value->load() : 0.0f;
            };
            sends = raw (".play") >= 0.5f || raw (".rec") >= 0.5f;
            const juce::SpinLock::ScopedLockType lock (loop->eventLock);
            loopHasEvents = ! loop->events.empty();
        }

        for (int j = 0; j < (int) mod.outputs.size() && sends; ++j)
        {
            if (mod.outputs[(size_t) j].kind == PortKind::audio)
                continue;
            if (key.startsWith ("loop") && (j == MemoryCore::pitch || j == MemoryCore::gate) && ! loopHasEvents)
                continue;
            sources.push_back ({ m, j });
        }

        for (int j = 0; j < (int) mod.inputs.size(); ++j)
        {
            if (mod.inputs[(size_t) j].kind == PortKind::audio || ! inputWorthModulating (m, j))
                continue;
            const auto pitchOfOscillator =
                isPitchName (mod.inputs[(size_t) j].name) && startsWithAny (key, { "osc", "tws" });
            // Oscillator pitch inputs (osc, tws) stay destinations only with probability
            // pitchChance, which takes one rng draw per such input.
            if (pitchOfOscillator && ! (rng.nextFloat() < options.pitchChance))
                continue;
            destinations.push_back ({ m, j });
        }
    }
}

bool ModulationPatcher::wireAudioInto (int m)
{
    const auto key = keyOf (m);
    // The output module and the pdx, dly and rev modules never receive an insert here.
    if (key == "out" || startsWithAny (key, { "pdx", "dly", "rev" }))
        return false;

    const auto& mod = module (m);
    std::vector<int> freeInputs;
    // Only unpatched audio inputs are offered, and an spc module offers just its input 0.
    for (int j = 0; j < (int) mod.inputs.size(); ++j)
        if (mod.inputs[(size_t) j].kind == PortKind::audio && ! inputPatched (m, j))
            if (! key.startsWith ("spc") || j == 0)
                freeInputs.push_back (j);
    if (freeInputs.empty())
        return false;

    std::vector<PortRef> feeds;
    for (const auto g : modules)
    {
        // A feeder must already be cabled and must not be reachable from m, so the new cable
        // cannot close an audio loop.
        if (g == m || ! hasAnyCable (g) || reaches (m, g))
            continue;
        const auto& feeder = module (g);
        const auto feederKey = keyOf (g);
        const auto channelled = startsWithAny (feederKey, { "lpg", "flt", "cas", "dly" });
        const auto processing =
            ! feeder.inputs.empty() && ! startsWithAny (feederKey, { "osc", "tws", "atl", "pdx", "sou" });

        for (int j = 0; j < (int) feeder.outputs.size(); ++j)
        {
            if (feeder.outputs[(size_t) j].kind != PortKind::audio)
                continue;
            // A channelled feeder offers output j only when its input j is patched. Other modules
            // with inputs offer outputs only when audio reaches them, and pure sources always
            // qualify.
            const auto qualifies = channelled ? inputPatched (g, j) : processing ? hasAudioInputCable (g) : true;
            if (qualifies)
                feeds.push_back ({ g, j });
        }
    }
    if (feeds.empty())
        return false;

    shuffleInPlace (rng, freeInputs);
    shuffleInPlace (rng, feeds);
    const auto in = freeInputs.front();

    // A channelled module passes audio through the same channel, so its output index matches the
    // chosen input. Other modules use a random audio output.
    auto outPort = in;
    if (! startsWithAny (key, { "lpg", "flt", "cas", "dly" }))
    {
        std::vector<int> audioOutputs;
        for (int j = 0; j < (int) mod.outputs.size(); ++j)
            if (mod.outputs[(size_t) j].kind == PortKind::audio)
                audioOutputs.push_back (j);
        // Checked before any cable is added, so a module without an audio output is left
        // untouched.
        if (audioOutputs.empty())
            return false;
        outPort = audioOutputs[(size_t) drawBelow (rng, (int) audioOutputs.size())];
    }

    if (! addCable (feeds.front(), { m, in }))
        return false;
    // An lpg channel that just got audio is set to level 5.5 in the parameter's own units, and the
    // channel number is the input index plus one.
    if (key.startsWith ("lpg"))
        setParam (key + juce::String (in + 1) + ".level", 5.5f);

    // The insert is routed to one of the four output-module inputs starting at in1, and
    // audioInserts counts the insert once its input cable exists.
    addCable ({ m, outPort }, { processor.moduleIndexForKey ("out"), Bridge::in1 + drawBelow (rng, 4) });
    ++audioInserts;
    return true;
}

bool ModulationPatcher::inputWorthModulating (int m, int j) const
{
    const auto key = keyOf (m);
    if ((key.startsWith ("atl") && j == Atlas::modelIn) || (key.startsWith ("loop") && j == MemoryCore::clkIn))
        return false;

    // steadyPitch keeps these out of the destinations: gates, pitch and FM inputs, the rot rate
    // CV, and env inputs from attack1 on.
    if (options.steadyPitch)
    {
        const auto name = module (m).inputs[(size_t) j].name.toLowerCase();
        if (isGateInput ({ m, j }) || name.contains ("pitch") || name.contains ("fm"))
            return false;
        if ((key.startsWith ("rot") && j == Orbit::rateCv) || (key.startsWith ("env") && j >= ThrusterArray::attack1))
            return false;
    }

    // Channelled modules: only a channel whose audio input is patched.
    if (key == "out")
        return inputPatched (m, Bridge::in1 + (j - Bridge::level1) % 4);
    // As with the output module, the % 4 folds control inputs onto four channels, e.g. j = xcv1 +
    // 6 checks in1 + 2.
    if (key.startsWith ("rtr"))
        return inputPatched (m, VectorField::in1 + (j - VectorField::xcv1) % 4);
    if (key.startsWith ("lpg"))
        return inputPatched (m, j - IrisGate::cv1);
    if (key.startsWith ("flt"))
        return inputPatched (m, j - Prism::cv1);
    // Even j checks audio input 0, and odd j checks input 1.
    if (key.startsWith ("cas"))
        return inputPatched (m, j % 2);
    if (key.startsWith ("dly"))
        return inputPatched (m, j - TimeRift::tcvA);
    if (key.startsWith ("mix"))
        return inputPatched (m, j - Conflux::panCv1);

    // Sound sources are modulated only once they are already part of the patch.
    if (startsWithAny (key, { "osc", "tws", "atl", "pdx", "shf", "spc" }))
        return hasAnyCable (m);
    return true;
}

bool ModulationPatcher::acceptsSource (PortRef o, PortRef d) const
{
    if (o.module == d.module)
        return false;
    const auto& destName = module (d.module).inputs[(size_t) d.port].name;
    const auto& output = module (o.module).outputs[(size_t) o.port];
    // A pitch input takes only pitch, cvA, cvB or cv outputs. A gate input takes gate outputs or
    // any env output, but not from a source downstream of the destination.
    if (isPitchName (destName))
        return isPitchSourceName (output.name);
    if (isGateInput (d))
        return (output.kind == PortKind::gate || keyOf (o.module).startsWith ("env")) && ! reaches (d.module, o.module);
    return true;
}

bool ModulationPatcher::modulate (PortRef d, bool stacking)
{
    // Outside stacking, only an input with no cable qualifies. Stacking allows up to 2 cables, or
    // 3 when stackAmount is above 0.7.
    const auto limit = stacking ? (options.stackAmount > 0.7f ? 3 : 2) : 1;
    if (cablesInto (d) >= limit || sources.empty())
        return false;

    const auto destKind = module (d.module).inputs[(size_t) d.port].kind;
    auto best = -1;
    auto bestScore = 0.0f;
    for (int i = 0; i < (int) sources.size(); ++i)
    {
        const auto o = sources[(size_t) i];
        if (o.module == d.module || ! acceptsSource (o, d))
            continue;

        auto alreadyThere = false;
        for (const auto& c : cables)
            alreadyThere =
                alreadyThere
                || (c.srcModule == o.module && c.srcPort == o.port && c.dstModule == d.module && c.dstPort == d.port);
        if (alreadyThere)
            continue;

        const auto n = cablesFrom (o);
        const auto kind = module (o.module).outputs[(size_t) o.port].kind;
        // The score is a draw in 0..1, plus 1.5 for an unused source, minus 0.1 per cable the
        // source already drives. Example, not stacking: an unused source of the input's kind
        // scores r + 2.25, while a source driving two cables scores r - 0.2 before any kind bonus.
        auto score = rng.nextFloat() + (n == 0 ? 1.5f : 0.0f) - 0.1f * (float) n;
        if (stacking)
        {
            // While stacking, used sources gain 2, and each existing cable of another kind adds
            // 1.5, which favours mixed kinds on one input.
            score += n > 0 ? 2.0f : 0.0f;
            for (const auto& c : cables)
                if (c.dstModule == d.module && c.dstPort == d.port
                    && module (c.srcModule).outputs[(size_t) c.srcPort].kind != kind)
                    score += 1.5f;
        }
        if (kind == destKind)
            score += 0.75f;

        // The strict comparison keeps the earliest source on a tie.
        if (best < 0 || score > bestScore)
        {
            best = i;
            bestScore = score;
        }
    }
    if (best < 0)
        return false;

    const auto winner = sources[(size_t) best];
    if (! addCable (winner, d))
        return false;
    prepareSource (winner);

    const auto key = keyOf (d.module);
    if (key.startsWith ("env"))
    {
        const auto prefix = key + juce::String (d.port + 1);
        if (auto* mode = processor.parameters.getParameter (prefix + ".mode"))
        {
            // When an env channel is modulated and its mode reads below 1.5 in its own units, it
            // is set to mode 0 and its attack is capped at 0.2.
            if (mode->convertFrom0to1 (mode->getValue()) < 1.5f)
            {
                setParam (prefix + ".mode", 0.0f);
                if (auto* attack = processor.parameters.getParameter (prefix + ".attack"))
                    setParam (prefix + ".attack", juce::jmin (attack->convertFrom0to1 (attack->getValue()), 0.2f));
            }
        }
    }
    return true;
}

void ModulationPatcher::prepareSource (PortRef o)
{
    // The source is recorded first, so the modulate call below cannot prepare the same output
    // again through recursion.
    if (! prepared.insert ({ o.module, o.port }).second)
        return;

    const auto key = keyOf (o.module);
    // An env output up to env4 whose same-numbered input has no cable is set to mode 2. Its attack
    // and decay are clamped to 0.02..1.5 and 0.08..3.0 in the parameters' units.
    if (key.startsWith ("env") && o.port <= ThrusterArray::env4 && cablesInto ({ o.module, o.port }) == 0)
    {
        const auto prefix = key + juce::String (o.port + 1);
        setParam (prefix + ".mode", 2.0f);
        for (const auto& [suffix, low, high] : { std::tuple<const char*, float, float> { ".attack", 0.02f, 1.5f },
                                                 std::tuple<const char*, float, float> { ".decay", 0.08f, 3.0f } })
            if (auto* parameter = processor.parameters.getParameter (prefix + suffix))
                setParam (prefix + suffix,
                          juce::jlimit (low, high, parameter->convertFrom0to1 (parameter->getValue())));
    }
    else if (key.startsWith ("sou") && o.port > 4)
    {
        // For a sou output above 4, the same module's input three ports lower is modulated, e.g.
        // output 6 leads to modulating input 3.
        modulate ({ o.module, o.port - 3 }, false);
    }
}

} // namespace tulvex
