#include "panels/PanelFactory.h"

#include "panels/AtlasPanel.h"
#include "panels/BridgePanel.h"
#include "panels/BulkheadPanel.h"
#include "panels/CascadePanel.h"
#include "panels/ContactPlatePanel.h"
#include "panels/ConfluxPanel.h"
#include "panels/DopplerPanel.h"
#include "panels/FlightComputerPanel.h"
#include "panels/FlightPathPanel.h"
#include "panels/IrisGatePanel.h"
#include "panels/MemoryCorePanel.h"
#include "panels/OrbitPanel.h"
#include "panels/ParadoxPanel.h"
#include "panels/PrismPanel.h"
#include "panels/PulsarPanel.h"
#include "panels/SpectraPanel.h"
#include "panels/ThrusterArrayPanel.h"
#include "panels/TimeRiftPanel.h"
#include "panels/TranslatorPanel.h"
#include "panels/UncertaintyDrivePanel.h"
#include "panels/VectorFieldPanel.h"
#include "panels/VoidChamberPanel.h"
#include "panels/WarpCorePanel.h"
#include "panels/WaveformReactorPanel.h"

namespace tulvex
{

namespace
{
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

const PanelMaker panelMakers[] = {
    { "atl", make<AtlasPanel> },           { "pdx", make<ParadoxPanel> },      { "cas", make<CascadePanel> },
    { "osc", make<WaveformReactorPanel> }, { "tws", make<WarpCorePanel> },     { "flt", make<PrismPanel> },
    { "lpg", make<IrisGatePanel> },        { "shf", make<DopplerPanel> },      { "dly", make<TimeRiftPanel> },
    { "rev", make<VoidChamberPanel> },     { "out", make<BridgePanel> },       { "pen", make<PulsarPanel> },
    { "env", make<ThrusterArrayPanel> },   { "mm", make<BulkheadPanel> },      { "sou", make<UncertaintyDrivePanel> },
    { "midi", make<TranslatorPanel> },     { "mix", make<ConfluxPanel> },      { "spc", make<SpectraPanel> },
    { "rtr", make<VectorFieldPanel> },     { "seq", make<FlightPathPanel> },   { "rot", make<OrbitPanel> },
    { "prg", make<FlightComputerPanel> },  { "kbd", make<ContactPlatePanel> }, { "loop", make<MemoryCorePanel> },
};
} // namespace

std::unique_ptr<PanelBase> createModulePanel (const juce::String& type, const PanelContext& context)
{
    for (const auto& maker : panelMakers)
        if (type == maker.type)
            return maker.create (context);
    return nullptr;
}

} // namespace tulvex
