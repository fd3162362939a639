#pragma once

namespace tulvex::dsp
{

// Whether this processor runs AVX2 code, for blocks compiled for both SSE2 and AVX2. Read once
// when the library loads, so the audio thread never waits on a first-use guard.
bool cpuHasAvx2() noexcept;

} // namespace tulvex::dsp
