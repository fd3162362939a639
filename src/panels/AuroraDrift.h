#pragma once

namespace tulvex
{

// The Aurora finish drifts its accent colours while an editor is open: one call per editor tick
// moves the process-wide phase by 1/720 (a 24 s cycle at 30 Hz) and rewrites five colours of the
// live set. Message thread only.
constexpr int auroraFinish = 5;
extern float auroraPhase; // 0..1

void advanceAuroraColours();

} // namespace tulvex
