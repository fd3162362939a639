// The module drawer: tiles for the module types still free to add and for modules that do not
// fit the rack, and the drag that adds, moves or removes a module.

#include "editor/TulvexEditor.h"

// Rebuilds every tile from scratch. An unracked module gets a tile described by its own key. A
// type with a free instance gets a single tile described as "type:" plus the type. Racked modules
// and further free instances of an offered type get none.
void TulvexEditor::rebuildDrawer (const juce::StringArray& unrackedKeys)
{
    shelfTiles.clear();
    moduleDrawerContent.removeAllChildren();

    const auto rackKeys = processorRef.getRackModuleKeys();
    juce::StringArray offeredTypes;
    for (const auto& record : modules)
    {
        juce::String description, caption;
        // The unracked test comes first, so an unracked module is never taken as its type's free
        // instance.
        if (unrackedKeys.contains (record.key))
        {
            description = record.key;
            caption = record.subtitle + "  (unracked)";
        }
        else if (! rackKeys.contains (record.key) && ! offeredTypes.contains (record.type))
        {
            // The first free instance stands for its type.
            offeredTypes.add (record.type);
            description = "type:" + record.type;
            caption = record.subtitle;
        }
        else
        {
            continue;
        }

        auto tile = std::make_unique<tulvex::ShelfTile>();
        tile->description = description;
        tile->title = record.title;
        tile->caption = caption;
        // Tiles stack 98 pixels apart in the order of the records.
        tile->setTopLeftPosition (6, 98 * (int) shelfTiles.size());
        tile->onDrag = [this, description, title = record.title] (tulvex::ShelfTile&, int phase,
                                                                  juce::Point<int> screenPosition) {
            dropShelfTile (description, title, phase, screenPosition);
        };
        moduleDrawerContent.addAndMakeVisible (*tile);
        shelfTiles.push_back (std::move (tile));
    }
    // The drawer is 170 wide when open and 10 when closed, and at least 1 pixel tall even with no
    // tiles.
    moduleDrawerContent.setSize (shelfOpen ? 170 : 10, juce::jmax (1, 98 * (int) shelfTiles.size()));
}

// Phase 0 begins a drag and phase 2 ends it, and any other phase only moves the badge and target.
// The point is taken into the content's coordinates first.
void TulvexEditor::dropShelfTile (juce::String description, juce::String title, int phase,
                                  juce::Point<int> screenPosition)
{
    auto& overlay = cableOverlay;
    const auto point = content.getLocalPoint (nullptr, screenPosition.toFloat());

    if (phase == 0)
    {
        activeDragDescription = description;
        overlay.moduleDragActive = true;
        overlay.moduleDragTitle = title;
    }
    // Once a drag has begun, calls from any other tile are ignored until the drag ends.
    if (description != activeDragDescription)
        return;

    // Only the area of the old and the new badge and target is drawn again.
    const auto drawnBefore = overlay.moduleDragBadge.getUnion (overlay.moduleDropTarget);
    const auto isType = description.startsWith ("type:");
    const auto type = description.fromFirstOccurrenceOf (":", false, false);
    // A type tile takes its width from the first record of that type, and a module tile from its
    // own record; no record gives width 1.
    const ModuleRecord* record = nullptr;
    if (isType)
    {
        for (const auto& candidate : modules)
            if (candidate.type == type)
            {
                record = &candidate;
                break;
            }
    }
    else
    {
        record = findRecord (description);
    }
    const auto width = record != nullptr ? record->width : 1;
    // The badge is 150 pixels per rack space, with the pointer 75 in from its left edge, so a
    // one-space badge is centred on it.
    overlay.moduleDragBadge = { point.x - 75.0f, point.y - 40.0f, (float) width * 150.0f, 80.0f };

    const auto leftMargin = shelfOpen ? 198 : 38;
    const auto chromePoint = rackChrome.getLocalPoint (&content, point);
    // Over a drawn part of the chrome (its hitTest), there is no space to drop on, so space is -1.
    const auto overChrome = rackChrome.getLocalBounds().toFloat().contains (chromePoint)
                            && rackChrome.hitTest (juce::roundToInt (chromePoint.x), juce::roundToInt (chromePoint.y));
    const auto space =
        overChrome ? -1 : tulvex::dropSpaceAt (point, leftMargin, rackHeight, processorRef.getRackSize());

    // Above 40, below the rack, past the base width, or under the chrome's right panel (318 wide
    // when the sys panel is open, else 26) all count as outside.
    const auto outsideRack = point.y >= (float) rackHeight || point.y < 40.0f || point.x > (float) baseWidth
                             || chromePoint.y < 40.0f
                             || chromePoint.x >= (float) (rackChrome.getWidth() - (sysOpen ? 318 : 26));
    // Only a racked or unracked module can be removed, by dropping it left of the margin or
    // outside the rack; a type tile never removes anything.
    overlay.moduleDragRemoves = ! isType && (chromePoint.x < (float) leftMargin || outsideRack);
    overlay.moduleDropTarget =
        space < 0 ? juce::Rectangle<float>() : tulvex::dropTargetBounds (space, width, leftMargin);

    if (phase == 2)
    {
        const auto removes = overlay.moduleDragRemoves;
        overlay.moduleDragActive = false;
        overlay.moduleDragRemoves = false;
        overlay.moduleDragBadge = {};
        overlay.moduleDropTarget = {};
        activeDragDescription.clear();

        if (! isType && removes)
        {
            runUndoable ([this, description] { processorRef.removeModule (description); });
        }
        else if (! isType && space >= 0)
        {
            // Letting go over its own place is no move (and no undo step).
            const auto landing = (space / 6) * 6 + juce::jmin (6 - width, space % 6);
            auto stays = false;
            for (const auto& entry : processorRef.getRackEntries())
                stays = stays || (entry.key == description && entry.slot == landing);
            if (! stays)
                runUndoable ([this, description, space] { processorRef.placeModule (description, space); });
        }
        else if (isType && space >= 0)
        {
            const auto rackKeys = processorRef.getRackModuleKeys();
            // A type drop places the first free instance of that type; if none is left, nothing
            // happens.
            for (const auto& candidate : modules)
                if (candidate.type == type && ! rackKeys.contains (candidate.key))
                {
                    runUndoable ([this, key = candidate.key, space] { processorRef.placeModule (key, space); });
                    break;
                }
        }
    }
    // The old and new areas are redrawn together, grown by 4 pixels so outlines that straddle the
    // rectangles' edges are cleared too.
    overlay.repaint (drawnBefore.getUnion (overlay.moduleDragBadge.getUnion (overlay.moduleDropTarget))
                         .getSmallestIntegerContainer()
                         .expanded (4));
}
