#include "panels/PixelBlend.h"

namespace tulvex
{

void blendRow (const juce::PixelARGB* from, juce::PixelRGB* to, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        const auto source = from[i].getNativeARGB();
        const auto alpha = source >> 24;
        if (alpha == 0)
            continue;
        auto& target = to[i];
        if (alpha == 255)
        {
            target.set (from[i]);
            continue;
        }
        // Red and blue in one word, as the renderer does it: no carry crosses between them. No
        // channel exceeds 255: a premultiplied channel is at most alpha, and what remains of the
        // target at most 255 - alpha.
        const auto keep = 256 - alpha;
        const auto rb = (source & 0x00ff00ffu)
                        + ((((((juce::uint32) target.getRed()) << 16) | target.getBlue()) * keep >> 8) & 0x00ff00ffu);
        const auto g = ((source >> 8) & 0xffu) + (((juce::uint32) target.getGreen() * keep) >> 8);
        target.setARGB (255, (juce::uint8) (rb >> 16), (juce::uint8) g, (juce::uint8) rb);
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
