#pragma once

#include <juce_core/juce_core.h>
#include <functional>
#include <memory>

namespace tulvex
{

// Writes through a temporary file beside the target, then replaces the target with it, so a
// failed write leaves an existing file as it was. The parent folder must exist. True when the
// stream wrote everything and the replacement succeeded.
bool writeThroughTemporary (const juce::File& target, const std::function<void (juce::OutputStream&)>& write);

// The same for writers that take their stream over, as JUCE's audio format writers do: `write` is
// handed the temporary file's stream and must delete it (which completes the file) before it
// returns; a failed result from it abandons the write. The result says what failed, in words
// fit for a message. `temporaryFileOptions` are juce::TemporaryFile's.
juce::Result
writeStreamThroughTemporary (const juce::File& target,
                             const std::function<juce::Result (std::unique_ptr<juce::OutputStream>)>& write,
                             int temporaryFileOptions = 0);

// The library's one XML writer: creates the parent folder (false when that fails), then writes the
// element as a complete document (declaration, CR LF, wrap at 60) through a temporary file.
bool writeXmlFile (const juce::File& target, const juce::XmlElement& xml);

} // namespace tulvex
