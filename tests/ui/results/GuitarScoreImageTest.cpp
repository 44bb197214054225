/*
 * Paints one system of guitar score, a five-line staff with the tablature under it, and checks the
 * picture by counting inked pixels. A fixed two-bar timeline and its two chord slots go through
 * the arranger. The result becomes staff voices, the events of all voices are laid out together,
 * and lines, letters, notes and frets are drawn in that order. The tests then use the same layout
 * to find where each fret number should be. A last test skips the drawing and compares what the
 * two score modes do with the melody.
 */
#include "tests/support/Snapshot.h"
#include "tests/ui/results/FrettedTestSupport.h"
#include "tests/ui/results/StaffTestSupport.h"
#include "ui/results/TabStrip.h"

#include <gtest/gtest.h>

namespace guitarscoreimagetest
{
namespace
{
using frettedtest::chordOf;

// The bar has 96 ticks and the score 192, so one unit of the timeline's time is one bar.
constexpr score::ScoreTiming twoBars { 96, 24, false, 192 };

// Two bars, C then G, with the style's block chords and bass and a short melody.
std::vector<offline::ArrangementNote> timeline()
{
    std::vector<offline::ArrangementNote> notes;
    // Takes the part as an int and narrows it in one place, which keeps the calls below short.
    const auto add = [&] (double start, double end, int pitch, int part, bool melody)
    {
        offline::ArrangementNote n;
        n.start = start;
        n.end = end;
        n.pitch = pitch;
        n.part = (uint8_t) part;
        n.melody = melody;
        notes.push_back (n);
    };
    // Each turn is half a bar, two for C and then two for G, with a chord of three notes over one
    // bass note.
    for (int half = 0; half < 4; ++half)
    {
        const bool g = half >= 2;
        const double at = half * 0.5;
        for (int pitch : g ? std::vector<int> { 67, 71, 74 } : std::vector<int> { 64, 67, 72 })
            add (at, at + 0.5, pitch, 0, false);
        add (at, at + 0.5, g ? 31 : 36, 1, false);
    }
    const std::vector<std::pair<double, int>> melody { { 0.0, 76 }, { 0.25, 79 }, { 0.5, 77 }, { 0.75, 76 }, { 1.0, 74 }, { 1.5, 71 } };
    // A melody note lasts until the next one starts, so the line has no gaps. The 77 at 0.5 ends
    // at 0.75, and the last note is held to 2.0, the end of the score.
    for (size_t i = 0; i < melody.size(); ++i)
        add (melody[i].first, i + 1 < melody.size() ? melody[i + 1].first : 2.0, melody[i].second, 0, true);
    return notes;
}

// The slots meet at tick 96 and together cover the score. They use the program's first choice of
// shape, so the picture shows real fingerings.
std::vector<score::GuitarSlot> slots()
{
    std::vector<score::GuitarSlot> list (2);
    list[0] = { 0, 96, false, chordOf (0, ""), guitar::find (chordOf (0, "")) };
    list[1] = { 96, 192, false, chordOf (7, ""), guitar::find (chordOf (7, "")) };
    return list;
}

// Keeps the notes and the layout beside the image, because the checks need both to know which
// pixels to look at.
struct Painted
{
    juce::Image image;
    std::vector<guitartab::TabNote> tab;
    stafftest::Layout layout;
    float tabTop = 0.0f;
};

// The guitar staff with its voices and the tablature under it, as the score draws one system.
Painted paintGuitarSystem (int mode, std::optional<int32_t> cursor)
{
    Painted p;
    p.tab = score::arrangeGuitar (timeline(), slots(), twoBars, mode);
    const auto voices = score::guitarStaffVoices (p.tab, twoBars, mode, stafftest::sp, cursor);
    // Both voices go into one list for the layout, so that notes starting at the same tick share
    // one x position and the tablature can use it too.
    std::vector<score::ScoreEvent> all;
    for (const auto& v : voices)
        all.insert (all.end(), v.events.begin(), v.events.end());
    p.layout = stafftest::layOut (all, 2);
    auto& c = p.layout.context;
    // The context points into this same object, so the pointer is good only while p stays where it
    // is. Drawing with the context therefore belongs in this function.
    c.system = &p.layout.system;
    c.geometry = nullptr;
    // The gap has to be set before tabTopOf is called, since the top of the tablature is worked
    // out from this system.
    p.layout.system.tabGap = 5.0f * stafftest::sp;
    p.tabTop = score::tabTopOf (p.layout.system, c.trebleBottomY);

    const float sp = stafftest::sp;
    // The height follows from the tablature's top, with eight staff spaces left for its six
    // strings and a margin.
    p.image = juce::Image (juce::Image::RGB, p.layout.width, (int) (p.tabTop + 8.0f * sp), true);
    juce::Graphics g (p.image);
    g.fillAll (score::tabcolours::paper);
    g.setColour (score::tabcolours::grey);
    for (int line = 0; line < 5; ++line)
        g.fillRect (juce::Rectangle<float> (12.0f, c.trebleTopY + (float) line * sp - 0.5f, p.layout.system.endX - 12.0f, 1.0f));
    score::drawTabLines (g, p.tabTop, sp, p.layout.system.endX);
    g.setColour (score::tabcolours::ink);
    // Music glyphs are measured in staff spaces, so scaling by one space gives the right size. The
    // clef's origin belongs on the G line, one space above the bottom line.
    g.fillPath (score::musicGlyph (smufl::gClef8vb), juce::AffineTransform::scale (sp).translated (p.layout.system.startX - 4.5f * sp, c.trebleBottomY - sp));
    score::drawTabLetters (g, p.layout.system.startX - 4.5f * sp, p.tabTop, sp);
    for (const auto& v : voices)
        score::drawStaffSystem (c, g, v.events, v.treble, v.stemDirection, v.restOffset);
    // The frets come after the string lines, so the numbers lie on top of them.
    score::drawTabFrets (g, p.tab, p.layout.system, twoBars.ticksPerBar, p.tabTop, sp, cursor);
    return p;
}

struct ModeCase
{
    const char* name;
    int mode;
};

void PrintTo (const ModeCase& c, std::ostream* os) { *os << c.name; }

class GuitarScoreImage : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P (GuitarScoreImage, EveryNoteHasItsFretOnItsString)
{
    const auto& c = GetParam();
    // Tick 30 lies inside the melody note from 24 to 48 and not on its start, so the picture is
    // painted with a cursor in the middle of a note.
    const auto painted = paintGuitarSystem (c.mode, 30);
    testsupport::savePng (painted.image, juce::String ("guitar-score-") + c.name);
    ASSERT_FALSE (painted.tab.empty());

    // The window around each fret is one string spacing wide and high. It reaches halfway to the
    // neighbouring strings, so a number on the wrong string does not count.
    const float ts = score::tabLineSpacing (stafftest::sp);
    for (const auto& n : painted.tab)
    {
        const float x = painted.layout.system.onsetX (n.start);
        const float y = score::tabStringY (painted.tabTop, stafftest::sp, n.string);
        int inkedPixels = 0;
        for (float dx = -0.5f * ts; dx <= 0.5f * ts; dx += 1.0f)
            for (float dy = -0.5f * ts; dy <= 0.5f * ts; dy += 1.0f)
                inkedPixels += stafftest::inked (painted.image, x + dx, y + dy) ? 1 : 0;
        // A few stray pixels are not enough; at least four must be inked.
        EXPECT_GT (inkedPixels, 3) << "fret " << n.fret << " at " << n.start << " on string " << n.string;
    }
    // The staff above holds noteheads.
    const auto& context = painted.layout.context;
    int staffInk = 0;
    // The area reaches four spaces above the staff and three below, for notes on ledger lines. It
    // begins at startX, so the clef's left part and its origin lie outside.
    for (int y = (int) (context.trebleTopY - 4.0f * stafftest::sp); y < (int) (context.trebleBottomY + 3.0f * stafftest::sp); ++y)
        for (int x = (int) painted.layout.system.startX; x < (int) painted.layout.system.endX; ++x)
            staffInk += stafftest::inked (painted.image, (float) x, (float) y) ? 1 : 0;
    EXPECT_GT (staffInk, 400);
}

INSTANTIATE_TEST_SUITE_P (Modes, GuitarScoreImage,
                          ::testing::Values (ModeCase { "Tablature", score::tablatureMode }, ModeCase { "Fingerstyle", score::fingerstyleMode }),
                          [] (const ::testing::TestParamInfo<ModeCase>& row)
                          { return std::string (row.param.name); });

// The parameterised runs are registered under the prefix Modes, which is why a plain test can
// share the suite's name.
TEST (GuitarScoreImage, TablatureModeLeavesTheMelodyOutAndFingerstyleKeepsIt)
{
    const auto tablature = score::arrangeGuitar (timeline(), slots(), twoBars, score::tablatureMode);
    const auto fingerstyle = score::arrangeGuitar (timeline(), slots(), twoBars, score::fingerstyleMode);
    EXPECT_TRUE (std::none_of (tablature.begin(), tablature.end(), [] (const guitartab::TabNote& n)
                               { return n.voice == 2; }));
    // The melody E5 G5 F5 E5 D5 B4 is written an octave down in the guitar's range: 64 67 65 64 62 59.
    std::vector<int32_t> melody;
    // Order matters here: the notes are taken as they come and compared as a sequence.
    for (const auto& n : fingerstyle)
        if (n.voice == 2)
            melody.push_back (n.pitch);
    EXPECT_EQ (melody, (std::vector<int32_t> { 64, 67, 65, 64, 62, 59 }));
}

} // namespace
} // namespace guitarscoreimagetest
