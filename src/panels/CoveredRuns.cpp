#include "panels/CoveredRuns.h"

#include "panels/PixelBlend.h"

#include <algorithm>

namespace tulvex
{

void CoveredRuns::reset (int newWidth, int height)
{
    width = newWidth;
    rows.resize ((size_t) juce::jmax (0, height));
    for (auto& row : rows)
        row.clear();
    covered = {};
}

void CoveredRuns::update (const juce::Image& layer, juce::Rectangle<int> area)
{
    area = area.getIntersection (layer.getBounds()).getIntersection ({ 0, 0, width, (int) rows.size() });
    if (area.isEmpty())
        return;
    const juce::Image::BitmapData data (layer, juce::Image::BitmapData::readOnly);
    jassert (data.pixelStride == (int) sizeof (juce::uint32));
    const auto left = area.getX(), right = area.getRight();
    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        // The runs outside the area stay (cut at its edges); inside it the pixels are read again.
        auto& row = rows[(size_t) y];
        scratch.clear();
        for (const auto& run : row)
        {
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
        row.clear();
        for (const auto& run : scratch)
        {
            if (! row.empty() && row.back().second >= run.first)
                row.back().second = juce::jmax (row.back().second, run.second);
            else
                row.push_back (run);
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
            const juce::Rectangle<int> row (rows[y].front().first, (int) y,
                                            rows[y].back().second - rows[y].front().first, 1);
            covered = covered.isEmpty() ? row : covered.getUnion (row);
        }
}

void CoveredRuns::blendOver (const juce::Image& picture, juce::Image& to, const juce::RectangleList<int>& area,
                             juce::Point<int> at) const
{
    for (const auto& r : area)
        blendOver (picture, r - at, to, r.getPosition());
}

void CoveredRuns::blendOver (const juce::Image& layer, juce::Image& to, juce::Rectangle<int> area) const
{
    blendOver (layer, area, to, area.getPosition());
}

void CoveredRuns::blendOver (const juce::Image& layer, juce::Rectangle<int> area, juce::Image& to,
                             juce::Point<int> toTopLeft) const
{
    const auto offset = toTopLeft - area.getPosition();
    area = area.getIntersection (layer.getBounds())
               .getIntersection (to.getBounds() - offset)
               .getIntersection ({ 0, 0, width, (int) rows.size() });
    if (area.isEmpty())
        return;
    const juce::Image::BitmapData source (layer, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData target (to, juce::Image::BitmapData::readWrite);
    jassert (source.pixelStride == (int) sizeof (juce::PixelARGB)
             && target.pixelStride == (int) sizeof (juce::PixelRGB));
    for (auto y = area.getY(); y < area.getBottom(); ++y)
    {
        const auto& row = rows[(size_t) y];
        auto run =
            std::partition_point (row.begin(), row.end(), [&area] (const Run& r) { return r.second <= area.getX(); });
        const auto* from = reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (y));
        auto* into = reinterpret_cast<juce::PixelRGB*> (target.getLinePointer (y + offset.y)) + offset.x;
        for (; run != row.end() && run->first < area.getRight(); ++run)
        {
            const auto begin = juce::jmax (run->first, area.getX());
            const auto end = juce::jmin (run->second, area.getRight());
            blendRow (from + begin, into + begin, end - begin);
        }
    }
}

} // namespace tulvex
