/*
 * Drives whole editors on simulated displays and checks what they show, store and rebuild. A
 * fixture creates a processor and its editor, and the editor holds one panel that it scales with a
 * transform and replaces when the language or skin changes. The panel asks for such changes
 * through its callbacks, and the tests call these directly, then pump messages before they look at
 * the result. Displays and saved preferences are set before the editor is created, because it
 * reads them while opening. Skin, language, preferences and the list of live editors are shared
 * between editors, which is why one window's choice can reach another.
 */
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"

#include <algorithm>

namespace editortests
{
using namespace panel;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
// Compares addresses only and never looks into the editor, so it can also be asked about one that
// has been destroyed.
bool isLive (const TonvexEditor* editor)
{
    const auto& list = TonvexEditor::liveEditors();
    return std::find (list.begin(), list.end(), editor) != list.end();
}

// Runs each of its tests twice, once as the plugin and once as the application.
class EditorOfBuild : public ::testing::TestWithParam<ProcessorFixture::Build>
{
};

INSTANTIATE_TEST_SUITE_P (Deliverables, EditorOfBuild,
                          ::testing::Values (ProcessorFixture::Build::plugin, ProcessorFixture::Build::application),
                          [] (const auto& row)
                          { return std::string (testsupport::buildName (row.param)); });

TEST_P (EditorOfBuild, OwnsAWiredPanelAndLeavesTheListWhenDestroyed)
{
    // Comes before the fixture so that the editor opens on this display, whatever screen the
    // machine has; being declared first, it also outlives the editor.
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (1920, 1172) });
    EditorFixture f (GetParam());
    auto* editor = f.editor.get();
    ASSERT_NE (editor, nullptr) << "createEditor gives the program's own editor";
    EXPECT_TRUE (isLive (editor));

    auto* panel = editor->getPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getParentComponent(), editor);
    // The panel uses the look-and-feel object it holds itself, not one inherited from the editor
    // or the default one.
    EXPECT_EQ (&panel->getLookAndFeel(), &panel->lookAndFeel);
    EXPECT_NE (dynamic_cast<juce::DragAndDropContainer*> (panel), nullptr);
    EXPECT_EQ (panel->standalone, GetParam() == ProcessorFixture::Build::application);
    // An unset callback is false here. The editor has to fill in all of these, since they are the
    // panel's way to ask for a change of itself or its window.
    EXPECT_TRUE (panel->onLanguage && panel->onSkin && panel->onEditColour && panel->onScale && panel->onRefit);
    for (auto& section : panel->sectionButtons)
    {
        EXPECT_EQ (section.getParentComponent(), panel);
        EXPECT_FALSE (section.getWantsKeyboardFocus()) << "buttons leave the keys to the panel";
    }
    EXPECT_EQ (panel->languageButton.getParentComponent(), panel);
    EXPECT_EQ (panel->getWidth(), 1680);

    // The palettes share the page card; the first page shows the palette of the mode.
    const juce::Rectangle<int> pageView (24, 134, 1120, 284);
    for (juce::Component* view : std::initializer_list<juce::Component*> { &panel->paletteView, &panel->circleView, &panel->cadenceView,
                                                                           &panel->outsideView, &panel->exploreView })
    {
        EXPECT_EQ (view->getParentComponent(), panel);
        EXPECT_EQ (view->getBounds(), pageView);
        EXPECT_EQ (view->isVisible(), view == &panel->paletteView);
    }
    EXPECT_NE (panel->cadenceView.keyStamp, -1) << "the cadence buttons are named after the key";
    EXPECT_EQ (panel->progressionView.getParentComponent(), panel);
    EXPECT_TRUE (panel->progressionView.isVisible());
    EXPECT_EQ (panel->progressionView.getBounds(), juce::Rectangle<int> (20, 516, 1128, 94));
    EXPECT_EQ (panel->progressionView.getTooltip(), chords::ProgressionView::tooltipText());
    EXPECT_TRUE (panel->midiDrag.isVisible());
    EXPECT_EQ (panel->midiDrag.getRight(), 1154) << "the drag button ends where the page card ends";
    EXPECT_EQ (panel->midiDrag.getY(), 436);
    EXPECT_EQ (panel->barLocks.getParentComponent(), panel);
    // The application's button sits 48 pixels further left than the plugin's.
    EXPECT_EQ (panel->skinButton.getBounds(), GetParam() == ProcessorFixture::Build::application ? juce::Rectangle<int> (1470, 26, 40, 40) : juce::Rectangle<int> (1518, 26, 40, 40));
    EXPECT_EQ (panel->skinButton.getName(), "skin");
    EXPECT_EQ (panel->skinPicker.swatches.size(), (size_t) look::skinCount);
    EXPECT_EQ (panel->guide.steps.size(), 9u);
    for (juce::Component* overlay : std::initializer_list<juce::Component*> { &panel->helpOverlay, &panel->styleEditor, &panel->rhythmEditor,
                                                                              &panel->modulateView, &panel->guide, &panel->aboutOverlay,
                                                                              &panel->updateOverlay, &panel->skinPicker })
    {
        EXPECT_EQ (overlay->getParentComponent(), panel);
        EXPECT_FALSE (overlay->isVisible()) << "overlays wait hidden until asked for";
        EXPECT_EQ (overlay->getBounds(), panel->getLocalBounds());
    }
    EXPECT_TRUE (panel->isIdle());
    // The application's window is 32 logical pixels taller than its 860 pixel panel; in the plugin
    // the two heights are equal.
    EXPECT_EQ (editor->logicalHeightNow(), GetParam() == ProcessorFixture::Build::application ? 892 : 860);
    EXPECT_TRUE (editor->isResizable());

    // Destroying the editor has to take it off the live list, because code that walks the list
    // would otherwise reach a dead editor.
    f.editor.reset();
    EXPECT_FALSE (isLive (editor));
}

// A width of 1260 out of 1680 is 0.75. The matching height is 669 for the application and 645 for
// the plugin, so the window keeps its shape and neither side limits the scale further.
TEST_P (EditorOfBuild, ACornerDragTo1260PixelsRemembersThreeQuarters)
{
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (2560, 1412) });
    EditorFixture f (GetParam());
    const bool application = GetParam() == ProcessorFixture::Build::application;
    f.editor->setSize (1260, juce::roundToInt (0.75f * (float) f.editor->logicalHeightNow()));

    EXPECT_FLOAT_EQ (f.fixture->uiScale, 0.75f);
    EXPECT_FLOAT_EQ (prefs::loadEditorScale (application), 0.75f);
    EXPECT_FLOAT_EQ (f.editor->getPanel()->getTransform().mat00, 0.75f) << "one uniform transform";
    // The panel keeps its logical size at every scale; only the transform shrinks it, so its
    // layout never works with scaled numbers.
    EXPECT_EQ (f.editor->getPanel()->getBounds(), juce::Rectangle<int> (0, 0, 1680, 860));
}

TEST_P (EditorOfBuild, AWindowOfAnotherShapeRemembersTheScaleItShows)
{
    // A host or window manager may give the window a shape other than the panel's: nearly the full
    // width but a low height shows the panel at the height's scale, and that is what is remembered.
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (2560, 1412) });
    EditorFixture f (GetParam());
    const bool application = GetParam() == ProcessorFixture::Build::application;
    f.editor->setResizeLimits (1, 1, 10000, 10000);
    // A ratio of 0 turns the fixed shape off, and together with the wide limits above it lets the
    // odd sizes below through.
    f.editor->getConstrainer()->setFixedAspectRatio (0.0);
    struct Case
    {
        const char* name;
        int width, height;
    };
    // At 1646 x 542 the height decides, 542 / 860 = 0.630 against 0.980 for the width. At 1092 x
    // 1000 the width decides, 1092 / 1680 = 0.65. At 1260 x 645 both give 0.75. The height is
    // divided by the panel's 860 in both builds, not by the application's window height of 892.
    for (const auto& c : { Case { "wideAndLow", 1646, 542 }, Case { "narrowAndTall", 1092, 1000 }, Case { "thePanelsShape", 1260, 645 } })
    {
        f.editor->setSize (c.width, c.height);
        const float shown = f.editor->getPanel()->getTransform().mat00;
        EXPECT_NEAR (shown, juce::jmin ((float) c.width / 1680.0f, (float) c.height / 860.0f), 1e-5f) << c.name;
        EXPECT_FLOAT_EQ (f.fixture->uiScale, shown) << c.name;
        EXPECT_FLOAT_EQ (prefs::loadEditorScale (application), shown) << c.name;
    }
}

TEST_P (EditorOfBuild, AScaleAboveTheFitGivesTheFit)
{
    // User area 1552 × 1000: the width alone allows 0.9.
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (1552, 1000) });
    EditorFixture f (GetParam());
    // The display allows (1552 - 40) / 1680 = 0.9, so the request for 1.3 ends there and the
    // window becomes 0.9 * 1680 = 1512 wide.
    f.editor->setScale (1.3f);
    EXPECT_NEAR (f.fixture->uiScale, 0.9f, 1e-5f);
    EXPECT_EQ (f.editor->getWidth(), 1512);

    // Zero asks for the fit, which is 0.9 again; the 0.6 after it lies below the fit and is used
    // as it is.
    f.editor->setScale (0.0f);
    EXPECT_NEAR (f.fixture->uiScale, 0.9f, 1e-5f);
    f.editor->setScale (0.6f);
    EXPECT_EQ (f.editor->getWidth(), 1008);
}

TEST (EditorOpening, APluginStateLargerThanTheScreenOpensAtTheFitAndStoresIt)
{
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (1552, 1000) });
    ProcessorFixture processor;
    // The scale has to be in the processor before the editor exists, as it is after a host
    // restores a state. That is why this test builds the editor by hand instead of using the
    // editor fixture.
    processor->uiScale = 1.3f;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
    // The reduced scale is written back to the processor, so the state saved next holds 0.9 and
    // not the 1.3 that did not fit.
    EXPECT_NEAR (processor->uiScale, 0.9f, 1e-5f);
    EXPECT_EQ (editor->getWidth(), 1512);
    EXPECT_EQ (editor->getHeight(), juce::roundToInt (0.9f * 860.0f));
    EXPECT_NEAR (prefs::loadEditorScale (false), 0.9f, 1e-5f);
    // JUCE expects a processor to hear of its editor's end before the editor is deleted. The
    // editor is declared after the processor and is therefore destroyed first.
    processor->editorBeingDeleted (editor.get());
}

TEST (EditorOpening, TheApplicationOpensAtItsRememberedScale)
{
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (2560, 1412) });
    prefs::setAndSave ("appScale", 0.75);
    EditorFixture f (ProcessorFixture::Build::application);
    EXPECT_EQ (f.editor->getWidth(), 1260);
    // The window is 892 * 0.75 = 669 pixels high and the panel only 860 * 0.75 = 645, which leaves
    // 24 pixels below the panel.
    EXPECT_EQ (f.editor->getHeight(), 669);
    EXPECT_FLOAT_EQ (f.fixture->uiScale, 0.75f);
    // Top-aligned: the panel starts at the top, the background shows below it.
    EXPECT_FLOAT_EQ (f.editor->getPanel()->getTransform().mat12, 0.0f);
}

TEST (EditorRefit, AFoldedPluginPanelResizesTheEditorAtTheSameScale)
{
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (2560, 1412) });
    EditorFixture f;
    // Fixes the starting scale at 1, so the sizes below are logical pixels and do not depend on
    // the scale the editor opened at.
    f.editor->setScale (1.0f);
    auto* panel = f.editor->getPanel();
    panel->panelHeight = 678;
    // Changing panelHeight alone does not touch the window; this call makes the editor take over
    // the new height.
    panel->onRefit();
    EXPECT_EQ (f.editor->getWidth(), 1680);
    EXPECT_EQ (f.editor->getHeight(), 678);
    // The limits and the shape have to follow the fold: the minimum is half of 678, and a later
    // corner drag keeps 1680 : 678. With the old values a drag would bring the old shape back.
    EXPECT_EQ (f.editor->getConstrainer()->getMinimumHeight(), 339);
    EXPECT_NEAR (f.editor->getConstrainer()->getFixedAspectRatio(), 1680.0 / 678.0, 1e-9);
}

TEST (EditorRefit, APluginWindowTallerThanThePanelCentresIt)
{
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (2560, 1412) });
    EditorFixture f;
    f.editor->setResizeLimits (1, 1, 10000, 10000);
    f.editor->getConstrainer()->setFixedAspectRatio (0.0);
    // The width gives 840 / 1680 = 0.5, so the panel is 430 pixels high in a 1000 pixel window and
    // starts 285 pixels down. The application's panel starts at the top instead.
    f.editor->setSize (840, 1000);
    const auto transform = f.editor->getPanel()->getTransform();
    EXPECT_FLOAT_EQ (transform.mat00, 0.5f);
    EXPECT_FLOAT_EQ (transform.mat12, (1000.0f - 430.0f) / 2.0f);
}

TEST (EditorLanguage, ChoosingALanguageStoresItAndRebuildsThePanelInIt)
{
    EditorFixture f;
    // Watches the old panel without owning it; it turns null once the editor has replaced the
    // panel.
    juce::Component::SafePointer<MainPanel> old (f.editor->getPanel());
    old->onLanguage (i18n::russian);
    testsupport::pumpMessages (50);

    EXPECT_EQ (old.getComponent(), nullptr) << "the old panel is gone";
    ASSERT_NE (f.editor->getPanel(), nullptr);
    EXPECT_EQ (i18n::uiLanguage.load(), (int) i18n::russian);
    EXPECT_EQ (prefs::loadLanguage(), (int) i18n::russian);
    EXPECT_EQ (f.editor->getPanel()->languageButton.getButtonText(), juce::String::fromUTF8 ("RU  \xe2\x96\xbe"));
}

TEST (EditorLanguage, JapaneseSetsTheDefaultFaceAndAnotherLanguageClearsIt)
{
    EXPECT_EQ (MainPanel::defaultTypefaceFor (i18n::japanese), look::japaneseFamily);
    EXPECT_EQ (MainPanel::defaultTypefaceFor (i18n::chinese), look::chineseFamily);
    EXPECT_EQ (MainPanel::defaultTypefaceFor (i18n::german), juce::String());

    EditorFixture f;
    // Asks for the typeface that a look and feel really resolves for a plain font, so it tests the
    // outcome and not just a stored family name.
    auto faceOf = [] (juce::LookAndFeel& lf)
    { return lf.getTypefaceForFont (juce::Font (12.0f))->getName(); };
    // The default look and feel belongs to the whole process. A switch has to change it as well as
    // the panel's own, and must also undo it, or the Japanese face would stay after the change to
    // German.
    auto& defaults = juce::LookAndFeel::getDefaultLookAndFeel();

    f.editor->switchLanguage (i18n::japanese);
    EXPECT_EQ (faceOf (defaults), look::japaneseFamily);
    EXPECT_EQ (faceOf (f.editor->getPanel()->lookAndFeel), look::japaneseFamily);

    f.editor->switchLanguage (i18n::german);
    EXPECT_NE (faceOf (defaults), look::japaneseFamily);
    EXPECT_NE (faceOf (f.editor->getPanel()->lookAndFeel), look::japaneseFamily);
}

TEST (EditorLanguage, AJapanesePanelDrawsTheSymbolsItsFaceLacks)
{
    EditorFixture f;
    f.editor->switchLanguage (i18n::japanese);
    const i18n::ScopedLanguageOverride japanese (i18n::japanese);
    // The Japanese face has no arrows; the panel's texts take them from the default sans even though
    // the panel has made the Japanese face the default one.
    for (const juce::juce_wchar arrow : { 0x25be, 0x21ba, 0x21bb })
    {
        // Both values of the font's flag are tried, because each may resolve to a different face
        // with its own set of glyphs.
        EXPECT_TRUE (look::fontHasGlyph (look::skinFont (14.0f, false), arrow)) << std::hex << (int) arrow;
        EXPECT_TRUE (look::fontHasGlyph (look::skinFont (14.0f, true), arrow)) << std::hex << (int) arrow;
    }
}

TEST (EditorSkin, BuildingAPanelLeavesTheSkinAsItWas)
{
    // The index is both saved and made current, so the saved and the shown skin agree before the
    // editor is built.
    look::saveSkinIndex (2);
    look::skinPalette (2);
    const auto background = look::SkinColours.background;
    EditorFixture f;
    // The second build is checked too, since replacing a panel runs its construction again while
    // an editor is already open.
    f.editor->rebuild();
    EXPECT_EQ (look::currentSkin.index, 2);
    EXPECT_EQ (look::SkinColours.background, background);
}

// What keeps a panel from being rebuilt under the user's hands.
struct BusyCase
{
    const char* name;
    // A plain function pointer, which the lambdas in the table convert to because they capture
    // nothing.
    void (*makeBusy) (MainPanel&);
    // Also the answer expected from isIdle() once makeBusy has run.
    bool rebuilt;
};

std::ostream& operator<< (std::ostream& os, const BusyCase& c) { return os << c.name; }

class SkinSwitchWithTwoEditors : public ::testing::TestWithParam<BusyCase>
{
};

INSTANTIATE_TEST_SUITE_P (
    OtherPanel, SkinSwitchWithTwoEditors,
    ::testing::Values (BusyCase { "IdleIsRebuilt", [] (MainPanel&) {}, true },
                       BusyCase { "FileChooserOpenIsKept",
                                  [] (MainPanel& p)
                                  { p.fileChooser = std::make_unique<juce::FileChooser> ("x"); },
                                  false },
                       BusyCase { "AnalysisRunningIsKept", [] (MainPanel& p)
                                  { p.analysisBusyName = "song.wav"; },
                                  false },
                       BusyCase { "TakeWaitingForItsSaveIsKept", [] (MainPanel& p)
                                  { p.recordStopPending = true; },
                                  false },
                       BusyCase { "StyleEditorOpenIsKept", [] (MainPanel& p)
                                  { p.styleEditor.open (chords::StyleEditor::newStyleGrid()); },
                                  false },
                       BusyCase { "RhythmEditorOpenIsKept", [] (MainPanel& p)
                                  { p.rhythmEditor.open (false); },
                                  false },
                       BusyCase { "ModulationPlannerOpenIsKept", [] (MainPanel& p)
                                  { p.modulateView.open (0, -1, -1); },
                                  false }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// Chooses a skin in the first window and looks at both. The skin changes for the whole process,
// the first panel is replaced in each case, and the second one only if its isIdle() is true. Each
// case makes the second panel busy in one way, so a missing condition in isIdle() shows up under
// its own name.
TEST_P (SkinSwitchWithTwoEditors, RebuildsTheOtherOnlyWhenIdle)
{
    look::skinPalette (0);
    EditorFixture first, second;
    // Taken before the switch, since afterwards getPanel() returns the replacement and could not
    // tell whether the old panel had gone.
    juce::Component::SafePointer<MainPanel> firstOld (first.editor->getPanel()), secondOld (second.editor->getPanel());
    GetParam().makeBusy (*second.editor->getPanel());
    EXPECT_EQ (second.editor->getPanel()->isIdle(), GetParam().rebuilt);

    firstOld->onSkin (2);
    testsupport::pumpMessages (50);

    EXPECT_EQ (look::currentSkin.index, 2);
    EXPECT_EQ (firstOld.getComponent(), nullptr) << "the chooser's own window is always rebuilt";
    EXPECT_NE (first.editor->getPanel(), nullptr);
    EXPECT_EQ (secondOld.getComponent() == nullptr, GetParam().rebuilt);
    EXPECT_NE (second.editor->getPanel(), nullptr);
}

TEST (EditorSections, AWaitingSectionBlinksEveryQuarterSecond)
{
    const struct
    {
        int section, pending;
        juce::uint32 ms;
        // The section shows in even quarters of a second and hides in odd ones: 249 / 250 is 0 and
        // shown, 250 / 250 is 1 and hidden, 500 / 250 is 2 and shown again. A section that is not
        // the pending one stays dark, and a pending value of -1 matches none.
        bool shown;
    } cases[] = { { 1, 1, 0, true }, { 1, 1, 249, true }, { 1, 1, 250, false }, { 1, 1, 499, false }, { 1, 1, 500, true }, { 0, 1, 0, false }, { 2, -1, 0, false } };
    for (const auto& c : cases)
        EXPECT_EQ (MainPanel::sectionWaitingShown (c.section, c.pending, c.ms), c.shown) << c.section << " " << c.pending << " " << c.ms;

    EditorFixture f;
    f.fixture->pendingVariant = 2;
    auto& props = f.editor->getPanel()->sectionButtons[2].getProperties();
    bool seenOn = false, seenOff = false;
    // Up to 30 steps of 40 ms cover 1200 ms, more than two full blinks of 500 ms, and a step is
    // short enough not to miss a 250 ms phase. The loop ends as soon as both states have been
    // seen.
    for (int i = 0; i < 30 && !(seenOn && seenOff); ++i)
    {
        testsupport::pumpMessages (40);
        const bool on = props.getWithDefault (look::buttonProperty::waiting, false);
        seenOn = seenOn || on;
        seenOff = seenOff || !on;
    }
    EXPECT_TRUE (seenOn && seenOff) << "the housekeeping timer blinks the waiting section";
    EXPECT_FALSE ((bool) f.editor->getPanel()->sectionButtons[0].getProperties().getWithDefault (look::buttonProperty::waiting, false));
}
} // namespace

namespace
{
struct HeightCase
{
    const char* name;
    bool standalone, advanced;
    // A bit mask of folded cards: 8 is the keyboard, 7 stands for the cards on the right, and 15
    // folds them all.
    int folded, height;
};

std::ostream& operator<< (std::ostream& os, const HeightCase& c) { return os << c.name; }

class PanelHeight : public ::testing::TestWithParam<HeightCase>
{
};

// Folding the keyboard takes 182 pixels off, 860 to 678, unless the cards on the right still need
// the room: in the application's advanced layout they hold the panel at 812 until they are folded
// as well. Folding only the right cards, 7, saves no height.
INSTANTIATE_TEST_SUITE_P (
    Folds, PanelHeight,
    ::testing::Values (HeightCase { "NothingFolded", true, true, 0, 860 },
                       HeightCase { "ApplicationBasicKeyboardFolded", true, false, 8, 678 },
                       HeightCase { "ApplicationAdvancedKeyboardFolded", true, true, 8, 812 },
                       HeightCase { "ApplicationAdvancedAllFolded", true, true, 15, 678 },
                       HeightCase { "PluginRightCardsFoldedStaysFull", false, true, 7, 860 },
                       HeightCase { "PluginKeyboardFolded", false, false, 8, 678 }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (PanelHeight, FollowsTheFoldedCards)
{
    const auto& c = GetParam();
    EXPECT_EQ (MainPanel::panelHeightFor (c.standalone, c.advanced, c.folded), c.height);
}

TEST (PanelHeightOnOpening, SavedFoldsGiveTheSmallestPluginEditor)
{
    testsupport::ScopedDisplays displays ({ testsupport::displayOf (2560, 1412) });
    // Saved before the fixture is built, so the panel has its folded height from the start and the
    // editor opens at it without a refit.
    prefs::setAndSave ("folded", 15);
    EditorFixture f;
    EXPECT_EQ (f.editor->getPanel()->panelHeight, 678);
    EXPECT_EQ (f.editor->logicalHeightNow(), 678);
    EXPECT_EQ (f.editor->getHeight(), juce::roundToInt (678.0f * f.fixture->uiScale));
    // A folded keyboard keeps a strip 40 pixels high.
    EXPECT_EQ (f.editor->getPanel()->keyboardArea.getHeight(), 40);
}
} // namespace

namespace
{
using testsupport::degreeSlot;

TEST (PanelChainEdits, AChosenChordIsAppendedAndSelected)
{
    EditorFixture f;
    // Slot 0 is selected, and the mask 0b101 marks slots 0 and 2 as a group. Both have to change
    // when the chain grows.
    f.fixture.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) }).selection (0, 0b101);
    auto chosen = testsupport::chromaticSlot (3, 2, 2.0);
    // Set to values that the helper was not given, so a copy that skipped the key fields would be
    // noticed.
    chosen.keyTo = 5;
    chosen.keyMode = 1;
    f.editor->getPanel()->addSlot (chosen);

    const auto chain = f.fixture.chainCopy();
    ASSERT_EQ (chain.count, 4);
    EXPECT_EQ (chain.slots[3].chromatic, true);
    EXPECT_EQ (chain.slots[3].rootSemi, 3);
    EXPECT_EQ (chain.slots[3].quality, 2);
    EXPECT_DOUBLE_EQ (chain.slots[3].bars, 2.0);
    EXPECT_EQ (chain.slots[3].keyTo, 5) << "every field is copied as it comes";
    EXPECT_EQ (chain.slots[3].keyMode, 1);
    EXPECT_EQ (f.fixture->selectedSlot, 3);
    // The mask refers to slots by position, so an edit that changes the length clears it.
    EXPECT_EQ (f.fixture->selectedSlotsMask, 0u) << "the length changed";
}

// The new chord has degree 6 while slot 31 holds 31 % 7 = 3, so overwriting that slot would be
// noticed as surely as growing past the end. A refused chord must leave the selected slot and the
// mask untouched, because the length has not changed.
TEST (PanelChainEdits, AFullChainTakesNothingAndKeepsTheSelection)
{
    EditorFixture f;
    theory::Progression full;
    for (int i = 0; i < theory::maxSlots; ++i)
        full.slots[(size_t) full.count++] = degreeSlot (i % 7);
    f.fixture.chain (full).selection (5, 0b110000);
    f.editor->getPanel()->addSlot (degreeSlot (6));

    const auto chain = f.fixture.chainCopy();
    EXPECT_EQ (chain.count, theory::maxSlots);
    EXPECT_EQ (chain.slots[31].degree, 31 % 7);
    EXPECT_EQ (f.fixture->selectedSlot, 5);
    EXPECT_EQ (f.fixture->selectedSlotsMask, 0b110000u);
}

TEST (PanelChainEdits, AShorterChainPullsTheSelectionInside)
{
    EditorFixture f;
    f.fixture.chain ({ degreeSlot (0), degreeSlot (1), degreeSlot (2) }).selection (2, 0b11);
    // The edit shortens the chain and says nothing about the selection; editChain has to repair
    // that afterwards. Slot 2 no longer exists, so the selection moves to the last remaining slot,
    // 0.
    f.editor->getPanel()->editChain ([] (theory::Progression& chain)
                                     { chain.count = 1; });
    EXPECT_EQ (f.fixture->selectedSlot, 0);
    EXPECT_EQ (f.fixture->selectedSlotsMask, 0u);
}
} // namespace

// What the first window of a process makes once is made by the first processor's first timer tick,
// while the host is idle; a processor that goes before (a host listing its plug-ins) leaves it undone.
TEST (FirstEditorPreparation, TheFirstProcessorPreparesItWhenTheHostIsIdle)
{
    ProcessorFixture f;
    // Runs the message loop long enough for the processor's first timer tick; no editor is created
    // here.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    // The call does the preparation and returns true if it is still to be done, and returns false
    // if it was done before. False therefore means that the timer got there first.
    EXPECT_FALSE (TonvexEditor::prepareFirstEditor (i18n::english)) << "the processor's timer did not prepare the first window";
}

// Holds only in a process where nothing has prepared the first window yet, so it cannot follow the
// test above in the same process.
TEST (FirstEditorPreparationSkipped, AProcessorGoneBeforeItsFirstTickPreparesNothing)
{
    // Created and destroyed in one statement, so no message is dispatched while the processor
    // lives and its timer never ticks. The wait that follows would expose a tick left behind.
    std::make_unique<ProcessorFixture>().reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (600);
    EXPECT_TRUE (TonvexEditor::prepareFirstEditor (i18n::english));
    EXPECT_FALSE (TonvexEditor::prepareFirstEditor (i18n::english)) << "prepared twice";
}
} // namespace editortests
