/*
 * Turns a cable meter snapshot into a drawn trace. tracePoints maps each value into the frame,
 * drawTrace joins those points into one path and strokes it, and drawMidline draws the zero line
 * that the trace swings around.
 */
#include "editor/SignalTrace.h"

#include <cmath>

namespace tulvex
{

std::array<juce::Point<float>, CableMeter::snapshotPoints> tracePoints (const TraceValues& values,
                                                                        const TraceFrame& frame)
{
    constexpr auto last = (float) (CableMeter::snapshotPoints - 1);
    std::array<juce::Point<float>, CableMeter::snapshotPoints> points;
    for (size_t i = 0; i < points.size(); ++i)
    {
        // A NaN reading would poison the path; it reads as the midline.
        const auto v = std::isfinite (values[i]) ? values[i] / frame.fullScale : 0.0f;
        // x spreads the points evenly, with the first at left and the last at left + width; e.g.
        // fullScale 10 and reach 40: 5 volts gives v 0.5 and y = midY - 20, while 25 volts clips
        // to midY - 40.
        points[i] = { frame.left + (float) i * frame.width / last,
                      frame.midY - frame.reach * juce::jlimit (-1.0f, 1.0f, v) };
    }
    return points;
}

void drawTrace (juce::Graphics& g, const TraceValues& values, const TraceFrame& frame, juce::Colour colour,
                float thickness)
{
    const auto points = tracePoints (values, frame);
    juce::Path path;
    path.startNewSubPath (points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo (points[i]);
    g.setColour (colour);
    g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void drawMidline (juce::Graphics& g, const TraceFrame& frame, juce::Colour colour)
{
    g.setColour (colour);
    g.drawLine (frame.left, frame.midY, frame.left + frame.width, frame.midY, 1.0f);
}

} // namespace tulvex
