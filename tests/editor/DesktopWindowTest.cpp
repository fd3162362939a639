// The editor in a real desktop window, as the Standalone app shows it: a window that draws its own
// title bar and borders around the editor, managed by a window manager (openbox, started by the
// GUI tests' main) on the tests' Xvfb screen, with the X server delivering the input.

#include "editor/GuiTestSupport.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>

using tulvex::test::EditorRig;
using tulvex::test::pumpUntil;

namespace
{
// The Standalone app's window: a document window that draws its own title bar and resizable
// border and sizes itself to the editor.
struct StandaloneStyleWindow : juce::DocumentWindow
{
    explicit StandaloneStyleWindow (juce::Component& editor) :
        juce::DocumentWindow ("Vantorix", juce::Colours::darkgrey,
                              juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false)
    {
        setUsingNativeTitleBar (false);
        setResizable (true, false);
        setContentNonOwned (&editor, true);
        setTopLeftPosition (0, 0);
        addToDesktop();
        setVisible (true);
        toFront (true);
    }

    void closeButtonPressed() override {}
};

// Lets the window manager's answers to what was just done arrive; what a test waits for, it
// waits for by name (pumpUntil).
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

juce::Rectangle<int> userArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}
} // namespace

class DesktopWindow : public ::testing::Test
{
protected:
    // The GUI tests' main starts openbox (scripts/setup.sh installs it) before JUCE connects.
    void SetUp() override
    {
        if (std::getenv ("TULVEX_TEST_WINDOW_MANAGER") == nullptr)
            FAIL() << "no window manager on the test display: openbox is needed (scripts/setup.sh)";
    }

    // An editor of a 24-space rack at zoom 1, far bigger than the screen, in its window.
    void openWindow (const std::function<void (TulvexProcessor&)>& prepare = nullptr)
    {
        rig = std::make_unique<EditorRig> ([&] (TulvexProcessor& p) {
            p.parameters.state.setProperty ("zoom", 1.0, nullptr);
            if (prepare != nullptr)
                prepare (p);
        });
        window = std::make_unique<StandaloneStyleWindow> (*rig->editor);
        // The window manager hands the new window the focus. A request that reaches it before it
        // has taken the window in is dropped, as may happen on a busy machine: it is asked again
        // now and then until the window is active.
        int turns = 0;
        EXPECT_TRUE (pumpUntil ([this, &turns] {
            if (window->isActiveWindow())
                return true;
            if (++turns % 50 == 0)
                window->toFront (true);
            return false;
        })) << "the new window never became active";
        pumpMessages (300);
    }

    void TearDown() override
    {
        window.reset();
        rig.reset();
    }

    TulvexEditor& editor() { return *rig->editor; }

    std::unique_ptr<EditorRig> rig;
    std::unique_ptr<StandaloneStyleWindow> window;
};

TEST_F (DesktopWindow, WindowWithItsTitleBarFitsTheScreenAfterEveryResize)
{
    openWindow();
    ASSERT_TRUE (editor().isResizableWindowHost());
    const auto screen = userArea();
    ASSERT_EQ (screen.getWidth(), 1920);
    // The window draws a title bar and borders around the editor.
    ASSERT_GT (window->getHeight() - editor().getHeight(), 20);

    const std::pair<const char*, std::function<void()>> steps[] = {
        { "FIT", [&] { editor().fitButton.onClick(); } },
        { "zoom in", [&] { editor().zoomInButton.onClick(); } },
        { "COMPUTER drawer", [&] { editor().computerButton.onClick(); } },
        { "module drawer", [&] { editor().modulesButton.onClick(); } },
        { "rack size", [&] { rig->processor->performUndoable ([&] { rig->processor->setRackSize (18); }); } },
        { "zoom out", [&] { editor().zoomOutButton.onClick(); } },
        { "FIT again", [&] { editor().fitButton.onClick(); } },
    };
    const auto fits = [&] {
        return window->getWidth() <= screen.getWidth() && window->getHeight() <= screen.getHeight()
               && editor().getWidth() == window->getContentComponent()->getWidth();
    };
    for (const auto& [name, step] : steps)
    {
        step();
        pumpUntil (fits);
        EXPECT_LE (window->getWidth(), screen.getWidth()) << name;
        EXPECT_LE (window->getHeight(), screen.getHeight()) << name;
        EXPECT_EQ (editor().getWidth(), window->getContentComponent()->getWidth()) << name;
    }

    // FIT makes the whole rack fit inside the window's content.
    editor().fitButton.onClick();
    pumpUntil ([this] {
        return editor().rackHolder.getWidth() <= editor().getWidth()
               && editor().rackHolder.getHeight() <= editor().getHeight();
    });
    EXPECT_LE (editor().rackHolder.getWidth(), editor().getWidth());
    EXPECT_LE (editor().rackHolder.getHeight(), editor().getHeight());
}

TEST_F (DesktopWindow, FullScreenStaysUntilTheUserLeavesIt)
{
    openWindow();
    auto& fullButton = editor().fullScreenButton;
    ASSERT_TRUE (fullButton.isEnabled());
    EXPECT_EQ (fullButton.getButtonText(), "FULL");
    const auto windowed = window->getBounds();

    // Past the zoom refresh that follows the switch: the rack fits one side of the editor.
    const auto rackFitted = [this] {
        const auto rack = editor().rackHolder.getBounds();
        return rack.getWidth() <= editor().getWidth() && rack.getHeight() <= editor().getHeight()
               && (rack.getWidth() == editor().getWidth() || rack.getHeight() == editor().getHeight());
    };
    fullButton.onClick();
    pumpUntil ([&] { return window->isFullScreen() && window->getBounds() == userArea() && rackFitted(); });
    EXPECT_TRUE (window->isFullScreen());
    EXPECT_TRUE (editor().isHostFullScreen());
    EXPECT_EQ (window->getBounds(), userArea());
    EXPECT_EQ (fullButton.getButtonText(), "WINDOW");
    // The refresh fitted the rack to the full-screen editor.
    EXPECT_LE (editor().rackHolder.getWidth(), editor().getWidth());
    EXPECT_LE (editor().rackHolder.getHeight(), editor().getHeight());
    EXPECT_TRUE (editor().rackHolder.getWidth() == editor().getWidth()
                 || editor().rackHolder.getHeight() == editor().getHeight());

    // Later resizes of the rack keep it full screen.
    editor().computerButton.onClick();
    editor().zoomInButton.onClick();
    pumpMessages (200);
    EXPECT_TRUE (window->isFullScreen());
    EXPECT_EQ (window->getBounds(), userArea());

    // F11 leaves it: the caption follows, the window returns to its size.
    EXPECT_TRUE (editor().keyPressed (juce::KeyPress (juce::KeyPress::F11Key)));
    pumpUntil ([&] { return ! window->isFullScreen() && window->getPosition() == windowed.getPosition(); });
    EXPECT_FALSE (window->isFullScreen());
    EXPECT_EQ (fullButton.getButtonText(), "FULL");
    EXPECT_LE (window->getWidth(), userArea().getWidth());
    EXPECT_LE (window->getHeight(), userArea().getHeight());
    EXPECT_EQ (window->getPosition(), windowed.getPosition());
}

TEST_F (DesktopWindow, FullScreenCaptionsFitTheirButton)
{
    openWindow();
    auto& button = editor().fullScreenButton;
    ASSERT_EQ (button.getBounds(), juce::Rectangle<int> (1652, 8, 46, 22));
    // A 46 x 22 text button leaves 7 px on each side of its caption: 32 px of text, drawn in the
    // font the look gives the button. A caption wider than that is cut short with an ellipsis.
    for (const auto* caption : { "FULL", "WINDOW" })
    {
        button.setButtonText (caption);
        const auto font = editor().lookAndFeel.getTextButtonFont (button, button.getHeight());
        EXPECT_LE (font.getStringWidthFloat (caption), 32.0f) << caption;
        EXPECT_GE (font.getHeight(), 8.0f) << caption; // still readable
    }
}

TEST_F (DesktopWindow, TooltipShowsOverAToolbarButtonAfterTheHoverDelay)
{
    openWindow ([] (TulvexProcessor& p) { p.parameters.state.setProperty ("zoom", 0.5, nullptr); });
    auto& button = editor().quickSaveButton;
    ASSERT_TRUE (button.isShowing());
    // The X server moves the pointer, as a user's mouse would.
    const auto centre = button.getScreenBounds().getCentre();
    ASSERT_EQ (
        std::system (("xdotool mousemove " + std::to_string (centre.x) + " " + std::to_string (centre.y)).c_str()), 0)
        << "xdotool is needed (scripts/setup.sh)";

    const auto shownTip = [this]() -> juce::TooltipWindow* {
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* tip = dynamic_cast<juce::TooltipWindow*> (juce::Desktop::getInstance().getComponent (i)))
                if (tip->isVisible())
                    return tip;
        for (auto* child : editor().getChildren())
            if (auto* tip = dynamic_cast<juce::TooltipWindow*> (child))
                if (tip->isVisible())
                    return tip;
        return nullptr;
    };
    pumpUntil ([&] { return shownTip() != nullptr; });
    auto* shown = shownTip();
    ASSERT_NE (shown, nullptr) << "no tooltip shown";
    EXPECT_TRUE (shown->isVisible());
    // Shown beside the mouse, inside the window.
    const auto tipBounds = shown->getScreenBounds();
    EXPECT_LT (tipBounds.getConstrainedPoint (centre).getDistanceFrom (centre), 40);
    EXPECT_TRUE (window->getScreenBounds().contains (tipBounds));
}

TEST_F (DesktopWindow, ShortcutKeysFromTheXServer)
{
    openWindow();
    auto& p = *rig->processor;
    const auto size = [&] { return (int) rig->cabinet()["size"]; };
    const auto startSize = size();
    p.performUndoable ([&] { p.setRackSize (8); });
    p.performUndoable ([&] { p.setRackSize (10); });
    ASSERT_EQ (size(), 10);

    auto* peer = window->getPeer();
    ASSERT_NE (peer, nullptr);
    // The window active and the overlay focused, as after a click on the rack; keys bubble up
    // from the overlay to the editor.
    const auto windowId = std::to_string ((unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle());
    const auto focusOverlay = [&] {
        std::system (("xdotool windowactivate --sync " + windowId).c_str());
        // The X server's input focus, where it sends the keys, is on the window.
        pumpUntil ([&] { return peer->isFocused() && window->isActiveWindow(); });
        editor().cableOverlay.grabKeyboardFocus();
        pumpUntil ([&] { return editor().cableOverlay.hasKeyboardFocus (false); });
        return editor().cableOverlay.hasKeyboardFocus (false);
    };
    ASSERT_TRUE (focusOverlay());

    // What X11 delivers with Ctrl held: the letter's key code (capital with Shift) and the
    // control character as the text.
    const auto ctrl = juce::ModifierKeys::ctrlModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;
    struct Case
    {
        const char* name;
        juce::KeyPress key;
        int sizeAfter;
    };
    const Case cases[] = {
        { "Ctrl+Z", juce::KeyPress ('z', ctrl, (juce::juce_wchar) 26), 8 },
        { "Ctrl+Z again", juce::KeyPress ('z', ctrl, (juce::juce_wchar) 26), startSize },
        { "Ctrl+Shift+Z", juce::KeyPress ('Z', ctrl | shift, (juce::juce_wchar) 26), 8 },
        { "Ctrl+Y", juce::KeyPress ('y', ctrl, (juce::juce_wchar) 25), 10 },
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE (peer->handleKeyPress (c.key)) << c.name;
        EXPECT_EQ (size(), c.sizeAfter) << c.name;
    }

    // The same through the X server's own key events, sent to the window made active first.
    const auto xKey = [&] (const char* keys, int sizeAfter) {
        focusOverlay();
        const auto result = std::system (("xdotool key --clearmodifiers " + std::string (keys)).c_str());
        pumpUntil ([&] { return size() == sizeAfter; });
        return result;
    };
    ASSERT_EQ (xKey ("ctrl+z", 8), 0) << "xdotool is needed (scripts/setup.sh)";
    EXPECT_EQ (size(), 8);
    xKey ("ctrl+shift+z", 10);
    EXPECT_EQ (size(), 10);

    // Ctrl+F switches full screen on and, again, off.
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('f', ctrl, (juce::juce_wchar) 6)));
    pumpUntil ([&] { return window->isFullScreen(); });
    EXPECT_TRUE (window->isFullScreen());
    EXPECT_TRUE (peer->handleKeyPress (juce::KeyPress ('f', ctrl, (juce::juce_wchar) 6)));
    pumpUntil ([&] { return ! window->isFullScreen(); });
    EXPECT_FALSE (window->isFullScreen());
}
