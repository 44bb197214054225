/*
 * Compares images and texts with stored files, or writes those files when the environment asks for
 * it. Both comparisons follow one path: find the file, write it and return in update mode,
 * otherwise load it, count the differences and save the evidence only on failure. They report
 * through a gtest assertion result, so the caller's EXPECT or ASSERT prints the message. Images
 * pass through pngOf and imageOf before their pixels are compared.
 */
#include "tests/support/Golden.h"

#include "tests/support/Snapshot.h"

#include <cstdlib>

namespace testsupport
{
namespace
{
bool updating()
{
    // Only the exact value "1" turns updating on; unset, empty or "true" all compare.
    const char* env = std::getenv ("QL_UPDATE_GOLDEN");
    return env != nullptr && juce::String (env) == "1";
}

juce::MemoryBlock pngOf (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

juce::Image imageOf (const juce::MemoryBlock& png)
{
    // Data that is no PNG gives an invalid image, which matchesGoldenImage reports as unreadable.
    return juce::PNGImageFormat::loadFrom (png.getData(), png.getSize());
}

// The golden in grey, the pixels that differ from it in red.
juce::Image differenceImage (const juce::Image& golden, const juce::Image& actual)
{
    // Both images must have the same size, since `actual` is read at the golden's coordinates;
    // matchesGoldenImage checks the bounds before it comes here.
    juce::Image out (juce::Image::RGB, golden.getWidth(), golden.getHeight(), true);
    const juce::Image::BitmapData g (golden, juce::Image::BitmapData::readOnly), a (actual, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData o (out, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x)
        {
            const auto was = g.getPixelColour (x, y);
            const bool differs = was.getARGB() != a.getPixelColour (x, y).getARGB();
            // Stays within 128 to 255, so it fits a byte and leaves red to stand out: a clear
            // pixel gives 128, white at alpha 128 gives 192 and opaque white 255.
            const auto grey = (juce::uint8) (128 + was.getAlpha() * was.getPerceivedBrightness() / 2);
            o.setPixelColour (x, y, differs ? juce::Colours::red : juce::Colour (grey, grey, grey));
        }
    return out;
}

juce::String baseName (const juce::String& relativePath)
{
    // Drops the folders and the last extension: "views/score.png" gives "score".
    return relativePath.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false);
}
} // namespace

juce::File goldenFolder() { return juce::File (QL_SOURCE_DIR).getChildFile ("tests"); }

::testing::AssertionResult matchesGoldenImage (const juce::Image& image, const juce::String& relativePath)
{
    // An absolute `relativePath` replaces the golden folder, as getChildFile returns such a path
    // unchanged.
    const auto file = goldenFolder().getChildFile (relativePath + ".png");
    const auto png = pngOf (image);
    // Update mode returns before anything is compared, so it fails only when the file cannot be
    // written.
    if (updating())
    {
        file.getParentDirectory().createDirectory();
        if (!file.replaceWithData (png.getData(), png.getSize()))
            return ::testing::AssertionFailure() << "could not write " << file.getFullPathName();
        return ::testing::AssertionSuccess() << "wrote " << file.getFullPathName();
    }

    // The ".png" is added so that baseName has an extension to remove; otherwise a name such as
    // "view-1.5" would be cut to "view-1".
    const auto name = baseName (relativePath + ".png");
    const auto actual = imageOf (png);
    if (!file.existsAsFile())
    {
        savePng (actual, name + "-actual");
        return ::testing::AssertionFailure() << "no golden image " << file.getFullPathName() << " (QL_UPDATE_GOLDEN=1 writes it)";
    }
    juce::MemoryBlock stored;
    file.loadFileAsData (stored);
    const auto golden = imageOf (stored);
    if (!golden.isValid())
        return ::testing::AssertionFailure() << "unreadable golden image " << file.getFullPathName();
    // Must come before the pixel loop, which reads both images at the golden's coordinates and
    // would run past the end of a smaller one.
    if (golden.getBounds() != actual.getBounds())
    {
        savePng (actual, name + "-actual");
        return ::testing::AssertionFailure() << name << ": painted " << actual.getWidth() << " x " << actual.getHeight()
                                             << ", the golden is " << golden.getWidth() << " x " << golden.getHeight();
    }

    // `where` grows into the smallest rectangle around all differing pixels, starting afresh at
    // the first. Pixels (30, 20) and (33, 22) give a width of 4 and a height of 3; the message
    // subtracts 1 from the exclusive right and bottom edges and prints x 30..33, y 20..22.
    int differing = 0;
    juce::Rectangle<int> where;
    {
        const juce::Image::BitmapData g (golden, juce::Image::BitmapData::readOnly), a (actual, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x)
                if (g.getPixelColour (x, y).getARGB() != a.getPixelColour (x, y).getARGB())
                {
                    where = differing == 0 ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                    ++differing;
                }
    }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    savePng (actual, name + "-actual");
    savePng (golden, name + "-golden");
    savePng (differenceImage (golden, actual), name + "-difference");
    return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ from the golden image, within x "
                                         << where.getX() << ".." << where.getRight() - 1 << ", y " << where.getY() << ".."
                                         << where.getBottom() - 1 << " (see " << testOutputFolder().getFullPathName() << ")";
}

::testing::AssertionResult matchesGoldenText (const juce::String& text, const juce::String& relativePath)
{
    const auto file = goldenFolder().getChildFile (relativePath);
    if (updating())
    {
        file.getParentDirectory().createDirectory();
        // Writes UTF-8 without a byte order mark and with "\n" line ends, so the file's bytes
        // don't depend on the platform.
        if (!file.replaceWithText (text, false, false, "\n"))
            return ::testing::AssertionFailure() << "could not write " << file.getFullPathName();
        return ::testing::AssertionSuccess() << "wrote " << file.getFullPathName();
    }

    const auto name = baseName (relativePath);
    const auto extension = relativePath.fromLastOccurrenceOf (".", true, false);
    // Shared by the two failing paths below; a passing comparison writes nothing.
    const auto saveActual = [&]
    { testOutputFolder().getChildFile (name + "-actual" + extension).replaceWithText (text, false, false, "\n"); };
    if (!file.existsAsFile())
    {
        saveActual();
        return ::testing::AssertionFailure() << "no golden text " << file.getFullPathName() << " (QL_UPDATE_GOLDEN=1 writes it)";
    }

    juce::StringArray golden, actual;
    // Splitting both sides into lines keeps a difference in line-end style alone from counting.
    golden.addLines (file.loadFileAsString());
    actual.addLines (text);
    int differing = 0;
    juce::String shown;
    // Runs to the longer of the two texts. The index checks are needed because a StringArray gives
    // an empty string past its end, so an extra empty line would otherwise count as equal.
    for (int i = 0; i < std::max (golden.size(), actual.size()); ++i)
        if (i >= golden.size() || i >= actual.size() || golden[i] != actual[i])
        {
            // The count goes up for each differing line, but only the first five are quoted: eight
            // differences show five and report 8.
            if (++differing <= 5)
                shown << "\n  line " << (i + 1) << "\n    golden: " << golden[i] << "\n    now:    " << actual[i];
        }
    if (differing == 0)
        return ::testing::AssertionSuccess();
    saveActual();
    return ::testing::AssertionFailure() << name << ": " << differing << " of " << golden.size() << " lines differ from the golden text"
                                         << shown << "\n(see " << testOutputFolder().getFullPathName() << ")";
}
} // namespace testsupport
