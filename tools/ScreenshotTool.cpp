// Renders the editor off-screen into PNG files for people to look at: the default patch and a
// few factory programs at zoom 1, each module panel alone (panel-<type>.png, the Flight
// Computer's drawer panel as panel-prg.png) and every type racked together. Needs an X display
// large enough for the whole rack (the screenshot script starts one).
//
//   vantorix-screenshot <output folder> [factory program index ...]

#include "editor/ModuleCatalogue.h"
#include "editor/TulvexEditor.h"
#include "panels/PanelBase.h"
#include "engine/RackEntry.h"
#include "library/FactoryPatch.h"

#include <iostream>

namespace
{
constexpr const char* usage = "usage: vantorix-screenshot <output folder> [factory program index ...]\n";

// An editor opened on a state not yet marked opened rolls a first-open Random patch over the
// rack; every snapshot here is of the rack it prepared.
void markOpened (TulvexProcessor& processor)
{
    processor.parameters.state.setProperty ("opened", true, nullptr);
}

// The modules the editor really shows, as the rack state lists them.
void reportRack (TulvexProcessor& processor, const juce::File& file)
{
    std::cout << "rack " << file.getFileName() << ": "
              << processor.parameters.state.getChildWithName ("CABINET").getProperty ("modules").toString() << "\n";
}

bool writeImage (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    const auto written = stream.openedOk() && png.writeImageToStream (image, stream);
    std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << " (" << image.getWidth()
              << " x " << image.getHeight() << ")\n";
    return written;
}

bool writeSnapshot (TulvexProcessor& processor, const juce::File& file)
{
    markOpened (processor);
    processor.parameters.state.setProperty ("zoom", 1.0, nullptr);
    TulvexEditor editor (processor);
    reportRack (processor, file);
    return writeImage (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), file);
}

// Each module type racked alone at zoom 1, its panel cut out of the editor so it wears the
// editor's look; then the Flight Computer's panel from the editor's drawer.
bool writePanelSnapshots (const juce::File& folder)
{
    bool ok = true;
    for (const auto& row : tulvex::moduleCatalogue)
    {
        TulvexProcessor processor;
        markOpened (processor);
        const auto key = tulvex::catalogueInstanceKey (row, 0);
        auto cabinet = processor.parameters.state.getOrCreateChildWithName ("CABINET", nullptr);
        cabinet.setProperty ("size", 4, nullptr);
        cabinet.setProperty ("modules", key + "@0", nullptr);
        processor.parameters.state.setProperty ("zoom", 1.0, nullptr);
        TulvexEditor editor (processor);
        const auto file = folder.getChildFile ("panel-" + juce::String (row.type) + ".png");
        auto* record = editor.findRecord (key);
        auto* panel = record != nullptr ? record->panel.get() : nullptr;
        if (panel == nullptr || ! panel->isVisible())
        {
            std::cerr << "the rack did not show " << key << ", so " << file.getFileName() << " was not written\n";
            ok = false;
            continue;
        }
        ok = writeImage (panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f), file) && ok;
    }

    TulvexProcessor processor;
    markOpened (processor);
    TulvexEditor editor (processor);
    const auto file = folder.getChildFile ("panel-prg.png");
    if (auto* panel = editor.computerPanel.get())
        ok = writeImage (panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f), file) && ok;
    else
    {
        std::cerr << "the editor has no Flight Computer panel, so " << file.getFileName() << " was not written\n";
        ok = false;
    }
    return ok;
}
// Every module type racked at zoom 1, in catalogue order. The 23 types take 30 spaces, more than
// the largest case holds, so they fill as many 24-space racks as they need (all-types-N.png).
bool writeEveryTypeRacks (const juce::File& folder)
{
    bool ok = true;
    std::vector<juce::StringArray> racks (1);
    int slot = 0;
    for (const auto& row : tulvex::moduleCatalogue)
    {
        while (! tulvex::fitsInRow (slot, row.width) && slot < tulvex::largestRackSize)
            ++slot;
        if (slot + row.width > tulvex::largestRackSize)
        {
            racks.emplace_back();
            slot = 0;
        }
        racks.back().add (tulvex::catalogueInstanceKey (row, 0) + "@" + juce::String (slot));
        slot += row.width;
    }
    for (size_t r = 0; r < racks.size(); ++r)
    {
        TulvexProcessor processor;
        auto cabinet = processor.parameters.state.getOrCreateChildWithName ("CABINET", nullptr);
        cabinet.setProperty ("size", tulvex::largestRackSize, nullptr);
        cabinet.setProperty ("modules", racks[r].joinIntoString (","), nullptr);
        ok = writeSnapshot (processor, folder.getChildFile ("all-types-" + juce::String ((int) r + 1) + ".png")) && ok;
    }
    return ok;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << usage;
        return 2;
    }
    const juce::String first (argv[1]);
    if (first == "--help" || first == "-h")
    {
        std::cout << usage;
        return 0;
    }
    if (first.startsWith ("-"))
    {
        std::cerr << "unknown option " << first << "\n" << usage;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    bool ok = true;
    {
        TulvexProcessor processor;
        ok = writeSnapshot (processor, folder.getChildFile ("default.png")) && ok;
    }
    ok = writePanelSnapshots (folder) && ok;
    ok = writeEveryTypeRacks (folder) && ok;

    const auto& factory = tulvex::factoryPatches();
    for (int i = 2; i < argc; ++i)
    {
        const auto index = juce::String (argv[i]).getIntValue();
        if (! juce::isPositiveAndBelow (index, (int) factory.size()))
        {
            std::cerr << "no factory program " << argv[i] << "\n";
            ok = false;
            continue;
        }
        TulvexProcessor processor;
        processor.loadFactoryPatch (index);
        const auto name = juce::File::createLegalFileName (factory[(size_t) index].name).replaceCharacter (' ', '-');
        ok = writeSnapshot (processor, folder.getChildFile ("factory-" + juce::String (index) + "-" + name + ".png"))
             && ok;
    }
    return ok ? 0 : 1;
}
