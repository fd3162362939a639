#pragma once

#include <functional>

namespace tulvex
{

// The normalised value in 0..1 for which `reportedFor` gives exactly `target`, where
// `reportedFor` never falls as the normalised value grows (what a parameter reports once set to
// it, through a range that does not always give back what it reported); `fallback` when none
// does. A binary search over the ordered bit patterns of 0..1, then a few neighbours for
// rounding wobble. Any thread; it allocates nothing itself.
float reportingInput (const std::function<float (float)>& reportedFor, float target, float fallback);

} // namespace tulvex
