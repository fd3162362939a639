/*
 * Merges the boxes in place, one pair at a time, as long as some pair's bounding union exceeds
 * their two areas by at most slack. Whole passes repeat until one joins nothing, because a grown
 * box may now absorb a box that an earlier pass kept apart.
 */
#include "panels/widgets/JoinedBoxes.h"

namespace tulvex
{

namespace
{
int64_t areaOf (juce::Rectangle<int> r)
{
    // The product is taken in 64 bits, so wide boxes cannot overflow int.
    return (int64_t) r.getWidth() * r.getHeight();
}
} // namespace

void joinBoxes (std::vector<juce::Rectangle<int>>& boxes, int64_t slack)
{
    for (auto joined = true; joined;)
    {
        joined = false;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size();)
            {
                const auto both = boxes[i].getUnion (boxes[j]);
                // For example, 10x10 boxes at x 0 and x 12 give a 22x10 union: 220 against 200
                // plus 800 slack, so they join.
                if (areaOf (both) > areaOf (boxes[i]) + areaOf (boxes[j]) + slack)
                {
                    ++j;
                    continue;
                }
                boxes[i] = both;
                boxes.erase (boxes.begin() + (std::ptrdiff_t) j);
                joined = true;
                // Box i has grown, so the scan starts again at i + 1 to retest boxes it skipped
                // before.
                j = i + 1;
            }
    }
}

} // namespace tulvex
