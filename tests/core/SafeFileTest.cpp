/*
 * Checks that replacing a file either succeeds completely or reports an error and leaves the old
 * contents and the folder as they were. Failures are brought about in two ways: a StreamOpener
 * hands in a stream that misbehaves, or the target is a place that cannot be written. Each test
 * works in its own folder under HOME and compares the folder's listing, so a leftover temporary
 * file is noticed. CheckedStream is also tested directly, for rewriting, closing and refusing a
 * file that exists.
 */
#include "core/SafeFile.h"

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace safefiletest
{
namespace
{
// Written to the target before a call that should fail, then read back to show that the old
// contents survived.
const juce::String earlier = "the user's earlier file";

// An existing folder is kept with what it holds, so the tests count on a HOME without leftovers: a
// take.wav from before would make the first fresh stream below fail to open.
juce::File homeFolder (const char* name)
{
    auto folder = juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile (name);
    folder.createDirectory();
    return folder;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    // Takes files and folders of this level only, hidden ones included, so a temporary file with a
    // leading dot shows up as well.
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        names.add (f.getFileName());
    // A directory is listed in no fixed order, and the callers compare whole lists.
    names.sort (false);
    return names;
}

// Keeps the permission bits and drops the file type. A failed stat gives -1, which equals no real
// mode.
int modeOf (const juce::File& f)
{
    // This defines a zeroed variable, not a type; the word struct is needed because a function is
    // called stat too.
    struct stat info
    {
    };
    return ::stat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

// The framework's buffered file stream as it behaves on a full disk: it takes every byte, and when
// it empties its buffer only part of it reaches the file, without a word.
class QuietlyShortStream final : public juce::OutputStream
{
public:
    QuietlyShortStream (const juce::File& file, size_t reaching) : out (file), room (reaching) {}
    void flush() override { out.flush(); }
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t n) override
    {
        // With room for 1000 bytes, a first write of 30000 passes on 1000 and leaves no room, so
        // later writes pass on nothing. kept is never more than room, so the unsigned subtraction
        // cannot wrap.
        const auto kept = std::min (n, room);
        out.write (data, kept);
        room -= kept;
        // Counts the bytes taken, not those kept. Neither the position nor the return value gives
        // the loss away; only the file itself does.
        position += (juce::int64) n;
        return true;
    }

private:
    juce::FileOutputStream out;
    size_t room;
    juce::int64 position = 0;
};

// Takes `limit` bytes and then refuses, as the system's calls do on a full disk.
class RefusingStream final : public juce::OutputStream
{
public:
    RefusingStream (const juce::File& file, size_t limitBytes) : out (file), limit (limitBytes) {}
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return out.getPosition(); }
    bool write (const void* data, size_t n) override
    {
        // A write that would cross the limit is refused whole. At position 900 with a limit of
        // 1000, 100 bytes still go in, while 101 are refused and none of them is written.
        if ((size_t) out.getPosition() + n > limit)
            return false;
        return out.write (data, n);
    }

private:
    safefile::CheckedStream out;
    size_t limit;
};

struct FailureCase
{
    const char* name;
    // A function and not a path, because it also prepares the folder, and that may happen only
    // once the test runs.
    std::function<juce::File (const juce::File& folder)> target; // where the write goes
    safefile::StreamOpener opener; // empty: the real one
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. It makes messages show the case's name.
void PrintTo (const FailureCase& c, std::ostream* os) { *os << c.name; }

class SafeFileFailure : public ::testing::TestWithParam<FailureCase>
{
};
} // namespace

TEST (SafeFile, ReplacesTheWholeFileInOneStepAndKeepsItsPermissions)
{
    const auto folder = homeFolder ("replace");
    const auto target = folder.getChildFile ("song.mid");
    // The target has to exist beforehand, as there would be no permissions to keep otherwise. 0640
    // is chosen apart from the usual 0644 of a new file.
    ASSERT_TRUE (target.replaceWithText (earlier));
    ::chmod (target.getFullPathName().toRawUTF8(), 0640);

    juce::MemoryBlock data (100000); // larger than any stream buffer
    // Stores the low byte of i, so the data runs through the 256 byte values again and again,
    // zeros and line ends included, and must come back unchanged.
    for (size_t i = 0; i < data.getSize(); ++i)
        data[i] = (char) i;
    juce::String error;
    ASSERT_TRUE (safefile::replaceFile (target, data.getData(), data.getSize(), error)) << error;

    juce::MemoryBlock back;
    ASSERT_TRUE (target.loadFileAsData (back));
    EXPECT_EQ (back, data);
    EXPECT_EQ (modeOf (target), 0640);
    EXPECT_EQ (namesIn (folder), juce::StringArray { "song.mid" }) << "no temporary file is left";

    // Text, with the line ends asked for.
    ASSERT_TRUE (safefile::replaceWithText (target, "a\nb\r\nc", error, "\r\n")) << error;
    // The lone \n becomes \r\n, and the \r\n that was already there is not doubled into \r\r\n.
    EXPECT_EQ (target.loadFileAsString(), "a\r\nb\r\nc");
    ASSERT_TRUE (safefile::replaceWithText (target, "a\nb\r\nc", error)) << error;
    // Without a line end given, mixed line ends are written as they stand.
    EXPECT_EQ (target.loadFileAsString(), "a\nb\r\nc");
}

TEST_P (SafeFileFailure, IsReportedAndLeavesTheOldFileAsItWas)
{
    const auto& c = GetParam();
    const auto folder = homeFolder ("failing");
    const auto target = c.target (folder);
    // The checks run from left to right, so nothing is written where the parent is missing or the
    // target is a folder. Only if this write succeeds are the old contents compared later.
    const bool hadFile = target.getParentDirectory().isDirectory() && !target.isDirectory() && target.replaceWithText (earlier);
    // Taken after the set-up, so what the case itself created counts as already there. A missing
    // parent folder that got created would appear as a new name.
    const auto before = namesIn (folder);

    // 30000 bytes, well past the 1000 at which the two failing streams give out.
    const juce::String text = juce::String::repeatedString ("0123456789", 3000);
    juce::String error;
    EXPECT_FALSE (safefile::replaceWithText (target, text, error, nullptr, c.opener));
    EXPECT_TRUE (error.isNotEmpty());
    if (hadFile)
        EXPECT_EQ (target.loadFileAsString(), earlier);
    EXPECT_EQ (namesIn (folder), before) << "nothing is added beside the file";
}

// The first three cases replace the stream; the last three use the real one and a target that
// cannot be written. Each name becomes part of a test name, so it may hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P (
    SafeFile, SafeFileFailure,
    ::testing::Values (
        FailureCase { "streamDoesNotOpen", [] (const juce::File& f)
                      { return f.getChildFile ("song.mid"); },
                      [] (const juce::File&)
                      { return std::unique_ptr<juce::OutputStream>(); } },
        FailureCase { "diskFillsUp", [] (const juce::File& f)
                      { return f.getChildFile ("song.mid"); },
                      [] (const juce::File& temp)
                      { return std::make_unique<RefusingStream> (temp, 1000); } },
        FailureCase { "bytesLostWithoutAWord", [] (const juce::File& f)
                      { return f.getChildFile ("song.mid"); },
                      [] (const juce::File& temp)
                      { return std::make_unique<QuietlyShortStream> (temp, 1000); } },
        FailureCase { "targetIsAFolder", [] (const juce::File& f)
                      {
                          // A folder now occupies the very path that the file should get.
                          f.getChildFile ("song.mid").createDirectory();
                          return f.getChildFile ("song.mid");
                      },
                      {} },
        FailureCase { "folderIsMissing", [] (const juce::File& f)
                      { return f.getChildFile ("missing").getChildFile ("song.mid"); },
                      {} },
        FailureCase { "folderIsReadOnly", [] (const juce::File& f)
                      {
                          // The administrator writes anywhere a mode allows nothing; not into /sys.
                          if (::geteuid() == 0)
                              return juce::File ("/sys/song.mid");
                          const auto sub = f.getChildFile ("locked");
                          sub.createDirectory();
                          // Has to come before the chmod, which takes away the right to create or
                          // rename entries in this folder.
                          sub.getChildFile ("song.mid").replaceWithText (earlier);
                          ::chmod (sub.getFullPathName().toRawUTF8(), 0555);
                          return sub.getChildFile ("song.mid");
                      },
                      {} }),
    [] (const ::testing::TestParamInfo<FailureCase>& info)
    { return std::string (info.param.name); });

TEST (SafeFile, CheckedStreamRemembersTheFirstFailureAndStillRewritesWhatIsThere)
{
    const auto folder = homeFolder ("checked");
    const auto file = folder.getChildFile ("take.wav");
    safefile::CheckedStream fresh (file, safefile::CheckedStream::Create::fresh);
    ASSERT_TRUE (fresh.openedOk());
    EXPECT_TRUE (fresh.write ("header..body", 12));
    // Going back overwrites in place: the 6 new bytes replace "header" and the remaining 6 of the
    // 12 stay, as when a header is completed after the data.
    EXPECT_TRUE (fresh.setPosition (0));
    EXPECT_TRUE (fresh.write ("HEADER", 6));
    EXPECT_TRUE (fresh.close().wasOk());
    EXPECT_FALSE (fresh.write ("x", 1)) << "closed";
    EXPECT_EQ (file.loadFileAsString(), "HEADER..body");

    // take.wav exists by now, so this opening has to fail. The stream counts as failed from the
    // start, before any write, and its message names the full path.
    safefile::CheckedStream again (file, safefile::CheckedStream::Create::fresh);
    EXPECT_FALSE (again.openedOk()) << "a fresh file is never one that is already there";
    EXPECT_TRUE (again.failed());
    EXPECT_TRUE (again.getStatus().getErrorMessage().contains (file.getFullPathName()));
}
} // namespace safefiletest
