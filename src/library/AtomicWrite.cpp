#include "library/AtomicWrite.h"

namespace tulvex
{
namespace
{
// What the temporary file's stream saw, kept after the stream is gone.
struct WriteRecord
{
    juce::int64 extent = 0; // the furthest byte any write reached
    bool failed = false;
    bool closed = false;
};

// The temporary file's stream. JUCE's FileOutputStream sets no error for a short write (a full
// disk), and a short flush of its buffer at a seek or at the close is not reported at all, so this
// notes how far the writes reached: the file on disk must be exactly that long.
class RecordingFileStream final : public juce::OutputStream
{
public:
    RecordingFileStream (const juce::File& file, std::shared_ptr<WriteRecord> recordToKeep) :
        out (file), record (std::move (recordToKeep))
    {
        record->failed = ! out.openedOk();
    }

    ~RecordingFileStream() override
    {
        out.flush();
        record->failed = record->failed || out.getStatus().failed();
        record->closed = true;
    }

    bool openedOk() const { return out.openedOk(); }
    juce::String openError() const { return out.getStatus().getErrorMessage(); }

    void flush() override { out.flush(); }
    juce::int64 getPosition() override { return out.getPosition(); }

    bool setPosition (juce::int64 position) override { return note (out.setPosition (position)); }
    bool write (const void* data, size_t numBytes) override { return note (out.write (data, numBytes)); }
    bool writeRepeatedByte (juce::uint8 byte, size_t numTimes) override
    {
        return note (out.writeRepeatedByte (byte, numTimes));
    }

private:
    bool note (bool ok)
    {
        record->failed = record->failed || ! ok;
        record->extent = juce::jmax (record->extent, out.getPosition());
        return ok;
    }

    juce::FileOutputStream out;
    std::shared_ptr<WriteRecord> record;
};
} // namespace

juce::Result
writeStreamThroughTemporary (const juce::File& target,
                             const std::function<juce::Result (std::unique_ptr<juce::OutputStream>)>& write,
                             int temporaryFileOptions)
{
    juce::TemporaryFile temporary (target, temporaryFileOptions);
    auto record = std::make_shared<WriteRecord>();
    auto stream = std::make_unique<RecordingFileStream> (temporary.getFile(), record);
    if (! stream->openedOk())
        return juce::Result::fail ("cannot create a file in its folder (" + stream->openError() + ")");

    if (auto result = write (std::move (stream)); result.failed())
        return result;

    // A stream still open has not been flushed, so its size says nothing yet.
    jassert (record->closed);
    if (! record->closed || record->failed || temporary.getFile().getSize() != record->extent)
        return juce::Result::fail ("the file could not be written in full (is the disk full?)");

    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("the finished file could not replace it");

    return juce::Result::ok();
}

bool writeThroughTemporary (const juce::File& target, const std::function<void (juce::OutputStream&)>& write)
{
    return writeStreamThroughTemporary (target,
                                        [&write] (std::unique_ptr<juce::OutputStream> out) {
                                            write (*out);
                                            return juce::Result::ok();
                                        })
        .wasOk();
}

bool writeXmlFile (const juce::File& target, const juce::XmlElement& xml)
{
    if (target.getParentDirectory().createDirectory().failed())
        return false;

    return writeThroughTemporary (target, [&xml] (juce::OutputStream& out) { xml.writeTo (out, {}); });
}

} // namespace tulvex
