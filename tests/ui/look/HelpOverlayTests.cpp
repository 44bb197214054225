/*
 * Checks the help overlay by driving a real component: topic selection, layout arithmetic,
 * translated texts, mouse handling and painted pixels. Skin and language are shared state outside
 * the overlay, so the fixture holds a guard for both, and tests that depend on a language set it
 * before they build the overlay. Layout is asserted first as plain rectangles; the mouse and paint
 * tests then take their row positions from rowBounds, while the panel's edges and some sample
 * points are fixed numbers for a 1680 by 860 overlay. The last test needs a display and is skipped
 * without one.
 */
#include "i18n/Translate.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/HelpOverlay.h"
#include "ui/look/HelpTexts.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

namespace helpoverlaytests
{
using look::HelpOverlay;

namespace
{
// The guards are members, so they live from before the test body until after it, and every test
// gets a fresh pair. Tests here change the palette or the language override without undoing it
// themselves.
class HelpOverlayTest : public ::testing::Test
{
protected:
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
};

// The texts hold Cyrillic and other multi-byte characters. The plain juce::String constructor for
// char pointers expects ASCII, so the bytes have to be marked as UTF-8 explicitly.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Pixels close to a colour: the solid inside of glyphs drawn in it.
int countPixelsNear (const juce::Image& image, juce::Colour colour)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += testsupport::coloursNear (image.getPixelAt (x, y), colour, 24) ? 1 : 0;
    return n;
}
} // namespace

TEST_F (HelpOverlayTest, ShowTopicClampsItsIndex)
{
    i18n::languageOverride = i18n::russian;
    HelpOverlay help;
    help.setSize (1680, 860);
    // Pairs of requested index and index shown: -5 is raised to 0 and 40 lowered to 17, the last
    // topic, while 3 and 17 pass unchanged.
    const std::pair<int, int> cases[] = { { -5, 0 }, { 40, 17 }, { 3, 3 }, { 17, 17 } };
    for (const auto& [asked, shown] : cases)
    {
        help.showTopic (asked);
        EXPECT_EQ (help.shownTopic(), shown) << asked;
        EXPECT_TRUE (help.textEditor().getText().startsWith (help.topicTitles()[shown] + "\n")) << asked;
    }
}

TEST_F (HelpOverlayTest, RowsAndTextFollowTheOverlaysSize)
{
    HelpOverlay help;
    // Pairs of overlay height and row height. The values fit the list space, height minus 184,
    // shared by 18 rows, rounded down and capped at 30: 700 gives 516 / 18 = 28, 400 gives 216 /
    // 18 = 12, 860 would give 37 but stops at 30, and 184 leaves 0.
    const std::pair<int, int> heights[] = { { 700, 28 }, { 400, 12 }, { 860, 30 }, { 184, 0 } };
    for (const auto& [h, row] : heights)
    {
        help.setSize (1000, h);
        EXPECT_EQ (help.rowHeight(), row) << h;
    }
    // The loop ended at height 184, where rows have no height, so the size is set again. Rows
    // start at y 114, which puts row 2 at 114 + 2 * 28 = 170.
    help.setSize (1000, 700);
    EXPECT_EQ (help.rowBounds (2), juce::Rectangle<int> (118, 170, 270, 28));

    help.setSize (1680, 860);
    EXPECT_EQ (help.textEditor().getBounds(), juce::Rectangle<int> (408, 114, 1154, 676));
    EXPECT_EQ (help.closeButtonComponent().getBounds(), juce::Rectangle<int> (1452, 70, 110, 34));
    // Smaller sizes: the text and the button stay inside the panel, their right edges 28 px in,
    // until there is no room left for them at all.
    struct Case
    {
        const char* name;
        int width, height;
        juce::Rectangle<int> text, button;
    };
    // At 840 wide the panel ends at x 750, so text and button both end at 722. At height 160 only
    // 20 px remain for the button, from 70 to 90, and the text is pushed up to y 90 with no
    // height. At width 300 the right limit is 182, which cuts the button to 64 px. Sizes stop at
    // zero and never turn negative.
    for (const auto& c : { Case { "halfSize", 840, 430, { 408, 114, 314, 246 }, { 612, 70, 110, 34 } },
                           Case { "lowerThanTheButton", 600, 160, { 408, 90, 74, 0 }, { 372, 70, 110, 20 } },
                           Case { "narrowerThanTheList", 300, 700, { 182, 114, 0, 516 }, { 118, 70, 64, 34 } },
                           Case { "tooSmallForAnything", 200, 120, { 118, 70, 0, 0 }, { 118, 70, 0, 0 } } })
    {
        help.setSize (c.width, c.height);
        EXPECT_EQ (help.textEditor().getBounds(), c.text) << c.name;
        EXPECT_EQ (help.closeButtonComponent().getBounds(), c.button) << c.name;
        // A rectangle with zero width or height counts as empty, so of these cases only halfSize
        // reaches the containment check.
        if (!c.text.isEmpty())
        {
            EXPECT_TRUE (help.panelBounds().contains (c.text)) << c.name;
        }
    }
}

TEST_F (HelpOverlayTest, RussianAndEnglishShowTheBuiltInTextsWithBlankLinesBetweenParagraphs)
{
    for (int language : { i18n::russian, i18n::english })
    {
        SCOPED_TRACE (language);
        i18n::languageOverride = language;
        HelpOverlay help;
        ASSERT_EQ (help.topicTitles().size(), look::helpTopicCount);
        for (int i = 0; i < look::helpTopicCount; ++i)
        {
            const auto& topic = look::helpTopics[(size_t) i];
            const auto title = utf8 (language == i18n::russian ? topic.russianTitle : topic.englishTitle);
            const auto text = utf8 (language == i18n::russian ? topic.russianText : topic.englishText);
            EXPECT_EQ (help.topicTitles()[i], title);
            EXPECT_EQ (help.topicTexts()[i], text);
            help.showTopic (i);
            // The view shows the title, one line break, then the body with each line break
            // doubled: title "T" and body "a\nb" read as "T\na\n\nb".
            EXPECT_EQ (help.textEditor().getText(), title + "\n" + text.replace ("\n", "\n\n"));
        }
    }
}

TEST_F (HelpOverlayTest, EveryFurtherLanguageHasEveryTopic)
{
    // The loop walks the language constants as consecutive integers, so it covers a new language
    // only if its value lies between these two.
    for (int language = i18n::spanish; language <= i18n::chinese; ++language)
    {
        i18n::languageOverride = language;
        HelpOverlay help;
        for (int i = 0; i < look::helpTopicCount; ++i)
        {
            // A title may rightly read as in English ("Sound" in German), but the table must have it.
            EXPECT_NE (i18n::lookup (i18n::languageTable (language), look::helpTopics[(size_t) i].englishTitle), nullptr) << language << " title " << i;
            // The text must differ from the English one, so an entry left in English fails here.
            // Titles are looked up in the table instead, because an equal title can be correct.
            EXPECT_NE (help.topicTexts()[i], utf8 (look::helpTopics[(size_t) i].englishText)) << language << " text " << i;
            // Compares two yes-or-no answers: the name has to appear in the translation exactly
            // when it appears in the English text, so both dropping and adding it fail.
            EXPECT_TRUE (help.topicTexts()[i].contains ("Quellory") == utf8 (look::helpTopics[(size_t) i].englishText).contains ("Quellory"));
        }
    }
}

TEST_F (HelpOverlayTest, TextsNameTheLinuxShortcuts)
{
    for (const auto& topic : look::helpTopics)
        for (const char* text : { topic.russianText, topic.englishText })
            EXPECT_FALSE (utf8 (text).contains (utf8 ("\xe2\x8c\x98"))) << text; // no Command key sign
    // Topic 16 is addressed by position, so reordering the topic table breaks these two checks.
    EXPECT_TRUE (utf8 (look::helpTopics[16].englishText).contains ("Ctrl+R"));
    EXPECT_TRUE (utf8 (look::helpTopics[16].russianText).contains ("Ctrl+R"));
}

TEST_F (HelpOverlayTest, ClicksPickTopicsInsideAndCloseOutside)
{
    HelpOverlay help;
    help.setSize (1680, 860);
    help.setVisible (true);
    // A row spans x 118 to 387, since a rectangle's right edge is exclusive. Row 5 is hit at x
    // 200, well inside.
    const auto row5 = help.rowBounds (5);
    help.mouseDown (testsupport::mouseAt (help, 200, (float) row5.getCentreY()));
    EXPECT_EQ (help.shownTopic(), 5);
    // Past the list's right end (x 388) the row does not react.
    help.mouseDown (testsupport::mouseAt (help, 388, (float) help.rowBounds (6).getCentreY()));
    EXPECT_EQ (help.shownTopic(), 5);
    // Inside the panel, beside the list: nothing.
    help.mouseDown (testsupport::mouseAt (help, 92, 52));
    EXPECT_TRUE (help.isVisible());
    // The last pixel inside the panel, whose right and bottom edges, 1590 and 810, are exclusive.
    // The click at y 810 further down is therefore already outside.
    help.mouseDown (testsupport::mouseAt (help, 1589, 809));
    EXPECT_TRUE (help.isVisible());
    // The dimmed area outside the panel closes it.
    help.mouseDown (testsupport::mouseAt (help, 89, 300));
    EXPECT_FALSE (help.isVisible());
    // The previous click hid the overlay; it must be shown again or the next check would pass
    // without the click doing anything.
    help.setVisible (true);
    help.mouseDown (testsupport::mouseAt (help, 800, 810));
    EXPECT_FALSE (help.isVisible());
}

TEST_F (HelpOverlayTest, HoverMarksTheRowAndThePointer)
{
    HelpOverlay help;
    help.setSize (1680, 860);
    help.mouseMove (testsupport::mouseAt (help, 150, (float) help.rowBounds (2).getCentreY(), false));
    EXPECT_EQ (help.hoveredTopicIndex(), 2);
    EXPECT_EQ (help.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // x 600 is beyond the list's right end, so the hover index goes back to -1 and the pointer to
    // normal.
    help.mouseMove (testsupport::mouseAt (help, 600, 400, false));
    EXPECT_EQ (help.hoveredTopicIndex(), -1);
    EXPECT_EQ (help.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
}

struct HelpPaintCase
{
    int skin;
    int language;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// HelpPaintCase. Without it a failing case would be printed as raw bytes.
void PrintTo (const HelpPaintCase& c, std::ostream* os) { *os << c.skin << "/" << c.language; }

// Joins the guards of the plain fixture with GetParam, so the parameterised test needs no second
// fixture.
class HelpOverlayPaint : public HelpOverlayTest, public ::testing::WithParamInterface<HelpPaintCase>
{
};

TEST_P (HelpOverlayPaint, DimsThePanelBelowAndMarksTheCurrentTopic)
{
    i18n::languageOverride = GetParam().language;
    look::skinPalette (GetParam().skin);
    HelpOverlay help;
    help.setSize (1680, 860);
    help.showTopic (16);
    look::TNLookAndFeel lookAndFeel;
    help.setLookAndFeel (&lookAndFeel);
    const auto image = testsupport::paintToImage (help, 1680, 860);
    // The component doesn't own its look-and-feel. lookAndFeel is declared after help and so
    // destroyed first; it has to be detached before that, but only after painting.
    help.setLookAndFeel (nullptr);
    testsupport::savePng (image, juce::String ("help-overlay-") + testsupport::skinTestName (GetParam().skin) + "-" + i18n::languageCode (GetParam().language));

    // Alpha 0x99 is 153 of 255, or 60 % black. The expected panel colour is built by laying the
    // panel over this dimming, as painting does, and the later colours are laid over that result
    // in turn.
    const auto dim = juce::Colours::black.withAlpha ((juce::uint8) 0x99);
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (40, 400), dim));
    const auto panel = dim.overlaidWith (look::SkinColours.panel);
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (200, 800), panel, 4));
    // The current row's left end is tinted with the accent; a row far from it is plain panel.
    const auto current = help.rowBounds (16);
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (current.getX() + 4, current.getCentreY()),
                                           panel.overlaidWith (look::SkinColours.accent.withAlpha ((juce::uint8) 0x42)), 4));
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (help.rowBounds (0).getX() + 4, help.rowBounds (0).getCentreY()), panel, 4));
    // The text view shows the topic's title in the accent colour above its body in the text colour.
    const auto text = help.textEditor().getBounds();
    const auto titleLine = image.getClippedImage (text.withHeight (24));
    // Skips the first 40 px so that no title pixels fall into the body strip, which covers y 154
    // to 273.
    const auto bodyLines = image.getClippedImage (text.withTrimmedTop (40).withHeight (120));
    EXPECT_GT (countPixelsNear (titleLine, panel.overlaidWith (look::SkinColours.accent)), 40) << "the title in the accent colour";
    // Where accent and text colour nearly match, body pixels would count as accent within the
    // tolerance, and the zero count below could not hold.
    if (look::contrastRatio (look::SkinColours.accent, look::SkinColours.text) > 1.5) // one ink in some skins
    {
        EXPECT_EQ (countPixelsNear (bodyLines, panel.overlaidWith (look::SkinColours.accent)), 0) << "the body is not in the accent colour";
    }
    EXPECT_GT (countPixelsNear (bodyLines, panel.overlaidWith (look::SkinColours.text)), 100) << "the body in the text colour";
    // The heading above the list and the current topic's row are painted.
    EXPECT_GT (countPixelsNear (image.getClippedImage ({ 118, 70, 400, 30 }), panel.overlaidWith (look::SkinColours.text)), 40);
    EXPECT_GT (countPixelsNear (image.getClippedImage (help.rowBounds (16)), panel.overlaidWith (look::SkinColours.text)), 10);
}

INSTANTIATE_TEST_SUITE_P (Skins, HelpOverlayPaint,
                          ::testing::Values (HelpPaintCase { 0, i18n::russian }, HelpPaintCase { 1, i18n::english },
                                             HelpPaintCase { 8, i18n::german }, HelpPaintCase { 2, i18n::japanese }),
                          [] (const auto& testCase)
                          {
                              // GoogleTest requires unique names of letters, digits and
                              // underscores, hence the underscore between skin and language.
                              return testsupport::skinTestName (testCase.param.skin) + "_" + i18n::languageCode (testCase.param.language);
                          });

TEST_F (HelpOverlayTest, ShowsInARealWindow)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no display";
    look::skinPalette (3);
    HelpOverlay help;
    const auto shot = testsupport::screenshotInWindow (help, 1200, 760, "help-overlay-window");
    ASSERT_TRUE (shot.isValid());
    // A loose bound, about one eighteenth of 1200 by 760 pixels: it shows that the window was
    // painted, not what it contains.
    EXPECT_GT (testsupport::countPixelsDifferentFrom (shot, juce::Colours::black), 50000);
}
} // namespace helpoverlaytests
