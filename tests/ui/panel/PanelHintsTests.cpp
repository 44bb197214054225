// The key hint beside the page buttons, the update link and the score page as the user sees them:
// their lettering and their tooltips.
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/palettes/ChordLabels.h"

namespace panelhintstests
{
using namespace panel;
using testsupport::degreeSlot;
using testsupport::EditorFixture;

namespace
{
// The parameter is a skin index, which SetUp saves as the current skin.
class PanelHints : public ::testing::TestWithParam<int>
{
protected:
    // Runs before the test body constructs its EditorFixture, so the editor is built with this
    // language and skin already in place.
    void SetUp() override
    {
        i18n::uiLanguage.store (i18n::russian);
        look::saveSkinIndex (GetParam()); // the editor applies the saved skin
    }
    // The guards are constructed before SetUp and destroyed after the test body's locals, so they
    // span both changes SetUp makes.
    testsupport::LanguageGuard language;
    testsupport::SkinGuard skin;
};

INSTANTIATE_TEST_SUITE_P (Skins, PanelHints, ::testing::Values (0, 1, 5, 9), [] (const auto& row)
                          { return testsupport::skinTestName (row.param); });

TEST_P (PanelHints, TheKeyHintIsLetteredBoldInTheAccent)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    auto& p = panel.processor;
    {
        // The block releases the lock before the panel is called: a juce::SpinLock is not
        // re-entrant, so taking it again on this thread would hang.
        const juce::SpinLock::ScopedLockType lock (p.progressionLock);
        // The key change sits on slot 1, so selecting slot 2 below puts the selection after it,
        // which is when the hint has something to say.
        p.progression = testsupport::chainOf ({ degreeSlot (0), testsupport::withKeyChange (degreeSlot (0), 9, 1), degreeSlot (3) });
    }
    panel.setPage (0);
    p.selectedSlot = 2;
    // Called directly because no message loop runs here to fire the timer.
    panel.timerCallback();
    auto& hint = panel.keyContextLabel;
    // A hidden or empty hint ends the test here, since two blank labels would also compare as
    // equal.
    ASSERT_TRUE (hint.isVisible());
    ASSERT_TRUE (hint.getText().isNotEmpty());

    // The same text as a label of the look's own, in skinFont at 13, bold, in SkinColours entry 7.
    juce::Label expected;
    expected.setLookAndFeel (&panel.lookAndFeel);
    expected.setText (hint.getText(), juce::dontSendNotification);
    expected.setFont (look::skinFont (13.0f, true));
    expected.setColour (juce::Label::textColourId, look::SkinColours[7]);
    // Justification and size are copied from the hint, so the comparison tests its font and
    // colour, not its layout.
    expected.setJustificationType (hint.getJustificationType());
    expected.setBounds (hint.getLocalBounds());
    const auto drawn = testsupport::paintToImage (hint, hint.getWidth(), hint.getHeight(), 2.0f);
    const auto wanted = testsupport::paintToImage (expected, hint.getWidth(), hint.getHeight(), 2.0f);
    // Beside the page buttons, for a person to look at.
    testsupport::savePng (panel.createComponentSnapshot (hint.getBounds().withLeft (0).expanded (0, 12).withWidth (panel.getWidth()), true, 1.0f),
                          "key-hint-" + juce::String (testsupport::skinTestName (GetParam())));
    // An EXPECT, so that a mismatch still reaches the line that detaches the panel's look from the
    // label.
    EXPECT_EQ (testsupport::countDifferingPixels (drawn, wanted), 0);
    expected.setLookAndFeel (nullptr);
}

TEST_P (PanelHints, TheUpdateLinkIsLetteredAtTwelveAndAHalfBold)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    auto& link = panel.updateLink;
    link.setButtonText (juce::String::fromUTF8 ("⬆ ") + i18n::translate ("Обновить до") + " 2.0.0");

    juce::HyperlinkButton expected (link.getButtonText(), link.getURL());
    expected.setLookAndFeel (&panel.lookAndFeel);
    // The false keeps the font at 12.5; with true the button would derive the font height from its
    // own height.
    expected.setFont (look::skinFont (12.5f, true), false, juce::Justification::centredLeft);
    // Taken from the link itself, so this test does not pin the colour.
    expected.setColour (juce::HyperlinkButton::textColourId, link.findColour (juce::HyperlinkButton::textColourId));
    expected.setBounds (link.getLocalBounds());
    const auto drawn = testsupport::paintToImage (link, link.getWidth(), link.getHeight(), 2.0f);
    const auto wanted = testsupport::paintToImage (expected, link.getWidth(), link.getHeight(), 2.0f);
    EXPECT_EQ (testsupport::countDifferingPixels (drawn, wanted), 0);
    expected.setLookAndFeel (nullptr);
}

// The tooltips the panel's tooltip window shows over them, in the panel's language.
TEST (PanelHintTooltips, TheScorePageTheKeyHintAndTheUpdateLinkExplainThemselves)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    struct Case
    {
        const char* name;
        // A reference to the common base lets one table hold controls of different types.
        juce::Component& control;
        const char* tip;
    };
    for (const auto& c : { Case { "scoreView", panel.scoreView, "Весь период нотами: скрипичный и басовый ключ, над нотами — аккорды. Зелёная линия — где мы сейчас." },
                           Case { "keyContextLabel", panel.keyContextLabel, "Выбранный аккорд стоит после смены тональности: палитра, клавиатура и мелодия — в этой тональности. Метки ставятся правым кликом по аккорду в цепочке." },
                           Case { "updateLink", panel.updateLink, "Открыть страницу загрузки на сайте" } })
    {
        // The pointer form of the cast yields null for a control without tooltips, and the ASSERT
        // then stops before it is dereferenced.
        auto* client = dynamic_cast<juce::TooltipClient*> (&c.control);
        ASSERT_NE (client, nullptr) << c.name;
        // This test sets no language, so the expected text goes through translate as well.
        EXPECT_EQ (client->getTooltip(), i18n::translate (c.tip)) << c.name;
        // Equality alone would also pass if both texts were empty.
        EXPECT_TRUE (client->getTooltip().isNotEmpty()) << c.name;
    }
}
} // namespace
} // namespace panelhintstests
