// The editor painted the way its window paints it: only the areas it asked to repaint, tick after
// tick, onto one screen image that keeps everything else. What builds up there must be what a
// full repaint shows, with flow marks moving, lamps changing and the Aurora colours drifting;
// and a finish or patch change must show at once, as an editor built fresh would show it.

#include "editor/FlowFrame.h"
#include "editor/GuiTestSupport.h"
#include "editor/OffscreenPeer.h"
#include "editor/RackLayerCache.h"
#include "panels/AuroraDrift.h"
#include "panels/LookColours.h"
#include "panels/PanelBase.h"
#include "panels/widgets/Jack.h"
#include "panels/widgets/Led.h"
#include "panels/widgets/RClickSlider.h"

#include <gtest/gtest.h>
#include <utility>

namespace tulvex::test
{
namespace
{

// A window peer that collects repaint requests and paints them when asked onto a screen image
// that it keeps, clearing only the areas it paints, as the Linux peer does.
class ScreenPeer : public OffscreenPeer
{
public:
    using OffscreenPeer::OffscreenPeer;

    void paintPending()
    {
        const auto region = pending;
        pending.clear();
        paintInto (screen, region);
    }

    // The whole window painted onto a cleared image.
    juce::Image paintWhole()
    {
        juce::Image image (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
        paintInto (image, juce::RectangleList<int> (bounds.withZeroOrigin()));
        return image;
    }

    juce::Image screen;

    void setBounds (const juce::Rectangle<int>& r, bool) override
    {
        OffscreenPeer::setBounds (r, false);
        screen = juce::Image (juce::Image::RGB, juce::jmax (1, r.getWidth()), juce::jmax (1, r.getHeight()), true,
                              juce::SoftwareImageType());
        pending = juce::RectangleList<int> (r.withZeroOrigin());
    }
    void paintRequested() override { paintPending(); }

private:
    void paintInto (juce::Image& image, juce::RectangleList<int> region)
    {
        region.clipTo (image.getBounds());
        if (region.isEmpty())
            return;
        for (const auto& r : region)
            image.clear (r);
        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, region);
        handlePaint (context);
    }
};

struct ScreenWindow : juce::Component
{
    juce::ComponentPeer* createNewPeer (int windowStyle, void*) override { return new ScreenPeer (*this, windowStyle); }
    ScreenPeer& peer() { return *static_cast<ScreenPeer*> (getPeer()); }
};

// An editor of a playing processor, in a window, at a zoom that does not land on whole pixels.
struct EditorOnScreen
{
    explicit EditorOnScreen (TulvexProcessor& p) : processor (p)
    {
        editor = std::make_unique<TulvexEditor> (processor);
        editor->setZoom (0.63);
        window.addAndMakeVisible (*editor);
        window.setSize (editor->getWidth(), editor->getHeight());
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~EditorOnScreen()
    {
        window.removeFromDesktop();
        window.removeChildComponent (editor.get());
        editor.reset();
    }

    // A tick of audio (meters, lamps and flows move), the editor's tick and the repaint it asked for.
    void tick (bool withAudio = true)
    {
        for (int b = 0; withAudio && b < 3; ++b)
        {
            midi.clear();
            if (block % 40 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + (int) (block / 40 * 5) % 24, (juce::uint8) 100), 0);
            processor.processBlock (buffer, midi);
            ++block;
        }
        editor->timerCallback();
        window.peer().paintPending();
    }

    // The cables shown, then a few ticks for the picture to settle.
    void settle (int ticks, bool withAudio = true)
    {
        editor->refreshCables();
        for (int i = 0; i < ticks; ++i)
            tick (withAudio);
    }

    TulvexProcessor& processor;
    std::unique_ptr<TulvexEditor> editor;
    ScreenWindow window;
    juce::AudioBuffer<float> buffer { 2, 512 };
    juce::MidiBuffer midi;
    int64_t block = 0;
};

void preparePlaying (TulvexProcessor& p, int finish, int flowMode, bool fullRack = false)
{
    auto state = p.parameters.state;
    state.setProperty ("opened", true, nullptr);
    if (fullRack)
    {
        state.setProperty ("randSizeMin", 24, nullptr);
        state.setProperty ("randSizeMax", 24, nullptr);
    }
    juce::Random::getSystemRandom().setSeed (fullRack ? 29 : 11);
    p.repatch (fullRack ? 977 : 4242, false);
    state.setProperty ("theme", finish, nullptr);
    state.setProperty ("flowMode", flowMode, nullptr);
    state.setProperty ("flow", flowMode != 0, nullptr);
    p.prepareToPlay (48000.0, 512);
}

} // namespace

// Tick after tick only the areas asked for are painted; the screen then equals a full repaint with
// the rack drawn afresh. The Aurora rack is redrawn once its colours moved by 3 levels, so the
// screen may lag a full repaint by 2 levels there; 4 allows that and an edge pixel rounded
// differently by the renderer when drawn in two parts.
TEST (EditorRepaint, RepaintedAreasAddUpToAFullRepaint)
{
    struct Case
    {
        int finish, flowMode;
        bool computerDrawer = false; // its panel drifts too
    };
    for (const auto c : { Case { 4, 1 }, Case { 4, 2 }, Case { auroraFinish, 0 }, Case { auroraFinish, 1 },
                          Case { auroraFinish, 0, true } })
    {
        TulvexProcessor processor;
        preparePlaying (processor, c.finish, c.flowMode);
        processor.parameters.state.setProperty ("sysOpen", c.computerDrawer, nullptr);
        EditorOnScreen scene (processor);
        scene.editor->refreshCables();
        ASSERT_GT (scene.editor->cableOverlay.views.size(), 10u);
        const auto phaseBefore = auroraPhase;
        for (int i = 0; i < 45; ++i)
            scene.tick();
        if (c.finish == auroraFinish)
        {
            ASSERT_NE (auroraPhase, phaseBefore);
        }

        scene.editor->rackLayerCache->releaseResources();
        const auto whole = scene.window.peer().paintWhole();
        juce::String first;
        EXPECT_EQ (differingPixels (scene.window.peer().screen, whole, 4, first), 0)
            << "finish " << c.finish << " flow " << c.flowMode << " drawer " << c.computerDrawer << ", first at "
            << first;
    }
}

// An Aurora drift step repaints the rack where it shows and the computer drawer, whose panel
// drifts; the toolbar band, the module drawer's tiles and the strips use no drifting colour.
TEST (EditorRepaint, AnAuroraDriftStepLeavesTheChromeAlone)
{
    TulvexProcessor processor;
    preparePlaying (processor, auroraFinish, 0);
    processor.parameters.state.setProperty ("sysOpen", true, nullptr);
    EditorOnScreen scene (processor);
    auto& e = *scene.editor;
    scene.tick (false);

    auto& peer = scene.window.peer();
    bool stepped = false;
    for (int i = 0; i < 10 && ! stepped; ++i)
    {
        const auto drawnBefore = e.auroraDrawn;
        e.timerCallback();
        stepped = e.auroraDrawn != drawnBefore;
        if (! stepped)
            peer.paintPending();
    }
    ASSERT_TRUE (stepped);
    const auto onWindow = [&] (const juce::Component& c) { return scene.window.getLocalArea (&c, c.getLocalBounds()); };
    const auto pending = peer.pending;

    ASSERT_FALSE (e.moduleDrawer.getBounds().isEmpty());
    EXPECT_FALSE (pending.intersectsRectangle (onWindow (e.moduleDrawer))) << pending.getBounds().toString();
    EXPECT_FALSE (pending.intersectsRectangle (onWindow (e.header).reduced (2))) << pending.getBounds().toString();
    EXPECT_TRUE (pending.containsRectangle (onWindow (e.computerDrawer).reduced (1)));
    // The rack between the drawers, below the toolbar band, with a few pixels' margin.
    const auto left = onWindow (e.moduleDrawer).getRight() + 4, right = onWindow (e.computerDrawer).getX() - 4;
    const juce::Rectangle<int> between (left, onWindow (e.modulesButton).getY(), right - left, 10000);
    const auto view = scene.window.getLocalArea (
        &e.rackViewport, juce::Rectangle<int> (e.rackViewport.getViewWidth(), e.rackViewport.getViewHeight()));
    int panelsShown = 0;
    for (auto& record : e.modules)
        if (record.panel != nullptr && record.panel->isShowing())
        {
            const auto shown = onWindow (*record.panel).getIntersection (between).getIntersection (view);
            if (shown.getWidth() < 4 || shown.getHeight() < 4)
                continue;
            EXPECT_TRUE (pending.containsRectangle (shown.reduced (2))) << shown.toString();
            ++panelsShown;
        }
    EXPECT_GT (panelsShown, 3);
}

// The chrome's band and strips are opaque: what drifts under them cannot show, so a drift step
// draws them again only along their edges, where they meet the rack, and the screen still equals
// a full repaint, exactly so where the chrome is opaque. With the computer drawer open its panel
// drifts and is drawn again.
TEST (EditorRepaint, ADriftStepDrawsTheOpaqueChromeOnlyAlongItsEdges)
{
    for (const auto drawerOpen : { false, true })
    {
        TulvexProcessor processor;
        preparePlaying (processor, auroraFinish, 0);
        processor.parameters.state.setProperty ("sysOpen", drawerOpen, nullptr);
        EditorOnScreen scene (processor);
        auto& e = *scene.editor;
        // Smaller than the rack and scrolled, so that drifting panels lie under the chrome's edges.
        e.setSize (e.getWidth() - 300, e.getHeight() - 200);
        scene.window.setSize (e.getWidth(), e.getHeight());
        e.rackViewport.setViewPosition (e.rackViewport.getViewPosition() + juce::Point<int> (150, 80));
        scene.settle (3, false);
        auto& overlay = e.cableOverlay;
        auto& peer = scene.window.peer();

        overlay.lastBetweenDrawn.clear();
        bool stepped = false;
        for (int i = 0; i < 10 && ! stepped; ++i)
        {
            const auto drawnBefore = e.auroraDrawn;
            e.timerCallback();
            stepped = e.auroraDrawn != drawnBefore;
            peer.paintPending();
        }
        ASSERT_TRUE (stepped);
        // The band and strips, two device pixels in from their edges, less the open drawer.
        const auto scale = overlay.getFlowFrame().getScale();
        juce::RectangleList<int> inside;
        for (const auto& r : e.rackChrome.coveredArea())
        {
            const auto device = r.toFloat() * scale;
            inside.add (juce::Rectangle<int>::leftTopRightBottom (
                            (int) std::ceil (device.getX()), (int) std::ceil (device.getY()),
                            (int) std::floor (device.getRight()), (int) std::floor (device.getBottom()))
                            .reduced (2));
        }
        if (drawerOpen)
        {
            const auto drawer = (e.computerDrawer.getBounds() + e.rackChrome.getPosition()).toFloat() * scale;
            inside.subtract (drawer.getSmallestIntegerContainer().expanded (2));
        }
        EXPECT_FALSE (overlay.lastBetweenDrawn.isEmpty()) << "drawer " << drawerOpen;
        auto drawnInside = overlay.lastBetweenDrawn;
        drawnInside.clipTo (inside);
        EXPECT_TRUE (drawnInside.isEmpty())
            << "drawer " << drawerOpen << ": drawn at " << drawnInside.getBounds().toString();

        e.rackLayerCache->releaseResources();
        const auto whole = peer.paintWhole();
        juce::String first;
        EXPECT_EQ (differingPixels (peer.screen, whole, 4, first), 0)
            << "drawer " << drawerOpen << ", first at " << first;

        // Where the chrome is opaque the screen shows exactly what the window paints with the
        // overlay drawn over the chrome as a plain transparent layer: the window pixels wholly
        // inside the band and the strips (less the open drawer, and their outermost pixels). So it
        // does across their edges, two pixels out, but for the rack showing there: the drift
        // writes the rack's drifting pixels from their measured weights, which may land a level
        // off a fresh drawing.
        overlay.paintUnder = nullptr;
        overlay.pictureUnder = nullptr;
        overlay.setOpaque (false);
        const auto layered = peer.paintWhole();
        juce::RectangleList<int> opaque;
        for (const auto& r : e.rackChrome.coveredArea())
        {
            const auto onScreen = scene.window.getLocalArea (&e.content, r.toFloat());
            opaque.add (juce::Rectangle<int>::leftTopRightBottom (
                (int) std::ceil (onScreen.getX()), (int) std::ceil (onScreen.getY()),
                (int) std::floor (onScreen.getRight()), (int) std::floor (onScreen.getBottom())));
        }
        if (drawerOpen)
            opaque.subtract (scene.window.getLocalArea (&e.computerDrawer, e.computerDrawer.getLocalBounds().toFloat())
                                 .getSmallestIntegerContainer()
                                 .expanded (1));
        for (const auto& r : opaque)
        {
            const auto inner = r.reduced (1).getIntersection (layered.getBounds());
            EXPECT_EQ (differingPixels (peer.screen.getClippedImage (inner), layered.getClippedImage (inner), 0, first),
                       0)
                << "drawer " << drawerOpen << ", opaque chrome " << inner.toString() << ", first at " << first;
            const auto ring = r.expanded (2).getIntersection (layered.getBounds());
            EXPECT_EQ (differingPixels (peer.screen.getClippedImage (ring), layered.getClippedImage (ring), 1, first),
                       0)
                << "drawer " << drawerOpen << ", around opaque chrome " << ring.toString() << ", first at " << first;
        }
    }
}

// A finish chosen from the THEME menu and a new patch from RANDOM show on the very next paint as a
// full repaint with the rack drawn afresh shows them: nothing cached keeps the old look or rack.
TEST (EditorRepaint, LookAndPatchChangesShowAtOnce)
{
    struct Case
    {
        const char* name;
        std::function<void (TulvexEditor&, TulvexProcessor&)> change;
    };
    const Case cases[] = {
        { "finish", [] (TulvexEditor& e, TulvexProcessor&) { e.chooseFinish (2); } },
        { "finish back",
          [] (TulvexEditor& e, TulvexProcessor&) {
              e.chooseFinish (2);
              e.chooseFinish (4);
          } },
        { "random patch",
          [] (TulvexEditor& e, TulvexProcessor&) {
              juce::Random::getSystemRandom().setSeed (3);
              e.randomButton.onClick();
          } },
        { "full rack",
          [] (TulvexEditor& e, TulvexProcessor& p) {
              auto state = p.parameters.state;
              state.setProperty ("randSizeMin", 24, nullptr);
              state.setProperty ("randSizeMax", 24, nullptr);
              juce::Random::getSystemRandom().setSeed (7);
              e.randomButton.onClick();
          } },
    };
    // With flow marks moving, the overlay keeps what lies under them where they move: that must
    // follow the change too.
    for (const auto flowMode : { 0, 1 })
        for (const auto& c : cases)
        {
            TulvexProcessor processor;
            preparePlaying (processor, 4, flowMode);
            auto scene = std::make_unique<EditorOnScreen> (processor);
            scene->settle (3, flowMode != 0);

            c.change (*scene->editor, processor);
            scene->tick (false);
            // Against the same editor painted whole with the rack layer dropped and drawn afresh.
            scene->editor->rackLayerCache->releaseResources();
            juce::String first;
            EXPECT_EQ (differingPixels (scene->window.peer().screen, scene->window.peer().paintWhole(), 2, first), 0)
                << c.name << " flow " << flowMode << ", first at " << first;
        }
}

// The overlay keeps its flow marks in a picture of its own: a new flow mode, a selected cable or
// the hints turned off show on the very next paint as a full repaint with nothing kept shows them.
// The rack's lamps were drawn in parts before, so edge pixels may differ by up to 4 levels, as in
// RepaintedAreasAddUpToAFullRepaint.
TEST (EditorRepaint, FlowSettingsShowAtOnce)
{
    struct Case
    {
        const char* name;
        std::function<void (TulvexEditor&)> change;
    };
    const Case cases[] = {
        { "flow detailed", [] (TulvexEditor& e) { e.setFlowMode (2); } },
        { "flow off", [] (TulvexEditor& e) { e.setFlowMode (3); } },
        { "cable selected", [] (TulvexEditor& e) { e.cableOverlay.selectCable (e.cableOverlay.views.front().cable); } },
        { "hints off", [] (TulvexEditor& e) { e.hintsButton.setToggleState (false, juce::sendNotificationSync); } },
    };
    for (const auto& c : cases)
    {
        TulvexProcessor processor;
        preparePlaying (processor, 4, 1);
        auto scene = std::make_unique<EditorOnScreen> (processor);
        scene->settle (10);

        c.change (*scene->editor);
        scene->tick (false);
        scene->editor->rackLayerCache->releaseResources();
        juce::String first;
        EXPECT_EQ (differingPixels (scene->window.peer().screen, scene->window.peer().paintWhole(), 4, first), 0)
            << c.name << ", first at " << first;
    }
}

// The overlay's picture holds the rack chrome between the rack and the cables (the computer
// drawer and the strips): a control there that changes, the drawer closed or opened show on the
// next paint as a full repaint with nothing kept shows them, flow marks over them included.
TEST (EditorRepaint, ChromeChangesReachTheOverlaysPicture)
{
    struct Case
    {
        const char* name;
        bool drawerOpen;
        std::function<void (TulvexEditor&)> change;
        bool smallWindow = false; // smaller than the rack, so the rack can scroll under the chrome
    };
    const std::function<juce::Slider*(juce::Component&)> firstKnob = [&firstKnob] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (auto* knob = dynamic_cast<juce::Slider*> (child); knob != nullptr && knob->isShowing())
                return knob;
            if (auto* knob = firstKnob (*child))
                return knob;
        }
        return static_cast<juce::Slider*> (nullptr);
    };
    const Case cases[] = {
        { "knob turned", true,
          [&] (TulvexEditor& e) {
              auto* knob = firstKnob (*e.computerPanel);
              ASSERT_NE (knob, nullptr);
              knob->setValue (knob->getValue() > knob->proportionOfLengthToValue (0.5) ? knob->getMinimum()
                                                                                       : knob->getMaximum(),
                              juce::sendNotificationSync);
          } },
        { "drawer closed", true, [] (TulvexEditor& e) { e.toggleComputerDrawer(); } },
        { "drawer opened", false, [] (TulvexEditor& e) { e.toggleComputerDrawer(); } },
        // The chrome stays over the view: it moves over the rack.
        { "rack scrolled", true,
          [] (TulvexEditor& e) {
              const auto before = e.rackViewport.getViewPosition();
              e.rackViewport.setViewPosition (before + juce::Point<int> (150, 80));
              ASSERT_NE (e.rackViewport.getViewPosition(), before);
          },
          true },
    };
    for (const auto& c : cases)
    {
        TulvexProcessor processor;
        preparePlaying (processor, 4, 1);
        processor.parameters.state.setProperty ("sysOpen", c.drawerOpen, nullptr);
        auto scene = std::make_unique<EditorOnScreen> (processor);
        if (c.smallWindow)
        {
            scene->editor->setSize (scene->editor->getWidth() - 300, scene->editor->getHeight() - 200);
            scene->window.setSize (scene->editor->getWidth(), scene->editor->getHeight());
        }
        scene->settle (5);
        const auto before = scene->window.peer().paintWhole();

        auto& e = *scene->editor;
        c.change (e);
        scene->tick (false);
        auto& peer = scene->window.peer();
        e.rackLayerCache->releaseResources();
        const auto whole = peer.paintWhole();
        // It shows on the right strip, where the open drawer lies.
        const auto strip = scene->window.getLocalArea (
            &e.rackChrome, e.rackChrome.getLocalBounds().withTrimmedLeft (e.rackChrome.getWidth() - 318));
        juce::String first;
        EXPECT_GT (differingPixels (before.getClippedImage (strip), whole.getClippedImage (strip), 4, first), 0)
            << c.name << ": the change shows nowhere";
        EXPECT_EQ (differingPixels (peer.screen, whole, 4, first), 0) << c.name << ", first at " << first;
    }
}

} // namespace tulvex::test

namespace tulvex::test
{
// The window paints nothing under the overlay: a held knob's halo, where the cables are drawn
// faint, still shows the rack at its full brightness.
TEST (EditorRepaint, AHaloShowsTheRackUnderTheFaintCables)
{
    TulvexProcessor processor;
    preparePlaying (processor, 4, 1);
    EditorOnScreen scene (processor);
    scene.settle (3);
    auto& overlay = scene.editor->cableOverlay;
    const auto centre = overlay.getLocalBounds().getCentre().toFloat();
    const auto plain = scene.window.peer().paintWhole();
    overlay.haloCentre = centre;
    overlay.haloRadius = 80.0f;
    const auto haloed = scene.window.peer().paintWhole();

    // The disc's brightness on the window: at the 0.63 zoom, 80 px of overlay are about 50 pixels.
    const auto middle = overlay.localPointToGlobal (centre).toInt() - scene.window.getScreenPosition();
    const auto brightness = [&] (const juce::Image& image) {
        double sum = 0.0;
        for (int y = -30; y <= 30; ++y)
            for (int x = -30; x <= 30; ++x)
                if (x * x + y * y <= 30 * 30)
                    sum += image.getPixelAt (middle.x + x, middle.y + y).getBrightness();
        return sum;
    };
    ASSERT_GT (brightness (plain), 100.0);
    // Only the cables fade there (to 12 %); the rack under them stays as it was.
    EXPECT_GT (brightness (haloed), 0.6 * brightness (plain));
}
} // namespace tulvex::test

namespace tulvex::test
{
// Panels that changed in different places of the rack are drawn again in one pass over the rack,
// not once for every piece of the overlay's picture they fall in.
TEST (EditorRepaint, PanelsThatChangedAreRedrawnInOnePass)
{
    TulvexProcessor processor;
    preparePlaying (processor, 4, 1);
    EditorOnScreen scene (processor);
    scene.settle (3, false);

    std::vector<juce::Component*> panels;
    for (auto& record : scene.editor->modules)
        if (record.panel != nullptr && record.panel->isShowing())
            panels.push_back (record.panel.get());
    ASSERT_GE (panels.size(), 3u);
    auto& cache = *scene.editor->rackLayerCache;
    const auto before = cache.redraws;
    panels.front()->repaint (0, 0, 20, 20);
    panels.back()->repaint (0, 0, 20, 20);
    scene.window.peer().paintPending();
    EXPECT_EQ (cache.redraws - before, 1);
}
} // namespace tulvex::test

namespace tulvex::test
{
namespace
{
// Sits over a whole panel, draws nothing and notes the area each paint of it was asked to cover:
// what the panel's face under it was asked to cover too.
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics& g) override { asked.push_back (g.getClipBounds()); }
    std::vector<juce::Rectangle<int>> asked;
};

// The racked panel whose two lamps lie farthest apart.
struct LampPair
{
    PanelBase* panel = nullptr;
    Led* first = nullptr;
    Led* second = nullptr;
    float distance = 0.0f;

    explicit LampPair (TulvexEditor& editor)
    {
        for (auto& record : editor.modules)
        {
            if (record.panel == nullptr || ! record.panel->isShowing())
                continue;
            std::vector<Led*> lamps;
            for (auto* child : record.panel->getChildren())
                if (auto* lamp = dynamic_cast<Led*> (child); lamp != nullptr && lamp->isVisible())
                    lamps.push_back (lamp);
            for (auto* a : lamps)
                for (auto* b : lamps)
                    if (const auto d = (float) a->getBounds().getCentre().getDistanceFrom (b->getBounds().getCentre());
                        d > distance)
                    {
                        distance = d;
                        panel = record.panel.get();
                        first = a;
                        second = b;
                    }
        }
    }

    // Both lamps swing between off and full, as under audio.
    void swing()
    {
        first->updateLevel (first->level > 0.5f ? 0.0f : 1.0f);
        second->updateLevel (second->level > 0.5f ? 0.0f : 1.0f);
    }
};
} // namespace

// Two lamps that change in one tick at opposite ends of a panel cost the rack's picture their own
// areas only: the panel is asked to paint each lamp's area, never the span between them.
TEST (EditorRepaint, ALampChangeRedrawsOnlyItsOwnArea)
{
    TulvexProcessor processor;
    preparePlaying (processor, 4, 1);
    EditorOnScreen scene (processor);
    scene.settle (3, false);
    LampPair lamps (*scene.editor);
    ASSERT_NE (lamps.panel, nullptr);
    ASSERT_GT (lamps.distance, 100.0f);

    PaintProbe probe;
    lamps.panel->addAndMakeVisible (probe);
    probe.setBounds (lamps.panel->getLocalBounds());
    scene.window.peer().paintPending();
    probe.asked.clear();

    lamps.swing();
    scene.window.peer().paintPending();

    // A lamp's area in panel units, widened by the device pixels around it that a zoomed redraw
    // rounds out to (2 px at the 0.63 zoom are about 3 units).
    const auto near = [] (const Led* lamp) { return lamp->getBounds().expanded (4); };
    ASSERT_FALSE (probe.asked.empty());
    int64_t askedArea = 0;
    for (const auto& area : probe.asked)
    {
        EXPECT_TRUE (near (lamps.first).contains (area) || near (lamps.second).contains (area))
            << area.toString() << " is not within " << near (lamps.first).toString() << " or "
            << near (lamps.second).toString();
        askedArea += (int64_t) area.getWidth() * area.getHeight();
    }
    const auto lampArea = [&] (const Led* lamp) { return (int64_t) near (lamp).getWidth() * near (lamp).getHeight(); };
    EXPECT_LE (askedArea, lampArea (lamps.first) + lampArea (lamps.second));
    lamps.panel->removeChildComponent (&probe);
}

// Lamps that keep changing do not paint the face under them again (gradients, texture, edge,
// screws, header) in any finish: the rack keeps the face's picture and copies it back.
TEST (EditorRepaint, LampChangesDoNotPaintTheFaceAgain)
{
    for (const auto finish : { 4, 2, auroraFinish })
    {
        TulvexProcessor processor;
        preparePlaying (processor, finish, 1);
        EditorOnScreen scene (processor);
        scene.settle (3, false);
        LampPair lamps (*scene.editor);
        ASSERT_NE (lamps.panel, nullptr);

        const auto before = lamps.panel->faceDraws;
        for (int i = 0; i < 6; ++i)
        {
            lamps.swing();
            scene.window.peer().paintPending();
        }
        EXPECT_EQ (lamps.panel->faceDraws, before) << "finish " << finish;
    }
}

// The overlay's own picture (the rack's picture with the still cables blended in, the chrome
// between put together with them, copied to the window band by band) must look as the window
// looks when it paints the rack layer, the chrome and a transparent overlay's cables one over the
// other, as the renderer composes them.
TEST (EditorRepaint, TheOverlaysPictureLooksAsTheLayersPaintedOneOverTheOther)
{
    for (const auto finish : { 4, auroraFinish })
    {
        TulvexProcessor processor;
        preparePlaying (processor, finish, 0);
        EditorOnScreen scene (processor);
        scene.settle (3);
        auto& overlay = scene.editor->cableOverlay;
        ASSERT_TRUE (overlay.isOpaque() && overlay.paintUnder != nullptr);
        const auto framed = scene.window.peer().paintWhole();

        overlay.paintUnder = nullptr;
        overlay.pictureUnder = nullptr;
        overlay.setOpaque (false);
        const auto layered = scene.window.peer().paintWhole();
        juce::String first;
        EXPECT_EQ (differingPixels (framed, layered, 0, first), 0) << "finish " << finish << ", first at " << first;
    }
}

// A repaint of scattered rectangles over the rack (off the overlay's squares, one inside a single
// square, one a pixel, neighbours, some across the window's edges and the strip drawn into the
// overlay's picture) draws every pixel of them as a full repaint does, flow marks included, and
// no pixel elsewhere. (The toolbar and drawer are left out: the renderer may draw their edges a
// level apart when they are cut.)
TEST (EditorRepaint, ScatteredRectanglesArePaintedWholeAndNothingBeside)
{
    const juce::Colour untouched (0xff123456);
    for (const auto flowMode : { 2, 0 })
    {
        TulvexProcessor processor;
        preparePlaying (processor, 4, flowMode);
        EditorOnScreen scene (processor);
        scene.settle (5);
        auto& overlay = scene.editor->cableOverlay;
        ASSERT_TRUE (overlay.isOpaque() && overlay.paintUnder != nullptr);
        // Window pixels; the overlay's squares are 32 of them from its corner, which is the window's.
        ASSERT_EQ (scene.window.getLocalArea (&overlay, overlay.getLocalBounds()).getPosition(), juce::Point<int>());
        const auto window = scene.window.getLocalBounds();
        juce::RectangleList<int> scattered;
        for (const auto r : { juce::Rectangle<int> (123, 29, 41, 9),
                              { 134, 70, 6, 5 },
                              { 220, 40, 150, 120 },
                              { 370, 40, 3, 120 },
                              { 421, 181, 1, 1 },
                              { 130, 300, 500, 2 },
                              { window.getRight() - 40, window.getBottom() - 20, 60, 40 },
                              { window.getRight() - 45, 500, 30, 30 } })
            scattered.add (r);
        for (const auto& r : overlay.coveredAbove())
            ASSERT_FALSE (scattered.intersectsRectangle (scene.window.getLocalArea (&overlay, r)));

        auto& peer = scene.window.peer();
        peer.screen.clear (peer.screen.getBounds(), untouched);
        peer.pending = scattered;
        peer.paintPending();
        const auto whole = peer.paintWhole();
        int inside = 0, wrong = 0;
        juce::String first;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
            {
                const auto in = scattered.containsPoint (juce::Point<int> (x, y));
                inside += in ? 1 : 0;
                if (peer.screen.getPixelAt (x, y) != (in ? whole.getPixelAt (x, y) : untouched) && wrong++ == 0)
                    first << x << "," << y << (in ? " inside" : " outside");
            }
        EXPECT_GT (inside, 20000);
        EXPECT_EQ (wrong, 0) << "flow " << flowMode << ", first at " << first;
    }
}
} // namespace tulvex::test

namespace tulvex::test
{
namespace
{
// Random outputs patched to random inputs until the rack holds at least 110 cables.
void patchManyCables (TulvexEditor& editor, TulvexProcessor& processor)
{
    std::vector<Jack*> outputs, inputs;
    for (auto* jack : editor.jacks)
        if (editor.isJackShown (*jack))
            (jack->isOutput != 0 ? outputs : inputs).push_back (jack);
    juce::Random rng (5);
    for (int guard = 0; processor.copyCables().size() < 110 && guard < 5000 && ! outputs.empty() && ! inputs.empty();
         ++guard)
    {
        const auto* from = outputs[(size_t) rng.nextInt ((int) outputs.size())];
        const auto* to = inputs[(size_t) rng.nextInt ((int) inputs.size())];
        processor.addCable ({ from->moduleIndex, from->jackIndex, to->moduleIndex, to->jackIndex, -1 });
    }
    ASSERT_GE (processor.copyCables().size(), 110u);
}

// Ticks until the Aurora colours have moved by a visible step and the rack was drawn again (where
// the hue turns back, a step may take many ticks).
void tickToDriftStep (EditorOnScreen& scene)
{
    for (int i = 0; i < 100; ++i)
    {
        const auto drawnBefore = scene.editor->auroraDrawn;
        scene.tick();
        if (scene.editor->auroraDrawn != drawnBefore)
            return;
    }
    FAIL() << "no drift step in 100 ticks";
}

// Ticks until the rack's drifting pixels have been measured; whether they were.
bool tickToDriftMeasured (EditorOnScreen& scene)
{
    const auto& layer = *scene.editor->rackLayerCache;
    for (int i = 0; i < 100 && ! layer.keepsDrift(); ++i)
        scene.tick();
    return layer.keepsDrift();
}

// The first-open patch playing in Aurora on screen, ticked until its drifting pixels were measured.
struct MeasuredDrift
{
    MeasuredDrift()
    {
        preparePlaying (processor, auroraFinish, 0);
        scene = std::make_unique<EditorOnScreen> (processor);
        scene->settle (2);
        measured = tickToDriftMeasured (*scene);
    }

    TulvexProcessor processor;
    std::unique_ptr<EditorOnScreen> scene;
    bool measured = false;
};

// The drift's colours with a cap colour (the knob cap, or the gate colour: 4) made a little
// brighter than the live one, just over the brightness where its pointer turns from white to dark.
AuroraColours capOverThePointersTurn (size_t cap = 0)
{
    auto colours = auroraColours();
    while (colours[cap].getPerceivedBrightness() <= 0.75f)
        colours[cap] = colours[cap].brighter (0.02f);
    return colours;
}

// A drift step to these colours as the timer takes it, then the paint it asks for; whether the
// layer kept its drifting pixels. `beforePaint` runs between the two.
bool stepDriftTo (EditorOnScreen& scene, const AuroraColours& colours, const std::function<void()>& beforePaint = {})
{
    setAuroraColours (colours);
    const auto kept = scene.editor->rackLayerCache->recolourForDrift (colours);
    if (beforePaint != nullptr)
        beforePaint();
    scene.editor->repaintAuroraDrift();
    scene.window.peer().paintPending();
    return kept;
}

// The screen as it was built up tick after tick against the editor painted whole with the rack
// drawn afresh. Right after a drift step the rack shows the live colours wherever it uses them.
// A shape cut by the edge of a part drawn on its own may land a level off on the pixel beside it
// (the renderer's coverage sums start at the clip), and a drifting pixel written from its
// measured weights a level or two off (rounding, and a lamp's glow too faint to tell from it),
// where a colour left behind by a step is off by 3 levels or more.
int unlikeAfreshPixels (EditorOnScreen& scene, juce::String& first)
{
    scene.editor->rackLayerCache->releaseResources();
    return differingPixels (scene.window.peer().screen, scene.window.peer().paintWhole(), 2, first);
}
} // namespace

// After each drift step the screen shows what a full redraw in the new colours shows: in the
// full rack with its cables, with flow marks moving, and in the computer drawer, whose panel the
// overlay's picture holds.
TEST (EditorRepaint, DriftStepsShowWhatAFullRedrawShows)
{
    struct Case
    {
        bool fullRack;
        int flowMode;
        bool computerDrawer = false;
    };
    for (const auto c : { Case { false, 0 }, Case { true, 0 }, Case { true, 1 }, Case { false, 0, true } })
    {
        TulvexProcessor processor;
        preparePlaying (processor, auroraFinish, c.flowMode, c.fullRack);
        processor.parameters.state.setProperty ("sysOpen", c.computerDrawer, nullptr);
        EditorOnScreen scene (processor);
        if (c.fullRack)
            patchManyCables (*scene.editor, processor);
        scene.settle (2);
        for (int step = 0; step < 8; ++step)
            tickToDriftStep (scene);

        juce::String first;
        EXPECT_EQ (unlikeAfreshPixels (scene, first), 0) << "full rack " << c.fullRack << " flow " << c.flowMode
                                                         << " drawer " << c.computerDrawer << ", first at " << first;
    }
}

// Once the drift's pixels are measured, a step writes them into the rack's layer rather than
// drawing the rack again: the layer draws a few tiles a step, where lamps glowed over drifting
// pixels and dots moved, and the screen still shows what a full redraw shows.
TEST (EditorRepaint, DriftStepsWriteTheDriftingPixelsWithoutDrawingTheRackAgain)
{
    TulvexProcessor processor;
    preparePlaying (processor, auroraFinish, 1, true);
    EditorOnScreen scene (processor);
    patchManyCables (*scene.editor, processor);
    scene.settle (2);
    auto& layer = *scene.editor->rackLayerCache;
    ASSERT_TRUE (tickToDriftMeasured (scene));
    const auto whole = (int64_t) layer.driftPixels().tilesAcross() * layer.driftPixels().tilesDown()
                       * DriftLayer::tileSize * DriftLayer::tileSize;
    const auto drawnBefore = layer.pixelsDrawn;
    constexpr int steps = 8;
    for (int step = 0; step < steps; ++step)
        tickToDriftStep (scene);
    EXPECT_TRUE (layer.driftPixels().isKept());
    EXPECT_LT ((layer.pixelsDrawn - drawnBefore) / steps, whole / 10);

    juce::String first;
    EXPECT_EQ (unlikeAfreshPixels (scene, first), 0) << "first at " << first;
}

namespace
{
// The first knob on show with a drifting cap, at least 24 px across, in the rack's panels.
RClickSlider* aKnobWithADriftingCap (TulvexEditor& editor)
{
    RClickSlider* knob = nullptr;
    std::function<void (juce::Component&)> findKnob = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            auto* slider = dynamic_cast<RClickSlider*> (child);
            if (knob == nullptr && slider != nullptr && slider->isShowing() && slider->isRotary()
                && slider->getWidth() >= 24 && slider->getHeight() >= 24
                && (int) slider->getProperties()["caprole"] % 4 == 0) // a drifting cap
                knob = slider;
            findKnob (*child);
        }
    };
    for (auto& record : editor.modules)
        if (record.panel != nullptr)
            findKnob (*record.panel);
    return knob;
}

// The first-open patch playing in Aurora on screen with a lamp of the test's own on a knob whose cap
// drifts (so the timer leaves the lamp's level alone), there when the drifting pixels are measured.
struct LampOnAKnob
{
    LampOnAKnob()
    {
        preparePlaying (processor, auroraFinish, 0);
        scene = std::make_unique<EditorOnScreen> (processor);
        auto* knob = aKnobWithADriftingCap (*scene->editor);
        if (knob == nullptr)
            return;
        knob->getParentComponent()->addAndMakeVisible (lamp);
        // The glow's ring lies over the knob's scale and its cap's edge.
        lamp.setBounds (knob->getBounds().reduced (knob->getWidth() / 8));
        scene->settle (2);
        ready = tickToDriftMeasured (*scene);
    }

    ~LampOnAKnob()
    {
        if (auto* parent = lamp.getParentComponent())
            parent->removeChildComponent (&lamp);
    }

    TulvexProcessor processor;
    std::unique_ptr<EditorOnScreen> scene;
    Led lamp;
    bool ready = false;
};
} // namespace

// A lamp that brightens between steps glows over a knob's drifting pixels: they no longer follow
// their measured weights, so the next steps draw them anew and the glow stays.
TEST (EditorRepaint, AGlowOverDriftingPixelsStaysAtTheNextSteps)
{
    LampOnAKnob rig;
    ASSERT_TRUE (rig.ready);
    auto& scene = *rig.scene;
    rig.lamp.updateLevel (1.0f);
    scene.window.peer().paintPending();
    for (int step = 0; step < 3; ++step)
        tickToDriftStep (scene);
    juce::String first;
    EXPECT_EQ (unlikeAfreshPixels (scene, first), 0) << "first at " << first;
}

// A measure draws the rack once a tick, and the rack may change between its drawings: a spot that
// moves to another knob before each drawing, and once more before the measure ends, is in a
// different place in every drawing and where it ends in none of them. Its tiles are drawn anew
// at the steps that follow, and the screen shows what a full redraw shows.
TEST (EditorRepaint, WhatChangesWhileTheDriftIsMeasuredIsDrawnAnewAtTheSteps)
{
    TulvexProcessor processor;
    preparePlaying (processor, auroraFinish, 0);
    EditorOnScreen scene (processor);
    auto& e = *scene.editor;
    std::vector<juce::Rectangle<int>> knobs; // in the rack layer
    std::function<void (juce::Component&)> findKnobs = [&] (juce::Component& c) {
        for (auto* child : c.getChildren())
        {
            if (auto* slider = dynamic_cast<RClickSlider*> (child);
                slider != nullptr && slider->isShowing() && slider->isRotary()
                && (int) slider->getProperties()["caprole"] % 4 == 0
                && scene.window.getLocalBounds().contains (
                    scene.window.getLocalArea (slider, slider->getLocalBounds())))
                knobs.push_back (e.rackLayer.getLocalArea (slider, slider->getLocalBounds()));
            findKnobs (*child);
        }
    };
    findKnobs (e.rackLayer);
    ASSERT_GE (knobs.size(), 10u);
    struct Spot : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::orange); }
    } spot;
    e.rackLayer.addAndMakeVisible (spot);
    scene.settle (2);
    auto& layer = *e.rackLayerCache;
    size_t moves = 0;
    const auto moveSpot = [&] {
        spot.setBounds (knobs[moves++ % knobs.size()].withSizeKeepingCentre (16, 16));
        scene.window.peer().paintPending();
    };
    moveSpot();
    while (! layer.measureDriftPart (e.auroraDrawn) && moves < 20)
        moveSpot();
    ASSERT_TRUE (layer.keepsDrift());
    ASSERT_LE (moves, knobs.size());
    for (int step = 0; step < 3; ++step)
        tickToDriftStep (scene);
    juce::String first;
    EXPECT_EQ (unlikeAfreshPixels (scene, first), 0) << "first at " << first;
    e.rackLayer.removeChildComponent (&spot);
}

// A new zoom while a measure is under way: its drawings are of the old size, so it is abandoned,
// and one begun afresh measures the rack at its new size.
TEST (EditorRepaint, AMeasureUnderWayIsAbandonedAtANewZoom)
{
    TulvexProcessor processor;
    preparePlaying (processor, auroraFinish, 0);
    EditorOnScreen scene (processor);
    auto& e = *scene.editor;
    scene.settle (2);
    auto& layer = *e.rackLayerCache;
    ASSERT_FALSE (layer.measureDriftPart (e.auroraDrawn));
    ASSERT_FALSE (layer.measureDriftPart (e.auroraDrawn));
    const auto tilesBefore = layer.driftPixels().tilesAcross();
    e.setZoom (0.8);
    scene.window.setSize (e.getWidth(), e.getHeight());
    scene.window.peer().paintPending();
    EXPECT_FALSE (layer.measuringDrift());
    EXPECT_FALSE (layer.keepsDrift());
    for (int part = 0; part < 20 && ! layer.measureDriftPart (e.auroraDrawn); ++part)
        scene.window.peer().paintPending();
    ASSERT_TRUE (layer.keepsDrift());
    EXPECT_GT (layer.driftPixels().tilesAcross(), tilesBefore);
    for (int step = 0; step < 3; ++step)
        tickToDriftStep (scene);
    juce::String first;
    EXPECT_EQ (unlikeAfreshPixels (scene, first), 0) << "first at " << first;
}

namespace
{
// Ends a measure under way, then measures the drift's pixels whole from here: its drawings (the
// first, a probe per colour, the checks), each one call before the call that ends it.
int drawingsOfAWholeMeasure (RackLayerCache& layer, const AuroraColours& at)
{
    while (layer.measuringDrift())
        layer.measureDriftPart (at);
    int drawings = 0;
    while (! layer.measureDriftPart (at))
        ++drawings;
    return drawings;
}
} // namespace

// A component that repaints the whole rack while the measure draws it: the measure's drawings no
// longer show the rack as it will be, so it ends there, and one begun later keeps the pixels.
TEST (EditorRepaint, ARackRepaintedWholeWhileTheDriftIsMeasuredEndsTheMeasure)
{
    struct RepaintsTheRack : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkgrey);
            if (std::exchange (armed, false))
                getParentComponent()->repaint();
        }
        bool armed = false;
    };
    TulvexProcessor processor;
    preparePlaying (processor, auroraFinish, 0);
    EditorOnScreen scene (processor);
    auto& e = *scene.editor;
    RepaintsTheRack restless;
    e.rackLayer.addAndMakeVisible (restless);
    restless.setBounds (10, 10, 40, 40);
    scene.settle (2);
    auto& layer = *e.rackLayerCache;
    const auto drawings = drawingsOfAWholeMeasure (layer, e.auroraDrawn);
    ASSERT_GE (drawings, 7);
    // Armed before the first drawing, then before a probe's and before a check's.
    for (const int armedAt : { 0, 2, 6 })
    {
        for (int part = 0; part < armedAt; ++part)
            ASSERT_FALSE (layer.measureDriftPart (e.auroraDrawn));
        restless.armed = true;
        EXPECT_TRUE (layer.measureDriftPart (e.auroraDrawn)) << armedAt;
        EXPECT_FALSE (layer.measuringDrift()) << armedAt;
        EXPECT_FALSE (layer.keepsDrift()) << armedAt;
        scene.window.peer().paintPending();
    }
    for (int part = 0; part < 20 && ! layer.measureDriftPart (e.auroraDrawn); ++part)
        scene.window.peer().paintPending();
    EXPECT_TRUE (layer.keepsDrift());
    e.rackLayer.removeChildComponent (&restless);
}

// Lamps on drifting knobs glow and go dark between the measure's drawings, which show them as
// they were when it began: a lamp back at that level by the end leaves its tiles kept, one that
// ends brighter has them drawn anew, and the screen shows what a full redraw shows. When another
// layer's measure begins meanwhile (another editor), lamps took that moment's level in the later
// drawings: those that changed are drawn anew.
TEST (EditorRepaint, LampsThatChangeWhileTheDriftIsMeasuredAreCheckedAsAfterwards)
{
    struct Case
    {
        float endLevel;
        bool anotherMeasure;
        bool drawnAnew;
    };
    for (const auto c : { Case { 0.0f, false, false }, Case { 1.0f, false, true }, Case { 0.0f, true, true } })
    {
        TulvexProcessor processor;
        preparePlaying (processor, auroraFinish, 0);
        EditorOnScreen scene (processor);
        auto& e = *scene.editor;
        auto* knob = aKnobWithADriftingCap (e);
        ASSERT_NE (knob, nullptr);
        Led lamp;
        knob->getParentComponent()->addAndMakeVisible (lamp);
        lamp.setBounds (knob->getBounds().reduced (knob->getWidth() / 8));
        scene.settle (2, false);
        auto& layer = *e.rackLayerCache;
        // A whole measure first, begun here: its number of drawings.
        const auto parts = drawingsOfAWholeMeasure (layer, e.auroraDrawn);
        ASSERT_TRUE (layer.keepsDrift());
        ASSERT_EQ (layer.driftTilesStale(), 0);

        // Dark as the measure begins, then bright, dark, bright... and at `endLevel` before its end.
        for (int part = 0; part <= parts; ++part)
        {
            if (part > 0)
                lamp.updateLevel (part == parts ? c.endLevel : (part % 2 == 1 ? 1.0f : 0.0f));
            if (c.anotherMeasure && part == 3)
                ++driftMeasureNumber;
            scene.window.peer().paintPending();
            EXPECT_EQ (layer.measureDriftPart (e.auroraDrawn), part == parts);
        }
        ASSERT_TRUE (layer.keepsDrift());
        layer.update (juce::RectangleList<int> (e.rackLayer.getLocalBounds()));
        if (c.drawnAnew)
            EXPECT_GT (layer.driftTilesStale(), 0) << c.endLevel << " " << c.anotherMeasure;
        else
            EXPECT_EQ (layer.driftTilesStale(), 0) << c.endLevel;

        for (int step = 0; step < 3; ++step)
            tickToDriftStep (scene);
        juce::String first;
        EXPECT_EQ (unlikeAfreshPixels (scene, first), 0)
            << "end level " << c.endLevel << " " << c.anotherMeasure << ", first at " << first;
        lamp.getParentComponent()->removeChildComponent (&lamp);
    }
}

// A lamp that brightens in the tick a knob pointer turns: its tiles are drawn anew rather than
// taking their colours from a drawing with the glow in it, so the glow stays right when the
// cap's colour then moves a long way.
TEST (EditorRepaint, AGlowAtAPointersTurnIsDrawnAnew)
{
    LampOnAKnob rig;
    ASSERT_TRUE (rig.ready);
    auto& scene = *rig.scene;
    ASSERT_LE (lookColours.knobCap.getPerceivedBrightness(), 0.75f);
    const auto turned = capOverThePointersTurn();
    ASSERT_TRUE (stepDriftTo (scene, turned, [&rig] { rig.lamp.updateLevel (1.0f); }));
    // Then the cap moves a long way, staying on the bright side.
    auto far = turned;
    far[0] = juce::Colours::white;
    ASSERT_TRUE (stepDriftTo (scene, far));
    juce::String first;
    EXPECT_EQ (unlikeAfreshPixels (scene, first), 0) << "first at " << first;
}

// While the rack keeps changing (panels repainted whole, tick after tick) the drift's pixels are
// measured again at most every 5 s, drift steps drawing the rack whole between, and the screen
// still shows what a full redraw shows.
TEST (EditorRepaint, ARackThatKeepsChangingIsNotMeasuredAgainAndAgain)
{
    MeasuredDrift drift;
    ASSERT_TRUE (drift.measured);
    auto& scene = *drift.scene;
    auto& e = *scene.editor;
    auto& layer = *e.rackLayerCache;
    std::vector<juce::Component*> panels;
    for (auto& record : e.modules)
        if (record.panel != nullptr && record.panel->isShowing())
            panels.push_back (record.panel.get());
    ASSERT_GE (panels.size(), 3u);
    const auto measuresBefore = layer.driftMeasures;
    constexpr int ticks = 300; // 10 s
    for (int i = 0; i < ticks; ++i)
    {
        panels[(size_t) i % panels.size()]->repaint();
        scene.tick();
    }
    EXPECT_LE (layer.driftMeasures - measuresBefore, ticks / 150 + 1);
    juce::String first;
    EXPECT_EQ (unlikeAfreshPixels (scene, first), 0) << "first at " << first;
}

// A component that asks to be repainted while it paints (none of the panels does) may do so while
// the drift's pixels are measured: the layer goes on and keeps them.
TEST (EditorRepaint, ARepaintWhileTheDriftIsMeasuredIsTakenIn)
{
    struct Restless : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::darkgrey);
            repaint();
        }
    };
    TulvexProcessor processor;
    preparePlaying (processor, auroraFinish, 0);
    EditorOnScreen scene (processor);
    auto& e = *scene.editor;
    Restless restless;
    e.rackLayer.addAndMakeVisible (restless);
    restless.setBounds (10, 10, 40, 40);
    scene.settle (2);
    auto& layer = *e.rackLayerCache;
    EXPECT_TRUE (tickToDriftMeasured (scene));
    EXPECT_GE (layer.driftMeasures, 1);
    e.rackLayer.removeChildComponent (&restless);
}

// Measuring the drift's pixels draws the rack about nine times: one drawing a tick, so that the
// message thread never stops for all of them at once, and the measure still ends with the pixels
// kept.
TEST (EditorRepaint, MeasuringTheDriftDrawsTheRackAtMostOnceATick)
{
    struct Counted : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::darkgrey);
        }
        int paints = 0;
    };
    TulvexProcessor processor;
    preparePlaying (processor, auroraFinish, 0);
    EditorOnScreen scene (processor);
    auto& e = *scene.editor;
    Counted counted;
    e.rackLayer.addAndMakeVisible (counted);
    counted.setBounds (10, 10, 40, 40);
    e.refreshCables();
    auto& layer = *e.rackLayerCache;
    int most = 0;
    for (int i = 0; i < 90; ++i) // 3 s
    {
        const auto before = counted.paints;
        scene.tick();
        most = std::max (most, counted.paints - before);
    }
    EXPECT_EQ (layer.driftMeasures, 1);
    EXPECT_TRUE (layer.keepsDrift());
    // One drawing for the measure and one repaint of the rack.
    EXPECT_LE (most, 2);
    e.rackLayer.removeChildComponent (&counted);
}

namespace
{
// The image pixels of the knobs on show whose cap takes the knob cap colour, or the gate colour.
int64_t pixelsOfKnobsCapped (juce::Component& rack, bool gate, float scale)
{
    int64_t pixels = 0;
    std::function<void (juce::Component&)> visit = [&] (juce::Component& parent) {
        for (auto* child : parent.getChildren())
        {
            if (! child->isVisible())
                continue;
            if (auto* knob = dynamic_cast<juce::Slider*> (child); knob != nullptr && knob->isRotary())
            {
                const auto role = knob->getProperties()["caprole"];
                const auto gateCap = (int) role == 4;
                const auto knobCap = role.isVoid() || ((int) role != 4 && ((int) role < 1 || (int) role > 3));
                if (gate ? gateCap : knobCap)
                    pixels +=
                        (int64_t) (knob->getWidth() * scale + 3.0f) * (int64_t) (knob->getHeight() * scale + 3.0f);
            }
            visit (*child);
        }
    };
    visit (rack);
    return pixels;
}
} // namespace

// A cap colour whose brightness turns knob pointers from white to dark at a step, the knob cap
// (every panel's knobs) or the gate colour (a knob of the test's own): only those knobs are drawn
// again, composed from their kept parts with the pointer's new colour, the drift's pixels stay
// kept, and a later step shows what a full redraw shows.
TEST (EditorRepaint, PointersTurnedByADriftStepShowAsDrawnAfresh)
{
    for (const size_t cap : { (size_t) 0, (size_t) 4 })
    {
        TulvexProcessor processor;
        preparePlaying (processor, auroraFinish, 0);
        EditorOnScreen scene (processor);
        auto* host = aKnobWithADriftingCap (*scene.editor);
        ASSERT_NE (host, nullptr);
        RClickSlider gateKnob;
        if (cap == 4)
        {
            gateKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            gateKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            gateKnob.getProperties().set ("caprole", 4);
            gateKnob.setRange (0.0, 1.0);
            gateKnob.setValue (0.35);
            host->getParentComponent()->addAndMakeVisible (gateKnob);
            gateKnob.setBounds (host->getBounds());
        }
        scene.settle (2);
        ASSERT_TRUE (tickToDriftMeasured (scene));
        auto& layer = *scene.editor->rackLayerCache;
        const auto& knob = cap == 0 ? *host : gateKnob;

        // The cap a little brighter than the one measured, over the pointer's line, as the drift moves it.
        ASSERT_LE (auroraColours()[cap].getPerceivedBrightness(), 0.75f) << "cap " << cap;
        auto colours = capOverThePointersTurn (cap);
        const auto knobs = pixelsOfKnobsCapped (scene.editor->rackLayer, cap == 4,
                                                scene.editor->cableOverlay.getFlowFrame().getScale());
        ASSERT_GT (knobs, 0);
        int64_t drawnAnew = 0;
        for (int t = 0; t < layer.driftPixels().tilesAcross() * layer.driftPixels().tilesDown(); ++t)
            drawnAnew += layer.driftPixels().drawnAnew (t) ? DriftLayer::tileSize * DriftLayer::tileSize : 0;
        const auto drawnBefore = layer.pixelsDrawn;
        const auto partsBefore = knob.picture.partDraws, placedBefore = knob.picture.directDraws;
        ASSERT_TRUE (stepDriftTo (scene, colours));
        // Drawing the whole rack again was a pause of about 30 ms in the full rack.
        EXPECT_LT (layer.pixelsDrawn - drawnBefore, 2 * knobs + drawnAnew) << "cap " << cap;
        EXPECT_GT (knob.picture.directDraws, placedBefore) << "cap " << cap;
        EXPECT_EQ (knob.picture.partDraws, partsBefore) << "cap " << cap;
        EXPECT_TRUE (layer.driftPixels().isKept());

        colours[cap] = colours[cap].brighter (0.03f);
        ASSERT_TRUE (stepDriftTo (scene, colours));
        juce::String first;
        EXPECT_EQ (unlikeAfreshPixels (scene, first), 0) << "cap " << cap << ", first at " << first;
        if (cap == 4)
            host->getParentComponent()->removeChildComponent (&gateKnob);
    }
}

// What changes between drift steps for other reasons (a knob turned, lamps, a badge over a
// panel's edge, a new finish, zoom or patch) shows at the next steps as a full redraw shows it.
TEST (EditorRepaint, ChangesBetweenDriftStepsShowInTheNextSteps)
{
    struct Case
    {
        const char* name;
        std::function<void (EditorOnScreen&)> change;
    };
    const Case cases[] = {
        { "knob turned",
          [] (EditorOnScreen& s) {
              for (auto& record : s.editor->modules)
                  if (record.panel != nullptr && record.panel->isShowing())
                      for (auto* child : record.panel->getChildren())
                          if (auto* knob = dynamic_cast<juce::Slider*> (child); knob != nullptr && knob->isShowing())
                          {
                              knob->setValue (knob->getMinimum() + 0.8 * (knob->getMaximum() - knob->getMinimum()));
                              return;
                          }
          } },
        { "lamps swung",
          [] (EditorOnScreen& s) {
              LampPair lamps (*s.editor);
              ASSERT_NE (lamps.panel, nullptr);
              lamps.swing();
          } },
        { "badge shown",
          [] (EditorOnScreen& s) {
              for (auto& record : s.editor->modules)
                  if (record.panel != nullptr && record.panel->isShowing())
                  {
                      record.panel->animBadge = true;
                      record.panel->repaint();
                      return;
                  }
          } },
        { "finish away and back",
          [] (EditorOnScreen& s) {
              s.editor->chooseFinish (2);
              s.tick();
              s.editor->chooseFinish (auroraFinish);
          } },
        { "zoom", [] (EditorOnScreen& s) { s.editor->setZoom (0.71); } },
        { "new patch",
          [] (EditorOnScreen& s) {
              juce::Random::getSystemRandom().setSeed (3);
              s.editor->randomButton.onClick();
              // The new patch may bring a finish of its own.
              s.editor->chooseFinish (auroraFinish);
          } },
    };
    for (const auto& c : cases)
    {
        TulvexProcessor processor;
        preparePlaying (processor, auroraFinish, 0);
        auto scene = std::make_unique<EditorOnScreen> (processor);
        scene->settle (2);
        for (int step = 0; step < 3; ++step)
            tickToDriftStep (*scene);
        c.change (*scene);
        for (int step = 0; step < 2; ++step)
            tickToDriftStep (*scene);
        juce::String first;
        EXPECT_EQ (unlikeAfreshPixels (*scene, first), 0) << c.name << ", first at " << first;
    }
}
} // namespace tulvex::test
