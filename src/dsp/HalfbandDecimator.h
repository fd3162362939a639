#pragma once

namespace tulvex
{

// Polyphase IIR halfband low-pass for 2x oversampling: two branches of two first-order
// allpasses each, taking the two oversampled values of one output sample and returning that
// output sample. One instance per decimated signal path; audio thread only, no allocation.
class HalfbandDecimator
{
public:
    // Zeroes the state and loads the coefficients. Called from the owning module's prepare.
    void reset() noexcept;

    // x0 is the earlier, x1 the later oversampled value of one output sample. Inline: it runs
    // once per sample inside the oscillators' and filters' loops.
    float process (float x0, float x1) noexcept
    {
        const float yA = allpass (allpass (x0, coefA1, xA1, yA1), coefA2, xA2, yA2);
        const float yB = allpass (allpass (x1, coefB1, xB1, yB1), coefB2, xB2, yB2);

        // The later sample's branch reaches the output one output sample late.
        const float y = (yA + delayB) * 0.5f;
        delayB = yB;
        return y;
    }

    // Per section: coefficient, previous input, previous output. Branch A runs the earlier
    // samples, branch B the later ones; delayB holds branch B's previous output. All zero until
    // the first reset.
    float coefA1 = 0.0f, xA1 = 0.0f, yA1 = 0.0f;
    float coefA2 = 0.0f, xA2 = 0.0f, yA2 = 0.0f;
    float coefB1 = 0.0f, xB1 = 0.0f, yB1 = 0.0f;
    float coefB2 = 0.0f, xB2 = 0.0f, yB2 = 0.0f;
    float delayB = 0.0f;

    // Exact single-precision values of the allpass coefficients.
    static constexpr float a1 = 0x1.472206p-4f; // 0.0798664
    static constexpr float a2 = 0x1.173898p-1f; // 0.5453537
    static constexpr float b1 = 0x1.22a428p-2f; // 0.2838293
    static constexpr float b2 = 0x1.ab380ap-1f; // 0.8344119

private:
    // First-order allpass in z^-2 at the oversampled rate: y = a (x - yPrev) + xPrev.
    static float allpass (float x, float a, float& xPrev, float& yPrev) noexcept
    {
        const float y = a * (x - yPrev) + xPrev;
        xPrev = x;
        yPrev = y;
        return y;
    }
};

} // namespace tulvex
