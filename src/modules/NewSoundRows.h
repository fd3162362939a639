#pragma once

#include "modules/ParameterRow.h"

namespace tulvex
{

// The four rows that Atlas and Paradox share, with the same ranges for both: ".coarse",
// ".fine", ".transpose", ".level". The layout makes them first for every instance of either
// type; each type's own parameterRows() holds only the rows that follow them.
const ParameterRows& newSoundSharedRows();

} // namespace tulvex
