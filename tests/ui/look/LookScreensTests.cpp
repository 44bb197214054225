/*
 * Paints a strip of panel controls and an open search picker in several pairs of skin and
 * language, and saves both pictures as PNG files. Each case sets the global language and skin
 * first, then builds PanelStrip, whose constructor translates its labels and creates the
 * look-and-feel. The picker borrows that same look-and-feel, so the strip has to outlive it. The
 * checks are coarse: enough painted pixels on the panel, and two surface colours in the picker.
 */
#include "i18n/Translate.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Fonts.h"
#include "ui/look/SearchPicker.h"
#include "ui/look/StepCombo.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

namespace lookscreenstests
{
using namespace look;
namespace bp = look::buttonProperty;

namespace
{
// The Russian text itself is the key for the translation. It is looked up at the time of the call,
// so a component must be built after the language is set.
juce::String tr (const char* russian) { return i18n::translate (russian); }

// A strip of the main panel as a musician sees it: tabs, insert and record buttons, the play-along
// switch, the style list with its action items, and the open picker beside it.
struct PanelStrip : juce::Component
{
    PanelStrip()
    {
        // Doubles as the marker for the first tab: only that one sees x == 10 and starts toggled
        // on. Each step of 134 is the width of 130 plus a gap of 4, giving 10, 144 and 278.
        int x = 10;
        for (auto* text : { "Аккорды", "Ударные", "Мелодия" })
        {
            // The OwnedArray takes ownership and deletes the buttons; the component tree only
            // refers to them.
            auto& tab = *tabs.add (new juce::TextButton (tr (text)));
            tab.getProperties().set (bp::tab, true);
            tab.setToggleState (x == 10, juce::dontSendNotification);
            tab.setBounds (x, 8, 130, 32);
            addAndMakeVisible (tab);
            x += 134;
        }
        insert.setButtonText (tr ("Вставить"));
        insert.getProperties().set (bp::solid, true);
        insert.setToggleState (true, juce::dontSendNotification);
        insert.setBounds (10, 50, 110, 30);
        record.setButtonText (tr ("●  Запись"));
        record.getProperties().set (bp::record, true);
        record.setBounds (128, 50, 120, 30);
        site.setButtonText (tr ("Перейти на сайт"));
        site.getProperties().set (bp::primary, true);
        site.setBounds (256, 50, 150, 30);
        playAlong.setButtonText (tr ("Играть вместе с DAW"));
        playAlong.setToggleState (true, juce::dontSendNotification);
        playAlong.setBounds (10, 90, 260, 30);
        styles.addSectionHeading ("Pop");
        styles.addItem ("Ballad", 1);
        styles.addItem ("Four on the floor", 2);
        // An action item, not a style: its id lies far away from the style ids, which count up
        // from 1.
        styles.addItem (tr ("＋ Создать свой стиль…"), 9001);
        styles.setSelectedId (2, juce::dontSendNotification);
        styles.setBounds (10, 130, 260, 30);
        volume.setSliderStyle (juce::Slider::LinearHorizontal);
        volume.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 24);
        volume.setRange (0, 100, 1);
        volume.setValue (72, juce::dontSendNotification);
        volume.setBounds (10, 170, 400, 30);
        // The casts give the list one element type, as the controls are of different classes.
        for (juce::Component* c : { (juce::Component*) &insert, (juce::Component*) &record, (juce::Component*) &site,
                                    (juce::Component*) &playAlong, (juce::Component*) &styles, (juce::Component*) &volume })
            addAndMakeVisible (c);
        setSize (420, 210);
        // Installed once every child is in place, as the main panel does, so each child hears of it.
        setLookAndFeel (&lookAndFeel);
    }
    // The juce::Component base outlives the lookAndFeel member, so the pointer is cleared before
    // the members go.
    ~PanelStrip() override { setLookAndFeel (nullptr); }

    // The controls sit on a card, as on the main panel.
    void paint (juce::Graphics& g) override
    {
        g.fillAll (SkinColours.background);
        const auto card = getLocalBounds().toFloat().reduced (2);
        // The gradient runs straight down, from the card's top edge to its bottom edge, as both x
        // values are 0.
        g.setGradientFill (juce::ColourGradient (currentSkin.cardFillTop, 0, card.getY(), currentSkin.cardFillBottom, 0, card.getBottom(), false));
        g.fillRoundedRectangle (card, currentSkin.panelRadius);
        g.setColour (currentSkin.cardOutline);
        g.drawRoundedRectangle (card, currentSkin.panelRadius, 1);
    }

    TNLookAndFeel lookAndFeel;
    juce::OwnedArray<juce::TextButton> tabs;
    juce::TextButton insert, record, site;
    juce::ToggleButton playAlong;
    SearchableCombo styles;
    juce::Slider volume;
};

// A skin number and a language number, the values that skinPalette and i18n::languageOverride
// take.
struct ScreenCase
{
    int skin;
    int language;
};

std::ostream& operator<< (std::ostream& os, const ScreenCase& c) { return os << c.skin << "/" << c.language; }

class LookScreens : public ::testing::TestWithParam<ScreenCase>
{
protected:
    testsupport::SkinGuard guard;
    testsupport::LanguageGuard languageGuard;
};

// Covers chosen pairs rather than the full grid. The test name joins skin name and language code,
// and GoogleTest needs each name to be unique, so a pair must not be listed twice.
INSTANTIATE_TEST_SUITE_P (Screens, LookScreens,
                          ::testing::Values (ScreenCase { 1, 3 }, ScreenCase { 8, 3 }, ScreenCase { 3, 3 }, ScreenCase { 11, 0 },
                                             ScreenCase { 0, 6 }, ScreenCase { 2, 7 }),
                          [] (const auto& row)
                          {
                              return testsupport::skinTestName (row.param.skin) + "_" + i18n::languageCode (row.param.language);
                          });

TEST_P (LookScreens, PanelAndPickerPaintTheirTexts)
{
    // Language and skin must both be set before PanelStrip is built, because its constructor
    // translates the labels and its look-and-feel member takes colours from the current skin.
    i18n::languageOverride = GetParam().language;
    skinPalette (GetParam().skin);
    const auto name = juce::String (testsupport::skinTestName (GetParam().skin)) + "-" + i18n::languageCode (GetParam().language);

    PanelStrip strip;
    // Scale 2 doubles each side, so the strip of 420 by 210 becomes an image of 840 by 420 pixels.
    const auto panel = strip.createComponentSnapshot (strip.getLocalBounds(), true, 2.0f);
    testsupport::savePng (panel, "look-panel-" + name);
    EXPECT_GT (testsupport::countPixelsDifferentFrom (panel, SkinColours.background), 400);

    std::vector<PickerEntry> entries { { 1, "Ballad", "Pop", "style:1" },
                                       { 2, "Four on the floor", "Pop", "style:2" },
                                       { 3, "Bossa Nova", "Latin", "style:3" },
                                       { 9001, tr ("＋ Создать свой стиль…"), "", "" } };
    // toggleFavourite flips the state, so it is called only when the entry is not a favourite yet;
    // otherwise it would remove the mark that the picture should show.
    if (!isFavourite ("style:3"))
        toggleFavourite ("style:3");
    // The 2 is the id of "Four on the floor", the same entry that the strip's style list has
    // selected. The entries are moved into the picker and must not be used afterwards.
    SearchPicker picker (std::move (entries), 2, {});
    picker.setLookAndFeel (&strip.lookAndFeel);
    const auto image = picker.createComponentSnapshot (picker.getLocalBounds(), true, 2.0f);
    // Cleared right after the snapshot, so the picker no longer refers to the strip's
    // look-and-feel when the two are destroyed.
    picker.setLookAndFeel (nullptr);
    testsupport::savePng (image, "look-picker-" + name);
    // The panel colour fills the picker; the search field is a card.
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (4, 600), SkinColours.panel));
    // Pixel positions count at scale 2: (600, 46) is the point (300, 23) in the picker, and (4,
    // 600) above is (2, 300), close to its left edge.
    EXPECT_TRUE (testsupport::coloursNear (image.getPixelAt (600, 46), SkinColours.card, 6));
}
} // namespace
} // namespace lookscreenstests
