#pragma once

#include <juce_core/juce_core.h>
#include <functional>

namespace tulvex
{

// Writes through a temporary file beside the target, then replaces the target with it, so a
// failed write leaves an existing file as it was. The parent folder must exist. True when the
// stream wrote everything and the replacement succeeded.
bool writeThroughTemporary (const juce::File& target, const std::function<void (juce::OutputStream&)>& write);

// The library's one XML writer: creates the parent folder (false when that fails), then writes the
// element as a complete document (declaration, CR LF, wrap at 60) through a temporary file.
bool writeXmlFile (const juce::File& target, const juce::XmlElement& xml);

} // namespace tulvex
