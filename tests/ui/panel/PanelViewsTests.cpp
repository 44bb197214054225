/*
 * Checks the panel as the meeting point of its views: chords and edits arrive through callbacks
 * and end up in the processor's chain, the page decides which view shows, and editors and overlays
 * open above it all. Chain, selection and playback are set through the processor fixture, and
 * results are read from the processor or the widgets. Where work is posted or left to the timer,
 * the test pumps the message loop first. Preferences and the fake update answer are written before
 * the editor is built.
 */
#include "tests/ui/palettes/PaletteTestSupport.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "ui/look/Skin.h"
#include "ui/look/UpdateCheck.h"
#include "ui/palettes/ProcessorKey.h"

namespace panelviewstests
{
using namespace panel;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
TEST (PanelPalettes, ADoubleClickOnAPaletteCardAddsItsChordThroughThePanel)
{
    EditorFixture f;
    // Starts with both slot 0 and its mask bit selected, so the checks at the end show that adding
    // a chord moves the slot and also clears the mask.
    f.fixture.chain ({ testsupport::degreeSlot (0) }).selection (0, 0b1);
    auto& panel = *f.editor->getPanel();
    panel.setPage (0);
    auto& palette = panel.paletteView;
    ASSERT_TRUE (palette.isVisible());

    // The bounds are in the palette's own coordinates, so the page must be showing and laid out
    // before they are asked for. Degrees count from 0, which makes 4 the fifth degree.
    const auto card = palette.cellBounds (4, 1); // the dominant's triad
    palettetest::doubleClick (palette, card.getCentreX(), card.getCentreY());

    const auto chain = f.fixture.chainCopy();
    ASSERT_EQ (chain.count, 2);
    EXPECT_FALSE (chain.slots[1].chromatic);
    EXPECT_EQ (chain.slots[1].degree, 4);
    // The row of a card is not its chord type; rowType maps one to the other, so the palette can
    // order its rows freely.
    EXPECT_EQ (chain.slots[1].type, chords::PaletteView::rowType (1));
    EXPECT_EQ (f.fixture->selectedSlot, 1) << "the added chord is selected";
    EXPECT_EQ (f.fixture->selectedSlotsMask, 0u);
}

TEST (PanelPalettes, EveryChordViewHandsItsChordToTheChain)
{
    EditorFixture f;
    // An empty chain lets the expected count start at 0 and also covers adding the very first
    // chord.
    f.fixture.chain (theory::Progression {});
    auto& panel = *f.editor->getPanel();
    int expected = 0;
    // The list type is spelled out because the pointers have different derived types and a bare
    // braced list could not deduce the common base.
    for (chords::ChordSourceView* view : std::initializer_list<chords::ChordSourceView*> { &panel.paletteView, &panel.circleView, &panel.cadenceView,
                                                                                           &panel.outsideView, &panel.exploreView })
    {
        ASSERT_TRUE (view->onChord != nullptr);
        // The modulo keeps the degree within 0 to 6 should the list of views grow past seven; the
        // five views here send 0 to 4.
        view->onChord (testsupport::degreeSlot (expected % 7));
        // The increment happens inside the check, so the count must rise by exactly one per view:
        // 1 after the first and 5 after the last.
        EXPECT_EQ (f.fixture.chainCopy().count, ++expected);
    }
}

struct PageCase
{
    // The page passed to setPage and the one expected in the processor. Requests are limited to 0
    // to 6, so -3 is stored as 0 and 9 as 6.
    int asked, stored;
};

std::ostream& operator<< (std::ostream& os, const PageCase& c) { return os << c.asked; }

class PanelPages : public ::testing::TestWithParam<PageCase>
{
};

// A minus sign is not allowed in a GoogleTest name, so -3 is named Minus3; it also keeps negative
// requests from clashing with positive ones.
INSTANTIATE_TEST_SUITE_P (Pages, PanelPages,
                          ::testing::Values (PageCase { -3, 0 }, PageCase { 0, 0 }, PageCase { 1, 1 }, PageCase { 2, 2 }, PageCase { 3, 3 },
                                             PageCase { 5, 5 }, PageCase { 6, 6 }, PageCase { 9, 6 }),
                          [] (const auto& row)
                          { return std::string (row.param.asked < 0 ? "Minus" : "") + std::to_string (std::abs (row.param.asked)); });

TEST_P (PanelPages, OnlyTheChosenPagesViewIsShown)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    panel.setPage (GetParam().asked);
    const int page = GetParam().stored;
    // The processor holds the limited value, not the one asked for, so reading the page back gives
    // a valid index for the buttons.
    EXPECT_EQ (f.fixture->page, page);
    EXPECT_EQ (panel.paletteView.isVisible(), page == 0);
    EXPECT_EQ (panel.circleView.isVisible(), page == 1);
    EXPECT_EQ (panel.cadenceView.isVisible(), page == 2);
    EXPECT_EQ (panel.outsideView.isVisible(), page == 3);
    EXPECT_EQ (panel.exploreView.isVisible(), page == 6);
    EXPECT_EQ (panel.scoreView.isVisible(), page == 5);
    EXPECT_EQ (panel.pageButtons[5].isVisible(), true) << "the score page's button is offered";
    // Goes through all the buttons to make sure the previous page's button was released as well as
    // the new one pressed.
    for (int k = 0; k < MainPanel::pageCount; ++k)
        EXPECT_EQ (panel.pageButtons[(size_t) k].getToggleState(), k == page) << k;
}

TEST (PanelPages, BasicModeOffersOnlyTheSimplePagesAndLeavesAnAdvancedOne)
{
    // Must precede the fixture, as the checks below read the panel straight after construction.
    prefs::setAndSave ("advanced", false);
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    EXPECT_TRUE (panel.pageButtons[0].isVisible());
    EXPECT_TRUE (panel.pageButtons[6].isVisible());
    for (int k : { 1, 2, 3 })
        EXPECT_FALSE (panel.pageButtons[(size_t) k].isVisible()) << k;
    // With whole pixels, less than x + 1 means at most x: button 6 stands no further right than
    // the hidden button 1, so the row has closed up.
    EXPECT_LT (panel.pageButtons[6].getX(), panel.pageButtons[1].getX() + 1) << "a hidden button takes no room";
    EXPECT_FALSE (panel.barLocks.isVisible()) << "the bar locks belong to advanced mode";

    panel.setPage (2);
    panel.advanced = true;
    // Assigning the field changes nothing on screen by itself; this call applies the mode to the
    // buttons, the bar locks and the page.
    panel.applyPanelHeight();
    EXPECT_TRUE (panel.pageButtons[2].isVisible());
    EXPECT_TRUE (panel.barLocks.isVisible());
    // Page 2 is still open when its button disappears. Without the fall back to page 0 the user
    // would be left on a page that no button leads to.
    panel.advanced = false;
    panel.applyPanelHeight();
    EXPECT_EQ (f.fixture->page, 0);
    EXPECT_TRUE (panel.paletteView.isVisible());
}

TEST (PanelChain, ThePlannersEditReachesTheChainAndSelectsTheLastInsertedChord)
{
    EditorFixture f;
    f.fixture.chain ({ testsupport::degreeSlot (0), testsupport::degreeSlot (4) });
    auto& panel = *f.editor->getPanel();
    ASSERT_TRUE (panel.progressionView.onModulate != nullptr);
    // Calls the view's callback as a request to modulate from slot 0 would. The open planner also
    // makes the panel count as busy.
    panel.progressionView.onModulate (0);
    EXPECT_TRUE (panel.modulateView.isVisible());
    EXPECT_FALSE (panel.isIdle());

    ASSERT_TRUE (panel.modulateView.onEdit != nullptr);
    // The planner hands over a function instead of a finished chain, and the panel runs it on the
    // processor's own one. Here it writes to slots[2], the first free place after two chords, and
    // raises the count to 3.
    panel.modulateView.onEdit ([] (theory::Progression& chain)
                               { chain.slots[(size_t) chain.count++] = testsupport::degreeSlot (5); });
    EXPECT_EQ (f.fixture.chainCopy().count, 3);
    // A separate call from the edit: it moves the selection to slot 2 and sets that slot's bit, 1
    // << 2 = 0b100. A chord added from the palette leaves the mask empty instead.
    panel.modulateView.onInserted (2);
    EXPECT_EQ (f.fixture->selectedSlot, 2);
    EXPECT_EQ (f.fixture->selectedSlotsMask, 0b100u);
}

// The housekeeping timer tells the palettes which chord is current and which one sounds.
TEST (PanelTimer, MarksTheCurrentAndTheSoundingDegreeInThePalettes)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // The selected chord and the playing one differ on purpose: slot 1 holds degree 3 and slot 2
    // holds degree 4, so mixing up the two marks would show.
    f.fixture.chain ({ testsupport::degreeSlot (0), testsupport::degreeSlot (3, 3), testsupport::degreeSlot (4) }).selection (1);
    f.fixture.playing (2.5, 2, 2.5);
    // The callback is not called by hand here; JUCE timers fire from the message loop, so nothing
    // is refreshed until it has run.
    testsupport::pumpMessages (100);
    EXPECT_EQ (panel.paletteView.selectedDegree, 3);
    EXPECT_EQ (panel.circleView.selectedDegree, 3);
    EXPECT_EQ (panel.paletteView.soundingDegree, 4);
    EXPECT_EQ (panel.circleView.soundingDegree, 4);
    EXPECT_EQ (panel.paletteView.soundingType, 0);

    // A chromatic current chord marks the tonic; a chord in another key sounds nowhere here.
    auto modulating = testsupport::degreeSlot (1);
    // Degree 1 in another key must not light the card for degree 1 of the key on show, so both
    // sounding marks go to -1.
    modulating.keyTo = 2;
    f.fixture.chain ({ testsupport::chromaticSlot (3, 0), modulating }).selection (0);
    f.fixture.playing (1.5, 1, 1.5);
    testsupport::pumpMessages (100);
    EXPECT_EQ (panel.paletteView.selectedDegree, 0);
    EXPECT_EQ (panel.paletteView.soundingDegree, -1);
    EXPECT_EQ (panel.paletteView.soundingType, -1);

    f.fixture.stopped();
    f.fixture.chain (theory::Progression {});
    testsupport::pumpMessages (100);
    // With no chord to select, the current degree falls back to 0, while the sounding mark goes
    // back to -1.
    EXPECT_EQ (panel.circleView.selectedDegree, 0);
    EXPECT_EQ (panel.circleView.soundingDegree, -1);
}

// A host may send the mode parameter a value between two modes. The timer marks the sounding
// chord in the key the palettes show: 0.6 is major there (truncated), where a sus2 on iii leaves
// the scale and is marked on the triad's card; in minor it would be a true sus2.
TEST (PanelTimer, MarksInTheKeyThePalettesShowForAValueBetweenTwoModes)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    f.fixture.chain ({ testsupport::degreeSlot (2, 1) }).key (0, 0).selection (0);
    // Written straight into the raw value, since a set through the parameter could be rounded to a
    // whole mode. It comes after key (0, 0), so the odd value is the last one written.
    f.fixture->param.mode->store (0.6f);
    f.fixture.playing (0.5, 0, 0.5);
    testsupport::pumpMessages (100);
    // Stops the test if the palettes read the value differently, since the two marks below are
    // worked out for mode 0.
    ASSERT_EQ (chords::paletteKey (f.fixture.processor()).mode, 0);
    EXPECT_EQ (panel.paletteView.soundingDegree, 2);
    EXPECT_EQ (panel.paletteView.soundingType, 0);
}

TEST (PanelEditors, TheStyleEditorOpensOnANewStyleOrOnTheOneInUse)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    panel.editStyle (false);
    EXPECT_TRUE (panel.styleEditor.isVisible());
    EXPECT_EQ (panel.styleEditor.gridView.grid.rows, chords::StyleEditor::newStyleGrid().rows);
    EXPECT_FALSE (panel.isIdle());
    // Calls the editor's own closing callback, as its button would, so the check covers the way
    // back to the panel as well.
    panel.styleEditor.done();
    EXPECT_FALSE (panel.styleEditor.isVisible());

    // Starts from the new-style grid and changes the name and one cell, so the editor cannot pass
    // by opening a blank style again.
    auto inUse = chords::StyleEditor::newStyleGrid();
    inUse.name = "Walking";
    inUse.rows[8][4] = 4;
    f.fixture->setUserStyle (&inUse);
    panel.editStyle (true);
    EXPECT_EQ (panel.styleEditor.gridView.grid.name, "Walking");
    EXPECT_EQ (panel.styleEditor.gridView.grid.rows, inUse.rows);
}

TEST (PanelEditors, TheRhythmEditorOpensOverThePanel)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    panel.editRhythm (false);
    EXPECT_TRUE (panel.rhythmEditor.isVisible());
    // Covering the whole panel keeps clicks from reaching the controls beneath while the editor is
    // open.
    EXPECT_EQ (panel.rhythmEditor.getBounds(), panel.getLocalBounds());
    EXPECT_FALSE (panel.isIdle());
    panel.rhythmEditor.done();
    EXPECT_TRUE (panel.isIdle());
}

TEST (PanelMidiDrag, ThePluginNamesThePartAndTheApplicationSaysMidi)
{
    {
        // The scope destroys the plug-in editor before the application one is built, so two
        // editors never exist side by side.
        EditorFixture plugin (ProcessorFixture::Build::plugin);
        auto& panel = *plugin.editor->getPanel();
        ASSERT_TRUE (panel.midiDrag.captionProvider != nullptr);
        EXPECT_EQ (panel.midiDrag.captionProvider(), i18n::translate ("⇩  Перетащи MIDI на трек"));
        // The caption is worked out at the moment it is asked for, so a changed part shows at
        // once, without a tick. Part 1 is the bass.
        panel.midiDragPart = 1;
        EXPECT_EQ (panel.midiDrag.captionProvider(), i18n::translate ("⇩  Перетащи MIDI:") + " " + i18n::translate ("бас"));
        EXPECT_EQ (panel.midiDrag.getTooltip(), look::MidiDragButton::pluginTooltip());
        EXPECT_TRUE (panel.midiDrag.onMenu != nullptr);
        EXPECT_TRUE (panel.midiDrag.onClick == nullptr) << "a plain click does nothing";
    }
    EditorFixture application (ProcessorFixture::Build::application);
    auto& panel = *application.editor->getPanel();
    EXPECT_EQ (panel.midiDrag.captionProvider(), juce::String::fromUTF8 ("⇩  MIDI"));
    EXPECT_EQ (panel.midiDrag.getTooltip(), look::MidiDragButton::applicationTooltip());
}

TEST (PanelMidiDrag, TheDraggedFileHoldsTheChain)
{
    EditorFixture f;
    f.fixture.chain ({ testsupport::degreeSlot (0), testsupport::degreeSlot (3) });
    // Asking for the file is what a drag does at its start: the call returns a file that already
    // exists on disk.
    const auto file = f.editor->getPanel()->midiDrag.fileProvider();
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (file.hasFileExtension ("mid"));
    // The header chunk of a MIDI file takes 14 bytes, so a size above 20 means that something
    // follows it.
    EXPECT_GT (file.getSize(), 20);
}

TEST (PanelTour, TheFirstRunTourStartsOnThePaletteOnceTheLoopRuns)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // Leaves the palette page first, so the later check on page 0 proves that the tour itself
    // switches back.
    panel.setPage (6);
    EXPECT_FALSE (panel.guide.isVisible()) << "the tour is posted, not shown during construction";
    testsupport::pumpMessages (50);
    EXPECT_TRUE (panel.guide.isVisible());
    EXPECT_EQ (panel.guide.currentStep, 0);
    EXPECT_EQ (f.fixture->page, 0);

    // Each step highlights its part of the panel (the guide adds its own 6 px margin).
    const struct
    {
        int step;
        juce::Rectangle<int> area;
    } steps[] = { { 2, panel.pageArea }, { 3, panel.chainArea }, { 5, panel.soundArea.getUnion (panel.melodyArea) }, { 6, panel.keyboardArea } };
    for (const auto& s : steps)
    {
        // Writing the step does not move the highlight; layoutStep has to follow before the area
        // is read. Step 5 covers two neighbouring areas, so its highlight is their union.
        panel.guide.currentStep = s.step;
        panel.guide.layoutStep();
        EXPECT_EQ (panel.guide.highlightArea(), s.area.expanded (6)) << s.step;
    }
    // The opening step points at no part of the panel, so its area is empty and gets no margin
    // either.
    panel.guide.currentStep = 0;
    panel.guide.layoutStep();
    EXPECT_TRUE (panel.guide.highlightArea().isEmpty());
}

TEST (PanelTour, ASeenTourStaysHidden)
{
    prefs::setAndSave ("guideSeen", true);
    EditorFixture f;
    // Pumped although nothing should appear: the tour is posted, so without this the test would
    // pass even if it were about to start.
    testsupport::pumpMessages (50);
    EXPECT_FALSE (f.editor->getPanel()->guide.isVisible());
}

TEST (PanelOverlays, AClickOnTheLogoOpensTheAboutBox)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // The handler is called directly with a position in panel coordinates. The first point misses
    // the logo and the second lies on it, so position decides and not the click alone.
    panel.mouseUp (testsupport::pressAt (panel, left, { 700.0f, 300.0f }));
    EXPECT_FALSE (panel.aboutOverlay.isVisible());
    panel.mouseUp (testsupport::pressAt (panel, left, { 40.0f, 40.0f }));
    EXPECT_TRUE (panel.aboutOverlay.isVisible());
    EXPECT_EQ (panel.aboutOverlay.getBounds(), panel.getLocalBounds());
}

TEST (PanelOverlays, AChosenSkinIsStoredAndThePickerReopensOnTheNewPanel)
{
    // Begins from skin 0, both in use and stored, so choosing 3 is a real change.
    look::skinPalette (0);
    look::saveSkinIndex (0);
    EditorFixture f;
    f.fixture->uiScale = 0.9f;
    auto* old = f.editor->getPanel();
    old->skinButton.onClick();
    EXPECT_TRUE (old->skinPicker.isVisible());
    EXPECT_FLOAT_EQ (old->skinPicker.currentScale, 0.9f);

    // The choice is stored at once but the rebuild waits for the message loop. The old panel
    // therefore lives through its own callback.
    old->skinPicker.onSkinChosen (3);
    EXPECT_EQ (prefs::reload().getIntValue ("skin", 0), 3) << "stored before the rebuild runs";
    testsupport::pumpMessages (50);
    // Fetched again because the rebuild replaces the panel; the old pointer must not be used from
    // here on.
    auto* rebuilt = f.editor->getPanel();
    EXPECT_EQ (look::currentSkin.index, 3);
    EXPECT_TRUE (rebuilt->skinPicker.isVisible());
    EXPECT_EQ (rebuilt->skinPicker.getBounds(), rebuilt->getLocalBounds());
}

TEST (PanelUpdateCheck, TheFirstPanelStartsTheCheckOnceForTheProcess)
{
    // Set before the first panel, whose construction takes the answer and keeps it for the
    // process.
    setenv ("QL_FAKE_UPDATE", "7.1.0", 1);
    EditorFixture first;
    EXPECT_EQ (updatecheck::readLatestVersion(), "7.1.0");
    EXPECT_FALSE (updatecheck::isRunning()) << "a fake answer asks nothing";

    // A different answer makes a second check visible: if the rebuilt panel or the second editor
    // asked again, the version would read 8.0.0.
    setenv ("QL_FAKE_UPDATE", "8.0.0", 1);
    first.editor->rebuild();
    EditorFixture second;
    EXPECT_EQ (updatecheck::readLatestVersion(), "7.1.0") << "later panels start nothing";
}
} // namespace
} // namespace panelviewstests
