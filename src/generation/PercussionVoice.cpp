/*
 * Holds the twelve percussion voice designs in a constexpr table and returns one row by index. The
 * columns follow the field order of PercussionVoice, as the header row of the table shows. The
 * index must be 0 to 11, because the lookup does no range check.
 */
#include "generation/PercussionVoice.h"

#include <array>
#include <cstddef>

namespace tulvex
{

namespace
{
// clang-format off
constexpr std::array<PercussionVoice, percussionVoiceCount> table { {
    //  name           baseHz   spread timbre modIdx modRatio attack decay  out dest wave ord gate role pitched transp
    { "Round body",    72.0f,   12.0f, 0.15f, 0.0f,  1.0f,  0.001f, 0.16f,  1, 0, 0, 0, 0, 0, false,   0 },
    { "Punch",         94.0f,   16.0f, 0.8f,  0.35f, 2.0f,  0.001f, 0.1f,   0, 2, 0, 0, 0, 0, false,   0 },
    { "Skin drum",     185.0f,  45.0f, 1.2f,  0.65f, 1.48f, 0.002f, 0.22f,  0, 3, 0, 0, 1, 1, false,   0 },
    { "Wood block",    510.0f,  90.0f, 1.6f,  1.1f,  1.73f, 0.001f, 0.07f,  0, 3, 0, 0, 0, 1, false,   0 },
    { "Rim",           830.0f,  130.0f, 2.0f, 1.3f,  1.41f, 0.001f, 0.045f, 0, 3, 1, 0, 0, 2, false,   0 },
    { "Soft mallet",   261.626f, 0.0f, 0.55f, 0.25f, 2.0f,  0.003f, 0.65f,  0, 2, 0, 0, 0, 1, true,    0 },
    { "Hollow tone",   261.626f, 0.0f, 2.3f,  0.75f, 1.0f,  0.012f, 0.42f,  0, 2, 1, 0, 1, 1, true,  -12 },
    { "Muted bell",    261.626f, 0.0f, 1.1f,  1.2f,  2.76f, 0.003f, 0.48f,  0, 3, 0, 0, 0, 2, true,    0 },
    { "Brush",         360.0f,  60.0f, 0.6f,  0.45f, 0.7f,  0.018f, 0.15f,  0, 2, 0, 0, 1, 2, false,   0 },
    { "Air tick",      920.0f,  180.0f, 0.8f, 0.4f,  1.5f,  0.002f, 0.065f, 0, 3, 0, 0, 1, 2, false,   0 },
    { "Machine tom",   290.0f,  70.0f, 3.4f,  1.1f,  0.63f, 0.001f, 0.13f,  0, 3, 1, 1, 0, 1, false,   0 },
    { "Dub knock",     340.0f,  60.0f, 1.8f,  0.55f, 1.5f,  0.004f, 0.25f,  0, 3, 0, 0, 0, 1, false,   0 },
} };
// clang-format on
} // namespace

const PercussionVoice& percussionVoice (int index)
{
    // The result is a reference into the static table and stays valid for the program's lifetime.
    return table[(std::size_t) index];
}

} // namespace tulvex
