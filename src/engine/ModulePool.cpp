#include "engine/ModulePool.h"

#include "engine/ModuleGraph.h"
#include "engine/ModuleTypes.h"

namespace tulvex
{

void fillModulePool (ModuleGraph& graph, const ModuleContext& context, ModuleIndices& indices, ModulePointers& pointers)
{
    // Pool indices are positions in the registry's order, so the graph must start empty.
    jassert (graph.getNumModules() == 0);

    for (const auto& type : poolTypes())
        for (int i = 0; i < type.instances; ++i)
        {
            auto module = type.create (context, instanceKey (type, i));
            auto* created = module.get();
            const auto index = graph.addModule (std::move (module));
            type.slots.place (indices, pointers, i, index, created);
        }
}

} // namespace tulvex
