/*
 * Saves, loads and lists user styles and melody rhythms in a real folder on disk. A Grid or
 * MelodyRhythm is turned into text, its name into a file name, and the tests check the path that
 * comes back, the bytes on disk and what loading returns. The main rule under test is that a save
 * replaces only a file holding the same name and otherwise moves on to a numbered one. Every test
 * has its own temporary folder, so they share no files. The pipe case needs a POSIX system.
 */
#include "core/UserStyleFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace userstylefilestest
{
namespace
{

// A folder of its own per test, removed afterwards.
struct TempFolder
{
    // This only picks a free name; the folder exists once the constructor has run.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("userstyle-files", "", false);

    TempFolder() { folder.createDirectory(); }
    // Also runs when a failed ASSERT leaves the test early, so no files stay behind.
    ~TempFolder() { folder.deleteRecursively(); }
};

// firstHit is a marker: after loading, it tells two grids of the same name apart. The grid is
// sized before its first cell is written.
userstyle::Grid gridNamed (const juce::String& name, int firstHit)
{
    userstyle::Grid grid;
    grid.name = name;
    userstyle::resizeGrid (grid, 1);
    grid.rows[0][0] = firstHit;
    return grid;
}

// One bar of 16 steps, so a first note of up to 16 steps fits without being cut.
userstyle::MelodyRhythm rhythmNamed (const juce::String& name, int firstNote)
{
    userstyle::MelodyRhythm rhythm;
    rhythm.name = name;
    userstyle::resizeMelodyRhythm (rhythm, 1, 16);
    rhythm.steps[0] = firstNote;
    return rhythm;
}

// Reads the raw bytes, because a decoding read could swallow a byte order mark before the test
// sees it.
std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

} // namespace

TEST (UserStyleFiles, FileNamesFollowTheNameAndStayInTheFolder)
{
    struct Case
    {
        const char* name;
        const char* style;
        const char* rhythm;
    };
    // Slashes, colons and question marks are dropped, then blanks and leading dots at the edges;
    // if nothing is left, the default name is used. "../../evil" first becomes "....evil" and then
    // "evil", so the result can't climb out of the folder. Trimming the dots before removing the
    // slashes would leave some behind.
    const Case cases[] = {
        { "", "Style.qlstyle", "Rhythm.qlrhythm" },
        { "   ", "Style.qlstyle", "Rhythm.qlrhythm" },
        { "  My Groove \t", "My Groove.qlstyle", "My Groove.qlrhythm" },
        { "../../evil", "evil.qlstyle", "evil.qlrhythm" },
        { "a/b\\c", "abc.qlstyle", "abc.qlrhythm" },
        { "..", "Style.qlstyle", "Rhythm.qlrhythm" },
        { ".hidden", "hidden.qlstyle", "hidden.qlrhythm" },
        { "///", "Style.qlstyle", "Rhythm.qlrhythm" },
        { "Q: what?", "Q what.qlstyle", "Q what.qlrhythm" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (userstyle::styleFileName (c.name), c.style) << c.name;
        EXPECT_EQ (userstyle::rhythmFileName (c.name), c.rhythm) << c.name;
    }

    EXPECT_EQ (userstyle::styleFileName (juce::String::fromUTF8 ("Стиль")), juce::String::fromUTF8 ("Стиль.qlstyle"));

    // A long name in a script of two-byte letters still fits a file name of 255 bytes.
    const auto longName = juce::String::repeatedString (juce::String::fromUTF8 ("ж"), 300);
    // The limit counts bytes, not letters: 300 of these letters take 600 bytes. Staying six bytes
    // under 255 leaves room for a number such as " (2)", which adds four.
    EXPECT_LE (userstyle::rhythmFileName (longName).getNumBytesAsUTF8(), 255u - 6u);
}

TEST (UserStyleFiles, SavedFilesHoldTheWrittenTextAlone)
{
    TempFolder temp;
    const auto folder = temp.folder.getChildFile ("Styles"); // made by the save

    // Mixes two-byte letters with a four-byte character, to cover names outside the basic Unicode
    // plane.
    auto grid = gridNamed (juce::String::fromUTF8 ("Ёлка \xF0\x9F\x8E\x84"), 3);
    const auto file = userstyle::saveGridFile (grid, folder);
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (file.getParentDirectory(), folder);
    EXPECT_EQ (file.getFileName(), juce::String::fromUTF8 ("Ёлка \xF0\x9F\x8E\x84.qlstyle"));

    const std::string bytes = fileBytes (file);
    EXPECT_EQ (bytes, std::string (userstyle::writeGrid (grid).toRawUTF8()));
    EXPECT_NE (bytes.substr (0, 3), "\xEF\xBB\xBF");
    EXPECT_NE (bytes.back(), '\n');
    EXPECT_NE (bytes.find ("\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0"), std::string::npos); // "Ёлка" as raw UTF-8

    userstyle::Grid back;
    ASSERT_TRUE (userstyle::loadGridFile (file, back));
    EXPECT_EQ (back.name, grid.name);
    EXPECT_EQ (back.rows, grid.rows);

    // An empty name only affects the file name, which falls back to "Rhythm". The text inside
    // keeps the empty name.
    const auto rhythm = rhythmNamed ({}, 2);
    const auto rhythmFile = userstyle::saveMelodyRhythmFile (rhythm, temp.folder.getChildFile ("Rhythms"));
    EXPECT_EQ (rhythmFile.getFileName(), "Rhythm.qlrhythm");
    EXPECT_EQ (fileBytes (rhythmFile), std::string (userstyle::writeMelodyRhythm (rhythm).toRawUTF8()));
}

TEST (UserStyleFiles, SavingUnderTheSameNameReplaces)
{
    TempFolder temp;
    // The two grids differ only in the first cell, so the 5 read back proves that the second save
    // won.
    const auto first = userstyle::saveGridFile (gridNamed ("Beat", 2), temp.folder);
    const auto second = userstyle::saveGridFile (gridNamed ("Beat", 5), temp.folder);
    EXPECT_EQ (first, second);
    EXPECT_EQ (userstyle::styleFiles (temp.folder).size(), 1);

    userstyle::Grid back;
    ASSERT_TRUE (userstyle::loadGridFile (second, back));
    EXPECT_EQ (back.rows[0][0], 5);
}

TEST (UserStyleFiles, NamesSharingAFileNameKeepTheirOwnFiles)
{
    TempFolder temp;
    // All three names reduce to "AB". The name stored inside a file decides whose it is: saving
    // "AB" finds "A/B" in AB.qlstyle, leaves it alone and takes "AB (2)"; "A:B" passes both and
    // takes "AB (3)".
    const auto slash = userstyle::saveGridFile (gridNamed ("A/B", 1), temp.folder);
    const auto plain = userstyle::saveGridFile (gridNamed ("AB", 2), temp.folder);
    const auto colon = userstyle::saveGridFile (gridNamed ("A:B", 3), temp.folder);
    ASSERT_TRUE (slash.existsAsFile());
    ASSERT_TRUE (plain.existsAsFile());
    ASSERT_TRUE (colon.existsAsFile());
    EXPECT_NE (slash, plain);
    EXPECT_NE (plain, colon);
    EXPECT_EQ (slash.getFileName(), "AB.qlstyle");
    EXPECT_EQ (plain.getFileName(), "AB (2).qlstyle");
    EXPECT_EQ (colon.getFileName(), "AB (3).qlstyle");

    // Saving each again replaces its own file only.
    EXPECT_EQ (userstyle::saveGridFile (gridNamed ("AB", 7), temp.folder), plain);
    EXPECT_EQ (userstyle::saveGridFile (gridNamed ("A/B", 8), temp.folder), slash);

    struct Expect
    {
        juce::File file;
        const char* name;
        int hit;
    };
    // The hits 8 and 7 come from the second saves, while 3 is still the first, so each save
    // reached its own file and no other.
    for (const auto& e : { Expect { slash, "A/B", 8 }, Expect { plain, "AB", 7 }, Expect { colon, "A:B", 3 } })
    {
        userstyle::Grid g;
        ASSERT_TRUE (userstyle::loadGridFile (e.file, g));
        EXPECT_EQ (g.name, e.name);
        EXPECT_EQ (g.rows[0][0], e.hit);
    }
    EXPECT_EQ (userstyle::styleFiles (temp.folder).size(), 3);

    // Rhythms behave the same way.
    const auto r1 = userstyle::saveMelodyRhythmFile (rhythmNamed ("x?", 1), temp.folder);
    const auto r2 = userstyle::saveMelodyRhythmFile (rhythmNamed ("x", 2), temp.folder);
    EXPECT_NE (r1, r2);
    userstyle::MelodyRhythm a, b;
    ASSERT_TRUE (userstyle::loadMelodyRhythmFile (r1, a));
    ASSERT_TRUE (userstyle::loadMelodyRhythmFile (r2, b));
    EXPECT_EQ (a.name, "x?");
    EXPECT_EQ (b.name, "x");
}

TEST (UserStyleFiles, UnreadableFilesAreNeitherReadNorOverwritten)
{
    TempFolder temp;
    const auto damaged = temp.folder.getChildFile ("Beat.qlstyle");
    // Text that can't be parsed yields no name, so a save can't recognise the file as its own and
    // must go around it.
    ASSERT_TRUE (damaged.replaceWithText ("{ not json"));

    // Reused for each refused load in this test. A failed load must leave its target as it was, so
    // "kept" is checked here and again at the end.
    userstyle::Grid grid = gridNamed ("kept", 4);
    EXPECT_FALSE (userstyle::loadGridFile (damaged, grid));
    EXPECT_EQ (grid.name, "kept");

    const auto saved = userstyle::saveGridFile (gridNamed ("Beat", 1), temp.folder);
    EXPECT_EQ (saved.getFileName(), "Beat (2).qlstyle");
    EXPECT_EQ (damaged.loadFileAsString(), "{ not json");

    // A folder in the way of the file name is skipped too.
    temp.folder.getChildFile ("Drums.qlstyle").createDirectory();
    EXPECT_EQ (userstyle::saveGridFile (gridNamed ("Drums", 1), temp.folder).getFileName(), "Drums (2).qlstyle");

    // Too large, missing, a folder: refused without reading.
    const auto huge = temp.folder.getChildFile ("Huge.qlstyle");
    {
        // The inner scope closes the stream, so the whole text is on disk before the load. It is
        // well-formed JSON, so a syntax error is not what gets it refused: the filler alone has
        // maxUserFileBytes bytes, and the text around it goes over the limit.
        juce::FileOutputStream out (huge);
        ASSERT_TRUE (out.openedOk());
        out << "{\"rows\": [], \"name\": \"";
        out.writeRepeatedByte ('a', (size_t) userstyle::maxUserFileBytes);
        out << "\"}";
    }
    EXPECT_FALSE (userstyle::loadGridFile (huge, grid));
    EXPECT_FALSE (userstyle::loadGridFile (temp.folder.getChildFile ("missing.qlstyle"), grid));
    EXPECT_FALSE (userstyle::loadGridFile (temp.folder.getChildFile ("Drums.qlstyle"), grid));

    // A pipe is not read (reading it would wait for a writer forever).
    const auto pipe = temp.folder.getChildFile ("Pipe.qlstyle");
    // Asserted, because without the pipe the load would fail just for a missing file and prove
    // nothing. If the loader did open the pipe, the test would hang rather than fail.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (userstyle::loadGridFile (pipe, grid));
    EXPECT_EQ (grid.name, "kept");
}

TEST (UserStyleFiles, ByteOrderMarksAreAccepted)
{
    TempFolder temp;
    const auto file = temp.folder.getChildFile ("bom.qlrhythm");
    // The brace ends the last hex escape, which would otherwise take in any hex digits that
    // follow. barSteps is left out, so the default applies and the steps are padded.
    const std::string text = "\xEF\xBB\xBF{\"name\": \"b\", \"bars\": 1, \"steps\": [3]}";
    ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));

    userstyle::MelodyRhythm rhythm;
    ASSERT_TRUE (userstyle::loadMelodyRhythmFile (file, rhythm));
    EXPECT_EQ (rhythm.name, "b");
    EXPECT_EQ (rhythm.steps[0], 3);
}

TEST (UserStyleFiles, ListingsShowOnlyTheirOwnKind)
{
    TempFolder temp;
    // Saved in reverse order, so the listing has to sort by name rather than follow the order of
    // saving. The rhythm and the text file share the folder to show that each listing filters by
    // extension.
    userstyle::saveGridFile (gridNamed ("b", 1), temp.folder);
    userstyle::saveGridFile (gridNamed ("a", 1), temp.folder);
    userstyle::saveMelodyRhythmFile (rhythmNamed ("c", 1), temp.folder);
    temp.folder.getChildFile ("notes.txt").replaceWithText ("x");

    const auto styles = userstyle::styleFiles (temp.folder);
    ASSERT_EQ (styles.size(), 2);
    EXPECT_EQ (styles[0].getFileName(), "a.qlstyle");
    EXPECT_EQ (styles[1].getFileName(), "b.qlstyle");

    const auto rhythms = userstyle::rhythmFiles (temp.folder);
    ASSERT_EQ (rhythms.size(), 1);
    EXPECT_EQ (rhythms[0].getFileName(), "c.qlrhythm");
}
} // namespace userstylefilestest
