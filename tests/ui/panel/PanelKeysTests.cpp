#include "tests/processor/HostedTestSupport.h"
#include "tests/support/DisplayLock.h"
#include "tests/support/Snapshot.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/RealInput.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "processor/Parameters.h"
#include "processor/Preferences.h"
#include "ui/look/Drawing.h"
#include "ui/panel/PanelKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace panelkeystests
{
using namespace panel;
using testsupport::degreeSlot;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;
using Build = ProcessorFixture::Build;

namespace
{
const auto ctrl = juce::ModifierKeys::commandModifier; // Ctrl here
const auto shift = juce::ModifierKeys::shiftModifier;

struct KeyCase
{
    const char* name;
    int keyCode;
    int modifiers;
    juce::juce_wchar typed;
    bool standalone;
    PanelKey expected;
};

// Key codes and typed characters as the X server delivers them: with Ctrl a Latin letter arrives as
// its key code with a control character typed; on a Russian layout as the Cyrillic letter itself.
const KeyCase keyCases[] = {
    { "CtrlZUndoesInThePlugin", 'z', ctrl, 0x1a, false, PanelKey::undo },
    { "CtrlShiftZRedoes", 'Z', ctrl | shift, 0x1a, false, PanelKey::redo },
    { "CtrlYRedoes", 'y', ctrl, 0x19, true, PanelKey::redo },
    { "CtrlYaOnARussianLayoutUndoes", 0x44f, ctrl, 0x44f, false, PanelKey::undo },
    { "CtrlShiftCapitalYaRedoes", 0x42f, ctrl | shift, 0x42f, true, PanelKey::redo },
    { "CtrlEnOnARussianLayoutRedoes", 0x43d, ctrl, 0x43d, true, PanelKey::redo },
    { "CtrlSSavesAPresetInTheApplication", 's', ctrl, 0x13, true, PanelKey::savePreset },
    { "CtrlSGoesToTheHostInThePlugin", 's', ctrl, 0x13, false, PanelKey::none },
    { "CtrlYeruSavesAPreset", 0x44b, ctrl, 0x44b, true, PanelKey::savePreset },
    { "CtrlOOpensAPreset", 'o', ctrl, 0x0f, true, PanelKey::openPreset },
    { "CtrlESavesTheChain", 'e', ctrl, 0x05, true, PanelKey::saveChain },
    { "CtrlRRecords", 'r', ctrl, 0x12, true, PanelKey::toggleRecording },
    { "CtrlKaRecords", 0x43a, ctrl, 0x43a, true, PanelKey::toggleRecording },
    { "CtrlCommaOpensTheAudioSettings", ',', ctrl, ',', true, PanelKey::audioSettings },
    { "CtrlBeOpensTheAudioSettings", 0x431, ctrl, 0x431, true, PanelKey::audioSettings },
    { "CtrlQQuitsTheApplication", 'q', ctrl, 0x11, true, PanelKey::quit },
    { "CtrlShortIOnARussianLayoutQuits", 0x439, ctrl, 0x439, true, PanelKey::quit },
    { "CtrlQGoesToTheHostInThePlugin", 'q', ctrl, 0x11, false, PanelKey::none },
    { "SpacePlays", ' ', 0, ' ', true, PanelKey::play },
    { "ShiftSpaceIsNotThePanels", ' ', shift, ' ', true, PanelKey::none },
    { "SpaceInThePluginGoesToTheHost", ' ', 0, ' ', false, PanelKey::none },
    { "XRaisesTheOctave", 'x', 0, 'x', true, PanelKey::octaveUp },
    { "CapitalCheRaisesTheOctave", 0x427, shift, 0x427, true, PanelKey::octaveUp },
    { "ShiftZLowersTheOctave", 'Z', shift, 'Z', true, PanelKey::octaveDown },
    { "YaLowersTheOctave", 0x44f, 0, 0x44f, true, PanelKey::octaveDown },
    { "APlays", 'a', 0, 'a', true, PanelKey::playingKey },
    { "EfPlays", 0x444, 0, 0x444, true, PanelKey::playingKey },
    { "CapitalEfPlays", 0x424, shift, 0x424, true, PanelKey::playingKey },
    { "SemicolonPlays", ';', 0, ';', true, PanelKey::playingKey },
    { "ZhePlays", 0x436, 0, 0x436, true, PanelKey::playingKey },
    { "QIsNotAPlayingKey", 'q', 0, 'q', true, PanelKey::none },
    { "AInThePluginGoesToTheHost", 'a', 0, 'a', false, PanelKey::none },
};

class PanelKeyMeaning : public ::testing::TestWithParam<KeyCase>
{
};

INSTANTIATE_TEST_SUITE_P (Keys, PanelKeyMeaning, ::testing::ValuesIn (keyCases),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

juce::KeyPress press (int keyCode, int modifiers = 0, juce::juce_wchar typed = 0)
{
    return juce::KeyPress (keyCode, juce::ModifierKeys (modifiers), typed != 0 ? typed : (juce::juce_wchar) keyCode);
}

// Every message the panel queued for the audio thread, as "on 60 100" and "off 60 0".
std::vector<juce::String> drainLiveMidi (TonvexProcessor& p)
{
    std::vector<juce::String> out;
    TonvexProcessor::LiveMidi m;
    while (p.liveMidiFifo.pop (m))
    {
        const auto status = m.bytes[0] & 0xf0;
        const auto channel = (m.bytes[0] & 0x0f) + 1;
        out.push_back ((status == 0x90 ? "on " : status == 0x80 ? "off "
                                                                : "other ") +
                       juce::String (m.bytes[1]) + " " + juce::String (m.bytes[2]) + (channel == 1 ? "" : " channel " + juce::String (channel)));
    }
    return out;
}

using Lines = std::vector<juce::String>;
} // namespace

TEST_P (PanelKeyMeaning, MatchesTheTable)
{
    const auto& c = GetParam();
    EXPECT_EQ (panelKeyFor (press (c.keyCode, c.modifiers, c.typed), c.standalone), c.expected);
}

//==============================================================================
// The computer keyboard's notes

TEST (ComputerKeyboard, TheOctaveStaysWithinThreeEitherWay)
{
    EXPECT_EQ (shiftedKeyboardOctave (3, 1), 3);
    EXPECT_EQ (shiftedKeyboardOctave (-3, -1), -3);
    EXPECT_EQ (shiftedKeyboardOctave (0, 1), 1);
    EXPECT_EQ (shiftedKeyboardOctave (0, -1), -1);
    EXPECT_EQ (computerKeyNote (3, 16), 112) << "; at the top octave";
    EXPECT_EQ (computerKeyNote (-3, 0), 24) << "a at the bottom octave";
}

namespace
{
// X key codes of a PC keyboard's playing keys, in the table's order, and of z and x.
constexpr int playingKeyCodes[17] = { 38, 25, 39, 26, 40, 41, 28, 42, 29, 43, 30, 44, 45, 32, 46, 33, 47 };
constexpr int zKeyCode = 52, xKeyCode = 53;

using Layout = std::map<int, int>; // key symbol -> key code

// A US layout: the Latin letters and their capitals on their keys, and no Cyrillic letter on any.
Layout latinLayout()
{
    Layout layout { { 'z', zKeyCode }, { 'Z', zKeyCode }, { 'x', xKeyCode }, { 'X', xKeyCode } };
    for (size_t i = 0; i < playingKeys.size(); ++i)
    {
        layout[playingKeys[i].latin] = playingKeyCodes[i];
        layout[look::toUpperText (juce::String::charToString (playingKeys[i].latin))[0]] = playingKeyCodes[i];
    }
    return layout;
}

// A Russian layout alone: the server's Cyrillic symbols, small and capital, on the same keys, and no
// Latin letter on any.
Layout russianLayout()
{
    Layout layout;
    for (size_t i = 0; i < playingKeys.size(); ++i)
        for (auto c : { playingKeys[i].cyrillic, look::toUpperText (juce::String::charToString (playingKeys[i].cyrillic))[0] })
            layout[keyStateCodes (c).back()] = playingKeyCodes[i];
    return layout;
}

// The key state as the framework reads it: the bit of the key code the layout puts a symbol on, and
// for a symbol on no key the bit of key code 0, which reads as down here, as the framework's copy of
// the server's key map can have it (Xlib leaves that byte of a key map event unset).
struct FakeKeyboard
{
    Layout layout;
    std::set<int> down { 0 }; // key codes
    std::vector<int> asked; // the key codes whose bit was read

    int codeOf (int symbol) const
    {
        const auto found = layout.find (symbol);
        return found != layout.end() ? found->second : 0;
    }

    KeyboardState state()
    {
        return { [this] (int symbol)
                 { return codeOf (symbol); },
                 [this] (int symbol)
                 {
                     asked.push_back (codeOf (symbol));
                     return down.count (asked.back()) != 0;
                 } };
    }
};

struct HeldCase
{
    const char* name;
    Layout layout;
    int octave;
    std::set<int> down; // key codes down besides code 0
    std::set<int> notes;
};

const HeldCase heldCases[] = {
    { "NothingOnALatinLayout", latinLayout(), 0, {}, {} },
    { "NothingOnARussianLayout", russianLayout(), 0, {}, {} },
    { "A", latinLayout(), 0, { 38 }, { 60 } },
    { "CapitalA", { { 'A', 38 } }, 0, { 38 }, { 60 } },
    { "EfByItsCharacter", { { 0x444, 38 } }, 0, { 38 }, { 60 } },
    { "EfByTheServersSymbol", russianLayout(), 0, { 38 }, { 60 } },
    { "CapitalEfByTheServersSymbol", { { 0x6e6, 38 } }, 0, { 38 }, { 60 } },
    { "ZheByTheServersSymbolAtTheTop", russianLayout(), 3, { 47 }, { 112 } },
    { "AAndKAnOctaveApart", latinLayout(), 0, { 38, 45 }, { 60, 72 } },
    { "AAndEfAreOneKey", latinLayout(), -1, { 38 }, { 48 } },
    { "ZAndXPlayNothing", latinLayout(), 0, { zKeyCode, xKeyCode }, {} },
};

class HeldComputerKeys : public ::testing::TestWithParam<HeldCase>
{
};

INSTANTIATE_TEST_SUITE_P (Keys, HeldComputerKeys, ::testing::ValuesIn (heldCases),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace

// A key counts as down only through a key code of the layout: the letters of the other alphabet, on
// no key, never read key code 0, which here always reads as down.
TEST_P (HeldComputerKeys, GiveTheirNotesAndNeverAskKeyCodeZero)
{
    const auto& c = GetParam();
    FakeKeyboard keyboard;
    keyboard.layout = c.layout;
    keyboard.down.insert (c.down.begin(), c.down.end());
    EXPECT_EQ (computerKeyNotes (c.octave, keyboard.state()), c.notes);
    EXPECT_EQ (std::count (keyboard.asked.begin(), keyboard.asked.end(), 0), 0) << "key code 0 was asked";
}

TEST (ComputerKeyboard, SendsOnlyWhatChangedAtVelocityOneHundredOnChannelOne)
{
    EditorFixture f (Build::application);
    auto& panel = *f.editor->getPanel();
    auto& p = f.fixture.processor();
    drainLiveMidi (p);

    EXPECT_TRUE (panel.playComputerKeys ({ 60 }));
    EXPECT_EQ (drainLiveMidi (p), (Lines { "on 60 100" }));
    EXPECT_FALSE (panel.playComputerKeys ({ 60 })) << "a key held on sends nothing more";
    EXPECT_TRUE (drainLiveMidi (p).empty());

    panel.playComputerKeys ({ 60, 64 });
    EXPECT_EQ (drainLiveMidi (p), (Lines { "on 64 100" }));
    panel.playComputerKeys ({ 64 });
    EXPECT_EQ (drainLiveMidi (p), (Lines { "off 60 0" })) << "releasing one of two keys";

    // The octave moved while a key was held: the old note ends and the new one starts.
    panel.playComputerKeys ({ 76 });
    EXPECT_EQ (drainLiveMidi (p), (Lines { "off 64 0", "on 76 100" }));

    panel.releaseComputerKeys();
    EXPECT_EQ (drainLiveMidi (p), (Lines { "off 76 0" }));
    EXPECT_TRUE (panel.heldKeyNotes.empty());
}

TEST (ComputerKeyboard, ThePluginLeavesTheKeyStateToTheHost)
{
    EditorFixture f (Build::plugin);
    auto& panel = *f.editor->getPanel();
    drainLiveMidi (f.fixture.processor());
    EXPECT_FALSE (panel.keyStateChanged (true));
    EXPECT_TRUE (drainLiveMidi (f.fixture.processor()).empty());
}

//==============================================================================
// Shortcuts through the panel

namespace
{
struct ShortcutRecorder
{
    std::vector<juce::String> calls;

    void installOn (MainPanel& panel)
    {
        auto& a = panel.actions;
        a.chooseSavePreset = [this]
        { calls.push_back ("save preset"); };
        a.chooseOpenPreset = [this]
        { calls.push_back ("open preset"); };
        a.chooseSaveChain = [this]
        { calls.push_back ("save chain"); };
        a.toggleRecording = [this]
        { calls.push_back ("recording"); };
        a.handleFileMenu = [this] (int item)
        { calls.push_back ("file item " + juce::String (item)); };
    }
};
} // namespace

TEST (PanelShortcuts, TheApplicationsShortcutsReachTheirActions)
{
    EditorFixture f (Build::application);
    auto& panel = *f.editor->getPanel();
    ShortcutRecorder recorder;
    recorder.installOn (panel);

    const std::pair<juce::KeyPress, const char*> shortcuts[] = {
        { press ('s', ctrl, 0x13), "save preset" },
        { press ('o', ctrl, 0x0f), "open preset" },
        { press ('e', ctrl, 0x05), "save chain" },
        { press ('r', ctrl, 0x12), "recording" },
        { press (',', ctrl), "file item 6" },
        { press (0x431, ctrl), "file item 6" },
        { press ('q', ctrl, 0x11), "file item 11" },
        { press (0x439, ctrl), "file item 11" },
    };
    for (const auto& [key, action] : shortcuts)
    {
        recorder.calls.clear();
        EXPECT_TRUE (panel.keyPressed (key)) << action;
        EXPECT_EQ (recorder.calls, std::vector<juce::String> { action });
    }

    // Without its hook installed a shortcut is still the panel's, and does nothing.
    panel.actions = {};
    EXPECT_TRUE (panel.keyPressed (press ('s', ctrl, 0x13)));
}

TEST (PanelShortcuts, ThePluginPassesTheApplicationsShortcutsAndLettersToTheHost)
{
    EditorFixture f (Build::plugin);
    auto& panel = *f.editor->getPanel();
    ShortcutRecorder recorder;
    recorder.installOn (panel);
    for (const auto& key : { press ('s', ctrl, 0x13), press ('r', ctrl, 0x12), press ('q', ctrl, 0x11), press (' '), press ('a'), press ('x') })
        EXPECT_FALSE (panel.keyPressed (key)) << key.getTextDescription();
    EXPECT_TRUE (recorder.calls.empty());
    EXPECT_EQ (panel.keyboardOctave, 0);
}

TEST (PanelShortcuts, CtrlZAndCtrlYStepTheHistoryInBothBuilds)
{
    for (auto build : { Build::application, Build::plugin })
    {
        EditorFixture f (build);
        auto& panel = *f.editor->getPanel();
        auto& p = f.fixture.processor();
        f.fixture.chain ({ degreeSlot (0) });
        p.undoTick();
        p.undoTick();
        f.fixture.chain ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) });
        p.undoTick();
        p.undoTick();

        EXPECT_TRUE (panel.keyPressed (press ('z', ctrl, 0x1a)));
        EXPECT_EQ (f.fixture.chainCopy().count, 1) << testsupport::buildName (build);
        EXPECT_TRUE (panel.keyPressed (press ('y', ctrl, 0x19)));
        EXPECT_EQ (f.fixture.chainCopy().count, 3) << testsupport::buildName (build);
        EXPECT_TRUE (panel.keyPressed (press (0x44f, ctrl))); // я
        EXPECT_EQ (f.fixture.chainCopy().count, 1) << testsupport::buildName (build);
        EXPECT_TRUE (panel.keyPressed (press ('Z', ctrl | shift, 0x1a)));
        EXPECT_EQ (f.fixture.chainCopy().count, 3) << testsupport::buildName (build);
    }
}

TEST (PanelShortcuts, XAndZMoveTheOctaveAndSpacePlays)
{
    EditorFixture f (Build::application);
    auto& panel = *f.editor->getPanel();
    for (int i = 0; i < 5; ++i)
        panel.keyPressed (press ('x'));
    EXPECT_EQ (panel.keyboardOctave, 3);
    for (int i = 0; i < 7; ++i)
        panel.keyPressed (press (0x42f, shift)); // Я
    EXPECT_EQ (panel.keyboardOctave, -3);

    EXPECT_TRUE (panel.keyPressed (press (' ')));
    testsupport::pumpMessages (50);
    EXPECT_TRUE (f.fixture->ownPlaying.load()) << "Space clicks the play button";
}

//==============================================================================
// Card headers

namespace
{
juce::MouseEvent releaseAt (MainPanel& panel, juce::Point<int> at, bool dragged)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto now = juce::Time::getCurrentTime();
    const auto position = at.toFloat();
    return juce::MouseEvent (source, position, {}, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &panel, &panel, now, position, now, 1, dragged);
}

struct HeaderCase
{
    const char* name;
    Build build;
    juce::Rectangle<int> MainPanel::*card;
    int dx, dy;
    bool dragged;
    int bit; // 0: nothing folds
};

const HeaderCase headerCases[] = {
    { "SoundHeader", Build::application, &MainPanel::soundArea, 10, 10, false, 1 },
    { "DrumsHeaderAtItsCorner", Build::application, &MainPanel::drumsArea, 0, 0, false, 2 },
    { "DrumsHeaderAtTheStripsLastPixel", Build::application, &MainPanel::drumsArea, 299, 39, false, 2 },
    { "DrumsCardThreeHundredRight", Build::application, &MainPanel::drumsArea, 300, 10, false, 0 },
    { "DrumsCardBelowItsHeader", Build::application, &MainPanel::drumsArea, 10, 40, false, 0 },
    { "MelodyHeader", Build::plugin, &MainPanel::melodyArea, 150, 20, false, 4 },
    { "KeyboardHeader", Build::plugin, &MainPanel::keyboardArea, 100, 5, false, 8 },
    { "ADragEndingOnAHeader", Build::application, &MainPanel::keyboardArea, 100, 5, true, 0 },
};

class CardHeaders : public ::testing::TestWithParam<HeaderCase>
{
};

INSTANTIATE_TEST_SUITE_P (Clicks, CardHeaders, ::testing::ValuesIn (headerCases),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace

TEST_P (CardHeaders, AClickOnAHeaderFoldsItsCardAndStoresIt)
{
    const auto& c = GetParam();
    prefs::setAndSave ("folded", 0);
    EditorFixture f (c.build);
    auto& panel = *f.editor->getPanel();
    const auto card = panel.*(c.card);
    ASSERT_FALSE (card.isEmpty());

    panel.mouseUp (releaseAt (panel, card.getTopLeft() + juce::Point<int> (c.dx, c.dy), c.dragged));
    EXPECT_EQ (panel.folded, c.bit);
    EXPECT_EQ (prefs::reload().getIntValue ("folded", -1), c.bit);
    if (c.bit != 0)
        EXPECT_EQ ((panel.*(c.card)).getHeight(), 40) << "the folded card keeps its caption bar";

    // A second click opens it again.
    panel.mouseUp (releaseAt (panel, (panel.*(c.card)).getTopLeft() + juce::Point<int> (c.dx, c.dy), c.dragged));
    EXPECT_EQ (panel.folded, 0);
}

TEST (CardHeaders, FoldingTheDrumsHidesTheirControlsAndThePluginHasNoDrumsHeader)
{
    prefs::setAndSave ("folded", 0);
    {
        EditorFixture f (Build::application);
        auto& panel = *f.editor->getPanel();
        ASSERT_TRUE (panel.drumStyleBox.isVisible());
        panel.mouseUp (releaseAt (panel, panel.drumsArea.getTopLeft() + juce::Point<int> (20, 20), false));
        EXPECT_FALSE (panel.drumStyleBox.isVisible());
        EXPECT_EQ (panel.foldBitAt (panel.drumsArea.getTopLeft() + juce::Point<int> (20, 20)), 2);
    }
    prefs::setAndSave ("folded", 0);
    EditorFixture f (Build::plugin);
    auto& panel = *f.editor->getPanel();
    ASSERT_EQ (panel.drumsArea, juce::Rectangle<int>());
    EXPECT_EQ (panel.foldBitAt ({ 5, 5 }), 0) << "a card that is not there has no header";
}

//==============================================================================
// The real keyboard, in a window of its own

namespace
{
using testsupport::xdotool;

// Waits until the audio thread's queue holds something, then returns what it holds.
Lines waitForLiveMidi (TonvexProcessor& p)
{
    Lines seen;
    hostedtest::waitUntil ([&p, &seen]
                           {
                               for (auto& line : drainLiveMidi (p))
                                   seen.push_back (line);
                               return !seen.empty(); },
                           3.0);
    testsupport::pumpMessages (100); // anything that would follow
    for (auto& line : drainLiveMidi (p))
        seen.push_back (line);
    return seen;
}
} // namespace

TEST (ComputerKeyboardInAWindow, HeldKeysPlayTheirNotesAndReleasesEndThem)
{
    if (const char* missing = testsupport::missingForRealInput())
        GTEST_SKIP() << missing;
    testsupport::DisplayLock lock;
    prefs::setAndSave ("guideSeen", true); // the first-run tour would take the keys
    TonvexProcessor::claimMissingSamplesAlert (false); // so would the alert about a missing samples pack
    EditorFixture f (Build::application);
    testsupport::showAsWindow (*f.editor, { 10, 10 });
    auto& panel = *f.editor->getPanel();
    auto& p = f.fixture.processor();
    // A click on the header's empty middle gives the window the server's focus and the panel the keys.
    const auto spot = panel.localPointToGlobal (juce::Point<int> (700, 30));
    testsupport::sendToWindow (*f.editor, "mousemove " + testsupport::xdotoolPoint (spot) + " click 1", 300);
    ASSERT_TRUE (panel.hasKeyboardFocus (true));
    drainLiveMidi (p);

    xdotool ("keydown a");
    EXPECT_EQ (waitForLiveMidi (p), (Lines { "on 60 100" })) << "holding a at octave 0";
    xdotool ("keyup a");
    EXPECT_EQ (waitForLiveMidi (p), (Lines { "off 60 0" }));

    // The same key on a Russian layout, which has no Latin letters at all.
    if (std::system ("setxkbmap ru >/dev/null 2>&1") == 0)
    {
        testsupport::pumpMessages (300);
        xdotool ("keydown Cyrillic_ef");
        EXPECT_EQ (waitForLiveMidi (p), (Lines { "on 60 100" })) << "ф";
        xdotool ("keyup Cyrillic_ef");
        EXPECT_EQ (waitForLiveMidi (p), (Lines { "off 60 0" }));
        std::system ("setxkbmap us >/dev/null 2>&1");
        testsupport::pumpMessages (300);
    }
    else
    {
        ADD_FAILURE() << "needs setxkbmap to switch the layout";
    }

    xdotool ("key x");
    EXPECT_TRUE (hostedtest::waitUntil ([&panel]
                                        { return panel.keyboardOctave == 1; },
                                        3.0));
    xdotool ("keydown semicolon");
    EXPECT_EQ (waitForLiveMidi (p), (Lines { "on 88 100" })) << "; an octave up";
    xdotool ("keyup semicolon");
    EXPECT_EQ (waitForLiveMidi (p), (Lines { "off 88 0" }));

    xdotool ("key space");
    EXPECT_TRUE (hostedtest::waitUntil ([&p]
                                        { return p.ownPlaying.load(); },
                                        3.0))
        << "Space plays";

    ShortcutRecorder recorder;
    recorder.installOn (panel);
    xdotool ("key ctrl+s");
    EXPECT_TRUE (hostedtest::waitUntil ([&recorder]
                                        { return !recorder.calls.empty(); },
                                        3.0));
    EXPECT_EQ (recorder.calls, std::vector<juce::String> { "save preset" });

    p.ownPlaying = false;
    f.editor->removeFromDesktop();
    testsupport::pumpMessages (50);
}

namespace
{
// The application's editor as a window whose panel has the keyboard, the queue to the audio thread
// drained.
struct KeyboardWindow
{
    KeyboardWindow()
    {
        prefs::setAndSave ("guideSeen", true); // the first-run tour would take the keys
        TonvexProcessor::claimMissingSamplesAlert (false); // so would the alert about a missing samples pack
        testsupport::showAsWindow (*f.editor, { 10, 10 });
        // A click on the header's empty middle gives the window the server's focus and the panel the keys.
        const auto spot = panel().localPointToGlobal (juce::Point<int> (700, 30));
        testsupport::sendToWindow (*f.editor, "mousemove " + testsupport::xdotoolPoint (spot) + " click 1", 300);
        drainLiveMidi (processor());
    }

    ~KeyboardWindow()
    {
        processor().ownPlaying = false;
        f.editor->removeFromDesktop();
        testsupport::pumpMessages (50);
    }

    MainPanel& panel() { return *f.editor->getPanel(); }
    TonvexProcessor& processor() { return f.fixture.processor(); }

    EditorFixture f { Build::application };
};

// Runs the message loop for a few of the panel's ticks and returns what reached the audio thread's queue.
Lines liveMidiAfterTicks (TonvexProcessor& p)
{
    testsupport::pumpMessages (300);
    return drainLiveMidi (p);
}
} // namespace

// The framework reads a key symbol that is on no key of the layout (here every Cyrillic letter) as key
// code 0; with that code's bit set, every playing key latched on as held and the panel's tick kept
// them so. Here code 0 always reads as down.
TEST (ComputerKeyboardInAWindow, KeyCodeZeroReadingDownHoldsNoKey)
{
    if (const char* missing = testsupport::missingForRealInput())
        GTEST_SKIP() << missing;
    testsupport::DisplayLock lock;
    std::system ("setxkbmap us >/dev/null 2>&1");
    KeyboardWindow w;
    ASSERT_TRUE (w.panel().hasKeyboardFocus (true));
    auto& p = w.processor();
    w.panel().keyboardState = { [] (int symbol)
                                { return keyCodeOnLayout (symbol); },
                                [] (int symbol)
                                { return keyCodeOnLayout (symbol) == 0 || juce::KeyPress::isKeyCurrentlyDown (symbol); } };
    ASSERT_NE (keyCodeOnLayout ('a'), 0) << "the display's layout has no a";
    ASSERT_EQ (keyCodeOnLayout (keyStateCodes (0x444).back()), 0) << "the display's layout has Cyrillic letters";

    xdotool ("keydown a");
    EXPECT_EQ (waitForLiveMidi (p), (Lines { "on 60 100" })) << "only a is held";
    EXPECT_TRUE (liveMidiAfterTicks (p).empty()) << "the panel's tick adds no key";
    xdotool ("keyup a");
    EXPECT_EQ (waitForLiveMidi (p), (Lines { "off 60 0" }));
    EXPECT_TRUE (liveMidiAfterTicks (p).empty());
    EXPECT_TRUE (w.panel().heldKeyNotes.empty());
}

// A key held when another window takes the focus sends its release there: its note ends when the
// focus goes, not when the key is let go.
TEST (ComputerKeyboardInAWindow, AKeyHeldWhenTheWindowLosesTheFocusEnds)
{
    if (const char* missing = testsupport::missingForRealInput())
        GTEST_SKIP() << missing;
    testsupport::DisplayLock lock;
    KeyboardWindow w;
    ASSERT_TRUE (w.panel().hasKeyboardFocus (true));
    auto& p = w.processor();

    xdotool ("keydown d");
    EXPECT_EQ (waitForLiveMidi (p), (Lines { "on 64 100" }));

    juce::Component other;
    other.setSize (200, 100);
    other.setWantsKeyboardFocus (true);
    testsupport::showAsWindow (other, { 700, 500 });
    other.grabKeyboardFocus();
    xdotool (testsupport::focusCommand (other));
    EXPECT_EQ (waitForLiveMidi (p), (Lines { "off 64 0" })) << "d is still down, in another window";
    EXPECT_FALSE (w.panel().hasKeyboardFocus (true));

    xdotool ("keyup d");
    EXPECT_TRUE (liveMidiAfterTicks (p).empty());
    other.removeFromDesktop();
}

// Keys typed into the tempo's box are the box's: Ctrl+A selects its text, letters and shortcuts play
// and start nothing, and the typed tempo is taken.
TEST (ComputerKeyboardInAWindow, KeysTypedIntoTheTempoBoxGoToItAlone)
{
    if (const char* missing = testsupport::missingForRealInput())
        GTEST_SKIP() << missing;
    testsupport::DisplayLock lock;
    KeyboardWindow w;
    auto& panel = w.panel();
    auto& p = w.processor();
    ShortcutRecorder recorder;
    recorder.installOn (panel);

    // The value box sits at the slider's left.
    const auto box = panel.tempoSlider.getScreenBounds().withWidth (40).getCentre();
    testsupport::sendToWindow (*w.f.editor, "mousemove " + testsupport::xdotoolPoint (box) + " click 1", 300, []
                               { return MainPanel::textFieldHasFocus(); });
    ASSERT_TRUE (MainPanel::textFieldHasFocus()) << "a click on the box edits it";

    xdotool ("key ctrl+a");
    testsupport::pumpMessages (200);
    xdotool ("keydown a keyup a key ctrl+s key ctrl+e key ctrl+a type 96");
    testsupport::pumpMessages (200);
    xdotool ("key Return");
    EXPECT_TRUE (hostedtest::waitUntil ([&p]
                                        { return std::abs (p.parameters.getRawParameterValue (params::id::tempo)->load() - 96.0f) < 0.01f; },
                                        3.0))
        << "the typed tempo";
    EXPECT_TRUE (liveMidiAfterTicks (p).empty()) << "no key played a note";
    EXPECT_TRUE (recorder.calls.empty()) << "no shortcut ran";
    EXPECT_TRUE (panel.heldKeyNotes.empty());

    // The box closed: the keys play again.
    EXPECT_FALSE (MainPanel::textFieldHasFocus());
    xdotool ("keydown a");
    EXPECT_EQ (waitForLiveMidi (p), (Lines { "on 60 100" }));
    xdotool ("keyup a");
    EXPECT_EQ (waitForLiveMidi (p), (Lines { "off 60 0" }));
}

TEST (WindowSizeMenuInAWindow, TheSizeButtonsMenuSizesTheWindow)
{
    if (const char* missing = testsupport::missingForRealInput())
        GTEST_SKIP() << missing;
    testsupport::DisplayLock lock;
    prefs::setAndSave ("guideSeen", true);
    EditorFixture f;
    testsupport::showAsWindow (*f.editor, { 10, 10 });
    auto& panel = *f.editor->getPanel();

    const int before = juce::Desktop::getInstance().getNumComponents();
    const auto centre = panel.sizeButton.getScreenBounds().getCentre();
    xdotool (testsupport::focusCommand (*f.editor) + "mousemove " + testsupport::xdotoolPoint (centre) + " click 1");
    ASSERT_TRUE (hostedtest::waitUntil ([before]
                                        { return juce::Desktop::getInstance().getNumComponents() > before; },
                                        3.0))
        << "the menu window";

    // Past the heading: the fitting item, then 50%.
    xdotool ("key Down key Down key Return");
    EXPECT_TRUE (hostedtest::waitUntil ([&f]
                                        { return std::abs (f.fixture->uiScale - 0.5f) < 1.0e-6f; },
                                        3.0));
    EXPECT_EQ (f.editor->getWidth(), 840);

    juce::PopupMenu::dismissAllActiveMenus();
    f.editor->removeFromDesktop();
    testsupport::pumpMessages (50);
}
} // namespace panelkeystests
