/*
 * Maps Atlas model numbers to seven category lists, draws a model from a category, and builds the
 * timbre, colour, CV and envelope settings that suit a model. atlasModelCategory builds its table
 * once and clamps the category index. pickAtlasModel filters that list and makes at most one draw.
 * atlasVoiceFor always makes two default draws, then a model-dependent number of further draws, so
 * how far it advances rng depends on the model.
 */
#include "generation/AtlasVoicing.h"

#include "generation/PatternTests.h"
#include "generation/RandomDraw.h"

#include <array>

namespace tulvex
{

const std::vector<int>& atlasModelCategory (int category)
{
    // Built once on the first call as a function-local static. Category 0 is generated as every
    // model 0..46 and the rest are fixed lists. The lists overlap: model 24, for example, is in
    // categories 1, 2, 4 and 6.
    static const std::array<std::vector<int>, atlasModelCategoryCount> categories { {
        [] {
            std::vector<int> all;
            for (int model = 0; model <= 46; ++model)
                all.push_back (model);
            return all;
        }(),
        { 0, 1, 2, 5, 6, 9, 10, 12, 24, 25 },
        { 9, 10, 11, 12, 14, 24, 29, 30, 31, 38, 39, 40 },
        { 1, 2, 3, 4, 7, 8, 21, 22, 23, 25, 26, 28, 32, 37, 39 },
        { 6, 12, 15, 24, 28, 34 },
        { 15, 16, 32, 33, 35, 36, 41, 42, 43, 45 },
        { 13, 15, 16, 21, 22, 23, 24, 27, 29, 30, 31, 32, 33, 37, 41, 42, 43, 44, 45, 46 },
    } };
    // Out-of-range categories are clamped rather than rejected, so -3 reads category 0 and 9 reads
    // category 6.
    return categories[(size_t) juce::jlimit (0, atlasModelCategoryCount - 1, category)];
}

int pickAtlasModel (juce::Random& rng, int current, int category, bool allowPercussive)
{
    const auto& models = atlasModelCategory (category);
    // The current model is never a candidate, so a repick changes the model whenever any other
    // candidate is left.
    std::vector<int> list;
    for (auto model : models)
        if (model != current && (allowPercussive || ! isPercussiveAtlasModel (model)))
            list.push_back (model);

    // This fallback makes no draw, so rng advances differently from the normal path; the front
    // model may itself be current or percussive.
    if (list.empty())
        return models.front();
    return list[(size_t) drawBelow (rng, (int) list.size())];
}

AtlasVoice atlasVoiceFor (juce::Random& rng, int model, bool flag)
{
    AtlasVoice voice;
    // These two draws happen on every call, even when a row below overwrites them, so each call
    // consumes at least two draws.
    voice.timbre = 2.0f + 4.0f * rng.nextFloat();
    voice.colour = 2.0f + 4.0f * rng.nextFloat();

    // Each override row draws timbre, then colour, in that order.
    const auto draw = [&rng] (float base, float span) { return base + span * rng.nextFloat(); };

    // Models 0..8, 15, 16 and 24 match no row and keep the defaults.
    if (model >= 9 && model <= 14)
    {
        voice.timbre = draw (0.8f, 2.2f);
        voice.colour = draw (2.0f, 3.0f);
        voice.attack = 0.035f;
        voice.decay = 0.9f;
    }
    else if (model >= 17 && model <= 20)
    {
        voice.timbre = draw (3.5f, 3.0f);
        voice.colour = draw (1.0f, 2.0f);
    }
    else if (model >= 21 && model <= 23)
    {
        voice.timbre = draw (1.5f, 5.5f);
        voice.colour = draw (2.5f, 3.5f);
        voice.attack = 0.025f;
        voice.decay = 0.7f;
    }
    else if (model >= 25 && model <= 27)
    {
        // The timbre top is 3.5 for model 25 and 2.2 for models 26 and 27, all starting at 0.8.
        const auto high = model == 25 ? 3.5f : 2.2f;
        voice.timbre = draw (0.8f, high - 0.8f);
        if (flag)
        {
            // With flag set, colour comes from this fixed set through one extra draw instead of a
            // range; without it, colour keeps its default draw.
            static constexpr float colours[] = { 4.0625f, 5.0f, 5.5484f, 5.9375f };
            voice.colour = colours[drawBelow (rng, 4)];
            voice.colourCv = 0.0f;
        }
        voice.timbreCv = 0.12f;
    }
    else if (model == 28 || model == 32)
    {
        voice.timbre = draw (3.5f, 3.0f);
        voice.colour = draw (1.0f, 3.0f);
        voice.attack = 0.001f;
        voice.decay = model == 32 ? 1.4f : 0.8f;
    }
    else if (model >= 29 && model <= 31)
    {
        voice.timbre = draw (3.0f, 3.0f);
        voice.colour = draw (3.0f, 3.0f);
        voice.attack = 0.03f;
        voice.decay = 0.9f;
    }
    else if (model >= 33 && model <= 36)
    {
        voice.timbre = draw (2.0f, 3.0f);
        voice.colour = draw (2.0f, 3.0f);
        voice.timbreCv = 0.1f;
        voice.colourCv = 0.08f;
        voice.attack = 0.001f;
        voice.decay = model == 35 ? 0.6f : 0.3f;
    }
    else if (model >= 37 && model <= 40)
    {
        voice.timbre = draw (1.5f, 6.0f);
        voice.colour = draw (2.0f, 4.0f);
        voice.timbreCv = 0.12f;
        voice.decay = 0.8f;
    }
    else if (model >= 41)
    {
        voice.timbre = draw (2.0f, 3.0f);
        voice.colour = draw (3.0f, 3.0f);
        voice.timbreCv = 0.1f;
        voice.colourCv = 0.08f;
        voice.decay = 0.3f;
    }
    return voice;
}

} // namespace tulvex
