#include "dsp/QuadRouter.h"

#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace tulvex
{
namespace
{

// Renders n samples with steady inputs, X and Y CVs per channel; returns the corner outputs.
struct Routed
{
    std::array<std::vector<float>, 4> corners;
    std::array<QuadRouter::ChannelState, 4> states;
};

Routed route (QuadRouter& router, const std::array<QuadRouter::Knobs, 4>& knobs, const std::array<float, 4>& volts,
              const std::array<float, 4>& x, const std::array<float, 4>& y, int n, double sampleRate = 1000.0)
{
    std::array<std::vector<float>, 4> in, xcv, ycv;
    const float *inP[4], *xP[4], *yP[4];
    float* outP[4];
    Routed routed;

    for (size_t c = 0; c < 4; ++c)
    {
        in[c].assign ((size_t) n, volts[c]);
        xcv[c].assign ((size_t) n, x[c]);
        ycv[c].assign ((size_t) n, y[c]);
        inP[c] = in[c].data();
        xP[c] = xcv[c].data();
        yP[c] = ycv[c].data();
        routed.corners[c].assign ((size_t) n, 99.0f);
        outP[c] = routed.corners[c].data();
    }

    routed.states = router.render (inP, xP, yP, outP, n, sampleRate, knobs);
    return routed;
}

TEST (QuadRouter, ConstantPowerAtEveryPointAndEqualGainsAtTheCentre)
{
    QuadRouter router;
    std::array<QuadRouter::Knobs, 4> knobs {};
    knobs[0].level = 10.0f; // radius 0: the point sits where the CVs put it

    // At the centre every corner gets half of the input.
    const auto centre = route (router, knobs, { 2.0f, 0, 0, 0 }, {}, {}, 4);
    for (const auto& corner : centre.corners)
        EXPECT_NEAR (corner.back(), 1.0f, 1.0e-5f);
    EXPECT_EQ (centre.states[0].peak, 2.0f);

    // Anywhere in the field the squared gains sum to 1, and the nearest corner is loudest;
    // CVs beyond the edge stop at it.
    for (const float xv : { -30.0f, -7.0f, 0.0f, 3.0f, 10.0f })
        for (const float yv : { -10.0f, -2.5f, 4.0f, 30.0f })
        {
            const auto routed = route (router, knobs, { 1.0f, 0, 0, 0 }, { xv, 0, 0, 0 }, { yv, 0, 0, 0 }, 2);
            float power = 0.0f;
            for (const auto& corner : routed.corners)
                power += corner.back() * corner.back();
            EXPECT_NEAR (power, 1.0f, 1.0e-5f) << xv << ", " << yv;

            const float px = std::fmax (-1.0f, std::fmin (1.0f, xv * 0.1f));
            const float py = std::fmax (-1.0f, std::fmin (1.0f, yv * 0.1f));
            EXPECT_NEAR (routed.states[0].x, px, 1.0e-6f);
            EXPECT_NEAR (routed.states[0].y, py, 1.0e-6f);
            const size_t nearest = (py >= 0.0f ? 0 : 2) + (px >= 0.0f ? 1 : 0);
            for (size_t k = 0; k < 4; ++k)
                EXPECT_LE (routed.corners[k].back(), routed.corners[nearest].back() + 1.0e-6f);
        }
}

TEST (QuadRouter, PointsRotateAtTheirRateFromTheirAngle)
{
    QuadRouter router;
    std::array<QuadRouter::Knobs, 4> knobs {};
    for (auto& knob : knobs)
    {
        knob.level = 10.0f;
        knob.radius = 10.0f; // on the unit circle
    }
    knobs[0].rate = 1.0f; // a turn per second, counter-clockwise
    knobs[1].rate = 1.0f;
    knobs[1].reverse = true; // clockwise
    knobs[2].angle = 2.5f;   // a quarter turn ahead, standing still
    knobs[3].rate = 2.0f;

    // A quarter of a second at 1 kHz.
    const auto routed = route (router, knobs, { 1, 1, 1, 1 }, {}, {}, 250);
    const float expectedX[] { 0.0f, 0.0f, 0.0f, -1.0f };
    const float expectedY[] { 1.0f, -1.0f, 1.0f, 0.0f };
    for (size_t c = 0; c < 4; ++c)
    {
        EXPECT_NEAR (routed.states[c].x, expectedX[c], 1.0e-4f) << c;
        EXPECT_NEAR (routed.states[c].y, expectedY[c], 1.0e-4f) << c;
    }
    EXPECT_NEAR (router.phase[0], 0.25f, 1.0e-5f);
    EXPECT_NEAR (router.phase[1], 0.75f, 1.0e-5f);

    router.reset();
    for (const float p : router.phase)
        EXPECT_EQ (p, 0.0f);
}

} // namespace
} // namespace tulvex
