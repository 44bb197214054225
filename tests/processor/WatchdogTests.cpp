/*
 * Checks the watchdog's helpers with made-up values and no open audio or MIDI device: reading a
 * number from text, finding MIDI inputs that would feed sent notes back, deciding when silence
 * deserves a warning, and writing the audio log. The first three run from case tables whose name
 * field becomes the end of the test's name. The log test expects its own first line at the top of
 * the file and an exact number of lines, so another test that appends to the same log earlier in
 * the run could break it.
 */
#include "processor/Folders.h"
#include "processor/Watchdog.h"
#include "tests/processor/RenderHarness.h"

#include <gtest/gtest.h>

#include <thread>

namespace watchdogtests
{
namespace
{
// The name goes into the GoogleTest name, so it must be unique within its table and hold only
// letters and digits.
struct IntegerCase
{
    const char* name;
    const char* text;
    int expected;
};

class QuitAfterValue : public ::testing::TestWithParam<IntegerCase>
{
};

// Leading spaces and one sign are accepted, and reading stops at the first character that is not a
// digit. Without any digit the result is 0, so "soon" and "0" cannot be told apart.
TEST_P (QuitAfterValue, IsTheLeadingDecimalInteger)
{
    EXPECT_EQ (watchdog::leadingInteger (GetParam().text), GetParam().expected);
}

// "2.9" gives 2 because reading stops at the point and nothing is rounded. "99999999999" does not
// fit an int and is held at the largest one, 2147483647, instead of wrapping.
INSTANTIATE_TEST_SUITE_P (Texts, QuitAfterValue,
                          ::testing::Values (IntegerCase { "Plain", "5", 5 }, IntegerCase { "SpacesAndPlus", "  +7", 7 },
                                             IntegerCase { "TrailingText", "12 seconds", 12 }, IntegerCase { "Fraction", "2.9", 2 },
                                             IntegerCase { "Negative", "-3", -3 }, IntegerCase { "Zero", "0", 0 },
                                             IntegerCase { "Text", "soon", 0 }, IntegerCase { "Empty", "", 0 },
                                             IntegerCase { "SignAlone", "-", 0 }, IntegerCase { "Huge", "99999999999", 2147483647 }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

//==============================================================================
juce::MidiDeviceInfo port (const char* name, const char* id) { return juce::MidiDeviceInfo (name, id); }

// sentTo holds output identifiers and expectedOff input identifiers; the names inside the port
// entries are what links the two.
struct LoopCase
{
    const char* name;
    juce::Array<juce::MidiDeviceInfo> inputs;
    // Plain text, not the framework's string lists: the case table outlives main(), where the
    // framework's leak counter would take them for leaked.
    std::vector<const char*> sentTo;
    std::vector<const char*> expectedOff;
};

// Builds the framework's list inside the running test, so it is destroyed before the leak counter
// looks.
juce::StringArray listOf (const std::vector<const char*>& texts)
{
    juce::StringArray list;
    for (const auto* text : texts)
        list.add (text);
    return list;
}

class MidiLoopGuard : public ::testing::TestWithParam<LoopCase>
{
};

TEST_P (MidiLoopGuard, SwitchesOffOnlyInputsThatWouldBringSentNotesBack)
{
    // An output and the input at its other end have different identifiers but the same name.
    // "out-synth" is therefore looked up here, gives "Synth Port", and the input of that name,
    // "in-synth", is switched off.
    const juce::Array<juce::MidiDeviceInfo> outputs { port ("Synth Port", "out-synth"), port ("Thru", "out-thru"),
                                                      port ("Quellory MIDI out", "out-own") };
    const auto& c = GetParam();
    EXPECT_EQ (watchdog::loopInputs (outputs, listOf (c.sentTo), c.inputs).joinIntoString (","), listOf (c.expectedOff).joinIntoString (","));
}

// A partner input needs the whole name to match: "My Synth Port 2" stays on although it contains
// "Synth Port". Our own port is off even with an empty sentTo, and its test is case-sensitive.
INSTANTIATE_TEST_SUITE_P (
    Inputs, MidiLoopGuard,
    ::testing::Values (
        LoopCase { "OurOwnPortIsOffWhateverWeSendTo", { port ("Quellory MIDI out", "in-own"), port ("Keyboard", "in-kb") }, {}, { "in-own" } },
        LoopCase { "TheSameWordInLowerCaseStaysOn", { port ("quellory friend", "in-lower") }, {}, {} },
        LoopCase { "TheOtherEndOfAPartsOutputIsOff", { port ("Synth Port", "in-synth"), port ("Thru", "in-thru") }, { "out-synth" }, { "in-synth" } },
        LoopCase { "ANameThatOnlyContainsTheOutputsNameStaysOn", { port ("My Synth Port 2", "in-other") }, { "out-synth" }, {} },
        LoopCase { "TheDefaultOutputCountsLikeAPartsOutput", { port ("Thru", "in-thru") }, { "out-thru" }, { "in-thru" } },
        LoopCase { "AnOutputWeDoNotSendToLeavesItsInputOn", { port ("Thru", "in-thru") }, { "out-synth" }, {} }),
    [] (const auto& info)
    { return std::string (info.param.name); });

// A plain test may share the fixture's name, because the table's cases run under the suite name
// with the prefix "Inputs/".
TEST (MidiLoopGuard, SendsToTheDefaultOutputAndThePartsDevices)
{
    juce::AudioDeviceManager devices;
    auto p = rendertest::makeProcessor();
    p->midiOutDeviceNames[1] = "bass-device";
    p->midiOutDeviceNames[3] = "drums-device";
    // The device manager was never set up and adds no default output. The parts without a device
    // name are skipped and leave no empty entries between the commas.
    EXPECT_EQ (watchdog::sentToIdentifiers (devices, p.get()).joinIntoString (","), "bass-device,drums-device");
    EXPECT_TRUE (watchdog::sentToIdentifiers (devices, nullptr).isEmpty());
    p->midiOutDeviceNames = {};
}

//==============================================================================
struct SilenceCase
{
    const char* name;
    std::vector<int> running; // per tick: 1 audio ran, 0 it did not
    std::vector<int> warnedAt; // ticks (from 1) that warn
};

class NoAudioWarning : public ::testing::TestWithParam<SilenceCase>
{
};

TEST_P (NoAudioWarning, ComesFromTheThirdSecondOncePerSilence)
{
    // A new watch for each case, since it remembers earlier ticks: how many have passed, and
    // whether the current silence was already reported.
    watchdog::SilenceWatch watch;
    juce::int64 blocks = 0;
    std::vector<int> warned;
    for (size_t i = 0; i < GetParam().running.size(); ++i)
    {
        const bool running = GetParam().running[i] != 0;
        // A tick with audio must also raise the block count; the playing flag by itself does not
        // count as audio.
        if (running)
            blocks += 10;
        if (watch.tick (running, blocks))
            warned.push_back ((int) i + 1);
    }
    EXPECT_EQ (warned, GetParam().warnedAt);
}

// In "StopsAfterRunning" tick 5 warns on the first silent second, because the third second has
// already passed. In "AgainOnlyAfterAudioRan" tick 4 stays quiet after the warning at 3; audio at
// 5 and at 8 and 9 makes new warnings possible at 6 and 10.
INSTANTIATE_TEST_SUITE_P (Ticks, NoAudioWarning,
                          ::testing::Values (SilenceCase { "AudioAlwaysRuns", { 1, 1, 1, 1, 1, 1 }, {} },
                                             SilenceCase { "NeverRuns", { 0, 0, 0, 0, 0, 0 }, { 3 } },
                                             SilenceCase { "StopsAfterRunning", { 1, 1, 1, 1, 0, 0, 0 }, { 5 } },
                                             SilenceCase { "AgainOnlyAfterAudioRan", { 0, 0, 0, 0, 1, 0, 0, 1, 1, 0 }, { 3, 6, 10 } },
                                             SilenceCase { "SilentBeforeTheThirdSecondDoesNotWarn", { 0, 0, 1, 1 }, {} }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });

TEST (NoAudioWarning, APlayingDeviceWhoseBlocksStandStillCountsAsSilent)
{
    watchdog::SilenceWatch watch;
    // The flag says playing throughout, but the count stays at 5, so the third tick warns just as
    // it would for a stopped device.
    EXPECT_FALSE (watch.tick (true, 5));
    EXPECT_FALSE (watch.tick (true, 5));
    EXPECT_TRUE (watch.tick (true, 5));
}

//==============================================================================
TEST (AudioLog, NumbersInGeneralNotationWithAPoint)
{
    // Six significant digits without trailing zeros, so 123456789 is rounded to 1.23457e+08. Very
    // small and very large values switch to an exponent of at least two digits.
    EXPECT_EQ (watchdog::generalNumber (44100.0), "44100");
    EXPECT_EQ (watchdog::generalNumber (0.5), "0.5");
    EXPECT_EQ (watchdog::generalNumber (1.0e-5), "1e-05");
    EXPECT_EQ (watchdog::generalNumber (0.0), "0");
    EXPECT_EQ (watchdog::generalNumber (123456789.0), "1.23457e+08");
    EXPECT_EQ (watchdog::generalNumber ((double) 0.25f), "0.25");
}

TEST (AudioLog, StatusLineWithoutDeviceOrProcessor)
{
    // Blocks and peak are -1 without a processor but 0 with one that has rendered nothing, so the
    // log can tell the two apart. An empty type name leaves two spaces in the line.
    EXPECT_EQ (watchdog::statusLine (4, "", nullptr, nullptr),
               "second 4 | type  | device none | playing no | rate 0 | buffer 0 | outputs 0 | blocks -1 | peak -1");
    auto p = rendertest::makeProcessor();
    EXPECT_EQ (watchdog::statusLine (1, "JACK", nullptr, p.get()),
               "second 1 | type JACK | device none | playing no | rate 0 | buffer 0 | outputs 0 | blocks 0 | peak 0");
}

// The diagnostics thread copies these values under the audio callback lock and makes the line after.
TEST (AudioLog, StatusLineOfCopiedValues)
{
    watchdog::DeviceStatus status;
    status.typeName = "ALSA";
    status.deviceName = "hw:1,0";
    status.playing = true;
    status.sampleRate = 44100.0;
    status.bufferSize = 256;
    status.outputs = 2;
    // Larger than 32 bits can hold, so the count must stay 64 bits wide all the way into the text.
    status.blocks = 1234567890123;
    status.peak = 0.25f;
    EXPECT_EQ (watchdog::statusLine (12, status),
               "second 12 | type ALSA | device hw:1,0 | playing yes | rate 44100 | buffer 256 | outputs 2 | blocks 1234567890123 | peak 0.25");
    EXPECT_EQ (watchdog::statusLine (3, watchdog::readStatus ("JACK", nullptr, nullptr)), watchdog::statusLine (3, "JACK", nullptr, nullptr))
        << "nothing read is the same line as no device";
}

TEST (AudioLog, LinesOfSeveralThreadsStayWholeAndAccumulate)
{
    const auto log = watchdog::audioLogFile();
    EXPECT_EQ (log.getParentDirectory(), folders::logs());
    watchdog::appendAudioLog ("first run");
    std::vector<std::thread> writers;
    // t is captured by value because the loop goes on changing it while the threads run. Four
    // writers with 200 lines each, plus "first run", make the 801 lines expected below.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back ([t]
                              {
                                  for (int i = 0; i < 200; ++i)
                                      watchdog::appendAudioLog ("second " + juce::String (i) + " | writer " + juce::String (t) + " | padding padding padding"); });
    for (auto& w : writers)
        w.join();

    const auto text = log.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("first run\r\n"));
    juce::StringArray lines;
    // Lines end in "\r\n" but are split at "\n", so each keeps its "\r", which the check below
    // includes. The empty piece after the last line end is removed before counting.
    lines.addTokens (text, "\n", {});
    lines.removeEmptyStrings();
    ASSERT_EQ (lines.size(), 801);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_TRUE (lines[i].startsWith ("second ") && lines[i].endsWith ("padding\r")) << lines[i];
}
} // namespace
} // namespace watchdogtests
