#include "generation/Morpher.h"

TulvexProcessor::Morpher::Morpher (TulvexProcessor* owner) : processor (owner)
{
}

TulvexProcessor::Morpher::~Morpher()
{
    stopTimer();
    targetValues.clear();
    startValues.clear();
}

void TulvexProcessor::Morpher::startMorph (std::vector<Value> targets, double seconds)
{
    startValues.clear();
    for (const auto& target : targets)
        if (target.parameter != nullptr)
            startValues.push_back ({ target.parameter, target.parameter->getValue() });

    targetValues = std::move (targets);
    targetValues.erase (std::remove_if (targetValues.begin(), targetValues.end(),
                                        [] (const Value& v) { return v.parameter == nullptr; }),
                        targetValues.end());
    elapsed = 0.0;
    duration = seconds;
    running = true;
}

void TulvexProcessor::Morpher::timerCallback()
{
    // Program-slot changes of the first Flight Computer start a morph here once that module
    // sequences slots; until then only a running glide advances.
    if (running)
        stepMorph();
}

void TulvexProcessor::Morpher::stepMorph()
{
    elapsed += 1.0 / 30.0;
    auto t = juce::jlimit (0.0, 1.0, elapsed / juce::jmax (duration, 0.001));
    const auto eased = (float) (t * t * (3.0 - 2.0 * t));

    for (size_t i = 0; i < targetValues.size() && i < startValues.size(); ++i)
    {
        auto* parameter = targetValues[i].parameter;
        const auto value = startValues[i].value + (targetValues[i].value - startValues[i].value) * eased;
        if (std::abs (value - parameter->getValue()) > 0.0005f)
            parameter->setValueNotifyingHost (value);
    }

    if (t >= 1.0)
        running = false;
}
