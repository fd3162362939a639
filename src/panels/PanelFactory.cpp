/*
 * Maps a module type key to the panel class that shows it. A fixed table of type strings and
 * constructor functions is searched in order, and an unknown key gives null.
 */
#include "panels/PanelFactory.h"

#include "panels/AtlasPanel.h"
#include "panels/BridgePanel.h"
#include "panels/CascadePanel.h"
#include "panels/DopplerPanel.h"
#include "panels/IrisGatePanel.h"
#include "panels/ParadoxPanel.h"
#include "panels/PrismPanel.h"
#include "panels/TimeRiftPanel.h"
#include "panels/VoidChamberPanel.h"
#include "panels/WarpCorePanel.h"
#include "panels/WaveformReactorPanel.h"

namespace tulvex
{

namespace
{
// One instantiation per panel class lets the table hold plain function pointers.
template <typename PanelType>
std::unique_ptr<PanelBase> make (const PanelContext& context)
{
    return std::make_unique<PanelType> (context);
}

struct PanelMaker
{
    const char* type;
    std::unique_ptr<PanelBase> (*create) (const PanelContext&);
};

// Keys are compared in table order and the first match wins, so a repeated key would never reach
// its later entry.
const PanelMaker panelMakers[] = {
    { "atl", make<AtlasPanel> },           { "pdx", make<ParadoxPanel> },  { "cas", make<CascadePanel> },
    { "osc", make<WaveformReactorPanel> }, { "tws", make<WarpCorePanel> }, { "flt", make<PrismPanel> },
    { "lpg", make<IrisGatePanel> },        { "shf", make<DopplerPanel> },  { "dly", make<TimeRiftPanel> },
    { "rev", make<VoidChamberPanel> },     { "out", make<BridgePanel> },
};
} // namespace

std::unique_ptr<PanelBase> createModulePanel (const juce::String& type, const PanelContext& context)
{
    for (const auto& maker : panelMakers)
        if (type == maker.type)
            return maker.create (context);
    // Null tells the caller this type has no panel of its own.
    return nullptr;
}

} // namespace tulvex
