/*
 * Renders the analog models by setting up to three of the engine's analog oscillators through
 * setUp, rendering them into out and the engine's aux buffer, and mixing them per sample under
 * timbre and colour. Colour ramps across each block from previousColour, which is updated at the
 * end of every call. The wave-morph model carries a one-pole filter state in morphFilter from
 * block to block.
 */
#include "modules/atlas/AtlasAnalogModels.h"

#include "modules/atlas/AtlasEngine.h"
#include "modules/atlas/AtlasMath.h"

namespace tulvex::atlas
{
namespace
{

using Shape = AtlasAnalogOscillator::Shape;

enum Model
{
    csSawModel,
    waveMorph,
    sawSquare,
    fold,
    buzz,
    squareSub,
    sawSub,
    squareSync,
    sawSync,
    tripleSaw,
    tripleSquare,
    tripleTriangle,
    tripleSine
};

// Parameter and pitch are narrowed to int16; returning the oscillator lets a caller render it
// straight away.
AtlasAnalogOscillator& setUp (AtlasEngine& e, int index, int32_t shape, int32_t parameter, int32_t pitch) noexcept
{
    auto& osc = e.analog[(size_t) index];
    osc.shape = shape;
    osc.parameter = (int16_t) parameter;
    osc.pitch = (int16_t) pitch;
    return osc;
}

// Colour at sample i (0-based) of the block, moving from the previous block's to this one's.
int32_t rampedColour (const AtlasEngine& e, int i) noexcept
{
    // (i + 1) x 1365 reaches 32760 of 32768 at i = 23: ramping from 0 to 16384 gives 682 at i = 0
    // and 16380 at i = 23.
    return e.previousColour + (((i + 1) * (32767 / 24) * (e.colour - e.previousColour)) >> 15);
}

// (a x g + b x (65535 - g)) >> 16
int32_t crossfade (int32_t a, int32_t b, int32_t g) noexcept
{
    // Products are taken in 64 bits so a weight up to 65535 cannot overflow; a = 32767, b = 0, g =
    // 32768 gives 16383.
    return (int32_t) (((int64_t) a * g + (int64_t) b * (65535 - g)) >> 16);
}

// The two intervals of the triple models: the lower half of each of the 64 cells sits on a
// table interval, the upper half glides to the next.
int32_t interval (int32_t x) noexcept
{
    const int32_t e = atlasIntervalTable[(size_t) (x >> 9)];
    // For the lower half of a cell (bit 8 clear) this index equals x >> 9, so n = e; for the upper
    // half it is the next cell, and x & 255 interpolates toward it.
    const int32_t n = atlasIntervalTable[(size_t) (((x >> 8) + 1) >> 1)];
    return e + (((n - e) * (x & 255)) >> 8);
}

void renderWaveMorph (AtlasEngine& e, const uint8_t* flags, int16_t* out, int size) noexcept
{
    const int32_t t = e.timbre;
    int32_t blend;

    if (t <= 10922)
    {
        setUp (e, 0, Shape::triangle, 0, e.pitch);
        setUp (e, 1, Shape::saw, 0, e.pitch);
        // Timbre splits at thirds of 32767; here 6t runs 0..65532, fading from the triangle to the
        // saw.
        blend = 6 * t;
    }
    else if (t <= 21845)
    {
        setUp (e, 0, Shape::square, 0, e.pitch);
        setUp (e, 1, Shape::saw, 0, e.pitch);
        // Wraps 1 - 6t into 16 bits: t = 10923 gives 65535 (the saw) and t = 21845 gives 3, so
        // this third fades from the saw to the square.
        blend = (1 - 6 * t) & 0xFFFF;
    }
    else
    {
        // 3t - 2 stored in 16 bits: 0 (a square) at the boundary, narrowing to 32763.
        setUp (e, 0, Shape::square, (int16_t) (uint16_t) ((3 * t - 2) & 0xFFFF), e.pitch);
        setUp (e, 1, Shape::sine, 0, e.pitch);
        blend = 0;
    }

    e.analog[0].render (flags, out, size);
    e.analog[1].render (flags, e.auxBuffer.data(), size);

    const int32_t cutoffPitch = std::clamp (e.pitch - (e.colour >> 1) + 16384, 0, 32767);
    const int32_t k = atlasCutoff (cutoffPitch);
    int32_t mix = 2 * e.colour;
    // Weight of the filtered, shaped signal against the raw blend: 2 x colour, but above pitch
    // 10240 it drops by 16 per pitch unit and is 0 by 14336 for any colour up to 32767, leaving
    // only the raw blend.
    if (e.pitch > 10240)
        mix = std::max (2 * e.colour + 163840 - 16 * e.pitch, 0);

    // The filter's state in a local, its clamp a predicted branch: the recursion is the loop's
    // longest chain.
    int32_t filtered = e.morphFilter;
    for (int i = 0; i < size; ++i)
    {
        const int32_t x = crossfade (e.auxBuffer[(size_t) i], out[i], blend);
        // One-pole lowpass: each sample moves k / 32768 of the way toward the input.
        filtered = clampSampleRarely (filtered + (((int64_t) (x - filtered) * k) >> 15));
        const int32_t y = lookupBipolar (atlasShaperTable, filtered);
        out[i] = saturate16 (crossfade (y, x, mix));
    }
    e.morphFilter = filtered;
}

} // namespace

void renderAnalogModel (AtlasEngine& e, int model, const uint8_t* flags, int16_t* out, int size) noexcept
{
    const int32_t pitch = e.pitch;
    auto* aux = e.auxBuffer.data();

    switch (model)
    {
        case csSawModel:
        {
            auto& osc = setUp (e, 0, Shape::csSaw, e.timbre, pitch);
            osc.auxParameter = e.colour;
            osc.render (flags, out, size);
            for (int i = 0; i < size; ++i)
                out[i] = saturate16 (((((32767 - e.colour) >> 4) + out[i]) * 13) >> 3);
            break;
        }

        case waveMorph: renderWaveMorph (e, flags, out, size); break;

        case sawSquare:
        case fold:
        {
            if (model == sawSquare)
            {
                setUp (e, 0, Shape::variableSaw, e.timbre, pitch);
                setUp (e, 1, Shape::square, e.timbre, pitch);
            }
            else
            {
                // Shallower folds above notes 80 and 92 keep the aliasing down.
                const int32_t sineDepth = std::clamp (103423 - 6 * pitch, 0, 32767);
                const int32_t triangleDepth = std::clamp (104447 - 7 * pitch, 0, 32767);
                setUp (e, 0, Shape::sineFold, (e.timbre * sineDepth) >> 15, pitch);
                setUp (e, 1, Shape::triangleFold, (e.timbre * triangleDepth) >> 15, pitch);
            }
            e.analog[0].render (flags, out, size);
            e.analog[1].render (flags, aux, size);
            for (int i = 0; i < size; ++i)
            {
                // Only the saw-square model scales the square, by 148 / 256, before the colour
                // crossfade.
                const int32_t a = model == sawSquare ? (aux[i] * 148) >> 8 : aux[i];
                out[i] = saturate16 (crossfade (a, out[i], 2 * rampedColour (e, i)));
            }
            break;
        }

        case buzz:
            setUp (e, 0, Shape::buzz, e.timbre, pitch);
            setUp (e, 1, Shape::buzz, e.timbre, pitch + (e.colour >> 8));
            e.analog[0].render (flags, out, size);
            e.analog[1].render (flags, aux, size);
            for (int i = 0; i < size; ++i)
                out[i] = saturate16 ((out[i] >> 1) + (aux[i] >> 1));
            break;

        case squareSub:
        case sawSub:
        {
            setUp (e, 0, model == squareSub ? Shape::square : Shape::variableSaw, e.timbre, pitch);
            setUp (e, 1, Shape::square, 0, pitch - (e.colour < 16384 ? 3072 : 1536));
            e.analog[0].render (flags, out, size);
            e.analog[1].render (flags, aux, size);
            for (int i = 0; i < size; ++i)
            {
                const int32_t c = rampedColour (e, i);
                // The sub's weight is 2 x |colour - 16384|: 32766 at colour 0 or 32767 and 0 at
                // the middle, where the sub's offset also switches from 3072 to 1536.
                const int32_t g = 2 * (c < 16384 ? 16383 - c : c - 16384);
                out[i] = saturate16 (crossfade (aux[i], out[i], g));
            }
            break;
        }

        case squareSync:
        case sawSync:
        {
            const int32_t shape = model == squareSync ? Shape::square : Shape::saw;
            setUp (e, 0, shape, 0, pitch);
            setUp (e, 1, shape, 0, pitch + (e.timbre >> 2));
            // The first oscillator writes its sync marks into syncBuffer, which the second reads
            // as its sync input, so it restarts with each cycle of the first.
            e.analog[0].render (flags, out, size, e.syncBuffer.data());
            e.analog[1].render (e.syncBuffer.data(), aux, size);
            for (int i = 0; i < size; ++i)
                out[i] = saturate16 ((crossfade (aux[i], out[i], 2 * rampedColour (e, i)) >> 2) * 3);
            break;
        }

        default:
        {
            constexpr int32_t shapes[] { Shape::saw, Shape::square, Shape::triangle, Shape::sine };
            const int32_t shape = shapes[std::clamp (model - tripleSaw, 0, 3)];
            const int32_t pitches[] { pitch, pitch + interval (e.timbre), pitch + interval (e.colour) };
            // Summed in 32 bits and saturated once at the end; each of the three voices is scaled
            // by 21 / 64, about a third.
            int32_t sum[AtlasEngine::blockSize] {};

            for (int k = 0; k < 3; ++k)
            {
                setUp (e, k, shape, 0, pitches[k]).render (flags, aux, size);
                for (int i = 0; i < size; ++i)
                    sum[i] += (aux[i] * 21) >> 6;
            }
            for (int i = 0; i < size; ++i)
                out[i] = saturate16 (sum[i]);
            break;
        }
    }

    // Set for every model, including those that never ramp, so the next block's ramp starts from
    // this colour.
    e.previousColour = e.colour;
}

} // namespace tulvex::atlas
