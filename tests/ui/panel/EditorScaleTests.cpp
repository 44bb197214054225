/*
 * Checks the arithmetic that sizes the editor, mostly as plain functions without a window: the
 * largest scale a display allows, the scale a request ends up with, the display an area belongs to
 * and the window's size limits. The fit computed from a display is the upper bound for a requested
 * scale, and both stay between 0.5 and 1.3. The last test goes through the saved preferences
 * instead.
 */
#include "tests/ui/panel/PanelTestSupport.h"

#include "ui/panel/EditorScale.h"

namespace editorscaletests
{
using namespace panel;
using testsupport::displayOf;

namespace
{
struct FitCase
{
    // Becomes part of the test's name, where GoogleTest accepts only letters, digits and
    // underscores; hence 1_3 for 1.3.
    const char* name;
    int userWidth, userHeight;
    bool standalone;
    int logicalHeight;
    float expected;
};

// GoogleTest prints a failing parameter with this operator; without it the report would show the
// struct's raw bytes.
std::ostream& operator<< (std::ostream& os, const FitCase& c) { return os << c.name; }

class FitScale : public ::testing::TestWithParam<FitCase>
{
};

// The width loses 40 pixels, the height 110 for the plugin and 90 for the application, and the
// smaller ratio wins. For 1440 x 900 as an application, 1400 / 1680 = 0.833 is below 810 / 892 =
// 0.908, so the width decides. For 640 x 480 both ratios, 0.357 and 0.437, are raised to 0.5.
INSTANTIATE_TEST_SUITE_P (
    Displays, FitScale,
    ::testing::Values (FitCase { "Laptop1440x900Application", 1440, 900, true, 892, 1400.0f / 1680.0f },
                       FitCase { "Laptop1440x900Plugin", 1440, 900, false, 860, 1400.0f / 1680.0f },
                       FitCase { "ShortDisplayLimitsByHeight", 2560, 700, false, 860, 590.0f / 860.0f },
                       FitCase { "ApplicationGainsTwentyPixelsOfHeight", 2560, 700, true, 892, 610.0f / 892.0f },
                       FitCase { "TinyDisplayNeverBelowHalf", 640, 480, true, 892, 0.5f },
                       FitCase { "HugeDisplayNeverAbove1_3", 5120, 2880, false, 860, 1.3f }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (FitScale, LargestScaleThatFitsTheUserArea)
{
    const auto& c = GetParam();
    EXPECT_NEAR (fitScaleForUserArea ({ 0, 0, c.userWidth, c.userHeight }, c.standalone, c.logicalHeight), c.expected, 1e-5f);
}

struct ChosenCase
{
    const char* name;
    float requested, fit, expected;
};

std::ostream& operator<< (std::ostream& os, const ChosenCase& c) { return os << c.name; }

class ChosenScale : public ::testing::TestWithParam<ChosenCase>
{
};

// Zero or less asks for the fit itself. Another request is capped by the fit and then raised to at
// least 0.5, so 0.3 with a fit of 0.9 gives 0.5, not 0.3.
INSTANTIATE_TEST_SUITE_P (Requests, ChosenScale,
                          ::testing::Values (ChosenCase { "AboveTheFitGivesTheFit", 1.3f, 0.9f, 0.9f },
                                             ChosenCase { "BelowTheFitIsKept", 0.75f, 0.9f, 0.75f },
                                             ChosenCase { "ZeroMeansFit", 0.0f, 0.9f, 0.9f },
                                             ChosenCase { "NegativeMeansFit", -1.0f, 0.62f, 0.62f },
                                             ChosenCase { "HalfIsAlwaysAllowed", 0.5f, 0.5f, 0.5f },
                                             ChosenCase { "BelowHalfIsRaised", 0.3f, 0.9f, 0.5f },
                                             ChosenCase { "NeverAbove1_3", 2.0f, 1.3f, 1.3f }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (ChosenScale, HeldToTheFitAndTheRange)
{
    const auto& c = GetParam();
    EXPECT_FLOAT_EQ (chosenScale (c.requested, c.fit), c.expected);
}

TEST (EditorDisplays, TheDisplayShowingMostWinsAndTheLaterOneOnATie)
{
    // The third argument is the left edge, so the two displays stand side by side and meet at x =
    // 1000.
    const std::vector<DisplayArea> two { displayOf (1000, 800, 0), displayOf (1000, 800, 1000) };
    EXPECT_EQ (displayShowing (two, { 100, 100, 500, 500 }), 0);
    EXPECT_EQ (displayShowing (two, { 800, 100, 500, 500 }), 1); // 200 px wide on the first, 300 on the second
    EXPECT_EQ (displayShowing (two, { 750, 100, 500, 500 }), 1); // 250 each: the later display
    // An area that touches no display gives -1, not a fallback display.
    EXPECT_EQ (displayShowing (two, { 5000, 5000, 10, 10 }), -1);
}

TEST (EditorSizeLimits, HalfToThirteenTenthsOfTheLogicalSize)
{
    // The limits are whole pixels with the fraction dropped: 892 * 1.3 = 1159.6 gives 1159.
    const auto app = sizeLimitsFor (892);
    EXPECT_EQ (app.minimumWidth, 840);
    EXPECT_EQ (app.minimumHeight, 446);
    EXPECT_EQ (app.maximumWidth, 2184);
    EXPECT_EQ (app.maximumHeight, 1159);
    const auto noPanel = sizeLimitsFor (860);
    EXPECT_EQ (noPanel.minimumHeight, 430);
    EXPECT_EQ (noPanel.maximumHeight, 1118);
}

TEST (EditorScaleMemory, EachDeliverableRemembersItsOwnScaleAndIgnoresTinyChanges)
{
    // True selects the application's scale and false the plugin's; writing one must leave the
    // other alone.
    saveEditorScale (true, 0.75f);
    saveEditorScale (false, 1.1f);
    EXPECT_FLOAT_EQ (prefs::loadEditorScale (true), 0.75f);
    EXPECT_FLOAT_EQ (prefs::loadEditorScale (false), 1.1f);

    saveEditorScale (true, 0.7504f); // less than 0.001 away: not written
    EXPECT_FLOAT_EQ (prefs::loadEditorScale (true), 0.75f);
    saveEditorScale (true, 0.752f);
    EXPECT_FLOAT_EQ (prefs::loadEditorScale (true), 0.752f);
}
} // namespace
} // namespace editorscaletests
