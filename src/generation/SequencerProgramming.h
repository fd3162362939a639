#pragma once

#include "generation/PhraseMaterial.h"
#include "generation/RepatchRun.h"

class TulvexProcessor;

namespace tulvex
{

// Musical directions only. Before the rack is written: sequencer base settings in the drawn key
// and at the tempo, oscillator tuning, rhythmic envelope times and the hints for a rack that
// lacks what the direction needs.
void programSequencers (RepatchRun& run, TulvexProcessor& processor);

// What the phrase programming drew, for the Pulsar pass after the oscillators are voiced.
struct PhrasePlan
{
    PhraseMaterial material;
    int form = 0;
    bool formActive = false;
};

// Musical directions only. After smart voicing: phrases, grooves and step counts for every pitch
// source.
PhrasePlan programPhrases (RepatchRun& run, TulvexProcessor& processor);

// Musical directions only, after the oscillators are voiced: the Pulsars and the envelopes they
// drive, the "smartIdea" summary and the sequencer and clock restarts.
void programPulsars (RepatchRun& run, TulvexProcessor& processor, const PhrasePlan& plan);

// Quantiser input voltage of scale degree `degree` (three octaves of `noteCount` over 0..10 V),
// a quarter step above the degree's threshold.
float degreeVoltage (int degree, int noteCount);

} // namespace tulvex
