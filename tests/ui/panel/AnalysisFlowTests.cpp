// The texts and rules of the panel's analysis flow that need no panel: key names, summary lines,
// section captions, the placed tempo, what a dropped text names and the drop log.

#include "tests/i18n/LanguageGuard.h"
#include "tests/support/CaseName.h"

#include "processor/Folders.h"
#include "ui/panel/AnalysisFlow.h"

#include <gtest/gtest.h>

#include <regex>

namespace analysisflowtests
{
using namespace panel;
using testsupport::utf8;

namespace
{
class AnalysisRussianTexts : public ::testing::Test
{
protected:
    // The expected strings are Russian, and the language is a global setting, so it is set before
    // each test body.
    void SetUp() override { i18n::uiLanguage.store (i18n::russian); }
    testsupport::LanguageGuard language;
};

theory::Slot chromatic (int rootSemi, int quality, double bars = 1.0)
{
    theory::Slot s;
    s.chromatic = true;
    s.rootSemi = rootSemi;
    s.quality = quality;
    s.bars = bars;
    return s;
}

// The degree counts from 0: in A minor, 5 is F and 6 is G.
theory::Slot degree (int d, double bars = 1.0)
{
    theory::Slot s;
    s.degree = d;
    s.bars = bars;
    return s;
}
} // namespace

TEST (AnalysisTexts, TonicNamesFollowTheParentMajorKey)
{
    struct Case
    {
        int key, mode;
        const char* name;
    };
    // Mode 1 is minor, and its spelling comes from the major key three semitones up. Key 1 in
    // minor belongs to E major, a sharp key, so it reads C#; key 8 in major is Ab.
    for (const auto& c : { Case { 2, 1, "D" }, Case { 3, 0, "Eb" }, Case { 0, 1, "C" }, Case { 6, 1, "F#" }, Case { 10, 0, "Bb" },
                           Case { 1, 1, "C#" }, Case { 8, 0, "Ab" }, Case { 5, 1, "F" }, Case { 11, 0, "B" }, Case { 7, 1, "G" } })
        EXPECT_EQ (tonicName (c.key, c.mode), c.name) << c.key << " " << c.mode;
}

TEST_F (AnalysisRussianTexts, APartSummaryListsItsSymbolsAndBars)
{
    audiochords::Result r;
    r.key = 9;
    r.mode = 1;
    theory::Progression chain;
    for (int d : { 0, 5, 2, 6 })
        chain.slots[(size_t) chain.count++] = degree (d);
    EXPECT_EQ (partSummaryLine (r, chain), utf8 ("Am  F  C  G  (4 тактов)"));

    // Chromatic chords, a slash bass (none when it is the root), lengths rounded half to even.
    theory::Progression other;
    // The lengths in this chain are 1.25, 1.25 and 1 bars, which add up to 3.5.
    other.slots[(size_t) other.count++] = chromatic (0, 22, 1.25);
    auto slash = chromatic (5, 0, 1.25);
    slash.bassSemi = 0;
    other.slots[(size_t) other.count++] = slash;
    auto sameBass = degree (3);
    // Degree 3 of C major is F, 5 semitones above C, so this bass equals the root and no slash is
    // shown.
    sameBass.bassSemi = 5;
    other.slots[(size_t) other.count++] = sameBass;
    r.key = 0;
    r.mode = 0;
    EXPECT_EQ (partSummaryLine (r, other), utf8 ("C13  F/C  F  (4 тактов)")) << "3.5 bars round to 4";
}

TEST_F (AnalysisRussianTexts, TheSummaryMessage)
{
    audiochords::Result r;
    r.key = 2;
    r.mode = 1;
    // The message shows the tempo as found, rounded to 250; it is not held to the range that
    // placedTempo applies, which would give 240.
    r.tempo = 250.4;
    // The chord line brings its own leading space, which parts it from the caption in front of it.
    EXPECT_EQ (audioSummaryText (r, utf8 ("«song.wav»"), "Аккорды:", utf8 (" Dm  (1 тактов)")).toStdString(),
               utf8 ("«song.wav»\n\nТональность: D минор,  темп: 250\nАккорды: Dm  (1 тактов)\n\n"
                     "Аккорды определены автоматически и могут ошибаться — поправь цепочку, если надо.")
                   .toStdString());
}

TEST (AnalysisTexts, FailuresTellUnreadableFromEmpty)
{
    // The guard stands before the language is changed, as this test does not use the Russian
    // fixture.
    testsupport::LanguageGuard language;
    i18n::uiLanguage.store (i18n::russian);
    const auto unreadable = utf8 ("Не получилось прочитать этот файл. Подойдут WAV, AIFF, MP3, M4A, FLAC, OGG и MIDI.");
    const auto empty = utf8 ("Не нашёл в этом файле аккордов: похоже, там тишина, ударные или один голос.");
    EXPECT_EQ (analysisFailureText ("format"), unreadable);
    for (const char* code : { "short", "empty", "silent", "chords" })
        EXPECT_EQ (analysisFailureText (code), empty) << code;
}

TEST (AnalysisPlacing, TheTempoIsRoundedIntoItsRange)
{
    // 250.4 comes down to 240 and 38.6 goes up to 40. Halves go to the even number: 120.5 gives
    // 120, where rounding half up would give 121, and 121.5 gives 122.
    const std::vector<std::pair<double, int>> cases { { 250.4, 240 }, { 38.6, 40 }, { 120.5, 120 }, { 121.5, 122 }, { 97.2, 97 } };
    for (const auto& [tempo, placed] : cases)
        EXPECT_EQ (placedTempo (tempo), placed) << tempo;
}

//==============================================================================
TEST (DroppedText, NamesAnExistingFile)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    // The space in the name matters: the URL form escapes it, so the text has to be decoded before
    // the file is found.
    const auto song = home.getChildFile ("song one.wav");
    ASSERT_TRUE (song.replaceWithText ("x"));
    // A directory with an audio file's ending: existing is not enough, the path must be a file.
    const auto folder = home.getChildFile ("folder.wav");
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        juce::String text;
        juce::File expected;
    };
    const std::vector<Case> cases {
        { juce::URL (song).toString (false), song },
        { "  " + juce::URL (song).toString (false) + "\r\nfile:///other.wav\n", song },
        { "FILE://" + juce::URL (song).toString (false).substring (7), song },
        { song.getFullPathName(), song },
        { "~/song one.wav", song },
        { "~/missing.wav", {} },
        { folder.getFullPathName(), {} },
        { "song one.wav", {} },
        { "https://example.com/song.wav", {} },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (fileFromDroppedText (c.text).getFullPathName(), c.expected.getFullPathName()) << c.text;
}

TEST (DropLog, OneLinePerDropWithEscapedNames)
{
    // Months count from 0 here, so 2 is March. The time is local, so the pattern accepts either Z
    // or an offset, whatever zone the machine is in.
    const auto when = juce::Time (2025, 2, 7, 14, 5, 9, 123, true);
    const auto line = dropLogLine (when, "quellory", { "text/uri-list" }, { "/m/a.wav", "/m/b\nforged line.mid" });
    EXPECT_TRUE (std::regex_match (line.toStdString(), std::regex (R"(2025-03-07T14:05:09\.123(Z|[+-]\d\d:\d\d) quellory types: text/uri-list \| files: /m/a\.wav; /m/b\\x0aforged line\.mid\r\n)")))
        << line;
    // indexOfChar finds the first line feed, so this also proves that there is no earlier one.
    EXPECT_EQ (line.indexOfChar ('\n'), line.length() - 1) << "the name's line break does not end the line";
}

TEST (DropLog, RestartsAboveItsLimit)
{
    const auto log = dropLogFile();
    EXPECT_EQ (log, folders::logs().getChildFile ("drops.log"));
    log.getParentDirectory().createDirectory();

    // Exactly at the limit the log is kept; above it the next line starts a new log.
    ASSERT_TRUE (log.replaceWithText (juce::String::repeatedString ("x", (int) dropLogLimitBytes)));
    writeDropLog ({ "text/uri-list" }, { "/m/a.wav" });
    // The size passes the limit because the new line was added behind the old text.
    EXPECT_GT (log.getSize(), dropLogLimitBytes);
    EXPECT_TRUE (log.loadFileAsString().startsWith ("xxx"));

    // This length has to stay above dropLogLimitBytes; with a larger limit the old text would be
    // kept and the test would fail.
    ASSERT_TRUE (log.replaceWithText (juce::String::repeatedString ("x", 250000)));
    writeDropLog ({ "text/plain" }, { "/m/b.mid" });
    const auto text = log.loadFileAsString();
    EXPECT_FALSE (text.startsWith ("x"));
    // Only the end is compared, since the line begins with the current time.
    EXPECT_TRUE (text.endsWith (" types: text/plain | files: /m/b.mid\r\n")) << text;
}

//==============================================================================
TEST (AnalysisWorkerThread, RunsOneJobAtATimeAndWaitsForItWhenDestroyed)
{
    // Atomic because the job runs on the worker's thread, and outside the block so that they
    // outlive the worker.
    std::atomic<bool> release { false }, sawCancel { false };
    std::atomic<int> runs { 0 };
    {
        AnalysisWorker worker;
        ASSERT_TRUE (worker.start ([&] (const std::atomic<bool>& cancel) -> AnalysisWorker::Completion
                                   {
                                       ++runs;
                                       // Nothing sets release here, so the job can end only
                                       // through cancel. This keeps it running while the second
                                       // start is tried; a destructor that waited without
                                       // cancelling would hang.
                                       while (!release && !cancel)
                                           juce::Thread::sleep (1);
                                       sawCancel = cancel.load();
                                       return {}; }));
        EXPECT_TRUE (worker.isRunning());
        // Refused rather than queued: the second job would raise runs to 2.
        EXPECT_FALSE (worker.start ([&] (const std::atomic<bool>&) -> AnalysisWorker::Completion
                                    {
                                        ++runs;
                                        return {}; }));
    } // the destructor cancels and waits
    // Can be read at once because the destructor has waited for the job, which stores this flag
    // just before it returns.
    EXPECT_TRUE (sawCancel);
    EXPECT_EQ (runs, 1);
}
} // namespace analysisflowtests
