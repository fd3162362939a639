// Knobs and CV jacks in the rack layer are composed from kept parts when the Aurora drift
// recolours them: they must look as when drawn directly, follow every colour change at once, and
// draw their parts again only when their shape changes.

#include "editor/TulvexLookAndFeel.h"
#include "panels/AuroraDrift.h"
#include "panels/LayerPaint.h"
#include "panels/LookColours.h"
#include "panels/widgets/Jack.h"
#include "panels/widgets/RClickSlider.h"
#include "panels/widgets/ShapeKey.h"
#include "panels/PixelBlend.h"
#include "panels/widgets/TintCompose.h"

#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

using tulvex::test::differenceOf;
using tulvex::test::paintLayer;

namespace
{
struct TintedWidgets : ::testing::Test
{
    void SetUp() override
    {
        savedFinish = tulvex::currentFinish;
        tulvex::applyPanelFinish (tulvex::auroraFinish);
        lookAndFeel.applyColours();
        layer.setLookAndFeel (&lookAndFeel);
        layer.setSize (200, 120);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRange (0.0, 1.0);
        knob.setValue (0.3);
        knob.setBounds (13, 17, 56, 56);
        layer.addAndMakeVisible (knob);
        jack.setTopLeftPosition (111, 23);
        layer.addAndMakeVisible (jack);
    }
    void TearDown() override
    {
        layer.setLookAndFeel (nullptr);
        tulvex::applyPanelFinish (savedFinish);
    }

    int savedFinish = 0;
    tulvex::TulvexLookAndFeel lookAndFeel;
    juce::Component layer;
    tulvex::RClickSlider knob;
    tulvex::Jack jack { nullptr, 0, 0, false, 0, "CV" };
};
} // namespace

TEST_F (TintedWidgets, ComposedWidgetsFollowTheDriftAsDrawnDirectly)
{
    constexpr float scale = 0.63f;
    paintLayer (layer, scale, true);
    const auto knobParts = knob.picture.partDraws, jackParts = jack.picture.partDraws;
    EXPECT_GE (knobParts, 1);

    for (int step = 0; step < 6; ++step)
    {
        for (int tick = 0; tick < 40; ++tick)
            tulvex::advanceAuroraColours();
        const auto composed = paintLayer (layer, scale, true);
        const auto direct = paintLayer (layer, scale, false);
        // Blending rounds each part down on its own: a few levels where shapes overlap partly.
        const auto d = differenceOf (composed, direct);
        EXPECT_LE (d.largest, 6) << "step " << step;
        EXPECT_LT (d.shareAbove2, 0.01) << "step " << step;
    }
    // Colours alone never draw the parts again.
    EXPECT_EQ (knob.picture.partDraws, knobParts);
    EXPECT_EQ (jack.picture.partDraws, jackParts);
    EXPECT_GE (knob.picture.compositions, 6);

    // The cap's middle shows the live cap colour (the body's gradient passes it near the centre,
    // under the darker inner cap): compare with the knob drawn directly, not with the old colours.
    tulvex::lookColours.knobCap = juce::Colour (0xffd04040);
    const auto red = paintLayer (layer, scale, true);
    EXPECT_LE (differenceOf (red, paintLayer (layer, scale, false)).largest, 6);

    EXPECT_EQ (knob.picture.partDraws, knobParts);

    // A pale cap turns the pointer dark: the pointer is a tint, composed like the others.
    tulvex::lookColours.knobCap = juce::Colour (0xffe8ecd0);
    EXPECT_LE (differenceOf (paintLayer (layer, scale, true), paintLayer (layer, scale, false)).largest, 6);
    EXPECT_EQ (knob.picture.partDraws, knobParts);

    // A turned knob draws its parts again.
    knob.setValue (0.8);
    EXPECT_LE (differenceOf (paintLayer (layer, scale, true), paintLayer (layer, scale, false)).largest, 6);
    EXPECT_EQ (knob.picture.partDraws, knobParts + 1);
}

// Captions sit under the scaled layer, where every redraw would set their type again: while the
// drift runs a caption is kept as a picture that looks as drawn directly, and a changed text
// shows at once.
TEST_F (TintedWidgets, CaptionsAreKeptAcrossDriftStepsAndFollowTheirText)
{
    juce::Label caption;
    caption.setText ("CUTOFF", juce::dontSendNotification);
    caption.setFont (juce::Font (9.5f));
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, tulvex::lookColours.ink);
    caption.setBounds (10, 90, 80, 13);
    layer.addAndMakeVisible (caption);

    constexpr float scale = 0.9f;
    const auto pictureDraws = [&caption] {
        const auto* kept = dynamic_cast<tulvex::TintedPicture::Holder*> (
            caption.getProperties()[tulvex::TintedPicture::Holder::propertyName].getObject());
        return kept == nullptr ? 0 : kept->picture.partDraws;
    };
    paintLayer (layer, scale, true);
    for (int step = 0; step < 3; ++step)
    {
        for (int tick = 0; tick < 40; ++tick)
            tulvex::advanceAuroraColours();
        const auto kept = paintLayer (layer, scale, true);
        EXPECT_LE (differenceOf (kept, paintLayer (layer, scale, false)).largest, 6) << "step " << step;
    }
    EXPECT_EQ (pictureDraws(), 1);

    caption.setText ("RESONANCE", juce::dontSendNotification);
    const auto changed = paintLayer (layer, scale, true);
    EXPECT_LE (differenceOf (changed, paintLayer (layer, scale, false)).largest, 6);
    EXPECT_EQ (pictureDraws(), 2);
}

// In the rack's layer a kept picture writes its pixels into the layer's image itself where the
// clip covers them whole, and leaves the clip's edge pixels to the renderer: the result is the
// renderer's own blend, level for level, for any sub-pixel placement and any part of the layer
// being redrawn (here areas that cut through the widgets, and one that misses them).
TEST_F (TintedWidgets, PicturesWrittenIntoTheLayerAreTheRenderersBlend)
{
    juce::Label caption;
    caption.setText ("CUTOFF", juce::dontSendNotification);
    caption.setColour (juce::Label::backgroundColourId, juce::Colour (0x8040a0c0)); // reaches its edges
    caption.setBounds (9, 83, 61, 15);
    layer.addAndMakeVisible (caption);

    const std::vector<juce::RectangleList<int>> areas {
        juce::RectangleList<int> ({ 0, 0, 200, 120 }),
        [] {
            juce::RectangleList<int> list ({ 3, 5, 30, 40 });
            list.add ({ 40, 30, 50, 13 });
            list.add ({ 70, 14, 9, 60 });
            return list;
        }(),
        juce::RectangleList<int> ({ 150, 100, 10, 10 }),
    };
    for (const auto scale : { 0.63f, 0.9f, 1.0f, 1.37f })
        for (size_t a = 0; a < areas.size(); ++a)
        {
            for (int tick = 0; tick < 31; ++tick)
                tulvex::advanceAuroraColours();
            const auto before = knob.picture.directDraws;
            const auto written = paintLayer (layer, scale, true, true, &areas[a]);
            const auto blended = paintLayer (layer, scale, true, false, &areas[a]);
            EXPECT_EQ (differenceOf (written, blended).largest, 0) << "scale " << scale << " area " << a;
            // Only a redraw that reaches the knob writes it.
            EXPECT_EQ (knob.picture.directDraws - before, a == 2 ? 0 : 1) << "scale " << scale << " area " << a;
        }
}

namespace
{
// Runs of every width from 1 to 33 pixels, one a row at odd offsets, each filled with one of the
// tints, opaque, nearly opaque or nearly clear: a composed run must come out in the tint's colour.
juce::uint8 runAlpha (int width)
{
    return width % 4 == 0 ? 254 : width % 8 == 6 ? 1 : 255;
}

struct TintedRuns : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        picture.draw (g, *this, 1, tints, numTints, [] (juce::Graphics& pg, const tulvex::TintedPicture::Tints& t) {
            for (int width = 1; width <= 33; ++width)
            {
                pg.setColour (t[(size_t) (width % 3)].withAlpha (runAlpha (width)));
                pg.fillRect (1 + 2 * (width % 5), 2 * width, width, 1);
            }
        });
    }
    tulvex::TintedPicture picture;
    tulvex::TintedPicture::Tints tints;
    int numTints = 3;
};
} // namespace

// Opaque pixels are a tint's colour exactly, as drawn directly; translucent ones may differ by a
// level where the renderer and the sum of parts round apart. Both ways of composing are checked:
// eight pixels at a time (where the processor has AVX2) and four.
TEST (TintedPictureRuns, EveryRunWidthComposesToTheTintsColours)
{
    const auto savedFinish = tulvex::currentFinish;
    tulvex::applyPanelFinish (tulvex::auroraFinish);
    for (const auto wide : { true, false })
        for (const auto numTints : { 1, 2, 3 })
        {
            tulvex::TintedPicture::useAvx2 = wide;
            juce::Component layer;
            layer.setSize (80, 70);
            TintedRuns runs;
            runs.numTints = numTints;
            runs.setBounds (3, 1, 72, 68);
            layer.addAndMakeVisible (runs);
            const juce::uint32 sets[3][3] = { { 0xffc83a91, 0xff17e4fe, 0xff01ff80 },
                                              { 0xff000000, 0xfffefdfc, 0xff7f8081 },
                                              { 0xff5e0102, 0xff02ff5e, 0xff9f9f00 } };
            for (const auto& set : sets)
            {
                // A new set of tints is composed from the kept parts; tints a part does not use are
                // black in every part.
                for (int t = 0; t < 3; ++t)
                    runs.tints[(size_t) t] = t < numTints ? juce::Colour (set[t]) : juce::Colours::black;
                const auto which = (int) (&set - sets);
                const auto composed = paintLayer (layer, 1.0f, true);
                const auto direct = paintLayer (layer, 1.0f, false);
                EXPECT_LE (differenceOf (composed, direct).largest, 1)
                    << numTints << " tints, set " << which << " wide " << wide;
                int differing = 0;
                for (int width = 1; width <= 33; ++width)
                    if (runAlpha (width) == 255)
                        for (int x = 0; x < layer.getWidth(); ++x)
                            differing += composed.getPixelAt (x, 1 + 2 * width) != direct.getPixelAt (x, 1 + 2 * width);
                EXPECT_EQ (differing, 0) << numTints << " tints, set " << which << " wide " << wide;
            }
            EXPECT_EQ (runs.picture.partDraws, 1);
            EXPECT_EQ (runs.picture.compositions, 3);
        }
    tulvex::TintedPicture::useAvx2 = true;
    tulvex::applyPanelFinish (savedFinish);
}

// Captions, buttons and selectors keep their pictures by the colours they are drawn with, their
// own (set on them) before the look-and-feel's: a colour set on one of them after it was kept
// shows at once, as drawn directly.
TEST_F (TintedWidgets, KeptCaptionsButtonsAndSelectorsFollowTheirOwnColours)
{
    juce::Label caption;
    caption.setText ("LEVEL", juce::dontSendNotification);
    caption.setBounds (8, 84, 60, 14);
    juce::TextButton button ("SYNC");
    button.setBounds (80, 84, 50, 18);
    juce::ComboBox selector;
    selector.addItem ("SINE", 1);
    selector.setSelectedId (1, juce::dontSendNotification);
    selector.setBounds (136, 84, 58, 18);
    for (auto* c : std::initializer_list<juce::Component*> { &caption, &button, &selector })
        layer.addAndMakeVisible (c);

    struct Case
    {
        juce::Component* component;
        int colourId;
        juce::Colour colour;
        const char* name;
    };
    for (const auto& c :
         { Case { &caption, juce::Label::textColourId, juce::Colour (0xffe03030), "caption text" },
           Case { &caption, juce::Label::backgroundColourId, juce::Colour (0x8030e030), "caption fill" },
           Case { &button, juce::ComboBox::outlineColourId, juce::Colour (0xff30e0e0), "button edge" },
           Case { &button, juce::TextButton::textColourOffId, juce::Colour (0xfff0f040), "button text" },
           Case { &selector, juce::ComboBox::backgroundColourId, juce::Colour (0xff4040c0), "selector fill" },
           Case { &selector, juce::ComboBox::arrowColourId, juce::Colour (0xffff8000), "selector arrow" } })
    {
        constexpr float scale = 0.9f;
        paintLayer (layer, scale, true); // kept with the colours before
        c.component->setColour (c.colourId, c.colour);
        // Kept with the old colour it would be tens of levels off over the whole widget; the
        // text over a kept fill rounds a few levels apart at its edges.
        const auto d = differenceOf (paintLayer (layer, scale, true), paintLayer (layer, scale, false));
        EXPECT_LE (d.largest, 10) << c.name;
        EXPECT_LT (d.shareAbove2, 0.002) << c.name;
    }
}

// A kept caption is drawn again when anything its type depends on changes: each change below
// shows at the next paint, as drawn directly.
TEST_F (TintedWidgets, KeptCaptionsFollowTheirTypeAndPlace)
{
    struct Case
    {
        const char* name;
        std::function<void (juce::Label&)> change;
    };
    const Case cases[] {
        { "bold", [] (juce::Label& l) { l.setFont (l.getFont().boldened()); } },
        { "underlined", [] (juce::Label& l) { l.setFont (l.getFont().withStyle (juce::Font::underlined)); } },
        { "taller", [] (juce::Label& l) { l.setFont (l.getFont().withHeight (13.0f)); } },
        { "narrower", [] (juce::Label& l) { l.setFont (l.getFont().withHorizontalScale (0.7f)); } },
        { "spaced", [] (juce::Label& l) { l.setFont (l.getFont().withExtraKerningFactor (0.3f)); } },
        { "to the right", [] (juce::Label& l) { l.setJustificationType (juce::Justification::centredRight); } },
        { "wider border",
          [] (juce::Label& l) {
              l.setBorderSize ({ 1, 20, 1, 5 });
          } },
        { "disabled", [] (juce::Label& l) { l.setEnabled (false); } },
    };
    constexpr float scale = 0.9f;
    for (const auto& c : cases)
    {
        juce::Label caption;
        caption.setText ("RESONANCE", juce::dontSendNotification);
        caption.setFont (juce::Font (10.0f));
        caption.setJustificationType (juce::Justification::centredLeft);
        caption.setColour (juce::Label::textColourId, juce::Colours::white);
        caption.setBounds (8, 80, 120, 18);
        layer.addAndMakeVisible (caption);
        paintLayer (layer, scale, true, true); // kept as it was
        c.change (caption);
        // A picture kept from before the change is off by the whole glyphs, tens of levels.
        const auto d = differenceOf (paintLayer (layer, scale, true, true), paintLayer (layer, scale, false));
        EXPECT_LE (d.largest, 10) << c.name;
        EXPECT_LT (d.shareAbove2, 0.002) << c.name;
        layer.removeChildComponent (&caption);
    }
}

namespace
{
// Opaque rows of every length up to 40 pixels, each a gradient from one tint to another: every
// pixel of a composed row has its own colour, so a pixel taken from the wrong place shows (tens
// of levels off, where rounding leaves a few).
struct TintedGradients : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        picture.draw (g, *this, 2, tints, 2, [] (juce::Graphics& pg, const tulvex::TintedPicture::Tints& t) {
            for (int length = 1; length <= 40; ++length)
            {
                const auto x = (float) (length % 7);
                pg.setGradientFill (juce::ColourGradient (t[0], x, 0.0f, t[1], x + (float) length, 0.0f, false));
                pg.fillRect (x, (float) length, (float) length, 1.0f);
            }
        });
    }
    tulvex::TintedPicture picture;
    tulvex::TintedPicture::Tints tints;
};
} // namespace

TEST (TintedPictureRuns, GradientRunsComposeAsDrawnDirectly)
{
    const auto savedFinish = tulvex::currentFinish;
    tulvex::applyPanelFinish (tulvex::auroraFinish);
    for (const auto wide : { true, false })
    {
        tulvex::TintedPicture::useAvx2 = wide;
        juce::Component layer;
        layer.setSize (52, 44);
        TintedGradients rows;
        rows.setBounds (1, 1, 50, 42);
        layer.addAndMakeVisible (rows);
        for (const auto& [from, to] : { std::pair { 0xffff0000u, 0xff0000ffu }, std::pair { 0xff10e060u, 0xfff0f0f0u },
                                        std::pair { 0xff000000u, 0xffffffffu } })
        {
            rows.tints = { juce::Colour (from), juce::Colour (to), juce::Colours::black };
            const auto d = differenceOf (paintLayer (layer, 1.0f, true), paintLayer (layer, 1.0f, false));
            // The parts' gradients round on their own: a few levels apart at most.
            EXPECT_LE (d.largest, 6) << "wide " << wide << " from " << juce::String::toHexString ((int) from);
        }
    }
    tulvex::TintedPicture::useAvx2 = true;
    tulvex::applyPanelFinish (savedFinish);
}

namespace
{
// A backdrop with a colour of its own at every pixel, so a pixel blended over the wrong place
// shows.
struct Backdrop : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff103050), 0.0f, 0.0f, juce::Colour (0xffe0c020),
                                                 (float) getWidth(), (float) getHeight() * 0.5f, false));
        g.fillAll();
    }
};

// Rows of runs with gaps from none to longer than a span keeps (clear pixels between runs), in
// tints opaque, nearly opaque and nearly clear, with a translucent gradient at each row's end.
struct GappedRuns : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        picture.draw (g, *this, 3, tints, numTints, [] (juce::Graphics& pg, const tulvex::TintedPicture::Tints& t) {
            for (int width = 1; width <= 33; ++width)
            {
                auto x = (float) (1 + width % 5);
                const auto y = (float) (2 * width);
                pg.setColour (t[(size_t) (width % 3)].withAlpha (runAlpha (width)));
                pg.fillRect (x, y, (float) width, 1.0f);
                x += (float) (width + (width * 7) % 23);
                const auto second = (float) ((width * 3) % 11 + 1);
                pg.setColour (t[(size_t) ((width + 1) % 3)].withAlpha (width % 2 == 0 ? 1.0f : 0.5f));
                pg.fillRect (x, y, second, 1.0f);
                x += second + (float) ((width * 5) % 19);
                pg.setGradientFill (juce::ColourGradient (t[0].withAlpha (0.7f), x, 0.0f, t[1], x + 9.0f, 0.0f, false));
                pg.fillRect (x, y, 9.0f, 1.0f);
            }
        });
    }
    tulvex::TintedPicture picture;
    tulvex::TintedPicture::Tints tints;
    int numTints = 3;
};
} // namespace

// Written straight into the layer's image, a kept picture is composed and blended in one pass per
// row: the result must be the renderer's blend of the composed picture, level for level, for every
// number of tints, both ways of composing, sub-pixel placements and redraws that cut through it.
TEST (TintedPictureRuns, RunsWrittenIntoTheLayerAreTheRenderersBlend)
{
    const auto savedFinish = tulvex::currentFinish;
    tulvex::applyPanelFinish (tulvex::auroraFinish);
    const std::vector<juce::RectangleList<int>> areas {
        juce::RectangleList<int> ({ 0, 0, 140, 80 }),
        [] {
            juce::RectangleList<int> list ({ 0, 0, 23, 80 });
            list.add ({ 30, 7, 41, 29 });
            list.add ({ 90, 40, 50, 40 });
            return list;
        }(),
        // Strips narrower than eight pixels: every span they cross is cut short.
        [] {
            juce::RectangleList<int> list ({ 5, 0, 3, 80 });
            list.add ({ 12, 0, 5, 80 });
            list.add ({ 40, 0, 7, 80 });
            list.add ({ 61, 0, 1, 80 });
            list.add ({ 133, 0, 7, 80 });
            return list;
        }(),
    };
    for (const auto wide : { true, false })
        for (const auto numTints : { 0, 1, 2, 3 })
        {
            tulvex::TintedPicture::useAvx2 = wide;
            juce::Component layer;
            layer.setSize (140, 80);
            Backdrop backdrop;
            backdrop.setBounds (layer.getLocalBounds());
            layer.addAndMakeVisible (backdrop);
            GappedRuns runs;
            runs.numTints = numTints;
            runs.setBounds (3, 1, 132, 72);
            layer.addAndMakeVisible (runs);
            for (const auto scale : { 1.0f, 0.9f })
                for (size_t a = 0; a < areas.size(); ++a)
                {
                    for (const auto& set : { std::array<juce::uint32, 3> { 0xffc83a91, 0xff17e4fe, 0xff01ff80 },
                                             std::array<juce::uint32, 3> { 0xff000000, 0xfffefdfc, 0xff7f8081 } })
                    {
                        for (int t = 0; t < 3; ++t)
                            runs.tints[(size_t) t] =
                                t < numTints ? juce::Colour (set[(size_t) t]) : juce::Colours::black;
                        const auto before = runs.picture.directDraws;
                        const auto written = paintLayer (layer, scale, true, true, &areas[a]);
                        const auto blended = paintLayer (layer, scale, true, false, &areas[a]);
                        EXPECT_EQ (runs.picture.directDraws, before + 1);
                        const auto d = differenceOf (written, blended);
                        EXPECT_EQ (d.largest, 0)
                            << numTints << " tints, wide " << wide << ", scale " << scale << ", area " << a << ", set "
                            << juce::String::toHexString ((int) set[0]);
                        // And it is the picture: as drawn directly but for the parts' rounding.
                        EXPECT_LE (differenceOf (written, paintLayer (layer, scale, false, false, &areas[a])).largest,
                                   6);
                    }
                }
        }
    tulvex::TintedPicture::useAvx2 = true;
    tulvex::applyPanelFinish (savedFinish);
}

namespace
{
// Parts made pixel by pixel rather than by the renderer: where no tint reaches, some pixels carry a
// channel above their alpha (as an image drawn into a part may); where a tint reaches, ordinary
// premultiplied pixels whose white parts differ from the black one.
constexpr int builtWidth = 37, builtHeight = 9;

juce::Image builtPart (int whitePart)
{
    juce::Image image (juce::Image::ARGB, builtWidth, builtHeight, true, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    juce::Random rng (5);
    for (int y = 0; y < builtHeight; ++y)
        for (int x = 0; x < builtWidth; ++x)
        {
            auto* p = data.getPixelPointer (x, y);
            const auto alpha = (juce::uint8) (x % 3 == 0 ? 255 : 40 + rng.nextInt (200));
            const auto tinted = (x / 5) % 2 == 1;
            for (const auto c : { juce::PixelARGB::indexR, juce::PixelARGB::indexG, juce::PixelARGB::indexB })
            {
                const auto black = (juce::uint8) rng.nextInt (alpha + 1);
                const auto white = (juce::uint8) rng.nextInt (alpha + 1);
                const auto above = (juce::uint8) juce::jmin (255, alpha + 30 + rng.nextInt (60));
                p[c] =
                    tinted ? (whitePart == c % 3 + 1 ? white : black) : (c == juce::PixelARGB::indexG ? above : black);
            }
            p[juce::PixelARGB::indexA] = alpha;
        }
    return image;
}

struct BuiltParts : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        picture.draw (g, *this, 4, tints, numTints, [] (juce::Graphics& pg, const tulvex::TintedPicture::Tints& t) {
            int whitePart = 0;
            for (int i = 0; i < 3; ++i)
                if (t[(size_t) i] == juce::Colours::white)
                    whitePart = i + 1;
            pg.drawImageAt (builtPart (whitePart), 0, 0);
        });
    }
    tulvex::TintedPicture picture;
    tulvex::TintedPicture::Tints tints { juce::Colour (0xffc83a91), juce::Colour (0xff17e4fe),
                                         juce::Colour (0xff01ff80) };
    int numTints = 3;
};
} // namespace

// A pixel no tint reaches keeps the black part's own channels, even one above its alpha, which
// composing in one pass would hold to the alpha: such a picture must still reach the layer as its
// composed picture blended over it by blendRow.
TEST (TintedPictureRuns, PartsWithAChannelAboveAlphaReachTheLayerAsComposedThenBlended)
{
    const auto savedFinish = tulvex::currentFinish;
    tulvex::applyPanelFinish (tulvex::auroraFinish);
    for (const auto wide : { true, false })
        for (const auto numTints : { 1, 2, 3 })
        {
            tulvex::TintedPicture::useAvx2 = wide;
            juce::Component layer;
            layer.setSize (60, 20);
            BuiltParts built;
            built.numTints = numTints;
            const juce::Point<int> at (7, 4);
            built.setBounds (at.x, at.y, builtWidth, builtHeight);
            layer.addAndMakeVisible (built);
            const auto written = paintLayer (layer, 1.0f, true, true);
            EXPECT_EQ (built.picture.directDraws, 1);

            // Expected: the black part, its tinted pixels composed, blended row by row over the
            // layer painted without the picture.
            built.setVisible (false);
            auto expected = paintLayer (layer, 1.0f, true, true);
            const auto black = builtPart (0);
            std::array<juce::Image, 3> white { builtPart (1), builtPart (2), builtPart (3) };
            const tulvex::TintWeights weights (built.tints, numTints);
            const juce::Image::BitmapData b (black, juce::Image::BitmapData::readOnly);
            const juce::Image::BitmapData to (expected, juce::Image::BitmapData::readWrite);
            for (int y = 0; y < builtHeight; ++y)
            {
                std::vector<juce::PixelARGB> row (builtWidth);
                std::memcpy (row.data(), b.getLinePointer (y), (size_t) builtWidth * 4);
                tulvex::WhiteRows w {};
                std::array<std::optional<juce::Image::BitmapData>, 3> whiteData;
                for (int t = 0; t < numTints; ++t)
                {
                    whiteData[(size_t) t].emplace (white[(size_t) t], juce::Image::BitmapData::readOnly);
                    w[(size_t) t] = whiteData[(size_t) t]->getLinePointer (y);
                }
                for (int x = 0; x < builtWidth; ++x)
                    if ((x / 5) % 2 == 1)
                    {
                        tulvex::WhiteRows wx {};
                        for (int t = 0; t < numTints; ++t)
                            wx[(size_t) t] = w[(size_t) t] + 4 * x;
                        tulvex::composeRow (reinterpret_cast<juce::uint8*> (&row[(size_t) x]),
                                            b.getLinePointer (y) + 4 * x, wx, weights, 1, false);
                    }
                tulvex::blendRow (row.data(), reinterpret_cast<juce::PixelRGB*> (to.getLinePointer (y + at.y)) + at.x,
                                  builtWidth);
            }
            const auto d = differenceOf (written, expected);
            EXPECT_EQ (d.largest, 0) << "wide " << wide << ", " << numTints << " tints";
        }
    tulvex::TintedPicture::useAvx2 = true;
    tulvex::applyPanelFinish (savedFinish);
}

// A picture is drawn again only when its key changes: any one of the numbers changed, even by
// the least step a float takes or only in its sign, or two numbers swapped, gives a new key.
TEST (ShapeKeys, AnyChangeOfTheNumbersGivesANewKey)
{
    const auto key = [] (const std::array<float, 6>& v) {
        return tulvex::shapeKey ({ v[0], v[1], v[2], v[3], v[4], v[5] });
    };
    const std::array<float, 6> base { 56.0f, 40.0f, 0.0f, 1.0f, 0.35f, 12648430.0f };
    EXPECT_EQ (key (base), key (base));
    for (size_t i = 0; i < base.size(); ++i)
        for (const auto changed : { std::nextafter (base[i], 1.0e9f), std::nextafter (base[i], -1.0e9f), -base[i],
                                    base[i] + 1.0f, base[i] * 256.0f })
        {
            if (changed == base[i] && std::signbit (changed) == std::signbit (base[i]))
                continue;
            auto other = base;
            other[i] = changed;
            EXPECT_NE (key (other), key (base)) << "number " << i << " as " << changed;
        }
    for (size_t i = 0; i + 1 < base.size(); ++i)
    {
        auto swapped = base;
        std::swap (swapped[i], swapped[i + 1]);
        EXPECT_NE (key (swapped), key (base)) << "swapped " << i;
    }
}
