#include "ui/results/TabSolver.h"

#include "ui/results/GuitarShapes.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <functional>

namespace guitartab
{
namespace
{
constexpr int lookBackChords = 8;

int fretOn (int32_t pitch, int string) noexcept { return pitch - guitar::guitarTuning[(size_t) string]; }

struct Chord
{
    int32_t start = 0;
    std::vector<TabNote> notes;
    std::vector<TabOption> options;
};

// Which note a chord gives up when it cannot be played whole: the lowest score goes first. A melody
// or bass note outranks a chord note, the outer notes of the chord outrank the inner ones, and a
// doubled pitch class is the cheapest to lose.
int removalScore (const std::vector<TabNote>& notes, size_t k)
{
    int score = 100 * notes[k].voice;
    if (k == 0 || k + 1 == notes.size())
        score += 20;
    for (size_t j = 0; j < notes.size(); ++j)
        if (j != k && ((notes[j].pitch - notes[k].pitch) % 12 + 12) % 12 == 0)
        {
            score -= 30;
            break;
        }
    return score;
}

std::vector<int32_t> pitchesOf (const std::vector<TabNote>& notes)
{
    std::vector<int32_t> pitches;
    pitches.reserve (notes.size());
    for (const auto& n : notes)
        pitches.push_back (n.pitch);
    return pitches;
}

struct Step
{
    float total = 0.0f;
    int previous = -1;
    float position = -1.0f;
};

} // namespace

int32_t foldPitch (int32_t pitch) noexcept
{
    while (pitch < 40)
        pitch += 12;
    while (pitch > 76)
        pitch -= 12;
    return pitch;
}

namespace detail
{
std::vector<TabOption> candidates (const std::vector<int32_t>& pitches)
{
    std::vector<TabOption> options;
    const int n = (int) pitches.size();
    if (n < 1 || n > 6)
        return options;

    std::vector<int32_t> strings ((size_t) n, 0);
    std::function<void (int, int)> place = [&] (int k, int firstString)
    {
        if (k == n)
        {
            int fretted = 0, open = 0, lowest = 99, highest = 0;
            for (int i = 0; i < n; ++i)
            {
                const int fret = fretOn (pitches[(size_t) i], strings[(size_t) i]);
                if (fret == 0)
                    ++open;
                else
                {
                    ++fretted;
                    lowest = std::min (lowest, fret);
                    highest = std::max (highest, fret);
                }
            }
            if (fretted == 0)
                lowest = 0;
            if (fretted > 0 && highest - lowest > 3)
                return;
            if (fretted >= 5)
            {
                int atLowest = 0;
                for (int i = 0; i < n; ++i)
                    atLowest += fretOn (pitches[(size_t) i], strings[(size_t) i]) == lowest ? 1 : 0;
                if (fretted - (atLowest - 1) > 4)
                    return;
            }
            float cost = 0.12f * (float) lowest;
            cost += 0.3f * (float) (highest - lowest);
            cost -= 0.15f * (float) open;
            for (int i = 0; i + 1 < n; ++i)
                cost += 0.25f * (float) (strings[(size_t) i + 1] - strings[(size_t) i] - 1);
            if (highest >= 13)
                cost += 0.4f * (float) (highest - 12);

            TabOption option;
            option.strings = strings;
            option.cost = cost;
            option.lowest = lowest;
            option.highest = highest;
            option.position = fretted > 0 ? (float) (lowest + highest) / 2.0f : -1.0f;
            options.push_back (std::move (option));
            return;
        }
        for (int s = firstString; s <= k + 6 - n; ++s)
        {
            const int fret = fretOn (pitches[(size_t) k], s);
            if (fret < 0 || fret > highestFret)
                continue;
            strings[(size_t) k] = s;
            place (k + 1, s + 1);
        }
    };
    place (0, 0);
    std::stable_sort (options.begin(), options.end(), [] (const TabOption& a, const TabOption& b)
                      { return a.cost < b.cost; });
    return options;
}
} // namespace detail

namespace
{
// The notes sorted by time, folded into the guitar's range and cut into chords of the notes that
// start together; of two notes of one folded pitch in a chord the higher voice stays, then the longer.
std::vector<Chord> groupIntoChords (std::vector<TabNote>& notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (const TabNote& a, const TabNote& b)
                      { return a.start != b.start ? a.start < b.start : a.pitch < b.pitch; });

    std::vector<Chord> chords;
    for (auto note : notes)
    {
        note.pitch = foldPitch (note.pitch);
        if (chords.empty() || chords.back().start != note.start)
            chords.push_back ({ note.start, {}, {} });
        auto& members = chords.back().notes;
        const auto same = std::find_if (members.begin(), members.end(), [&] (const TabNote& m)
                                        { return m.pitch == note.pitch; });
        if (same == members.end())
            members.push_back (note);
        else if (note.voice > same->voice || (note.voice == same->voice && note.end > same->end))
            *same = note;
    }
    return chords;
}

// A chord's string assignments; while it has none, it gives up its weakest note.
void makePlayable (Chord& chord)
{
    chord.options = detail::candidates (pitchesOf (chord.notes));
    while (chord.options.empty() && chord.notes.size() >= 2)
    {
        size_t weakest = 0;
        int weakestScore = removalScore (chord.notes, 0);
        for (size_t k = 1; k < chord.notes.size(); ++k)
            if (const int score = removalScore (chord.notes, k); score < weakestScore)
            {
                weakest = k;
                weakestScore = score;
            }
        chord.notes.erase (chord.notes.begin() + (std::ptrdiff_t) weakest);
        chord.options = detail::candidates (pitchesOf (chord.notes));
    }
}

// A note still sounding on a string, and its fret there.
struct Ringing
{
    const TabNote* note = nullptr;
    int fret = 0;
};

// The notes still sounding on each string when chord i starts, along the cheapest path that reaches
// option m of the chord before it, the latest first.
std::array<Ringing, 6> ringingStrings (const std::vector<Chord>& chords, const std::vector<std::vector<Step>>& steps, size_t i, size_t m)
{
    const auto& chord = chords[i];
    std::array<Ringing, 6> ringing {};
    int back = (int) i - 1;
    int pathOption = (int) m;
    for (int depth = 0; depth < lookBackChords && back >= 0 && pathOption >= 0; ++depth)
    {
        const auto& earlier = chords[(size_t) back];
        const auto& earlierOption = earlier.options[(size_t) pathOption];
        for (size_t k = 0; k < earlier.notes.size(); ++k)
        {
            const auto& note = earlier.notes[k];
            const int string = earlierOption.strings[k];
            if (note.end > chord.start && ringing[(size_t) string].note == nullptr)
                ringing[(size_t) string] = { &note, fretOn (note.pitch, string) };
        }
        pathOption = steps[(size_t) back].at ((size_t) pathOption).previous;
        --back;
    }
    return ringing;
}

// The cheapest way to reach option d of chord i: from each option of the chord before, its total,
// the option's own cost, the ringing strings it strikes again or stops, and the hand's move.
Step bestStep (const std::vector<Chord>& chords, const std::vector<std::vector<Step>>& steps, size_t i, size_t d)
{
    const auto& chord = chords[i];
    const auto& option = chord.options[d];
    std::array<int, 6> noteOnString {};
    noteOnString.fill (-1);
    for (size_t k = 0; k < option.strings.size(); ++k)
        noteOnString[(size_t) option.strings[k]] = (int) k;

    Step best { 1.0e30f, -1, -1.0f };
    bool found = false;
    for (size_t m = 0; m < chords[i - 1].options.size(); ++m)
    {
        const auto ringing = ringingStrings (chords, steps, i, m);

        float total = steps[i - 1][m].total + option.cost;
        const bool fretted = option.position >= 0.0f;
        int rangeLow = fretted ? option.lowest : 0, rangeHigh = fretted ? option.highest : 0;
        bool rangeEmpty = !fretted;
        for (int s = 0; s < 6; ++s)
        {
            const auto& ring = ringing[(size_t) s];
            if (ring.note == nullptr)
                continue;
            const bool melody = ring.note->voice == 2;
            if (const int k = noteOnString[(size_t) s]; k >= 0)
            {
                if (chord.notes[(size_t) k].pitch != ring.note->pitch)
                    total += melody ? 8.0f : 0.3f;
                continue;
            }
            if (ring.fret <= 0)
                continue;
            if (fretted && std::max (option.highest, ring.fret) - std::min (option.lowest, ring.fret) >= 4)
            {
                total += melody ? 4.0f : 0.3f;
                continue;
            }
            rangeLow = rangeEmpty ? ring.fret : std::min (rangeLow, ring.fret);
            rangeHigh = rangeEmpty ? ring.fret : std::max (rangeHigh, ring.fret);
            rangeEmpty = false;
        }

        const float position = rangeEmpty ? -1.0f : (float) (rangeLow + rangeHigh) / 2.0f;
        const float carried = steps[i - 1][m].position;
        if (carried >= 0.0f && position >= 0.0f)
        {
            const float x = std::abs (position - carried);
            total += 0.5f * x;
            if (x > 4.0f)
                total += 1.5f;
        }
        if (!found || total < best.total)
        {
            best = { total, (int) m, position >= 0.0f ? position : carried };
            found = true;
        }
    }
    return best;
}

// Dynamic programming over the passage: for every option of every chord, the cheapest way to it.
std::vector<std::vector<Step>> cheapestSteps (const std::vector<Chord>& chords)
{
    std::vector<std::vector<Step>> steps (chords.size());
    for (size_t d = 0; d < chords[0].options.size(); ++d)
        steps[0].push_back ({ chords[0].options[d].cost, -1, chords[0].options[d].position });
    for (size_t i = 1; i < chords.size(); ++i)
    {
        steps[i].assign (chords[i].options.size(), {});
        for (size_t d = 0; d < chords[i].options.size(); ++d)
            steps[i][d] = bestStep (chords, steps, i, d);
    }
    return steps;
}

// Walks back from the cheapest ending: the option chosen for every chord.
std::vector<int> cheapestPath (const std::vector<std::vector<Step>>& steps)
{
    std::vector<int> chosen (steps.size(), 0);
    const auto& last = steps.back();
    int pick = 0;
    for (size_t d = 1; d < last.size(); ++d)
        if (last[d].total < last[(size_t) pick].total)
            pick = (int) d;
    for (size_t i = steps.size(); i-- > 0;)
    {
        chosen[i] = pick;
        pick = steps[i][(size_t) pick].previous;
    }
    return chosen;
}
} // namespace

void layout (std::vector<TabNote>& notes)
{
    auto chords = groupIntoChords (notes);
    notes.clear();
    if (chords.empty())
        return;
    for (auto& chord : chords)
        makePlayable (chord);
    const auto steps = cheapestSteps (chords);
    const auto chosen = cheapestPath (steps);
    for (size_t i = 0; i < chords.size(); ++i)
    {
        const auto& option = chords[i].options[(size_t) chosen[i]];
        for (size_t k = 0; k < chords[i].notes.size(); ++k)
        {
            auto note = chords[i].notes[k];
            note.string = option.strings[k];
            note.fret = fretOn (note.pitch, note.string);
            notes.push_back (note);
        }
    }
}

} // namespace guitartab
