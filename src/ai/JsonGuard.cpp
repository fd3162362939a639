#include "ai/JsonGuard.h"

namespace tulvex::ai
{

int jsonNestingDepth (const juce::String& text)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }

        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = juce::jmax (deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return deepest;
}

bool parseGuardedJson (const juce::String& text, juce::var& result)
{
    result = juce::var();
    if (jsonNestingDepth (text) > deepestJsonNesting)
        return false;

    return juce::JSON::parse (text, result).wasOk();
}

} // namespace tulvex::ai
