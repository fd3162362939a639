#pragma once

#include <juce_core/juce_core.h>
#include <vector>

namespace tulvex
{

// Atlas model numbers of the seven model categories (0 is every model 0..46).
constexpr int atlasModelCategoryCount = 7;
const std::vector<int>& atlasModelCategory (int category);

// A model of the category other than `current` (and, unless allowPercussive, not percussive);
// the category's first model when none is left. One draw.
int pickAtlasModel (juce::Random& rng, int current, int category, bool allowPercussive);

// Settings that suit an Atlas model.
struct AtlasVoice
{
    float timbre = 0.0f;
    float colour = 0.0f;
    float timbreCv = 0.18f;
    float colourCv = 0.12f;
    float attack = 0.003f;
    float decay = 0.45f;
};

// The default draws (timbre, colour) and then the model's own draws in order; `flag` picks the
// fixed colours of models 25..27 and mutes their colour CV.
AtlasVoice atlasVoiceFor (juce::Random& rng, int model, bool flag);

} // namespace tulvex
