#pragma once

#include "panels/TablePanel.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tulvex
{
class VectorField;

// The spatial router's panel: four channel strips, the quad outputs and a live field showing
// where each input sits between the four corners, as a dot sized by its level.
class VectorFieldPanel : public TablePanel
{
public:
    explicit VectorFieldPanel (const PanelContext& context);

    static const PanelTable& layout();

    // Where one input was last seen: level 0..1, x -1 (left) .. 1, y -1 (rear) .. 1 (front).
    struct FieldPoint
    {
        float level = 0.0f, x = 0.0f, y = 0.0f;
    };
    std::array<FieldPoint, 4> field {};

    static inline const juce::Rectangle<int> fieldArea { 350, 60, 222, 210 };

    // The dot of an input: its circle in panel coordinates and its fill alpha.
    static juce::Rectangle<float> dotBounds (const FieldPoint& p);
    static float dotAlpha (const FieldPoint& p) { return 0.7f * p.level + 0.25f; }
    // The pixels a dot's outline and number may touch, in panel coordinates.
    static juce::Rectangle<int> dotReach (const FieldPoint& p);

    // Stores a new point for input `channel` and repaints the field when it moved visibly;
    // returns whether it did.
    bool updateField (int channel, FieldPoint p);

    // Square panel units a join of two dots' boxes may add for nothing when a tick repaints them.
    static constexpr int64_t joinSlack = 4000;

    void paintPanel (juce::Graphics& g) override;
    void refreshDisplays() override;

    // The field's frame and axes, in the drifting line colour: kept in the rack's layer in every
    // finish, so a tick that moves a dot does not draw them again.
    TintedPicture fieldGrid;
    // The corner names, kept while the Aurora finish drifts, so a moved dot does not set their
    // type again.
    TintedPicture fieldLabels;

private:
    // Stores a new point when it moved visibly, adding the boxes of its old and new places.
    bool moveDot (int channel, FieldPoint p, std::vector<juce::Rectangle<int>>& boxes);

    const VectorField* router = nullptr;
};

} // namespace tulvex
