// The built-in wirings: the default cabling a new instance starts with (and the fallback for a
// state without usable cables), and the seven starter racks that factory patches without
// modules of their own lay their knob values over. Every cable takes its automatic colour.

#include "engine/TulvexProcessor.h"
#include "modules/Bridge.h"
#include "modules/ContactPlate.h"
#include "modules/FlightPath.h"
#include "modules/IrisGate.h"
#include "modules/Orbit.h"
#include "modules/Prism.h"
#include "modules/Pulsar.h"
#include "modules/Spectra.h"
#include "modules/ThrusterArray.h"
#include "modules/TimeRift.h"
#include "modules/Translator.h"
#include "modules/UncertaintyDrive.h"
#include "modules/VoidChamber.h"
#include "modules/WaveformReactor.h"

namespace
{
using namespace tulvex;

// One cable by instance keys and the ports' enums.
struct KeyedCable
{
    // Instance key of the source module, turned into a pool index by moduleIndexForKey when the
    // list is resolved.
    const char* source;
    // Output port enum of the source module's class, stored unchanged as the cable's source port.
    int sourcePort;
    const char* dest;
    // Input port enum of the destination module's class, stored unchanged as the cable's
    // destination port.
    int destPort;
};

using CableList = std::vector<KeyedCable>;

// MIDI pitch drives the oscillator and the MIDI pulse triggers the envelope, whose first output
// opens the low-pass gate on the oscillator signal. The gate feeds the Bridge dry on input 1 and
// the reverb's left input, and the reverb returns on Bridge inputs 3 and 4.
const CableList& defaultCabling()
{
    // A function-local static, built on first call and shared afterwards. Starter 0 reuses cables
    // 3 to 8 by position, so reordering this list changes that starter.
    static const CableList cables {
        { "midi", Translator::pitchOut, "osc1", WaveformReactor::pitchIn },
        { "midi", Translator::pulseOut, "envA", ThrusterArray::trig1 },
        { "envA", ThrusterArray::env1, "lpgA", IrisGate::cv1 },
        { "osc1", WaveformReactor::finalOut, "lpgA", IrisGate::in1 },
        { "lpgA", IrisGate::out1, "out", Bridge::in1 },
        { "lpgA", IrisGate::out1, "revA", VoidChamber::inL },
        { "revA", VoidChamber::outL, "out", Bridge::in3 },
        { "revA", VoidChamber::outR, "out", Bridge::in4 },
    };
    return cables;
}

// Cables first..last (1-based, inclusive) of a list.
CableList slice (const CableList& list, size_t first, size_t last)
{
    // 1-based and inclusive: slice (list, 3, 8) copies elements at indices 2 to 7, six cables.
    // first must be at least 1 and last at most the list's size.
    return CableList (list.begin() + (std::ptrdiff_t) first - 1, list.begin() + (std::ptrdiff_t) last);
}

CableList join (CableList head, const CableList& tail)
{
    // head is taken by value, so a braced list passed in is extended in place and returned without
    // touching the caller's data.
    head.insert (head.end(), tail.begin(), tail.end());
    return head;
}

// The two gate outputs into the reverb and the reverb into the Bridge's third and fourth inputs:
// the close of most starters.
const CableList& stereoReverbTail()
{
    // Unlike the default cabling, both gate outputs reach the reverb, one per side, so two-channel
    // starters keep their stereo into the effect.
    static const CableList cables {
        { "lpgA", IrisGate::out1, "revA", VoidChamber::inL },
        { "lpgA", IrisGate::out2, "revA", VoidChamber::inR },
        { "revA", VoidChamber::outL, "out", Bridge::in3 },
        { "revA", VoidChamber::outR, "out", Bridge::in4 },
    };
    return cables;
}

const CableList& sequencerVoiceCabling()
{
    // The sequencer's first two cables go first because starter 4 reuses cables 3 to 13 by
    // position, swapping those two for its circular sequencer's pair.
    static const CableList cables {
        { "seq", FlightPath::cvA, "osc1", WaveformReactor::pitchIn },
        { "seq", FlightPath::pulseA, "envA", ThrusterArray::trig1 },
        { "midi", Translator::pitchOut, "osc1", WaveformReactor::pitchIn },
        { "envA", ThrusterArray::env1, "lpgA", IrisGate::cv1 },
        { "osc1", WaveformReactor::finalOut, "lpgA", IrisGate::in1 },
        { "lpgA", IrisGate::out1, "out", Bridge::in1 },
        { "lpgA", IrisGate::out1, "dlyA", TimeRift::inA },
        { "lpgA", IrisGate::out1, "dlyA", TimeRift::inB },
        { "dlyA", TimeRift::outA, "out", Bridge::in3 },
        { "dlyA", TimeRift::outB, "out", Bridge::in4 },
        { "lpgA", IrisGate::out1, "revA", VoidChamber::inL },
        { "revA", VoidChamber::outL, "out", Bridge::in3 },
        { "revA", VoidChamber::outR, "out", Bridge::in4 },
    };
    return cables;
}

struct StarterRack
{
    // Comma-separated instance keys; setStarterRack writes this text unchanged into the CABINET
    // node.
    const char* modules; // CABINET "modules", placed first-fit
    CableList cables;
};

const std::vector<StarterRack>& starterRacks()
{
    // A rack's position in this list is its type number for initStarterCables and setStarterRack:
    // seven racks, types 0 to 6.
    static const std::vector<StarterRack> racks {
        // 0 keyboard voice
        { "midi,kbd,osc1,envA,lpgA,revA,out",
          join (
              {
                  { "midi", Translator::pitchOut, "osc1", WaveformReactor::pitchIn },
                  { "midi", Translator::pulseOut, "envA", ThrusterArray::trig1 },
                  { "kbd", ContactPlate::pitchOut, "osc1", WaveformReactor::pitchIn },
                  { "kbd", ContactPlate::pulseOut, "envA", ThrusterArray::trig1 },
              },
              slice (defaultCabling(), 3, 8)) },

        // 1 sequencer voice
        { "midi,seq,osc1,envA,lpgA,dlyA,revA,out", sequencerVoiceCabling() },

        // 2 two-oscillator drone
        { "osc1,osc2,envA,lpgA,fltA,souA,revA,out",
          join (
              {
                  { "envA", ThrusterArray::env1, "lpgA", IrisGate::cv1 },
                  { "envA", ThrusterArray::env2, "lpgA", IrisGate::cv2 },
                  { "osc1", WaveformReactor::finalOut, "lpgA", IrisGate::in1 },
                  { "osc2", WaveformReactor::finalOut, "fltA", Prism::in1 },
                  { "fltA", Prism::out1, "lpgA", IrisGate::in2 },
                  { "lpgA", IrisGate::out1, "out", Bridge::in1 },
                  { "lpgA", IrisGate::out2, "out", Bridge::in2 },
                  { "souA", UncertaintyDrive::fluct1Out, "osc1", WaveformReactor::timbreIn },
                  { "souA", UncertaintyDrive::fluct2Out, "osc2", WaveformReactor::timbreIn },
              },
              stereoReverbTail()) },

        // 3 noise and filter effect
        { "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out",
          {
              { "souA", UncertaintyDrive::whiteOut, "fltA", Prism::in1 },
              { "fltA", Prism::out1, "lpgA", IrisGate::in1 },
              { "osc1", WaveformReactor::finalOut, "lpgA", IrisGate::in2 },
              { "seq", FlightPath::pulseA, "envA", ThrusterArray::trig1 },
              { "envA", ThrusterArray::env1, "lpgA", IrisGate::cv1 },
              { "envA", ThrusterArray::env2, "lpgA", IrisGate::cv1 },
              { "envA", ThrusterArray::env2, "lpgA", IrisGate::cv2 },
              { "lpgA", IrisGate::out1, "out", Bridge::in1 },
              { "lpgA", IrisGate::out2, "out", Bridge::in2 },
              { "lpgA", IrisGate::out1, "dlyA", TimeRift::inA },
              { "lpgA", IrisGate::out2, "dlyA", TimeRift::inB },
              { "dlyA", TimeRift::outA, "out", Bridge::in3 },
              { "dlyA", TimeRift::outB, "out", Bridge::in4 },
              { "lpgA", IrisGate::out1, "revA", VoidChamber::inL },
              { "lpgA", IrisGate::out2, "revA", VoidChamber::inR },
              { "revA", VoidChamber::outL, "out", Bridge::in3 },
              { "revA", VoidChamber::outR, "out", Bridge::in4 },
              { "souA", UncertaintyDrive::fluct1Out, "dlyA", TimeRift::tcvA },
          } },

        // 4 circular-sequencer voice
        { "midi,rotA,osc1,envA,lpgA,dlyA,revA,out", join (
                                                        {
                                                            { "rotA", Orbit::cvOut, "osc1", WaveformReactor::pitchIn },
                                                            { "rotA", Orbit::pulseOut, "envA", ThrusterArray::trig1 },
                                                        },
                                                        slice (sequencerVoiceCabling(), 3, 13)) },

        // 5 filter-bank voice
        { "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out",
          join (
              {
                  { "midi", Translator::pitchOut, "osc1", WaveformReactor::pitchIn },
                  { "midi", Translator::pulseOut, "envA", ThrusterArray::trig1 },
                  { "kbd", ContactPlate::pitchOut, "osc1", WaveformReactor::pitchIn },
                  { "kbd", ContactPlate::pulseOut, "envA", ThrusterArray::trig1 },
                  { "osc1", WaveformReactor::finalOut, "spcA", Spectra::in },
                  { "souA", UncertaintyDrive::whiteOut, "spcA", Spectra::mod },
                  { "spcA", Spectra::odd, "lpgA", IrisGate::in1 },
                  { "spcA", Spectra::even, "lpgA", IrisGate::in2 },
                  { "envA", ThrusterArray::env1, "lpgA", IrisGate::cv1 },
                  { "envA", ThrusterArray::env1, "lpgA", IrisGate::cv2 },
                  { "lpgA", IrisGate::out1, "out", Bridge::in1 },
                  { "lpgA", IrisGate::out2, "out", Bridge::in2 },
              },
              stereoReverbTail()) },

        // 6 clocked sequencer voice
        { "midi,penA,seq,osc1,osc2,envA,lpgA,dlyA,revA,out",
          join (
              {
                  { "penA", Pulsar::tickOut, "seq", FlightPath::clkA },
                  { "seq", FlightPath::cvA, "osc1", WaveformReactor::pitchIn },
                  { "seq", FlightPath::pulseA, "envA", ThrusterArray::trig1 },
                  { "midi", Translator::pitchOut, "osc1", WaveformReactor::pitchIn },
                  { "envA", ThrusterArray::env1, "lpgA", IrisGate::cv1 },
                  { "osc1", WaveformReactor::finalOut, "lpgA", IrisGate::in1 },
                  { "lpgA", IrisGate::out1, "out", Bridge::in1 },
                  { "penA", Pulsar::ratchetOut, "envA", ThrusterArray::trig2 },
                  { "envA", ThrusterArray::env2, "lpgA", IrisGate::cv2 },
                  { "osc2", WaveformReactor::finalOut, "lpgA", IrisGate::in2 },
                  { "lpgA", IrisGate::out2, "out", Bridge::in2 },
                  { "lpgA", IrisGate::out1, "dlyA", TimeRift::inA },
                  { "lpgA", IrisGate::out1, "dlyA", TimeRift::inB },
                  { "dlyA", TimeRift::outA, "out", Bridge::in3 },
                  { "dlyA", TimeRift::outB, "out", Bridge::in4 },
              },
              stereoReverbTail()) },
    };
    return racks;
}

// Pool indices for the keys; every cable takes the automatic colour.
std::vector<tulvex::Cable> resolve (const TulvexProcessor& processor, const CableList& list)
{
    // One Cable per list entry in the same order, each with colour slot -1, which takes the
    // automatic colour.
    std::vector<tulvex::Cable> cables;
    for (const auto& c : list)
        cables.push_back ({ processor.moduleIndexForKey (c.source), c.sourcePort, processor.moduleIndexForKey (c.dest),
                            c.destPort, -1 });
    return cables;
}
} // namespace

// Replaces every cable by the list in one swap, then writes CABLES.
void TulvexProcessor::installCables (const std::vector<tulvex::Cable>& cables)
{
    // replaceCables returns how many cables it installed; only debug builds check that count, and
    // release builds go on regardless.
    [[maybe_unused]] const auto installed = graph.replaceCables (cables);
    jassert (installed == (int) cables.size()); // every built-in cable joins matching jacks of the full pool
    // The state is written after the graph swap, so the saved CABLES match the cables that were
    // installed.
    writeCablesToState();
}

void TulvexProcessor::initDefaultCables()
{
    // No notification: the constructor has no editor yet, and the cable restore notifies after.
    installCables (resolve (*this, defaultCabling()));
}

void TulvexProcessor::initStarterCables (int type)
{
    const auto& racks = starterRacks();
    // An out-of-range type falls back to rack 0: type 7 or -1 gives the keyboard voice's cables.
    const auto& rack = racks[juce::isPositiveAndBelow (type, (int) racks.size()) ? (size_t) type : 0];
    installCables (resolve (*this, rack.cables));
    // Unlike the default cabling, a starter is installed while an editor may be open, so listeners
    // are told.
    notifyStateChanged();
}

void TulvexProcessor::setStarterRack (int type)
{
    const auto& racks = starterRacks();
    // Here an out-of-range type changes nothing, instead of falling back to rack 0 as
    // initStarterCables does.
    if (! juce::isPositiveAndBelow (type, (int) racks.size()))
        return;

    // Makes sure the CABINET child exists before its modules property is set.
    ensureCabinet();
    // Only the module list changes here; the cables are left to the caller, e.g. through
    // initStarterCables.
    parameters.state.getChildWithName ("CABINET").setProperty ("modules", racks[(size_t) type].modules, nullptr);
    // The engine is synced to the new module list before listeners are told the rack changed.
    syncRackToEngine();
    notifyRackChanged();
}
