// Renders the editor off-screen into PNG files for people to look at: the default patch and a
// few factory programs at zoom 1. Needs an X display large enough for the whole rack (the
// screenshot script starts one).
//
//   vantorix-screenshot <output folder> [factory program index ...]

#include "editor/TulvexEditor.h"
#include "library/FactoryPatch.h"

#include <iostream>

namespace
{
bool writeSnapshot (TulvexProcessor& processor, const juce::File& file)
{
    processor.parameters.state.setProperty ("zoom", 1.0, nullptr);
    TulvexEditor editor (processor);
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);

    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    const auto written = stream.openedOk() && png.writeImageToStream (image, stream);
    std::cout << (written ? "wrote " : "could not write ") << file.getFullPathName() << " (" << image.getWidth()
              << " x " << image.getHeight() << ")\n";
    return written;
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
