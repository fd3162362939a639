#pragma once

#include <cstdint>

namespace tulvex
{

struct AtlasEngine;

namespace atlas
{

// Models 0..12 of the engine: one to three analog oscillators mixed under timbre and colour.
// Renders size samples (at most the engine's block size) into out. Audio thread.
void renderAnalogModel (AtlasEngine& engine, int model, const uint8_t* flags, int16_t* out, int size) noexcept;

} // namespace atlas
} // namespace tulvex
