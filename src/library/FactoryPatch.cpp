/*
 * Builds and queries factory patch records. The constructor and setParam only append parameter
 * entries, so an id set twice keeps both, and factoryParamValue reads the later one. addCable and
 * the module placers fill the record's own cabling and rack layout, while addVoice,
 * addSequencerLane and addOutputStage each write a whole group of parameters and cables in one
 * call. addOutputStage copies the record's tempo into the delay, so tempo has to be set before it
 * is called. factoryPatches holds the table that buildFactoryPatches makes on the first call.
 */
#include "library/FactoryPatch.h"

#include "engine/RackEntry.h"
#include "library/FactoryBuildSteps.h"
#include "modules/Atlas.h"
#include "modules/Bridge.h"
#include "modules/Cascade.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/Paradox.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/VoidChamber.h"

#include <limits>

namespace tulvex
{

FactoryPatch::FactoryPatch (const juce::String& categoryText, const juce::String& patchName, int type,
                            const FactoryParams& base, const FactoryParams& extra) :
    name (patchName),
    category (categoryText), templateType (type)
{
    // Reserving the combined size lets both inserts append without reallocating. Extra entries
    // land after base ones, so an id that appears in both lists resolves to the extra value.
    params.reserve (base.size() + extra.size());
    params.insert (params.end(), base.begin(), base.end());
    params.insert (params.end(), extra.begin(), extra.end());
}

// Decides from the record alone. A record with its own cables never needs a player and starter
// rack 0 always does. Template 5 needs one unless its first envelope is set to cycle, and every
// other template does not.
bool FactoryPatch::needsPlayer() const
{
    if (! cables.empty())
        return false;

    if (templateType == 0)
        return true;

    // The filter-bank voice's first envelope cycles by itself only in mode 2; NaN counts as not 2.
    if (templateType == 5)
    {
        const auto mode = factoryParamValue (*this, "envA1.mode", std::numeric_limits<float>::quiet_NaN());
        return ! (mode == 2.0f);
    }

    return false;
}

void FactoryPatch::setParam (const juce::String& id, float value)
{
    // Appends rather than replaces: a repeated id leaves both entries, and the later one wins when
    // the params are applied or read back.
    params.push_back ({ id, value });
}

void FactoryPatch::addCable (const juce::String& srcKey, int srcPort, const juce::String& dstKey, int dstPort)
{
    cables.push_back ({ srcKey, dstKey, srcPort, dstPort });
}

void FactoryPatch::placeModule (const juce::String& key, int width, int& cursor)
{
    // cursor - cursor % rackRowSpaces is the first space of the current row. Adding rackRowSpaces
    // moves to the first space of the next row and leaves the rest of this row empty.
    if (! fitsInRow (cursor, width))
        cursor = cursor - cursor % rackRowSpaces + rackRowSpaces;

    modules.push_back ({ key, cursor });
    cursor += width;
}

void FactoryPatch::placeModules (const std::vector<std::pair<juce::String, int>>& keysAndWidths)
{
    int cursor = 0;
    for (const auto& [key, width] : keysAndWidths)
        placeModule (key, width, cursor);

    // The cursor ends one past the last used space, so a layout ending at cursor 12 gets 12 spaces
    // and one ending at 13 or more gets 18.
    rackSize = cursor < 13 ? 12 : 18;
}

namespace
{
bool isAtlasKey (const juce::String& key)
{
    // Every key without this prefix is treated as a Paradox by addVoice and addSequencerLane.
    return key.startsWith ("atl");
}
} // namespace

void FactoryPatch::addVoice (const juce::String& oscKey, int voice, int modelOrTable, float pitch, float timbre,
                             float colour, float attack, float decay, bool cycling, float cutoff)
{
    const auto& k = oscKey;
    const auto n = juce::String (voice + 1);

    setParam (k + ".coarse", pitch);
    setParam (k + ".level", 6);
    setParam (k + ".transpose", 0);

    if (isAtlasKey (k))
    {
        setParam (k + ".model", (float) modelOrTable);
        setParam (k + ".timbre", timbre);
        setParam (k + ".colour", colour);
        setParam (k + ".timbreCv", 0.1f);
        setParam (k + ".colourCv", 0.06f);
    }
    else
    {
        setParam (k + ".tableA", (float) modelOrTable);
        // Table 0 pairs with table 3 as its second table; any other first table pairs with 4.
        setParam (k + ".tableB", modelOrTable == 0 ? 3.0f : 4.0f);
        setParam (k + ".warp", 0.12f);
        setParam (k + ".morph", timbre);
        setParam (k + ".range", 1);
        setParam (k + ".modfreq", 18);
        setParam (k + ".index", 0.3f);
        setParam (k + ".morphMod", 1);
        setParam (k + ".pitchMod", 0);
    }

    setParam ("envA" + n + ".mode", cycling ? 2.0f : 0.0f);
    setParam ("envA" + n + ".attack", attack);
    setParam ("envA" + n + ".decay", decay);
    setParam ("lpgA" + n + ".mode", 0);
    setParam ("lpgA" + n + ".level", 0);

    addCable (k, isAtlasKey (k) ? (int) Atlas::out : (int) Paradox::finalOut, "lpgA", IrisGate::in1 + voice);
    addCable ("envA", ThrusterArray::env1 + voice, "lpgA", IrisGate::cv1 + voice);

    // The Cascade has two channels: a third voice skips the filter.
    if (voice == 2)
    {
        addCable ("lpgA", IrisGate::out3, "out", Bridge::in1);
        addCable ("lpgA", IrisGate::out3, "revA", VoidChamber::inL);
        return;
    }

    setParam ("casA" + n + ".mode", 0);
    setParam ("casA" + n + ".cutoff", cutoff);
    setParam ("casA" + n + ".resonance", 0.9f);
    setParam ("casA" + n + ".drive", 0.3f);
    setParam ("casA" + n + ".cv", 0.07f);
    setParam ("casA" + n + ".level", 8.5f);

    addCable ("lpgA", IrisGate::out1 + voice, "casA", Cascade::inA + voice);
    addCable ("envA", ThrusterArray::env1 + voice, "casA", Cascade::cutoffA + voice);
    addCable ("casA", Cascade::outA + voice, "out", Bridge::in1 + voice);
    addCable ("casA", Cascade::outA + voice, "dlyA", TimeRift::inA + voice);
    addCable ("casA", Cascade::outA + voice, "revA", VoidChamber::inL + voice);
}

void FactoryPatch::addSequencerLane (int lane, const juce::String& oscKey, int envelope, int root, int scale,
                                     float rate, int steps, const std::vector<int>& degrees, float gate, float glide)
{
    const juce::String s = lane == 0 ? "seqA" : "seqB";
    const auto notes = factory::notesPerScale (scale);

    setParam (s + ".run", 1);
    setParam (s + ".rate", rate);
    setParam (s + ".steps", (float) steps);
    setParam (s + ".quant", 1);
    setParam (s + ".root", (float) root);
    setParam (s + ".scale", (float) scale);
    setParam (s + ".gate", gate);
    setParam (s + ".glide", glide);

    // Always all 16 stages, the pattern repeating every `steps`.
    const auto length = juce::jmax (1, juce::jmin (steps, (int) degrees.size()));
    // length limits the repeat to the degrees actually given and is at least 1. With steps 5 and 8
    // degrees, stages use degrees 0-4, so stage 6 replays degree 0; with steps 12 and 8 degrees
    // the pattern repeats every 8.
    for (int i = 0; i < 16; ++i)
    {
        const auto degree = degrees[(size_t) (i % length)];
        setParam (s + ".s" + juce::String (i + 1), factory::stageVolts (degree, notes));
        // A rest still writes a voltage, because stageVolts counts -1 as degree 0, but it switches
        // the stage's play flag off.
        setParam (s + ".play" + juce::String (i + 1), degree >= 0 ? 1.0f : 0.0f);
    }

    // Each lane's cv and pulse ports sit two indices past the previous lane's.
    const auto cv = FlightPath::cvA + 2 * lane;
    const auto pulse = FlightPath::pulseA + 2 * lane;
    addCable ("seq", cv, oscKey, isAtlasKey (oscKey) ? (int) Atlas::pitchIn : (int) Paradox::pitchIn);
    addCable ("seq", pulse, "envA", ThrusterArray::trig1 + envelope);
    if (isAtlasKey (oscKey))
        addCable ("seq", pulse, oscKey, Atlas::triggerIn);
}

void FactoryPatch::addOutputStage (float reverbDecay, float feedback, int divisionA, float returnLevel)
{
    setParam ("out.master", 6);
    setParam ("out.lev1", 6.5f);
    setParam ("out.lev2", 6);
    setParam ("out.lev3", returnLevel);
    setParam ("out.lev4", returnLevel);
    setParam ("out.pan1", -0.32f);
    setParam ("out.pan2", 0.32f);
    setParam ("out.pan3", -1);
    setParam ("out.pan4", 1);

    setParam ("dlyA.sync", 1);
    // Copies the record's tempo as it stands now; a tempo set after this call never reaches the
    // delay.
    setParam ("dlyA.tempo", tempo);
    setParam ("dlyA.divA", (float) divisionA);
    // The second delay division is 7 unless the first already is, in which case it is 5.
    setParam ("dlyA.divB", divisionA == 7 ? 5.0f : 7.0f);
    setParam ("dlyA.mix", 1);
    setParam ("dlyA.fb", feedback);
    setParam ("dlyA.damp", 3800);
    setParam ("dlyA.pingpong", 1);
    setParam ("dlyA.moddepth", 0.12f);

    setParam ("revA.mix", 1);
    setParam ("revA.decay", reverbDecay);
    setParam ("revA.size", reverbDecay > 5.0f ? 1.3f : 0.95f);
    setParam ("revA.damp", 4800);
    setParam ("revA.pre", 0.024f);
    setParam ("revA.diff", 0.65f);

    // Delay and reverb returns share Bridge inputs 3 and 4, which are panned hard left and right
    // above.
    addCable ("dlyA", TimeRift::outA, "out", Bridge::in3);
    addCable ("revA", VoidChamber::outL, "out", Bridge::in3);
    addCable ("dlyA", TimeRift::outB, "out", Bridge::in4);
    addCable ("revA", VoidChamber::outR, "out", Bridge::in4);
}

float factoryParamValue (const FactoryPatch& patch, const juce::String& id, float fallback)
{
    // Scanning from the back returns the last entry of id, matching the rule that the later entry
    // wins; with no match the fallback is returned.
    for (auto it = patch.params.rbegin(); it != patch.params.rend(); ++it)
        if (it->id == id)
            return it->value;

    return fallback;
}

const std::vector<FactoryPatch>& factoryPatches()
{
    // A function-local static: concurrent first callers wait for the one build, and a build that
    // throws is tried again by the next call.
    static const std::vector<FactoryPatch> table = buildFactoryPatches();
    return table;
}

} // namespace tulvex
