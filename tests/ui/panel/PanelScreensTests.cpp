#include "tests/support/DisplayLock.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "ui/look/Skin.h"

using namespace panel;
using testsupport::ProcessorFixture;

namespace
{
struct ScreenCase
{
    const char* name;
    ProcessorFixture::Build build;
    int skin;
    int language;
    bool advanced = false;
    enum class Overlay
    {
        none,
        tour,
        skinPicker
    } overlay = Overlay::none;
};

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
                       ScreenCase { "ApplicationTourEnglish", ProcessorFixture::Build::application, 0, i18n::english, false, ScreenCase::Overlay::tour },
                       ScreenCase { "PluginSkinPickerRussian", ProcessorFixture::Build::plugin, 2, i18n::russian, false, ScreenCase::Overlay::skinPicker }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// The whole editor at scale 1 in a real window: the application's 1680 × 892 (the panel and the
// background strip below it), the plug-in's 1680 × 860. Kept for the eye.
TEST_P (PanelScreens, TheEditorInAWindowShowsTheSkinsCards)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs an X display";
    const auto& c = GetParam();
    testsupport::DisplayLock lock;
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (2560, 1412) });
    look::saveSkinIndex (c.skin);
    prefs::setAndSave ("language", c.language);
    prefs::setAndSave ("advanced", c.advanced);
    prefs::setAndSave ("guideSeen", c.overlay != ScreenCase::Overlay::tour);

    testsupport::EditorFixture f (c.build);
    ASSERT_EQ (look::currentSkin.index, c.skin);
    ASSERT_EQ (i18n::uiLanguage.load(), c.language);
    if (c.overlay == ScreenCase::Overlay::skinPicker)
        f.editor->getPanel()->openSkinPicker();
    // The first-run tour is posted to the message loop: on a busy machine it can come after the
    // screenshot's own short wait, so the picture waits for it.
    for (int waited = 0; c.overlay == ScreenCase::Overlay::tour && !f.editor->getPanel()->guide.isVisible() && waited < 3000; waited += 50)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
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

    // The background around the cards and inside a card differ: the panel painted its cards.
    const auto background = look::SkinColours.background;
    EXPECT_EQ (image.getPixelAt (5, 5).withAlpha ((juce::uint8) 0xff), background.withAlpha ((juce::uint8) 0xff));
    EXPECT_NE (image.getPixelAt (600, 300), image.getPixelAt (5, 5));
    if (c.build == ProcessorFixture::Build::application)
    {
        EXPECT_EQ (image.getPixelAt (800, 880), image.getPixelAt (5, 5)) << "the strip below the panel is background";
    }
}
} // namespace
