#pragma once

namespace tulvex::dsp
{

// True when count is 0 or less or every sample of x is exactly 0 (either sign); a NaN is not
// silence. Lets a module skip work whose result for a silent block it can state exactly. Any
// thread; vectorised.
bool isSilentBlock (const float* x, int count) noexcept;

// True when count is 0 or less or every sample equals the first; a NaN never equals itself, so
// a block holding one is not steady. Any thread; vectorised.
bool isSteadyBlock (const float* x, int count) noexcept;

} // namespace tulvex::dsp
