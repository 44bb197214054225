/*
 * Checks the score's export from the choice of a file name to the finished PNG, PDF and MIDI
 * files. Names, scale, PDF structure and JPEG encoding are tested directly with small made-up
 * input. The ScoreFiles tests run writeScoreFile() on a short chain, and several have the result
 * read back by outside tools, so identify, convert, pdfinfo, pdftoppm and mido must be available.
 * Apart from the unwritable case, they write to one shared folder under the temporary directory.
 * The last tests make writing fail and check that an old file survives and that no partial one
 * appears.
 */
#include "ui/results/ScoreExport.h"

#include "processor/TonvexProcessor.h"
#include "tests/processor/MidiFileReading.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/Snapshot.h"
#include "ui/results/ScoreDrawing.h"
#include "ui/results/ScoreView.h"

#include <gtest/gtest.h>

#include <limits>

namespace scoreexporttest
{
namespace
{
using namespace testsupport;

// Runs an outside program and returns what it printed; the exit code goes to `code`.
juce::String run (const juce::StringArray& command, int& code)
{
    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // Callers compare the code with 0, so a program that cannot be started fails there and its
        // name is printed.
        code = -1;
        return "did not start: " + command[0];
    }
    // The output is read to its end before the exit code is asked for: a program can block on a
    // full pipe, and its code counts only once it has finished.
    const auto output = process.readAllProcessOutput();
    code = (int) process.getExitCode();
    return output;
}

// One field of pdfinfo's report ("Pages", "Page size"), its value trimmed.
juce::String pdfField (const juce::String& report, const juce::String& name)
{
    // The colon keeps a name from matching a longer one, so "Page" does not find "Pages:". From
    // "Pages:   1" the text after the first colon is trimmed to "1"; a field that is not there
    // gives an empty string, which fails the comparisons below.
    for (const auto& line : juce::StringArray::fromLines (report))
        if (line.startsWith (name + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim();
    return {};
}

// The folder is not cleared between runs, so a test must be ready to find files from an earlier
// one.
juce::File outputFolder()
{
    auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("score-export");
    folder.createDirectory();
    return folder;
}

struct TargetCase
{
    const char* name;
    const char* chosen;
    int item;
    const char* saved;
};

class ScoreExportTargets : public ::testing::TestWithParam<TargetCase>
{
};

TEST_P (ScoreExportTargets, TakeTheItemsExtension)
{
    const auto& c = GetParam();
    const juce::File folder ("/home/someone/Desktop");
    EXPECT_EQ (score::exportTarget (folder.getChildFile (c.chosen), c.item).getFileName(), juce::String (c.saved));
}

INSTANTIATE_TEST_SUITE_P (Export, ScoreExportTargets,
                          ::testing::Values (TargetCase { "PngNameForThePdfItemBecomesPdf", "Song.png", score::exportPdf, "Song.pdf" },
                                             TargetCase { "NoExtensionGetsPng", "Song", score::exportPng, "Song.png" },
                                             TargetCase { "MidiItemGetsMid", "Song.pdf", score::exportMidi, "Song.mid" },
                                             TargetCase { "RightExtensionStays", "Song.pdf", score::exportPdf, "Song.pdf" }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST (ScoreExportMenu, OffersPngPdfAndMidiUnderTheirIds)
{
    auto menu = score::ScoreView::exportMenu();
    juce::PopupMenu::MenuItemIterator items (menu);
    juce::StringArray seen;
    // Each text is cut at its first space, so the test holds the ids, the order and the leading
    // word but not the rest of the wording.
    while (items.next())
        seen.add (juce::String (items.getItem().itemID) + " " + items.getItem().text.upToFirstOccurrenceOf (" ", false, false));
    EXPECT_EQ (seen.joinIntoString (", "), "1 PNG, 2 PDF, 3 MIDI");
    EXPECT_STREQ (score::exportExtension (0), ".mid") << "any other item saves MIDI";
}

TEST (ScoreExportNames, KeysAreNamedByTheirParentMajorKey)
{
    // The first number counts semitones above C, and the second is 0 for major and 1 for minor.
    // (3, 1) has its parent major three semitones up at 6, which is F#, a sharp key, and so it is
    // spelt D# and not Eb.
    EXPECT_EQ (score::exportKeyName (10, 0), "Bb");
    EXPECT_EQ (score::exportKeyName (6, 0), "F#");
    EXPECT_EQ (score::exportKeyName (3, 1), "D#") << "E flat minor's parent major lies on F sharp";
    EXPECT_EQ (score::exportKeyName (2, 1), "D");
    EXPECT_EQ (score::exportKeyName (8, 0), "Ab");
}

TEST (ScoreExportScale, ALongScoreIsDrawnSmallerToStayWithinTheSafeHeight)
{
    // Scale 3 is used as long as the picture fits. At a height of 12000 it would give 3 * 12052 =
    // 36156 pixels, so the scale has to drop; the 52 is what the picture adds to the score's own
    // height, and the 1 allows for rounding.
    EXPECT_EQ (score::exportScale (0.0f), 3.0f);
    EXPECT_EQ (score::exportScale (5000.0f), 3.0f);
    const float scale = score::exportScale (12000.0f);
    EXPECT_LT (scale, 3.0f);
    EXPECT_LE (scale * (12000.0f + 52.0f), (float) score::exportMaxPixelHeight + 1.0f);
    EXPECT_GT (score::exportScale (1.0e9f), 0.0f);
}

// The PDF's own structure, read byte by byte.
TEST (ScorePdf, HasFiveObjectsAndACrossReferenceThatPointsAtThem)
{
    juce::MemoryBlock jpeg;
    // Two marker bytes, 22 characters and two more marker bytes make the 26 that /Length must
    // state. The picture need not decode, since the test looks at the file built around it.
    jpeg.append ("\xff\xd8 not really a picture \xff\xd9", 26);
    const auto pdf = score::buildScorePdf (jpeg, 4200, 900);
    const juce::String text (static_cast<const char*> (pdf.getData()), pdf.getSize());
    EXPECT_TRUE (text.startsWith ("%PDF-1.4\n"));
    EXPECT_TRUE (text.endsWith ("%%EOF\n"));
    EXPECT_TRUE (text.contains ("/MediaBox [0 0 842 595]"));
    EXPECT_TRUE (text.contains ("/Width 4200 /Height 900"));
    EXPECT_TRUE (text.contains ("/Length 26 >>"));
    // With 28 points free at the sides the width is 842 - 56 = 786 and the height 786 * 900 / 4200
    // = 168.43. The lower edge at 595 - 28 - 168.43 = 398.57 puts the picture at the top of the
    // page.
    EXPECT_TRUE (text.contains ("q 786.00 0 0 168.43 28.00 398.57 cm /Im0 Do Q")) << "the width limits a short score";

    // The number after the last startxref is the byte offset of the table. Positions in the text
    // serve as byte offsets here, which needs one character for each byte.
    const int startxref = text.lastIndexOf ("startxref\n");
    const auto xrefAt = text.substring (startxref + 10).upToFirstOccurrenceOf ("\n", false, false).getLargeIntValue();
    ASSERT_EQ (text.substring ((int) xrefAt, (int) xrefAt + 9), "xref\n0 6\n");
    const auto table = text.substring ((int) xrefAt + 9);
    EXPECT_TRUE (table.startsWith ("0000000000 65535 f \n"));
    for (int object = 1; object <= 5; ++object)
    {
        // Entries are 20 characters long and entry 0 is the free one, so object 5 fills 100 to 119
        // and the trailer starts at 120.
        const auto entry = table.substring (20 * object, 20 * object + 20);
        EXPECT_TRUE (entry.endsWith (" 00000 n \n")) << entry;
        const auto offset = entry.substring (0, 10).getLargeIntValue();
        EXPECT_TRUE (text.substring ((int) offset).startsWith (juce::String (object) + " 0 obj\n")) << object;
    }
    EXPECT_TRUE (table.substring (120).startsWith ("trailer\n<< /Size 6 /Root 1 0 R >>\n"));
}

TEST (ScorePdf, ATallPictureIsLimitedByThePageHeight)
{
    const auto pdf = score::buildScorePdf ({}, 4200, 9000);
    const juce::String text (static_cast<const char*> (pdf.getData()), pdf.getSize());
    // Here the height is the limit: 595 - 56 = 539 high, 539 * 4200 / 9000 = 251.53 wide, and
    // centred at (842 - 251.53) / 2 = 295.23 from the left.
    EXPECT_TRUE (text.contains ("q 251.53 0 0 539.00 295.23 28.00 cm /Im0 Do Q"));
}

class ScoreFiles : public ::testing::Test
{
protected:
    ProcessorFixture f;
    juce::File folder = outputFolder();

    ScoreFiles() { f.chain ({ degreeSlot (0), degreeSlot (5), restSlot (0.5), degreeSlot (3), degreeSlot (4) }).key (10, 0).metre (1); }
};

TEST_F (ScoreFiles, ThePngIsTheScoreOnPaperAtThreeTimesItsSize)
{
    const auto target = folder.getChildFile ("score.png");
    juce::String error;
    ASSERT_TRUE (score::writeScoreFile (f.processor(), score::exportPng, target, error)) << error;

    score::ScoreView view (f.processor(), true);
    view.setBounds (0, 0, 1400, 200);
    juce::Image probe (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (probe);
    // Painting comes before the height is read; a picture of one pixel will do, because the
    // drawing itself is not looked at.
    view.paint (g);
    // The height is rounded up and is at least 112, so the shortest picture is 3 * (112 + 52) =
    // 492 pixels high.
    const int e = std::max ((int) std::ceil (view.shownContentHeight()), 112);

    int code = 0;
    const auto size = run ({ "identify", "-format", "%w %h", target.getFullPathName() }, code);
    ASSERT_EQ (code, 0) << size;
    EXPECT_EQ (size.trim(), "4200 " + juce::String (3 * (e + 52)));
    const auto corner = run ({ "convert", target.getFullPathName(), "-format", "%[hex:p{5,5}]", "info:" }, code);
    ASSERT_EQ (code, 0) << corner;
    EXPECT_TRUE (corner.trim().startsWithIgnoreCase ("FBFAF6")) << corner;

    const auto image = juce::ImageFileFormat::loadFrom (target);
    ASSERT_TRUE (image.isValid());
    int dark = 0;
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            dark += image.getPixelAt (x, y).getBrightness() < 0.3f ? 1 : 0;
    EXPECT_GT (dark, 2000) << "staves, notes and the title are drawn";
    savePng (image.rescaled (1400, image.getHeight() / 3), "score-export-png");
}

TEST_F (ScoreFiles, ThePdfIsReadByPopplerAsOneLandscapeA4Page)
{
    const auto target = folder.getChildFile ("score.pdf");
    juce::String error;
    ASSERT_TRUE (score::writeScoreFile (f.processor(), score::exportPdf, target, error)) << error;
    int code = 0;
    const auto info = run ({ "pdfinfo", target.getFullPathName() }, code);
    ASSERT_EQ (code, 0) << info;
    EXPECT_EQ (pdfField (info, "Pages"), "1") << info;
    EXPECT_TRUE (pdfField (info, "Page size").startsWith ("842 x 595 pts")) << info;
    EXPECT_EQ (pdfField (info, "PDF version"), "1.4") << info;

    const auto prefix = folder.getChildFile ("score-page").getFullPathName();
    // -singlefile leaves the page number out of the name, so the page is found at the prefix plus
    // .png. At 30 dpi it is about 351 by 248 pixels, where thin lines blur to grey, hence the
    // higher limit of 0.5 for dark.
    const auto rendered = run ({ "pdftoppm", "-r", "30", "-png", "-singlefile", target.getFullPathName(), prefix }, code);
    ASSERT_EQ (code, 0) << rendered;
    const auto page = juce::ImageFileFormat::loadFrom (juce::File (prefix + ".png"));
    ASSERT_TRUE (page.isValid());
    int dark = 0;
    for (int y = 0; y < page.getHeight(); ++y)
        for (int x = 0; x < page.getWidth(); ++x)
            dark += page.getPixelAt (x, y).getBrightness() < 0.5f ? 1 : 0;
    EXPECT_GT (dark, 50) << "the score shows on the page";
    savePng (page, "score-export-pdf-page");
}

// The files are encoded from bands of rows drawn one after another. The PNG holds the picture drawn
// in one piece, but for the last bit of smoothing on a few edges (the bands' coordinates round a
// little differently), and the PDF holds the JPEG the framework writes of those rows at quality 95.
TEST_F (ScoreFiles, ThePngAndThePdfsImageHoldThePictureDrawnInOnePiece)
{
    const auto picture = score::renderScoreImage (f.processor());

    const auto png = folder.getChildFile ("whole.png");
    juce::String error;
    ASSERT_TRUE (score::writeScoreFile (f.processor(), score::exportPng, png, error)) << error;
    const auto decoded = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (decoded.isValid());
    ASSERT_EQ (decoded.getBounds(), picture.getBounds());
    int differing = 0, largest = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto a = decoded.getPixelAt (x, y), b = picture.getPixelAt (x, y);
            const int difference = std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                                               std::abs (a.getBlue() - b.getBlue()) });
            differing += difference > 0 ? 1 : 0;
            largest = std::max (largest, difference);
        }
    EXPECT_LE (largest, 3);
    // Fewer than about one pixel in a thousand may differ: for 4200 by 492 pixels the count must
    // stay under 2066.
    EXPECT_LT (differing, picture.getWidth() * picture.getHeight() / 1000);

    const auto pdf = folder.getChildFile ("whole.pdf");
    ASSERT_TRUE (score::writeScoreFile (f.processor(), score::exportPdf, pdf, error)) << error;
    juce::MemoryBlock bytes;
    ASSERT_TRUE (pdf.loadFileAsData (bytes));
    juce::MemoryOutputStream expected;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.95f);
    // The reference is encoded from the decoded PNG and not from picture, because bytes are
    // compared and even a slightly different pixel could change the JPEG.
    ASSERT_TRUE (jpeg.writeImageToStream (decoded, expected));
    const auto* data = static_cast<const char*> (bytes.getData());
    const std::string file (data, data + bytes.getSize());
    // The image is object 5. If its header is not found, the inner search returns npos, the outer
    // one then finds nothing either, and the assertion stops the test.
    const auto start = file.find ("stream\n", file.find ("5 0 obj"));
    ASSERT_NE (start, std::string::npos);
    const auto end = file.find ("\nendstream", start);
    ASSERT_NE (end, std::string::npos);
    // The data starts 7 characters on, after "stream" and its line end; with start 100 and end 200
    // it is the 93 bytes from 107. Comparing to a plain true or false keeps a failure from
    // printing the binary data.
    EXPECT_TRUE (file.substr (start + 7, end - start - 7) == std::string (static_cast<const char*> (expected.getData()), expected.getDataSize()))
        << "the PDF's image is the framework's JPEG of the rows, " << expected.getDataSize() << " bytes, not " << end - start - 7;
}

// The JPEG encoder on pictures libjpeg refuses and on streams that stop taking bytes after it has
// passed several blocks on: each reports the failure and frees only what it owns (the address
// sanitiser catches a block freed twice).
struct JpegCase
{
    const char* name;
    int width, height;
    size_t streamTakes; // bytes the stream takes before it fails
    bool encoded;
};
// GoogleTest calls this to print a case; without it the struct would be shown as raw bytes.
void PrintTo (const JpegCase& c, std::ostream* os) { *os << c.name; }
class ScoreJpeg : public ::testing::TestWithParam<JpegCase>
{
};

TEST_P (ScoreJpeg, ReportsWhetherThePictureWasEncoded)
{
    const auto& c = GetParam();
    // Noise does not compress, so the encoded picture runs to many blocks.
    juce::Image picture (juce::Image::RGB, c.width, c.height, false);
    // A fixed seed gives the same picture on each run, so its encoded size stays on the same side
    // of the 100000-byte limit below.
    juce::Random random (7);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            picture.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt() | 0xff000000u));
    midireading::FailingStream out (c.streamTakes);
    EXPECT_EQ (score::encodeScoreJpeg (picture, out), c.encoded);
    if (c.encoded)
    {
        // The first stream serves for the result alone; the bytes for the comparison come from a
        // second encoding into memory.
        juce::MemoryOutputStream bytes;
        ASSERT_TRUE (score::encodeScoreJpeg (picture, bytes));
        juce::MemoryOutputStream expected;
        juce::JPEGImageFormat jpeg;
        jpeg.setQuality (0.95f);
        ASSERT_TRUE (jpeg.writeImageToStream (picture, expected));
        EXPECT_TRUE (bytes.getMemoryBlock() == expected.getMemoryBlock()) << "the framework's JPEG of the picture";
    }
}

// 70000 is beyond the 65535 that a JPEG's 16-bit size fields can hold, and that case's stream has
// no practical limit, so the refusal has to come from the picture.
INSTANTIATE_TEST_SUITE_P (Export, ScoreJpeg,
                          ::testing::Values (JpegCase { "AWholeStream", 400, 300, std::numeric_limits<size_t>::max(), true },
                                             JpegCase { "AStreamFullAfterSeveralBlocks", 400, 300, 100000, false },
                                             JpegCase { "AStreamFullFromTheStart", 400, 300, 0, false },
                                             JpegCase { "APictureWiderThanJpegAllows", 70000, 2, std::numeric_limits<size_t>::max(), false }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST_F (ScoreFiles, TheMidiIsReadByMido)
{
    const auto target = folder.getChildFile ("score.mid");
    juce::String error;
    ASSERT_TRUE (score::writeScoreFile (f.processor(), score::exportMidi, target, error)) << error;
    const auto read = midireading::readWithMido (target);
    ASSERT_TRUE (read.ok) << read.error;
    EXPECT_EQ (read.type, 1);
    EXPECT_GT (read.trackCount, 1) << "a meta track and one track per part";
    EXPECT_FALSE (read.notes.empty());
    EXPECT_EQ (read.numerator, 4);
}

TEST_F (ScoreFiles, AFailedWriteLeavesTheFileThatWasThere)
{
    for (const int item : { (int) score::exportPng, (int) score::exportPdf, (int) score::exportMidi })
    {
        const auto target = folder.getChildFile (juce::String ("kept") + score::exportExtension (item));
        ASSERT_TRUE (target.replaceWithText ("the user's old file"));
        juce::String error;
        // The stream fails after 100 bytes, so each format has to be longer than that for the
        // failure to show.
        EXPECT_FALSE (score::writeScoreFile (f.processor(), item, target, error, midireading::failingAfter (100))) << item;
        EXPECT_FALSE (error.isEmpty()) << item;
        EXPECT_EQ (target.loadFileAsString(), "the user's old file") << item;
        // Without a flag to ignore hidden files, findFiles also counts names with a leading dot,
        // which is what the pattern looks for.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".kept*"), 0) << "no temporary file is left" << item;
    }
}

TEST_F (ScoreFiles, AnUnwritableFolderFailsWithoutAFile)
{
    const auto target = midireading::readOnlyFolder().getChildFile ("score.png");
    juce::String error;
    EXPECT_FALSE (score::writeScoreFile (f.processor(), score::exportPng, target, error));
    EXPECT_FALSE (target.existsAsFile());
}
} // namespace
} // namespace scoreexporttest
