/*
 * Builds the editor panel as the plug-in or the application, puts it into a state, and checks
 * which controls show and where they lie. Most tests write the mode and the folded cards straight
 * into the panel's fields, and a layout or visibility call must follow before anything is read. A
 * table of rules gives the expected answer for controls that depend on build, card and mode alone.
 * Separate tests cover what also depends on a parameter, the page or a text. The last one counts
 * visibility changes, to show that a repeated update makes none.
 */
#include "tests/ui/panel/PanelTestSupport.h"

#include "processor/Parameters.h"
#include "ui/look/Skin.h"

#include <typeinfo>

namespace panelvisibilitytests
{
using namespace panel;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
// One bit per foldable card, matching the panel's folded field, so sets of folded cards add up: 5
// means sound and melody are folded, 15 means all four are.
constexpr int sound = 1, drums = 2, melody = 4, keyboard = 8;

// When a control shows: in which builds, in which card (its folded bit, 0 for none), and whether
// only advanced mode shows it.
struct ShowRule
{
    // The member's own spelling, printed when an expectation fails, because the loop over the
    // table has one expectation for all rows.
    const char* name;
    // A plain function pointer rather than a reference, since the table exists before any panel
    // does; each test passes in the panel it has just built.
    juce::Component& (*get) (MainPanel&);
    bool application, plugin;
    int card;
    bool advancedOnly;
};

// Turns one member name into both the printed name and a lambda that fetches the control. The
// lambda captures nothing, which is what lets it convert to the function pointer in ShowRule.
#define QL_RULE(member, application, plugin, card, advancedOnly)                                                     \
    ShowRule                                                                                                         \
    {                                                                                                                \
#member, [](MainPanel & p) -> juce::Component& { return p.member; }, application, plugin, card, advancedOnly \
    }

// A control belongs here only if its build, its card and the mode decide its visibility
// completely. recordMelodyToggle also needs the melody to be switched on, so it has tests of its
// own further down. A control added to the panel is not checked for these rules until it has a row
// here.
const ShowRule showRules[] = {
    QL_RULE (semitoneDownButton, true, true, 0, true),
    QL_RULE (semitoneUpButton, true, true, 0, true),
    QL_RULE (timeSigBox, true, true, 0, true),
    QL_RULE (timeSigLabel, true, true, 0, true),
    QL_RULE (doubleButton, true, true, 0, true),
    QL_RULE (lengthLabel, true, true, 0, true),
    QL_RULE (halveButton, true, true, 0, true),
    QL_RULE (keyBox, true, true, 0, false),
    QL_RULE (styleBox, true, true, 0, false),
    QL_RULE (advancedToggle, true, true, 0, false),
    QL_RULE (settingsButton, true, false, 0, false),
    QL_RULE (restButton, true, true, 0, true),
    QL_RULE (fileButton, true, false, 0, false),
    QL_RULE (recordButton, true, false, 0, false),
    QL_RULE (tempoSlider, true, false, 0, false),
    QL_RULE (syncToggle, false, true, 0, true),
    QL_RULE (instrumentButton, true, false, sound, false),
    QL_RULE (chordSoundBox, true, false, sound, false),
    QL_RULE (chordSoundLabel, true, false, sound, false),
    QL_RULE (melodySoundBox, true, false, sound, false),
    QL_RULE (bassSoundBox, true, false, sound, false),
    QL_RULE (bassStyleBox, true, true, sound, false),
    QL_RULE (bassStyleLabel, true, true, sound, false),
    QL_RULE (chordVolumeSlider, true, true, sound, false),
    QL_RULE (chordVolumeLabel, true, true, sound, false),
    QL_RULE (bassVolumeSlider, true, true, sound, false),
    QL_RULE (melodyVolumeSlider, true, false, sound, false),
    QL_RULE (reverbSlider, true, false, sound, false),
    QL_RULE (reverbLabel, true, false, sound, false),
    QL_RULE (swingSlider, true, true, sound, true),
    QL_RULE (humanizeSlider, true, true, sound, true),
    QL_RULE (humanizeVelSlider, true, true, sound, true),
    QL_RULE (humanizeVelLabel, true, true, sound, true),
    QL_RULE (drumsOnToggle, true, false, 0, false),
    QL_RULE (drumKitBox, true, false, drums, false),
    QL_RULE (drumStyleBox, true, false, drums, false),
    QL_RULE (drumComplexitySlider, true, false, drums, false),
    QL_RULE (drumVolumeSlider, true, false, drums, false),
    QL_RULE (drumVolumeLabel, true, false, drums, false),
    QL_RULE (autoMelodyToggle, true, true, 0, false),
    QL_RULE (newMelodyButton, true, true, melody, false),
    QL_RULE (melIntensitySlider, true, true, melody, false),
    QL_RULE (melComplexitySlider, true, true, melody, false),
    QL_RULE (melRhythmBox, true, true, melody, true),
    QL_RULE (melRhythmLabel, true, true, melody, true),
    QL_RULE (barLocks, true, true, melody, true),
    QL_RULE (melodyModeBox, true, true, keyboard, false),
    QL_RULE (whiteChordsToggle, true, true, keyboard, false),
    QL_RULE (whiteChordsAddToggle, true, true, keyboard, false),
    QL_RULE (voiceLeadToggle, true, true, keyboard, true),
    QL_RULE (chordsOnToggle, true, true, keyboard, true),
    QL_RULE (voicingBox, true, true, keyboard, true),
    QL_RULE (voicingLabel, true, true, keyboard, true),
    QL_RULE (underMelodyToggle, true, true, keyboard, true),
    QL_RULE (recordChordsToggle, false, true, keyboard, false),
    QL_RULE (recordBassToggle, false, true, keyboard, false),
};

#undef QL_RULE

// All three conditions must hold. For swingSlider (sound card, advanced only) in advanced mode,
// folded 5 gives 5 & 1 = 1, so it is hidden; folded 4 gives 4 & 1 = 0, so it shows. Card 0 needs
// its own test only to say plainly that no fold applies.
bool expectedShown (const ShowRule& rule, bool standalone, bool advanced, int folded)
{
    return (standalone ? rule.application : rule.plugin) && (rule.card == 0 || (folded & rule.card) == 0) && (advanced || !rule.advancedOnly);
}

// The parameter is the build, so each TEST_P below runs once as the plug-in and once as the
// application.
class PanelVisibility : public ::testing::TestWithParam<ProcessorFixture::Build>
{
};

INSTANTIATE_TEST_SUITE_P (Deliverables, PanelVisibility,
                          ::testing::Values (ProcessorFixture::Build::plugin, ProcessorFixture::Build::application),
                          [] (const auto& row)
                          { return std::string (testsupport::buildName (row.param)); });

// Every mode and every set of folded cards, in turn on one panel, as the switch and the header
// clicks change them: each control and its caption show exactly when their build, card and mode say.
TEST_P (PanelVisibility, EachControlShowsForItsBuildCardAndMode)
{
    EditorFixture f (GetParam());
    auto& panel = *f.editor->getPanel();
    // Two modes times sixteen sets of folds give 32 states. They share one panel on purpose: a
    // control left over from the state before would show up as a mismatch.
    for (bool advanced : { true, false })
        for (int folded = 0; folded < 16; ++folded)
        {
            panel.advanced = advanced;
            panel.folded = folded;
            // Writing the two fields changes nothing on screen by itself; this call brings the
            // controls into line with them, so it has to come before the check.
            panel.applyPanelHeight();
            for (const auto& rule : showRules)
                EXPECT_EQ (rule.get (panel).isVisible(), expectedShown (rule, panel.standalone, advanced, folded))
                    << rule.name << (advanced ? " advanced" : " basic") << " folded " << folded;
        }
}

// Whatever the mode and the folds, every control that shows lies inside its card or in the
// transport row, so nothing hangs over a card's edge or into another card.
TEST_P (PanelVisibility, EveryShownControlLiesInsideACard)
{
    EditorFixture f (GetParam());
    auto& panel = *f.editor->getPanel();
    // Spans x 14 to 1154 and y 436 to 468. These numbers are fixed here and not read from the
    // panel, so moving the row in the layout means changing them too.
    const juce::Rectangle<int> transportRow (14, 436, 1140, 32);
    for (bool advanced : { false, true })
        for (int folded = 0; folded < 16; ++folded)
        {
            panel.advanced = advanced;
            panel.folded = folded;
            panel.applyPanelHeight();
            // Looks at the panel's direct children rather than the rule table, so a control
            // without a rule is still checked for its place.
            for (auto* child : panel.getChildren())
            {
                // A hidden child may keep bounds from an earlier state, so only visible ones
                // count.
                if (!child->isVisible() || child->getBounds() == panel.getLocalBounds())
                    continue; // the full-panel overlays
                const auto b = child->getBounds();
                bool inside = transportRow.contains (b);
                // The areas are read again for each child after the layout of this state, because
                // folding can move them. contains() asks for the whole rectangle, so a control
                // that sticks out by one pixel fails.
                for (auto card : { panel.headerArea, panel.pageArea, panel.chainArea, panel.soundArea, panel.drumsArea, panel.melodyArea, panel.keyboardArea })
                    inside = inside || card.contains (b);
                EXPECT_TRUE (inside) << child->getComponentID() << " " << typeid (*child).name() << " at " << b.toString()
                                     << (advanced ? " advanced" : " basic") << " folded " << folded;
            }
        }
}

// The host's sync only matters to the plug-in; the recording switch of the composed melody shows
// only there, in advanced mode, with the melody card open and the melody switched on.
TEST (PanelVisibilityRecordMelody, ShowsOnlyInThePluginsAdvancedOpenMelodyCardWhileTheMelodyIsOn)
{
    // The preference must be saved before the editor is built: the test never switches the panel
    // to advanced mode itself, yet expects the switch to show.
    prefs::setAndSave ("advanced", true);
    EditorFixture f (ProcessorFixture::Build::plugin);
    auto& panel = *f.editor->getPanel();
    auto& autoMelody = *f.fixture->parameters.getParameter (params::id::autoMelody);

    autoMelody.setValueNotifyingHost (0.0f);
    panel.applyPanelHeight();
    EXPECT_FALSE (panel.recordMelodyToggle.isVisible());
    // The full width of the bar locks, used while the switch is hidden. With the switch they
    // shrink to 252, which frees 216 pixels.
    EXPECT_EQ (panel.barLocks.getWidth(), 468);

    autoMelody.setValueNotifyingHost (1.0f);
    panel.applyPanelHeight();
    EXPECT_TRUE (panel.recordMelodyToggle.isVisible());
    EXPECT_EQ (panel.barLocks.getWidth(), 252) << "the bar locks make room for the switch";
    // getRight() is the first pixel past the bar locks, so equal values mean the two touch without
    // overlapping.
    EXPECT_LE (panel.barLocks.getRight(), panel.recordMelodyToggle.getX());

    // 4 is the melody bit. The melody parameter stays on from here, so the fold alone must hide
    // the switch.
    panel.folded = 4;
    panel.applyPanelHeight();
    EXPECT_FALSE (panel.recordMelodyToggle.isVisible());
    // The card is opened again before advanced mode is left, so that the mode is the one remaining
    // reason to hide the switch.
    panel.folded = 0;
    panel.advanced = false;
    panel.applyPanelHeight();
    EXPECT_FALSE (panel.recordMelodyToggle.isVisible());
}

TEST (PanelVisibilityRecordMelody, TheApplicationNeverShowsTheHostSwitches)
{
    // Advanced mode and a melody that is on are what make the recording switch show in the
    // plug-in, so here the build is the only thing left to hide it.
    prefs::setAndSave ("advanced", true);
    EditorFixture f (ProcessorFixture::Build::application);
    f.fixture->parameters.getParameter (params::id::autoMelody)->setValueNotifyingHost (1.0f);
    auto& panel = *f.editor->getPanel();
    panel.applyPanelHeight();
    // The casts give the list one element type; the controls have different classes, and an
    // initializer list cannot be deduced from mixed pointers.
    for (juce::Component* c : { (juce::Component*) &panel.syncToggle, (juce::Component*) &panel.dawSyncButton,
                                (juce::Component*) &panel.recordChordsToggle, (juce::Component*) &panel.recordBassToggle,
                                (juce::Component*) &panel.recordMelodyToggle })
        EXPECT_FALSE (c->isVisible());
    // The settings button is a child of the panel here, while in the plug-in it has no parent at
    // all, as the next test checks.
    EXPECT_EQ (panel.settingsButton.getParentComponent(), &panel);
    EXPECT_EQ (panel.barLocks.getWidth(), 468);
}

TEST (PanelVisibilityPlugin, NeverAddsTheApplicationsControls)
{
    EditorFixture f (ProcessorFixture::Build::plugin);
    auto& panel = *f.editor->getPanel();
    // A missing parent is a stronger demand than being hidden: a later visibility update cannot
    // bring such a control onto the panel.
    for (juce::Component* c : { (juce::Component*) &panel.settingsButton, (juce::Component*) &panel.tempoSlider,
                                (juce::Component*) &panel.fileButton, (juce::Component*) &panel.recordButton,
                                (juce::Component*) &panel.instrumentButton, (juce::Component*) &panel.hostWindowButton })
        EXPECT_EQ (c->getParentComponent(), nullptr);
}

// Leaving advanced mode on one of its pages returns to the first page before the row is laid out.
TEST (PanelVisibilityPages, LeavingAdvancedModeOnAnAdvancedPageReturnsToTheFirst)
{
    prefs::setAndSave ("advanced", true);
    EditorFixture f (ProcessorFixture::Build::plugin);
    auto& panel = *f.editor->getPanel();
    // Page 3 is one that basic mode does not offer. The row's end is noted while the advanced
    // pages are still in it, for the comparison below.
    panel.setPage (3);
    const int rowEndAdvanced = panel.pageRowEnd;
    panel.advanced = false;
    panel.applyPanelHeight();
    EXPECT_EQ (f.fixture->page, 0);
    EXPECT_TRUE (panel.paletteView.isVisible());
    EXPECT_FALSE (panel.outsideView.isVisible());
    EXPECT_LT (panel.pageRowEnd, rowEndAdvanced) << "the hidden pages take no room";
    // The hint follows the row with a gap of 8 pixels, so it must move left together with the
    // shortened row.
    EXPECT_EQ (panel.keyContextLabel.getX(), panel.pageRowEnd + 8);
}

// Each result page shows its own buttons; the key hint shows on the chord pages while it has a text.
TEST (PanelVisibilityPages, TheResultPagesShowTheirButtonsAndTheChordPagesTheKeyHint)
{
    prefs::setAndSave ("advanced", true);
    EditorFixture f (ProcessorFixture::Build::plugin);
    auto& panel = *f.editor->getPanel();
    struct PageCase
    {
        int page;
        bool viewMode, scoreButtons, hint;
    };
    // Gives the hint a text by hand, so that in the cases below the page alone decides whether it
    // shows.
    panel.keyContextLabel.setText ("E", juce::dontSendNotification);
    // Chord pages and result pages alternate, so the hint and the buttons have to come back as
    // well as go away.
    for (auto c : { PageCase { 0, false, false, true }, PageCase { 4, true, false, false }, PageCase { 5, false, true, false },
                    PageCase { 6, false, false, true }, PageCase { 2, false, false, true } })
    {
        panel.setPage (c.page);
        EXPECT_EQ (panel.viewModeButton.isVisible(), c.viewMode) << c.page;
        EXPECT_EQ (panel.saveScoreButton.isVisible(), c.scoreButtons) << c.page;
        EXPECT_EQ (panel.scoreModeButton.isVisible(), c.scoreButtons) << c.page;
        EXPECT_EQ (panel.keyContextLabel.isVisible(), c.hint) << c.page;
    }
    // The text is emptied first and the page set afterwards, because it is the page change that
    // works out the hint's visibility again.
    panel.keyContextLabel.setText ({}, juce::dontSendNotification);
    panel.setPage (0);
    EXPECT_FALSE (panel.keyContextLabel.isVisible()) << "an empty hint stays hidden";
}

// A visibility that does not change is not set again, so nothing repaints for nothing.
TEST (PanelVisibilityRepaints, ARepeatedUpdateTouchesNoControl)
{
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    // JUCE reports a visibility change only when the flag really flips, so a control hidden and
    // shown again within one update would count twice.
    struct Counter : juce::ComponentListener
    {
        int changes = 0;
        void componentVisibilityChanged (juce::Component&) override { ++changes; }
    } counter;
    for (auto* child : panel.getChildren())
        child->addComponentListener (&counter);
    // The panel has just been built and is already settled, so even this first update must flip
    // nothing.
    panel.updateViewVisibility();
    EXPECT_EQ (counter.changes, 0);
    // Folding the sound card proves that the listeners are attached and counting; without it, the
    // zero above could mean that nobody was listening.
    panel.folded = 1;
    panel.updateViewVisibility();
    EXPECT_GT (counter.changes, 0);
    // The counter is declared after the fixture and is destroyed before it, so the controls must
    // let go of it while it still exists.
    for (auto* child : panel.getChildren())
        child->removeComponentListener (&counter);
}
} // namespace
} // namespace panelvisibilitytests
