#pragma once

#include "engine/ModuleGraph.h"

namespace tulvex
{

// Registers its owner as a reader of a graph's cable meters for as long as it lives, so the
// graph measures them (it skips the work while nobody reads).
class CableMeterReader
{
public:
    explicit CableMeterReader (ModuleGraph& graphToRead) noexcept : graph (graphToRead) { graph.addMeterReader(); }
    ~CableMeterReader() { graph.removeMeterReader(); }

    CableMeterReader (const CableMeterReader&) = delete;
    CableMeterReader& operator= (const CableMeterReader&) = delete;

private:
    ModuleGraph& graph;
};

} // namespace tulvex
