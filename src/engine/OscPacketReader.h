#pragma once

#include <juce_osc/juce_osc.h>
#include <cstddef>
#include <optional>

namespace tulvex
{

// Reads one received OSC 1.0 datagram as JUCE's receiver would: a message ("/" first) or a
// bundle ("#bundle"), arguments int32, float32, string, blob and colour, every string and blob
// padded to four bytes, the datagram used up exactly. Nothing when it is not such a packet,
// which includes every datagram shorter than four bytes, an address with anything but printable
// ASCII and a string that is not valid UTF-8. Pure; any thread.
std::optional<juce::OSCBundle::Element> readOscPacket (const char* data, size_t size);

} // namespace tulvex
