#pragma once

#include "panels/TablePanel.h"

#include <functional>

namespace tulvex
{
class FlightComputer;

// The program computer's panel: rate, slot count, morph time, order and RUN, the ADV and CHG
// jacks, and the eight slots drawn as round buttons with the slot the Morpher loaded last lit.
// A press on a slot asks the editor (onSlotClicked) to open that slot's menu.
class FlightComputerPanel : public TablePanel
{
public:
    explicit FlightComputerPanel (const PanelContext& context);

    static const PanelTable& layout();

    // The square slot `slot` (0..7) is drawn in: two rows of four.
    static juce::Rectangle<int> slotSquare (int slot);

    // The slot whose square holds the point, or -1.
    static int slotAt (juce::Point<int> point);

    // The slot drawn lit: the module's loaded slot clamped to 0..7, 0 without a module.
    int litSlot() const;

    std::function<void (int slot)> onSlotClicked;
    int shownSlot = -1;

    void mouseDown (const juce::MouseEvent& event) override;
    void refreshDisplays() override;
    void paintPanel (juce::Graphics& g) override;

    const FlightComputer* const computer;
};

} // namespace tulvex
