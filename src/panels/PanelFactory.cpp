#include "panels/PanelFactory.h"

#include "panels/DopplerPanel.h"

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
    { "shf", make<DopplerPanel> },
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
