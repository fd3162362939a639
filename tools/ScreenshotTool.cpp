// Renders the editor off-screen into PNG files for people to look at: the default patch and a
// few factory programs at zoom 1, and each module panel alone (panel-<type>.png). Needs an X
// display large enough for the whole rack (the screenshot script starts one).
//
//   vantorix-screenshot <output folder> [factory program index ...]

#include "editor/ModuleCatalogue.h"
#include "editor/TulvexEditor.h"
#include "panels/TablePanel.h"
#include "library/FactoryPatch.h"

#include <iostream>

namespace
{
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
    processor.parameters.state.setProperty ("zoom", 1.0, nullptr);
    TulvexEditor editor (processor);
    return writeImage (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), file);
}

// Each module type that has a panel of its own, racked alone at zoom 1, its panel cut out of
// the editor so it wears the editor's look.
bool writePanelSnapshots (const juce::File& folder)
{
    bool ok = true;
    for (const auto& row : tulvex::moduleCatalogue)
    {
        TulvexProcessor processor;
        const auto key = tulvex::catalogueInstanceKey (row, 0);
        auto cabinet = processor.parameters.state.getOrCreateChildWithName ("CABINET", nullptr);
        cabinet.setProperty ("size", 4, nullptr);
        cabinet.setProperty ("modules", key + "@0", nullptr);
        processor.parameters.state.setProperty ("zoom", 1.0, nullptr);
        TulvexEditor editor (processor);
        auto* record = editor.findRecord (key);
        auto* panel = record != nullptr ? dynamic_cast<tulvex::TablePanel*> (record->panel.get()) : nullptr;
        if (panel == nullptr)
            continue;
        ok = writeImage (panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f),
                         folder.getChildFile ("panel-" + juce::String (row.type) + ".png"))
             && ok;
    }
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: vantorix-screenshot <output folder> [factory program index ...]\n";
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
