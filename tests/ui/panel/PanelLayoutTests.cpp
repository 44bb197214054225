/*
 * Checks, pixel by pixel, where the main panel puts its cards and controls in both builds, in
 * basic and advanced mode, with cards folded and on two skins. One parameterised test walks a
 * table: it saves a row's settings, opens an editor and compares the cards and the named controls
 * with the row. Further tests compute the right column without a panel, or change the mode or a
 * text on an open panel and lay it out again. The settings must be saved before the editor fixture
 * is made, because the panel takes them up as it opens.
 */
#include "tests/ui/panel/PanelTestSupport.h"

#include "processor/Parameters.h"
#include "ui/look/Skin.h"

#include <map>
#include <string>

namespace panellayouttests
{
using namespace panel;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
using Rect = juce::Rectangle<int>;
// The build decides which cards exist: the plug-in rows have no drums card, so two cards share the
// right column there instead of three.
constexpr auto application = ProcessorFixture::Build::application;
constexpr auto plugin = ProcessorFixture::Build::plugin;
// Skin indices as saveSkinIndex takes them; the test compares them with currentSkin.index, so a
// change in the skins' numbering must be repeated here.
constexpr int grafit = 0, notebook = 1;

// The panel's controls by member name, for tables of places.
std::map<std::string, juce::Component*> controlsOf (MainPanel& p)
{
    // The keys are plain strings that the compiler cannot check against the table's rows. The
    // values point into the panel, so the map must not outlive it.
    return {
        { "keyBox", &p.keyBox },
        { "modeBox", &p.modeBox },
        { "styleBox", &p.styleBox },
        { "timeSigBox", &p.timeSigBox },
        { "semitoneDownButton", &p.semitoneDownButton },
        { "semitoneUpButton", &p.semitoneUpButton },
        { "doubleButton", &p.doubleButton },
        { "halveButton", &p.halveButton },
        { "helpButton", &p.helpButton },
        { "settingsButton", &p.settingsButton },
        { "skinButton", &p.skinButton },
        { "advancedToggle", &p.advancedToggle },
        { "creditLink", &p.creditLink },
        { "updateLink", &p.updateLink },
        { "languageButton", &p.languageButton },
        { "viewModeButton", &p.viewModeButton },
        { "saveScoreButton", &p.saveScoreButton },
        { "scoreModeButton", &p.scoreModeButton },
        { "playButton", &p.playButton },
        { "randomButton", &p.randomButton },
        { "restButton", &p.restButton },
        { "fileButton", &p.fileButton },
        { "midiOutButton", &p.midiOutButton },
        { "tempoSlider", &p.tempoSlider },
        { "recordButton", &p.recordButton },
        { "clearButton", &p.clearButton },
        { "midiDrag", &p.midiDrag },
        { "syncToggle", &p.syncToggle },
        { "undoButton", &p.undoButton },
        { "redoButton", &p.redoButton },
        { "moodsButton", &p.moodsButton },
        { "prevPresetButton", &p.prevPresetButton },
        { "nextPresetButton", &p.nextPresetButton },
        { "savePresetButton", &p.savePresetButton },
        { "saveAsPresetButton", &p.saveAsPresetButton },
        { "instrumentButton", &p.instrumentButton },
        { "hostWindowButton", &p.hostWindowButton },
        { "chordSoundBox", &p.chordSoundBox },
        { "melodySoundBox", &p.melodySoundBox },
        { "bassSoundBox", &p.bassSoundBox },
        { "bassStyleBox", &p.bassStyleBox },
        { "chordVolumeSlider", &p.chordVolumeSlider },
        { "bassVolumeSlider", &p.bassVolumeSlider },
        { "melodyVolumeSlider", &p.melodyVolumeSlider },
        { "reverbSlider", &p.reverbSlider },
        { "swingSlider", &p.swingSlider },
        { "humanizeSlider", &p.humanizeSlider },
        { "humanizeVelSlider", &p.humanizeVelSlider },
        { "drumsOnToggle", &p.drumsOnToggle },
        { "drumKitBox", &p.drumKitBox },
        { "drumStyleBox", &p.drumStyleBox },
        { "drumComplexitySlider", &p.drumComplexitySlider },
        { "drumVolumeSlider", &p.drumVolumeSlider },
        { "autoMelodyToggle", &p.autoMelodyToggle },
        { "melRhythmBox", &p.melRhythmBox },
        { "newMelodyButton", &p.newMelodyButton },
        { "melIntensitySlider", &p.melIntensitySlider },
        { "melComplexitySlider", &p.melComplexitySlider },
        { "barLocks", &p.barLocks },
        { "recordMelodyToggle", &p.recordMelodyToggle },
        { "melodyModeBox", &p.melodyModeBox },
        { "voiceLeadToggle", &p.voiceLeadToggle },
        { "chordsOnToggle", &p.chordsOnToggle },
        { "voicingBox", &p.voicingBox },
        { "underMelodyToggle", &p.underMelodyToggle },
        { "whiteChordsToggle", &p.whiteChordsToggle },
        { "whiteChordsAddToggle", &p.whiteChordsAddToggle },
        { "recordChordsToggle", &p.recordChordsToggle },
        { "recordBassToggle", &p.recordBassToggle },
    };
}

// One expected place: control is a key of controlsOf, and bounds are x, y, width and height.
struct Place
{
    const char* control;
    Rect bounds;
};

struct LayoutCase
{
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits and underscores.
    const char* name;
    ProcessorFixture::Build build;
    bool advanced;
    // folded is a set of bits: 1 the sound card, 2 the drums, 4 the melody, 8 the keyboard. So 7
    // folds the whole right column and leaves the keyboard open.
    int folded, skin, panelHeight;
    // The right column's cards from top to bottom. An empty rectangle for the drums stands for a
    // build without that card.
    Rect sound, drums, melody;
    // Controls left out of a row are not checked in it; an empty list checks the cards alone.
    std::vector<Place> places;
};

// GoogleTest prints a failing row through this; without it the struct would appear as raw bytes.
std::ostream& operator<< (std::ostream& os, const LayoutCase& c) { return os << c.name; }

// Right-hand cards start at y 90 with gaps of 10, and on the grafit skin the open ones stretch
// towards 12 pixels above the panel's bottom. In the first row 90 + 317 + 10 = 417, 417 + 213 + 10
// = 640 and 640 + 207 = 847, one pixel short of 860 - 12. The notebook rows do not stretch: their
// melody cards end at 652 and 504 in a panel that is still 860 high.
const LayoutCase layoutCases[] = {
    { "ApplicationBasicOpen", application, false, 0, grafit, 860, { 1166, 90, 500, 317 }, { 1166, 417, 500, 213 }, { 1166, 640, 500, 207 }, { { "keyBox", { 358, 44, 64, 28 } }, { "modeBox", { 500, 44, 190, 28 } }, { "styleBox", { 702, 44, 220, 28 } }, { "timeSigBox", { 934, 44, 86, 28 } }, { "doubleButton", { 1030, 44, 36, 28 } }, { "halveButton", { 1068, 44, 36, 28 } }, { "helpButton", { 1614, 26, 40, 40 } }, { "settingsButton", { 1566, 26, 40, 40 } }, { "skinButton", { 1470, 26, 40, 40 } }, { "advancedToggle", { 1252, 33, 196, 26 } }, { "creditLink", { 83, 48, 180, 18 } }, { "updateLink", { 83, 48, 180, 18 } }, { "languageButton", { 270, 34, 60, 24 } }, { "playButton", { 14, 436, 104, 32 } }, { "randomButton", { 126, 436, 150, 32 } }, { "fileButton", { 284, 436, 84, 32 } }, { "midiOutButton", { 376, 436, 140, 32 } }, { "tempoSlider", { 524, 436, 160, 32 } }, { "recordButton", { 692, 436, 104, 32 } }, { "clearButton", { 804, 436, 84, 32 } }, { "midiDrag", { 896, 436, 258, 32 } }, { "undoButton", { 140, 485, 30, 26 } }, { "redoButton", { 172, 485, 30, 26 } }, { "moodsButton", { 594, 484, 228, 28 } }, { "prevPresetButton", { 824, 484, 30, 28 } }, { "nextPresetButton", { 856, 484, 30, 28 } }, { "savePresetButton", { 898, 484, 140, 28 } }, { "saveAsPresetButton", { 1044, 484, 96, 28 } }, { "viewModeButton", { 972, 99, 170, 26 } }, { "saveScoreButton", { 972, 99, 170, 26 } }, { "scoreModeButton", { 842, 99, 124, 26 } }, { "instrumentButton", { 1360, 98, 290, 24 } }, { "hostWindowButton", { 1576, 98, 74, 24 } }, { "chordSoundBox", { 1182, 180, 226, 28 } }, { "melodySoundBox", { 1424, 180, 226, 28 } }, { "bassSoundBox", { 1182, 234, 226, 28 } }, { "bassStyleBox", { 1424, 234, 226, 28 } }, { "chordVolumeSlider", { 1182, 286, 226, 26 } }, { "bassVolumeSlider", { 1424, 286, 226, 26 } }, { "melodyVolumeSlider", { 1182, 336, 226, 26 } }, { "reverbSlider", { 1424, 336, 226, 26 } }, { "drumsOnToggle", { 1316, 424, 220, 26 } }, { "drumKitBox", { 1182, 507, 226, 28 } }, { "drumStyleBox", { 1424, 507, 226, 28 } }, { "drumComplexitySlider", { 1182, 557, 226, 26 } }, { "drumVolumeSlider", { 1424, 557, 226, 26 } }, { "autoMelodyToggle", { 1342, 647, 308, 26 } }, { "melIntensitySlider", { 1182, 730, 226, 26 } }, { "melComplexitySlider", { 1424, 730, 226, 26 } }, { "newMelodyButton", { 1182, 770, 226, 30 } }, { "melodyModeBox", { 30, 678, 220, 28 } }, { "voiceLeadToggle", { 280, 664, 190, 22 } }, { "chordsOnToggle", { 280, 686, 190, 22 } }, { "voicingBox", { 494, 678, 180, 28 } }, { "underMelodyToggle", { 690, 680, 206, 24 } }, { "whiteChordsToggle", { 906, 664, 236, 22 } }, { "whiteChordsAddToggle", { 924, 686, 218, 22 } } } },
    { "ApplicationBasicNotebook", application, false, 0, notebook, 860, { 1166, 90, 500, 252 }, { 1166, 352, 500, 148 }, { 1166, 510, 500, 142 }, { { "chordSoundBox", { 1182, 148, 226, 28 } }, { "drumKitBox", { 1182, 410, 226, 28 } }, { "drumsOnToggle", { 1316, 359, 220, 26 } }, { "melIntensitySlider", { 1182, 568, 226, 26 } }, { "newMelodyButton", { 1182, 608, 226, 30 } } } },
    { "ApplicationAdvancedOpen", application, true, 0, grafit, 860, { 1166, 90, 500, 368 }, { 1166, 468, 500, 164 }, { 1166, 642, 500, 206 }, { { "restButton", { 284, 436, 90, 32 } }, { "fileButton", { 382, 436, 84, 32 } }, { "tempoSlider", { 622, 436, 160, 32 } }, { "midiDrag", { 994, 436, 160, 32 } }, { "chordSoundBox", { 1182, 156, 226, 28 } }, { "swingSlider", { 1182, 362, 226, 26 } }, { "humanizeSlider", { 1424, 362, 226, 26 } }, { "humanizeVelSlider", { 1182, 412, 226, 26 } }, { "drumKitBox", { 1182, 534, 226, 28 } }, { "melRhythmBox", { 1182, 708, 226, 28 } }, { "newMelodyButton", { 1424, 707, 226, 30 } }, { "melIntensitySlider", { 1182, 758, 226, 26 } }, { "melComplexitySlider", { 1424, 758, 226, 26 } }, { "barLocks", { 1182, 798, 468, 28 } } } },
    { "ApplicationRightCardsFolded", application, false, 7, grafit, 860, { 1166, 90, 500, 40 }, { 1166, 140, 500, 40 }, { 1166, 190, 500, 40 }, { { "drumsOnToggle", { 1316, 147, 220, 26 } }, { "autoMelodyToggle", { 1342, 197, 308, 26 } } } },
    { "ApplicationAdvancedKeyboardFolded", application, true, 8, grafit, 812, { 1166, 90, 500, 352 }, { 1166, 452, 500, 148 }, { 1166, 610, 500, 190 }, { { "melodyModeBox", { 30, 678, 220, 28 } }, { "barLocks", { 1182, 758, 468, 28 } } } },
    { "PluginBasicOpen", plugin, false, 0, grafit, 860, { 1166, 90, 500, 382 }, {}, { 1166, 482, 500, 366 }, { { "timeSigBox", { 934, 44, 130, 28 } }, { "doubleButton", { 1074, 44, 36, 28 } }, { "halveButton", { 1112, 44, 36, 28 } }, { "skinButton", { 1518, 26, 40, 40 } }, { "advancedToggle", { 1300, 33, 196, 26 } }, { "playButton", { 14, 436, 130, 32 } }, { "randomButton", { 154, 436, 160, 32 } }, { "restButton", { 324, 436, 110, 32 } }, { "midiDrag", { 924, 436, 230, 32 } }, { "midiOutButton", { 766, 436, 150, 32 } }, { "clearButton", { 658, 436, 100, 32 } }, { "bassStyleBox", { 1182, 260, 226, 28 } }, { "chordVolumeSlider", { 1424, 260, 226, 26 } }, { "bassVolumeSlider", { 1182, 316, 226, 26 } }, { "swingSlider", { 1424, 316, 226, 26 } }, { "humanizeSlider", { 1182, 372, 226, 26 } }, { "humanizeVelSlider", { 1424, 372, 226, 26 } }, { "autoMelodyToggle", { 1342, 489, 308, 26 } }, { "melIntensitySlider", { 1182, 652, 226, 26 } }, { "newMelodyButton", { 1182, 692, 226, 30 } }, { "whiteChordsToggle", { 274, 634, 250, 26 } }, { "whiteChordsAddToggle", { 532, 634, 220, 26 } }, { "recordChordsToggle", { 906, 664, 236, 22 } }, { "recordBassToggle", { 906, 686, 236, 22 } } } },
    { "PluginAdvancedSoundFolded", plugin, true, 1, grafit, 860, { 1166, 90, 500, 40 }, {}, { 1166, 140, 500, 708 }, { { "melRhythmBox", { 1182, 457, 226, 28 } }, { "barLocks", { 1182, 547, 468, 28 } }, { "recordMelodyToggle", { 1444, 549, 206, 24 } } } },
    { "PluginAdvancedNotebook", plugin, true, 0, notebook, 860, { 1166, 90, 500, 214 }, {}, { 1166, 314, 500, 190 }, { { "humanizeVelSlider", { 1424, 260, 226, 26 } }, { "melRhythmBox", { 1182, 372, 226, 28 } } } },
    { "PluginBasicKeyboardFolded", plugin, false, 8, grafit, 678, { 1166, 90, 500, 291 }, {}, { 1166, 391, 500, 275 }, {} },
};

// Holds nothing itself: the editor is opened inside the test, since the row's settings have to be
// saved first.
class PanelLayout : public ::testing::TestWithParam<LayoutCase>
{
};

INSTANTIATE_TEST_SUITE_P (BuildsModesFoldsAndBackgrounds, PanelLayout, ::testing::ValuesIn (layoutCases),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

// The panel as it opens with the saved mode, folds and skin: its cards and its controls' places.
TEST_P (PanelLayout, CardsAndControlsStandAtTheirPlaces)
{
    const auto& c = GetParam();
    // All three settings are written for every row, even where they equal a default, so that no
    // row depends on what an earlier one saved.
    prefs::setAndSave ("advanced", c.advanced);
    prefs::setAndSave ("folded", c.folded);
    look::saveSkinIndex (c.skin);
    EditorFixture f (c.build);
    auto& panel = *f.editor->getPanel();
    // The skin is global and the cards' heights depend on it. With the wrong one the comparisons
    // below would fail in a heap, so the test stops here.
    ASSERT_EQ (look::currentSkin.index, c.skin);

    // Folding the keyboard takes 222 - 40 = 182 pixels off the left column, and 860 - 182 = 678.
    // The panel shrinks that far only if the right column fits: in the application's advanced row
    // that column still reaches 800, so the height is 812.
    EXPECT_EQ (panel.panelHeight, c.panelHeight);
    // Header, page and chain are the same in every row, whatever the build, mode, folds or skin.
    // The left column ends at x 1154, 12 pixels before the right one starts.
    EXPECT_EQ (panel.headerArea, Rect (14, 12, 1652, 68));
    EXPECT_EQ (panel.pageArea, Rect (14, 90, 1140, 336));
    EXPECT_EQ (panel.chainArea, Rect (14, 478, 1140, 138));
    // Open, the keyboard ends at 626 + 222 = 848, the line the stretched right column aims for.
    // Folded, it is as high as a folded card on the right.
    EXPECT_EQ (panel.keyboardArea, Rect (14, 626, 1140, (c.folded & 8) != 0 ? 40 : 222));
    EXPECT_EQ (panel.soundArea, c.sound);
    EXPECT_EQ (panel.drumsArea, c.drums);
    EXPECT_EQ (panel.melodyArea, c.melody);
    EXPECT_EQ (panel.presetStrip, Rect (366, 481, 780, 34));
    EXPECT_EQ (panel.presetCaption, Rect (378, 484, 210, 28));

    const auto controls = controlsOf (panel);
    for (const auto& place : c.places)
    {
        // at() throws on an unknown name, so a misspelt control is caught here first and reported
        // by that name.
        ASSERT_EQ (controls.count (place.control), 1u) << place.control;
        // Only the place is compared, not whether the control is visible. Two controls may
        // therefore share a place in one row, as creditLink and updateLink do at (83, 48).
        EXPECT_EQ (controls.at (place.control)->getBounds(), place.bounds) << place.control;
    }
}

TEST (PanelLayoutColumn, WithEveryRightCardFoldedNothingStretches)
{
    // 7 sets the bits of all three cards, so none is left to take up spare height and extra has to
    // be 0. The cards keep 40 pixels each and start 50 apart.
    const auto column = MainPanel::rightColumnFor (true, true, 7, 860, false);
    EXPECT_EQ (column.extra, 0);
    EXPECT_EQ (column.sound, Rect (1166, 90, 500, 40));
    EXPECT_EQ (column.drums, Rect (1166, 140, 500, 40));
    EXPECT_EQ (column.melody, Rect (1166, 190, 500, 40));
}

TEST (PanelLayoutColumn, TheStretchedColumnEndsTwelvePixelsAboveThePanelsBottomUpToTheRemainder)
{
    // Of the 2 * 2 * 8 = 32 combinations six have no open card and are skipped: folds 7 in the
    // application, folds 5 and 7 in the plug-in, each in both modes.
    for (bool standalone : { false, true })
        for (bool advanced : { false, true })
            for (int folded = 0; folded < 8; ++folded)
            {
                const auto column = MainPanel::rightColumnFor (standalone, advanced, folded, 860, false);
                // Counts the cards that can stretch. The drums bit counts in the application only:
                // folds 4 leave two open cards there, but just the sound card in the plug-in.
                const int open = ((folded & 1) == 0) + (standalone && (folded & 2) == 0) + ((folded & 4) == 0);
                if (open == 0)
                    continue;
                // The shared height is cut to whole pixels per card, so up to open - 1 pixels stay unused.
                EXPECT_LE (column.melody.getBottom(), 848) << standalone << advanced << folded;
                // Together with the line above, three open cards allow a bottom from 846 to 848,
                // while a single open card has to end at exactly 848.
                EXPECT_GT (column.melody.getBottom(), 848 - open) << standalone << advanced << folded;
                if (!standalone)
                    EXPECT_TRUE (column.drums.isEmpty());
            }
}

TEST (PanelLayoutLabels, TheKeyAndLengthCaptionsSpanTheirButtons)
{
    prefs::setAndSave ("advanced", true);
    EditorFixture f (application);
    auto& panel = *f.editor->getPanel();
    EXPECT_EQ (panel.keyLabel.getX(), 358);
    EXPECT_EQ (panel.keyLabel.getWidth(), 130) << "over the key and both semitone buttons";
    EXPECT_EQ (panel.keyLabel.getBottom(), panel.keyBox.getY()) << "above the key, not on its left";
    // The caption is compared with the button and not with a number, so it has to follow the
    // button if the row shifts. Only its width is fixed.
    EXPECT_EQ (panel.lengthLabel.getX(), panel.doubleButton.getX());
    EXPECT_EQ (panel.lengthLabel.getWidth(), 118);
    EXPECT_EQ (panel.lengthLabel.getBottom(), panel.doubleButton.getY());
    EXPECT_EQ (panel.keyContextLabel.getX(), panel.pageRowEnd + 8);
}

// Advanced mode adds the rest button in front of the file button: everything right of the random
// button moves by 98 and the MIDI drag button, which always ends at the page card's edge, gives way.
TEST (PanelLayoutTransport, AdvancedModeMovesTheApplicationsTransportRowRight)
{
    // In basic mode the file button stands right after the random button. The rest button's 90
    // pixels and a gap of 8 make up the 98 by which the row moves.
    prefs::setAndSave ("advanced", false);
    EditorFixture f (application);
    auto& panel = *f.editor->getPanel();
    std::vector<juce::Component*> moving { &panel.fileButton, &panel.midiOutButton, &panel.tempoSlider, &panel.recordButton,
                                           &panel.clearButton, &panel.midiDrag };
    // Left edges in the order of moving, because the second loop pairs the two vectors by index.
    // They have to be read before the mode changes.
    std::vector<int> before;
    for (auto* c : moving)
        before.push_back (c->getX());
    EXPECT_EQ (panel.fileButton.getX(), 284);
    EXPECT_EQ (panel.midiDrag.getWidth(), 258);

    // The mode is switched on the open panel and applyPanelHeight lays it out anew, so this covers
    // a change of mode without a new editor.
    panel.advanced = true;
    panel.applyPanelHeight();
    for (size_t i = 0; i < moving.size(); ++i)
        EXPECT_EQ (moving[i]->getX(), before[i] + 98) << i;
    // The button now starts at 896 + 98 = 994 and still ends at 1154, which leaves 258 - 98 = 160
    // pixels.
    EXPECT_EQ (panel.midiDrag.getWidth(), 160);
    EXPECT_EQ (panel.midiDrag.getRight(), panel.pageArea.getRight());
    EXPECT_TRUE (panel.restButton.isVisible());
}

// The plug-in's DAW-sync arrow follows the sync switch's text, which is as long as the language
// makes it; the arrow never passes the clear button and hides where it would.
TEST (PanelLayoutTransport, TheDawSyncArrowHidesWhereTheSyncTextLeavesItNoRoom)
{
    prefs::setAndSave ("advanced", true);
    EditorFixture f (plugin);
    auto& panel = *f.editor->getPanel();
    ASSERT_TRUE (panel.syncToggle.isVisible());
    bool sawShown = false, sawHidden = false;
    // Tries 21 texts, from empty to 40 wide letters, so that the switch grows past the point where
    // the arrow still fits.
    for (int letters = 0; letters <= 40; letters += 2)
    {
        panel.syncToggle.setButtonText (juce::String::repeatedString ("m", letters));
        panel.applyPanelHeight();
        // The arrow has to end at least 4 pixels left of the clear button, whose place is read
        // again after every layout.
        const int room = panel.clearButton.getX() - 4;
        // The start is capped even while the arrow is hidden, so a long text cannot push its place
        // beyond 650.
        EXPECT_LE (panel.dawSyncButton.getX(), 650) << letters;
        // Being an equality, this fails for an arrow hidden although it has room as well as for
        // one shown without room.
        EXPECT_EQ (panel.dawSyncButton.isVisible(), panel.dawSyncButton.getRight() <= room) << letters;
        EXPECT_EQ (panel.dawSyncFits, panel.dawSyncButton.isVisible()) << letters;
        EXPECT_EQ (panel.dawSyncButton.getY(), 440);
        sawShown = sawShown || panel.dawSyncButton.isVisible();
        sawHidden = sawHidden || !panel.dawSyncButton.isVisible();
    }
    // Without this the loop would also pass if all the texts fell on one side of the limit, and
    // the change from shown to hidden would go untested.
    EXPECT_TRUE (sawShown && sawHidden);

    // Basic mode has no sync switch and no arrow, whatever the room.
    panel.syncToggle.setButtonText ("DAW");
    // The switch's text is short at this point, so it is the mode that has to hide the arrow.
    panel.advanced = false;
    panel.applyPanelHeight();
    EXPECT_FALSE (panel.syncToggle.isVisible());
    EXPECT_FALSE (panel.dawSyncButton.isVisible());
}
} // namespace
} // namespace panellayouttests
