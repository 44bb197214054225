/*
 * Checks the text and drawing helpers: letter case conversion, label shrinking, the hand-drawn box
 * outline and the message box. Text helpers are compared with tables of expected strings and
 * sizes, while drawing is painted into cleared images and judged by pixels. The largest part
 * paints the same box twice, in horizontal bands and as one fill, and demands identical images.
 * Drawing depends on the global skin, so those tests hold a SkinGuard and choose a skin before
 * painting: in these tests 1 stands for the hand-drawn style, 2 for the plain one and 11 for
 * glass.
 */
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"

#include <gtest/gtest.h>

namespace drawingtests
{
using namespace look;

namespace
{
// Shared by both case suites. For ToLowerText the third member holds the expected small letters,
// despite its name. The strings are UTF-8 bytes and have to go through testsupport::utf8 before
// they are compared.
struct UpperCase
{
    const char* name;
    const char* text;
    const char* upper;
};

std::ostream& operator<< (std::ostream& os, const UpperCase& c) { return os << c.name; }

class ToUpperText : public ::testing::TestWithParam<UpperCase>
{
};

// In Latin Extended-A the capital is the code just below its small letter, but which of the two is
// odd changes along the block: ā is 0x101 and becomes 0x100, while ĺ is 0x13a and becomes 0x139. A
// single odd or even rule would therefore damage some letters. The division sign sits among the
// small letters of Latin-1 and must be skipped.
INSTANTIATE_TEST_SUITE_P (Letters, ToUpperText,
                          ::testing::Values (UpperCase { "Russian", "щётка", "ЩЁТКА" }, UpperCase { "Polish", "łódź", "ŁÓDŹ" },
                                             UpperCase { "YDiaeresisAndDivisionStay", "ÿ÷", "ÿ÷" },
                                             UpperCase { "AlreadyUpper", "ГРАФИТ ABC 12", "ГРАФИТ ABC 12" },
                                             UpperCase { "UkrainianAndSerbian", "їђџ", "ЇЂЏ" },
                                             UpperCase { "ExtendedAOddEven", "āĳĺžıĸŉſ", "ĀĲĹŽıĸŉſ" },
                                             UpperCase { "OtherScriptsStay", "ß ✎ 和音 Ωω", "ß ✎ 和音 Ωω" }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (ToUpperText, ChangesOnlyItsLetters)
{
    EXPECT_EQ (toUpperText (testsupport::utf8 (GetParam().text)), testsupport::utf8 (GetParam().upper));
}

// The mirror of the suite above, with its own exceptions: İ has no small partner here and stays,
// whereas Ÿ does become ÿ, although ÿ is not raised to Ÿ.
class ToLowerText : public ::testing::TestWithParam<UpperCase>
{
};

// Each row reads: name, capitals, their small letters.
INSTANTIATE_TEST_SUITE_P (Letters, ToLowerText,
                          ::testing::Values (UpperCase { "Russian", "ЩЁТКА Ф", "щётка ф" }, UpperCase { "Polish", "ŁÓDŹ", "łódź" },
                                             UpperCase { "YDiaeresisGoesToLatin1", "Ÿ", "ÿ" },
                                             UpperCase { "MultiplicationSignStays", "×", "×" },
                                             UpperCase { "AlreadyLower", "графит abc 12", "графит abc 12" },
                                             UpperCase { "UkrainianAndSerbian", "ЇЂЏ", "їђџ" },
                                             UpperCase { "ExtendedAOddEven", "ĀĲĹŽİĸŉſ", "āĳĺžİĸŉſ" },
                                             UpperCase { "OtherScriptsStay", "ẞ ✎ 和音 Ω", "ẞ ✎ 和音 Ω" }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (ToLowerText, ChangesOnlyItsLetters)
{
    EXPECT_EQ (toLowerText (testsupport::utf8 (GetParam().text)), testsupport::utf8 (GetParam().upper));
}

TEST (ToLowerText, UndoesToUpperTextForEveryLetterItHandles)
{
    // Letters whose capital has no small partner here (ı, ĸ, ŉ, ſ, ÿ) are left out.
    for (juce::juce_wchar c : { 0x61, 0x7a, 0xe0, 0xfe, 0x430, 0x44f, 0x450, 0x45f, 0x101, 0x137, 0x13a, 0x148, 0x14b, 0x177, 0x17a, 0x17e })
    {
        const auto small = juce::String::charToString (c);
        EXPECT_EQ (toLowerText (toUpperText (small)), small) << (int) c;
    }
}

// need is the width the text asks for at the given size, and width is the room there is.
struct FitCase
{
    const char* name;
    float need, width, size, minimum, expected;
};

std::ostream& operator<< (std::ostream& os, const FitCase& c) { return os << c.name; }

class FittedLabelSize : public ::testing::TestWithParam<FitCase>
{
};

// The size is scaled by width / need: 13.5 * 100 / 200 = 6.75. A minimum of 8 wins over that
// result, and text that already fits is never enlarged.
INSTANTIATE_TEST_SUITE_P (Cases, FittedLabelSize,
                          ::testing::Values (FitCase { "ShrinksToFit", 200, 100, 13.5f, 5, 6.75f },
                                             FitCase { "StopsAtTheMinimum", 200, 100, 13.5f, 8, 8 },
                                             FitCase { "FitsAlready", 80, 100, 13.5f, 5, 13.5f },
                                             FitCase { "ExactFit", 100, 100, 13.5f, 5, 13.5f }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (FittedLabelSize, AsksForTheSizeThatFits)
{
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ (fittedLabelSize (c.need, c.width, c.size, c.minimum), c.expected);
}

TEST (DrawFittedLabel, LongTextStaysInsideItsArea)
{
    testsupport::SkinGuard guard;
    skinPalette (0);
    // The image is twice as wide as the label's area, so text that runs over lands on pixels that
    // can be counted instead of being cut off by the image edge.
    juce::Image image (juce::Image::ARGB, 200, 30, true);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::black);
        drawFittedLabel (g, "A rather long caption for a narrow place", { 0, 0, 100, 30 }, false, 13.5f, 10);
    }
    int inside = 0, outside = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 200; ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                ++(x < 100 ? inside : outside);
    EXPECT_GT (inside, 30);
    EXPECT_EQ (outside, 0);
    // The need is measured the way the shrinking rule says.
    const auto font = skinFont (13.5f, false);
    // Text measuring 100 px needs (106 + 2) * 0.8 = 86.4 px, so it keeps its full size in an area
    // of 90 px.
    EXPECT_FLOAT_EQ (fittedLabelNeed (font, "abc"), (textWidth (font, "abc") * 1.06f + 2.0f) * 0.8f);
}

// Counts starts and straight segments only. Curves and closing elements are passed over, so the
// result is a measure for comparing paths, not a total of their points.
int countPathPoints (const juce::Path& path)
{
    int points = 0;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            ++points;
    return points;
}

TEST (SketchPath, SameBoxSameWobble)
{
    const juce::Rectangle<float> box (10, 10, 100, 40);
    // The wobble has to come from the box itself, not from a running random source; otherwise an
    // outline would change shape at every repaint. Moving or resizing the box gives a different
    // wobble.
    EXPECT_TRUE (sketchPath (box, 9, 2) == sketchPath (box, 9, 2));
    EXPECT_FALSE (sketchPath (box, 9, 2) == sketchPath (box.translated (30, 0), 9, 2));
    EXPECT_FALSE (sketchPath (box, 9, 2) == sketchPath (box.withWidth (120), 9, 2));
    // It stays close to the box: the wobble is at most 1.3 px.
    const auto bounds = sketchPath (box, 9, 2).getBounds();
    EXPECT_TRUE (box.expanded (1.5f).contains (bounds));
    EXPECT_GT (bounds.getWidth(), 94.0f);
}

TEST (SketchPath, AStraightSideOfTwentyPixelsBecomesFourPieces)
{
    // Square boxes without rounding: the corners add the same points whatever the size, so the sides
    // show in the differences. A 3 px side is one piece, a 20 px side four, a 40 px side eight.
    const int three = countPathPoints (sketchPath ({ 0, 0, 3, 3 }, 0, 0));
    const int twenty = countPathPoints (sketchPath ({ 0, 0, 20, 20 }, 0, 0));
    const int forty = countPathPoints (sketchPath ({ 0, 0, 40, 40 }, 0, 0));
    // The subtraction cancels the corner points. Three more pieces on each of four sides make 12
    // points, and four more make 16 in the next line. The counts agree with one piece for every 5
    // px and at least one for a side.
    EXPECT_EQ (twenty - three, 4 * (4 - 1));
    EXPECT_EQ (forty - twenty, 4 * (8 - 4));
}

// Corner 6 and stroke 2 are fixed here. The cleared background lets the tests count painted pixels
// by comparing with transparent black.
juce::Image drawBox (juce::Colour fill, juce::Colour outline, juce::Rectangle<float> area, int w = 60, int h = 60)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    drawSketchBox (g, fill, outline, area, 6, 2);
    return image;
}

TEST (DrawSketchBox, TransparentBoxDrawsNothingButTheGlassRim)
{
    testsupport::SkinGuard guard;
    const auto none = juce::Colours::transparentBlack;
    skinPalette (0);
    EXPECT_EQ (testsupport::countPixelsDifferentFrom (drawBox (none, none, { 5, 5, 40, 40 }), none), 0);
    skinPalette (11); // glass background style
    EXPECT_GT (testsupport::countPixelsDifferentFrom (drawBox (none, none, { 5, 5, 15, 15 }), none), 0);
    // The glass rim needs a minimum size: 15 px in both directions gets one, 14 px wide gets none
    // even at 40 px high.
    EXPECT_EQ (testsupport::countPixelsDifferentFrom (drawBox (none, none, { 5, 5, 14, 40 }), none), 0);
}

TEST (DrawSketchBox, FillAndOutlineInBothStyles)
{
    testsupport::SkinGuard guard;
    const juce::Colour fill (0xff2060a0), outline (0xffff0000);
    skinPalette (2);
    auto plain = drawBox (fill, outline, { 5, 5, 50, 50 });
    EXPECT_EQ (plain.getPixelAt (30, 30), fill);
    // The pixel is on the top edge of the box, where the stroke is smoothed against the fill and
    // the background, hence the wide tolerance. The centre is pure fill and is compared exactly.
    EXPECT_TRUE (testsupport::coloursNear (plain.getPixelAt (30, 5), outline, 40));
    skinPalette (1); // hand-drawn
    auto sketched = drawBox (fill, outline, { 5, 5, 50, 50 });
    EXPECT_EQ (sketched.getPixelAt (30, 30), fill);
    EXPECT_EQ (testsupport::countPixelsDifferentFrom (sketched, juce::Colours::transparentBlack) > 0, true);
    EXPECT_GT (testsupport::countDifferingPixels (plain, sketched, { 0, 0, 60, 60 }), 20); // the wobble shows
}

// The hand-drawn box is drawn under a clip of its own to keep the renderer's tables small; it must
// give exactly the pixels of one fill and one stroke of the whole path, with half-transparent
// colours, inside scaled and clipped paints.
TEST (DrawSketchBox, HandDrawnBoxIsPixelForPixelOneFillAndOneStroke)
{
    testsupport::SkinGuard guard;
    skinPalette (1);
    // Half-transparent colours make the comparison strict: a pixel painted twice where two clipped
    // parts meet would come out darker than in the single fill.
    const juce::Colour fill (0x9a2060a0), outline (0xc0301808);
    struct Case
    {
        juce::Rectangle<float> area;
        float corner, stroke, scale;
        juce::Rectangle<int> clip;
    };
    for (const auto& c : { Case { { 20, 30, 700, 420 }, 12, 2.5f, 1.0f, { 0, 0, 760, 500 } },
                           Case { { 20, 30, 700, 420 }, 9, 1.5f, 1.25f, { 0, 0, 760, 500 } },
                           Case { { 20, 30, 700, 420 }, 12, 2.5f, 1.0f, { 100, 60, 300, 200 } },
                           Case { { 10, 10, 300, 30 }, 8, 2.0f, 1.0f, { 0, 0, 760, 500 } } })
    {
        SCOPED_TRACE (c.area.toString() + " scale " + juce::String (c.scale) + " clip " + c.clip.toString());
        // The image must hold the largest scaled case: a clip of 760 by 500 at 1.25 is 950 by 625.
        juce::Image banded (juce::Image::ARGB, 960, 640, true), whole (juce::Image::ARGB, 960, 640, true);
        {
            juce::Graphics g (banded);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            // The clip is set after the transform, so it is given in the same unscaled coordinates
            // as the box.
            g.reduceClipRegion (c.clip);
            drawSketchBox (g, fill, outline, c.area, c.corner, c.stroke);
        }
        {
            juce::Graphics g (whole);
            g.addTransform (juce::AffineTransform::scale (c.scale));
            g.reduceClipRegion (c.clip);
            const auto path = sketchPath (c.area, c.corner, c.stroke);
            g.setColour (fill);
            g.fillPath (path);
            g.setColour (outline);
            // Joint and cap style have to match those drawSketchBox uses, or the corners would
            // differ even with correct clipping.
            g.strokePath (path, juce::PathStrokeType (c.stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
        EXPECT_EQ (testsupport::countDifferingPixels (banded, whole), 0);
        // Guards against two empty images passing as equal.
        EXPECT_GT (testsupport::countPixelsDifferentFrom (banded, juce::Colours::transparentBlack), 1000);
    }
}

enum class ClipShape
{
    none,
    rectangle,
    notch // a rectangle with a piece cut from its right side: narrower in some rows than in others
};

// One box with the drawing state it is painted under. Transparent colours stand in for a missing
// fill or outline.
struct BandCase
{
    const char* name;
    juce::Rectangle<float> area;
    float corner, stroke;
    bool filled, outlined;
    juce::AffineTransform transform;
    ClipShape clip;
    bool inBands; // whether the box may be filled in bands at all
};

std::ostream& operator<< (std::ostream& os, const BandCase& c) { return os << c.name; }

class SketchBoxInBands : public ::testing::TestWithParam<BandCase>
{
protected:
    // Bands belong to the hand-drawn style, so every case runs in that skin. The guard is a member
    // and is therefore built before SetUp switches the skin.
    void SetUp() override { skinPalette (1); }

    // Both the painting and the band test call this, so they see the same clip. The transform
    // comes first, which puts the clip in the box's own coordinates.
    static void prepare (juce::Graphics& g, const BandCase& c)
    {
        g.addTransform (c.transform);
        const auto box = c.area.getSmallestIntegerContainer();
        if (c.clip != ClipShape::none)
            g.reduceClipRegion (box.reduced (box.getWidth() / 5, 3).withY (box.getY() + 2));
        if (c.clip == ClipShape::notch)
            g.excludeClipRegion (box.withTrimmedTop (box.getHeight() / 2).withTrimmedLeft (box.getWidth() * 2 / 3));
    }

    static juce::Image imageFor (const BandCase& c)
    {
        // Sized from the transformed bottom right corner plus 40 px. The margin also holds the
        // rotated box's top right corner, which reaches x 921 while the bottom right one is at
        // about 906.
        const auto far = c.area.getBottomRight().transformedBy (c.transform);
        return juce::Image (juce::Image::ARGB, (int) far.x + 40, (int) far.y + 40, true);
    }

    static juce::Image paint (const BandCase& c, SketchFill how)
    {
        auto image = imageFor (c);
        juce::Graphics g (image);
        prepare (g, c);
        drawSketchBox (g, c.filled ? juce::Colour (0x9a2060a0) : juce::Colour(), c.outlined ? juce::Colour (0xc0301808) : juce::Colour(),
                       c.area, c.corner, c.stroke, how);
        return image;
    }

    testsupport::SkinGuard guard;
};

// About 3 degrees around (400, 200), enough that the box's rows no longer follow the pixel rows.
const auto turned = juce::AffineTransform::rotation (0.05f, 400, 200);

// The last value says whether bands are expected. That takes a box of some size, a move by whole
// pixels at most, and a clip that is absent or a single rectangle. A scale, a rotation, a
// half-pixel origin or a notched clip rules them out, and so does the 90 by 28 button. The
// fractional positions and sizes test the smoothed edges.
INSTANTIATE_TEST_SUITE_P (
    Boxes, SketchBoxInBands,
    ::testing::Values (BandCase { "WidePanelCard", { 12, 20, 1600, 400 }, 12, 2, true, true, {}, ClipShape::none, true },
                       BandCase { "WidePanelCardFillOnly", { 12, 20, 1600, 400 }, 12, 2, true, false, {}, ClipShape::none, true },
                       BandCase { "WidePanelCardOutlineOnly", { 12, 20, 1600, 400 }, 12, 2, false, true, {}, ClipShape::none, true },
                       BandCase { "OddPlaceStrokeOne", { 101.7f, 33.3f, 777.7f, 211.1f }, 9, 1, true, true, {}, ClipShape::none, true },
                       BandCase { "OddPlaceOutlineOnlyStrokeOne", { 7.45f, 3.6f, 1200.3f, 150.2f }, 7, 1, false, true, {}, ClipShape::none, true },
                       BandCase { "SmallButton", { 3.5f, 4.75f, 90, 28 }, 6, 1, true, true, {}, ClipShape::none, false },
                       BandCase { "TallNarrowBox", { 5.3f, 8.6f, 40, 600 }, 8, 2, true, true, {}, ClipShape::none, true },
                       BandCase { "UnderAnIntegerOrigin", { 12.5f, 20.25f, 900, 300 }, 12, 2, true, true, juce::AffineTransform::translation (17, 9), ClipShape::none, true },
                       BandCase { "ClippedToARectangle", { 12, 20, 1600, 400 }, 12, 2, true, true, {}, ClipShape::rectangle, true },
                       BandCase { "ClippedToANotch", { 12, 20, 1600, 400 }, 12, 2, true, true, {}, ClipShape::notch, false },
                       BandCase { "Scaled", { 12.5f, 20.25f, 900, 300 }, 12, 2, true, true, juce::AffineTransform::scale (1.25f), ClipShape::none, false },
                       BandCase { "Rotated", { 12.5f, 20.25f, 900, 300 }, 12, 1, true, true, turned, ClipShape::none, false },
                       BandCase { "HalfPixelOrigin", { 12, 20, 900, 300 }, 12, 2, true, true, juce::AffineTransform::translation (0.5f, 0.5f), ClipShape::none, false }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// Filling in bands keeps the renderer's tables small; it must not change a single pixel, whatever the
// box, the colours, the clip or the transform.
TEST_P (SketchBoxInBands, PaintsThePixelsOfOneFill)
{
    const auto& c = GetParam();
    // Cases that cannot use bands are compared as well: asking for bands there must fall back to a
    // fill that gives the same pixels.
    const auto banded = paint (c, SketchFill::inBands), whole = paint (c, SketchFill::whole);
    EXPECT_EQ (testsupport::countDifferingPixels (banded, whole), 0);
    EXPECT_GT (testsupport::countPixelsDifferentFrom (banded, juce::Colours::transparentBlack), 100);
}

TEST_P (SketchBoxInBands, BandsOnlyWherePixelRowsAreWhole)
{
    const auto& c = GetParam();
    auto image = imageFor (c);
    juce::Graphics g (image);
    prepare (g, c);
    // The box is widened by 2 px on each side to leave room for the wobble and the stroke outside
    // the area. The first case becomes x 10, y 18, 1604 by 404.
    const auto box = c.area.getSmallestIntegerContainer().expanded (2);
    const auto bands = sketchBands (g, box, c.corner, c.stroke, SketchFill::inBands);
    // Asking for bands is a request, not a promise: where they do not apply, a single band covers
    // the box. An empty result would pass here but fail the last check, because top would never
    // reach the bottom.
    EXPECT_EQ (bands.size() > 1, c.inBands);
    EXPECT_EQ (sketchBands (g, box, c.corner, c.stroke, SketchFill::whole).size(), 1u);
    // The bands cover the box's rows once each, top to bottom.
    int top = box.getY();
    for (const auto& band : bands)
    {
        // A gap would leave rows unpainted and an overlap would paint them twice, so each band has
        // to begin exactly where the previous one ended. Bands keep the full width of the box even
        // under a narrower clip.
        EXPECT_EQ (band.getY(), top);
        EXPECT_EQ (band.getX(), box.getX());
        EXPECT_EQ (band.getWidth(), box.getWidth());
        top = band.getBottom();
    }
    EXPECT_EQ (top, box.getBottom());
}

TEST (ShowMessage, OptionsNameTheProgramAndOneButton)
{
    // Only the options are built here, so no display is needed. The empty text checks that a blank
    // message still gets its title, button and icon.
    for (auto* text : { "Готово.", "" })
    {
        const auto options = messageOptions (testsupport::utf8 (text));
        EXPECT_EQ (options.getTitle(), "Quellory");
        EXPECT_EQ (options.getMessage(), testsupport::utf8 (text));
        EXPECT_EQ (options.getNumButtons(), 1);
        EXPECT_EQ (options.getButtonText (0), "OK");
        EXPECT_EQ (options.getIconType(), juce::MessageBoxIconType::InfoIcon);
    }
}

TEST (ShowMessage, ShowsAnAlertWindowAndReturnsAtOnce)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs a display";
    showMessage ("");
    // The call does not wait for an answer, so the loop has to run before the window is looked for
    // among the desktop's components.
    testsupport::runMessageLoop (200);
    juce::AlertWindow* shown = nullptr;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            shown = alert;
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (shown->getName(), "Quellory");
    EXPECT_EQ (shown->getNumButtons(), 1);
    // Closes the window as if it had been answered and lets the loop finish that, so that no modal
    // window is left for the tests that follow.
    shown->exitModalState (0);
    testsupport::runMessageLoop (100);
}
} // namespace
} // namespace drawingtests
