// Patching hints: the drop targets of a dragged cable end, the suggested destinations from the
// patching rules, and the hint card that explains them.

#include "editor/CableDrawing.h"
#include "editor/TulvexEditor.h"
#include "engine/PatchSuggestions.h"
#include "panels/LookColours.h"

#include <algorithm>

// Clears both the drop targets and the suggestions first, so each call rebuilds them from scratch;
// with no drag in progress both stay empty.
void TulvexEditor::buildDropTargets()
{
    auto& overlay = cableOverlay;
    overlay.dropTargets.clear();
    overlay.suggestions.clear();
    if (dragOrigin == nullptr)
        return;

    // A moved cable end is judged against the end that stays put, and the new end must be the same
    // kind of jack as the one picked up. A new cable starts from the origin, and its other end
    // must be the opposite kind.
    auto& anchor = movingExisting && dragFixed != nullptr ? *dragFixed : *dragOrigin;
    const bool wantOutput = movingExisting ? dragOrigin->isOutput != 0 : dragOrigin->isOutput == 0;
    const auto cables = processorRef.copyCables();

    std::vector<tulvex::JackRef> candidates;
    std::vector<tulvex::Jack*> candidateJacks;
    for (auto* jack : jacks)
    {
        // Only jacks of the wanted direction that are shown on screen become drop targets and
        // candidates.
        if ((jack->isOutput != 0) != wantOutput || ! isJackShown (*jack))
            continue;
        // Orients the trial cable so that its source is always the output side, whichever end the
        // candidate is.
        auto& source = jack->isOutput != 0 ? *jack : anchor;
        auto& destination = jack->isOutput != 0 ? anchor : *jack;
        const tulvex::Cable cable { source.moduleIndex, source.jackIndex, destination.moduleIndex,
                                    destination.jackIndex, -1 };
        // A cable with the same ends counts as a duplicate. The cable being moved is the
        // exception, so dropping it back where it was stays valid.
        const bool exists = std::any_of (cables.begin(), cables.end(), [&] (const tulvex::Cable& c) {
            return c.sameEnds (cable) && ! (movingExisting && c.sameEnds (movedCable));
        });
        // Invalid jacks still get a target, marked not valid, so the overlay can show them as
        // refused. The suggested flag is set later.
        overlay.dropTargets.push_back (
            { plugPointOf (*jack), processorRef.graph.isValidCable (cable) && ! exists, false });
        // `candidates` and `candidateJacks` grow together, so an index into one names the same
        // jack in the other.
        candidates.push_back ({ jack->moduleIndex, jack->jackIndex, jack->isOutput == 0 });
        candidateJacks.push_back (jack);
    }

    // Drop targets are kept even when hints are off; only the suggestions depend on
    // `shouldShowHints`.
    if (! shouldShowHints())
        return;

    const tulvex::JackRef anchorRef { anchor.moduleIndex, anchor.jackIndex, anchor.isOutput == 0 };
    const auto results = tulvex::suggestPatches (
        processorRef.graph, [this] (int index) { return processorRef.moduleKeyForIndex (index); }, anchorRef,
        candidates, 3);
    for (const auto& result : results)
    {
        for (size_t i = 0; i < candidates.size(); ++i)
        {
            // Results are matched back to a candidate by module and port only. The first match
            // wins, so one result yields at most one suggestion.
            if (candidates[i].module != result.module || candidates[i].port != result.port)
                continue;
            auto& jack = *candidateJacks[i];
            const auto position = plugPointOf (jack);
            const auto key = processorRef.moduleKeyForIndex (jack.moduleIndex);
            const auto* record = findRecord (key);
            // Uses the module key as the panel title when no record is found for it.
            const auto panelTitle = record != nullptr ? record->title : key;
            overlay.suggestions.push_back ({ position, panelTitle + " " + jack.label, result.text });
            // Drop targets are found by position, not index. Every target within half a pixel of
            // the suggested plug point is flagged.
            for (auto& target : overlay.dropTargets)
                if (target.position.getDistanceFrom (position) <= 0.5f)
                    target.suggested = true;
            break;
        }
    }
}

namespace tulvex
{

juce::Rectangle<float> CableOverlay::hintCardRect()
{
    const auto area = usableArea().reduced (6.0f);
    // Returns an empty rectangle when the usable area is under 240 x 120. Above that, the card is
    // capped at 520 x 204.
    if (area.getWidth() < 240.0f || area.getHeight() < 120.0f)
        return {};
    const auto w = std::min (area.getWidth(), 520.0f), h = std::min (area.getHeight(), 204.0f);
    // The candidate corners are tried in this order of index: bottom-left, bottom-right, top-left,
    // top-right.
    const juce::Rectangle<float> places[] {
        { area.getX(), area.getBottom() - h, w, h },
        { area.getRight() - w, area.getBottom() - h, w, h },
        { area.getX(), area.getY(), w, h },
        { area.getRight() - w, area.getY(), w, h },
    };

    // The dragged cable sampled along its length, neighbour pairs as boxes grown by 4 px.
    const auto path = cablePath (dragAnchor, dragEnd, (float) getHeight());
    const auto length = path.getLength();
    std::vector<juce::Rectangle<float>> segments;
    auto previous = path.getPointAlongPath (0.0f);
    // Takes 97 samples, from 0 to the full length, giving 96 neighbour boxes.
    for (int i = 1; i < 97; ++i)
    {
        const auto next = path.getPointAlongPath (length * (float) i / 96.0f);
        segments.push_back (juce::Rectangle<float> (previous, next).expanded (4.0f));
        previous = next;
    }

    for (int k = 0; k < 4; ++k)
    {
        // Starts from the corner chosen last time, so the card stays put while it still fits. It
        // moves only when the cable or the dragged end comes within 24 px of it.
        const int index = (hintCorner + k) % 4;
        const auto grown = places[index].expanded (24.0f);
        if (grown.contains (dragEnd)
            || std::any_of (segments.begin(), segments.end(), [&] (const auto& box) { return box.intersects (grown); }))
            continue;
        hintCorner = index;
        return places[index];
    }
    // All four corners are blocked, so there is no card this time; `drawHintCard` then draws
    // nothing.
    return {};
}

void CableOverlay::drawHintCard (juce::Graphics& g)
{
    if (suggestions.empty())
        return;
    const auto card = hintCardRect();
    if (card.isEmpty())
        return;

    g.setColour (juce::Colour (0xff15151a).withAlpha (0.92f));
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (lookColours.accent.withAlpha (0.8f));
    g.drawRoundedRectangle (card, 6.0f, 1.4f);

    const auto x = card.getX(), y = card.getY(), w = card.getWidth(), h = card.getHeight();
    g.setColour (juce::Colour (0xffeeeef3));
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText ("Connect OUT (sends) to IN (receives)",
                juce::Rectangle<float> (x + 12.0f, y + 12.0f, w - 24.0f, std::min (h - 24.0f, 18.0f)),
                juce::Justification::centredLeft);

    // Rows start 26 px below the card's inner top, or less on a short card.
    auto top = y + 12.0f + std::min (h - 24.0f, 26.0f);
    for (const auto& suggestion : suggestions)
    {
        // Each row takes up to 50 px. On a 204 px card, rows start 38 px down, so three full rows
        // fit and a fourth would get 16 px.
        const auto rowHeight = std::min (card.getBottom() - top, 50.0f);
        if (rowHeight <= 0.0f)
            break;
        g.setColour (dragColour);
        // The dot marks the suggested jack itself, at its plug point on the rack, not inside the
        // card.
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (suggestion.position));

        g.setColour (juce::Colour (0xffeeeef3));
        const auto titleHeight = std::min (rowHeight, 15.0f);
        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.drawText (suggestion.title, juce::Rectangle<float> (x + 12.0f, top, w - 24.0f, titleHeight),
                    juce::Justification::centredLeft, true);
        g.setFont (juce::Font (10.5f));
        // The explanation fills the row below the title, wrapped to at most two lines.
        g.drawFittedText (
            suggestion.text,
            juce::Rectangle<float> (x + 12.0f, top + titleHeight + 2.0f, w - 24.0f, rowHeight - titleHeight - 4.0f)
                .toNearestInt(),
            juce::Justification::topLeft, 2);
        top += rowHeight;
    }
}

} // namespace tulvex
