#include "engine/TulvexProcessor.h"

// Called by the plug-in client once per instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TulvexProcessor();
}
