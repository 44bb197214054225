/*
 * Checks the guide that leads through steps, each with a title, a text and possibly an area cut
 * out of a dimmed layer. The tests fill steps, set the size, call layoutStep() and read back the
 * rectangles, or click buttons and look at currentStep, visibility and the stored "guideSeen"
 * flag. Steps and size must be in place before layoutStep(), and a click takes effect once the
 * message loop has run. Skin and language are process-wide, so tests that change them hold a
 * guard.
 */
#include "i18n/Translate.h"
#include "processor/Preferences.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/QuickGuide.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

#include <optional>

namespace quickguidetests
{
using look::QuickGuide;

namespace
{
// Makes count identical steps, so a test can change currentStep without the card moving. Without
// an area, highlight is left unset, which is a different case from a function that returns an
// empty rectangle.
std::vector<QuickGuide::Step> tourWith (std::optional<juce::Rectangle<int>> area, int count = 3)
{
    std::vector<QuickGuide::Step> steps;
    for (int i = 0; i < count; ++i)
    {
        QuickGuide::Step step { "Цепочка", "Твои аккорды по порядку. Тяни край аккорда, чтобы изменить длину; «⋯» или правый клик — все его настройки.", {} };
        if (area)
            step.highlight = [r = *area]
            { return r; };
        steps.push_back (step);
    }
    return steps;
}

bool guideSeen() { return prefs::reload().getBoolValue ("guideSeen", false); }

struct CardCase
{
    const char* name;
    int width, height;
    std::optional<juce::Rectangle<int>> area;
    juce::Rectangle<int> highlight; // expected, after the 6 px margin
    juce::Point<int> card;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CardCase; failures then show the case name instead of raw bytes.
void PrintTo (const CardCase& c, std::ostream* os) { *os << c.name; }

class QuickGuideCards : public ::testing::TestWithParam<CardCase>
{
};
} // namespace

// The card is centred on the highlight, 14 px below it if that fits, else 14 px above, and kept 20
// px from the sides. In the first case the cut-out ends at 746, so below would reach 746 + 14 +
// 184 = 944, past 860; above gives 694 - 14 - 184 = 496. Across, 200 - 235 = -35 is pushed to 20.
// With height 400 neither side has room, so the card is centred: (400 - 184) / 2 = 108.
TEST_P (QuickGuideCards, ArePlacedBesideTheHighlight)
{
    const auto& c = GetParam();
    QuickGuide guide;
    guide.steps = tourWith (c.area);
    guide.setSize (c.width, c.height);
    guide.layoutStep();
    EXPECT_EQ (guide.highlightArea(), c.highlight);
    EXPECT_EQ (guide.cardArea(), juce::Rectangle<int> (c.card.x, c.card.y, 470, 184));
    // The buttons are fixed to the card, 18 px from its sides (332 + 120 + 18 = 470) and 14 px
    // from its bottom (138 + 32 + 14 = 184).
    EXPECT_EQ (guide.nextButtonComponent().getBounds(), juce::Rectangle<int> (c.card.x + 332, c.card.y + 138, 120, 32));
    EXPECT_EQ (guide.skipButtonComponent().getBounds(), juce::Rectangle<int> (c.card.x + 18, c.card.y + 138, 120, 32));
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, QuickGuideCards,
    ::testing::Values (CardCase { "AboveALowHighlightAtTheLeft", 1680, 860, juce::Rectangle<int> (100, 700, 200, 40), { 94, 694, 212, 52 }, { 20, 496 } },
                       CardCase { "BelowAHighlightNearTheTop", 1680, 860, juce::Rectangle<int> (600, 100, 300, 60), { 594, 94, 312, 72 }, { 515, 180 } },
                       CardCase { "KeptAwayFromTheRightEdge", 1680, 860, juce::Rectangle<int> (1600, 100, 60, 60), { 1594, 94, 72, 72 }, { 1190, 180 } },
                       CardCase { "CentredWhenItFitsNeitherBelowNorAbove", 1680, 400, juce::Rectangle<int> (600, 150, 300, 100), { 594, 144, 312, 112 }, { 605, 108 } },
                       CardCase { "CentredWithoutHighlight", 1680, 860, std::nullopt, {}, { 605, 338 } },
                       // An empty area means no highlight, not a 12 × 12 cut-out in the corner.
                       CardCase { "EmptyAreaIsNoHighlight", 1680, 860, juce::Rectangle<int>(), {}, { 605, 338 } }),
    [] (const auto& testCase)
    { return std::string (testCase.param.name); });

TEST (QuickGuide, ButtonsWalkTheStepsAndTheLastStartsPlaying)
{
    testsupport::LanguageGuard languageGuard;
    i18n::languageOverride = i18n::russian;
    QuickGuide guide;
    guide.steps = tourWith (std::nullopt, 3);
    guide.setSize (1680, 860);
    guide.setVisible (true);
    guide.layoutStep();

    EXPECT_FALSE (guide.backButtonComponent().isVisible());
    EXPECT_EQ (guide.nextButtonComponent().getButtonText(), juce::String (juce::CharPointer_UTF8 ("Далее")));
    // triggerClick() posts a message instead of calling the handler, so the loop must run before
    // the result can be seen.
    guide.nextButtonComponent().triggerClick();
    testsupport::runMessageLoop (30);
    EXPECT_EQ (guide.currentStep, 1);
    EXPECT_TRUE (guide.backButtonComponent().isVisible());
    EXPECT_EQ (guide.backButtonComponent().getBounds(), juce::Rectangle<int> (605 + 224, 338 + 138, 100, 32));
    guide.backButtonComponent().triggerClick();
    testsupport::runMessageLoop (30);
    EXPECT_EQ (guide.currentStep, 0);

    guide.currentStep = 2;
    guide.layoutStep();
    EXPECT_EQ (guide.nextButtonComponent().getButtonText(), juce::String (juce::CharPointer_UTF8 ("Начать")));
    // Needs preferences in which the guide has not been seen yet; otherwise the check after the
    // click would prove nothing.
    EXPECT_FALSE (guideSeen());
    guide.nextButtonComponent().triggerClick();
    testsupport::runMessageLoop (30);
    EXPECT_FALSE (guide.isVisible());
    EXPECT_TRUE (guideSeen());
}

TEST (QuickGuide, SkipMarksTheGuideSeenAndAnOutOfRangeStepIsClamped)
{
    testsupport::LanguageGuard languageGuard;
    i18n::languageOverride = i18n::english;
    QuickGuide guide;
    guide.steps = tourWith (std::nullopt, 4);
    guide.setSize (1680, 860);
    // Four steps have indexes 0 to 3, so 9 becomes 3, and layoutStep() writes the corrected value
    // back to currentStep.
    guide.currentStep = 9;
    guide.layoutStep();
    EXPECT_EQ (guide.currentStep, 3);
    EXPECT_EQ (guide.nextButtonComponent().getButtonText(), "Start");
    guide.setVisible (true);
    guide.skipButtonComponent().triggerClick();
    testsupport::runMessageLoop (30);
    EXPECT_FALSE (guide.isVisible());
    EXPECT_TRUE (guideSeen());
}

// Covers both early exits: first no steps, then steps but a width of zero. The card keeps its
// starting rectangle at (0, 0), where a real layout would have centred it.
TEST (QuickGuide, WithoutStepsOrSizeLayoutDoesNothing)
{
    QuickGuide guide;
    guide.setSize (1680, 860);
    guide.layoutStep();
    EXPECT_EQ (guide.cardArea(), juce::Rectangle<int> (0, 0, 470, 184));
    guide.steps = tourWith (std::nullopt);
    guide.setSize (0, 860);
    guide.layoutStep();
    EXPECT_EQ (guide.cardArea(), juce::Rectangle<int> (0, 0, 470, 184));
}

TEST (QuickGuide, PaintCutsTheHighlightOutOfTheDimmedLayer)
{
    testsupport::SkinGuard skinGuard;
    testsupport::LanguageGuard languageGuard;
    const std::pair<int, int> cases[] = { { 0, i18n::russian }, { 1, i18n::english }, { 8, i18n::italian } };
    for (const auto& [skin, language] : cases)
    {
        SCOPED_TRACE (skin);
        look::skinPalette (skin);
        i18n::languageOverride = language;
        QuickGuide guide;
        guide.steps = tourWith (juce::Rectangle<int> (100, 700, 200, 40));
        guide.steps.front().title = "Привет! Это Quellory";
        guide.steps.front().text = "Собери цепочку аккордов — плагин сыграет её с басом, ударными и мелодией. Тур займёт полминуты.";
        guide.setSize (1680, 860);
        guide.layoutStep();
        look::TNLookAndFeel lookAndFeel;
        guide.setLookAndFeel (&lookAndFeel);
        const auto image = testsupport::paintToImage (guide, 1680, 860);
        // Detached before lookAndFeel is destroyed: it is declared after the guide and so goes
        // first, and a JUCE component must not be left with a dead look-and-feel.
        guide.setLookAndFeel (nullptr);
        testsupport::savePng (image, juce::String ("quick-guide-") + testsupport::skinTestName (skin) + "-" + i18n::languageCode (language));

        const auto dim = juce::Colours::black.withAlpha ((juce::uint8) 0xa8);
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (900, 100), dim));
        // Inside the highlight nothing is painted: the panel below shows through.
        EXPECT_EQ (image.getPixelAt (200, 720).getAlpha(), 0);
        // Its outline is in the accent colour.
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (200, 694), look::SkinColours.accent, 60));
        // The card with its text above the highlight.
        EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (20 + 460, 496 + 120), dim.overlaidWith (look::SkinColours.panel), 4));
        // This strip lies inside the card, so over 1000 pixels unlike the card's plain fill mean
        // that text was drawn.
        EXPECT_GT (testsupport::countPixelsDifferentFrom (image.getClippedImage ({ 40, 512, 430, 100 }), dim.overlaidWith (look::SkinColours.panel)), 1000);
    }
}

TEST (QuickGuide, ShowsInARealWindow)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "no display";
    QuickGuide guide;
    guide.steps = tourWith (juce::Rectangle<int> (300, 200, 200, 80));
    guide.setSize (900, 600);
    const auto shot = testsupport::screenshotInWindow (guide, 900, 600, "quick-guide-window");
    ASSERT_TRUE (shot.isValid());
    EXPECT_GT (testsupport::countPixelsDifferentFrom (shot, juce::Colours::black), 20000);
}
} // namespace quickguidetests
