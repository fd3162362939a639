#pragma once

#include "panels/FaceCache.h"
#include "panels/widgets/TintedPicture.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

namespace tulvex
{

// The base of every module panel and of the empty-space panel: the faceplate (gradient, cached
// finish texture, vignette, border, screws), the header with title, subtitle, letter and preset
// box, the maker line, the "ANIM" badge, and the mouse routing of header and body. Panels add
// their widgets and draw their own face details in paintPanel. Message thread only.
class PanelBase : public juce::Component
{
public:
    PanelBase (const juce::String& title, const juce::String& subtitle, const juce::String& instanceLetter);
    ~PanelBase() override;

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // The panel's own face details, drawn after the common faceplate.
    virtual void paintPanel (juce::Graphics& g);

    // Called by the editor's 30 Hz timer while the panel is racked: a panel reads its module's
    // display values (lights, meters, captions) and repaints only what changed.
    virtual void refreshDisplays() {}

    // The cached texture of the current finish at the panel's size, rebuilt after a finish or
    // size change.
    const juce::Image& finishTexture();

    // The preset box of a panel `width` pixels wide (present only while onPresetMenu is set).
    static juce::Rectangle<int> presetBoxBounds (int width);

    // Header height: presses above it drag the module or open the preset menu.
    static constexpr int headerHeight = 38;

    std::function<void (PanelBase&, int phase, juce::Point<int> screenPosition)>
        onModuleDrag; // 0 press, 1 drag, 2 release
    std::function<void (PanelBase&)> onPresetMenu;
    std::function<void (PanelBase&)> onContextMenu;
    juce::String presetCaption { "Custom" };
    bool moving = false;
    bool presetHover = false;
    juce::String title;
    juce::String subtitle;
    juce::String instanceLetter;
    bool showMakerName = true;
    bool animBadge = false;

    // The picture of the face (gradient, texture, vignette, edge, screws, header and maker line).
    FaceCache faceCache;
    // How often the face was painted, on the screen or into its picture.
    int faceDraws = 0;
    // The preset box, kept while the Aurora finish drifts its line colour.
    TintedPicture presetBox;

private:
    // What the face's picture depends on.
    struct FaceLook
    {
        int revision = -1;
        juce::Colour top, bottom, edge, ink, dimInk;
        juce::String title, subtitle, letter;
        bool presetBox = false, makerName = false;

        bool operator== (const FaceLook& o) const
        {
            return revision == o.revision && top == o.top && bottom == o.bottom && edge == o.edge && ink == o.ink
                   && dimInk == o.dimInk && title == o.title && subtitle == o.subtitle && letter == o.letter
                   && presetBox == o.presetBox && makerName == o.makerName;
        }
    };

    bool hasPresetBox() const { return onPresetMenu != nullptr; }
    FaceLook currentFaceLook() const;
    void paintFace (juce::Graphics& g);
    void paintHeader (juce::Graphics& g);
    void paintPresetBox (juce::Graphics& g, juce::Colour line);

    juce::Image texture;
    int textureGeneration = -1;
    FaceLook faceLook;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelBase)
};

} // namespace tulvex
