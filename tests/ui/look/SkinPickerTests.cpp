/*
 * Checks the panel that offers skins, custom colours and window sizes. Its rectangles follow from
 * the picker's size; a press is tested against them and ends in one of three callbacks, in hiding
 * the picker or in nothing. The tests send events straight to the mouse methods and compare the
 * recorded calls. Skin and language are process-wide, so the fixture holds a guard for each.
 * Previews are gathered while the picker is built, and tests that depend on a current skin apply
 * it before that.
 */
#include "i18n/Translate.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Skin.h"
#include "ui/look/SkinPicker.h"

#include <gtest/gtest.h>

#include <optional>

namespace skinpickertests
{
using namespace look;

namespace
{
// The main panel's logical size: the picker covers all of it.
constexpr int panelW = 1680, panelH = 860;

// An empty optional means the callback was not called. That matters for scale, where 0.0 is a real
// value: the first size button reports it.
struct Calls
{
    std::optional<int> skin;
    std::optional<int> colourRole;
    std::optional<float> scale;
};

// The callbacks keep a reference to calls, so it must live for as long as events are sent to the
// picker. The rectangle passed with a custom colour is dropped here;
// CustomColourReportsItsRowInScreenCoordinates checks it.
void wire (SkinPicker& picker, Calls& calls)
{
    picker.onSkinChosen = [&calls] (int i)
    { calls.skin = i; };
    picker.onCustomColour = [&calls] (int k, juce::Rectangle<int>)
    { calls.colourRole = k; };
    picker.onScaleChosen = [&calls] (float s)
    { calls.scale = s; };
}

class SkinPickerTest : public ::testing::Test
{
protected:
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
};
} // namespace

// The panel is centred: (1680 - 908) / 2 = 386 and (860 - 570) / 2 = 145. Five columns of 156 px,
// 16 px gaps and 32 px margins make its width: 5 * 156 + 4 * 16 + 2 * 32 = 908. Swatch 12 is in
// column 2 of row 2, at 418 + 2 * 172 = 762 and 223 + 2 * 132 = 487. Size buttons touch each
// other, and the last ends at 1176 + 86 = 1262, level with the close box.
TEST_F (SkinPickerTest, ThirteenSkinsGiveACentredPanelAndTheDocumentedRectangles)
{
    skinPalette (0);
    SkinPicker picker;
    picker.setSize (panelW, panelH);
    ASSERT_EQ (picker.swatches.size(), 13u);
    EXPECT_EQ (picker.panelBounds(), juce::Rectangle<int> (386, 145, 908, 570));
    EXPECT_EQ (picker.swatchBounds (0), juce::Rectangle<int> (418, 223, 156, 96));
    EXPECT_EQ (picker.swatchBounds (12), juce::Rectangle<int> (762, 487, 156, 96));
    // The custom colours fill the last two columns of the third row.
    EXPECT_EQ (picker.colourRowBounds (0), juce::Rectangle<int> (934, 507, 156, 26));
    // Colour rows run in pairs, 32 px apart: index 5 is in the second column of the third line,
    // 507 + 2 * 32 = 571.
    EXPECT_EQ (picker.colourRowBounds (5), juce::Rectangle<int> (1106, 571, 156, 26));
    EXPECT_EQ (picker.sizeButtonBounds (0), juce::Rectangle<int> (660, 649, 86, 36));
    EXPECT_EQ (picker.sizeButtonBounds (6), juce::Rectangle<int> (1176, 649, 86, 36));
    EXPECT_EQ (picker.closeBounds(), juce::Rectangle<int> (1232, 169, 30, 30));
}

// The constructor fills swatches for skins other than the current one, yet must leave skin 3
// applied. Each sampled skin is applied afterwards to get the values that its stored preview has
// to match.
TEST_F (SkinPickerTest, PreviewsAreTakenFromEachSkinAndTheCurrentSkinStays)
{
    skinPalette (3);
    const auto before = SkinColours.background;
    SkinPicker picker;
    EXPECT_EQ (currentSkin.index, 3);
    EXPECT_EQ (SkinColours.background, before);
    for (int i : { 0, 1, 8, 11 })
    {
        SCOPED_TRACE (i);
        skinPalette (i);
        EXPECT_EQ (picker.swatches[(size_t) i].background, SkinColours.background);
        EXPECT_EQ (picker.swatches[(size_t) i].backgroundStyle, currentSkin.backgroundStyle);
        EXPECT_EQ (picker.swatches[(size_t) i].solidFill, currentSkin.solidFill);
    }
}

// One press on the picker and what it must lead to.
struct ClickCase
{
    const char* name;
    juce::Point<int> at;
    bool staysVisible;
    std::optional<int> skin;
    std::optional<int> colourRole;
    std::optional<float> scale;
    int markedSize; // size button drawn as selected afterwards, -1 none
};

void PrintTo (const ClickCase& c, std::ostream* os) { *os << c.name; }

// TestWithParam would bring in ::testing::Test a second time next to SkinPickerTest, so the
// parameter interface alone is added.
class SkinPickerClicks : public SkinPickerTest, public ::testing::WithParamInterface<ClickCase>
{
};

// (600, 365) is column 1 of row 1 and so skin 1 * 5 + 1 = 6; (1044, 660) is in size button 4,
// which spans 1004 to 1089. Right and bottom edges are exclusive: x = 1293 = 386 + 908 - 1 is
// still inside the panel, while y = 715 is outside and hides the picker. Pressing the current
// skin, 2, calls nothing.
TEST_P (SkinPickerClicks, LeadToTheirCallbacks)
{
    const auto& c = GetParam();
    skinPalette (2);
    SkinPicker picker;
    picker.setSize (panelW, panelH);
    picker.setVisible (true);
    // Size button 2 stands for 0.8, so a press that changes no size must leave 2 marked.
    picker.currentScale = 0.8f;
    Calls calls;
    wire (picker, calls);

    picker.mouseDown (testsupport::mouseAt (picker, (float) c.at.x, (float) c.at.y));

    EXPECT_EQ (picker.isVisible(), c.staysVisible);
    EXPECT_EQ (calls.skin, c.skin);
    EXPECT_EQ (calls.colourRole, c.colourRole);
    ASSERT_EQ (calls.scale.has_value(), c.scale.has_value());
    if (c.scale)
    {
        EXPECT_FLOAT_EQ (*calls.scale, *c.scale);
        // The picker takes over the new scale itself as well as reporting it. After 0.0 no button
        // is marked.
        EXPECT_FLOAT_EQ (picker.currentScale, *c.scale);
    }
    for (int j = 0; j < SkinPicker::sizeCount; ++j)
        EXPECT_EQ (picker.isSizeSelected (j), j == c.markedSize) << "size " << j;
}

// The size marked is the one the size menu ticks: a window fitted to its screen between two sizes marks
// the fit, one near a size that size.
struct MarkCase
{
    const char* name;
    float scale, largest;
    int markedSize; // -1: none
};

void PrintTo (const MarkCase& c, std::ostream* os) { *os << c.name; }

class SkinPickerMarks : public SkinPickerTest, public ::testing::WithParamInterface<MarkCase>
{
};

// The fit wins over a size that is merely near: 1.119048 equal to largestScale marks button 0,
// while 1.12 under a fit of 1.3 marks button 5, which stands for 1.1. A fit of exactly 1.1 marks 5
// as well. A scale of 0 marks nothing.
TEST_P (SkinPickerMarks, TheSizeTheWindowHas)
{
    const auto& c = GetParam();
    SkinPicker picker;
    picker.currentScale = c.scale;
    picker.largestScale = c.largest;
    for (int j = 0; j < SkinPicker::sizeCount; ++j)
        EXPECT_EQ (picker.isSizeSelected (j), j == c.markedSize) << "size " << j;
    EXPECT_FALSE (picker.isSizeSelected (-1));
}

INSTANTIATE_TEST_SUITE_P (Scales, SkinPickerMarks,
                          ::testing::Values (MarkCase { "FittedBetweenSizes", 1.119048f, 1.119048f, 0 },
                                             MarkCase { "FittedOnASize", 1.1f, 1.1f, 5 },
                                             MarkCase { "MadeByHandBelowTheFit", 1.12f, 1.3f, 5 },
                                             MarkCase { "Whole", 1.0f, 1.3f, 4 },
                                             MarkCase { "FitAskedFor", 0.0f, 1.119048f, -1 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

// Panel (386, 145, 908, 570); swatch i at (418 + 172 (i mod 5), 223 + 132 (i div 5)); skin 2 is current.
INSTANTIATE_TEST_SUITE_P (
    Presses, SkinPickerClicks,
    ::testing::Values (ClickCase { "HundredPercent", { 700 + 4 * 86, 660 }, true, {}, {}, 1.0f, 4 },
                       ClickCase { "FitToScreen", { 700, 660 }, true, {}, {}, 0.0f, -1 },
                       ClickCase { "HundredAndTwenty", { 1200, 660 }, true, {}, {}, 1.2f, 6 },
                       ClickCase { "OtherSkin", { 418 + 172 + 10, 223 + 132 + 10 }, true, 6, {}, {}, 2 },
                       ClickCase { "SkinNameBelowPreview", { 418 + 20, 223 + 90 }, true, 0, {}, {}, 2 },
                       ClickCase { "CurrentSkinDoesNothing", { 418 + 2 * 172 + 50, 240 }, true, {}, {}, {}, 2 },
                       ClickCase { "CustomColourRole3", { 1106 + 10, 539 + 10 }, true, {}, 3, {}, 2 },
                       ClickCase { "OnePixelLeftOfPanel", { 385, 400 }, false, {}, {}, {}, 2 },
                       ClickCase { "OnePixelBelowPanel", { 800, 715 }, false, {}, {}, {}, 2 },
                       ClickCase { "PanelsLastPixelIsInside", { 1293, 714 }, true, {}, {}, {}, 2 },
                       ClickCase { "CloseBox", { 1240, 180 }, false, {}, {}, {}, 2 },
                       ClickCase { "EmptySpaceBetweenSections", { 800, 200 }, true, {}, {}, {}, 2 }),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });

// The picker sits at (40, 30) in a parent at the origin, so its row 4 at (934, 571) must be
// reported at (974, 601). A rectangle left in the picker's own coordinates would fail.
TEST_F (SkinPickerTest, CustomColourReportsItsRowInScreenCoordinates)
{
    juce::Component parent;
    parent.setBounds (0, 0, panelW + 100, panelH + 100);
    SkinPicker picker;
    parent.addAndMakeVisible (picker);
    picker.setBounds (40, 30, panelW, panelH);
    juce::Rectangle<int> reported;
    int role = -1;
    picker.onCustomColour = [&] (int k, juce::Rectangle<int> r)
    {
        role = k;
        reported = r;
    };
    const auto row = picker.colourRowBounds (4);
    picker.mouseDown (testsupport::mouseAt (picker, (float) row.getCentreX(), (float) row.getCentreY()));
    EXPECT_EQ (role, 4);
    EXPECT_EQ (reported, row.translated (40, 30));
}

// A move works out the hovered thing afresh: going to the empty spot (800, 200) clears the swatch
// and resets the cursor, and mouseExit() clears what the last move set.
TEST_F (SkinPickerTest, HoverPicksTheThingUnderTheMouseAndSetsThePointingHand)
{
    SkinPicker picker;
    picker.setSize (panelW, panelH);
    auto move = [&picker] (int x, int y)
    { picker.mouseMove (testsupport::mouseAt (picker, (float) x, (float) y, false)); };

    move (418 + 10, 223 + 10);
    EXPECT_EQ (picker.hoveredSwatchIndex(), 0);
    EXPECT_EQ (picker.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    move (800, 200);
    EXPECT_EQ (picker.hoveredSwatchIndex(), -1);
    EXPECT_EQ (picker.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    move (1240, 180);
    EXPECT_TRUE (picker.isCloseHovered());
    EXPECT_EQ (picker.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    move (944, 517);
    EXPECT_EQ (picker.hoveredColourIndex(), 0);
    move (700, 660);
    EXPECT_EQ (picker.hoveredSizeIndex(), 0);
    picker.mouseExit (testsupport::mouseAt (picker, 0, 0, false));
    EXPECT_EQ (picker.hoveredSizeIndex(), -1);
}

struct PaintCase
{
    int skin;
    int language;
};

void PrintTo (const PaintCase& c, std::ostream* os) { *os << c.skin << "/" << c.language; }

class SkinPickerPaint : public SkinPickerTest, public ::testing::WithParamInterface<PaintCase>
{
};

TEST_P (SkinPickerPaint, PreviewsCustomRowsAndSizesShowTheirColours)
{
    i18n::languageOverride = GetParam().language;
    skinPalette (GetParam().skin);
    SkinPicker picker;
    picker.currentScale = 1.0f;
    picker.setSize (panelW, panelH);
    const auto image = testsupport::paintToImage (picker, panelW, panelH);
    testsupport::savePng (image, juce::String ("skin-picker-") + testsupport::skinTestName (GetParam().skin) + "-" + i18n::languageCode (GetParam().language));

    // Outside the panel the layer below is dimmed to black at 0x8C over nothing.
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (20, 20), juce::Colours::black.withAlpha ((juce::uint8) 0x8c)));
    // Inside every preview, just under its top edge away from the bands, its own background shows
    // (skins with side bars or a gradient show those instead).
    for (int i = 0; i < 13; ++i)
    {
        const auto& s = picker.swatches[(size_t) i];
        if (s.backgroundStyle != 0)
            continue;
        const auto tile = picker.swatchBounds (i);
        // 78 is half the tile's width, and 3 px down is clear of the outline that the current
        // skin's tile carries on its top edge.
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (tile.getX() + 78, tile.getY() + 3), s.background)) << i;
    }
    // The current skin has its accent outline; the 100 % button is filled with the solid colour.
    const auto tile = picker.swatchBounds (currentSkin.index);
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (tile.getCentreX(), tile.getY()), SkinColours.accent, 40));
    const auto hundred = picker.sizeButtonBounds (4);
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (hundred.getX() + 4, hundred.getY() + 4), currentSkin.solidFill, 4));
    // The background colour row is filled with the background colour.
    const auto row = picker.colourRowBounds (0);
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (row.getX() + 3, row.getCentreY()), SkinColours.background, 4));
}

INSTANTIATE_TEST_SUITE_P (Skins, SkinPickerPaint,
                          ::testing::Values (PaintCase { 0, i18n::russian }, PaintCase { 1, i18n::english },
                                             PaintCase { 8, i18n::russian }, PaintCase { 11, i18n::english },
                                             PaintCase { 12, i18n::german }),
                          [] (const auto& testCase)
                          {
                              // GoogleTest allows letters, digits and underscores in these names,
                              // hence the underscore here where PrintTo() uses a slash.
                              return testsupport::skinTestName (testCase.param.skin) + "_" + i18n::languageCode (testCase.param.language);
                          });

TEST_F (SkinPickerTest, ShowsInARealWindow)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no display";
    skinPalette (9);
    SkinPicker picker;
    // The 1200 × 720 window is larger than the 908 × 570 panel, so the whole panel fits.
    const auto shot = testsupport::screenshotInWindow (picker, 1200, 720, "skin-picker-window");
    ASSERT_TRUE (shot.isValid());
    EXPECT_GT (testsupport::countPixelsDifferentFrom (shot, juce::Colours::black), 100000);
}
} // namespace skinpickertests
