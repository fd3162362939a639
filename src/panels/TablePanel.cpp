/*
 * Builds and runs a module panel from a PanelTable. The constructor walks the rows, makes a
 * component for each row that makes one, binds it to key + suffix or to a module port, and records
 * it in placed with a pointer to its row. Sections and captions get no component: paintPanel draws
 * them through the kept tinted picture. Each paint decides which children may skip the renderer's
 * clip under the Aurora finish. refreshDisplays copies the registered display atomics into the
 * lights, and followParameter attaches change callbacks that live as long as the panel.
 */
#include "panels/TablePanel.h"

#include "panels/AuroraDrift.h"
#include "panels/LookColours.h"
#include "panels/PanelDrawing.h"
#include "panels/PixelGrid.h"
#include "panels/widgets/HoldButton.h"
#include "panels/widgets/Jack.h"
#include "panels/widgets/LabeledKnob.h"
#include "panels/widgets/Led.h"
#include "panels/widgets/MiniKnob.h"
#include "panels/widgets/ModeBox.h"
#include "panels/widgets/SemitoneStepper.h"
#include "panels/widgets/ShapeKey.h"

namespace tulvex
{

// The table is held by reference and its rows by pointer, so it must outlive the panel; the panels
// in this program pass function-local statics.
TablePanel::TablePanel (const PanelContext& context, const PanelTable& panelTable) :
    PanelBase (panelTable.title, panelTable.subtitle, context.letter), table (panelTable), tree (context.tree),
    key (context.key), module (context.module)
{
    showMakerName = table.showMakerName;
    sections.keptInEveryFinish = true;
    for (const auto& row : table.rows)
    {
        if (! row.makesChild())
            continue;
        // Only rows that bind a parameter get an ID. Jacks, lights and buttons get an empty
        // string, which is also what Placed records for them.
        const auto parameterId = row.bindsParameter() ? key + row.suffix : juce::String();
        auto child = makeChild (row, context, parameterId);
        // A row whose child could not be made, such as a jack naming an undeclared port, is
        // neither shown nor placed.
        if (child == nullptr)
            continue;
        child->setBounds (row.bounds);
        addAndMakeVisible (*child);
        // Placed keeps &row, a pointer into table.rows, so the table's rows must not change while
        // the panel exists.
        placed.push_back ({ &row, std::move (child), parameterId });
    }
}

// The attachments are dropped in the body so they go before the components and parameters they
// refer to, whatever order the members are declared in.
TablePanel::~TablePanel()
{
    followers.clear();
    buttonAttachments.clear();
    sliderAttachments.clear();
}

std::unique_ptr<juce::Component> TablePanel::makeChild (const PanelRow& row, const PanelContext& context,
                                                        const juce::String& parameterId)
{
    switch (row.kind)
    {
        case PanelChild::knob:
        {
            // The wrapper and its inner slider both carry the parameter ID as their name, so
            // either one identifies the parameter.
            auto knobChild = std::make_unique<LabeledKnob> (tree, parameterId, row.text, row.capRole);
            knobChild->setName (parameterId);
            knobChild->slider.setName (parameterId);
            return knobChild;
        }
        case PanelChild::miniKnob:
        {
            auto knobChild = std::make_unique<MiniKnob> (tree, parameterId, row.capRole);
            knobChild->setName (parameterId);
            knobChild->slider.setName (parameterId);
            return knobChild;
        }
        case PanelChild::modeBox:
        {
            auto box = std::make_unique<ModeBox> (tree, parameterId, row.items);
            // The name falls back to the parameter ID when the row has no text; the tooltip is the
            // row text, empty in that case.
            const auto name = row.text.isNotEmpty() ? row.text : parameterId;
            box->setName (name);
            box->box.setName (name);
            box->box.setTooltip (row.text);
            return box;
        }
        case PanelChild::stepper: return std::make_unique<SemitoneStepper> (tree, parameterId);
        case PanelChild::toggle:
        {
            auto toggleButton = std::make_unique<juce::TextButton> (row.text);
            toggleButton->setClickingTogglesState (true);
            toggleButton->setName (parameterId);
            // A toggle is attached only if the tree has the parameter; otherwise it toggles on its
            // own, unbound.
            if (tree.getParameter (parameterId) != nullptr)
                buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
                    tree, parameterId, *toggleButton));
            return toggleButton;
        }
        case PanelChild::button: return std::make_unique<HoldButton> (row.text);
        case PanelChild::jackIn:
        case PanelChild::jackOut:
        {
            const auto output = row.kind == PanelChild::jackOut;
            // Ports are looked up by direction and index. In a release build a missing port
            // returns null, so the row is skipped.
            const auto* port = table.ports.find (output, row.index);
            jassert (port != nullptr); // a jack row names a port the module declares
            if (port == nullptr)
                return nullptr;
            return std::make_unique<Jack> (context.host, context.moduleIndex, row.index, output, (int) port->kind,
                                           row.text);
        }
        case PanelChild::led: return std::make_unique<Led>();
        case PanelChild::fader:
        {
            // The orientation follows the row's shape: Spectra's 28 x 150 band faders come out
            // vertical.
            const auto vertical = row.bounds.getHeight() > row.bounds.getWidth();
            auto slider = std::make_unique<juce::Slider> (
                vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
            slider->setName (parameterId);
            if (tree.getParameter (parameterId) != nullptr)
                sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
                    tree, parameterId, *slider));
            return slider;
        }
        case PanelChild::caption:
        // These rows make no component; paintSections draws them instead.
        case PanelChild::section: break;
    }
    return nullptr;
}

// A linear search returns the first placed child whose row suffix matches exactly; rows that made
// no child are never found.
juce::Component* TablePanel::childFor (const juce::String& suffix) const
{
    for (const auto& p : placed)
        if (p.row->suffix == suffix)
            return p.component.get();
    return nullptr;
}

// Resetting each child to its row's bounds undoes any other move.
void TablePanel::resized()
{
    // Children never move: their bounds are fixed in panel coordinates.
    for (auto& p : placed)
        p.component->setBounds (p.row->bounds);
}

// On by default; setting it false keeps every child clipped.
bool TablePanel::unclippedChildren = true;

void TablePanel::paint (juce::Graphics& g)
{
    PanelBase::paint (g);

    // Children drawn only as kept pictures, which write just the pixels their clip lets through,
    // skip the renderer's clip (its cost is most of a child's when the Aurora drift redraws the
    // rack; in other finishes lamps redraw a few children at a time, where working it out costs
    // more than it saves). Decided for every paint: elsewhere the renderer clips them as usual.
    const auto& grid = activePixelGrid;
    // at holds the panel's offset in the pixel grid only when unclipping is allowed, the finish is
    // Aurora and a grid target exists; otherwise it is empty.
    const auto at = unclippedChildren && currentFinish == auroraFinish && grid.target != nullptr
                        ? grid.unclippedParentAt (g, *this)
                        : std::nullopt;
    // With no offset and nothing left unclipped since the last paint, every child already clips,
    // so the loop is skipped. Otherwise the loop runs at least once to clear the flags.
    if (! at.has_value() && ! childrenLeftUnclipped)
        return;
    // This records whether any child may now be unclipped, so the next paint without an offset
    // still makes one pass to reset them.
    childrenLeftUnclipped = at.has_value();
    const auto clip = at.has_value() ? g.getClipBounds() : juce::Rectangle<int>();
    // A child is kept only if its kind allows it now, an offset exists, it overlaps this paint's
    // clip and the grid finds that it needs no clip.
    const auto kept = [&at, &clip, this] (const juce::Component& c, bool keptNow) {
        return keptNow && at.has_value() && clip.intersects (c.getBounds())
               && activePixelGrid.needsNoClip (*at, *this, c);
    };
    // Children of a child (which is the first to be asked).
    const auto keptWithin = [&at] (const juce::Component& parent, const juce::Component& c, bool keptNow) {
        // A grandchild is tested at the offset moved by its parent's position, and only when the
        // parent itself was kept.
        return keptNow && activePixelGrid.needsNoClip (*at + parent.getPosition(), parent, c);
    };
    // Knobs, captions, buttons and selectors are kept only by the instrument's look-and-feel.
    const auto aurora = currentFinish == auroraFinish && at.has_value()
                        && dynamic_cast<const KeepsWidgetPictures*> (&getLookAndFeel()) != nullptr;
    for (auto& p : placed)
    {
        auto& c = *p.component;
        switch (p.row->kind)
        {
            case PanelChild::jackIn:
            // Jacks are considered under any look-and-feel.
            case PanelChild::jackOut: c.setPaintingIsUnclipped (kept (c, true)); break;
            case PanelChild::toggle:
            // Toggles and buttons are considered only when the look-and-feel keeps widget
            // pictures.
            case PanelChild::button: c.setPaintingIsUnclipped (kept (c, aurora)); break;
            case PanelChild::knob:
            {
                auto& knob = static_cast<LabeledKnob&> (c);
                const auto whole = kept (knob, aurora);
                knob.setPaintingIsUnclipped (whole);
                knob.slider.setPaintingIsUnclipped (keptWithin (knob, knob.slider, whole));
                knob.caption.setPaintingIsUnclipped (
                    keptWithin (knob, knob.caption, whole && ! knob.caption.isBeingEdited()));
                break;
            }
            case PanelChild::miniKnob:
            {
                // Its lock ring lies inside it.
                auto& knob = static_cast<MiniKnob&> (c);
                const auto whole = kept (knob, aurora);
                knob.setPaintingIsUnclipped (whole);
                knob.slider.setPaintingIsUnclipped (keptWithin (knob, knob.slider, whole));
                break;
            }
            case PanelChild::modeBox:
            {
                // The selector draws no text of its own while an item is chosen or nothing is to be said.
                auto& mode = static_cast<ModeBox&> (c);
                const auto whole = kept (mode, aurora);
                mode.setPaintingIsUnclipped (whole);
                // The box may skip the clip only when it has no placeholder text to draw.
                const auto box = keptWithin (mode, mode.box, whole && mode.box.getTextWhenNothingSelected().isEmpty());
                mode.box.setPaintingIsUnclipped (box);
                const auto boxAt = *at + mode.getPosition();
                // The combo box's own labels are tested at the box's offset inside the ModeBox.
                for (auto* child : mode.box.getChildren())
                    if (auto* label = dynamic_cast<juce::Label*> (child))
                        label->setPaintingIsUnclipped (
                            box && ! label->isBeingEdited()
                            && grid.needsNoClip (boxAt + mode.box.getPosition(), mode.box, *label));
                break;
            }
            case PanelChild::stepper:
            case PanelChild::led:
            case PanelChild::fader:
            case PanelChild::caption:
            // These kinds are never left unclipped.
            case PanelChild::section: break;
        }
    }
}

void TablePanel::paintPanel (juce::Graphics& g)
{
    // The frames and captions come from the table: while the Aurora finish drifts they are
    // composed from kept parts, the drifting line colour as the tint.
    const auto& c = lookColours;
    const auto bits = [] (juce::Colour colour) { return (float) (colour.getARGB() >> 8); };
    // Packs the three colours' alphas into 24 bits, which a float holds exactly.
    const auto alphas = (float) ((c.ink.getAlpha() << 16) | (c.dimInk.getAlpha() << 8) | c.faceMiddle.getAlpha());
    // The picture's key covers the panel size, the finish revision and the ink and face colours,
    // so a change to any of them rebuilds the picture. The line colour is passed as a tint
    // instead, so a drifting line colour leaves the key unchanged.
    const auto shape = shapeKey ({ (float) getWidth(), (float) getHeight(), (float) finishRevision, bits (c.ink),
                                   bits (c.dimInk), bits (c.faceMiddle), alphas });
    // One tint, the line colour, is passed in; the callback draws the frames in tints[0].
    sections.draw (g, *this, shape, { c.line }, 1,
                   [this] (juce::Graphics& pg, const TintedPicture::Tints& tints) { paintSections (pg, tints[0]); });
}

void TablePanel::paintSections (juce::Graphics& g, juce::Colour line)
{
    // The section frames are drawn whole on every call.
    for (const auto& row : table.rows)
        if (row.kind == PanelChild::section)
            drawPanelSection (g, row.bounds, row.text, line);

    // A lamp's redraw touches few captions: the others are not set at all.
    const auto clip = g.getClipBounds();
    g.setColour (lookColours.dimInk);
    // Captions are tested against the clip with a 2 px margin: the 72 x 9 caption at (84, 371) is
    // tested as (82, 369, 76, 13).
    for (const auto& row : table.rows)
        if (row.kind == PanelChild::caption && clip.intersects (row.bounds.expanded (2)))
        {
            g.setFont (juce::Font (row.fontHeight));
            // With the last argument true, text wider than its bounds ends in an ellipsis.
            g.drawText (row.text, row.bounds, row.justification, true);
        }
}

void TablePanel::refreshDisplays()
{
    for (auto& p : placed)
        if (p.row->kind == PanelChild::led)
            static_cast<Led&> (*p.component).updateLevel (displayLevel (p.row->index));
}

float TablePanel::displayLevel (int index) const
{
    // An index past the registered displays, or a null entry, reads 0. For example, led(3) on a
    // panel with two displays stays dark.
    if (! juce::isPositiveAndBelow (index, (int) displays.size()) || displays[(size_t) index] == nullptr)
        return 0.0f;
    // A relaxed load is enough because each light needs only the latest value, with no ordering
    // against other data.
    return displays[(size_t) index]->load (std::memory_order_relaxed);
}

void TablePanel::followParameter (const juce::String& suffix, std::function<void (float)> changed)
{
    // A missing parameter attaches nothing, and the callback is never called.
    auto* parameter = tree.getParameter (key + suffix);
    if (parameter == nullptr)
        return;
    followers.push_back (std::make_unique<juce::ParameterAttachment> (*parameter, std::move (changed)));
    // The callback runs at once with the current value. The attachment, stored in followers, keeps
    // calling it until the panel is destroyed.
    followers.back()->sendInitialUpdate();
}

} // namespace tulvex
