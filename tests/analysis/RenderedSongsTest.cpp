// Songs written by the program's own MIDI export, rendered to audio by FluidSynth with the General
// MIDI SoundFont, analysed as audio. Beside our tempo the test prints aubio's, an independent
// estimate on the same render.

#include "analysis/ChordAnalysis.h"

#include "processor/MidiFileExport.h"
#include "tests/analysis/CaseNames.h"
#include "tests/support/ProcessorFixture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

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

    const auto [aubioStated, aubioBeats] = aubioTempo (render (midi, 44100));
    std::printf ("render %-24s tempo %6.1f  ours %6.1f  aubio %6.1f (from its beats %6.1f)  key %-8s ours %s\n",
                 song.name, song.bpm, heard.tempo, aubioStated, aubioBeats, keyName (song.key, song.mode).c_str(),
                 keyName (heard.key, heard.mode).c_str());

    EXPECT_NEAR (heard.tempo, song.bpm, 0.03 * song.bpm);
    EXPECT_EQ (keyName (heard.key, heard.mode), keyName (song.key, song.mode));
    EXPECT_EQ (gridded.tempo, song.bpm);
    EXPECT_EQ (keyName (gridded.key, gridded.mode), keyName (song.key, song.mode));
    EXPECT_TRUE (heard.error == "chords" || heard.ok) << heard.error;
}

INSTANTIATE_TEST_SUITE_P (Analysis, RenderedSong,
                          ::testing::Values (Song { "pop in C at 120", { 0, 4, 5, 3 }, 0, 0, 120.0, true },
                                             Song { "ballad in G at 76", { 0, 5, 3, 4 }, 7, 0, 76.0, true },
                                             Song { "rock in E at 132", { 0, 3, 4, 0 }, 4, 0, 132.0, true },
                                             Song { "minor in A at 100", { 0, 5, 2, 6 }, 9, 1, 100.0, true },
                                             Song { "minor in D at 90 without drums", { 0, 3, 4, 0 }, 2, 1, 90.0, false },
                                             Song { "F major at 108 without drums", { 0, 1, 4, 0 }, 5, 0, 108.0, false }),
                          analysistest::ByName {});
