#pragma once

// XML files a user's folders might hold that no reader may trust: nested far too deep, cut
// short, the wrong root, broken UTF-8, a DOCTYPE with expanding entities, far too large. Each
// carries what would get it listed (favoriteActive, a name) were it read.

#include "engine/TulvexProcessor.h"

#include <functional>
#include <string>
#include <vector>

namespace tulvex::test
{

inline std::string repeated (const std::string& text, size_t times)
{
    std::string out;
    out.reserve (text.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// A readable patch: the default rack, as a favorite snapshot and a version would carry it.
inline std::string goodPatchText (const juce::String& name)
{
    TulvexProcessor source;
    auto xml = source.createStateXml();
    xml->setAttribute ("patchName", name);
    xml->setAttribute ("favoriteActive", 1);
    return xml->toString().toStdString();
}

// The good patch with `extra` put into its root tag, right after "<PARAMS".
inline std::string patchWithRootAttributes (const std::string& extra)
{
    auto text = goodPatchText ("Hostile");
    const auto root = text.find ("<PARAMS");
    return text.insert (root + 7, " " + extra);
}

inline std::string nestedPatch (size_t levels)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<PARAMS favoriteActive=\"1\" patchName=\"Deep\" "
           "name=\"Deep\" "
           "created=\"2026-01-01T00:00:00Z\">"
           + repeated ("<a>", levels) + repeated ("</a>", levels) + "</PARAMS>\r\n";
}

// Entities that expand tenfold per level. Kept small enough that a reader that does expand them
// still finishes: what must refuse the file is the declaration itself.
inline std::string entityBomb()
{
    std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE PARAMS [\n<!ENTITY e0 \"lol\">\n";
    for (int level = 1; level <= 5; ++level)
        text += "<!ENTITY e" + std::to_string (level) + " \"" + repeated ("&e" + std::to_string (level - 1) + ";", 10)
                + "\">\n";
    text += "]>\n";
    const auto patch = patchWithRootAttributes ("name=\"&e5;\"");
    return text + patch.substr (patch.find ("<PARAMS"));
}

struct HostileKind
{
    const char* name;
    bool readableXml; // parses as XML (its root is simply not a patch's)
    std::function<std::string()> text;
};

inline const std::vector<HostileKind>& hostileKinds()
{
    static const std::vector<HostileKind> kinds {
        { "nested 1k", false, [] { return nestedPatch (1000); } },
        { "nested 30k", false, [] { return nestedPatch (30000); } },
        { "nested 200k", false, [] { return nestedPatch (200000); } },
        { "truncated", false,
          [] {
              const auto text = goodPatchText ("Cut Short");
              return text.substr (0, text.size() / 2);
          } },
        { "wrong root", true,
          [] {
              return std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SOUNDBANK favoriteActive=\"1\" "
                                  "patchName=\"Wrong Root\" name=\"Wrong Root\" created=\"2026-01-01T00:00:00Z\">"
                                  "<PARAM id=\"out.master\" value=\"1\"/></SOUNDBANK>\r\n");
          } },
        { "invalid UTF-8", false, [] { return patchWithRootAttributes ("name=\"Bad \xff\xfe\xc3\x28 bytes\""); } },
        { "entity bomb", false, [] { return entityBomb(); } },
        { "60 MB", false, [] { return patchWithRootAttributes ("padding=\"" + std::string (60u << 20, 'x') + "\""); } },
    };
    return kinds;
}

} // namespace tulvex::test
