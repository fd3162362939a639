#pragma once

#include "dsp/ModuleRules.h"

namespace tulvex
{

// The voltages of a touch keyboard: a glided pitch, a gate that reopens on every new touch and
// a smoothed pressure. Audio thread only; no allocation.
struct TouchVoice
{
    static constexpr float pressureFactor = 0.002f; // per sample, on purpose not scaled by the rate

    // The touch as one block sees it.
    struct Touch
    {
        float targetPitch = 0.0f;      // volts
        float glideCoefficient = 1.0f; // per sample, from glideCoefficient()
        float targetPressure = 0.0f;   // volts, 0..10
        bool held = false;             // a pad is held
        bool again = false;            // a new touch since the last block
    };

    void reset() noexcept
    {
        pitch = 0.0f;
        pressOut = 0.0f;
    }

    // Renders n samples of pitch, gate and pressure. A new touch opens the gate after a short
    // gap (n / 4, at most 32 samples); a touch already released by now still gives a pulse
    // over the first half of the block.
    void render (float* pitchOutput, float* gateOutput, float* pressureOutput, int n, const Touch& touch) noexcept
    {
        const int gap = n / 4 < 32 ? n / 4 : 32;
        const int half = n / 2;

        // Pitch and pressure that one step no longer moves stay where that step leaves them.
        const float nextPitch = pitch + (touch.targetPitch - pitch) * touch.glideCoefficient;
        const float nextPress = pressOut + (touch.targetPressure - pressOut) * pressureFactor;
        if (n > 0 && nextPitch == pitch && nextPress == pressOut)
        {
            pitch = nextPitch;
            pressOut = nextPress;
            for (int j = 0; j < n; ++j)
            {
                pitchOutput[j] = pitch;
                pressureOutput[j] = pressOut;
                const bool gateOn = touch.again ? j >= gap && (touch.held || j < half) : touch.held;
                gateOutput[j] = gateOn ? gateHighVolts : 0.0f;
            }
            return;
        }

        for (int j = 0; j < n; ++j)
        {
            pitch += (touch.targetPitch - pitch) * touch.glideCoefficient;
            pitchOutput[j] = pitch;

            pressOut += (touch.targetPressure - pressOut) * pressureFactor;
            pressureOutput[j] = pressOut;

            bool gateOn = touch.held;
            if (touch.again)
                gateOn = j >= gap && (touch.held || j < half);

            gateOutput[j] = gateOn ? gateHighVolts : 0.0f;
        }
    }

    float pitch = 0.0f;    // glided pitch output, volts
    float pressOut = 0.0f; // smoothed pressure output, volts
};

} // namespace tulvex
