#pragma once

#include "panels/PanelBase.h"

namespace tulvex
{

// Fills a free rack space: the bare faceplate, two hexagon outlines and, once the rack gave it
// an add callback, the "+ ADD MODULE" prompt that a plain click answers.
class BlankPanel : public PanelBase
{
public:
    BlankPanel();

    void mouseUp (const juce::MouseEvent& event) override;
    void paintPanel (juce::Graphics& g) override;

    static void strokeHexagon (juce::Graphics& g, float cx, float cy);

    std::function<void()> onAddModule;
};

} // namespace tulvex
