// Every file the program writes for the user, written while the process may not make files as large
// as it wants (a size limit: the framework's buffered stream loses the end without a word there).
// Each case runs in a process of its own, which lowers its limit and reports by its exit code.
#include "processor/MidiFileExport.h"
#include "processor/SettingsFile.h"
#include "processor/Takes.h"
#include "processor/TonvexProcessor.h"
#include "tests/processor/OfflineTestSupport.h"
#include "ui/editors/UserFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>

#include <sys/resource.h>

namespace filesizelimittests
{
namespace
{
constexpr rlim_t sizeLimit = 512; // bytes; every file below is larger

// One kind of file: `writeEarlier` writes the user's existing file (before the limit) and gives it,
// `writeAgain` writes a different, larger version of it under the limit.
struct WriterCase
{
    const char* name;
    std::function<juce::File (TonvexProcessor&)> writeEarlier;
    std::function<bool (TonvexProcessor&, const juce::File& target, juce::String& error)> writeAgain;
};

void PrintTo (const WriterCase& c, std::ostream* os) { *os << c.name; }

juce::File homeFile (const char* name)
{
    return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})).getChildFile (name);
}

juce::String longText (int copies) { return juce::String::repeatedString ("a line of the user's file\n", copies); }

// Notes of a take, as the record stage takes them from the audio thread.
void recordNotes (TonvexProcessor& p, int count)
{
    p.recordingArmed = true;
    juce::MidiBuffer notes;
    for (int i = 0; i < count; ++i)
    {
        notes.addEvent (juce::MidiMessage::noteOn (1, 40 + i % 40, (juce::uint8) 90), i * 20);
        notes.addEvent (juce::MidiMessage::noteOff (1, 40 + i % 40), i * 20 + 10);
    }
    takes::recordStage (p, 0.0, 0.001, 4.0, true, notes, {});
    p.drainRecordFifo();
}

class FileSizeLimit : public ::testing::TestWithParam<WriterCase>
{
};

[[noreturn]] void report (bool ok, const char* what)
{
    std::fprintf (stderr, "%s\n", what);
    std::_Exit (ok ? 0 : 1);
}
} // namespace

TEST_P (FileSizeLimit, AWriteThatDoesNotFitIsReportedAndTheEarlierFileStays)
{
    const auto& c = GetParam();
    const auto inItsOwnProcess = [&c]
    {
        auto p = offlinetest::makeSettledProcessor();
        const auto target = c.writeEarlier (*p);
        juce::MemoryBlock before;
        if (!target.loadFileAsData (before) || before.getSize() <= sizeLimit)
            report (false, "the earlier file was not written, or is no larger than the limit");
        const auto neighbours = target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");

        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit { sizeLimit, sizeLimit };
        ::setrlimit (RLIMIT_FSIZE, &limit);

        juce::String error;
        if (c.writeAgain (*p, target, error))
            report (false, "a cut file was reported as written");
        juce::MemoryBlock after;
        target.loadFileAsData (after);
        if (after != before)
            report (false, "the earlier file changed");
        const auto afterCount = target.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
        if (afterCount != neighbours)
            report (false, "a file was left beside it");
        report (true, error.toRawUTF8());
    };
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (inItsOwnProcess(), ::testing::ExitedWithCode (0), "");
}

INSTANTIATE_TEST_SUITE_P (
    Files, FileSizeLimit,
    ::testing::Values (
        WriterCase {
            "chainMidiFile",
            [] (TonvexProcessor& p)
            {
                juce::String error;
                return offline::exportProgressionMidi (p, true, -1, &error);
            },
            [] (TonvexProcessor& p, const juce::File& target, juce::String& error)
            {
                offlinetest::set (p.param.velocity, 40.0f);
                const auto written = offline::exportProgressionMidi (p, true, -1, &error);
                return written == target;
            } },
        WriterCase {
            "takeMidiFile",
            [] (TonvexProcessor& p)
            {
                recordNotes (p, 100);
                const auto target = homeFile ("take.mid");
                takes::writeTakeMidi (p, target);
                return target;
            },
            [] (TonvexProcessor& p, const juce::File& target, juce::String& error)
            {
                recordNotes (p, 200);
                return takes::writeTakeMidi (p, target, &error);
            } },
        WriterCase {
            "userStyleFile",
            [] (TonvexProcessor&)
            {
                const auto target = homeFile ("Styles").getChildFile ("Mine.qlstyle");
                chords::writeUserFile (target, longText (40));
                return target;
            },
            [] (TonvexProcessor&, const juce::File& target, juce::String& error)
            {
                error = "the style editor says so";
                return chords::writeUserFile (target, longText (80));
            } },
        WriterCase {
            "settingsFile",
            [] (TonvexProcessor&)
            {
                const auto target = homeFile ("Quellory.settings");
                prefs::SettingsFile settings (target, {});
                settings.setValue ("recent", longText (40));
                settings.save();
                return target;
            },
            [] (TonvexProcessor&, const juce::File& target, juce::String& error)
            {
                prefs::SettingsFile settings (target, {});
                settings.setValue ("recent", longText (80));
                const bool saved = settings.save();
                error = settings.lastError();
                // What the object still holds is written when it goes, the same way.
                return saved;
            } }),
    [] (const ::testing::TestParamInfo<WriterCase>& info)
    { return std::string (info.param.name); });
} // namespace filesizelimittests
