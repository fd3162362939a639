/*
 * Holds the fixed style data the generator reads: twelve palettes, eight rhythm kits and eight
 * rhythm scenes, kept as constexpr arrays and reached only through the three index accessors.
 * Palette columns follow the Palette field order from left to right. Row 2, "Melodic", is
 * explorePalette, with a tempo of 76..122. Rows 4, 5, 7, 8, 9, 10 and 11 are the ones
 * rhythmPalettes lists. Reordering rows changes which style each stored palette, kit or scene
 * index selects, including the indices remembered in bag settings.
 */
#include "generation/MusicTables.h"

#include <cstddef>

namespace tulvex
{

namespace
{
// clang-format off
constexpr std::array<Palette, paletteCount> palettes { {
    //  name              min  max cycle 2nd 1st attack  decayB glide  gate timbre modIdx modFreq level rvb ord dest divA
    { "Swelling pads",    48,  88, 32,  4,  4, 1.8f,   5.0f,  0.2f,   95, 1.1f, 0.7f,  0.12f, 0.38f, 6.0f, 0, 2, 5 },
    { "Cinematic",        60, 100, 32,  8,  4, 0.65f,  4.0f,  0.13f,  94, 2.7f, 1.2f,  0.19f, 0.32f, 4.5f, 0, 2, 7 },
    { "Melodic",          76, 122, 16, 16,  8, 0.055f, 1.4f,  0.1f,   82, 2.2f, 0.6f,  0.7f,  0.22f, 2.4f, 0, 2, 7 },
    { "Synth pop",        92, 126, 16, 16,  8, 0.012f, 0.65f, 0.015f, 62, 3.0f, 0.8f,  2.1f,  0.14f, 1.3f, 0, 2, 8 },
    { "House",           116, 130,  8, 16, 16, 0.008f, 0.4f,  0.02f,  38, 3.6f, 0.9f,  1.7f,  0.12f, 1.0f, 0, 2, 7 },
    { "Techno",          124, 145,  8, 16, 16, 0.004f, 0.28f, 0.035f, 28, 5.2f, 1.8f,  3.5f,  0.1f,  0.8f, 1, 2, 10 },
    { "Trance",          128, 145, 16, 16, 16, 0.014f, 0.85f, 0.01f,  74, 4.2f, 1.1f,  2.8f,  0.24f, 2.8f, 1, 2, 7 },
    { "Industrial",       90, 145,  8, 16,  8, 0.003f, 0.33f, 0.005f, 26, 6.6f, 2.8f,  313,   0.08f, 0.7f, 1, 3, 10 },
    { "IDM",              85, 155,  8, 16, 16, 0.006f, 0.4f,  0.07f,  34, 4.7f, 1.8f,  617,   0.19f, 1.8f, 1, 3, 8 },
    { "Breakbeat",       118, 165,  8, 16,  8, 0.008f, 0.5f,  0.03f,  42, 4.1f, 1.4f,  2.7f,  0.1f,  1.0f, 1, 2, 8 },
    { "Dub",              64,  98, 16,  8,  8, 0.045f, 1.2f,  0.09f,  55, 1.6f, 0.55f, 0.3f,  0.32f, 3.6f, 0, 2, 7 },
    { "Berlin school",    88, 132, 16, 16,  8, 0.016f, 0.8f,  0.065f, 66, 3.3f, 1.0f,  0.45f, 0.26f, 3.2f, 0, 2, 7 },
} };

// Each kit names six percussion-table indices and a level; the indices here run from 0 to 11, so
// that table must hold at least twelve voices.
constexpr std::array<RhythmKit, rhythmKitCount> kits { {
    { "Hand drums",       { 2, 3, 6, 4, 5, 8 },   0.08f },
    { "Rounded electro",  { 0, 4, 6, 3, 5, 9 },   0.06f },
    { "Wooden clockwork", { 11, 3, 5, 4, 6, 8 },  0.11f },
    { "Tuned percussion", { 5, 3, 6, 7, 2, 8 },   0.2f },
    { "Broken kit",       { 1, 2, 3, 4, 6, 9 },   0.07f },
    { "Dub room",         { 0, 11, 6, 5, 3, 8 },  0.22f },
    { "Industrial toms",  { 1, 10, 2, 3, 7, 9 },  0.08f },
    { "Brushed pulses",   { 2, 6, 5, 11, 3, 8 },  0.15f },
} };

// Each scene's three voices follow the column header. The trailing row gives pulses, rotation,
// cycleBeats, glide, level, reverbDecay and delayFeedback in that order, so "Tidal machinery" has
// 3 pulses, rotation 0, an 8-beat cycle and 0.32 delay feedback. MusicalFrame shifts pulses by
// -1..1 within 1..12 and adds 0..3 to rotation.
constexpr std::array<RhythmScene, rhythmSceneCount> scenes { {
    { "Tidal machinery", { {
        //  name                baseHz spread timbre modIdx modRatio attack decay out dest wave ord gate role pitched transp
        { "Breathing hull",     173, 38,  1.1f, 3.2f, 0.071f,  0.12f,  1.4f,   0, 2, 0, 0, 1, 1, false, 0 },
        { "Valve ticks",        620, 110, 1.6f, 3.0f, 1.713f,  0.001f, 0.055f, 0, 1, 0, 0, 0, 2, false, 0 },
        { "Moving undertow",    227, 42,  0.5f, 2.4f, 0.0013f, 0.7f,   3.2f,   0, 2, 0, 0, 1, 1, false, 0 } } },
      3, 0, 8, 0.9f, 0.24f, 3.8f, 0.32f },
    { "Dry mechanisms", { {
        { "Ratchet body",       310, 75,  2.1f, 3.3f, 1.413f,  0.002f, 0.14f,  0, 1, 1, 0, 0, 1, false, 0 },
        { "Tiny gears",         740, 140, 1.0f, 2.6f, 0.637f,  0.001f, 0.038f, 0, 1, 0, 0, 0, 2, false, 0 },
        { "Motor breath",       197, 30,  1.6f, 2.0f, 0.013f,  0.18f,  0.7f,   0, 2, 1, 0, 1, 1, false, 0 } } },
      7, 1, 4, 0.3f, 0.06f, 0.7f, 0.13f },
    { "Submerged echoes", { {
        { "Cavity pulse",       243, 55,  0.9f, 2.7f, 0.731f,  0.015f, 0.42f,  0, 1, 0, 0, 1, 1, false, 0 },
        { "Droplet knock",      530, 130, 0.5f, 2.4f, 2.317f,  0.001f, 0.09f,  0, 1, 0, 0, 0, 2, false, 0 },
        { "Pressure wash",      181, 28,  0.7f, 2.8f, 0.0021f, 0.9f,   4.0f,   0, 2, 0, 0, 1, 1, false, 0 } } },
      3, 2, 8, 1.2f, 0.3f, 4.5f, 0.43f },
    { "Broken transmissions", { {
        { "Packet bursts",      390, 120, 2.0f, 4.1f, 1.817f,  0.003f, 0.19f,  0, 1, 1, 0, 0, 1, false, 0 },
        { "Relay clicks",       910, 210, 0.6f, 3.1f, 0.433f,  0.001f, 0.03f,  0, 1, 0, 0, 0, 2, false, 0 },
        { "Scanning carrier",   283, 60,  1.1f, 3.2f, 0.017f,  0.07f,  0.8f,   0, 2, 1, 0, 1, 1, false, 0 } } },
      9, 3, 4, 0.15f, 0.15f, 1.4f, 0.26f },
    { "Organic procession", { {
        { "Rubbing skins",      219, 45,  1.3f, 2.2f, 1.479f,  0.025f, 0.48f,  0, 1, 0, 0, 1, 1, false, 0 },
        { "Seed shells",        460, 100, 1.8f, 2.8f, 2.113f,  0.004f, 0.12f,  0, 1, 0, 0, 0, 2, false, 0 },
        { "Bowed surface",      337, 55,  0.8f, 2.5f, 0.0037f, 0.45f,  1.9f,   0, 2, 0, 0, 1, 1, false, 0 } } },
      5, 1, 4, 0.6f, 0.12f, 1.8f, 0.23f },
    { "Orbital turbulence", { {
        { "Trembling field",    267, 70,  1.4f, 4.5f, 0.047f,  0.08f,  0.9f,   0, 3, 0, 0, 0, 1, false, 0 },
        { "Orbit debris",       690, 140, 1.0f, 3.6f, 1.619f,  0.002f, 0.08f,  0, 1, 0, 0, 0, 2, false, 0 },
        { "Slow interference",  359, 85,  1.7f, 2.7f, 0.0007f, 1.2f,   4.8f,   0, 2, 0, 0, 1, 1, false, 0 } } },
      5, 3, 8, 1.7f, 0.28f, 5.0f, 0.35f },
    { "Industrial chamber", { {
        { "Struck framework",   158, 30,  2.0f, 3.5f, 1.367f,  0.002f, 0.3f,   0, 1, 0, 0, 0, 0, false, 0 },
        { "Loose fittings",     490, 115, 2.2f, 4.0f, 2.731f,  0.003f, 0.13f,  0, 1, 1, 0, 0, 2, false, 0 },
        { "Ventilation",        311, 65,  1.2f, 3.2f, 0.031f,  0.3f,   1.8f,   0, 3, 0, 0, 1, 1, false, 0 } } },
      7, 2, 4, 0.45f, 0.17f, 2.5f, 0.28f },
    { "Sparse weather", { {
        { "Soft gusts",         291, 70,  0.7f, 2.9f, 0.009f,  0.28f,  1.7f,   0, 2, 0, 0, 1, 1, false, 0 },
        { "Rain fragments",     570, 180, 1.2f, 3.7f, 1.931f,  0.003f, 0.07f,  0, 1, 0, 0, 0, 2, false, 0 },
        { "Distant movement",   421, 80,  0.5f, 2.1f, 0.0011f, 0.8f,   3.8f,   0, 2, 0, 0, 1, 1, false, 0 } } },
      2, 0, 8, 1.4f, 0.25f, 4.2f, 0.3f },
} };
// clang-format on
} // namespace

// The index must lie in 0..paletteCount-1; std::array's operator[] does not check the range.
const Palette& palette (int index)
{
    return palettes[(std::size_t) index];
}

// The index must lie in 0..rhythmKitCount-1; it is not range-checked.
const RhythmKit& rhythmKit (int index)
{
    return kits[(std::size_t) index];
}

// The index must lie in 0..rhythmSceneCount-1; it is not range-checked.
const RhythmScene& rhythmScene (int index)
{
    return scenes[(std::size_t) index];
}

} // namespace tulvex
