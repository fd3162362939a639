#include "dsp/BlockChecks.h"

namespace tulvex::dsp
{

bool isSilentBlock (const float* x, int count) noexcept
{
    bool silent = true;

    for (int j = 0; j < count; ++j)
        silent &= x[j] == 0.0f;

    return silent;
}

} // namespace tulvex::dsp
