#include "library/FactoryPatch.h"

#include "engine/RackEntry.h"

#include <limits>

namespace tulvex
{

FactoryPatch::FactoryPatch (const juce::String& categoryText, const juce::String& patchName, int type,
                            const FactoryParams& base, const FactoryParams& extra)
    : name (patchName), category (categoryText), templateType (type)
{
    params.reserve (base.size() + extra.size());
    params.insert (params.end(), base.begin(), base.end());
    params.insert (params.end(), extra.begin(), extra.end());
}

bool FactoryPatch::needsPlayer() const
{
    if (! cables.empty())
        return false;

    if (templateType == 0)
        return true;

    // The filter-bank voice's first envelope cycles by itself only in mode 2; NaN counts as not 2.
    if (templateType == 5)
    {
        const auto mode = factoryParamValue (*this, "envA1.mode", std::numeric_limits<float>::quiet_NaN());
        return ! (mode == 2.0f);
    }

    return false;
}

void FactoryPatch::setParam (const juce::String& id, float value)
{
    params.push_back ({ id, value });
}

void FactoryPatch::addCable (const juce::String& srcKey, int srcPort, const juce::String& dstKey, int dstPort)
{
    cables.push_back ({ srcKey, dstKey, srcPort, dstPort });
}

void FactoryPatch::placeModule (const juce::String& key, int width, int& cursor)
{
    if (cursor % rackRowSpaces + width > rackRowSpaces)
        cursor = cursor - cursor % rackRowSpaces + rackRowSpaces;

    modules.push_back ({ key, cursor });
    cursor += width;
}

void FactoryPatch::placeModules (const std::vector<std::pair<juce::String, int>>& keysAndWidths)
{
    int cursor = 0;
    for (const auto& [key, width] : keysAndWidths)
        placeModule (key, width, cursor);

    rackSize = cursor < 13 ? 12 : 18;
}

float factoryParamValue (const FactoryPatch& patch, const juce::String& id, float fallback)
{
    for (auto it = patch.params.rbegin(); it != patch.params.rend(); ++it)
        if (it->id == id)
            return it->value;

    return fallback;
}

const std::vector<FactoryPatch>& factoryPatches()
{
    // A function-local static: concurrent first callers wait for the one build, and a build that
    // throws is tried again by the next call.
    static const std::vector<FactoryPatch> table = buildFactoryPatches();
    return table;
}

} // namespace tulvex
