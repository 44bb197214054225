// Finds key, tempo and chords in audio and MIDI files the way a file dropped on the window does,
// without a window, and prints one JSON object keyed by each file's name without its extension:
//
//   quellory_analyse FILE...
//   {
//     "song": {"key": "C major", "bpm": 120.0, "bars": ["C", "G", "Am", "F"]}
//   }
//
// "key" is the tonic and "major" or "minor", "bpm" the tempo, "bars" one chord symbol per bar of
// the detected bar grid ("N" where no chord sounds). A file that gives no chords has {"error": code}
// instead, with the codes a drop reports ("format", "short", "empty", "silent", "chords"). With QL_AC_TIMES or
// QL_AC_LOOP set the analysis prints its stage times or its loops to the standard error stream.

#include "analysis/ChordAnalysis.h"
#include "analysis/FileInput.h"
#include "core/Theory.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace
{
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
    auto input = audiochords::readForAnalysis (file);
    if (input.error.isNotEmpty())
        return "{\"error\": " + jsonText (input.error) + "}";

    const double duration = (double) input.samples.size() / input.rate;
    const auto r = audiochords::analyseInput (std::move (input));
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
