/*
 * Writes files through POSIX calls so that a failure is noticed, and replaces a file in one step.
 * CheckedStream wraps a descriptor and keeps the first error it meets. replaceFile opens a
 * temporary file beside the target, writes, flushes and closes it, compares its size, copies the
 * old permissions and renames it over the target; that order matters, since after the rename the
 * old content is gone. replaceWithText only turns text into bytes and hands them on.
 */
#include "core/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile
{

namespace
{
// strerror_r comes in two kinds (GNU returns the text, POSIX fills the buffer); both are handled.
[[maybe_unused]] const char* errorText (int result, const char* buffer) { return result == 0 ? buffer : "unknown error"; }
// The return type of strerror_r selects the overload, so whichever one does not match stays unused
// in that build.
[[maybe_unused]] const char* errorText (const char* result, const char*) { return result; }

juce::String describeError (int error)
{
    char buffer[256] {};
    return juce::String (errorText (strerror_r (error, buffer, sizeof (buffer)), buffer));
}

// A hidden name beside the target that no other writer picks at the same moment: the stream creates
// it only when it does not exist, so a clash shows as a failure to open and the next name is tried.
juce::File temporaryBeside (const juce::File& target, int attempt)
{
    static std::atomic<juce::uint32> counter { 0 };
    // The counter separates calls within a process, the process id separates processes, and the
    // attempt number changes the salt between tries of one replacement.
    const auto salt = (juce::uint64) juce::Time::getHighResolutionTicks() ^ ((juce::uint64)::getpid() << 32) ^ (juce::uint64) counter.fetch_add (1) ^ ((juce::uint64) attempt << 48);
    juce::Random random ((juce::int64) salt);
    juce::String suffix;
    for (int i = 0; i < 8; ++i)
        suffix << (juce::juce_wchar) ("abcdefghijklmnopqrstuvwxyz0123456789"[random.nextInt (36)]);
    // For "notes.txt" this gives a name like ".notes.txt.k3x9q0ab". Staying in the target's folder
    // keeps the later rename within one file system, which rename needs.
    return target.getSiblingFile ("." + target.getFileName() + "." + suffix);
}

void syncFolder (const juce::File& folder)
{
    // The rename itself reaches the disk only with its folder.
    const int dir = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync (dir);
        ::close (dir);
    }
}

constexpr int attemptsForAName = 16;
} // namespace

//==============================================================================
CheckedStream::CheckedStream (const juce::File& f, Create how) : file (f)
{
    // With O_EXCL the open fails if the name exists, so a fresh stream cannot overwrite another
    // writer's file.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (how == Create::fresh ? O_EXCL : O_TRUNC);
    do
        fd = ::open (file.getFullPathName().toRawUTF8(), flags, 0666);
    while (fd < 0 && errno == EINTR);

    if (fd < 0)
        fail ("opening", errno);
}

// The result is lost here; code that needs to know whether the data arrived calls close itself.
CheckedStream::~CheckedStream()
{
    close();
}

// Keeps the first failure only, since later ones are often its consequences. The error code is
// passed in because building the message could change errno.
void CheckedStream::fail (const juce::String& what, int error)
{
    if (status.wasOk())
        status = juce::Result::fail (what + " " + file.getFullPathName() + " failed: " + describeError (error));
}

// Loops because the system may take part of a request. If 600 of 1000 bytes go through, the next
// round offers the other 400; if that fails, position stays advanced by 600 and the descriptor
// stays open. Zero bytes succeed without a system call.
bool CheckedStream::write (const void* data, size_t numBytes)
{
    if (fd < 0)
        return false;

    auto* bytes = static_cast<const char*> (data);
    while (numBytes > 0)
    {
        const auto n = ::write (fd, bytes, numBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A short write is followed by this one, which names the reason (no space, a size limit).
            fail ("writing", n < 0 ? errno : ENOSPC);
            return false;
        }
        bytes += n;
        numBytes -= (size_t) n;
        position += n;
    }
    return true;
}

bool CheckedStream::setPosition (juce::int64 newPosition)
{
    if (fd < 0 || newPosition < 0)
        return false;
    if (::lseek (fd, (off_t) newPosition, SEEK_SET) < 0)
    {
        fail ("seeking in", errno);
        return false;
    }
    position = newPosition;
    return true;
}

void CheckedStream::flush()
{
    // EINVAL means the descriptor's kind of file cannot be synced at all, so it is not counted as
    // a lost write.
    if (fd >= 0 && ::fsync (fd) != 0 && errno != EINVAL)
        fail ("flushing", errno);
}

// Calling it again is harmless and returns the same status. The flush must come first, as a closed
// descriptor can no longer be synced.
juce::Result CheckedStream::close()
{
    if (fd >= 0)
    {
        flush();
        // An interrupted close is not repeated: on Linux the descriptor is already released, and
        // its number may belong to another file by then.
        if (::close (fd) != 0 && errno != EINTR)
            fail ("closing", errno);
        fd = -1;
    }
    return status;
}

//==============================================================================
bool replaceFile (const juce::File& target, const void* data, size_t size, juce::String& error,
                  const StreamOpener& openStream)
{
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
    {
        error = "the folder " + folder.getFullPathName() + " does not exist";
        return false;
    }
    if (target.isDirectory())
    {
        error = target.getFullPathName() + " is a folder";
        return false;
    }

    juce::File temp;
    std::unique_ptr<juce::OutputStream> stream;
    juce::String openError;
    // Ends with an open stream, after sixteen names, or early when another name would not help.
    for (int attempt = 0; attempt < attemptsForAName && stream == nullptr; ++attempt)
    {
        temp = temporaryBeside (target, attempt);
        if (temp.exists())
            continue;
        if (openStream)
        {
            stream = openStream (temp);
            // An opener that returns null ends the search at once; openError stays empty, so the
            // message below carries no reason.
            if (stream == nullptr)
                break;
        }
        else if (auto checked = std::make_unique<CheckedStream> (temp, CheckedStream::Create::fresh); checked->openedOk())
        {
            stream = std::move (checked);
        }
        else
        {
            // Taken meanwhile by another writer: try the next name; any other reason ends the attempts.
            openError = checked->getStatus().getErrorMessage();
            // A file that exists now explains the failed open as a name clash. If there is none,
            // the cause lies elsewhere, for instance in missing permission, and would recur with
            // each name.
            if (!temp.exists())
                break;
        }
    }

    if (stream == nullptr)
    {
        error = "the file " + target.getFullPathName() + " could not be written" + (openError.isNotEmpty() ? ": " + openError : juce::String());
        return false;
    }

    const auto dropTemp = [&temp]
    { temp.deleteFile(); };

    bool written = stream->write (data, size);
    stream->flush();
    // Only a CheckedStream can report a failed sync or close. Another stream from the opener is
    // judged by its write result and the size on disk.
    if (auto* checked = dynamic_cast<CheckedStream*> (stream.get()))
    {
        const auto closed = checked->close();
        if (closed.failed())
        {
            stream.reset();
            dropTemp();
            error = closed.getErrorMessage();
            return false;
        }
    }
    // Destroys the stream before the size is read, so nothing is left in a buffer or an open
    // handle.
    stream.reset();

    // Whatever the stream said, the file must hold every byte.
    const auto onDisk = temp.getSize();
    if (!written || onDisk != (juce::int64) size)
    {
        dropTemp();
        error = "writing " + target.getFullPathName() + " failed: " + juce::String (onDisk) + " of " + juce::String ((juce::int64) size) + " bytes reached the disk";
        return false;
    }

    struct stat existing
    {
    };
    // The mask drops the file-type bits: 0100600 becomes 0600. Doing this before the rename means
    // a private file does not appear under its own name with the wider default mode. With no
    // existing target, stat fails and the new file keeps its mode.
    if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0)
        ::chmod (temp.getFullPathName().toRawUTF8(), existing.st_mode & 07777);

    // rename swaps the name in one step, so a reader opening the target gets the old file or the
    // complete new one.
    if (::rename (temp.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        // Saved first, because deleting the temporary file may overwrite errno.
        const int renameError = errno;
        dropTemp();
        error = "the file " + target.getFullPathName() + " could not be replaced: " + describeError (renameError);
        return false;
    }
    syncFolder (folder);
    return true;
}

bool replaceWithText (const juce::File& target, const juce::String& text, juce::String& error, const char* lineEnd,
                      const StreamOpener& openStream)
{
    juce::MemoryOutputStream bytes;
    // writeText converts the line ends; the two false arguments mean no UTF-16 and no byte-order
    // mark. The other branch copies the UTF-8 bytes untouched, without the terminating zero.
    if (lineEnd != nullptr)
        bytes.writeText (text, false, false, lineEnd);
    else
        bytes.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return replaceFile (target, bytes.getData(), bytes.getDataSize(), error, openStream);
}

} // namespace safefile
