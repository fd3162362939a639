/*
 * Fixes the musical frame of one generation run: direction, palette, tempo, kit, scene, colour,
 * key and scale, and voice character. These go into the run and, where they are remembered, into
 * the state tree. Most choices come from shuffle bags kept in the tree, which spreads repeats
 * across runs. The remaining draws consume run.rng in a fixed order, so a seed reproduces the same
 * frame only while that order holds; tempo alone uses a separate stream derived from the seed.
 */
#include "generation/MusicalFrame.h"

#include "engine/TulvexProcessor.h"
#include "generation/GenerationSettings.h"
#include "generation/MusicTables.h"
#include "generation/RandomDraw.h"
#include "generation/ShuffleBag.h"
#include "generation/SoundDirection.h"

namespace tulvex
{

namespace
{
// XORed into the run seed so the tempo draw has a stream of its own and never shifts run.rng's
// later draws.
constexpr juce::int64 tempoStreamKey = 0x564E58;
// The scale values a varied key may take; chooseKeyAndScale draws a position in this list, not a
// scale number.
constexpr std::array<int, 7> varyScales { 1, 2, 3, 5, 8, 10, 11 };

// Direction 3 counts as both melodic and rhythmic; direction 0 counts as neither.
bool isMelodic (int direction)
{
    return direction == 1 || direction == 3;
}

bool isRhythmic (int direction)
{
    return direction == 2 || direction == 3;
}

int drawBag (juce::ValueTree root, juce::Random& rng, const settings::BagKey& key)
{
    const auto names = settings::bagNames (key);
    return drawFromBag (root, rng, names.bag, names.last, key.count);
}

int choosePalette (juce::ValueTree root, juce::Random& rng, int direction)
{
    // The exploring direction always takes Melodic and records nothing.
    if (direction == 0)
        return explorePalette;

    auto p = settings::readSetting (root, settings::soundPalette);
    if (! juce::isPositiveAndBelow (p, paletteCount))
    {
        // The rhythm bag yields a position 0..6 into rhythmPalettes, so a draw of 2 selects
        // palette 7.
        if (direction == 2)
            p = rhythmPalettes[(size_t) drawBag (root, rng, settings::rhythmPaletteBag)];
        else
            p = drawBag (root, rng, settings::paletteBag);
    }
    // The choice is stored even when it came from the saved setting or from the rhythm list.
    root.setProperty (settings::paletteBag.last, p, nullptr);
    return p;
}

void chooseKeyAndScale (juce::ValueTree root, juce::Random& rng)
{
    const auto previousRoot = settings::readSetting (root, settings::soundRoot);
    const auto previousScale = settings::readSetting (root, settings::soundScale);

    auto keyRoot = drawBelow (rng, 12);
    auto position = drawBelow (rng, (int) varyScales.size());
    // Adding 1..11 modulo 12 always gives a different root: previous 5, drew 5, add 3 gives 8.
    if (keyRoot == previousRoot)
        keyRoot = (keyRoot + drawBelow (rng, 11) + 1) % 12;
    // Likewise, adding 1..6 modulo 7 always moves off the previous scale's position.
    if (varyScales[(size_t) position] == previousScale)
        position = (position + drawBelow (rng, 6) + 1) % (int) varyScales.size();

    settings::writeSetting (root, settings::soundRoot, keyRoot);
    settings::writeSetting (root, settings::soundScale, varyScales[(size_t) position]);
}
} // namespace

juce::ValueTree tempoRangeFor (const juce::ValueTree& root, int direction, int paletteIndex)
{
    juce::ValueTree range ("TEMPO");
    for (const auto* key :
         { settings::soundTempoMin.name, settings::soundTempoMax.name, settings::generationTempo.name })
        if (root.hasProperty (key))
            range.setProperty (key, root.getProperty (key), nullptr);

    // For melodic directions, the user's min/max, taken in either order, is cut to the palette
    // range: 100..140 with House gives 116..130, while 60..90 with House has no overlap, so the
    // copied values stay.
    if (isMelodic (direction))
    {
        const auto a = settings::readSetting (root, settings::soundTempoMin);
        const auto b = settings::readSetting (root, settings::soundTempoMax);
        const auto lo = juce::jmax (juce::jmin (a, b), palette (paletteIndex).tempoMin);
        const auto hi = juce::jmin (juce::jmax (a, b), palette (paletteIndex).tempoMax);
        if (lo <= hi)
        {
            settings::writeSetting (range, settings::soundTempoMin, lo);
            settings::writeSetting (range, settings::soundTempoMax, hi);
        }
    }
    return range;
}

void chooseMusicalFrame (RepatchRun& run, TulvexProcessor& processor)
{
    auto root = processor.parameters.state;

    run.direction = soundDirection (root);
    // Direction 4 picks one of 0..3 at random.
    if (run.direction == 4)
        run.direction = drawBelow (run.rng, 4);
    run.melodicDir = isMelodic (run.direction);
    run.rhythmDirection = isRhythmic (run.direction);
    run.musical = run.direction != 0;

    run.palette = choosePalette (root, run.rng, run.direction);

    // A measured clock tempo is used as it is (within the generator's 40..220); otherwise drawn.
    auto tempo = 0.0;
    if (processor.ioBus.followClock.load())
    {
        const auto clock = (double) processor.ioBus.clockBpm.load();
        if (std::isfinite (clock) && clock > 0.0)
            tempo = juce::jlimit (40.0, 220.0, clock);
    }
    if (tempo <= 0.0)
    {
        juce::Random tempoStream ((juce::int64) run.seed ^ tempoStreamKey);
        tempo = pickTempo (tempoRangeFor (root, run.direction, run.palette), tempoStream);
    }
    run.tempo = (float) tempo;
    run.beatsPerSecond = run.tempo / 60.0f;

    // Non-musical runs record a tempo of 0.
    const auto written = run.direction == 0 ? 0.0 : tempo;
    settings::writeSetting (root, settings::lastSoundDirection, run.direction);
    settings::writeSetting (root, settings::generationTempo, written);
    processor.ioBus.generationTempo.store ((float) written);

    run.kit = run.rhythmDirection ? drawBag (root, run.rng, settings::rhythmKitBag) : 0;

    run.scene = -1;
    run.scenePulses = 3;
    run.sceneRotation = 0;
    if (run.direction == 2)
    {
        run.scene = drawBag (root, run.rng, settings::rhythmSceneBag);
        const auto& scene = rhythmScene (run.scene);
        // shift is -1, 0 or 1, so a 9-pulse scene gives 8 to 10 pulses.
        const auto shift = drawBelow (run.rng, 3) - 1;
        run.scenePulses = juce::jlimit (1, 12, scene.pulses + shift);
        run.sceneRotation = drawBelow (run.rng, 4) + scene.rotation;
    }

    run.colour = 0;
    run.allowNoise = true;
    if (run.rhythmDirection)
    {
        run.colour = drawBag (root, run.rng, settings::rhythmColourBag);
        // Colours 3 and above forbid noise.
        run.allowNoise = run.colour < 3;
    }

    if (run.melodicDir && settings::readSetting (root, settings::soundVaryKeyScale))
        chooseKeyAndScale (root, run.rng);

    // Non-musical runs draw the voice without touching the bag.
    run.voiceCharacter =
        run.musical ? drawBag (root, run.rng, settings::voiceBag) : drawBelow (run.rng, settings::voiceBag.count);

    settings::writeSetting (root, settings::smartArrangement, run.musical);
}

} // namespace tulvex
