#include "panels/PixelBlend.h"

namespace tulvex
{

void blendRow (const juce::PixelARGB* from, juce::PixelRGB* to, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto source = from[i];
        const auto alpha = (juce::uint32) source.getAlpha();
        if (alpha == 0)
            continue;
        auto& target = to[i];
        if (alpha == 255)
        {
            target.set (source);
            continue;
        }
        // Red and blue in one word, as the renderer does it: no carry crosses between them.
        const auto keep = 256 - alpha;
        const auto rb = source.getEvenBytes() + (((target.getEvenBytes() * keep) >> 8) & 0x00ff00ffu);
        const auto g = (juce::uint32) source.getGreen() + (((juce::uint32) target.getGreen() * keep) >> 8);
        const auto clamped = (rb | (0x01000100u - ((rb >> 8) & 0x00ff00ffu))) & 0x00ff00ffu;
        target.setARGB (255, (juce::uint8) (clamped >> 16), (juce::uint8) juce::jmin (255u, g),
                        (juce::uint8) (clamped & 0xff));
    }
}

void blendPixels (const juce::Image& from, juce::Point<int> fromTopLeft, juce::Image& to, juce::Rectangle<int> area)
{
    area = area.getIntersection (to.getBounds());
    if (area.isEmpty())
        return;
    jassert (from.getFormat() == juce::Image::ARGB && to.getFormat() == juce::Image::RGB);
    const juce::Image::BitmapData source (from, fromTopLeft.x, fromTopLeft.y, area.getWidth(), area.getHeight());
    const juce::Image::BitmapData target (to, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                          juce::Image::BitmapData::readWrite);
    for (int y = 0; y < area.getHeight(); ++y)
        blendRow (reinterpret_cast<const juce::PixelARGB*> (source.getLinePointer (y)),
                  reinterpret_cast<juce::PixelRGB*> (target.getLinePointer (y)), area.getWidth());
}

} // namespace tulvex
