// Finds key, tempo and chords in audio files the way a file dropped on the window does, without a
// window, and prints one JSON object keyed by each file's name without its extension:
//
//   quellory_analyse FILE...
//   {
//     "song": {"key": "C major", "bpm": 120.0, "bars": ["C", "G", "Am", "F"]}
//   }
//
// "key" is the tonic and "major" or "minor", "bpm" the tempo, "bars" one chord symbol per bar of
// the detected bar grid ("N" where no chord sounds). A file that gives no chords has {"error": code}
// instead, with the analysis's codes ("format", "short", "silent", "chords"). With QL_AC_TIMES or
// QL_AC_LOOP set the analysis prints its stage times or its loops to the standard error stream.

#include "analysis/ChordAnalysis.h"
#include "core/Theory.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace
{
constexpr double analysisRate = 11025.0;
constexpr double longestSeconds = 240.0;
constexpr int readBlock = 65536;

struct DecodedInput
{
    std::vector<float> samples;
    double rate = 0.0;
    audiochords::Hints hints;
    juce::String error; // empty when the samples can be analysed
};

// The samples and hints a drop hands the analysis for one file.
//
// SEAM: the drop flow's shared decoder replaces this function. It reads the same formats the flow
// reads through the framework (WAV, AIFF, FLAC, Ogg Vorbis, MP3) with the flow's rules: at most the
// first 240 s, the channels' mean, averaged down by the whole factor nearest to rate / 11025. The
// flow's decoder adds what this one lacks: the MP3 fallback past a damaged tag, M4A, AAC and CAF
// through FFmpeg, and MIDI files rendered to sines (with their tempo as an exact hint and the chords
// refined from the notes).
DecodedInput decodeForAnalysis (const juce::File& file)
{
    DecodedInput in;
    in.hints.name = file.getFileNameWithoutExtension();

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr || !(reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0) || reader->numChannels < 1)
    {
        in.error = "format";
        return in;
    }

    const double rate = reader->sampleRate;
    const auto count = (juce::int64) std::floor (std::min (longestSeconds * rate, (double) reader->lengthInSamples));
    if (count < (juce::int64) std::floor (0.3 * rate))
    {
        in.error = "short";
        return in;
    }

    const int factor = std::max (1, (int) std::nearbyint (rate / analysisRate));
    const int channels = (int) std::min (reader->numChannels, 2u);
    juce::AudioBuffer<float> buffer (channels, readBlock);
    in.samples.reserve ((size_t) (count / factor));
    double sum = 0.0;
    int summed = 0;
    for (juce::int64 start = 0; start < count; start += readBlock)
    {
        const int n = (int) std::min ((juce::int64) readBlock, count - start);
        reader->read (&buffer, 0, n, start, true, channels > 1);
        for (int i = 0; i < n; ++i)
        {
            const float mono = channels > 1 ? 0.5f * (buffer.getSample (0, i) + buffer.getSample (1, i)) : buffer.getSample (0, i);
            sum += mono;
            if (++summed == factor)
            {
                in.samples.push_back ((float) (sum / factor));
                sum = 0.0;
                summed = 0;
            }
        }
    }
    in.rate = rate / factor;
    return in;
}

std::string keyText (int key, int mode)
{
    return std::string (theory::noteName (key, key, mode)) + (mode == 0 ? " major" : " minor");
}

std::string chordText (const audiochords::TimedChord& chord, int key, int mode)
{
    theory::Progression one;
    one.count = 1;
    one.slots[0].chromatic = true;
    one.slots[0].rootSemi = theory::pitchClass (chord.root - key);
    one.slots[0].quality = chord.kind;
    return theory::chordSymbol (theory::slotChord (one, 0, key, mode), key, mode).toStdString();
}

// One symbol per bar of the grid: the chord heard longest in it, "N" where none is.
std::vector<std::string> barChords (const audiochords::Result& r, double duration)
{
    std::vector<std::string> bars;
    const auto& grid = r.barTimes;
    const double barLength = grid.size() > 1 ? grid[1] - grid[0] : 4.0 * 60.0 / r.tempo;
    for (size_t k = 0; k < grid.size(); ++k)
    {
        const double start = grid[k];
        if (start >= duration - 1e-9)
            break;
        const double end = k + 1 < grid.size() ? grid[k + 1] : std::min (duration, start + barLength);
        const audiochords::TimedChord* heard = nullptr;
        double longest = 0.0;
        for (const auto& chord : r.timedChords)
        {
            const double overlap = std::min (end, chord.end) - std::max (start, chord.start);
            if (overlap > longest)
            {
                longest = overlap;
                heard = &chord;
            }
        }
        bars.push_back (heard != nullptr ? chordText (*heard, r.key, r.mode) : "N");
    }
    return bars;
}

std::string jsonText (const juce::String& text)
{
    return juce::JSON::toString (juce::var (text)).toStdString();
}

std::string describe (const juce::File& file)
{
    auto input = decodeForAnalysis (file);
    if (input.error.isNotEmpty())
        return "{\"error\": " + jsonText (input.error) + "}";

    const double duration = (double) input.samples.size() / input.rate;
    const auto r = audiochords::analyseSamples (std::move (input.samples), input.rate, input.hints);
    if (!r.ok)
        return "{\"error\": " + jsonText (r.error) + "}";

    char bpm[32];
    std::snprintf (bpm, sizeof (bpm), "%.1f", r.tempo);
    std::string text = "{\"key\": " + jsonText (keyText (r.key, r.mode)) + ", \"bpm\": " + bpm + ", \"bars\": [";
    const auto bars = barChords (r, duration);
    for (size_t i = 0; i < bars.size(); ++i)
        text += (i > 0 ? ", " : "") + jsonText (bars[i]);
    return text + "]}";
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s FILE...\n", argv[0]);
        return 1;
    }

    std::map<juce::String, int> seen;
    std::printf ("{\n");
    for (int i = 1; i < argc; ++i)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i]));
        // Two files of one name stay apart: the later ones get "-2", "-3", ...
        auto name = file.getFileNameWithoutExtension();
        if (const int n = ++seen[name]; n > 1)
            name << "-" << n;
        std::printf ("  %s: %s%s\n", jsonText (name).c_str(), describe (file).c_str(), i + 1 < argc ? "," : "");
        std::fflush (stdout);
    }
    std::printf ("}\n");
    return 0;
}
