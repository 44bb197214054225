// The built LV2 plug-in in a real host: Debian's jalv on a private JACK server with the dummy
// backend. jack_midiseq plays notes into it, jack_transport rolls the transport, jack_midi_dump
// records what comes out. jalv cannot set the plug-in's parameters from its command line, so the
// settings come from a saved state it loads.
#include "tests/processor/PlaybackHarness.h"
#include "tests/support/WaitFor.h"

#include "core/Theory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

extern char** environ;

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

// The settings the host cannot set: the plug-in's state with a chain of two chords, D major then
// A major, one bar each, in D major; played notes snap to the chord tones; chords leave on channel
// 6, the melody (the played notes) on channel 4, the bass on its default channel 2.
std::string stateAsBase64()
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
        theory::Progression chain;
        chain.count = 2;
        chain.slots[0].degree = 0;
        chain.slots[1].degree = 4;
        const juce::SpinLock::ScopedLockType lock (p->progressionLock);
        p->progression = chain;
    }
    juce::MemoryBlock block;
    p->getStateInformation (block);
    return block.toBase64Encoding().toStdString();
}

void writeStateFolder (const juce::File& folder)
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
                          pluginUri + "> ;\n\tstate:state [\n\t\t<" + pluginUri + ":StateString> \"" + juce::String (stateAsBase64()) + "\"\n\t] .\n");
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
} // namespace

TEST (JalvHost, PlayedNotesComeBackCorrectedAndTheChainPlaysWithTheTransport)
{
    for (const char* tool : { "jackd", "jalv", "jack_midiseq", "jack_midi_dump", "jack_transport", "jack_lsp", "jack_connect", "jack_wait" })
        if (!onPath (tool))
            GTEST_SKIP() << tool << " is not installed (Debian packages jackd2, jalv)";

    const juce::File work = juce::File::createTempFile ("ql-jalv");
    work.createDirectory();
    const auto path = [&] (const char* name)
    { return work.getChildFile (name).getFullPathName().toStdString(); };
    const juce::File bundle (juce::String::fromUTF8 (QL_LV2_BUNDLE));
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    writeStateFolder (work.getChildFile ("state"));

    // A server of our own: tests run side by side, each with a server name of its own.
    const std::string server = "qltest-" + std::to_string (getpid()) + "-" + juce::String::toHexString (juce::Random().nextInt()).toStdString();
    const std::vector<std::string> jackEnv { "JACK_DEFAULT_SERVER=" + server, "JACK_NO_START_SERVER=1" };
    auto jack = [&] (std::vector<std::string> args, const char* log, int timeoutMs = 10000)
    {
        HostProcess tool;
        if (!tool.start (args, jackEnv, path (log)))
            return -1;
        return tool.waitForExit (timeoutMs);
    };

    HostProcess jackd, jalv, dump, seq, transport;
    ASSERT_TRUE (jackd.start ({ "jackd", "-n", server, "--no-realtime", "-d", "dummy", "-r", std::to_string (sampleRate), "-p", std::to_string (periodSamples) },
                              jackEnv, path ("jackd.log")));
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
    ASSERT_TRUE (jalvUp && jalv.running()) << "jalv did not bring the plug-in up: " << readFile (path ("jalv.log"));

    std::string pluginIn, pluginOut;
    for (const auto& port : plugin)
        if (port.midi)
            (port.input ? pluginIn : pluginOut) = port.name;
    ASSERT_FALSE (pluginIn.empty()) << readFile (path ("ports.txt"));
    ASSERT_FALSE (pluginOut.empty()) << readFile (path ("ports.txt"));

    ASSERT_TRUE (dump.start ({ "jack_midi_dump", "-a", "dump" }, jackEnv, path ("dump.txt")));
    ASSERT_TRUE (waitUntil ([&]
                            { return jack ({ "jack_connect", pluginOut, "dump:input" }, "connect.log") == 0; },
                            connectTimeoutMs));

    // 1. Played notes, transport stopped: C#4 and F4 against the D major chord.
    ASSERT_TRUE (seq.start ({ "jack_midiseq", "seq", "24000", "0", "61", "6000", "12000", "65", "6000" }, jackEnv, path ("seq.log")));
    ASSERT_TRUE (waitUntil ([&]
                            { return jack ({ "jack_connect", "seq:out", pluginIn }, "connect.log") == 0; },
                            connectTimeoutMs));
    juce::Thread::sleep (1500);
    seq.stop();
    juce::Thread::sleep (300);
    const size_t playedCount = parseDump (readFile (path ("dump.txt"))).size();

    // 2. The transport rolls for three bars at 120 beats per minute, then stops.
    ASSERT_TRUE (transport.start ({ "jack_transport" }, jackEnv, path ("transport.log")));
    transport.send ("master\ntempo 120\nlocate 0\nplay\n");
    juce::Thread::sleep (6500);
    transport.send ("stop\n");
    juce::Thread::sleep (700);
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
    std::map<std::pair<int, int>, int> sounding;
    long long lastNoteOn = -1;
    for (const auto& e : rolled)
    {
        const auto key = std::make_pair (e.channel(), e.data1);
        if (e.isNoteOn())
        {
            ++sounding[key];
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
        else if (e.isNoteOff() && sounding[key] > 0)
            --sounding[key];
        else if ((e.status & 0xf0) == 0xb0 && (e.data1 == 123 || e.data1 == 120))
            for (auto& [k, count] : sounding)
                if (k.first == e.channel())
                    count = 0;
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
    for (const auto& [key, count] : sounding)
        EXPECT_EQ (count, 0) << "note " << key.second << " on channel " << key.first << " left hanging";

    jalv.stop();
    jackd.stop();
    work.deleteRecursively();
}
