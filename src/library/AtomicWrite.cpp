#include "library/AtomicWrite.h"

namespace tulvex
{

bool writeThroughTemporary (const juce::File& target, const std::function<void (juce::OutputStream&)>& write)
{
    juce::TemporaryFile temporary (target);
    {
        juce::FileOutputStream out (temporary.getFile());
        if (! out.openedOk())
            return false;

        write (out);
        out.flush();

        // JUCE's stream sets no error for a short write (a full disk): the size on disk must
        // match what was handed to it, or the temporary would replace the target cut short.
        if (out.getStatus().failed() || temporary.getFile().getSize() != out.getPosition())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

bool writeXmlFile (const juce::File& target, const juce::XmlElement& xml)
{
    if (target.getParentDirectory().createDirectory().failed())
        return false;

    return writeThroughTemporary (target, [&xml] (juce::OutputStream& out) { xml.writeTo (out, {}); });
}

} // namespace tulvex
