/*
 * Turns a patch tree into a content fingerprint. A copy loses the root's bookkeeping attributes
 * and may have each PARAM value reprinted. The single-line text of that copy is then hashed, so
 * the caller's tree is not changed.
 */
#include "library/PatchDigest.h"

#include "library/NumberText.h"

#include <juce_cryptography/juce_cryptography.h>

namespace tulvex
{

juce::String patchDigest (const juce::XmlElement& patch, bool normaliseValues)
{
    static const char* const bookkeeping[] {
        "patchName",        "patchIdea",         "smartIdea",    "preset",
        "libraryFile",      "libraryCollection", "zoom",         "opened",
        "shelfOpen",        "sysOpen",           "winW",         "winH",
        "favoriteSource",   "favoriteDigest",    "favoriteNote", "favoriteActive",
        "factoryCandidate", "aiRevision",
    };

    juce::XmlElement copy (patch);
    // Only root attributes are removed; a child element carrying one of these names keeps it.
    for (const auto* name : bookkeeping)
        copy.removeAttribute (name);

    if (normaliseValues)
        for (auto* child : copy.getChildIterator())
            if (child->getTagName().equalsIgnoreCase ("PARAM"))
                child->setAttribute ("value", formatFiveSignificant (child->getDoubleAttribute ("value", 0.0)));

    const auto text = copy.toString (juce::XmlElement::TextFormat().singleLine());
    const auto utf8 = text.toUTF8();
    // The UTF-8 size counts the terminating zero, which must stay out of the hashed bytes.
    return juce::SHA256 (utf8.getAddress(), utf8.sizeInBytes() - 1).toHexString();
}

} // namespace tulvex
