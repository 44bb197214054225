/*
 * Opens the real panel editor once for each combination of build, skin and language and checks the
 * pixels it paints. The first suite puts the editor in a window on an invented display and
 * compares a few fixed points. The second needs no window: it snapshots the panel and measures
 * each control against the card beside it. Both pass their settings through saved preferences, so
 * these have to be written before the EditorFixture is built. Each test also saves its picture
 * under the case's name.
 */
#include "tests/support/DisplayLock.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "ui/look/Skin.h"

#include <typeinfo>

namespace panelscreenstests
{
using namespace panel;
using testsupport::ProcessorFixture;

namespace
{
struct ScreenCase
{
    // Becomes both the GoogleTest case name and the tail of the picture's file name, so it must be
    // unique in the suite and hold only letters, digits and underscores.
    const char* name;
    ProcessorFixture::Build build;
    int skin;
    int language;
    bool advanced = false;
    // What should lie over the panel when the picture is taken. The two overlay cases check only
    // that their overlay is visible and skip the pixel checks.
    enum class Overlay
    {
        none,
        tour,
        skinPicker
    } overlay = Overlay::none;
};

// GoogleTest prints a failing parameter through this; without it the report would show the
// struct's raw bytes.
std::ostream& operator<< (std::ostream& os, const ScreenCase& c) { return os << c.name; }

class PanelScreens : public ::testing::TestWithParam<ScreenCase>
{
};

INSTANTIATE_TEST_SUITE_P (
    SkinsAndLanguages, PanelScreens,
    ::testing::Values (ScreenCase { "ApplicationDarkRussian", ProcessorFixture::Build::application, 0, i18n::russian },
                       ScreenCase { "ApplicationDarkEnglish", ProcessorFixture::Build::application, 0, i18n::english },
                       ScreenCase { "ApplicationHandDrawnRussian", ProcessorFixture::Build::application, 1, i18n::russian, true },
                       ScreenCase { "ApplicationLightEnglish", ProcessorFixture::Build::application, 2, i18n::english },
                       ScreenCase { "PluginOldSchoolEnglish", ProcessorFixture::Build::plugin, 8, i18n::english },
                       ScreenCase { "PluginGlassRussian", ProcessorFixture::Build::plugin, 11, i18n::russian, true },
                       ScreenCase { "PluginLightEnglish", ProcessorFixture::Build::plugin, 2, i18n::english },
                       ScreenCase { "ApplicationOldSchoolRussianAdvanced", ProcessorFixture::Build::application, 8, i18n::russian, true },
                       ScreenCase { "ApplicationUniversalEnglishAdvanced", ProcessorFixture::Build::application, 9, i18n::english, true },
                       ScreenCase { "ApplicationMetalicRussian", ProcessorFixture::Build::application, 10, i18n::russian },
                       ScreenCase { "ApplicationNotebookEnglish", ProcessorFixture::Build::application, 1, i18n::english },
                       ScreenCase { "PluginCrimsonRussianAdvanced", ProcessorFixture::Build::plugin, 3, i18n::russian, true },
                       ScreenCase { "PluginNotebookEnglishAdvanced", ProcessorFixture::Build::plugin, 1, i18n::english, true },
                       ScreenCase { "ApplicationTourEnglish", ProcessorFixture::Build::application, 0, i18n::english, false, ScreenCase::Overlay::tour },
                       ScreenCase { "PluginSkinPickerRussian", ProcessorFixture::Build::plugin, 2, i18n::russian, false, ScreenCase::Overlay::skinPicker }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// The whole editor at scale 1 in a real window: the application's 1680 × 892 (the panel and the
// background strip below it), the plug-in's 1680 × 860. Kept for the eye.
TEST_P (PanelScreens, TheEditorInAWindowShowsTheSkinsCards)
{
    // Skipping comes before the lock and the editor, so a machine without a display touches
    // neither.
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    const auto& c = GetParam();
    // Declared before the displays and the editor, and locals are destroyed in reverse order, so
    // the lock is held until both are gone.
    testsupport::DisplayLock lock;
    // The invented display is 2560 × 1440 in all, with 1412 usable rows below a 28 px bar. That
    // leaves room for the editor's 1680 × 892 at full size, which the scale check further down
    // relies on.
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (2560, 1412) });
    look::saveSkinIndex (c.skin);
    prefs::setAndSave ("language", c.language);
    prefs::setAndSave ("advanced", c.advanced);
    // Only the tour case starts as a first run. Every other case marks the guide as seen, or the
    // tour would open over the cards being measured.
    prefs::setAndSave ("guideSeen", c.overlay != ScreenCase::Overlay::tour);

    testsupport::EditorFixture f (c.build);
    // These two stop the test at once: with another skin or language active, everything measured
    // later would be about the wrong picture.
    ASSERT_EQ (look::currentSkin.index, c.skin);
    ASSERT_EQ (i18n::uiLanguage.load(), c.language);
    if (c.overlay == ScreenCase::Overlay::skinPicker)
        f.editor->getPanel()->openSkinPicker();
    // The first-run tour is posted to the message loop: on a busy machine it can come after the
    // screenshot's own short wait, so the picture waits for it.
    for (int waited = 0; c.overlay == ScreenCase::Overlay::tour && !f.editor->getPanel()->guide.isVisible() && waited < 3000; waited += 50)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    // The wait above gives up after 60 turns of 50 ms. If the tour is still not there, the picture
    // is taken anyway and the visibility check below reports it.
    const int height = f.editor->logicalHeightNow();
    const auto image = testsupport::screenshotInWindow (*f.editor, 1680, height, juce::String ("panel-") + c.name);
    ASSERT_TRUE (image.isValid());
    EXPECT_FLOAT_EQ (f.fixture->uiScale, 1.0f);

    if (c.overlay == ScreenCase::Overlay::tour)
    {
        EXPECT_TRUE (f.editor->getPanel()->guide.isVisible()) << "a first start shows the tour";
        return;
    }
    if (c.overlay == ScreenCase::Overlay::skinPicker)
    {
        EXPECT_TRUE (f.editor->getPanel()->skinPicker.isVisible());
        return;
    }

    // The background around the cards and inside a card differ: the panel painted its cards. Only
    // the plain background is one colour; the others are drawn (notebook, wood, glass).
    const auto background = look::SkinColours.background.withAlpha ((juce::uint8) 0xff);
    // The point (5, 5) lies in the margin outside the cards. Alpha is forced to opaque on both
    // sides so that only the colour is compared.
    if (look::currentSkin.backgroundStyle == 0)
        EXPECT_EQ (image.getPixelAt (5, 5).withAlpha ((juce::uint8) 0xff), background);
    EXPECT_NE (image.getPixelAt (600, 300), image.getPixelAt (5, 5));
    // The application's window is 892 high and the panel 860, so row 880 falls in the 32 rows
    // below the panel. The plug-in's picture ends at row 859 and has no such row.
    if (c.build == ProcessorFixture::Build::application)
    {
        EXPECT_EQ (image.getPixelAt (800, 880).withAlpha ((juce::uint8) 0xff), background) << "the strip below the panel is background";
    }
}
} // namespace

namespace
{
struct FamilyCase
{
    const char* name;
    ProcessorFixture::Build build;
    int skin;
    bool advanced;
};

std::ostream& operator<< (std::ostream& os, const FamilyCase& c) { return os << c.name; }

class PanelPainted : public ::testing::TestWithParam<FamilyCase>
{
};

INSTANTIATE_TEST_SUITE_P (SkinFamilies, PanelPainted,
                          ::testing::Values (FamilyCase { "ApplicationGraphite", ProcessorFixture::Build::application, 0, true },
                                             FamilyCase { "ApplicationNotebook", ProcessorFixture::Build::application, 1, false },
                                             FamilyCase { "ApplicationCrimson", ProcessorFixture::Build::application, 3, true },
                                             FamilyCase { "ApplicationOldSchool", ProcessorFixture::Build::application, 8, true },
                                             FamilyCase { "ApplicationUniversal", ProcessorFixture::Build::application, 9, true },
                                             FamilyCase { "PluginMetalic", ProcessorFixture::Build::plugin, 10, true },
                                             FamilyCase { "PluginGlass", ProcessorFixture::Build::plugin, 11, false },
                                             FamilyCase { "PluginStudio", ProcessorFixture::Build::plugin, 2, true }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

// Sum of the differences in red, green and blue, from 0 to 765, with alpha ignored. For example
// (10, 20, 30) against (40, 40, 45) gives 30 + 20 + 15 = 65, just over the limit of 60 used below.
int colourDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}

// Painted without a window in each skin family: every control shown in the right-hand column and the
// keyboard card draws something that stands out from its card beside it.
TEST_P (PanelPainted, EveryShownCardControlStandsOutFromItsCard)
{
    const auto& c = GetParam();
    look::saveSkinIndex (c.skin);
    prefs::setAndSave ("advanced", c.advanced);
    prefs::setAndSave ("guideSeen", true);
    testsupport::EditorFixture f (c.build);
    auto& panel = *f.editor->getPanel();
    // At scale 1 and from the panel's own origin, a pixel of the picture has the same coordinates
    // as the panel's children, so their bounds index the image directly.
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    testsupport::savePng (image, juce::String ("panel-painted-") + c.name);

    int checked = 0;
    for (auto* child : panel.getChildren())
    {
        const auto b = child->getBounds();
        // A control counts only when it lies wholly inside one of the four cards; one that reaches
        // over an edge is left out.
        const bool inCard = panel.soundArea.contains (b) || panel.drumsArea.contains (b) || panel.melodyArea.contains (b) || panel.keyboardArea.contains (b);
        if (!child->isVisible() || !inCard || dynamic_cast<juce::Label*> (child) != nullptr)
            continue;
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText().isEmpty())
            continue; // a command button whose caption its action gives it
        // Beside the control, on the same rows, lies the card it stands on.
        const int referenceX = b.getX() - 3;
        int standingOut = 0;
        for (int y = b.getY(); y < b.getBottom(); ++y)
        {
            // The reference is read afresh on each row, 3 px left of the control, so a card whose
            // colour changes from top to bottom does not make the control seem to stand out.
            const auto card = image.getPixelAt (referenceX, y);
            for (int x = b.getX(); x < b.getRight(); ++x)
                if (colourDistance (image.getPixelAt (x, y), card) > 60)
                    ++standingOut;
        }
        // The limit is a count of pixels, not a share of the area: a 20 × 20 control passes with
        // 41 of its 400 pixels standing out.
        EXPECT_GT (standingOut, 40) << typeid (*child).name() << " at " << b.toString();
        ++checked;
    }
    // Without this the test would pass with nothing examined, for instance if the card areas were
    // empty or the controls moved to another parent.
    EXPECT_GT (checked, 10);
}
} // namespace
} // namespace panelscreenstests
