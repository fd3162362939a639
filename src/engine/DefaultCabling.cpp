// The built-in wirings: the default cabling a new instance starts with (and the fallback for a
// state without usable cables), and the seven starter racks that factory patches without
// modules of their own lay their knob values over. Every cable takes its automatic colour.

#include "engine/TulvexProcessor.h"

namespace
{
// One cable by instance keys and port indices (the port names are the module's own).
struct KeyedCable
{
    const char* source;
    int sourcePort;
    const char* dest;
    int destPort;
};

using CableList = std::vector<KeyedCable>;

const CableList& defaultCabling()
{
    static const CableList cables {
        { "midi", 0, "osc1", 0 }, // pitch -> pitch
        { "midi", 1, "envA", 0 }, // pulse -> trig1
        { "envA", 0, "lpgA", 4 }, // env1 -> cv1
        { "osc1", 0, "lpgA", 0 }, // final -> in1
        { "lpgA", 0, "out", 0 },  // out1 -> in1
        { "lpgA", 0, "revA", 0 }, // out1 -> inL
        { "revA", 0, "out", 2 },  // outL -> in3
        { "revA", 1, "out", 3 },  // outR -> in4
    };
    return cables;
}

// Cables first..last (1-based, inclusive) of a list.
CableList slice (const CableList& list, size_t first, size_t last)
{
    return CableList (list.begin() + (std::ptrdiff_t) first - 1, list.begin() + (std::ptrdiff_t) last);
}

CableList join (CableList head, const CableList& tail)
{
    head.insert (head.end(), tail.begin(), tail.end());
    return head;
}

const CableList& sequencerVoiceCabling()
{
    static const CableList cables {
        { "seq", 0, "osc1", 0 },  // cvA -> pitch
        { "seq", 1, "envA", 0 },  // pulseA -> trig1
        { "midi", 0, "osc1", 0 }, // pitch -> pitch
        { "envA", 0, "lpgA", 4 }, // env1 -> cv1
        { "osc1", 0, "lpgA", 0 }, // final -> in1
        { "lpgA", 0, "out", 0 },  // out1 -> in1
        { "lpgA", 0, "dlyA", 0 }, // out1 -> inA
        { "lpgA", 0, "dlyA", 1 }, // out1 -> inB
        { "dlyA", 0, "out", 2 },  // outA -> in3
        { "dlyA", 1, "out", 3 },  // outB -> in4
        { "lpgA", 0, "revA", 0 }, // out1 -> inL
        { "revA", 0, "out", 2 },  // outL -> in3
        { "revA", 1, "out", 3 },  // outR -> in4
    };
    return cables;
}

struct StarterRack
{
    const char* modules; // CABINET "modules", placed first-fit
    CableList cables;
};

const std::vector<StarterRack>& starterRacks()
{
    static const std::vector<StarterRack> racks {
        // 0 keyboard voice
        { "midi,kbd,osc1,envA,lpgA,revA,out",
          join ({
                    { "midi", 0, "osc1", 0 }, // pitch -> pitch
                    { "midi", 1, "envA", 0 }, // pulse -> trig1
                    { "kbd", 0, "osc1", 0 },  // pitch -> pitch
                    { "kbd", 1, "envA", 0 },  // pulse -> trig1
                },
                slice (defaultCabling(), 3, 8)) },

        // 1 sequencer voice
        { "midi,seq,osc1,envA,lpgA,dlyA,revA,out", sequencerVoiceCabling() },

        // 2 two-oscillator drone
        { "osc1,osc2,envA,lpgA,fltA,souA,revA,out",
          {
              { "envA", 0, "lpgA", 4 }, // env1 -> cv1
              { "envA", 1, "lpgA", 5 }, // env2 -> cv2
              { "osc1", 0, "lpgA", 0 }, // final -> in1
              { "osc2", 0, "fltA", 0 }, // final -> in1
              { "fltA", 0, "lpgA", 1 }, // out1 -> in2
              { "lpgA", 0, "out", 0 },  // out1 -> in1
              { "lpgA", 1, "out", 1 },  // out2 -> in2
              { "souA", 3, "osc1", 1 }, // fluct1 -> timbre
              { "souA", 4, "osc2", 1 }, // fluct2 -> timbre
              { "lpgA", 0, "revA", 0 }, // out1 -> inL
              { "lpgA", 1, "revA", 1 }, // out2 -> inR
              { "revA", 0, "out", 2 },  // outL -> in3
              { "revA", 1, "out", 3 },  // outR -> in4
          } },

        // 3 noise and filter effect
        { "souA,osc1,seq,envA,lpgA,fltA,dlyA,revA,out",
          {
              { "souA", 0, "fltA", 0 }, // white -> in1
              { "fltA", 0, "lpgA", 0 }, // out1 -> in1
              { "osc1", 0, "lpgA", 1 }, // final -> in2
              { "seq", 1, "envA", 0 },  // pulseA -> trig1
              { "envA", 0, "lpgA", 4 }, // env1 -> cv1
              { "envA", 1, "lpgA", 4 }, // env2 -> cv1
              { "envA", 1, "lpgA", 5 }, // env2 -> cv2
              { "lpgA", 0, "out", 0 },  // out1 -> in1
              { "lpgA", 1, "out", 1 },  // out2 -> in2
              { "lpgA", 0, "dlyA", 0 }, // out1 -> inA
              { "lpgA", 1, "dlyA", 1 }, // out2 -> inB
              { "dlyA", 0, "out", 2 },  // outA -> in3
              { "dlyA", 1, "out", 3 },  // outB -> in4
              { "lpgA", 0, "revA", 0 }, // out1 -> inL
              { "lpgA", 1, "revA", 1 }, // out2 -> inR
              { "revA", 0, "out", 2 },  // outL -> in3
              { "revA", 1, "out", 3 },  // outR -> in4
              { "souA", 3, "dlyA", 2 }, // fluct1 -> tcvA
          } },

        // 4 circular-sequencer voice
        { "midi,rotA,osc1,envA,lpgA,dlyA,revA,out",
          join ({
                    { "rotA", 0, "osc1", 0 }, // cv -> pitch
                    { "rotA", 1, "envA", 0 }, // pulse -> trig1
                },
                slice (sequencerVoiceCabling(), 3, 13)) },

        // 5 filter-bank voice
        { "midi,kbd,osc1,souA,spcA,envA,lpgA,revA,out",
          {
              { "midi", 0, "osc1", 0 }, // pitch -> pitch
              { "midi", 1, "envA", 0 }, // pulse -> trig1
              { "kbd", 0, "osc1", 0 },  // pitch -> pitch
              { "kbd", 1, "envA", 0 },  // pulse -> trig1
              { "osc1", 0, "spcA", 0 }, // final -> in
              { "souA", 0, "spcA", 1 }, // white -> mod
              { "spcA", 0, "lpgA", 0 }, // odd -> in1
              { "spcA", 1, "lpgA", 1 }, // even -> in2
              { "envA", 0, "lpgA", 4 }, // env1 -> cv1
              { "envA", 0, "lpgA", 5 }, // env1 -> cv2
              { "lpgA", 0, "out", 0 },  // out1 -> in1
              { "lpgA", 1, "out", 1 },  // out2 -> in2
              { "lpgA", 0, "revA", 0 }, // out1 -> inL
              { "lpgA", 1, "revA", 1 }, // out2 -> inR
              { "revA", 0, "out", 2 },  // outL -> in3
              { "revA", 1, "out", 3 },  // outR -> in4
          } },

        // 6 clocked sequencer voice
        { "midi,penA,seq,osc1,osc2,envA,lpgA,dlyA,revA,out",
          {
              { "penA", 0, "seq", 0 },  // tick -> clkA
              { "seq", 0, "osc1", 0 },  // cvA -> pitch
              { "seq", 1, "envA", 0 },  // pulseA -> trig1
              { "midi", 0, "osc1", 0 }, // pitch -> pitch
              { "envA", 0, "lpgA", 4 }, // env1 -> cv1
              { "osc1", 0, "lpgA", 0 }, // final -> in1
              { "lpgA", 0, "out", 0 },  // out1 -> in1
              { "penA", 3, "envA", 1 }, // ratchet -> trig2
              { "envA", 1, "lpgA", 5 }, // env2 -> cv2
              { "osc2", 0, "lpgA", 1 }, // final -> in2
              { "lpgA", 1, "out", 1 },  // out2 -> in2
              { "lpgA", 0, "dlyA", 0 }, // out1 -> inA
              { "lpgA", 0, "dlyA", 1 }, // out1 -> inB
              { "dlyA", 0, "out", 2 },  // outA -> in3
              { "dlyA", 1, "out", 3 },  // outB -> in4
              { "lpgA", 0, "revA", 0 }, // out1 -> inL
              { "lpgA", 1, "revA", 1 }, // out2 -> inR
              { "revA", 0, "out", 2 },  // outL -> in3
              { "revA", 1, "out", 3 },  // outR -> in4
          } },
    };
    return racks;
}

// Pool indices for the keys; every cable takes the automatic colour.
std::vector<tulvex::Cable> resolve (const TulvexProcessor& processor, const CableList& list)
{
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
    [[maybe_unused]] const auto installed = graph.replaceCables (cables);
    jassert (installed == (int) cables.size()); // every built-in cable joins matching jacks of the full pool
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
    const auto& rack = racks[juce::isPositiveAndBelow (type, (int) racks.size()) ? (size_t) type : 0];
    installCables (resolve (*this, rack.cables));
    notifyStateChanged();
}

void TulvexProcessor::setStarterRack (int type)
{
    const auto& racks = starterRacks();
    if (! juce::isPositiveAndBelow (type, (int) racks.size()))
        return;

    ensureCabinet();
    parameters.state.getChildWithName ("CABINET").setProperty ("modules", racks[(size_t) type].modules, nullptr);
    syncRackToEngine();
    notifyRackChanged();
}
