#include "engine/TulvexProcessor.h"

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    TulvexProcessor processor;
    return 0;
}
