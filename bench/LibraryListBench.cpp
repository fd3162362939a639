// Building the library list from disk (144 factory rows, 500 saved patches in ten collections,
// 200 full-size favorite snapshots) and one search keystroke over the built list, then the same
// through the browser window: opening it, and one keystroke in its search field (which re-reads
// the favorites, as the browser does on every filtering pass). They report, they do not fail.

#include "engine/TulvexProcessor.h"
#include "library/Favorites.h"
#include "library/PatchBrowser.h"
#include "library/PatchFilter.h"
#include "library/PatchList.h"

#include <benchmark/benchmark.h>

namespace
{

// A library in a temporary folder, made once per process and removed at exit.
struct BenchLibrary
{
    BenchLibrary()
    {
        root = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("tulvex-bench-" + juce::Uuid().toString());
        // The browser reads the library of the Documents folder under HOME.
        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        patches = root.getChildFile ("Documents/VORN 480-Q/Patches");
        const juce::String saved ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS patchName=\"x\"/>\r\n");
        for (int i = 0; i < 500; ++i)
        {
            const auto file = patches.getChildFile ("Collection " + juce::String (i % 10))
                                  .getChildFile ("Patch " + juce::String (i) + ".q480q");
            file.getParentDirectory().createDirectory();
            file.replaceWithText (saved);
        }

        // Favorites are whole patches: each one parsed on every build.
        TulvexProcessor processor;
        const auto state = processor.createStateXml();
        for (int i = 0; i < 200; ++i)
        {
            juce::XmlElement patch (*state);
            if (auto* param = patch.getChildByName ("PARAM"))
                param->setAttribute ("value", i * 0.001);
            tulvex::writeFavorite (patches.getSiblingFile ("Patch Archive"), patch, "Favorite " + juce::String (i), {});
        }
    }
    ~BenchLibrary() { root.deleteRecursively(); }

    juce::File root, patches;
};

BenchLibrary& library()
{
    static BenchLibrary instance;
    return instance;
}

void BM_BuildPatchList (benchmark::State& state)
{
    const auto& patches = library().patches;
    size_t rows = 0;
    for (auto _ : state)
    {
        const auto list = tulvex::buildPatchList (patches);
        rows = list.size();
        benchmark::DoNotOptimize (list.data());
    }
    state.counters["rows"] = (double) rows;
}
BENCHMARK (BM_BuildPatchList)->Unit (benchmark::kMillisecond);

void BM_SearchKeystroke (benchmark::State& state)
{
    const auto list = tulvex::buildPatchList (library().patches);
    size_t passed = 0;
    for (auto _ : state)
    {
        const auto result =
            tulvex::filterPatchList (list, tulvex::collectionIds::allPatches, {}, "pad bass", "factory:3");
        passed = result.rows.size();
        benchmark::DoNotOptimize (result.rows.data());
    }
    state.counters["rows"] = (double) list.size();
    state.counters["passed"] = (double) passed;
}
BENCHMARK (BM_SearchKeystroke)->Unit (benchmark::kMicrosecond);

// A browser on the bench library whose callbacks do nothing.
std::unique_ptr<tulvex::PatchBrowser> openBrowser()
{
    library();
    return std::make_unique<tulvex::PatchBrowser> (
        "factory:3", "All patches", "Name", true, [] (const vorn::PatchEntry&) { return true; },
        [] (juce::String, juce::String) { return juce::File(); }, [] (bool) {},
        [] (const vorn::PatchEntry&) { return true; });
}

void BM_OpenBrowser (benchmark::State& state)
{
    library();
    for (auto _ : state)
    {
        auto browser = openBrowser();
        benchmark::DoNotOptimize (browser.get());
    }
}
BENCHMARK (BM_OpenBrowser)->Unit (benchmark::kMillisecond);

void BM_BrowserKeystroke (benchmark::State& state)
{
    auto browser = openBrowser();
    const juce::String words[] = { "p", "pa", "pad", "pad b" };
    int next = 0;
    for (auto _ : state)
    {
        browser->searchField.setText (words[next++ % 4], false);
        browser->applyFilters();
    }
    state.counters["rows"] = (double) browser->entries.size();
}
BENCHMARK (BM_BrowserKeystroke)->Unit (benchmark::kMillisecond);

} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
