#pragma once

#include "library/PatchEntry.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>
#include <cstdlib>

namespace tulvex::test
{

// Gives each test its own empty HOME, so the Documents folder and the library start empty and
// nothing a test writes outlives it.
class TemporaryHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const char* previous = std::getenv ("HOME"))
            previousHome = previous;
        // Test processes run side by side: the folder name must be unique across them.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("tulvex-home-" + juce::Uuid().toString());
        ASSERT_TRUE (home.createDirectory().wasOk());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        ::setenv ("HOME", previousHome.toRawUTF8(), 1);
        home.deleteRecursively();
    }

    juce::File documents() const { return home.getChildFile ("Documents"); }
    juce::File patches() const { return documents().getChildFile ("VORN 480-Q/Patches"); }
    juce::File archive() const { return documents().getChildFile ("VORN 480-Q/Patch Archive"); }

    juce::File home;
    juce::String previousHome;
};

// Writes `text` as a file, creating its folders.
inline void writeText (const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
}

// A library row backed by the file at `path`, as the browser lists it.
inline vorn::PatchEntry fileRow (const juce::String& name, const juce::String& collection, const juce::String& path)
{
    vorn::PatchEntry row;
    row.name = name;
    row.collection = collection;
    row.file = path;
    return row;
}

} // namespace tulvex::test
