/*
 * Checks the settings window from its parts up to a live device: its scale for a screen height,
 * the MIDI output rows against a processor with fake ports, the whole content on a JACK device,
 * and its closing when the application quits. The row tests put the processor in a known state
 * first and build the rows afterwards, because the rows read that state when constructed. The JACK
 * tests stack a private dummy server, a device manager and then the window or panel, and skip when
 * no server answers. Language, environment variables, save dialogs and application devices are
 * process-wide, so tests that change them put them back.
 */
#include "tests/i18n/LanguageGuard.h"
#include "tests/processor/FakeMidiPorts.h"
#include "tests/processor/OfflineTestSupport.h"
#include "tests/support/JackLock.h"
#include "tests/support/Snapshot.h"
#include "tests/support/WaitFor.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "processor/Folders.h"
#include "processor/Parameters.h"
#include "processor/Takes.h"
#include "ui/panel/FileMenu.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/Recording.h"
#include "ui/panel/SettingsWindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace settingswindowtests
{
using namespace panel;
using testsupport::utf8;

namespace
{
// Declared first in a test, so it is destroyed last and the language holds until the components
// are gone. The guard member is constructed before the constructor body stores Russian, so it
// exists before the language changes.
struct RussianTexts
{
    RussianTexts() { i18n::uiLanguage.store (i18n::russian); }
    testsupport::LanguageGuard guard;
};

// Takes the value in the parameter's own units, such as 10 for MIDI channel 10, and converts it
// because setValueNotifyingHost expects 0 to 1. The id must belong to an existing parameter; the
// pointer is used unchecked.
void setPlain (TonvexProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// A JACK server of this test's own on the dummy backend; the framework's JACK device type finds it
// through JACK_DEFAULT_SERVER.
class DummyJack
{
public:
    DummyJack()
    {
        // The process id and a random number keep test processes running side by side from sharing
        // a server name.
        name = "qltake-" + juce::String (getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt());
        // Both variables must be set before any child starts, since children inherit them:
        // jack_wait learns here which server to ask. The second one stops the JACK client library
        // from starting a server by itself.
        setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
        setenv ("JACK_NO_START_SERVER", "1", 1);
        // Returning here leaves running false and lockMissing empty, which the tests turn into a
        // skip. A missing lock returns with its reason filled in, which they report as a failure.
        if (!juce::File ("/usr/bin/jackd").existsAsFile())
            return;
        lockMissing = testsupport::jackLockMissing();
        if (!lockMissing.empty())
            return;
        // Started through a shell that notes the server's process id, so that it can be asked to
        // end: a killed server leaves its entry in JACK's shared registry, which holds only a few.
        pidFile = juce::File::createTempFile (".pid");
        logFile = juce::File::createTempFile (".log");
        // The shell puts jackd in the background, writes its process id from $! and then waits, so
        // the shell lives as long as the server and server.isRunning() answers for both.
        const auto command = "jackd -n " + name + " --no-realtime -d dummy -r 48000 -p 512 >'" + logFile.getFullPathName() + "' 2>&1 & echo $! > '" + pidFile.getFullPathName() + "'; wait";
        server.start (juce::StringArray { "sh", "-c", command }, 0);
        juce::ChildProcess wait;
        // jack_wait gives up by itself after 15 seconds; the 20 second limit around it is longer,
        // so its own exit code normally decides.
        running = wait.start (juce::StringArray { "jack_wait", "-w", "-t", "15" }) && wait.waitForProcessToFinish (20000) && wait.getExitCode() == 0;
    }

    ~DummyJack()
    {
        // An empty or absent file reads as 0. That must not reach kill, where process id 0 means
        // the caller's whole process group.
        const int pid = pidFile.loadFileAsString().trim().getIntValue();
        if (pid > 0)
            ::kill (pid, SIGTERM);
        // Gives the server up to 5 seconds, in steps of 50 ms, to shut down after SIGTERM before
        // the shell is killed.
        for (int waited = 0; server.isRunning() && waited < 5000; waited += 50)
            juce::Thread::sleep (50);
        if (server.isRunning())
            server.kill();
        pidFile.deleteFile();
        logFile.deleteFile();
        unsetenv ("JACK_DEFAULT_SERVER");
        unsetenv ("JACK_NO_START_SERVER");
    }

    juce::String log() const { return logFile.loadFileAsString(); }

    // True once jack_wait has exited with 0, that is, when the server has answered.
    bool running = false;
    juce::String name;
    std::string lockMissing; // not empty: this test may not start a server (tests/support/JackLock.h)

private:
    juce::ChildProcess server;
    juce::File pidFile, logFile;
};

// The application's audio devices on the dummy JACK server. A device that does not open on a server
// that answers is a failure, told with the server's log; no server at all, a reason to skip.
struct JackDevices
{
    // Leaves one of three results: a problem text means failure, no problem and not opened means
    // skip, and opened means the test can go on.
    JackDevices()
    {
        problem = jack.lockMissing;
        if (!jack.running)
            return;
        // No inputs, two outputs, no saved state and no fallback to a default device, so a device
        // found below comes from the JACK choice.
        devices.initialise (0, 2, nullptr, false);
        devices.setCurrentAudioDeviceType ("JACK", true);
        opened = devices.getCurrentAudioDevice() != nullptr;
        if (!opened)
            problem = "the JACK device did not open on the server " + jack.name.toStdString() + ", which answers; its log:\n" + jack.log().toStdString();
    }
    ~JackDevices() { devices.closeAudioDevice(); }

    // Must stay above the device manager: members are destroyed in reverse order, so the devices
    // go while the server still runs.
    DummyJack jack;
    juce::AudioDeviceManager devices;
    bool opened = false;
    std::string problem;
};

// Reads the output to its end before waiting, since a child facing a full pipe would block and not
// exit. Trimming drops the final newline, so "48000\n" compares equal to "48000". A command that
// can't start gives an empty string.
juce::String run (const juce::StringArray& command)
{
    juce::ChildProcess child;
    if (!child.start (command))
        return {};
    auto out = child.readAllProcessOutput();
    child.waitForProcessToFinish (20000);
    return out.trim();
}

// Asks SoX about one property of a sound file: -r is the sample rate, -c the channel count and -D
// the length in seconds.
juce::String soxi (const char* option, const juce::File& f)
{
    return run ({ "soxi", option, f.getFullPathName() });
}
} // namespace

//==============================================================================
struct ScaleCase
{
    const char* name;
    int userAreaHeight, width, height;
};

class SettingsWindowSize : public ::testing::TestWithParam<ScaleCase>
{
};

// The unscaled window is 700 by 658, and both sides are multiplied by one factor and rounded. At a
// height of 1200 the expected size matches a factor of 1.35: 700 becomes 945, and 658 becomes
// 888.3, rounded to 888.
TEST_P (SettingsWindowSize, GrowsWithTheScreenUpToAThirdMore)
{
    const auto& c = GetParam();
    const float scale = AppSettingsContent::scaleFor (c.userAreaHeight);
    EXPECT_EQ (juce::roundToInt (700.0f * scale), c.width);
    EXPECT_EQ (juce::roundToInt (658.0f * scale), c.height);
}

// 748 is the unscaled 658 plus 90, and at 900 the expected 810 again leaves 90 over. A height of
// 600, or 0 when there is no display, stays at the unscaled size instead of shrinking.
INSTANTIATE_TEST_SUITE_P (Screens, SettingsWindowSize,
                          ::testing::Values (ScaleCase { "Small", 600, 700, 658 }, ScaleCase { "JustFits", 748, 700, 658 },
                                             ScaleCase { "Taller", 900, 862, 810 }, ScaleCase { "Tall", 1200, 945, 888 },
                                             ScaleCase { "NoDisplay", 0, 700, 658 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

//==============================================================================
TEST (MidiOutRows, ShowTheProcessorsSettingsWithoutChangingThem)
{
    RussianTexts texts;
    auto p = offlinetest::makeProcessor();
    auto& ports = playtest::useFakePorts (*p);
    ports.addDevices (2);
    setPlain (*p, params::id::midiOut, 2.0f);
    setPlain (*p, params::id::midiChDrums, 10.0f);
    setPlain (*p, params::id::midiOutBass, 0.0f);
    // The devices are opened while both are still listed; the list loses its first entry, "id-1",
    // afterwards.
    p->openMidiDevice (2, "id-2");
    p->openMidiDevice (3, "id-1");
    ports.listedDevices.remove (0); // the drums' device is unplugged

    MidiOutRows rows (*p);
    // Combo box ids start at 1 because JUCE keeps 0 for no selection, so mode value 2 appears as
    // id 3. Channels already start at 1 and use their number as id.
    EXPECT_EQ (rows.modeBox.getSelectedId(), 3);
    EXPECT_EQ (rows.modeBox.getText(), utf8 ("Только MIDI (без своего звука)"));
    EXPECT_TRUE (rows.rows[0].toggle.getToggleState());
    EXPECT_FALSE (rows.rows[1].toggle.getToggleState());
    EXPECT_EQ (rows.rows[2].deviceBox.getText(), "Synth 2");
    EXPECT_EQ (rows.rows[3].deviceBox.getText(), utf8 ("Не отправлять")) << "a device no longer listed";
    EXPECT_EQ (rows.rows[3].channelBox.getSelectedId(), 10);
    EXPECT_EQ (rows.rows[3].channelBox.getText(), utf8 ("Канал 10"));
    EXPECT_FALSE (rows.noDevices.isVisible());
    // The drums' box shows no device while the processor still holds "id-1". A box that notified
    // during construction would have overwritten that name.
    EXPECT_EQ (p->midiOutDeviceNames[3], "id-1") << "building the window changes nothing";
}

TEST (MidiOutRows, ChoicesGoStraightToTheProcessor)
{
    RussianTexts texts;
    auto p = offlinetest::makeProcessor();
    auto& ports = playtest::useFakePorts (*p);
    ports.addDevices (2);
    p->openMidiDevice (0, "id-1");
    MidiOutRows rows (*p);

    // Synchronous notification runs the handlers before the call returns, so the checks can follow
    // without pumping messages.
    rows.rows[0].deviceBox.setSelectedId (1, juce::sendNotificationSync); // "Не отправлять"
    EXPECT_EQ (p->midiOutDeviceNames[0], "");
    EXPECT_EQ (TonvexProcessor::savedMidiDevice (0), "");
    // Id 1 is the entry for no device, so the listed devices follow from id 2 and "id-2" has id 3.
    rows.rows[1].deviceBox.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_EQ (p->midiOutDeviceNames[1], "id-2");
    rows.rows[2].channelBox.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue (params::id::midiChMelody)->load(), 7.0f);
    rows.modeBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (p->parameters.getRawParameterValue (params::id::midiOut)->load(), 1.0f);
    rows.rows[3].toggle.setToggleState (false, juce::sendNotificationSync);
    // getValue is normalised, so below 0.5 means off; the raw values checked above are in plain
    // units.
    EXPECT_LT (p->parameters.getParameter (params::id::midiOutDrums)->getValue(), 0.5f);
}

TEST (MidiOutRows, WithoutDevicesEachPartOffersOnlyNoDevice)
{
    RussianTexts texts;
    auto p = offlinetest::makeProcessor();
    playtest::useFakePorts (*p);
    MidiOutRows rows (*p);
    for (auto& row : rows.rows)
    {
        EXPECT_EQ (row.deviceBox.getNumItems(), 1);
        EXPECT_EQ (row.deviceBox.getText(), utf8 ("Не отправлять"));
    }
    EXPECT_TRUE (rows.noDevices.isVisible());
    EXPECT_EQ (rows.noDevices.getText(), utf8 ("Нет MIDI-устройств"));
}

//==============================================================================
TEST (SettingsOnJack, TheWindowShowsTheJackDeviceAndTheMidiRows)
{
    RussianTexts texts;
    JackDevices jack;
    // Checked before the skip, so that a device which fails to open on a running server is not
    // passed over as a missing server.
    ASSERT_TRUE (jack.problem.empty()) << jack.problem;
    if (!jack.opened)
        GTEST_SKIP() << "no JACK server could be started here";
    auto p = offlinetest::makeProcessor();
    playtest::useFakePorts (*p).addDevices (3);

    AppSettingsContent content (*p, jack.devices, 1200);
    EXPECT_EQ (content.getWidth(), 945);
    EXPECT_EQ (content.getHeight(), 888);
    EXPECT_EQ (jack.devices.getCurrentAudioDeviceType(), "JACK");
    content.resized();
    // The framework's selector takes the height its controls need, at most what it is given.
    EXPECT_EQ (content.selector.getPosition(), juce::Point<int> (0, 0));
    EXPECT_EQ (content.selector.getWidth(), 700);
    EXPECT_LE (content.selector.getHeight(), 400);
    // The children keep unscaled coordinates although the content is 945 wide: at most 400 for the
    // selector, a gap of 8, then 250 for the rows, together 658.
    EXPECT_EQ (content.rows.getBounds(), juce::Rectangle<int> (0, 408, 700, 250));

    const auto image = testsupport::paintToImage (content, content.getWidth(), content.getHeight());
    testsupport::savePng (image, "settings-window-jack");
    EXPECT_GT (testsupport::countPixelsDifferentFrom (image, juce::Colours::transparentBlack), 10000);
}

TEST (SettingsOnJack, ATakeRecordedFromThePanelOnARunningDeviceIsSavedWhole)
{
    RussianTexts texts;
    JackDevices jack;
    ASSERT_TRUE (jack.problem.empty()) << jack.problem;
    if (!jack.opened)
        GTEST_SKIP() << "no JACK server could be started here";
    auto p = offlinetest::makeProcessor();
    juce::AudioProcessorPlayer player;
    player.setProcessor (p.get());
    jack.devices.addAudioCallback (&player);
    MainPanel panel (*p);

    const auto folder = testsupport::emptyTempFolder ("jack take");
    // Stands in for the file dialog and answers at once with a fixed path, so saving needs no
    // user.
    saveDialogs().chooseFile = [folder] (MainPanel& owner, const juce::String&, const juce::File&, const juce::String&, ChosenFile onChosen)
    { onChosen (owner, folder.getChildFile ("Jack take.wav")); };

    toggleRecording (panel);
    ASSERT_TRUE (p->recordingArmed.load());
    p->pushLiveMidi (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 100));
    testsupport::pumpMessages (2000);
    p->pushLiveMidi (juce::MidiMessage::noteOff (1, 67));
    testsupport::pumpMessages (100);
    toggleRecording (panel);
    // Recording goes on for the tail after the second toggle; the extra 500 ms leaves time to
    // finish and write the files.
    testsupport::pumpMessages (takes::tailMs + 500);
    // The device must stop calling the player before the player lets go of the processor. The
    // dialog functions are reset ahead of the assertions, which could leave the test early.
    jack.devices.removeAudioCallback (&player);
    player.setProcessor (nullptr);
    saveDialogs() = {};

    const auto wav = folder.getChildFile ("Jack take.wav");
    ASSERT_TRUE (wav.existsAsFile());
    EXPECT_EQ (soxi ("-r", wav), "48000");
    EXPECT_EQ (soxi ("-c", wav), "2");
    // About 2.1 seconds pass between the note-on and the second toggle, so a length above 3 shows
    // that the tail was kept.
    const double seconds = soxi ("-D", wav).getDoubleValue();
    EXPECT_GT (seconds, 3.0) << "the take and its tail";
    EXPECT_LT (seconds, 4.5);
    EXPECT_TRUE (folder.getChildFile ("Jack take.mid").existsAsFile());
}

// Quitting with the settings window open: the application closes the open dialogs before the device
// manager goes, so nothing is left watching the freed devices when the framework ends.
TEST (SettingsWindowAtQuit, ClosingTheOpenDialogsBeforeTheDevicesGoLeavesNoneBehindInAWindow)
{
    testsupport::EditorFixture fixture (testsupport::ProcessorFixture::Build::application);
    auto devices = std::make_unique<juce::AudioDeviceManager>();
    setApplicationDevices (devices.get());
    openSettingsWindow (*fixture.editor->getPanel());
    // A SafePointer turns null when its component is deleted, so the later check proves the dialog
    // is destroyed and not merely hidden.
    juce::Component::SafePointer<juce::Component> dialog (juce::ModalComponentManager::getInstance()->getModalComponent (0));
    ASSERT_NE (dialog, nullptr) << "the settings window opened";

    closeOpenDialogs();
    EXPECT_EQ (dialog, nullptr);
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);

    // Cleared before the manager is freed, so the application isn't left holding a dangling
    // pointer.
    setApplicationDevices (nullptr);
    devices.reset();
    // What the framework's end does: an open dialog would be deleted here, after its devices.
    juce::ModalComponentManager::deleteInstance();
}
} // namespace settingswindowtests
