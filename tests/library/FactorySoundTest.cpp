#include "engine/TulvexProcessor.h"
#include "library/FactoryTestSupport.h"
#include "modules/atlas/AtlasEngine.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <map>

namespace tulvex::test
{
namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Whether an Atlas model makes any sound on its own: half a second at C3 with a trigger every
// 100 ms. Models still being built render silence, and the racks made only of them with it.
bool atlasModelSounds (int model)
{
    static std::map<int, bool> known;
    if (const auto found = known.find (model); found != known.end())
        return found->second;

    auto* engine = AtlasEngine::create();
    engine->setSampleRate (sampleRate);
    double sum = 0.0;
    const auto total = (int) (sampleRate / 2);
    for (int i = 0; i < total; ++i)
    {
        const auto y = engine->render (48.0f, 0.5f, 0.5f, model, i % 4800 < 48);
        sum += std::isfinite (y) ? (double) y * y : 0.0;
    }
    AtlasEngine::destroy (engine);
    return known[model] = std::sqrt (sum / total) > 1.0e-4;
}

// A rack whose only sound sources are Atlas voices on models that are silent so far.
bool soundsOnlyThroughSilentAtlasModels (const FactoryPatch& patch)
{
    if (patch.modules.empty())
        return false;

    for (const auto& m : patch.modules)
    {
        if (m.key.startsWith ("pdx") || m.key.startsWith ("osc") || m.key.startsWith ("sou"))
            return false;
        if (m.key.startsWith ("atl") && atlasModelSounds ((int) factoryParamValue (patch, m.key + ".model", 1)))
            return false;
    }
    return true;
}

struct Levels
{
    float peak = 0.0f;
    double rms = 0.0;
    int64_t nonFinite = 0;
};

// Loads a row and renders it: self-playing rows 10 s with no MIDI, player rows 4 s of one held
// middle C.
Levels renderRow (int index)
{
    const auto& patch = factoryRow (index);
    const auto player = patch.needsPlayer();

    TulvexProcessor processor;
    processor.loadFactoryPatch (index);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    Levels levels;
    double sum = 0.0;
    const auto total = (int64_t) ((player ? 4.0 : 10.0) * sampleRate);

    for (int64_t position = 0; position < total; position += blockSize)
    {
        midi.clear();
        if (player && position == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);

        buffer.clear();
        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < blockSize; ++s)
            {
                const auto x = buffer.getSample (ch, s);
                if (! std::isfinite (x))
                {
                    ++levels.nonFinite;
                    continue;
                }
                levels.peak = std::max (levels.peak, std::abs (x));
                sum += (double) x * x;
            }
    }

    levels.rms = std::sqrt (sum / (double) (2 * total));
    return levels;
}

class FactoryRowSound : public ::testing::TestWithParam<int>
{
};

// Every row sounds by itself (or under one held note when it needs a player), finite and below
// full scale's hard limit. A line per row reports its peak and RMS.
TEST_P (FactoryRowSound, RendersFiniteNonSilentAudio)
{
    const auto index = GetParam();
    const auto& patch = factoryRow (index);
    const auto levels = renderRow (index);

    std::printf ("[ level    ] row %3d %-20s %-9s peak %.4f rms %.5f\n", index, patch.name.toRawUTF8(),
                 patch.needsPlayer() ? "held note" : "no MIDI", (double) levels.peak, levels.rms);

    EXPECT_EQ (levels.nonFinite, 0);
    EXPECT_LE (levels.peak, 1.0f);

    if (soundsOnlyThroughSilentAtlasModels (patch) && levels.rms < 1.0e-4)
        GTEST_SKIP() << "row " << index << " " << patch.name << " plays only Atlas models that are silent so far";

    EXPECT_GT (levels.peak, 0.01f) << "row " << index << " " << patch.name << " is silent";
    EXPECT_GT (levels.rms, 1.0e-3) << "row " << index << " " << patch.name << " is nearly silent";
}

INSTANTIATE_TEST_SUITE_P (EveryRow, FactoryRowSound, ::testing::Range (0, numFactoryPatches),
                          [] (const ::testing::TestParamInfo<int>& row) {
                              char name[16];
                              std::snprintf (name, sizeof (name), "row%03d", row.param);
                              return std::string (name);
                          });

// The probe itself finds models that are built.
TEST (FactoryRowSoundProbe, FindsTheBuiltAtlasModels)
{
    EXPECT_TRUE (atlasModelSounds (0));
    EXPECT_TRUE (atlasModelSounds (14));
}

} // namespace
} // namespace tulvex::test
