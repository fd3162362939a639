#pragma once

#include "engine/CableMeter.h"

#include <juce_graphics/juce_graphics.h>
#include <array>

namespace tulvex
{

// 64 meter values in volts, oldest or earliest first.
using TraceValues = std::array<float, CableMeter::snapshotPoints>;

// Where a trace of the cable inspector lies: from `left` across `width`, around the midline `midY`;
// a value of +/- `fullScale` volts moves a point `reach` px up or down, larger values are clipped.
struct TraceFrame
{
    float left = 0.0f, width = 0.0f, midY = 0.0f, reach = 0.0f, fullScale = 10.0f;
};

// The polyline's points: point i at left + i x width / 63, positive volts upwards.
std::array<juce::Point<float>, CableMeter::snapshotPoints> tracePoints (const TraceValues& values,
                                                                        const TraceFrame& frame);

// Strokes the polyline of `values` in `frame`. Message thread only.
void drawTrace (juce::Graphics& g, const TraceValues& values, const TraceFrame& frame, juce::Colour colour,
                float thickness);

// The frame's midline across its width, 1 px.
void drawMidline (juce::Graphics& g, const TraceFrame& frame, juce::Colour colour);

} // namespace tulvex
