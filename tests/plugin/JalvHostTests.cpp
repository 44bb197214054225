// The built LV2 plug-in in a real host: Debian's jalv on a private JACK server with the dummy
// backend. jack_midiseq plays notes into it, jack_transport rolls the transport and is its timebase
// master, jack_midi_dump or a client of the test's own records what comes out. jalv cannot set the
// plug-in's parameters from its command line, so the settings come from a saved state it loads.
#include "tests/plugin/TransportClient.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/support/JackLock.h"
#include "tests/support/WaitFor.h"

#include "core/Theory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

extern char** environ;

namespace jalvhosttests
{
namespace
{
constexpr int sampleRate = 48000;
constexpr int barSamples = sampleRate * 2; // 4/4 at 120 beats per minute
// JACK's period. A client that misses its cycle loses it; a long period leaves a busy machine
// (tests side by side, a sanitizer build of the plug-in) room to keep up, so the bars keep time.
constexpr int periodSamples = 2048;
// Waits that end as soon as their condition holds: generous, for a machine running many tests.
constexpr int connectTimeoutMs = 30000;
const char* const pluginUri = "https://quellory.app/lv2/midi";

bool onPath (const std::string& tool)
{
    for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File (dir).getChildFile (juce::String (tool)).existsAsFile())
            return true;
    return false;
}

// A child process in a process group of its own, its output in a file, its input a pipe held open
// (jalv reads commands until its input ends). Stopped and reaped by the destructor whatever happens.
class HostProcess
{
public:
    HostProcess() = default;
    HostProcess (const HostProcess&) = delete;
    HostProcess& operator= (const HostProcess&) = delete;
    ~HostProcess() { stop(); }

    bool start (const std::vector<std::string>& args, const std::vector<std::string>& extraEnv, const std::string& outputFile)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e)
        {
            const std::string entry (*e);
            bool replaced = false;
            for (const auto& extra : extraEnv)
                replaced = replaced || entry.compare (0, extra.find ('=') + 1, extra, 0, extra.find ('=') + 1) == 0;
            if (!replaced)
                env.push_back (entry);
        }
        env.insert (env.end(), extraEnv.begin(), extraEnv.end());

        std::vector<char*> argv, envp;
        for (const auto& a : args)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);
        for (const auto& e : env)
            envp.push_back (const_cast<char*> (e.c_str()));
        envp.push_back (nullptr);

        int fds[2];
        if (pipe (fds) != 0)
            return false;
        const int out = open (outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        pid = fork();
        if (pid == 0)
        {
            // Only calls that are safe between fork and exec in a threaded program.
            setpgid (0, 0);
            dup2 (fds[0], 0);
            if (out >= 0)
            {
                dup2 (out, 1);
                dup2 (out, 2);
            }
            close_range (3, ~0U, 0);
            execvpe (argv[0], argv.data(), envp.data());
            _exit (127);
        }
        close (fds[0]);
        if (out >= 0)
            close (out);
        if (pid < 0)
        {
            close (fds[1]);
            return false;
        }
        setpgid (pid, pid); // also here, so that the group exists before anyone signals it
        input = fds[1];
        return true;
    }

    // The exit status, or -1 when it still runs after `timeoutMs`.
    int waitForExit (int timeoutMs)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (pid > 0)
        {
            int status = 0;
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = -1;
                exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
                break;
            }
            if (juce::Time::getMillisecondCounter() > until)
                return -1;
            juce::Thread::sleep (10);
        }
        return exitStatus;
    }

    bool running() { return pid > 0 && waitForExit (0) == -1; }

    void send (const std::string& line)
    {
        if (input >= 0)
            [[maybe_unused]]
            auto written = write (input, line.c_str(), line.size());
    }

    // End of input first (jalv then leaves by itself), then SIGTERM, then SIGKILL; always reaped.
    void stop()
    {
        if (input >= 0)
        {
            close (input);
            input = -1;
        }
        if (pid <= 0)
            return;
        if (waitForExit (1500) != -1)
            return;
        kill (-pid, SIGTERM);
        if (waitForExit (3000) != -1)
            return;
        kill (-pid, SIGKILL);
        waitForExit (60000);
    }

private:
    pid_t pid = -1;
    int input = -1;
    int exitStatus = -1;
};

std::string readFile (const std::string& path)
{
    std::ifstream in (path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct DumpedEvent
{
    long long frame = 0;
    int status = 0, data1 = 0, data2 = 0;

    int channel() const { return (status & 0x0f) + 1; }
    bool isNoteOn() const { return (status & 0xf0) == 0x90 && data2 > 0; }
    bool isNoteOff() const { return (status & 0xf0) == 0x80 || ((status & 0xf0) == 0x90 && data2 == 0); }
};

// The notes still sounding after `events` from the `first` on, by channel and key: a note-on adds
// one, a note-off takes one, an all-notes-off or all-sound-off clears its channel.
std::map<std::pair<int, int>, int> soundingNotes (const std::vector<DumpedEvent>& events, size_t first)
{
    std::map<std::pair<int, int>, int> sounding;
    for (size_t i = first; i < events.size(); ++i)
    {
        const auto& e = events[i];
        const auto key = std::make_pair (e.channel(), e.data1);
        if (e.isNoteOn())
            ++sounding[key];
        else if (e.isNoteOff() && sounding[key] > 0)
            --sounding[key];
        else if ((e.status & 0xf0) == 0xb0 && (e.data1 == 123 || e.data1 == 120))
            for (auto& [k, count] : sounding)
                if (k.first == e.channel())
                    count = 0;
    }
    return sounding;
}

// Lines of jack_midi_dump -a: "  85280: 90 3c 40 note on (channel  0): ...".
std::vector<DumpedEvent> parseDump (const std::string& text)
{
    std::vector<DumpedEvent> events;
    std::istringstream lines (text);
    std::string line;
    while (std::getline (lines, line))
    {
        const auto colon = line.find (':');
        if (colon == std::string::npos)
            continue;
        DumpedEvent e;
        std::istringstream head (line.substr (0, colon));
        if (!(head >> e.frame))
            continue;
        std::istringstream bytes (line.substr (colon + 1));
        std::string b0, b1, b2;
        bytes >> b0 >> b1 >> b2;
        try
        {
            e.status = std::stoi (b0, nullptr, 16);
            e.data1 = b1.empty() ? 0 : std::stoi (b1, nullptr, 16);
            e.data2 = b2.empty() ? 0 : std::stoi (b2, nullptr, 16);
        }
        catch (...)
        {
            continue;
        }
        events.push_back (e);
    }
    return events;
}

// Ports of one client, from jack_lsp -p -t: name, whether it is an input, whether it carries MIDI.
struct JackPort
{
    std::string name;
    bool input = false, midi = false;
};

std::vector<JackPort> parsePorts (const std::string& text, const std::string& client)
{
    std::vector<JackPort> ports;
    std::istringstream lines (text);
    std::string line;
    while (std::getline (lines, line))
    {
        if (!line.empty() && line[0] != '\t' && line[0] != ' ')
        {
            ports.push_back ({ line, false, false });
            continue;
        }
        if (ports.empty())
            continue;
        if (line.find ("properties:") != std::string::npos)
            ports.back().input = line.find ("input") != std::string::npos;
        if (line.find ("midi") != std::string::npos)
            ports.back().midi = true;
    }
    std::vector<JackPort> mine;
    for (const auto& p : ports)
        if (p.name.rfind (client + ":", 0) == 0)
            mine.push_back (p);
    return mine;
}

// The settings the host cannot set: the plug-in's state with a chain of `chords` chords over the
// degrees I, V, vi, IV (D major, A major, B minor, G major), one bar each, in D major; played notes
// snap to the chord tones; chords leave on channel 6, the melody (the played notes) on channel 4,
// the bass on its default channel 2.
std::string stateAsBase64 (int chords)
{
    auto p = playtest::makeProcessor (deliverable::Kind::plugin);
    auto set = [&] (const char* id, float value)
    {
        auto* parameter = p->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    };
    set ("key", 2.0f);
    set ("mode", 0.0f);
    set ("melody", 2.0f);
    set ("midiChChords", 6.0f);
    set ("midiChMelody", 4.0f);
    set ("humanize", 0.0f);
    set ("humanizeVel", 0.0f);
    set ("sync", 1.0f);
    {
        const juce::SpinLock::ScopedLockType lock (p->progressionLock);
        p->progression = playtest::chainOf (chords, 1.0);
    }
    juce::MemoryBlock block;
    p->getStateInformation (block);
    return block.toBase64Encoding().toStdString();
}

void writeStateFolder (const juce::File& folder, int chords)
{
    folder.createDirectory();
    folder.getChildFile ("manifest.ttl")
        .replaceWithText (juce::String ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                        "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n\n"
                                        "<state.ttl>\n\ta pset:Preset ;\n\tlv2:appliesTo <") +
                          pluginUri + "> ;\n\trdfs:seeAlso <state.ttl> .\n");
    folder.getChildFile ("state.ttl")
        .replaceWithText (juce::String ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                                        "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                                        "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                                        "<>\n\ta pset:Preset ;\n\tlv2:appliesTo <") +
                          pluginUri + "> ;\n\tstate:state [\n\t\t<" + pluginUri + ":StateString> \"" + juce::String (stateAsBase64 (chords)) + "\"\n\t] .\n");
}

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    return testsupport::waitFor (condition, timeoutMs, 50);
}

int pitchClassSet (std::initializer_list<int> pcs)
{
    int mask = 0;
    for (int pc : pcs)
        mask |= 1 << pc;
    return mask;
}

// A JACK server of the test's own with jalv hosting the built bundle in a saved state. Tests run side
// by side, each with a server name of its own.
class JalvHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        work = juce::File::createTempFile ("ql-jalv");
        work.createDirectory();
        server = "qltest-" + std::to_string (getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt()).toStdString();
        jackEnv = { "JACK_DEFAULT_SERVER=" + server, "JACK_NO_START_SERVER=1" };
    }

    void TearDown() override
    {
        jalv.stop();
        jackd.stop();
        work.deleteRecursively();
    }

    std::string path (const char* name) const { return work.getChildFile (name).getFullPathName().toStdString(); }

    // A client that cannot open on a server that answers has its reason in the server's log too.
    std::string clientLogs (const char* clientLog) const
    {
        return "\n--- " + std::string (clientLog) + "\n" + readFile (path (clientLog)) + "\n--- the JACK server's log\n" + readFile (path ("jackd.log"));
    }

    // Runs a JACK tool to its end: its exit status, -1 when it did not start or end in time.
    int jack (std::vector<std::string> args, const char* log, int timeoutMs = 10000)
    {
        HostProcess tool;
        if (!tool.start (args, jackEnv, path (log)))
            return -1;
        return tool.waitForExit (timeoutMs);
    }

    // The server with `serverOptions` before its backend, jalv with the plug-in in a state of a chain
    // of `chords` chords; skips when a tool is missing or JACK cannot start at all.
    void startHost (const std::vector<const char*>& tools, int chords, int period, const std::vector<std::string>& serverOptions)
    {
        for (const char* tool : tools)
            if (!onPath (tool))
                GTEST_SKIP() << tool << " is not installed (Debian packages jackd2, jalv)";
        const auto lockMissing = testsupport::jackLockMissing();
        ASSERT_TRUE (lockMissing.empty()) << lockMissing;

        const juce::File bundle (juce::String::fromUTF8 (QL_LV2_BUNDLE));
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        writeStateFolder (work.getChildFile ("state"), chords);

        std::vector<std::string> jackdArgs { "jackd", "-n", server, "--no-realtime" };
        jackdArgs.insert (jackdArgs.end(), serverOptions.begin(), serverOptions.end());
        for (const std::string option : { "-d", "dummy", "-r" })
            jackdArgs.push_back (option);
        jackdArgs.push_back (std::to_string (sampleRate));
        jackdArgs.push_back ("-p");
        jackdArgs.push_back (std::to_string (period));
        ASSERT_TRUE (jackd.start (jackdArgs, jackEnv, path ("jackd.log")));
        if (jack ({ "jack_wait", "-w", "-t", "15" }, "wait.log", 20000) != 0)
            GTEST_SKIP() << "the JACK server did not start: " << readFile (path ("jackd.log"));

        // jalv hosts the bundle; a sanitizer build's runtime must come first in a host without it.
        std::vector<std::string> jalvEnv = jackEnv;
        jalvEnv.push_back ("LV2_PATH=" + bundle.getParentDirectory().getFullPathName().toStdString());
#ifdef QL_ASAN_RUNTIME
        jalvEnv.push_back (std::string ("LD_PRELOAD=") + QL_ASAN_RUNTIME);
        jalvEnv.push_back ("ASAN_OPTIONS=detect_leaks=0");
#endif
        ASSERT_TRUE (jalv.start ({ "jalv", "-x", "-n", "quellory", "-l", path ("state"), pluginUri }, jalvEnv, path ("jalv.log")));

        std::vector<JackPort> plugin;
        const bool jalvUp = waitUntil ([&]
                                       {
            jack ({ "jack_lsp", "-p", "-t" }, "ports.txt");
            plugin = parsePorts (readFile (path ("ports.txt")), "quellory");
            return plugin.size() >= 2 || !jalv.running(); },
                                       30000);
        // The host runs here, so a plug-in that does not come up in it is a fault, not a reason to skip.
        ASSERT_TRUE (jalvUp && jalv.running()) << "jalv did not bring the plug-in up" << clientLogs ("jalv.log");

        for (const auto& port : plugin)
            if (port.midi)
                (port.input ? pluginIn : pluginOut) = port.name;
        ASSERT_FALSE (pluginIn.empty()) << readFile (path ("ports.txt"));
        ASSERT_FALSE (pluginOut.empty()) << readFile (path ("ports.txt"));
    }

    bool started() const { return !IsSkipped() && !HasFatalFailure(); }

    juce::File work;
    std::string server;
    std::vector<std::string> jackEnv;
    HostProcess jackd, jalv;
    std::string pluginIn, pluginOut;
};
} // namespace

TEST_F (JalvHost, PlayedNotesComeBackCorrectedAndTheChainPlaysWithTheTransport)
{
    startHost ({ "jackd", "jalv", "jack_midiseq", "jack_midi_dump", "jack_transport", "jack_lsp", "jack_connect", "jack_wait" },
               2, periodSamples, {});
    if (!started())
        return;

    HostProcess dump, seq, transport;
    ASSERT_TRUE (dump.start ({ "jack_midi_dump", "-a", "dump" }, jackEnv, path ("dump.txt")));
    ASSERT_TRUE (waitUntil ([&]
                            { return jack ({ "jack_connect", pluginOut, "dump:input" }, "connect.log") == 0; },
                            connectTimeoutMs))
        << "jack_midi_dump did not come up" << clientLogs ("dump.txt") << clientLogs ("connect.log");

    // 1. Played notes, transport stopped: C#4 and F4 against the D major chord.
    ASSERT_TRUE (seq.start ({ "jack_midiseq", "seq", "24000", "0", "61", "6000", "12000", "65", "6000" }, jackEnv, path ("seq.log")));
    ASSERT_TRUE (waitUntil ([&]
                            { return jack ({ "jack_connect", "seq:out", pluginIn }, "connect.log") == 0; },
                            connectTimeoutMs))
        << "jack_midiseq did not come up" << clientLogs ("seq.log") << clientLogs ("connect.log");
    juce::Thread::sleep (1500);
    seq.stop();
    juce::Thread::sleep (300);
    const size_t playedCount = parseDump (readFile (path ("dump.txt"))).size();

    // 2. The transport rolls for three bars at 120 beats per minute, then stops.
    ASSERT_TRUE (transport.start ({ "jack_transport" }, jackEnv, path ("transport.log")));
    transport.send ("master\ntempo 120\nlocate 0\nplay\n");
    juce::Thread::sleep (6500);
    transport.send ("stop\n");
    // The stop reaches the plug-in with the host's next transport report, which on a loaded machine
    // can come well after 700 ms: wait for the notes it ends, up to a limit, then look.
    waitUntil ([&]
               {
                   const auto sounding = soundingNotes (parseDump (readFile (path ("dump.txt"))), playedCount);
                   return std::all_of (sounding.begin(), sounding.end(), [] (const auto& note) { return note.second == 0; }); },
               5000);
    juce::Thread::sleep (300);
    transport.stop();
    dump.stop();

    const auto events = parseDump (readFile (path ("dump.txt")));
    ASSERT_GT (events.size(), playedCount) << readFile (path ("jalv.log"));
    const std::vector<DumpedEvent> played (events.begin(), events.begin() + (long) playedCount);
    const std::vector<DumpedEvent> rolled (events.begin() + (long) playedCount, events.end());

    // Played notes: on the melody channel, corrected to the nearest chord tone (C# to D, F to F#).
    std::set<int> playedNotes;
    for (const auto& e : played)
        if (e.isNoteOn())
        {
            EXPECT_EQ (e.channel(), 4);
            playedNotes.insert (e.data1);
        }
    EXPECT_EQ (playedNotes, (std::set<int> { 62, 66 })) << readFile (path ("dump.txt"));

    // The chain: chords on channel 6 and bass on channel 2 from the roll on, D major and A major in
    // turn, each chord at its bar line. jalv reports the transport only when it changes, so every
    // bar after the first proves that the plug-in keeps following the host between reports.
    long long start = -1;
    for (const auto& e : rolled)
        if (e.isNoteOn() && (e.channel() == 6 || e.channel() == 2) && start < 0)
            start = e.frame;
    ASSERT_GE (start, 0) << "no chord or bass arrived while the transport rolled\n"
                         << readFile (path ("dump.txt"));
    std::map<int, int> chordPitchesPerBar, bassPerBar;
    std::map<int, long long> firstChordPerBar, firstBassPerBar;
    long long lastNoteOn = -1;
    for (const auto& e : rolled)
    {
        if (e.isNoteOn())
        {
            lastNoteOn = e.frame;
            const int bar = (int) ((e.frame - start) / barSamples);
            if (e.channel() == 6)
            {
                chordPitchesPerBar[bar] |= 1 << (e.data1 % 12);
                firstChordPerBar.try_emplace (bar, e.frame);
            }
            else if (e.channel() == 2)
            {
                bassPerBar[bar] |= 1 << (e.data1 % 12);
                firstBassPerBar.try_emplace (bar, e.frame);
            }
            else
                ADD_FAILURE() << "note on channel " << e.channel();
        }
    }
    const int dMajor = pitchClassSet ({ 2, 6, 9 });
    const int aMajor = pitchClassSet ({ 9, 1, 4 });
    // The roll lasts six and a half seconds: bars 0, 1 and 2 whole, whatever the machine's load.
    for (int bar = 0; bar < 3; ++bar)
    {
        const int chord = bar % 2 == 0 ? dMajor : aMajor;
        const int rootAndThird = bar % 2 == 0 ? pitchClassSet ({ 2, 6 }) : pitchClassSet ({ 9, 1 });
        SCOPED_TRACE ("bar " + std::to_string (bar));
        EXPECT_EQ (chordPitchesPerBar[bar] & ~chord, 0) << (bar % 2 == 0 ? "D major" : "A major");
        EXPECT_EQ (chordPitchesPerBar[bar] & rootAndThird, rootAndThird) << "the chord arrived";
        EXPECT_EQ (bassPerBar[bar] & ~chord, 0);
        EXPECT_NE (bassPerBar[bar], 0) << "the bass plays with the chord";
    }
    // On time: the chords start on their bar lines, to the sample. A line in a cycle that JACK
    // dropped (a very busy machine) comes late, so one of the two later lines is enough.
    EXPECT_EQ (firstChordPerBar.count (0), 1u);
    EXPECT_EQ (firstChordPerBar[0], start) << "the chain starts with its chord";
    int linesOnTime = 0;
    for (int bar = 1; bar < 3; ++bar)
        linesOnTime += firstChordPerBar.count (bar) > 0 && firstChordPerBar[bar] == start + bar * barSamples && firstBassPerBar.count (bar) > 0 && firstBassPerBar[bar] == firstBassPerBar[0] + bar * barSamples
            ? 1
            : 0;
    EXPECT_GE (linesOnTime, 1) << readFile (path ("dump.txt")) << readFile (path ("jackd.log"));
    // The stop report stops it: nothing starts after the transport has stopped (a bar and a half
    // at most after the last bar checked above).
    EXPECT_LT (lastNoteOn - start, 4 * barSamples) << readFile (path ("dump.txt"));
    for (const auto& [key, count] : soundingNotes (events, playedCount))
        EXPECT_EQ (count, 0) << "note " << key.second << " on channel " << key.first << " left hanging";
}

namespace
{
// Where the transport starts, whether it loops, and where it stops, in samples of its timeline.
struct TransportRun
{
    const char* name;
    juce::int64 start;
    juce::int64 loopStart = 0, loopEnd = 0;
    int laps = 0;
    juce::int64 stop = 0;
    std::vector<int> bars; // the bar lines the transport crosses, as a musician counts bars (from 1)
};

// A note as the host's transport placed it: the sample of the timeline where it began.
struct PlacedNote
{
    juce::int64 at = 0;
    int channel = 0, note = 0;
};
} // namespace

// The song position over LV2. jack_transport is the timebase master, so jalv sends the plug-in the
// transport's sample time, bar and beat, tempo and metre whenever the transport changes; the test's
// own client moves the transport and records every event with the transport position of its cycle.
// The server runs synchronously: a busy machine makes the cycles late, never lost, so every note has
// its exact place on the timeline.
TEST_F (JalvHost, TheChordsOfTheTransportsBarsArriveOnTheirBarLines)
{
    // At 120 beats per minute a bar of 4/4 is 96000 samples: exactly 50 cycles, so a loop of whole
    // bars ends on a cycle boundary.
    constexpr int period = 1920;
    startHost ({ "jackd", "jalv", "jack_transport", "jack_lsp", "jack_wait" }, 4, period, { "-S", "-t", "30000" });
    if (!started())
        return;

    jacktest::TransportClient clock;
    const std::string problem = clock.open (server, "clock");
    ASSERT_TRUE (problem.empty()) << problem << clientLogs ("jalv.log");
    ASSERT_TRUE (waitUntil ([&]
                            { return clock.connect (pluginOut, clock.inputPort()); },
                            connectTimeoutMs))
        << "the plug-in's output did not reach the test's client" << clientLogs ("jalv.log");

    // A cycle recorded after `from` that satisfies `condition`.
    const auto cycleAfter = [&] (int from, const std::function<bool (const jacktest::Cycle&)>& condition)
    {
        return waitUntil ([&]
                          {
            for (int i = from; i < clock.cyclesRecorded(); ++i)
                if (condition (clock.cycle (i)))
                    return true;
            return false; },
                          120000);
    };

    HostProcess transport;
    ASSERT_TRUE (transport.start ({ "jack_transport" }, jackEnv, path ("transport.log")));
    transport.send ("master\ntempo 120\n");
    ASSERT_TRUE (cycleAfter (0, [] (const jacktest::Cycle& c)
                             { return c.hasBar; }))
        << "jack_transport did not become the timebase master" << clientLogs ("transport.log");

    // The chain plays D, A, B minor, G: bar k of the song (from 0) plays chord k mod 4.
    const int chords[4] { pitchClassSet ({ 2, 6, 9 }), pitchClassSet ({ 9, 1, 4 }), pitchClassSet ({ 11, 2, 6 }), pitchClassSet ({ 7, 11, 2 }) };
    const int roots[4] { 2, 9, 11, 7 };
    constexpr juce::int64 sixteenth = barSamples / 16;

    const TransportRun runs[] {
        { "from bar 3", 2 * barSamples, 0, 0, 0, 4 * barSamples + barSamples / 2, { 3, 4, 5 } },
        { "from bar 3 beat 3", 2 * barSamples + barSamples / 2, 0, 0, 0, 4 * barSamples + barSamples / 2, { 4, 5 } },
        { "from 25 ms before bar 3", 2 * barSamples - 1200, 0, 0, 0, 4 * barSamples + barSamples / 2, { 3, 4, 5 } },
        { "looping bars 2 and 3", barSamples, barSamples, 3 * barSamples, 2, 2 * barSamples + barSamples / 2, { 2, 3, 2, 3, 2, 3 } },
    };
    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.name);
        // Stopped and located first, as a musician sets the song position before pressing play.
        int from = clock.cyclesRecorded();
        clock.script (0, 0, 0, 0);
        clock.stop();
        clock.locate (run.start);
        ASSERT_TRUE (cycleAfter (from, [&] (const jacktest::Cycle& c)
                                 { return !c.rolling && c.frame == run.start; }))
            << "the transport did not locate";
        from = clock.cyclesRecorded();
        clock.script (run.loopStart, run.loopEnd, run.laps, run.stop);
        clock.start();
        ASSERT_TRUE (cycleAfter (from, [&] (const jacktest::Cycle& c)
                                 { return c.rolling; }))
            << "the transport did not roll";
        int rolled = from;
        while (rolled < clock.cyclesRecorded() && !clock.cycle (rolled).rolling)
            ++rolled;
        // A loop's jump back stands still for a cycle too; the stop is where the run ends.
        ASSERT_TRUE (cycleAfter (rolled, [&] (const jacktest::Cycle& c)
                                 { return !c.rolling && c.frame >= run.stop; }))
            << "the transport did not stop";
        // The stop's note-offs come in the cycles after it.
        const int stopped = clock.cyclesRecorded();
        ASSERT_TRUE (waitUntil ([&]
                                { return clock.cyclesRecorded() > stopped + 25; },
                                60000));
        const int to = clock.cyclesRecorded();

        // Every note on the transport's timeline, and the bar lines the transport crossed.
        std::vector<PlacedNote> notes;
        std::vector<juce::int64> lines;
        std::map<std::pair<int, int>, int> sounding;
        for (int i = from; i < to; ++i)
        {
            const auto c = clock.cycle (i);
            if (c.rolling)
                for (juce::int64 line = (c.frame + barSamples - 1) / barSamples * barSamples; line < c.frame + c.length; line += barSamples)
                    lines.push_back (line);
            for (int j = c.firstEvent; j < c.firstEvent + c.eventCount; ++j)
            {
                const auto e = clock.event (j);
                const auto key = std::make_pair (e.channel(), e.data1);
                if (e.isNoteOn())
                {
                    ++sounding[key];
                    EXPECT_TRUE (c.rolling) << "note " << e.data1 << " started while the transport stood at " << c.frame;
                    notes.push_back ({ c.frame + e.offset, e.channel(), e.data1 });
                }
                else if (e.size == 3 && ((e.status & 0xf0) == 0x80 || (e.status & 0xf0) == 0x90) && sounding[key] > 0)
                    --sounding[key];
                else if (e.size == 3 && (e.status & 0xf0) == 0xb0 && (e.data1 == 123 || e.data1 == 120))
                    for (auto& [k, count] : sounding)
                        if (k.first == e.channel())
                            count = 0;
            }
        }
        const auto dump = [&]
        {
            std::ostringstream out;
            for (int i = from; i < to; ++i)
            {
                const auto c = clock.cycle (i);
                for (int j = c.firstEvent; j < c.firstEvent + c.eventCount; ++j)
                {
                    const auto e = clock.event (j);
                    out << (c.rolling ? "rolling " : "stopped ") << c.frame << " + " << e.offset << ": " << std::hex << e.status
                        << " " << e.data1 << " " << e.data2 << std::dec << "\n";
                }
            }
            return out.str();
        };

        // The transport went where it was sent; each bar line gets the chord and bass of its bar, on the line.
        std::vector<int> crossed;
        for (const juce::int64 line : lines)
            crossed.push_back ((int) (line / barSamples) + 1);
        ASSERT_EQ (crossed, run.bars) << dump();
        for (const juce::int64 line : lines)
        {
            const int slot = (int) ((line / barSamples) % 4);
            int chordPitches = 0, bassPitches = 0;
            for (const auto& n : notes)
                if (n.at == line)
                    (n.channel == 6 ? chordPitches : bassPitches) |= 1 << (n.note % 12);
            SCOPED_TRACE ("bar " + std::to_string (line / barSamples + 1));
            EXPECT_NE (chordPitches & (1 << roots[slot]), 0) << "the chord of the bar starts on its line\n"
                                                             << dump();
            EXPECT_EQ (chordPitches & ~chords[slot], 0) << dump();
            EXPECT_NE (bassPitches & chords[slot], 0) << "the bass plays with the chord\n"
                                                      << dump();
        }
        // Every note belongs to the bar it sounds in and lies on the grid of sixteenths, never
        // before the song position's first bar line when the start is a hair before it.
        for (const auto& n : notes)
        {
            const int slot = (int) ((n.at / barSamples) % 4);
            EXPECT_TRUE (n.channel == 6 || n.channel == 2) << "note on channel " << n.channel;
            EXPECT_NE (chords[slot] & (1 << (n.note % 12)), 0) << "note " << n.note << " at " << n.at << " is not of its bar's chord";
            EXPECT_EQ (n.at % sixteenth, 0) << "note " << n.note << " at " << n.at << " is off the grid";
            if (run.start % barSamples > barSamples - barSamples / 32)
            {
                EXPECT_GE (n.at, lines.front()) << "note " << n.note << " before the bar line";
            }
        }
        for (const auto& [key, count] : sounding)
            EXPECT_EQ (count, 0) << "note " << key.second << " on channel " << key.first << " left hanging";
    }
    EXPECT_TRUE (jalv.running()) << readFile (path ("jalv.log"));
}
} // namespace jalvhosttests
