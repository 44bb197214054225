// The golden-file comparisons themselves, on golden files in the test's own temporary folder.
#include "tests/support/Golden.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace goldentests
{
namespace
{
// Draws onto a clear image a half-transparent ellipse, whose soft edges give many alpha values to
// compare, and an opaque 5 x 5 block inside it in the given colour.
juce::Image square (juce::Colour inside)
{
    juce::Image image (juce::Image::ARGB, 40, 30, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.fillEllipse (2.0f, 2.0f, 30.0f, 20.0f);
    g.setColour (inside);
    g.fillRect (10, 10, 5, 5);
    return image;
}

class GoldenFiles : public ::testing::Test
{
protected:
    // gtest builds a new fixture for each test, so each picks a folder of its own.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("golden", "");
    void SetUp() override
    {
        // These compare, whatever run writes the project's golden files afresh.
        unsetenv ("QL_UPDATE_GOLDEN");
        ASSERT_TRUE (folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }

    // The path is absolute, which makes the comparison look in this folder instead of under
    // tests/.
    juce::String path (const char* name) { return folder.getChildFile (name).getFullPathName(); }
};

TEST_F (GoldenFiles, AnImageMatchesItsGoldenAndAChangedPixelIsFoundWithAlphaToo)
{
    {
        // The inner block destroys the stream, which flushes its buffer, before the comparison
        // reads the file.
        juce::FileOutputStream out (folder.getChildFile ("square.png"));
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (square (juce::Colours::red), out));
    }
    EXPECT_TRUE (testsupport::matchesGoldenImage (square (juce::Colours::red), path ("square")));

    auto changed = square (juce::Colours::red);
    // Pixel (30, 20) lies just outside the ellipse, which is centred on (17, 12) with radii 15 and
    // 10, so it changes from clear to about half-opaque white and is the only difference.
    changed.setPixelAt (30, 20, juce::Colours::white.withAlpha (0.52f));
    const auto result = testsupport::matchesGoldenImage (changed, path ("square"));
    EXPECT_FALSE (result);
    EXPECT_NE (std::string (result.message()).find ("1 pixels differ"), std::string::npos) << result.message();
    // One differing pixel gives a 1 x 1 rectangle, so both ends of each range are the same.
    EXPECT_NE (std::string (result.message()).find ("x 30..30, y 20..20"), std::string::npos) << result.message();

    // Here the block's 25 pixels differ; the next two calls fail earlier, on the size and on the
    // absent file.
    EXPECT_FALSE (testsupport::matchesGoldenImage (square (juce::Colours::blue), path ("square")));
    EXPECT_FALSE (testsupport::matchesGoldenImage (juce::Image (juce::Image::ARGB, 40, 31, true), path ("square"))) << "another size";
    EXPECT_FALSE (testsupport::matchesGoldenImage (square (juce::Colours::red), path ("missing"))) << "no golden";
}

TEST_F (GoldenFiles, ATextMatchesItsGoldenAndTheDifferingLinesAreNamed)
{
    ASSERT_TRUE (folder.getChildFile ("table.txt").replaceWithText ("one 1\ntwo 2\nthree 3\n"));
    EXPECT_TRUE (testsupport::matchesGoldenText ("one 1\ntwo 2\nthree 3\n", path ("table.txt")));

    // Only index 1 differs, and the message counts lines from 1.
    const auto result = testsupport::matchesGoldenText ("one 1\ntwo 2.5\nthree 3\n", path ("table.txt"));
    EXPECT_FALSE (result);
    EXPECT_NE (std::string (result.message()).find ("line 2"), std::string::npos) << result.message();
    EXPECT_NE (std::string (result.message()).find ("two 2.5"), std::string::npos) << result.message();

    // The lines that remain all match, so this fails only because the loop runs on to the golden's
    // "three 3".
    EXPECT_FALSE (testsupport::matchesGoldenText ("one 1\ntwo 2\n", path ("table.txt"))) << "a line fewer";
    EXPECT_FALSE (testsupport::matchesGoldenText ("one 1\n", path ("missing.txt"))) << "no golden";
}

TEST (GoldenNames, AFileNameBecomesACaseName)
{
    // Each hyphen is dropped and raises the letter after it; the second name has none and shows
    // that the first letter is raised as well.
    EXPECT_EQ (testsupport::goldenCaseName ("score-piano-playing"), "ScorePianoPlaying");
    EXPECT_EQ (testsupport::goldenCaseName ("keyboard"), "Keyboard");
}
} // namespace
} // namespace goldentests
