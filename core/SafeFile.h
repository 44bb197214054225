#pragma once

// Writing the user's files so that a failure is known and costs nothing already saved.
//
// The framework's file stream buffers what it is given and ignores a short write when it empties
// its buffer (a full disk, a file-size limit, a quota), so a file can be cut while every call
// reports success. Here every byte is written through the system's calls and each short write is
// remembered; a file that replaces another is written beside it first, checked against what was
// meant to reach it, and only then put in its place.

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace safefile
{

/** An unbuffered output stream to a file that remembers the first write, seek or flush that did not
    go through whole. It keeps accepting writes after a failure, so a format that rewrites its
    header at the start (WAV) can still describe what reached the disk. One thread at a time. */
class CheckedStream final : public juce::OutputStream
{
public:
    enum class Create
    {
        fresh, // the file must not exist yet (a temporary file beside a target)
        truncate // an existing file is emptied
    };

    explicit CheckedStream (const juce::File& file, Create how = Create::truncate);
    ~CheckedStream() override;

    bool openedOk() const noexcept { return fd >= 0; }
    bool failed() const noexcept { return status.failed(); }
    /** The first failure (opening included), or ok. */
    const juce::Result& getStatus() const noexcept { return status; }

    /** Makes the written bytes durable (fsync) and closes the file; the result includes every
        earlier failure. Later writes fail. */
    juce::Result close();

    void flush() override;
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t numBytes) override;

private:
    void fail (const juce::String& what, int error);

    juce::File file;
    int fd = -1;
    juce::int64 position = 0;
    juce::Result status = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE (CheckedStream)
};

/** Opens the stream a file is written through; tests give ones that fail or stall. Empty: a
    CheckedStream. */
using StreamOpener = std::function<std::unique_ptr<juce::OutputStream> (const juce::File&)>;

/** Writes `size` bytes to a new hidden file beside `target`, checks that every byte reached it (the
    stream's answers, then the file's size on disk), makes it durable and puts it in place of
    `target` in one rename, keeping an existing target's permissions. True only when all of that
    succeeded; otherwise `error` says why, `target` is exactly as it was and no temporary file is
    left. The folder must exist. */
bool replaceFile (const juce::File& target, const void* data, size_t size, juce::String& error,
                  const StreamOpener& openStream = {});

/** The same for text, written as UTF-8 without a byte-order mark. `lineEnd` "\n" or "\r\n" makes
    every line end so; null keeps the text's own line ends. */
bool replaceWithText (const juce::File& target, const juce::String& text, juce::String& error,
                      const char* lineEnd = nullptr, const StreamOpener& openStream = {});

} // namespace safefile
