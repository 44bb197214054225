/*
 * Checks a small panel button that can show a letter with a caption under it: which presses click
 * it, what it paints, and whether both texts fit in every skin and language. The painting tests do
 * not know the button's layout. They paint it off screen with one part more each time and take the
 * pixels that changed as the place of that part. Skin and language are global state and must be
 * set before a button is painted. The last test covers PaintedPanel, which hands its painting to a
 * function.
 */
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/PanelMenus.h"
#include "ui/panel/SectionButton.h"

#include <cmath>
#include <set>
#include <string>

namespace sectionbuttontests
{
using namespace panel;

namespace
{
struct ClickCase
{
    const char* name;
    juce::ModifierKeys mods;
    bool withContextHandler;
    bool clicks; // the button's own click action runs and the toggle flips
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<< (std::ostream& os, const ClickCase& c) { return os << c.name; }

class SectionButtonClick : public ::testing::TestWithParam<ClickCase>
{
};

// Ctrl with the left button counts as a context click just as the right button does. Without a
// handler such a press is swallowed; it does not fall back to an ordinary click.
INSTANTIATE_TEST_SUITE_P (
    Presses, SectionButtonClick,
    ::testing::Values (ClickCase { "LeftClicks", juce::ModifierKeys::leftButtonModifier, true, true },
                       ClickCase { "RightGoesToTheContextHandler", juce::ModifierKeys::rightButtonModifier, true, false },
                       ClickCase { "CtrlLeftGoesToTheContextHandler",
                                   juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), true, false },
                       ClickCase { "RightWithoutHandlerDoesNothing", juce::ModifierKeys::rightButtonModifier, false, false },
                       ClickCase { "CtrlLeftWithoutHandlerDoesNothing",
                                   juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), false, false }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (SectionButtonClick, AContextClickNeverPressesOrToggles)
{
    const auto& c = GetParam();
    SectionButton button;
    // The button needs a real size: JUCE clicks on release only if the pointer is still over the
    // button.
    button.setSize (28, 26);
    button.setClickingTogglesState (true);
    button.setVisible (true);
    int clicks = 0, contextClicks = 0;
    button.onClick = [&clicks]
    { ++clicks; };
    if (c.withContextHandler)
        button.onContextClick = [&contextClicks] (const juce::MouseEvent&)
        { ++contextClicks; };

    button.mouseDown (testsupport::pressAt (button, c.mods));
    // Compared with the expected flag rather than asserted true, so a context press that shows the
    // button as pressed fails as well.
    EXPECT_EQ (button.getState() == juce::Button::buttonDown, c.clicks) << "pressed only by a plain click";
    button.mouseUp (testsupport::pressAt (button, c.mods));

    EXPECT_EQ (clicks, c.clicks ? 1 : 0);
    EXPECT_EQ (button.getToggleState(), c.clicks);
    // The && binds before the ?, so one context click is expected only if the press is not a plain
    // one and a handler is set; the rows without a handler expect 0.
    EXPECT_EQ (contextClicks, !c.clicks && c.withContextHandler ? 1 : 0);
}

juce::Image paintSection (SectionButton& button, int width)
{
    look::TNLookAndFeel lf;
    button.setLookAndFeel (&lf);
    auto image = testsupport::paintToImage (button, width, 26);
    // The look and feel is local to this function, so it is detached before returning; the button
    // would otherwise keep a pointer to a destroyed object.
    button.setLookAndFeel (nullptr);
    return image;
}

TEST (SectionButtonPaint, AnEmptyCaptionLeavesTheLookAndFeelsDrawing)
{
    // Called for its effect: it makes skin 0 the current one, which the painting then reads from
    // global state.
    look::skinPalette (0);
    SectionButton plain, withLetter;
    plain.setButtonText ("A");
    withLetter.setButtonText ("A");
    withLetter.letter = "B"; // ignored while the caption is empty
    const auto a = paintSection (plain, 28), b = paintSection (withLetter, 28);
    for (int y = 0; y < 26; ++y)
        for (int x = 0; x < 28; ++x)
            ASSERT_EQ (a.getPixelAt (x, y), b.getPixelAt (x, y)) << x << "," << y;
}

TEST (SectionButtonPaint, ACaptionDrawsTheLetterLeftAndTheSummaryInTheHighlightColourBelow)
{
    look::skinPalette (0);
    // Read after the skin is chosen, because the colours are replaced with it.
    const auto highlight = look::SkinColours.highlight;
    auto countNear = [] (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                // The sum of the three channel differences is compared with 60, and the result
                // adds 0 or 1. A pixel off by 10, 20 and 20 sums to 50 and counts, so smoothed
                // text edges are partly included.
                n += std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen()) + std::abs (p.getBlue() - colour.getBlue()) < 60;
            }
        return n;
    };

    SectionButton empty, summed;
    summed.letter = "A";
    summed.caption = "Am";
    const auto before = paintSection (empty, 80), after = paintSection (summed, 80);
    // The area is the lowest 11 of the 26 rows, where the caption stands. The empty button is
    // counted too, so highlight-like pixels of the bare face are not taken for text.
    EXPECT_GT (countNear (after, { 0, 15, 80, 11 }, highlight), countNear (before, { 0, 15, 80, 11 }, highlight) + 3);
    EXPECT_GT (testsupport::countPixelsDifferentFrom (after, before.getPixelAt (2, 2)),
               testsupport::countPixelsDifferentFrom (before, before.getPixelAt (2, 2)));
}

// The letter and the key under it, as the panel's 28 × 26 button paints them in a skin and a
// language: no pixel row holds ink of both.
struct StackCase
{
    const char* name;
    int skin, language;
    const char* letter;
    const char* caption;
    bool open;
};

std::ostream& operator<< (std::ostream& os, const StackCase& c) { return os << c.name; }

class SectionButtonStack : public ::testing::TestWithParam<StackCase>
{
protected:
    testsupport::SkinGuard skins;
    testsupport::LanguageGuard languages;
};

INSTANTIATE_TEST_SUITE_P (
    SkinsAndLanguages, SectionButtonStack,
    ::testing::Values (StackCase { "GraphiteEnglish", 0, i18n::english, "A", "Am", true },
                       StackCase { "GraphiteRussianMixolydian", 0, i18n::russian, "B", "C mix", false },
                       StackCase { "NotebookHandwriting", 1, i18n::english, "C", "F#m", false },
                       StackCase { "NotebookJapanese", 1, i18n::japanese, "A", "Bb", true },
                       StackCase { "StudioGerman", 2, i18n::german, "B", "Eb phr", false },
                       StackCase { "OldSchoolEnglish", 8, i18n::english, "A", "G", true },
                       StackCase { "OldSchoolJapanese", 8, i18n::japanese, "B", "Dm", false },
                       StackCase { "OldSchoolChinese", 8, i18n::chinese, "C", "Ab harm", false },
                       StackCase { "UniversalFrench", 9, i18n::french, "C", "F# lyd", true },
                       StackCase { "GlassSpanish", 11, i18n::spanish, "B", "E", false },
                       StackCase { "GlassJapanese", 11, i18n::japanese, "A", "C#m", true }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// The rows in which two paintings differ.
juce::Range<int> rowsWhereTheyDiffer (const juce::Image& a, const juce::Image& b)
{
    // Returns one half-open range from the first to the last differing row, gaps included:
    // differences in rows 3 and 9 give 3 to 10. Equal images give an empty range. Both images must
    // have the same size.
    int first = -1, last = -1;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

TEST_P (SectionButtonStack, TheLetterStandsAboveTheCaptionWithNoRowShared)
{
    const auto& c = GetParam();
    look::skinPalette (c.skin);
    i18n::languageOverride = c.language;
    SectionButton button;
    button.getProperties().set (look::buttonProperty::solid, true);
    button.setToggleState (c.open, juce::dontSendNotification);
    button.setColour (juce::TextButton::textColourOnId, look::SkinColours.onAccent);
    button.setColour (juce::TextButton::textColourOffId, look::SkinColours.text);

    auto paintWith = [&button] (const juce::String& letter, const juce::String& caption)
    {
        button.letter = letter;
        button.caption = caption;
        return paintSection (button, 28);
    };
    // The letter is ignored while the caption is empty, so it cannot be painted alone. It is found
    // as the difference between caption only and both. A caption that moved when the letter
    // appeared would count as letter rows too and fail the check for shared rows.
    const auto face = paintWith ({}, {});
    const auto captionOnly = paintWith ({}, c.caption);
    const auto both = paintWith (c.letter, c.caption);
    testsupport::savePng (both.rescaled (28 * 8, 26 * 8, juce::Graphics::lowResamplingQuality), juce::String ("section-button-") + c.name);

    const auto captionRows = rowsWhereTheyDiffer (captionOnly, face);
    const auto letterRows = rowsWhereTheyDiffer (both, captionOnly);
    ASSERT_FALSE (captionRows.isEmpty());
    ASSERT_FALSE (letterRows.isEmpty());
    // The ranges exclude their end, so touching is allowed: a letter in rows 3 to 11 ends at 12
    // and a caption may start in row 12.
    EXPECT_LE (letterRows.getEnd(), captionRows.getStart()) << "letter rows " << letterRows.getStart() << ".." << letterRows.getEnd() - 1
                                                            << ", caption rows " << captionRows.getStart() << ".." << captionRows.getEnd() - 1;
    EXPECT_GE (letterRows.getLength(), 7) << "the letter keeps a readable size";
    // Both stay inside the outline: nothing of them is cut off at the edges.
    const int outline = (int) std::ceil (look::currentSkin.strokeWidth);
    EXPECT_GE (letterRows.getStart(), outline) << "letter rows " << letterRows.getStart() << ".." << letterRows.getEnd() - 1;
    // The stroke width is rounded up to whole pixels: with 1.5 the outline takes 2, and the ink
    // must stay within rows 2 to 23 of the 26.
    EXPECT_LE (captionRows.getEnd(), 26 - outline) << "caption rows " << captionRows.getStart() << ".." << captionRows.getEnd() - 1;
}

// The columns in which two paintings differ.
juce::Range<int> columnsWhereTheyDiffer (const juce::Image& a, const juce::Image& b)
{
    // The same search as for rows with the loops swapped, so that a column is left at its first
    // difference.
    int first = -1, last = -1;
    for (int x = 0; x < a.getWidth(); ++x)
        for (int y = 0; y < a.getHeight(); ++y)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

// Every key a section can be in, as its button names it, shows whole on the 28 × 26 button in every
// language and skin, above the bottom outline and beside nothing cut off.
class SectionKeysOnTheButton : public ::testing::TestWithParam<int>
{
protected:
    testsupport::SkinGuard skins;
    testsupport::LanguageGuard languages;
};

TEST_P (SectionKeysOnTheButton, ShowWholeInEverySkin)
{
    i18n::languageOverride = GetParam();
    // Problems are collected instead of asserted at once, so a single run lists every key that
    // fails in this language. The set sorts them and drops repeated lines.
    std::set<std::string> problems;
    for (int skin = 0; skin < look::skinCount; ++skin)
    {
        look::skinPalette (skin);
        for (int mode = 0; mode < theory::numModes; ++mode)
            for (int tonic = 0; tonic < 12; ++tonic)
            {
                // Each key gets a new button, because the bare face must be painted before any
                // caption is set.
                SectionButton button;
                button.getProperties().set (look::buttonProperty::solid, true);
                const auto face = paintSection (button, 28);
                button.caption = sectionButtonKeyName (tonic, mode);
                const auto captionOnly = paintSection (button, 28);
                button.letter = "B";
                const auto image = paintSection (button, 28);
                const auto name = testsupport::skinTestName (skin) + " \"" + button.caption.toStdString() + "\"";
                if (!button.captionFits())
                    problems.insert (name + " is cut short");
                const int outline = (int) std::ceil (look::currentSkin.strokeWidth);
                // Measured without the letter, so the columns belong to the caption alone.
                const auto columns = columnsWhereTheyDiffer (captionOnly, face);
                // An empty range is a problem of its own: the caption left no ink. Otherwise, with
                // an outline of 2, the ink must lie in columns 2 to 25 of the 28.
                if (columns.isEmpty() || columns.getStart() < outline || columns.getEnd() > 28 - outline)
                    problems.insert (name + " inks columns " + std::to_string (columns.getStart()) + ".." + std::to_string (columns.getEnd() - 1) + ", over the outline");
                // Pictures are saved for just two of the keys in each skin and language, while the
                // checks above run for all of them.
                if (tonic == 6 && (mode == 5 || mode == 8))
                    testsupport::savePng (image.rescaled (28 * 8, 26 * 8, juce::Graphics::lowResamplingQuality),
                                          "section-key-" + std::string (i18n::languageCode (GetParam())) + "-" + testsupport::skinTestName (skin) + "-" + std::to_string (mode));
            }
    }
    std::string report;
    for (const auto& line : problems)
        report += "\n  " + line;
    EXPECT_TRUE (problems.empty()) << i18n::languageCode (GetParam()) << ":" << report;
}

INSTANTIATE_TEST_SUITE_P (Languages, SectionKeysOnTheButton,
                          ::testing::Values (i18n::russian, i18n::english, i18n::spanish, i18n::german, i18n::french, i18n::italian,
                                             i18n::japanese, i18n::chinese),
                          [] (const auto& row)
                          { return std::string (i18n::languageCode (row.param)); });

TEST (PaintedPanel, PaintsItsFunctionOverItsWholeBoundsAndNothingWithout)
{
    MainPanel::PaintedPanel blank;
    const auto none = testsupport::paintToImage (blank, 40, 20);
    // Without a function the panel must leave every pixel transparent, so whatever lies behind it
    // stays visible.
    EXPECT_EQ (testsupport::countPixelsDifferentFrom (none, juce::Colours::transparentBlack), 0);

    MainPanel::PaintedPanel painted;
    juce::Rectangle<int> given;
    painted.paintFunction = [&given] (juce::Graphics& g, juce::Rectangle<int> area)
    {
        given = area;
        g.fillAll (juce::Colours::red);
    };
    // The position is moved off the origin to show that the function is given local bounds: still
    // 0, 0, 40, 20 and not an area starting at 30, 40.
    painted.setTopLeftPosition (30, 40);
    const auto red = testsupport::paintToImage (painted, 40, 20);
    EXPECT_EQ (given, juce::Rectangle<int> (0, 0, 40, 20));
    EXPECT_EQ (testsupport::countPixelsDifferentFrom (red, juce::Colours::red), 0);
}
} // namespace
} // namespace sectionbuttontests
