#pragma once

#include <juce_osc/juce_osc.h>
#include <cstdint>
#include <optional>

namespace tulvex
{

// The OSC address space of the rack, channels 1..4:
//   "/vnx/cv/n"   in: one float32 or int32, volts clamped to -10..10; out: one float32
//   "/vnx/gate/n" in: one float32 or int32, above 0 is high;          out: one int32, 1 or 0
// Pure functions: no state, usable on any thread.

enum class OscTarget
{
    none,
    cv,
    gate
};

struct OscAddress
{
    OscTarget target = OscTarget::none;
    int channel = 0; // 1..4 when target is not none
};

// Exact text match against the eight addresses; anything else (other channels, patterns,
// trailing parts) is none.
OscAddress parseOscAddress (const juce::String& address);

// The message's value when it carries exactly one float32 or int32 argument and that value is
// finite; otherwise nothing.
std::optional<float> oscSingleValue (const juce::OSCMessage& message);

float oscCvVolts (float value);   // clamped to -10..10
float oscGateVolts (float value); // 10 when above 0, else 0

// Incoming-message rate limit: at most maxOscMessagesPerWindow messages in a window that opens
// at the first message after the previous window's oscWindowMs ran out. nowMs is a wrapping
// 32-bit millisecond counter; the difference is taken unsigned, so the wrap is never special.
// Returns whether the message is admitted and advances the window state.
constexpr int maxOscMessagesPerWindow = 4096;
constexpr uint32_t oscWindowMs = 1000;
bool admitOscMessage (uint32_t nowMs, uint32_t& windowStart, int& windowCount);

// Outgoing messages; channel 1..4.
juce::OSCMessage makeOscCvMessage (int channel, float volts);
juce::OSCMessage makeOscGateMessage (int channel, bool high);

} // namespace tulvex
