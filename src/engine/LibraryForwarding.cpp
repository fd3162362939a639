// The processor's library entry points; the work lives in src/library.

#include "engine/TulvexProcessor.h"
#include "library/PatchFiles.h"

juce::String TulvexProcessor::writeUserPatchFile (const juce::File& patches, const juce::String& name,
                                                  juce::XmlElement& stateXml)
{
    return tulvex::writeUserPatchFile (patches, name, stateXml);
}

juce::String TulvexProcessor::saveUserPatch (juce::Random& rng, const juce::File& patches)
{
    return tulvex::saveUserPatch (*this, rng, patches);
}
