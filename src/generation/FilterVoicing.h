#pragma once

#include "engine/Cable.h"

#include <juce_core/juce_core.h>
#include <set>
#include <vector>

class TulvexProcessor;

namespace tulvex
{

// The lowest pitch (Hz) of the oscillators whose audio reaches input `input` of module
// `module` through `cables`, clamped to 55..1500; 330 when none does. Channel modules (lpg,
// flt, cas, dly) are followed only through the channel of the same number.
double minPitchFeeding (int module, int input, const TulvexProcessor& processor, const std::vector<Cable>& cables);

// Gives every racked Cascade filter a new mode and a cutoff, resonance, drive and CV amount
// that suit the lowest pitch feeding it. Float parameters in `skip` keep their values.
void voiceCascades (TulvexProcessor& processor, juce::Random& rng, bool melodic, const std::set<juce::String>& skip);

// Gives every racked Paradox a new switch row, tables, modulator wave and amounts.
void voiceParadoxes (TulvexProcessor& processor, juce::Random& rng, bool melodic, const std::set<juce::String>& skip);

} // namespace tulvex
