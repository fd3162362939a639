// The overlay's cable list: the cables stacked on one jack, offered to choose which one to move
// or to inspect them one by one and set their colour, with its paging and cycling.

#include "editor/CableOverlay.h"

#include "panels/LookColours.h"

namespace tulvex
{

// Linear search by ends, not by position in views, so a row still finds its cable after the views
// are rebuilt; the pointer points into views and is only good until they change, and null means
// the cable is gone.
const CableView* CableOverlay::viewOf (const Cable& cable) const
{
    for (const auto& view : views)
        if (view.cable.sameEnds (cable))
            return &view;
    return nullptr;
}

// Without a visibleArea callback the whole component counts as visible; either way an 8-pixel
// margin is kept on each side.
juce::Rectangle<float> CableOverlay::usableArea() const
{
    const auto bounds = getLocalBounds().toFloat();
    const auto visible = visibleArea != nullptr ? visibleArea() : bounds;
    return visible.getIntersection (bounds).reduced (8.0f);
}

// The popup goes 16 pixels right of and below the anchor, flipping to the left only when it would
// run past the right edge, and is then clamped inside the usable area. Example: usable x 8 to 392,
// anchor x 300, w 430 is first cut to 384; 300+16+384 passes 392, so x = 300-384-16 = -100,
// clamped up to 8. The jmax keeps the upper clamp bound from falling below the lower one.
juce::Rectangle<float> CableOverlay::placePopup (juce::Point<float> anchor, float w, float h) const
{
    const auto usable = usableArea();
    w = juce::jmin (w, usable.getWidth());
    h = juce::jmin (h, usable.getHeight());
    auto x = anchor.x + 16.0f + w <= usable.getRight() ? anchor.x + 16.0f : anchor.x - w - 16.0f;
    auto y = anchor.y + 16.0f;
    x = juce::jlimit (usable.getX(), juce::jmax (usable.getX(), usable.getRight() - w), x);
    y = juce::jlimit (usable.getY(), juce::jmax (usable.getY(), usable.getBottom() - h), y);
    return { x, y, w, h };
}

// The first block exists only in flowMode 2 outside chooser mode, sized as usable height less 184
// and clamped to 0..110; the 58-pixel block also needs the list to be at the destination end; the
// 28-pixel footer appears in every mode but chooser mode.
CableOverlay::ListBlocks CableOverlay::listBlocks() const
{
    const auto detailed = flowMode == 2 && ! chooserMode;
    return { detailed ? juce::jlimit (0.0f, 110.0f, usableArea().getHeight() - 184.0f) : 0.0f,
             detailed && ! listAtSource ? 58.0f : 0.0f, chooserMode ? 0.0f : 28.0f };
}

// Room is what remains after 60 pixels of header and padding plus the blocks, at 38 pixels a row,
// held to 1..6 rows. Example: usable height 200, flowMode 0, not chooser: 200-28-60 = 112,
// floor(112/38) = 2 rows.
int CableOverlay::rowsPerPage() const
{
    const auto blocks = listBlocks();
    const auto room = usableArea().getHeight() - blocks.combined - blocks.detail - blocks.footer - 60.0f;
    return juce::jlimit (1, 6, (int) std::floor (room / 38.0f));
}

// Rows left from the start of the current page, capped at one page; zero if page lies past the
// end. Example: 8 rows, 6 per page, page 1 gives 2.
int CableOverlay::rowsOnPage() const
{
    return juce::jmax (0, juce::jmin ((int) rows.size() - rowsPerPage() * page, rowsPerPage()));
}

int CableOverlay::pageCount() const
{
    // Rounded-up division. Example: 7 rows at 6 per page gives 2 pages.
    return rows.empty() ? 0 : ((int) rows.size() - 1) / rowsPerPage() + 1;
}

juce::Rectangle<float> CableOverlay::listRect() const
{
    const auto blocks = listBlocks();
    // The height follows the rows on the current page, so a short last page gives a shorter popup.
    return placePopup (listAnchor, 430.0f,
                       60.0f + blocks.combined + 38.0f * (float) rowsOnPage() + blocks.footer + blocks.detail);
}

juce::Rectangle<float> CableOverlay::swatchBox (juce::Rectangle<float> popup, int index, bool inList)
{
    // One sixth of the width left after 72 pixels, held to 12..30. Example: width 430 gives 358/6
    // = 59, cut to 30, so each box is 26 wide.
    const auto c = (float) juce::jlimit (12, 30, (int) ((popup.getWidth() - 72.0f) / 6.0f));
    // In the list the swatches sit 52 pixels above the bottom, above the 28-pixel footer.
    return { popup.getX() + 66.0f + (float) index * c, popup.getBottom() - (inList ? 52.0f : 24.0f), c - 4.0f, 20.0f };
}

void CableOverlay::openCableList (const std::vector<CableView>& stacked, juce::Point<float> anchor, bool chooser)
{
    selected = { -1, -1, -1, -1, -1 };
    cycling = false;
    cycleTime = 0.0f;
    // The anchor is the press on the stacked plugs, so the nearer end of any row is the pressed one.
    listAtSource = ! stacked.empty()
                   && anchor.getDistanceFrom (stacked.front().start) <= anchor.getDistanceFrom (stacked.front().end);
    listAnchor = anchor;
    chooserMode = chooser;
    page = 0;
    rows.clear();
    // Rows keep cables rather than views, so the list outlives a rebuild of views; each row is
    // looked up again through viewOf.
    for (const auto& view : stacked)
        rows.push_back (view.cable);
    repaint();
}

void CableOverlay::closeCableList()
{
    rows.clear();
    chooserMode = false;
    cycling = false;
    cycleTime = 0.0f;
    repaint();
}

void CableOverlay::cancelGesture()
{
    // Stopping the timer keeps a pending chooser from opening after the cancel.
    stopTimer();
    pendingChooser = carrying = pressArmed = false;
    if (chooserMode)
        closeCableList();
    if (onCancel != nullptr)
        onCancel();
}

void CableOverlay::selectRow (int index)
{
    if (! juce::isPositiveAndBelow (index, (int) rows.size()))
        return;
    // Copied by value: closeCableList in the chooser branch clears rows, which a reference would
    // leave dangling.
    const auto cable = rows[(size_t) index];
    const auto* view = viewOf (cable);
    if (view == nullptr)
    {
        selected = { -1, -1, -1, -1, -1 };
    }
    else if (chooserMode)
    {
        // The chosen plug on the pressed jack follows the mouse until the next click.
        selected = cable;
        const auto atSource = listAnchor.getDistanceFrom (view->start) <= listAnchor.getDistanceFrom (view->end);
        closeCableList();
        carrying = true;
        // The chooser branch returns before onSelectionChanged, so moving a plug does not report a
        // selection.
        if (onPlugDragStart != nullptr)
            onPlugDragStart (cable, atSource);
        repaint();
        return;
    }
    else if (! selected.sameEnds (cable))
    {
        selected = cable;
        cycling = false;
        readoutAtDestination = false;
        // A newly chosen cable whose source plug lies off screen is panned to at once.
        if (! usableArea().contains (view->start))
            showEnd (true);
    }
    else if (! cycling)
    {
        showEnd (true);
    }
    else
    {
        // A click on the selected row while cycling only stops the cycle.
        cycling = false;
    }
    if (onSelectionChanged != nullptr)
        onSelectionChanged (selected);
    repaint();
}

void CableOverlay::showEnd (bool atSource)
{
    const auto* view = viewOf (selected);
    if (view == nullptr)
        return;
    readoutAtDestination = ! atSource;
    // Moving the anchor makes the list or readout follow the end being shown.
    listAnchor = atSource ? view->start : view->end;
    cycling = false;
    if (panToEnd != nullptr)
        panToEnd (selected, atSource);
    repaint();
}

void CableOverlay::advanceInspector (float seconds)
{
    if (flowMode == 0)
        cycling = false;

    const auto gone = [this] (const Cable& c) { return viewOf (c) == nullptr; };
    // If the selection or any listed cable has left views, the list and selection are dropped
    // together rather than showing rows with no view.
    if ((hasSelection() && gone (selected)) || std::any_of (rows.begin(), rows.end(), gone))
    {
        selected = { -1, -1, -1, -1, -1 };
        closeCableList();
        return;
    }
    if (rows.empty())
        return;

    // The page is clamped again because rowsPerPage changes with the usable area.
    page = juce::jlimit (0, ((int) rows.size() - 1) / rowsPerPage(), page);
    if (! cycling)
        return;
    cycleTime += seconds;
    if (cycleTime < 2.0f)
        return;
    // fmod keeps the remainder, so one long frame advances only one row. Example: 1.9 + 0.5 = 2.4
    // advances once and leaves 0.4.
    cycleTime = std::fmod (cycleTime, 2.0f);
    // If the selection is not among the rows, next stays 0 and the cycle restarts at the first
    // row.
    int next = 0;
    for (int i = 0; i < (int) rows.size(); ++i)
        if (rows[(size_t) i].sameEnds (selected))
            next = (i + 1) % (int) rows.size();
    selected = rows[(size_t) next];
    page = next / rowsPerPage();
    if (onSelectionChanged != nullptr)
        onSelectionChanged (selected);
    repaint();
}

bool CableOverlay::listPressed (juce::Point<float> position)
{
    const auto box = listRect();
    if (! box.contains (position))
    {
        // A press outside the list is still consumed: it closes the list and deselects.
        selected = { -1, -1, -1, -1, -1 };
        closeCableList();
        return true;
    }

    if (position.y >= box.getY() + 32.0f)
    {
        // Rows begin 32 pixels below the top, 38 pixels each. Example: a press 110 pixels down
        // gives (110-32)/38 = 2. A row index past the page falls through to the footer test.
        const auto row = (int) ((position.y - box.getY() - 32.0f) / 38.0f);
        if (row < rowsOnPage())
        {
            selectRow (row + rowsPerPage() * page);
            return true;
        }
    }
    if (position.y >= box.getBottom() - 28.0f)
    {
        // The right 70 pixels of the footer page forward, wrapping to the first page; elsewhere
        // the footer toggles cycling, which picks the first row when nothing is selected.
        if (position.x >= box.getRight() - 70.0f && pageCount() > 1)
            page = (page + 1) % pageCount();
        else if (! chooserMode && flowMode != 0)
        {
            cycling = ! cycling;
            cycleTime = 0.0f;
            if (cycling && ! hasSelection())
                selected = rows.front();
        }
        repaint();
    }
    return true;
}

void CableOverlay::paintEndHeader (juce::Graphics& g, juce::Rectangle<float> popup)
{
    // The left half names the source end and the right half the destination; mouseDown calls
    // showEnd with true for a press in the top 28 pixels left of the popup's centre.
    const juce::Rectangle<float> strip (popup.getX() + 8.0f, popup.getY() + 8.0f, popup.getWidth() - 16.0f, 20.0f);
    g.setFont (juce::Font (11.0f));
    g.setColour (lookColours.ink);
    g.drawText (juce::String::fromUTF8 ("OUT \xc2\xb7 sends \xe2\x86\x97 Click to pan"),
                strip.withWidth (strip.getWidth() / 2.0f), juce::Justification::centredLeft, true);
    g.drawText (juce::String::fromUTF8 ("IN \xc2\xb7 receives \xe2\x86\x97"),
                strip.withTrimmedLeft (strip.getWidth() / 2.0f), juce::Justification::centredRight, true);
}

void CableOverlay::paintSwatches (juce::Graphics& g, juce::Rectangle<float> popup, bool inList)
{
    const auto first = swatchBox (popup, 0, inList);
    g.setFont (juce::Font (11.0f));
    g.setColour (lookColours.ink);
    g.drawText ("Colour", juce::Rectangle<float> (popup.getX() + 8.0f, first.getY(), 52.0f, 20.0f),
                juce::Justification::centredLeft, true);
    // The slot comes from the live view's cable when it exists, so a colour set through onColour
    // shows without reselecting.
    const auto current = cableColourSlot (viewOf (selected) != nullptr ? viewOf (selected)->cable : selected);
    for (int i = 0; i < 6; ++i)
    {
        const auto box = swatchBox (popup, i, inList);
        g.setColour (lookColours.cableColours[(size_t) i]);
        g.fillRoundedRectangle (box.getX() + 2.0f, box.getY() + 2.0f, box.getWidth() - 8.0f, 16.0f, 3.0f);
        if (i == current)
        {
            g.setColour (lookColours.ink);
            g.drawRoundedRectangle (box, 3.0f, 1.5f);
        }
    }
}

void CableOverlay::paintCableList (juce::Graphics& g)
{
    if (rows.empty())
        return;
    const auto box = listRect();
    g.setColour (lookColours.faceMiddle.withAlpha (0.98f));
    g.fillRoundedRectangle (box, 6.0f);
    g.setColour (lookColours.ink);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    g.setFont (juce::Font (12.0f));

    const auto withSelection = hasSelection() && ! chooserMode;
    if (withSelection)
        paintEndHeader (g, box);
    else
        g.drawText (listTitle(),
                    juce::Rectangle<float> (box.getX() + 8.0f, box.getY() + 8.0f, box.getWidth() - 16.0f, 20.0f),
                    juce::Justification::centredLeft, true);

    const auto rowWidth = box.getWidth() - 12.0f;
    for (int k = 0; k < rowsOnPage(); ++k)
    {
        const auto& cable = rows[(size_t) (k + rowsPerPage() * page)];
        const auto* view = viewOf (cable);
        const auto top = box.getY() + 34.0f + 38.0f * (float) k;
        // A row whose cable has no view is drawn in dim ink with an empty label.
        const auto colour = view != nullptr ? view->colour : lookColours.dimInk;
        const auto isSelected = cable.sameEnds (selected);
        if (isSelected)
        {
            g.setColour (colour.withAlpha (0.25f));
            g.fillRoundedRectangle (box.getX() + 6.0f, top, rowWidth, 32.0f, 3.0f);
        }
        g.setColour (colour);
        g.fillEllipse (box.getX() + 8.0f, top + 10.0f, 10.0f, 10.0f);
        g.setColour (lookColours.ink);
        const auto label = (view != nullptr ? view->label : juce::String())
                           + (isSelected ? juce::String::fromUTF8 (" \xc2\xb7 click again to find source") : "");
        g.drawFittedText (label,
                          juce::Rectangle<float> (box.getX() + 26.0f, top, rowWidth - 116.0f, 32.0f).toNearestInt(),
                          juce::Justification::centredLeft, 2);
        if (flowMode != 0 && view != nullptr)
            drawTrace (g, sourceTraceValues (*view), rowTrace (k), colour.brighter (0.4f), 1.5f);
    }

    paintListSignals (g, box);
    // Swatches share the row area's bottom with the footer, matching the 52-pixel offset in
    // swatchBox.
    if (withSelection)
        paintSwatches (g, box, true);

    {
        const juce::Rectangle<float> footer (box.getX() + 8.0f, box.getBottom() - 26.0f, box.getWidth() - 16.0f, 24.0f);
        g.setColour (lookColours.ink);
        g.drawText (footerText(), footer, juce::Justification::centredLeft, true);
        if (showsNext())
            g.drawText ("Next >", footer, juce::Justification::centredRight, true);
    }
}

} // namespace tulvex
