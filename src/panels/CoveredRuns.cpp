/*
 * For each row of a layer, keeps the sorted, disjoint runs of non-zero pixels and a coarser list
 * of those runs widened to groups of eight. The coarse list is used to blend the layer onto RGB
 * targets only where it has colour. reset sizes both lists, update rereads an area after drawing,
 * and find reads a whole picture and also computes its bounds. Each blend entry point clips its
 * area to the layer, the target and the size given to reset, then hands each row to blendRowOf.
 * blendRowOf narrows the row's groups to the span and calls blendRowSpans.
 */
#include "panels/CoveredRuns.h"

#include "panels/PixelBlend.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace tulvex
{

// Row vectors are cleared in place rather than replaced, so they keep their storage across resets;
// a negative height gives no rows.
void CoveredRuns::reset (int newWidth, int height)
{
    width = newWidth;
    rows.resize ((size_t) juce::jmax (0, height));
    for (auto& row : rows)
        row.clear();
    groups.resize (rows.size());
    for (auto& row : groups)
        row.clear();
    // bounds() stays empty until findBounds runs again.
    covered = {};
}

void CoveredRuns::update (const juce::Image& layer, juce::Rectangle<int> area)
{
    // Clipped to the image and to the size given to reset, so the rows and pixels indexed below
    // stay in range.
    area = area.getIntersection (layer.getBounds()).getIntersection ({ 0, 0, width, (int) rows.size() });
    if (area.isEmpty())
        return;
    const juce::Image::BitmapData data (layer, juce::Image::BitmapData::readOnly);
    // A pixel is read as one 32-bit word, and only an all-zero word counts as clear.
    jassert (data.pixelStride == (int) sizeof (juce::uint32));
    const auto left = area.getX(), right = area.getRight();
    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        // The runs outside the area stay (cut at its edges); inside it the pixels are read again.
        auto& row = rows[(size_t) y];
        scratch.clear();
        for (const auto& run : row)
        {
            // A run that straddles the area is cut at its edges: run 10..50 with area 20..40 keeps
            // 10..20 and 40..50.
            if (run.first < left)
                scratch.push_back ({ run.first, juce::jmin (run.second, left) });
            if (run.second > right)
                scratch.push_back ({ juce::jmax (run.first, right), run.second });
        }
        const auto* pixels = reinterpret_cast<const juce::uint32*> (data.getLinePointer (y));
        for (auto x = left; x < right;)
        {
            while (x < right && pixels[x] == 0)
                ++x;
            const auto begin = x;
            while (x < right && pixels[x] != 0)
                ++x;
            if (x > begin)
                scratch.push_back ({ begin, x });
        }
        // In order, with runs that meet joined.
        std::sort (scratch.begin(), scratch.end());
        // After sorting by start, a run that begins at or before the last kept run's end is merged
        // into it: 10..20 then 20..25 become 10..25.
        row.clear();
        for (const auto& run : scratch)
        {
            if (! row.empty() && row.back().second >= run.first)
                row.back().second = juce::jmax (row.back().second, run.second);
            else
                row.push_back (run);
        }
        auto& grouped = groups[(size_t) y];
        grouped.clear();
        for (const auto& run : row)
        {
            // The run is widened to multiples of 8 and capped at the width: run 13..21 becomes
            // group 8..24.
            const Run group { run.first / 8 * 8, juce::jmin (width, (run.second + 7) / 8 * 8) };
            // A gap of at most one group is bridged: 8..24 and 32..40 join into 8..40, but 8..24
            // and 40..48 stay apart.
            if (! grouped.empty() && grouped.back().second + 8 >= group.first)
                grouped.back().second = group.second;
            else
                grouped.push_back (group);
        }
    }
}

void CoveredRuns::find (const juce::Image& picture)
{
    reset (picture.getWidth(), picture.getHeight());
    update (picture, picture.getBounds());
    findBounds();
}

void CoveredRuns::findBounds()
{
    covered = {};
    for (size_t y = 0; y < rows.size(); ++y)
        if (! rows[y].empty())
        {
            // Runs are sorted, so the first run's start and the last run's end are the row's
            // extremes.
            const juce::Rectangle<int> row (rows[y].front().first, (int) y,
                                            rows[y].back().second - rows[y].front().first, 1);
            covered = covered.isEmpty() ? row : covered.getUnion (row);
        }
}

void CoveredRuns::blendOver (const juce::Image& picture, juce::Image& to, const juce::RectangleList<int>& area,
                             juce::Point<int> at) const
{
    // Target rectangle r maps to r - at in the picture, so the picture's pixel (0, 0) lands on
    // `at`.
    for (const auto& r : area)
        blendOver (picture, r - at, to, r.getPosition());
}

void CoveredRuns::blendOver (const juce::Image& layer, juce::Image& to, juce::Rectangle<int> area) const
{
    // The area sits at the same position in both images.
    blendOver (layer, area, to, area.getPosition());
}

void CoveredRuns::blendOver (const juce::Image& layer, juce::Rectangle<int> area, juce::Image& to,
                             juce::Point<int> toTopLeft) const
{
    // offset turns a layer coordinate into a target one; the target's bounds are shifted back by
    // it so the clipped area stays inside both images.
    const auto offset = toTopLeft - area.getPosition();
    area = area.getIntersection (layer.getBounds())
               .getIntersection (to.getBounds() - offset)
               .getIntersection ({ 0, 0, width, (int) rows.size() });
    if (area.isEmpty())
        return;
    const juce::Image::BitmapData source (layer, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (to, juce::Image::BitmapData::readWrite);
    // The layer is read as 4-byte ARGB and the target as 3-byte RGB.
    jassert (source.pixelStride == (int) sizeof (juce::PixelARGB)
             && target.pixelStride == (int) sizeof (juce::PixelRGB));
    // The target row pointer is moved by offset.x, so blendRowOf indexes both rows with the same
    // layer x.
    for (auto y = area.getY(); y < area.getBottom(); ++y)
        blendRowOf (y, reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (y)),
                    reinterpret_cast<juce::PixelRGB*> (target.getLinePointer (y + offset.y)) + offset.x, area.getX(),
                    area.getRight());
}

void CoveredRuns::copyAndBlendOver (const juce::Image& layer, const juce::Image& under, juce::Image& to,
                                    juce::Rectangle<int> area, const std::vector<Piece>& pieces) const
{
    // The copy is not clipped to the layer or to the tracked size: pixels outside them still get
    // `under` and the pieces, just no blend.
    area = area.getIntersection (to.getBounds()).getIntersection (under.getBounds());
    if (area.isEmpty())
        return;
    const juce::Image::BitmapData picture (under, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData source (layer, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (to, juce::Image::BitmapData::readWrite);
    jassert (picture.pixelStride == (int) sizeof (juce::PixelRGB)
             && source.pixelStride == (int) sizeof (juce::PixelARGB)
             && target.pixelStride == (int) sizeof (juce::PixelRGB));
    // Each piece's pixels inside the area, with where its rows start.
    struct Shown
    {
        const juce::uint8* pixels;
        int lineStride;
        juce::Rectangle<int> area;
    };
    std::vector<Shown> shown;
    // A deque does not move its elements when one is added, so each BitmapData, and the pixel
    // pointer taken from it, lasts until the function returns.
    std::deque<juce::Image::BitmapData> pieceData;
    for (const auto& piece : pieces)
        if (const auto part = piece.area.getIntersection (area).getIntersection (piece.picture->getBounds());
            ! part.isEmpty())
        {
            const auto& data = pieceData.emplace_back (*piece.picture, juce::Image::BitmapData::readOnly);
            jassert (data.pixelStride == target.pixelStride);
            // Only the part inside the area is kept; a piece wholly outside adds nothing.
            shown.push_back ({ data.data, data.lineStride, part });
        }
    // Blending is limited to the layer and the tracked size, which may be smaller than the copied
    // area.
    const auto blended = area.getIntersection (layer.getBounds()).getIntersection ({ 0, 0, width, (int) rows.size() });
    const auto stride = (size_t) target.pixelStride;
    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        auto* into = target.getLinePointer (y);
        // The base row goes first, then the pieces in order so a later one covers an earlier one,
        // and the layer blend comes last.
        std::memcpy (into + (size_t) area.getX() * stride, picture.getLinePointer (y) + (size_t) area.getX() * stride,
                     (size_t) area.getWidth() * stride);
        for (const auto& piece : shown)
            if (y >= piece.area.getY() && y < piece.area.getBottom())
                std::memcpy (into + (size_t) piece.area.getX() * stride,
                             piece.pixels + (size_t) y * (size_t) piece.lineStride
                                 + (size_t) piece.area.getX() * stride,
                             (size_t) piece.area.getWidth() * stride);
        if (! blended.isEmpty() && y >= blended.getY() && y < blended.getBottom())
            blendRowOf (y, reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (y)),
                        reinterpret_cast<juce::PixelRGB*> (into), blended.getX(), blended.getRight());
    }
}

void CoveredRuns::blendRowOf (int y, const juce::PixelARGB* from, juce::PixelRGB* to, int left, int right) const
{
    const auto& row = groups[(size_t) y];
    // Returns early when the row has no groups, or when they all end at or before left or start at
    // or after right.
    if (row.empty() || row.front().first >= right || row.back().second <= left)
        return;
    // Groups are sorted and disjoint, so two binary searches find the first group ending after
    // left and the first starting at or after right; the groups between them overlap [left,
    // right).
    const auto first =
        std::partition_point (row.begin(), row.end(), [left] (const Run& r) { return r.second <= left; });
    const auto end = std::partition_point (first, row.end(), [right] (const Run& r) { return r.first < right; });
    if (first != end)
        blendRowSpans (from, to, &*first, (int) (end - first), left, right);
}

} // namespace tulvex
