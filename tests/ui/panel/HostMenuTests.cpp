/*
 * Checks the menu that picks a hosted instrument and the scan that fills it. The table cases turn
 * plain text into plug-in descriptions, build the menu from them and compare it line by line. The
 * scan tests start a scan on a panel, wait until its hostScan is null again, then read the
 * blacklist, the plug-in list on disk and the pedal file. Lines left in the pedal file are
 * blacklisted by the next scan, so a scan must remove it on its way out. The last test loads the
 * Piano a scan found and measures its output.
 */
#include "tests/processor/HostedTestSupport.h"
#include "tests/processor/RenderHarness.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "processor/HostedSlot.h"
#include "ui/panel/HostMenu.h"
#include "ui/panel/HostScan.h"

#include <gtest/gtest.h>

namespace hostmenutests
{
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
// What a scan found, kept as plain text: the case tables outlive main(), where the framework's leak
// counter would take its own objects for leaked.
struct Found
{
    const char* maker;
    const char* name;
    const char* format = "LV2";
    bool isInstrument = true;
};

Found effect (const char* maker, const char* name) { return { maker, name, "LV2", false }; }

juce::PluginDescription describe (const Found& f)
{
    juce::PluginDescription d;
    d.name = f.name;
    d.manufacturerName = f.maker;
    d.pluginFormatName = f.format;
    // Made of maker and name alone, so two rows that agree in both describe the same plug-in: the
    // last table case gives "urn:test:mda/Piano" twice and expects one menu line for it.
    d.fileOrIdentifier = "urn:test:" + d.manufacturerName + "/" + d.name;
    d.uniqueId = (int) (d.manufacturerName + d.name).hashCode();
    d.isInstrument = f.isInstrument;
    return d;
}

// The menu as lines: "1 Built-in sounds [x]", "--", "Maker > Name  (LV2)", ...
juce::StringArray menuLines (const chords::MenuModel& menu)
{
    juce::StringArray lines;
    for (const auto& entry : menu)
    {
        // A submenu is flattened one level, with its title repeated before each child, so one
        // without children would leave no line.
        if (entry.kind == chords::MenuEntry::Kind::separator)
            lines.add ("--");
        else if (entry.kind == chords::MenuEntry::Kind::submenu)
            for (const auto& child : entry.children)
                lines.add (entry.text + " > " + juce::String (child.id) + " " + child.text + (child.ticked ? " [x]" : ""));
        else
            lines.add (juce::String (entry.id) + " " + entry.text + (entry.ticked ? " [x]" : ""));
    }
    return lines;
}

struct MenuCase
{
    const char* name;
    std::vector<Found> scanned;
    // Passed to hostMenu as the hosted instrument's name; empty puts the tick on the built-in
    // sounds.
    const char* hosted;
    std::vector<const char*> expected; // "BUILTIN" and "SCAN" stand for the two fixed items' texts
};

void PrintTo (const MenuCase& c, std::ostream* os) { *os << c.name; }

class HostMenuContents : public ::testing::TestWithParam<MenuCase>
{
};

TEST_P (HostMenuContents, OffersTheScannedInstrumentsByMaker)
{
    const auto& c = GetParam();
    const auto builtIn = i18n::translate ("Встроенные звуки");
    const auto scan = i18n::translate ("Найти синтезаторы на этом компьютере…");
    juce::StringArray expected;
    // The fixed items' texts depend on the language in use, so the table holds markers that are
    // swapped for the translated texts here. A plug-in name with either word in capitals would be
    // changed as well.
    for (const auto* line : c.expected)
        expected.add (juce::String (line).replace ("BUILTIN", builtIn).replace ("SCAN", scan));

    juce::Array<juce::PluginDescription> scanned;
    for (const auto& f : c.scanned)
        scanned.add (describe (f));
    // Ids follow the place in the list of entries, not in the menu: acme's Organ is entry 0 and
    // gets 100, yet Zeta's 101 and 102 stand above it.
    const auto menu = panel::hostMenu (panel::hostedInstrumentEntries (scanned), c.hosted);
    EXPECT_EQ (menuLines (menu).joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

INSTANTIATE_TEST_SUITE_P (
    Cases, HostMenuContents,
    ::testing::Values (
        MenuCase { "NothingScannedOffersTheBuiltInSoundsTickedAndTheScan", {}, "", { "1 BUILTIN [x]", "--", "2 SCAN" } },
        MenuCase { "WithoutAMakerTheEntryGoesUnderAQuestionMark",
                   { Found { "", "Lonely Synth" } },
                   "",
                   { "1 BUILTIN [x]", "--", "? > 100 Lonely Synth  (LV2)", "--", "2 SCAN" } },
        MenuCase { "UpperCaseMakersComeBeforeLowerCaseOnesAndNumbersCountByValue",
                   { Found { "acme", "Organ" }, Found { "Zeta", "Pad 10" }, Found { "Zeta", "Pad 2", "VST3" } },
                   "",
                   { "1 BUILTIN [x]", "--", "Zeta > 101 Pad 2  (VST3)", "Zeta > 102 Pad 10  (LV2)", "acme > 100 Organ  (LV2)", "--", "2 SCAN" } },
        MenuCase { "OurOwnPluginsInAnyCaseAndEffectsAreNotOffered",
                   { Found { "Quellory", "Quellory MIDI" }, Found { "Other", "my QUELLORY copy" }, effect ("fx", "Delay"),
                     Found { "mda", "Piano" } },
                   "",
                   { "1 BUILTIN [x]", "--", "mda > 100 Piano  (LV2)", "--", "2 SCAN" } },
        MenuCase { "TheHostedInstrumentIsTickedInPlaceOfTheBuiltInSounds",
                   { Found { "mda", "Piano" }, Found { "mda", "EPiano" }, Found { "mda", "Piano" } },
                   "Piano",
                   { "1 BUILTIN", "--", "mda > 100 EPiano  (LV2)", "mda > 101 Piano  (LV2) [x]", "--", "2 SCAN" } }),
    [] (const auto& info)
    { return std::string (info.param.name); });

//==============================================================================
// The scan

juce::String pluginListText()
{
    // Read from disk on each call, so a test sees what the scan saved, not what the panel holds in
    // memory.
    return pluginhost::pluginListFile().loadFileAsString();
}

// A worker that misbehaves the way a plug-in can while it is read.
juce::StringArray shellWorker (const juce::String& script)
{
    // With -c, the word after the script becomes $0. Without "worker" there, the first argument
    // the scan appends would be taken for $0, and the half-written case, which writes to $4, would
    // hit the wrong one.
    return { "/bin/sh", "-c", script, "worker" };
}

// The scan goes on after startHostScan returns, and the panel drops hostScan at its end, so that
// pointer is the signal waited for. False means that time ran out.
bool runScan (panel::MainPanel& panel, const panel::HostScanSettings& settings, double seconds = 60.0)
{
    panel.startHostScan (settings);
    return hostedtest::waitUntil ([&panel]
                                  { return panel.hostScan == nullptr; },
                                  seconds);
}

// As the include filter it keeps other plug-ins installed on the machine out of the scan, and so
// off the blacklist.
bool onlyThePiano (const juce::String& format, const juce::String& id) { return format == "LV2" && id == hostedtest::pianoUri; }

struct MisbehavingWorker
{
    const char* name;
    const char* script;
};

void PrintTo (const MisbehavingWorker& c, std::ostream* os) { *os << c.name; }

class HostScanMend : public ::testing::TestWithParam<MisbehavingWorker>
{
};

TEST_P (HostScanMend, APluginThatBringsItsExaminationDownIsBlacklistedAndTheScanFinishes)
{
    ASSERT_TRUE (hostedtest::mdaInstalled()) << "the set-up script installs mda-lv2";
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();

    panel::HostScanSettings settings;
    settings.worker = shellWorker (GetParam().script);
    // The Hangs worker sleeps 60 s while the whole scan must take under 10 s, so the test passes
    // only if the scan gives up on the worker, for which it has this limit of 1.5 s.
    settings.timeLimitMs = 1500;
    settings.include = onlyThePiano;
    const auto started = juce::Time::getMillisecondCounter();
    // The menu opens again at the end: without a display it is never shown, which is all the same here.
    ASSERT_TRUE (runScan (panel, settings, 20.0));
    juce::PopupMenu::dismissAllActiveMenus();
    // Unsigned subtraction keeps the elapsed time right even if the millisecond counter wraps
    // round in between.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 10000u);

    EXPECT_TRUE (panel.processor.hostSlot.knownPlugins().getBlacklistedFiles().contains (hostedtest::pianoUri));
    EXPECT_TRUE (pluginListText().contains ("<BLACKLISTED id=\"http://drobilla.net/plugins/mda/Piano\"/>")) << pluginListText();
    EXPECT_FALSE (pluginhost::pluginScanPedalFile().exists());

    // The next scan does not try it again.
    panel::HostScanSettings again = settings;
    // This worker's only act is to leave a file in the home directory, so no file means that it
    // was not run for the blacklisted plug-in.
    again.worker = shellWorker ("touch \"$HOME/tried\"");
    ASSERT_TRUE (runScan (panel, again, 20.0));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_FALSE (juce::File ("~/tried").exists());
}

INSTANTIATE_TEST_SUITE_P (Workers, HostScanMend,
                          ::testing::Values (MisbehavingWorker { "Crashes", "kill -SEGV $$" },
                                             MisbehavingWorker { "Hangs", "sleep 60" },
                                             MisbehavingWorker { "EndsWithoutAResult", "exit 0" },
                                             MisbehavingWorker { "LeavesAHalfWrittenResult", "printf '<EXAMINED><PLUGIN name=' > \"$4\"" }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST (HostScan, APedalLeftByACrashBlacklistsItsLinesAndIsDeleted)
{
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    const auto pedal = pluginhost::pluginScanPedalFile();
    // One identifier a line. The blank line must not turn into an entry: the blacklist is compared
    // below as a whole and has to hold just the two names, in this order.
    ASSERT_TRUE (pedal.replaceWithText ("urn:test:first\n\nurn:test:second\n"));

    panel::HostScanSettings settings;
    // Nothing is let through for examination, so whatever is blacklisted afterwards came from the
    // pedal.
    settings.include = [] (const juce::String&, const juce::String&)
    { return false; };
    ASSERT_TRUE (runScan (panel, settings));
    juce::PopupMenu::dismissAllActiveMenus();

    const auto& blacklisted = panel.processor.hostSlot.knownPlugins().getBlacklistedFiles();
    EXPECT_EQ (blacklisted.joinIntoString (" "), "urn:test:first urn:test:second");
    EXPECT_FALSE (pedal.exists());
    EXPECT_TRUE (pluginListText().contains ("urn:test:second"));
}

TEST (HostScan, ProgressShowsOnTheInstrumentButtonWhileTheMenuStaysShut)
{
    ASSERT_TRUE (hostedtest::mdaInstalled());
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    panel::HostScanSettings settings;
    settings.worker = shellWorker ("sleep 60");
    // Worker and limit both last a minute, far beyond the test, so the scan is still under way in
    // the checks below. It is started directly because runScan would wait for its end.
    settings.timeLimitMs = 60000;
    settings.include = onlyThePiano;
    panel.startHostScan (settings);
    ASSERT_NE (panel.hostScan, nullptr);
    // The label has to change before startHostScan returns: the test pumps no messages between the
    // call and this check.
    EXPECT_TRUE (panel.instrumentButton.getButtonText().startsWith (i18n::translate ("Ищу плагины…") + " 0%"))
        << panel.instrumentButton.getButtonText();
    const int windows = juce::Desktop::getInstance().getNumComponents();
    panel.showHostMenu(); // does nothing while a scan runs
    testsupport::pumpMessages (50);
    EXPECT_LE (juce::Desktop::getInstance().getNumComponents(), windows) << "a menu window opened";

    // Going away mid-scan leaves no child running and blames no plug-in.
    testsupport::pumpMessages (100);
    f.editor.reset();
    // A pedal left here would put the Piano on the blacklist at the next scan, although only the
    // editor was closed.
    EXPECT_FALSE (pluginhost::pluginScanPedalFile().exists());
}

//==============================================================================
// The real thing: Debian's mda Piano found by a scan in a child process, chosen from the menu's
// entries, and heard.

TEST (HostMenuInAWindow, ScanFindsThePianoAndChoosingItPlaysTheChords)
{
    ASSERT_TRUE (hostedtest::mdaInstalled()) << "the set-up script installs mda-lv2";
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs a display";
    EditorFixture f (ProcessorFixture::Build::application);
    auto& processor = f.fixture.processor();
    processor.prepareToPlay (48000.0, 512);
    auto& panel = *f.editor->getPanel();
    panel.setVisible (true);

    panel::HostScanSettings settings;
    settings.include = onlyThePiano;
    ASSERT_TRUE (runScan (panel, settings, 60.0));
    juce::PopupMenu::dismissAllActiveMenus(); // the end of the scan opened the menu again
    EXPECT_TRUE (pluginListText().contains ("file=\"http://drobilla.net/plugins/mda/Piano\"")) << pluginListText();

    const auto entries = panel::hostedInstrumentEntries (processor.hostSlot.knownPlugins().getTypes());
    // Stays 0 if the Piano is not among the entries; their ids start at hostFirstEntryItem, so 0
    // can't be mistaken for one.
    int pianoItem = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].fileOrIdentifier == hostedtest::pianoUri)
            pianoItem = panel::hostFirstEntryItem + (int) i;
    ASSERT_NE (pianoItem, 0);
    ASSERT_NE (chords::findMenuItem (panel::hostMenu (entries, {}), pianoItem), nullptr);

    // The id is only hostFirstEntryItem plus a position, so applyHostChoice needs the same list
    // the id was worked out from. Loading may still be going on when it returns, hence the wait.
    panel.applyHostChoice (pianoItem, entries);
    ASSERT_TRUE (hostedtest::waitUntil ([&]
                                        { return processor.hostSlot.isLoaded(); }));
    hostedtest::settle (100);
    EXPECT_TRUE (panel.instrumentButton.getButtonText().contains ("Piano")) << panel.instrumentButton.getButtonText();
    EXPECT_TRUE (panel.hostWindowButton.isVisible());
    EXPECT_FALSE (panel.chordSoundBox.isEnabled());

    processor.outputPeak = 0.0f;
    rendertest::RenderHarness h (processor);
    h.note (1, 60, 100, 0.05, 0.3);
    h.note (1, 64, 100, 0.05, 0.3);
    // 24000 samples at 48000 Hz are half a second, in blocks of the 512 samples announced to
    // prepareToPlay.
    h.render (24000, 512);
    // 1.0e-3 is 60 dB below full scale, so even a quiet sound passes while silence fails.
    EXPECT_GT (processor.outputPeak.load(), 1.0e-3f);

    // Back to the built-in sounds: the window button goes.
    panel.applyHostChoice (panel::hostBuiltInItem, entries);
    // There is no wait on the way back: the unloading, the hidden button and the closed window
    // must be done when applyHostChoice returns.
    EXPECT_FALSE (processor.hostSlot.isLoaded());
    EXPECT_FALSE (panel.hostWindowButton.isVisible());
    EXPECT_EQ (panel.hostWindow, nullptr);
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
}
} // namespace
} // namespace hostmenutests
