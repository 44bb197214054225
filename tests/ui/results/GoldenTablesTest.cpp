// What the fretted searches and the score's layout return, as tables compared with golden texts: the
// ukulele's cheapest shape of every chord in every fret window, the strings and frets the tablature
// solver gives many passages, and the lines the score lays out in its layouts and metres. A change to
// a cost, a rule or a distance shows here as the lines it moves. QL_UPDATE_GOLDEN=1 writes the texts
// afresh (tests/support/Golden.h).

#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "tests/support/Golden.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/ui/results/FrettedTestSupport.h"
#include "ui/results/GuitarShapes.h"
#include "ui/results/ScoreView.h"
#include "ui/results/TabSolver.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>

namespace goldentablestest
{
namespace
{
using namespace testsupport;

// Floats in full: a table that rounded them would miss a changed order of additions.
std::ostringstream exactStream()
{
    std::ostringstream out;
    // Nine significant digits tell any two different floats apart. With the stream's default of
    // six, 1 and the next float above it, 1.00000012, would both print as 1.
    out << std::setprecision (9);
    return out;
}

// Writes a shape on one line, such as "0,0,0,3 base 1", with the barre's fret and its first and
// last string added when there is one. A shape that is not valid becomes "none", so an empty
// window still leaves a mark in the table.
void printShape (std::ostream& out, const guitar::GuitarShape& shape)
{
    if (!shape.valid)
    {
        out << "none";
        return;
    }
    // Stops at stringCount, so only the strings the instrument has are printed.
    for (int s = 0; s < shape.stringCount; ++s)
        out << (s > 0 ? "," : "") << shape.frets[(size_t) s];
    out << " base " << shape.baseFret;
    if (shape.barreFret > 0)
        out << " barre " << shape.barreFret << " " << shape.barreFrom << "-" << shape.barreTo;
}

//==============================================================================
// The ukulele's search

TEST (GoldenUkuleleSearch, EveryChordInEveryWindowGivesTheGoldenShapeAndCost)
{
    std::vector<std::pair<std::string, theory::Chord>> chords;
    // Quality is the outer loop, so the twelve roots of a quality stand together in the text and a
    // changed rule shows as a block of neighbouring lines.
    for (int quality = 0; quality < (int) theory::chordQualityTable.size(); ++quality)
        for (int root = 0; root < 12; ++root)
            chords.push_back ({ std::to_string (root) + " " + theory::chordQualityTable[(size_t) quality].suffix, frettedtest::chordOf (root, quality) });
    // Fewer tones than any quality: the rules for a missing third, seventh and last tone.
    for (int root = 0; root < 12; ++root)
    {
        // Starts from the first quality and cuts it down: count 2 with a 7 as second interval
        // leaves the root and the fifth. The quality number stays that of the full chord.
        auto fifth = frettedtest::chordOf (root, 0);
        fifth.count = 2;
        fifth.intervals[1] = 7;
        chords.push_back ({ std::to_string (root) + " 5", fifth });
        auto single = fifth;
        // Only the count is lowered; the 7 remains in the array beyond it.
        single.count = 1;
        chords.push_back ({ std::to_string (root) + " 1", single });
    }

    auto out = exactStream();
    for (const auto& [name, chord] : chords)
    {
        out << name << ":";
        // Both ends are included, so each chord gives 13 entries on its line.
        for (int window = 0; window <= 12; ++window)
        {
            // Cost and shape are set afresh for every window, because the search returns its
            // result through them and a cheap shape from one window must not compete in the next.
            float cost = 1.0e9f;
            auto best = guitar::emptyShape (4);
            guitar::searchUkulele (chord, window, cost, best);
            out << " | " << window << " ";
            printShape (out, best);
            // Without a shape the cost says nothing, so it is left out.
            if (best.valid)
                out << " cost " << cost;
        }
        out << "\n";
    }
    EXPECT_TRUE (matchesGoldenText (out.str(), "ui/results/golden/ukulele-search.txt"));
}

//==============================================================================
// The tablature solver

// A fixed stream of numbers, the same on every machine.
struct Numbers
{
    juce::uint32 state;
    int below (int n) noexcept
    {
        // Unsigned arithmetic wraps at 32 bits by definition, which makes the stream identical on
        // every platform. From state 1 the next state is 1015568748.
        state = state * 1664525u + 1013904223u;
        // Drops the low eight bits, which repeat after short periods in a generator of this kind.
        // State 1015568748 shifted gives 3967065, and that modulo 28 is 25. The limit n must be
        // above zero.
        return (int) ((state >> 8) % (juce::uint32) n);
    }
};

// Chords of one to seven notes (seven cannot be played whole), pitches from below the guitar to
// above it, repeated pitches, long notes that ring into the next chords, and the three voices.
std::vector<guitartab::TabNote> passage (juce::uint32 seed)
{
    Numbers numbers { seed };
    std::vector<guitartab::TabNote> notes;
    int32_t start = 0;
    // Between 12 and 39 chords; seed 1 draws 25 here and gets 37. Each draw moves the stream on,
    // so adding, removing or reordering one changes everything after it and with it the golden
    // text.
    const int chords = 12 + numbers.below (28);
    for (int c = 0; c < chords; ++c)
    {
        // The inner draw comes first and sets the limit: one time in four a chord may have up to
        // seven notes, otherwise up to four.
        const int size = 1 + numbers.below (numbers.below (4) == 0 ? 7 : 4);
        const int32_t base = 28 + numbers.below (40);
        for (int k = 0; k < size; ++k)
        {
            guitartab::TabNote n;
            n.start = start;
            n.end = start + 6 * (1 + numbers.below (16));
            // The first note sits on the base, 28 to 67, and the others up to 29 semitones above
            // it, so pitches run from 28 to 96 and two notes of a chord can coincide.
            n.pitch = base + (k == 0 ? 0 : numbers.below (30));
            // One note in five gets voice 2. Of the rest, the first note of a chord gets voice 1
            // half the time, and all others voice 0. The second draw is made only when it is
            // needed.
            n.voice = numbers.below (5) == 0 ? 2 : (k == 0 && numbers.below (2) == 0 ? 1 : 0);
            n.flag = numbers.below (7) == 0;
            notes.push_back (n);
        }
        // Chords follow each other after 6 to 48 units while a note lasts 6 to 96, so long notes
        // overlap the chords after them.
        start += 6 * (1 + numbers.below (8));
    }
    return notes;
}

TEST (GoldenTabLayout, ManyPassagesGetTheGoldenStringsAndFrets)
{
    auto out = exactStream();
    for (juce::uint32 seed = 1; seed <= 40; ++seed)
    {
        auto notes = passage (seed);
        // Works in place: the strings and frets printed below are written into the notes
        // themselves.
        guitartab::layout (notes);
        out << "passage " << seed << ":";
        // No note starts at -1, so the first one opens a line of its own.
        int32_t start = -1;
        for (const auto& n : notes)
        {
            // A note reads as pitch, voice, end, an f if flagged, then string and fret:
            // "45v1e24f@5/0". A new line begins when the start differs from that of the note
            // before.
            out << (n.start != start ? "\n  " + std::to_string (n.start) + ":" : "") << " " << n.pitch << "v" << n.voice << "e" << n.end
                << (n.flag ? "f" : "") << "@" << n.string << "/" << n.fret;
            start = n.start;
        }
        out << "\n";
    }
    EXPECT_TRUE (matchesGoldenText (out.str(), "ui/results/golden/tab-layout.txt"));
}

//==============================================================================
// The score's layout

struct LayoutScene
{
    const char* name;
    std::function<void (ProcessorFixture&)> set;
    int width = 1120;
    bool exportMode = false;
};

void PrintTo (const LayoutScene& scene, std::ostream* os) { *os << scene.name; }

// The count is of slots, not bars: every fourth slot lasts half a bar, so 16 slots fill 12 + 4 x
// 0.5 = 14 bars, and slot 4 runs from 3.5 to 4.5 across a bar line. In the second argument the 3
// wins over the 4 where both rules apply, as at slot 14.
void chainOfBars (ProcessorFixture& f, int bars)
{
    theory::Progression chain;
    chain.count = bars;
    for (int i = 0; i < bars; ++i)
        chain.slots[(size_t) i] = degreeSlot (i % 7, i % 3 == 2 ? 3 : (i % 5 == 4 ? 4 : 0), i % 4 == 3 ? 0.5 : 1.0);
    f.chain (chain);
}

class GoldenScoreLayout : public ::testing::TestWithParam<LayoutScene>
{
protected:
    ProcessorFixture f;
};

TEST_P (GoldenScoreLayout, LaysOutTheGoldenLines)
{
    GetParam().set (f);
    score::ScoreView view (f.processor(), GetParam().exportMode);
    view.setBounds (0, 0, GetParam().width, 284);
    // The picture is thrown away; the view is painted so that the lines it reports below are those
    // of a real paint at this width.
    juce::Image image (juce::Image::ARGB, GetParam().width, 284, true);
    {
        juce::Graphics g (image);
        view.paint (g);
    }

    auto out = exactStream();
    out << "content height " << view.shownContentHeight() << "\n";
    // One block for each line of the score: its bars and edges, its heights and gaps, then the
    // position of every bar line and of every onset with its tick.
    for (const auto& system : view.shownSystems())
    {
        out << "bars " << system.firstBar << ".." << system.endBar << " x " << system.startX << ".." << system.endX << " top "
            << system.top << " height " << system.height << " staff " << system.staffTop << " gaps " << system.pianoGap << " "
            << system.tabGap << "\n  bar lines";
        for (const float x : system.barXs)
            out << " " << x;
        out << "\n  onsets";
        for (const auto& [tick, x] : system.onsetXs)
            out << " " << tick << ":" << x;
        out << "\n";
    }
    for (const auto& n : view.shownTab())
        out << "tab " << n.start << "-" << n.end << " " << n.pitch << "v" << n.voice << "@" << n.string << "/" << n.fret << "\n";
    // Each scene has a text file of its own, found by the scene's name.
    EXPECT_TRUE (matchesGoldenText (out.str(), juce::String ("ui/results/golden/score-layout-") + GetParam().name + ".txt"));
}

INSTANTIATE_TEST_SUITE_P (
    Layouts, GoldenScoreLayout,
    ::testing::Values (
        LayoutScene { "piano-four-four", [] (ProcessorFixture& f)
                      {
                          chainOfBars (f, 16);
                          // The metre is given by index; going by the scenes, 1 is four-four, 2
                          // three-four, 5 six-eight and 6 twelve-eight.
                          f.key (0, 0).metre (1).stopped();
                          f->scoreView = 0;
                      } },
        LayoutScene { "piano-flats-three-four-narrow", [] (ProcessorFixture& f)
                      {
                          chainOfBars (f, 11);
                          f.key (5, 1).metre (2).stopped();
                          f->scoreView = 0;
                      },
                      640 },
        LayoutScene { "piano-sharps-twelve-eight-export", [] (ProcessorFixture& f)
                      {
                          chainOfBars (f, 9);
                          f.key (11, 0).metre (6).stopped();
                          f->scoreView = 0;
                      },
                      1120, true },
        LayoutScene { "tablature-six-eight", [] (ProcessorFixture& f)
                      {
                          chainOfBars (f, 10);
                          f.key (4, 0).metre (5).stopped();
                          f->scoreView = 1;
                      } },
        LayoutScene { "fingerstyle-four-four", [] (ProcessorFixture& f)
                      {
                          f.chain ({ degreeSlot (0), degreeSlot (5), degreeSlot (3), chromaticSlot (10, 0), degreeSlot (4, 1), restSlot (0.5) }).key (2, 0).metre (1).stopped();
                          f->scoreView = 2;
                      } },
        LayoutScene { "fingerstyle-modulating-export", [] (ProcessorFixture& f)
                      {
                          // The key change sits on the third slot, so the chords before and after
                          // it are laid out in different keys within one chain.
                          f.chain ({ degreeSlot (0), degreeSlot (3, 3), withKeyChange (degreeSlot (0), 3, 1), degreeSlot (4, 4), degreeSlot (1, 3, 0.5), restSlot() }).key (7, 0).metre (1).stopped();
                          f->scoreView = 2;
                      },
                      1120, true }),
    [] (const auto& row)
    { return goldenCaseName (row.param.name); });
} // namespace
} // namespace goldentablestest
