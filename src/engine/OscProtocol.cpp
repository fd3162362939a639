/*
 * Maps between the rack's CV and gate values and OSC messages: incoming addresses and single
 * values are parsed and turned into volts, a counter held by the caller limits how many messages
 * are admitted per window, and outgoing messages reuse the same address prefixes.
 */
#include "engine/OscProtocol.h"

#include "engine/IoBus.h"

#include <cmath>

namespace tulvex
{

namespace
{
const juce::String cvPrefix ("/vnx/cv/");
const juce::String gatePrefix ("/vnx/gate/");

juce::String addressOf (const juce::String& prefix, int channel)
{
    return prefix + juce::String (channel);
}
} // namespace

OscAddress parseOscAddress (const juce::String& address)
{
    // Compared in place: the receiver's callback allocates nothing for this.
    const auto channelAfter = [&address] (const juce::String& prefix) {
        // Exactly one character must follow the prefix: "/vnx/cv/3" (length 9 = 8 + 1) passes,
        // while "/vnx/cv/10" and "/vnx/cv/" do not.
        if (address.length() != prefix.length() + 1 || ! address.startsWith (prefix))
            return 0;
        const auto digit = address.getLastCharacter();
        // Zero doubles as the no-match result, which the if-initialisers below test.
        return digit >= '1' && digit < '1' + IoBus::numOscChannels ? (int) (digit - '0') : 0;
    };

    if (const auto n = channelAfter (cvPrefix))
        return { OscTarget::cv, n };
    if (const auto n = channelAfter (gatePrefix))
        return { OscTarget::gate, n };
    return {};
}

std::optional<float> oscSingleValue (const juce::OSCMessage& message)
{
    if (message.size() != 1)
        return std::nullopt;

    const auto& argument = message[0];
    float value = 0.0f;
    if (argument.isFloat32())
        value = argument.getFloat32();
    else if (argument.isInt32())
        value = (float) argument.getInt32();
    else
        return std::nullopt;

    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}

float oscCvVolts (float value)
{
    return juce::jlimit (-10.0f, 10.0f, value);
}

float oscGateVolts (float value)
{
    return value > 0.0f ? 10.0f : 0.0f;
}

bool admitOscMessage (uint32_t nowMs, uint32_t& windowStart, int& windowCount)
{
    // The difference is unsigned, so a windowStart of 4294967000 and a nowMs of 200 give 496,
    // still inside the window. The count keeps rising past the limit, so every further message in
    // that window is refused.
    if (nowMs - windowStart < oscWindowMs)
        return ++windowCount <= maxOscMessagesPerWindow;

    windowStart = nowMs;
    windowCount = 1;
    return true;
}

juce::OSCMessage makeOscCvMessage (int channel, float volts)
{
    return juce::OSCMessage (juce::OSCAddressPattern (addressOf (cvPrefix, channel)), volts);
}

juce::OSCMessage makeOscGateMessage (int channel, bool high)
{
    return juce::OSCMessage (juce::OSCAddressPattern (addressOf (gatePrefix, channel)), (juce::int32) (high ? 1 : 0));
}

} // namespace tulvex
