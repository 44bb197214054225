#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/SectionButton.h"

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

std::ostream& operator<< (std::ostream& os, const ClickCase& c) { return os << c.name; }

class SectionButtonClick : public ::testing::TestWithParam<ClickCase>
{
};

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
    EXPECT_EQ (button.getState() == juce::Button::buttonDown, c.clicks) << "pressed only by a plain click";
    button.mouseUp (testsupport::pressAt (button, c.mods));

    EXPECT_EQ (clicks, c.clicks ? 1 : 0);
    EXPECT_EQ (button.getToggleState(), c.clicks);
    EXPECT_EQ (contextClicks, !c.clicks && c.withContextHandler ? 1 : 0);
}

juce::Image paintSection (SectionButton& button, int width)
{
    look::TNLookAndFeel lf;
    button.setLookAndFeel (&lf);
    auto image = testsupport::paintToImage (button, width, 26);
    button.setLookAndFeel (nullptr);
    return image;
}

TEST (SectionButtonPaint, AnEmptyCaptionLeavesTheLookAndFeelsDrawing)
{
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
    const auto highlight = look::SkinColours.highlight;
    auto countNear = [] (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt (x, y);
                n += std::abs (p.getRed() - colour.getRed()) + std::abs (p.getGreen() - colour.getGreen()) + std::abs (p.getBlue() - colour.getBlue()) < 60;
            }
        return n;
    };

    SectionButton empty, summed;
    summed.letter = "A";
    summed.caption = "Am";
    const auto before = paintSection (empty, 80), after = paintSection (summed, 80);
    EXPECT_GT (countNear (after, { 0, 15, 80, 11 }, highlight), countNear (before, { 0, 15, 80, 11 }, highlight) + 3);
    EXPECT_GT (testsupport::countPixelsDifferentFrom (after, before.getPixelAt (2, 2)),
               testsupport::countPixelsDifferentFrom (before, before.getPixelAt (2, 2)));
}

TEST (PaintedPanel, PaintsItsFunctionOverItsWholeBoundsAndNothingWithout)
{
    MainPanel::PaintedPanel blank;
    const auto none = testsupport::paintToImage (blank, 40, 20);
    EXPECT_EQ (testsupport::countPixelsDifferentFrom (none, juce::Colours::transparentBlack), 0);

    MainPanel::PaintedPanel painted;
    juce::Rectangle<int> given;
    painted.paintFunction = [&given] (juce::Graphics& g, juce::Rectangle<int> area)
    {
        given = area;
        g.fillAll (juce::Colours::red);
    };
    painted.setTopLeftPosition (30, 40);
    const auto red = testsupport::paintToImage (painted, 40, 20);
    EXPECT_EQ (given, juce::Rectangle<int> (0, 0, 40, 20));
    EXPECT_EQ (testsupport::countPixelsDifferentFrom (red, juce::Colours::red), 0);
}
} // namespace
} // namespace sectionbuttontests
