// Songs written by the program's own MIDI export, rendered to audio by FluidSynth with the General
// MIDI SoundFont, analysed as audio. With QL_REFERENCE_ANALYSERS=1 the tests also print independent
// estimates on the same renders beside ours: aubio's tempo, and Essentia's chords, key and tempo
// (essentia.js, run by node). Those are a comparison for a reader, not a check, and cost more than
// the analysis itself, so an ordinary run leaves them out.

#include "analysis/ChordAnalysis.h"

#include "processor/MidiFileExport.h"
#include "tests/analysis/CaseNames.h"
#include "tests/support/ProcessorFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <ostream>

namespace renderedsongstest
{
using namespace audiochords;
using testsupport::degreeSlot;

namespace
{
const char* const soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

struct Song
{
    const char* name;
    std::vector<int> degrees; // one bar each, repeated to fill the chain
    int key, mode; // mode 0 major, 1 natural minor
    double bpm;
    bool drums;
};

std::string keyName (int key, int mode)
{
    static const char* names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return std::string (names[((key % 12) + 12) % 12]) + (mode == 0 ? " major" : " minor");
}

bool referenceAnalysersWanted()
{
    const char* wanted = std::getenv ("QL_REFERENCE_ANALYSERS");
    return wanted != nullptr && std::strcmp (wanted, "1") == 0;
}

juce::String run (const juce::StringArray& command, int timeoutMs = 120000)
{
    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (timeoutMs);
    return output;
}

juce::File exportSong (const Song& song)
{
    testsupport::ProcessorFixture fixture (testsupport::ProcessorFixture::Build::application);
    theory::Progression chain;
    while (chain.count < 16)
        for (int degree : song.degrees)
            if (chain.count < 16)
                chain.slots[(size_t) chain.count++] = degreeSlot (degree);
    fixture.chain (chain).key (song.key, song.mode).metre (1);
    fixture->param.drumsOn->store (song.drums ? 1.0f : 0.0f);
    fixture->param.autoMelody->store (0.0f);
    fixture->param.humanize->store (0.0f);
    fixture->param.humanizeVel->store (0.0f);
    fixture->currentBpm = song.bpm;

    juce::String error;
    const auto midi = offline::exportProgressionMidi (fixture.processor(), true, -1, &error);
    EXPECT_TRUE (midi.existsAsFile()) << error;
    return midi;
}

juce::File render (const juce::File& midi, int sampleRate)
{
    const auto wav = midi.getSiblingFile (midi.getFileNameWithoutExtension() + "-" + juce::String (sampleRate) + ".wav");
    run ({ "fluidsynth", "-ni", "-q", "-g", "0.6", "-r", juce::String (sampleRate), "-F", wav.getFullPathName(), soundFont, midi.getFullPathName() });
    return wav;
}

std::vector<float> readMono (const juce::File& wav, double& sampleRate)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    sampleRate = reader->sampleRate;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);
    std::vector<float> mono ((size_t) buffer.getNumSamples(), 0.0f);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            mono[(size_t) i] += buffer.getSample (ch, i) / (float) buffer.getNumChannels();
    return mono;
}

// aubio's own tempo line, and the tempo of the median interval of its beats.
std::pair<double, double> aubioTempo (const juce::File& wav)
{
    const auto tempoLine = run ({ "aubio", "tempo", wav.getFullPathName() }).trim();
    const double stated = tempoLine.endsWith ("bpm") ? tempoLine.upToFirstOccurrenceOf (" ", false, false).getDoubleValue() : 0.0;

    juce::StringArray lines;
    lines.addLines (run ({ "aubio", "beat", wav.getFullPathName() }));
    std::vector<double> beats, gaps;
    for (const auto& line : lines)
        if (line.trim().isNotEmpty())
            beats.push_back (line.trim().getDoubleValue());
    for (size_t i = 1; i < beats.size(); ++i)
        gaps.push_back (beats[i] - beats[i - 1]);
    double fromBeats = 0.0;
    if (!gaps.empty())
    {
        std::nth_element (gaps.begin(), gaps.begin() + (long) gaps.size() / 2, gaps.end());
        fromBeats = 60.0 / gaps[gaps.size() / 2];
    }
    return { stated, fromBeats };
}

void PrintTo (const Song& song, std::ostream* os) { *os << song.name; }

class RenderedSong : public ::testing::TestWithParam<Song>
{
};
} // namespace

TEST_P (RenderedSong, HasItsTempoAndKey)
{
    const auto& song = GetParam();
    ASSERT_TRUE (juce::File (soundFont).existsAsFile()) << "the General MIDI SoundFont is missing: run scripts/setup.sh";
    const auto midi = exportSong (song);
    const auto wav = render (midi, 11025);
    double rate = 0.0;
    auto samples = readMono (wav, rate);
    ASSERT_GT (samples.size(), (size_t) (10 * 11025)) << "fluidsynth rendered nothing: run scripts/setup.sh";
    ASSERT_EQ (rate, 11025.0);

    StageData data;
    const auto heard = analyseSamples (samples, rate, {}, data);

    Hints fromMidi; // as for a MIDI file dropped on the window
    fromMidi.tempo = song.bpm;
    fromMidi.tempoExact = true;
    fromMidi.gridFromZero = true;
    const auto gridded = analyseSamples (samples, rate, fromMidi);

    const auto [aubioStated, aubioBeats] = referenceAnalysersWanted() ? aubioTempo (render (midi, 44100)) : std::pair<double, double> {};
    std::printf ("render %-24s tempo %6.1f  ours %6.1f  key %-8s ours %s", song.name, song.bpm, heard.tempo,
                 keyName (song.key, song.mode).c_str(), keyName (heard.key, heard.mode).c_str());
    if (referenceAnalysersWanted())
        std::printf ("  aubio %6.1f (from its beats %6.1f)", aubioStated, aubioBeats);
    std::printf ("\n");

    EXPECT_NEAR (heard.tempo, song.bpm, 0.03 * song.bpm);
    EXPECT_EQ (keyName (heard.key, heard.mode), keyName (song.key, song.mode));
    EXPECT_EQ (gridded.tempo, song.bpm);
    EXPECT_EQ (keyName (gridded.key, gridded.mode), keyName (song.key, song.mode));
    EXPECT_TRUE (heard.ok) << heard.error;
    EXPECT_TRUE (gridded.ok) << gridded.error;
}

INSTANTIATE_TEST_SUITE_P (Analysis, RenderedSong,
                          ::testing::Values (Song { "pop in C at 120", { 0, 4, 5, 3 }, 0, 0, 120.0, true },
                                             Song { "ballad in G at 76", { 0, 5, 3, 4 }, 7, 0, 76.0, true },
                                             Song { "rock in E at 132", { 0, 3, 4, 0 }, 4, 0, 132.0, true },
                                             Song { "minor in A at 100", { 0, 5, 2, 6 }, 9, 1, 100.0, true },
                                             Song { "minor in D at 90 without drums", { 0, 3, 4, 0 }, 2, 1, 90.0, false },
                                             Song { "F major at 108 without drums", { 0, 1, 4, 0 }, 5, 0, 108.0, false }),
                          analysistest::ByName {});

//==============================================================================
// Chords beat by beat. Each song is a chain in the way the catalogue writes them (a loop of degrees
// and chord types, some chords half a bar long), repeated to 32 slots or 32 bars, played in one of
// the built-in styles, rendered at 44.1 kHz and decimated to 11025 Hz as a dropped file is. Every
// beat whose chord root and triad quality our timed chords match counts; the same is counted for
// Essentia's beat chords on the same render.

namespace
{
struct LoopChord
{
    int degree, type;
    double bars;
};

struct Piece
{
    const char* name;
    std::vector<LoopChord> loop;
    int key, mode;
    double bpm;
    const char* style;
};

// The triad under a chord: 0 major, 1 minor, 2 diminished, 3 anything else.
int triadOfIntervals (const int* intervals, int count)
{
    auto has = [&] (int semitones)
    { return std::find (intervals, intervals + count, semitones) != intervals + count; };
    if (has (4) && has (7))
        return 0;
    if (has (3) && has (7))
        return 1;
    if (has (3) && has (6))
        return 2;
    return 3;
}

int triadOfKind (int kind)
{
    const auto& q = theory::chordQualityTable[(size_t) std::clamp (kind, 0, theory::numChordQualities - 1)];
    return triadOfIntervals (q.intervals.data(), q.count);
}

struct BeatChord
{
    int root = -1, triad = 3;
};

theory::Progression chainOf (const Piece& piece)
{
    theory::Progression chain;
    double bars = 0.0;
    while (chain.count < theory::maxSlots && bars < 32.0)
        for (const auto& c : piece.loop)
            if (chain.count < theory::maxSlots && bars < 32.0)
            {
                chain.slots[(size_t) chain.count++] = degreeSlot (c.degree, c.type, c.bars);
                bars += c.bars;
            }
    return chain;
}

// The chord of every beat of the chain: the truth the analyses are measured against.
std::vector<BeatChord> beatsOf (const Piece& piece, const theory::Progression& chain)
{
    std::vector<BeatChord> beats;
    for (int i = 0; i < chain.count; ++i)
    {
        const auto& slot = chain.slots[(size_t) i];
        const auto chord = theory::diatonicChord (piece.key, piece.mode, slot.degree, slot.type);
        const BeatChord beat { chord.root, triadOfIntervals (chord.intervals.data(), chord.count) };
        for (int b = 0; b < (int) std::lround (4.0 * slot.bars); ++b)
            beats.push_back (beat);
    }
    return beats;
}

juce::File exportPiece (const Piece& piece, const theory::Progression& chain)
{
    testsupport::ProcessorFixture fixture (testsupport::ProcessorFixture::Build::application);
    fixture.chain (chain).key (piece.key, piece.mode).metre (1);
    int style = 0;
    for (size_t i = 0; i < theory::builtinStyles().size(); ++i)
        if (juce::String (theory::builtinStyles()[i].name) == piece.style)
            style = (int) i;
    fixture->param.style->store ((float) style);
    fixture->param.drumsOn->store (1.0f);
    fixture->param.autoMelody->store (0.0f);
    fixture->param.humanize->store (0.0f);
    fixture->param.humanizeVel->store (0.0f);
    fixture->currentBpm = piece.bpm;
    juce::String error;
    const auto midi = offline::exportProgressionMidi (fixture.processor(), true, -1, &error);
    EXPECT_TRUE (midi.existsAsFile()) << error;
    return midi;
}

// As a dropped 44.1 kHz file is read: every four frames' mean becomes one sample.
std::vector<float> decimatedByFour (const std::vector<float>& samples)
{
    std::vector<float> out;
    for (size_t i = 0; i + 4 <= samples.size(); i += 4)
        out.push_back ((float) (((double) samples[i] + samples[i + 1] + samples[i + 2] + samples[i + 3]) / 4.0));
    return out;
}

struct Reference
{
    bool ran = false;
    int key = -1, mode = 0;
    double bpm = 0.0;
    std::vector<double> ticks;
    std::vector<BeatChord> chords; // one per interval between ticks
};

int pitchClassOfName (const juce::String& name)
{
    static const char* letters = "C D EF G A B";
    if (name.isEmpty())
        return -1;
    const char* at = std::strchr (letters, (char) name[0]);
    if (at == nullptr || *at == ' ')
        return -1;
    int pc = (int) (at - letters);
    if (name.length() > 1 && name[1] == '#')
        ++pc;
    if (name.length() > 1 && name[1] == 'b')
        --pc;
    return theory::pitchClass (pc);
}

Reference essentiaOn (const juce::File& wav)
{
    Reference ref;
    const auto script = juce::File (QL_SOURCE_DIR).getChildFile ("tests/analysis/essentia-reference.js");
    const auto modules = juce::File (QL_NPM_DIR).getChildFile ("node_modules");
    if (!modules.getChildFile ("essentia.js").isDirectory())
        return ref;
    const auto json = juce::JSON::parse (run ({ "node", script.getFullPathName(), modules.getFullPathName(), wav.getFullPathName() }, 300000));
    if (!json.isObject())
        return ref;
    ref.ran = true;
    ref.key = pitchClassOfName (json["key"].toString());
    ref.mode = json["scale"].toString() == "minor" ? 1 : 0;
    ref.bpm = (double) json["bpm"];
    if (const auto* ticks = json["ticks"].getArray())
        for (const auto& t : *ticks)
            ref.ticks.push_back ((double) t);
    if (const auto* chords = json["chords"].getArray())
        for (const auto& c : *chords)
        {
            const auto name = c.toString();
            ref.chords.push_back ({ pitchClassOfName (name), name.endsWith ("m") ? 1 : 0 });
        }
    return ref;
}

// The share of the chain's beats whose chord, found at the middle of the beat, has the true root and triad.
template <typename ChordAt>
double shareOfBeats (const std::vector<BeatChord>& truth, double bpm, ChordAt chordAt)
{
    int matched = 0;
    for (size_t k = 0; k < truth.size(); ++k)
    {
        const auto found = chordAt ((k + 0.5) * 60.0 / bpm);
        matched += found.root == truth[k].root && found.triad == truth[k].triad ? 1 : 0;
    }
    return truth.empty() ? 0.0 : (double) matched / (double) truth.size();
}

bool tempoHeard (double heard, double bpm) { return std::abs (heard - bpm) <= 0.03 * bpm; }

void PrintTo (const Piece& piece, std::ostream* os) { *os << piece.name; }

class RenderedSongChords : public ::testing::TestWithParam<Piece>
{
};
} // namespace

TEST_P (RenderedSongChords, MatchTheChainBeatByBeat)
{
    const auto& piece = GetParam();
    ASSERT_TRUE (juce::File (soundFont).existsAsFile()) << "the General MIDI SoundFont is missing: run scripts/setup.sh";
    const auto chain = chainOf (piece);
    const auto truth = beatsOf (piece, chain);
    const auto wav = render (exportPiece (piece, chain), 44100);
    double rate = 0.0;
    const auto rendered = readMono (wav, rate);
    ASSERT_EQ (rate, 44100.0);
    ASSERT_GT (rendered.size(), (size_t) (20 * 44100)) << "fluidsynth rendered nothing: run scripts/setup.sh";

    // No file name: the piece's description names its key and tempo, which a name would hand over.
    const auto heard = analyseSamples (decimatedByFour (rendered), 11025.0, Hints {});
    ASSERT_TRUE (heard.ok) << heard.error;
    const double ours = shareOfBeats (truth, piece.bpm, [&] (double t)
                                      {
                                          for (const auto& c : heard.timedChords)
                                              if (c.start <= t && t < c.end)
                                                  return BeatChord { c.root, triadOfKind (c.kind) };
                                          return BeatChord {}; });

    const auto ref = referenceAnalysersWanted() ? essentiaOn (wav) : Reference {};
    const double theirs = shareOfBeats (truth, piece.bpm, [&] (double t)
                                        {
                                            for (size_t i = 0; i + 1 < ref.ticks.size() && i < ref.chords.size(); ++i)
                                                if (ref.ticks[i] <= t && t < ref.ticks[i + 1])
                                                    return ref.chords[i];
                                            return BeatChord {}; });

    const bool keyRight = heard.key == piece.key && heard.mode == piece.mode;
    std::printf ("chords %-34s beats %3zu  ours: match %5.1f %%  key %-8s %s  tempo %6.1f %s  loop %d bars  |  essentia: match %5.1f %%  key %-8s %s  tempo %6.1f %s\n",
                 piece.name, truth.size(), 100.0 * ours, keyName (heard.key, heard.mode).c_str(), keyRight ? "right" : "WRONG",
                 heard.tempo, tempoHeard (heard.tempo, piece.bpm) ? "right" : "WRONG", heard.loopBars,
                 100.0 * theirs, ref.ran ? keyName (ref.key, ref.mode).c_str() : "-", ref.ran && ref.key == piece.key && ref.mode == piece.mode ? "right" : "WRONG",
                 ref.bpm, tempoHeard (ref.bpm, piece.bpm) ? "right" : "WRONG");
    if (!ref.ran && referenceAnalysersWanted())
        std::printf ("chords %-34s essentia.js is missing: run scripts/setup.sh\n", piece.name);

    // The stages are fixed; these songs check that they work together. Every tempo is heard. The
    // recorded figures: 100 % of the beats on the plain loops, 75 % on the swing sevenths and 71.9 %
    // on the bossa nova sevenths and the half bars; a drop below 70 % is looked into. The key is
    // printed, not required: a loop of sevenths or one that never rests on its tonic may centre on
    // a neighbouring key (the plain songs' keys are required above).
    EXPECT_TRUE (tempoHeard (heard.tempo, piece.bpm)) << heard.tempo;
    EXPECT_GE (ours, 0.7);
}

INSTANTIATE_TEST_SUITE_P (
    Analysis, RenderedSongChords,
    ::testing::Values (
        Piece { "I V vi IV in C at 120, Pop 2", { { 0, 0, 1 }, { 4, 0, 1 }, { 5, 0, 1 }, { 3, 0, 1 } }, 0, 0, 120.0, "Pop 2" },
        Piece { "I vi IV V in G at 76, Basic 3", { { 0, 0, 1 }, { 5, 0, 1 }, { 3, 0, 1 }, { 4, 0, 1 } }, 7, 0, 76.0, "Basic 3" },
        Piece { "I IV V IV in E at 132, Rock 1", { { 0, 0, 1 }, { 3, 0, 1 }, { 4, 0, 1 }, { 3, 0, 1 } }, 4, 0, 132.0, "Rock 1" },
        Piece { "i VI III VII in A minor at 100, Dance 1", { { 0, 0, 1 }, { 5, 0, 1 }, { 2, 0, 1 }, { 6, 0, 1 } }, 9, 1, 100.0, "Dance 1" },
        Piece { "ii7 V7 Imaj7 in Bb at 112, Swing 1", { { 1, 3, 1 }, { 4, 3, 1 }, { 0, 3, 2 } }, 10, 0, 112.0, "Swing 1" },
        Piece { "i iv v i in D minor at 90, Bossa Nova 1", { { 0, 3, 1 }, { 3, 3, 1 }, { 4, 3, 1 }, { 0, 3, 1 } }, 2, 1, 90.0, "Bossa Nova 1" },
        Piece { "I IV half bars in F at 104, Funk 1", { { 0, 0, 0.5 }, { 3, 0, 0.5 }, { 0, 0, 0.5 }, { 4, 0, 0.5 } }, 5, 0, 104.0, "Funk 1" },
        Piece { "eight bars in Eb at 84, Pop 1", { { 0, 0, 1 }, { 2, 0, 1 }, { 3, 0, 1 }, { 4, 0, 1 }, { 5, 0, 1 }, { 1, 0, 1 }, { 3, 0, 1 }, { 4, 0, 1 } }, 3, 0, 84.0, "Pop 1" },
        Piece { "i VII VI VII in F# minor at 140, Rock 2", { { 0, 0, 2 }, { 6, 0, 2 }, { 5, 0, 2 }, { 6, 0, 2 } }, 6, 1, 140.0, "Rock 2" }),
    analysistest::ByName {});
} // namespace renderedsongstest
