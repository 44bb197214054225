// Builds "Quellory.samples" from the General MIDI SoundFont FluidR3_GM (Frank Wen, MIT licence,
// Debian package fluid-soundfont-gm): every key that the instrument table and the three sampled
// drum kits ask for, rendered note by note with fluidsynth at 44.1 kHz and stored as Ogg Vorbis.
//
//   quellory_packbuilder [--out FILE] [--sf2 FILE] [--fluidsynth PROGRAM] [--jobs N] [--quality 0-10]
//                        [--only NAME-PREFIX] [--render-deadline SECONDS]
//
// Without --out the pack is written beside this program (the build folder). --only renders just the
// recordings whose name starts with the prefix (e.g. "salamander", "dk_lofi") and writes no pack.

#include "core/DrumSounds.h"
#include "instruments/DrumKits.h"
#include "instruments/InstrumentTable.h"
#include "instruments/SamplesPack.h"
#include "instruments/SamplesPackWriter.h"
#include "tools/packbuilder/Render.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace packbuilder
{
namespace
{
constexpr double sampleRate = 44100.0;

// How a sound is played for the recording.
enum class Playing
{
    held, // one note, held for `hold` seconds
    tremolo // the note struck again and again for `hold` seconds (plucked tremolo)
};

// The General MIDI preset behind each sampled row of the instrument table. Bank 8 holds the
// SoundFont's variation presets. Decaying sounds are held for their whole length; sustained
// (looping) rows are recorded for 3.2 s, enough for a loop from 0.9 s to 2.9 s after the loader
// trims the attack's silence.
struct RowSource
{
    int row;
    int bank;
    int program;
    const char* preset; // FluidR3 preset name, for the reader
    double hold; // seconds the key is held (tremolo: seconds of repeated strokes)
    double length; // seconds kept of each note
    Playing playing;
    int splitAbove = 127; // notes above this come from the upper preset (the main one is silent there)
    int upperProgram = -1; // bank 0
};

// clang-format off
const RowSource rowSources[] = {
//   row bank prog  FluidR3 preset            hold  length playing       (split above, upper program)
    {  0, 0,   0, "Yamaha Grand Piano",      6.0,  6.0, Playing::held    }, // Рояль
    {  1, 0,   1, "Bright Yamaha Grand",     5.0,  5.0, Playing::held    }, // Пианино (яркое)
    {  2, 8,   4, "Detuned EP 1",            4.0,  4.0, Playing::held    }, // Электропиано
    {  3, 0,   4, "Rhodes EP",               4.0,  4.0, Playing::held    }, // Rhodes
    {  5, 0,  24, "Nylon String Guitar",     3.5,  3.5, Playing::held    }, // Гитара (нейлон)
    {  6, 0,  25, "Steel String Guitar",     3.5,  3.5, Playing::held    }, // Гитара (сталь)
    {  7, 0,  48, "Strings",                 3.4,  3.2, Playing::held    }, // Струнные
    {  8, 0,  16, "DrawbarOrgan",            3.4,  3.2, Playing::held    }, // Орган
    {  9, 0,  21, "Accordian",               3.4,  3.2, Playing::held    }, // Аккордеон
    { 10, 0,  73, "Flute",                   3.4,  3.2, Playing::held    }, // Флейта
    { 11, 0,  11, "Vibraphone",              4.0,  4.0, Playing::held    }, // Вибрафон
    { 12, 0,  12, "Marimba",                 1.5,  1.5, Playing::held    }, // Маримба
    { 13, 0,  46, "Harp",                    3.5,  3.5, Playing::held    }, // Арфа
    { 14, 0,  52, "Ahh Choir",               3.4,  3.2, Playing::held    }, // Хор
    { 15, 0,  89, "Warm Pad",                3.4,  3.2, Playing::held    }, // Тёплый пэд
    { 16, 0,  32, "Acoustic Bass",           2.0,  2.0, Playing::held    }, // Контрабас: пиццикато
    { 41, 0,  45, "Pizzicato Section",       1.2,  1.2, Playing::held    }, // Струнные: пиццикато
    { 42, 0,  48, "Strings",                 0.15, 1.0, Playing::held    }, // Струнные: стаккато (short bow)
    { 43, 0,  44, "Tremolo",                 3.4,  3.2, Playing::held    }, // Струнные: тремоло
    { 44, 0,  40, "Violin",                  3.4,  3.2, Playing::held    }, // Скрипка соло
    { 45, 0,  42, "Cello",                   3.4,  3.2, Playing::held    }, // Виолончели
    { 46, 0,  43, "Contrabass",              3.4,  3.2, Playing::held, 62, 42 }, // Контрабас: смычок; Cello above 62
    { 47, 0,  27, "Clean Guitar",            3.5,  3.5, Playing::held    }, // Электрогитара: чистая
    { 48, 0,  26, "Jazz Guitar",             3.0,  3.0, Playing::held    }, // Электрогитара: джаз
    { 49, 0,  29, "Overdrive Guitar",        3.0,  3.0, Playing::held    }, // Электрогитара: перегруз
    { 50, 8,  21, "Italian Accordion",       3.4,  3.2, Playing::held    }, // Аккордеон: мюзет
    { 51, 0,   8, "Celesta",                 2.5,  2.5, Playing::held    }, // Челеста
    { 52, 0,  15, "Dulcimer",                4.0,  4.0, Playing::held    }, // Гусли (a psaltery: struck-string zither)
    { 53, 0, 105, "Banjo",                   1.5,  1.5, Playing::held    }, // Балалайка (bright plucked metal strings)
    { 54, 0, 105, "Banjo",                   3.4,  3.2, Playing::tremolo }, // Щипковое тремоло
    { 55, 0,  17, "Percussive Organ",        3.4,  3.2, Playing::held    }, // Органный бас
    { 56, 0,  56, "Trumpet",                 3.4,  3.2, Playing::held    }, // Труба
    { 57, 0,  59, "Muted Trumpet",           3.4,  3.2, Playing::held    }, // Труба с сурдиной
    { 58, 0,  60, "French Horns",            3.4,  3.2, Playing::held    }, // Валторна
    { 59, 0,  57, "Trombone",                3.4,  3.2, Playing::held    }, // Тромбон
    { 60, 0,  58, "Tuba",                    3.4,  3.2, Playing::held    }, // Туба
    { 61, 0,  65, "Alto Sax",                3.4,  3.2, Playing::held    }, // Альт-саксофон
};
// clang-format on

// Velocities of the layers, softest first, by the row's layer count: inside the velocity range in
// which the voice picks each layer (two layers split at 76, three at 53 and 99).
const int layerVelocities[3][3] = { { 100 }, { 64, 112 }, { 40, 80, 120 } };

// Seconds kept of each drum sound, by drum sound index; the pack key word comes from
// drums::soundNames and the General MIDI note from theory::drumGmNotes.
// clang-format off
const double drumSoundSeconds[theory::drumSoundCount] = {
//  kick snare rim  clap hhc  hhp  hho  toml tomh crash ride bell tamb cowbell shaker conga claves
    1.0, 1.0,  0.5, 0.0, 0.5, 0.6, 1.5, 1.5, 1.5, 3.0,  2.5, 2.0, 0.8, 0.8,    0.5,   1.0,  0.5,
};

// Which drum kit preset (bank 128) records which kit word of the pack.
struct DrumKitSource
{
    const char* kitWord;
    int program;
    const char* preset;
    int firstSound, lastSound;
};

const DrumKitSource drumKitSources[] = {
    { "ac",   0,  "Standard", 0, 11 },  // live, pop and IDM kits
    { "lofi", 32, "Jazz",     0, 11 },  // lo-fi and hip-hop kits: the softer, drier jazz kit
    { "perc", 0,  "Standard", 12, 16 }, // hand percussion shared by all sampled kits
};
// clang-format on

// The player picks a drum layer by velocity (below 57, below 102, the rest) and only lowers the
// level inside a layer, so each layer is recorded at the top of its range.
const int drumLayerVelocities[3] = { 56, 101, 127 };

// The second round-robin take is a slightly softer stroke, tuned up a little, as a second hit
// on a real drum never sounds the same.
constexpr int secondTakeVelocityDrop = 7;
constexpr double secondTakeCents = 18.0;

// Repeated strokes of the plucked tremolo.
constexpr double tremoloStroke = 0.085;

// The loader's loop rules at 44.1 kHz: the trimmed sound must outlast the loop end plus its tail.
constexpr double loopNeedsSeconds = 3.02;

constexpr double gapSeconds = 0.25; // silence between two recorded notes
constexpr double renderGain = 1.4; // fluidsynth master gain: keeps the loudest notes below full scale
constexpr float drumPeak = 0.89f; // -1 dBFS

struct Note
{
    std::string key;
    int note = 60;
    int velocity = 100;
    double cents = 0.0;
    double hold = 1.0;
    double length = 1.0;
    bool loops = false;
    Playing playing = Playing::held;
};

struct Job
{
    std::string name;
    bool drums = false;
    int bank = 0;
    int program = 0;
    std::vector<Note> notes;

    double seconds() const
    {
        double total = 0;

        for (const auto& n : notes)
            total += n.length + gapSeconds;

        return total;
    }
};

std::vector<Job> planJobs()
{
    std::vector<Job> jobs;
    const auto& table = synth::buildInstrumentTable();

    for (const auto& source : rowSources)
    {
        const auto& row = table[(size_t) source.row];
        const int layers = juce::jlimit (1, synth::maxLayers, row.layers);
        const int zones = std::min (row.noteCount, synth::maxZones);

        // One job per layer (and preset) keeps each recording short and lets layers render in parallel.
        for (int layer = 0; layer < layers; ++layer)
        {
            for (const bool upper : { false, true })
            {
                Job job;
                job.name = std::string (row.samplePrefix) + (layers > 1 ? "_v" + std::to_string (layer) : "") + (upper ? "_upper" : "");
                job.bank = upper ? 0 : source.bank;
                job.program = upper ? source.upperProgram : source.program;

                for (int z = 0; z < zones; ++z)
                {
                    Note n;
                    n.note = row.lowestNote + synth::zoneSpacing * z;

                    if ((n.note > source.splitAbove) != upper)
                        continue;

                    n.key = synth::instrumentSampleKey (row.samplePrefix, n.note, layer, layers);
                    n.velocity = layerVelocities[layers - 1][layer];
                    n.hold = source.hold;
                    n.length = source.length;
                    n.loops = row.loops != 0;
                    n.playing = source.playing;
                    job.notes.push_back (n);
                }

                if (!job.notes.empty())
                    jobs.push_back (std::move (job));
            }
        }
    }

    for (const auto& kit : drumKitSources)
    {
        Job job;
        job.name = std::string ("dk_") + kit.kitWord;
        job.drums = true;
        job.program = kit.program;

        for (int s = kit.firstSound; s <= kit.lastSound; ++s)
        {
            const char* const word = drums::soundNames[(size_t) s];

            if (word == nullptr) // the clap is always synthesised
                continue;

            for (int layer = 0; layer < 3; ++layer)
                for (int take = 0; take < 2; ++take)
                {
                    Note n;
                    n.note = theory::drumGmNotes[(size_t) s];
                    n.key = synth::drumSampleKey (kit.kitWord, word, layer, take);
                    n.velocity = drumLayerVelocities[layer] - (take == 1 ? secondTakeVelocityDrop : 0);
                    n.cents = take == 1 ? secondTakeCents : 0.0;
                    n.hold = drumSoundSeconds[s];
                    n.length = drumSoundSeconds[s];
                    job.notes.push_back (n);
                }
        }

        jobs.push_back (std::move (job));
    }

    // Longest first, so the last jobs to start are short ones.
    std::stable_sort (jobs.begin(), jobs.end(), [] (const Job& a, const Job& b)
                      { return a.seconds() > b.seconds(); });
    return jobs;
}

// Start of each note in the recording, in seconds.
std::vector<double> noteStarts (const Job& job)
{
    std::vector<double> starts;
    double t = 0.5; // room for the program change and pitch bend

    for (const auto& n : job.notes)
    {
        starts.push_back (t);
        t += n.length + gapSeconds;
    }

    return starts;
}

// One MIDI file with every note of the job, one after the other. 1000 ticks per quarter note at
// 60 beats per minute, so a tick is a millisecond.
juce::MemoryBlock midiFor (const Job& job, const std::vector<double>& starts)
{
    const int channel = job.drums ? 10 : 1;
    juce::MidiMessageSequence track;
    const auto tick = [] (double seconds)
    { return std::round (seconds * 1000.0); };

    track.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 0);
    if (!job.drums) // the drum channel keeps its percussion bank
        track.addEvent (juce::MidiMessage::controllerEvent (channel, 0, job.bank), 0);
    track.addEvent (juce::MidiMessage::programChange (channel, job.program), 1);

    for (size_t i = 0; i < job.notes.size(); ++i)
    {
        const auto& n = job.notes[i];
        const double t = starts[i];

        // Pitch-bend range is the default two semitones: 8192 per 200 cents.
        const int bend = juce::jlimit (0, 16383, 8192 + (int) std::lround (n.cents / 200.0 * 8192.0));
        track.addEvent (juce::MidiMessage::pitchWheel (channel, bend), tick (t - 0.1));

        if (n.playing == Playing::tremolo)
        {
            int stroke = 0;

            for (double s = 0; s < n.hold; s += tremoloStroke, ++stroke)
            {
                // Alternate down and up strokes, the up stroke a little softer.
                const auto velocity = (juce::uint8) juce::jlimit (1, 127, n.velocity - (stroke % 2) * 10);
                track.addEvent (juce::MidiMessage::noteOn (channel, n.note, velocity), tick (t + s));
                track.addEvent (juce::MidiMessage::noteOff (channel, n.note), tick (t + s + tremoloStroke - 0.004));
            }
        }
        else
        {
            track.addEvent (juce::MidiMessage::noteOn (channel, n.note, (juce::uint8) juce::jlimit (1, 127, n.velocity)),
                            tick (t));
            track.addEvent (juce::MidiMessage::noteOff (channel, n.note), tick (t + n.hold));
        }

        // All sound off after the kept length, so a ringing tail never reaches the next note.
        track.addEvent (juce::MidiMessage::allSoundOff (channel), tick (t + std::max (n.length, n.hold) + 0.02));
    }

    const double end = starts.empty() ? 1.0 : starts.back() + job.notes.back().length + gapSeconds + 0.5;
    track.addEvent (juce::MidiMessage::controllerEvent (channel, 7, 100), tick (end));
    track.updateMatchedPairs();
    track.sort();

    juce::MidiFile file;
    file.setTicksPerQuarterNote (1000);
    file.addTrack (track);

    juce::MemoryOutputStream out;
    file.writeTo (out, 0);
    return out.getMemoryBlock();
}

struct Settings
{
    juce::File soundFont { "/usr/share/sounds/sf2/FluidR3_GM.sf2" };
    juce::String fluidsynth { "fluidsynth" };
    juce::File output;
    juce::File workFolder;
    int jobs = 2;
    int quality = 3; // index into the Ogg Vorbis quality options (about 112 kbit/s stereo)
    juce::String only; // render only the jobs whose name starts with this (trying out a row)
    // The longest one run of fluidsynth may take. A run takes seconds even on two busy cores, but now
    // and then one never ends; killed, it counts as failed and the next attempt of build-pack.sh
    // renders it again, instead of the whole build waiting for ever.
    int renderDeadlineSeconds = 180;
};

struct Outcome
{
    std::mutex lock;
    std::map<std::string, juce::MemoryBlock> sounds;
    std::map<std::string, juce::AudioBuffer<float>> drumTakes; // kept to compare round-robin takes
    std::vector<std::string> problems;
    std::vector<std::string> notes;
    std::atomic<int> limited { 0 };
    std::atomic<int> done { 0 };
    double audioSeconds = 0.0;
    float loudest = 0.0f; // loudest instrument sound, to keep renderGain honest

    void problem (const std::string& text)
    {
        std::lock_guard<std::mutex> guard (lock);
        problems.push_back (text);
    }

    void note (const std::string& text)
    {
        std::lock_guard<std::mutex> guard (lock);
        notes.push_back (text);
    }
};

float peakOf (const juce::AudioBuffer<float>& b)
{
    float peak = 0;

    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        peak = std::max (peak, b.getMagnitude (ch, 0, b.getNumSamples()));

    return peak;
}

// Cuts one note out of the recording: from just before its first audible sample, for its kept
// length; a decaying sound also loses its inaudible tail and ends with a short fade.
juce::AudioBuffer<float> sliceNote (const juce::AudioBuffer<float>& all, const Note& n, double start)
{
    const int total = all.getNumSamples();
    const int from = juce::jlimit (0, total, (int) ((start - 0.05) * sampleRate));
    const int searchEnd = juce::jlimit (from, total, (int) ((start + 0.5) * sampleRate));
    constexpr float audible = 1.0e-4f;

    int onset = -1;

    for (int i = from; i < searchEnd && onset < 0; ++i)
        for (int ch = 0; ch < all.getNumChannels(); ++ch)
            if (std::abs (all.getSample (ch, i)) >= audible)
            {
                onset = i;
                break;
            }

    const int first = onset < 0 ? juce::jlimit (0, total, (int) (start * sampleRate)) : std::max (from, onset - 16);
    int length = std::min ((int) (n.length * sampleRate), total - first);
    const int channels = std::min (2, all.getNumChannels());

    juce::AudioBuffer<float> out (channels, std::max (1, length));
    out.clear();

    for (int ch = 0; ch < channels; ++ch)
        out.copyFrom (ch, 0, all, ch, first, length);

    if (!n.loops)
    {
        const float floor = peakOf (out) * 0.001f; // -60 dB
        int last = 0;

        for (int i = length - 1; i > 0 && last == 0; --i)
            for (int ch = 0; ch < channels; ++ch)
                if (std::abs (out.getSample (ch, i)) > floor)
                {
                    last = i;
                    break;
                }

        length = std::min (length, last + (int) (0.05 * sampleRate));
        const int fade = std::min (length, (int) (0.02 * sampleRate));

        for (int ch = 0; ch < channels; ++ch)
            out.applyGainRamp (ch, length - fade, fade, 1.0f, 0.0f);

        out.setSize (channels, std::max (1, length), true);
    }

    return out;
}

// Samples the loader would drop as leading silence (its threshold is 0.002 on the first channel).
int loaderTrim (const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i)) >= 0.002f)
            return i >= 33 ? i - 32 : 0;

    return b.getNumSamples();
}

bool sameChannels (const juce::AudioBuffer<float>& b)
{
    if (b.getNumChannels() < 2)
        return true;

    for (int i = 0; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (0, i) - b.getSample (1, i)) > 1.0e-6f)
            return false;

    return true;
}

// The recording's bytes, or why they cannot be had.
bool readRecording (const juce::File& file, juce::MemoryBlock& into, std::string& why)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        why = errno == ENOENT ? "it wrote no recording at " + file.getFullPathName().toStdString()
                              : "its recording " + file.getFullPathName().toStdString() + " cannot be opened: " + errorText (errno);
        return false;
    }
    // One block of the file's size: growing it as the bytes come would copy a recording of tens of
    // megabytes again and again, beside itself.
    struct stat status;
    if (::fstat (fd, &status) != 0)
        status.st_size = 0;
    into.setSize ((size_t) std::max<off_t> (0, status.st_size));
    size_t filled = 0;
    while (filled < into.getSize())
    {
        const auto got = ::read (fd, static_cast<char*> (into.getData()) + filled, into.getSize() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            why = "its recording " + file.getFullPathName().toStdString() + " cannot be read: " + errorText (errno);
            ::close (fd);
            return false;
        }
        if (got == 0)
            break;
        filled += (size_t) got;
    }
    ::close (fd);
    into.setSize (filled);
    return true;
}

// The program's own words, when it said anything, for the end of a message.
std::string saying (const RunResult& run)
{
    const auto text = juce::String (run.output).trim();
    return text.isEmpty() ? std::string() : "; it said: " + text.replace ("\n", " | ").toStdString();
}

bool runJob (const Job& job, const Settings& settings, Outcome& outcome)
{
    const auto starts = noteStarts (job);
    const auto midiFile = settings.workFolder.getChildFile (job.name + ".mid");
    const auto wavFile = settings.workFolder.getChildFile (job.name + ".wav");

    const auto midi = midiFor (job, starts);

    if (!midiFile.replaceWithData (midi.getData(), midi.getSize()))
    {
        outcome.problem (job.name + ": cannot write " + midiFile.getFullPathName().toStdString());
        return false;
    }

    const std::vector<std::string> command { settings.fluidsynth.toStdString(), "-n", "-i", "-q",
                                             "-R", "0", "-C", "0",
                                             "-o", "synth.dynamic-sample-loading=1", // load only the presets played
                                             "-g", juce::String (renderGain).toStdString(),
                                             "-r", std::to_string ((int) sampleRate),
                                             "-O", "float", "-T", "wav",
                                             "-F", wavFile.getFullPathName().toStdString(),
                                             settings.soundFont.getFullPathName().toStdString(), midiFile.getFullPathName().toStdString() };

    const auto render = runProgram (command, settings.renderDeadlineSeconds);
    midiFile.deleteFile();
    const auto recordingName = wavFile.getFullPathName().toStdString();
    const auto failed = [&] (const std::string& why)
    {
        outcome.problem (job.name + ": fluidsynth failed: " + why + saying (render));
        wavFile.deleteFile();
        return false;
    };

    if (render.end == RunResult::End::overdue)
    {
        outcome.problem (job.name + ": fluidsynth " + render.cause (settings.renderDeadlineSeconds) + " rendering " + recordingName);
        wavFile.deleteFile();
        return false;
    }
    if (render.end == RunResult::End::notStarted)
        return failed (settings.fluidsynth.toStdString() + " " + render.cause (settings.renderDeadlineSeconds));
    // A run that a signal ended may have left a recording that reads well but stops part way.
    if (!render.succeeded())
        return failed (render.cause (settings.renderDeadlineSeconds) + " rendering " + recordingName);

    // The recording is read whole before it is parsed: from a file stream that stops delivering part
    // way (a read error), the framework's reader skips bytes for ever, while a memory stream that
    // runs short is simply at its end.
    juce::MemoryBlock recording;
    std::string unreadable;
    if (!readRecording (wavFile, recording, unreadable))
        return failed (unreadable);
    wavFile.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (new juce::MemoryInputStream (recording, false), true));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        return failed ("its recording " + recordingName + " (" + std::to_string (recording.getSize()) + " bytes) " + (reader == nullptr ? "is not a WAV file" : "holds no audio"));

    juce::AudioBuffer<float> all ((int) std::max (1u, reader->numChannels), (int) reader->lengthInSamples);
    reader->read (&all, 0, all.getNumSamples(), 0, true, true);
    reader.reset();
    recording.reset();

    std::vector<juce::AudioBuffer<float>> sounds;
    float loudest = 0.0f;

    for (size_t i = 0; i < job.notes.size(); ++i)
    {
        sounds.push_back (sliceNote (all, job.notes[i], starts[i]));
        loudest = std::max (loudest, peakOf (sounds.back()));
    }

    all.setSize (1, 1); // the recording is no longer needed

    // The drum loader plays the samples as they are, so a kit's loudest hit goes to -1 dBFS with
    // every other sound and layer in proportion. Instruments are normalised by their loader.
    const float gain = job.drums && loudest > 0.0f ? drumPeak / loudest : 1.0f;

    for (size_t i = 0; i < job.notes.size(); ++i)
    {
        const auto& n = job.notes[i];
        auto& sound = sounds[i];
        sound.applyGain (gain);
        const float peak = peakOf (sound);

        if (peak < 1.0e-4f)
            outcome.problem (n.key + ": silent");
        else if (peak < 0.01f)
            outcome.note (n.key + ": quiet, peak " + std::to_string (peak));

        // The Ogg writer takes integer samples: keep the rare overshoot below full scale.
        if (peak > 0.98f)
        {
            sound.applyGain (0.98f / peak);
            ++outcome.limited;
        }

        if (n.loops && sound.getNumSamples() - loaderTrim (sound) <= (int) (loopNeedsSeconds * sampleRate))
            outcome.problem (n.key + ": too short for its loop");

        if (sameChannels (sound))
            sound.setSize (1, sound.getNumSamples(), true);

        auto ogg = synth::SamplesPackWriter::encodeOggVorbis (sound, sampleRate, settings.quality);

        if (ogg.getSize() == 0)
        {
            outcome.problem (n.key + ": Ogg Vorbis encoding failed");
            continue;
        }

        std::lock_guard<std::mutex> guard (outcome.lock);
        outcome.audioSeconds += sound.getNumSamples() / sampleRate;
        outcome.loudest = std::max (outcome.loudest, job.drums ? 0.0f : peak);
        outcome.sounds[n.key] = std::move (ogg);

        if (job.drums)
            outcome.drumTakes[n.key] = std::move (sound);
        else
            sound.setSize (1, 1);
    }

    ++outcome.done;
    return true;
}

// Both round-robin takes of every drum sound and layer must really differ.
void checkTakes (Outcome& outcome)
{
    for (const auto& [key, take0] : outcome.drumTakes)
    {
        const auto at = key.find ("_r0_");

        if (at == std::string::npos)
            continue;

        auto otherKey = key;
        otherKey.replace (at, 4, "_r1_");
        const auto other = outcome.drumTakes.find (otherKey);

        if (other == outcome.drumTakes.end())
            continue;

        const auto& take1 = other->second;
        const int len = std::min (take0.getNumSamples(), take1.getNumSamples());
        double diff = 0, energy = 0;

        for (int i = 0; i < len; ++i)
        {
            const double a = take0.getSample (0, i), b = take1.getSample (0, i);
            diff += (a - b) * (a - b);
            energy += a * a;
        }

        if (energy > 0 && diff < energy * 1.0e-3)
            outcome.problems.push_back (key + ": its two takes are alike");
    }
}

// Every sampled row needs exactly one source, and only sampled rows may have one.
std::vector<std::string> coverageProblems()
{
    std::vector<std::string> problems;
    const auto& table = synth::buildInstrumentTable();

    for (int r = 0; r < (int) table.size(); ++r)
    {
        const auto sources = std::count_if (std::begin (rowSources), std::end (rowSources),
                                            [r] (const RowSource& s)
                                            { return s.row == r; });

        if (sources != (table[(size_t) r].samplePrefix != nullptr ? 1 : 0))
            problems.push_back ("row " + std::to_string (r) + " has " + std::to_string (sources) + " sources");
    }

    for (const auto& source : rowSources)
        if (source.row < 0 || source.row >= (int) table.size())
            problems.push_back ("source for row " + std::to_string (source.row) + " outside the table");

    return problems;
}

std::vector<std::string> expectedKeys (const std::vector<Job>& jobs)
{
    std::vector<std::string> keys;

    for (const auto& job : jobs)
        for (const auto& n : job.notes)
            keys.push_back (n.key);

    return keys;
}

int run (const juce::StringArray& args)
{
    Settings settings;
    settings.output = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getSiblingFile (synth::samplePackFileName);
    // A job holds its recording twice at once (the file's bytes and the samples): 140 MB for the longest.
    settings.jobs = std::max (2, std::min (4, juce::SystemStats::getNumCpus()));

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto value = i + 1 < args.size() ? args[i + 1] : juce::String();

        if (a == "--out")
            settings.output = juce::File::getCurrentWorkingDirectory().getChildFile (value), ++i;
        else if (a == "--sf2")
            settings.soundFont = juce::File::getCurrentWorkingDirectory().getChildFile (value), ++i;
        else if (a == "--fluidsynth")
            settings.fluidsynth = value, ++i;
        else if (a == "--jobs")
            settings.jobs = juce::jlimit (1, 64, value.getIntValue()), ++i;
        else if (a == "--only")
            settings.only = value, ++i;
        else if (a == "--quality")
            settings.quality = juce::jlimit (0, 10, value.getIntValue()), ++i;
        else if (a == "--render-deadline")
            settings.renderDeadlineSeconds = juce::jlimit (1, 3600, value.getIntValue()), ++i;
        else
        {
            std::fprintf (stderr, "usage: quellory_packbuilder [--out FILE] [--sf2 FILE] [--fluidsynth PROGRAM] "
                                  "[--jobs N] [--quality 0-10] [--only NAME-PREFIX] [--render-deadline SECONDS]\n");
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }

    if (!settings.soundFont.existsAsFile())
    {
        std::fprintf (stderr, "SoundFont not found: %s (Debian package fluid-soundfont-gm)\n",
                      settings.soundFont.getFullPathName().toRawUTF8());
        return 1;
    }

    if (const auto problems = coverageProblems(); !problems.empty())
    {
        for (const auto& p : problems)
            std::fprintf (stderr, "problem: %s\n", p.c_str());

        return 1;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();

    // A private folder (mode 0700) of our own for the recordings, never a fixed name in /tmp.
    auto folderTemplate = juce::File::getSpecialLocation (juce::File::tempDirectory)
                              .getChildFile ("quellory-packbuilder-XXXXXX")
                              .getFullPathName()
                              .toStdString();

    if (::mkdtemp (folderTemplate.data()) == nullptr)
    {
        std::fprintf (stderr, "cannot create %s\n", folderTemplate.c_str());
        return 1;
    }

    settings.workFolder = juce::File (folderTemplate);

    const auto jobs = planJobs();
    const auto keys = expectedKeys (jobs);
    Outcome outcome;

    std::printf ("Rendering %zu sounds from %s in %zu runs of fluidsynth, %d at a time\n", keys.size(),
                 settings.soundFont.getFileName().toRawUTF8(), jobs.size(), settings.jobs);
    std::fflush (stdout);

    {
        juce::ThreadPool pool (settings.jobs);

        for (const auto& job : jobs)
            if (job.name.rfind (settings.only.toStdString(), 0) == 0)
                pool.addJob ([&job, &settings, &outcome]
                             { runJob (job, settings, outcome); });

        while (pool.getNumJobs() > 0)
            juce::Thread::sleep (50);
    }

    settings.workFolder.deleteRecursively();
    checkTakes (outcome);

    if (settings.only.isEmpty())
        for (const auto& key : keys)
            if (outcome.sounds.find (key) == outcome.sounds.end())
                outcome.problems.push_back (key + ": missing");

    for (const auto& n : outcome.notes)
        std::fprintf (stderr, "note: %s\n", n.c_str());

    for (const auto& p : outcome.problems)
        std::fprintf (stderr, "problem: %s\n", p.c_str());

    if (settings.only.isNotEmpty())
    {
        std::printf ("Rendered %zu sounds in %.1f s; no pack written (--only)\n", outcome.sounds.size(),
                     (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
        return outcome.problems.empty() ? 0 : 1;
    }

    if (!outcome.problems.empty())
    {
        std::fprintf (stderr, "no pack written: %zu problems\n", outcome.problems.size());
        return 1;
    }

    synth::SamplesPackWriter writer;

    for (auto& [key, data] : outcome.sounds)
        writer.add (key, std::move (data));

    if (!settings.output.getParentDirectory().createDirectory() || !writer.writeToFile (settings.output))
    {
        std::fprintf (stderr, "cannot write %s\n", settings.output.getFullPathName().toRawUTF8());
        return 1;
    }

    synth::SamplePack check;

    if (!check.open (settings.output) || check.keyCount() != keys.size())
    {
        std::fprintf (stderr, "the written pack does not read back whole\n");
        return 1;
    }

    const double seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    std::printf ("Wrote %s: %zu sounds (%.0f s of audio), %.1f MB, in %.1f s (loudest instrument sound %.2f, %d limited)\n",
                 settings.output.getFullPathName().toRawUTF8(), keys.size(), outcome.audioSeconds,
                 (double) settings.output.getSize() / 1.0e6, seconds, outcome.loudest, outcome.limited.load());
    return 0;
}

} // namespace
} // namespace packbuilder

int main (int argc, char* argv[])
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    return packbuilder::run (args);
}
