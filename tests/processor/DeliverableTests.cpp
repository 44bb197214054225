/*
 * Checks what the processor becomes under each JUCE wrapper type, where its folders lie, that its
 * temporary folder is closed to others, and where a file chooser starts. The processor test sets
 * JUCE's process-wide wrapper type before it constructs anything. The folder tests work on real
 * directories and, in one case, on the environment of the running process, so they depend on the
 * home folder they are started with.
 */
#include "processor/Folders.h"
#include "processor/TonvexProcessor.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <vector>

namespace deliverabletests
{
namespace
{
// JUCE's base constructor picks up the type set for the next plug-in, so it must be set before
// `make_unique`. It is put back to undefined afterwards, so that a processor made elsewhere
// doesn't inherit it; the client-wide type keeps the last value.
std::unique_ptr<TonvexProcessor> makeProcessor (juce::AudioProcessor::WrapperType type)
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto p = std::make_unique<TonvexProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return p;
}
} // namespace

TEST (Deliverable, WrapperTypeDecidesWhatTheProcessorIs)
{
    auto app = makeProcessor (juce::AudioProcessor::wrapperType_Standalone);
    EXPECT_EQ (app->getDeliverable(), deliverable::Kind::application);
    EXPECT_EQ (app->getName(), "Quellory");
    EXPECT_EQ (app->getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (app->isMidiEffect());

    for (auto type : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_LV2 })
    {
        auto plugin = makeProcessor (type);
        EXPECT_EQ (plugin->getDeliverable(), deliverable::Kind::plugin);
        EXPECT_EQ (plugin->getName(), "Quellory MIDI");
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), 0);
        EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
        EXPECT_TRUE (plugin->isMidiEffect());
        EXPECT_TRUE (plugin->acceptsMidi());
        EXPECT_TRUE (plugin->producesMidi());
    }
}

TEST (Folders, LiveUnderTheXdgFoldersOfTheTestHome)
{
    // On Linux JUCE takes this from HOME, so the check follows whatever home the tests run under.
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (const auto& folder : { folders::config(), folders::logs(), folders::userData() })
    {
        EXPECT_TRUE (folder.isDirectory()) << folder.getFullPathName();
        EXPECT_TRUE (folder.isAChildOf (home)) << folder.getFullPathName();
        EXPECT_EQ (folder.getFileName(), "Quellory");
    }
}

TEST (Folders, TemporaryFolderIsPrivate)
{
    const auto temp = folders::privateTemp();
    ASSERT_TRUE (temp.isDirectory());
    // The keyword `struct` is needed here, because a function is called `stat` as well.
    struct stat info
    {
    };
    ASSERT_EQ (::stat (temp.getFullPathName().toRawUTF8(), &info), 0);
    // 077 picks the permission bits of group and others and leaves out the file type: 0700 gives 0
    // and passes, 0750 gives 050 and fails.
    EXPECT_EQ (info.st_mode & 077, 0u);

    // A runtime folder that others could enter is not used.
    const auto shared = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("ql-shared-runtime");
    // The mode is set by a separate `chmod`, since the umask would take bits away from a newly
    // made folder.
    shared.getChildFile ("Quellory").createDirectory();
    ::chmod (shared.getChildFile ("Quellory").getFullPathName().toRawUTF8(), 0777);
    const auto saved = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    setenv ("XDG_RUNTIME_DIR", shared.getFullPathName().toRawUTF8(), 1);
    const auto fallback = folders::privateTemp();
    // The variable is restored and the folder removed before the checks, because a failing ASSERT
    // leaves the test at once and later tests would find both.
    setenv ("XDG_RUNTIME_DIR", saved.toRawUTF8(), 1);
    shared.deleteRecursively();
    EXPECT_NE (fallback, shared.getChildFile ("Quellory"));
    ASSERT_EQ (::stat (fallback.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_EQ (info.st_mode & 077, 0u);
}

// Where a file chooser opens for a folder it would open in. Paths are below the test's home unless
// they start with "/"; `made` are folders made first, `file` a plain file made first.
struct ChooserStartCase
{
    const char* name;
    std::vector<const char*> made;
    const char* file;
    const char* wanted; // nullptr: nothing wanted
    const char* expected; // "" is home
};

// GoogleTest finds this through the type's namespace and shows the row's name instead of its raw
// bytes.
void PrintTo (const ChooserStartCase& c, std::ostream* os) { *os << c.name; }

class ChooserStart : public ::testing::TestWithParam<ChooserStartCase>
{
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. "Music/Albums/2024" climbs two levels to Music. The missing disk's nearest existing
// parent would be "/", yet home is expected, so the climb may not end at the root.
INSTANTIATE_TEST_SUITE_P (
    Folders, ChooserStart,
    ::testing::Values (ChooserStartCase { "AnExistingDesktop", { "Desktop" }, nullptr, "Desktop", "Desktop" },
                       ChooserStartCase { "NoDesktop", {}, nullptr, "Desktop", "" },
                       ChooserStartCase { "NoMusic", { "Documents" }, nullptr, "Music", "" },
                       ChooserStartCase { "AMissingFolderInsideMusic", { "Music" }, nullptr, "Music/Albums/2024", "Music" },
                       ChooserStartCase { "AFileWhereTheDesktopShouldBe", {}, "Desktop", "Desktop", "" },
                       ChooserStartCase { "HomeItself", {}, nullptr, "", "" },
                       ChooserStartCase { "NothingWanted", {}, nullptr, nullptr, "" },
                       ChooserStartCase { "AMissingFolderOnAnotherDisk", {}, nullptr, "/quellory-no-such-disk/Music", "" },
                       ChooserStartCase { "AnExistingFolderOutsideHome", {}, nullptr, "/tmp", "/tmp" }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// Relies on a home that holds just what the row itself makes: "NoDesktop" fails where a Desktop
// already exists.
TEST_P (ChooserStart, TheNearestFolderThatExistsAndHomeAtTheLast)
{
    const auto& c = GetParam();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto at = [&home] (const char* path)
    { return juce::String (path).startsWith ("/") ? juce::File (path) : home.getChildFile (path); };
    for (const auto* folder : c.made)
        ASSERT_TRUE (at (folder).createDirectory().wasOk());
    if (c.file != nullptr)
        ASSERT_TRUE (at (c.file).replaceWithText ("not a folder"));

    // An empty `juce::File` stands for nothing wanted, which differs from "", the home folder
    // itself.
    const auto wanted = c.wanted != nullptr ? at (c.wanted) : juce::File();
    EXPECT_EQ (folders::chooserStart (wanted).getFullPathName(), at (c.expected).getFullPathName());
}
} // namespace deliverabletests
