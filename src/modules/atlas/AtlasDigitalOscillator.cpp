/*
 * Runs one block of the digital oscillator in four steps. FM shapes first have colour replaced by
 * a modulator pitch from the ratio table. A change of shape clears the shape state. A pitch that
 * has moved retunes increment and period. Then the shape function at index `shape` in the 34-entry
 * table renders the block. Any shape outside 0..33, including 34, renders silence.
 */
#include "modules/atlas/AtlasDigitalOscillator.h"

#include "modules/atlas/AtlasDigitalShapes.h"
#include "modules/atlas/AtlasMath.h"

namespace tulvex
{
namespace
{

constexpr int32_t firstFmShape = 12;
constexpr int32_t lastFmShape = 14;
constexpr int32_t highestPitch = 17920;

using namespace atlas;

// Index = shape = model - 13.
constexpr ShapeFunction shapeTable[] {
    renderRing,
    renderSawSwarm,
    renderComb,
    renderCircuitToy,
    renderDigitalFilter,
    renderDigitalFilter,
    renderDigitalFilter,
    renderDigitalFilter,
    renderVosim,
    renderVowel,
    renderVowelFof,
    renderHarmonics,
    renderFm,
    renderFeedbackFm,
    renderChaoticFm,
    renderPlucked,
    renderBowed,
    renderBlown,
    renderFlute,
    renderBell,
    renderMetalDrum,
    renderKick,
    renderCymbal,
    renderSnare,
    renderWavetable,
    renderWaveMap,
    renderWaveLine,
    renderChords,
    renderFilteredNoise,
    renderTwinPeaks,
    renderClockedNoise,
    renderCloud,
    renderParticles,
    renderDigitalMod,
};
constexpr int32_t builtShapes = (int32_t) (sizeof (shapeTable) / sizeof (shapeTable[0]));

int16_t fmRatioPitch (int32_t colour) noexcept
{
    const int32_t c = std::clamp (colour, 0, 32767);
    const int32_t a = atlasFmRatioTable[(size_t) (c >> 8)];
    const int32_t b = atlasFmRatioTable[(size_t) (c >> 8) + 1];
    // Interpolates between table entries c >> 8 and the next using the low 8 bits of c. Colour is
    // overwritten on every block, but this does not compound because the engine sets colour again
    // before each render.
    return (int16_t) (a + (((b - a) * (c & 255)) >> 8));
}

} // namespace

void AtlasDigitalOscillator::resetShapeParts() noexcept
{
    state.fill (0);
    for (auto& e : excitations)
        e = { 0, 4093, 0, 0, e.level };
    for (auto& f : filters)
        f.reset();
    phase = 0;
    init = strike = true;
}

void AtlasDigitalOscillator::reset() noexcept
{
    resetShapeParts();
}

void AtlasDigitalOscillator::render (const uint8_t* sync, int16_t* block, int size, uint32_t& random) noexcept
{
    if (shape >= firstFmShape && shape <= lastFmShape)
        colour = fmRatioPitch (colour);

    if (shape != previousShape)
    {
        previousShape = shape;
        resetShapeParts();
    }

    if (! tuned || tunedPitch != pitch) // both follow the pitch alone
    {
        increment = atlasPhaseIncrement (pitch);
        period = atlasPeriod (pitch);
        tunedPitch = pitch;
        tuned = true;
    }
    // The clamp comes after the retune, so increment and period follow the pitch as given. Shapes
    // read the clamped value.
    pitch = (int16_t) std::clamp<int32_t> (pitch, 0, highestPitch);

    const auto render = shape >= 0 && shape < builtShapes ? shapeTable[shape] : renderSilence;
    render (*this, sync, block, size, random);
}

namespace atlas
{

void renderSilence (AtlasDigitalOscillator&, const uint8_t*, int16_t* block, int size, uint32_t&) noexcept
{
    std::fill (block, block + size, (int16_t) 0);
}

} // namespace atlas

} // namespace tulvex
