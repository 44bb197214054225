/*
 * Checks the geometry that engraving one staff system records: stems, noteheads, accidentals,
 * beams, ties, triplet marks, rests and vertical extent. Each test builds events by hand, lays
 * them out, engraves them and then compares the positions left in the layout's geometry, in a few
 * places also the pixels. Engraving must come before any geometry is read, and settings such as
 * the key signature must be in the context before that. Distances are multiples of the staff space
 * sp, and y grows downwards, so a higher position has a smaller value.
 */
#include "tests/ui/results/StaffTestSupport.h"
#include "tests/support/Snapshot.h"

#include <gtest/gtest.h>

namespace staffsystemtest
{
namespace
{
using namespace stafftest;
using score::ScoreEvent;

// Treble staff, no key signature: the staff step of a few pitches.
constexpr int stepC4 = 28, stepD4 = 29, stepB4 = 34, stepC5 = 35, stepD5 = 36;

// Step 30, E4, is the bottom treble line and each step is half a space. C4 at step 28 therefore
// lies one space below it, on the first ledger line, and B4 at step 34 two spaces above it, on the
// middle line.
float yOf (const Layout& layout, int step) { return layout.context.trebleBottomY - (float) (step - 30) * sp * 0.5f; }
float middleY (const Layout& layout) { return layout.context.trebleTopY + 2.0f * sp; }
float noteheadWidth() { return score::musicGlyph (smufl::noteheadBlack).getBounds().getRight() * sp; }

// The reference points into the event, so the layout must outlive it. A missing step is reported
// with ADD_FAILURE, since a fatal assertion cannot be used in a function that returns a value; the
// static empty notehead lets the test carry on after that.
const score::PlacedNotehead& headOn (const score::EventGeometry& event, int step)
{
    for (const auto& head : event.heads)
        if (head.step == step)
            return head;
    ADD_FAILURE() << "no notehead on step " << step;
    static score::PlacedNotehead none;
    return none;
}

// Drops the image and keeps the geometry. A stemDirection of 0 lets the notes decide, 1 forces
// stems up and -1 down; restOffset moves rests vertically, negative upwards.
Layout engraved (const std::vector<ScoreEvent>& events, int bars = 1, int stemDirection = 0, float restOffset = 0.0f,
                 bool treble = true)
{
    auto layout = layOut (events, bars);
    engrave (layout, events, treble, stemDirection, restOffset);
    return layout;
}

//==============================================================================
struct StemCase
{
    const char* name;
    std::vector<int32_t> pitches;
    bool up;
};

void PrintTo (const StemCase& c, std::ostream* os) { *os << c.name; }

class StemDirection : public ::testing::TestWithParam<StemCase>
{
};

// Heads are stored from the lowest to the highest, so an upward stem starts at the front head and
// is measured from the back one, and a downward stem the other way round. The stem is 3.5 spaces
// beyond the last head but has to reach the middle line. Pitch 84 sits 4 spaces above that line,
// so 3.5 would fall short and the tip is moved onto the line.
TEST_P (StemDirection, FollowsTheNotesFarthestFromTheMiddleLine)
{
    const auto& c = GetParam();
    const auto layout = engraved ({ note (0, quarter, c.pitches) });
    const auto& event = layout.geometry.events.at (0);
    EXPECT_EQ (event.stemUp, c.up);
    const float w = noteheadWidth();
    if (c.up)
    {
        EXPECT_NEAR (event.stemX, event.noteLeft + w - 0.06f * sp, 1.0e-3f);
        EXPECT_NEAR (event.stemBaseY, event.heads.front().y - 0.168f * sp, 1.0e-3f);
        EXPECT_NEAR (event.stemTipY, std::min (middleY (layout), event.heads.back().y - 3.5f * sp), 1.0e-3f);
    }
    else
    {
        EXPECT_NEAR (event.stemX, event.noteLeft + 0.06f * sp, 1.0e-3f);
        EXPECT_NEAR (event.stemBaseY, event.heads.back().y + 0.168f * sp, 1.0e-3f);
        EXPECT_NEAR (event.stemTipY, std::max (middleY (layout), event.heads.front().y + 3.5f * sp), 1.0e-3f);
    }
}

// Distances are counted in steps from the middle line at 34. Pitches 67 and 74 are steps 32 and
// 36, two away on each side, and a draw goes down. Pitches 65 and 74 are steps 31 and 36, three
// below against two above, so the stem goes up.
INSTANTIATE_TEST_SUITE_P (Examples, StemDirection, ::testing::Values (StemCase { "OnTheMiddleLineDown", { 71 }, false }, StemCase { "TwoAboveAndTwoBelowDown", { 67, 74 }, false }, StemCase { "ThreeBelowAndTwoAboveUp", { 65, 74 }, true }, StemCase { "LowNoteUpToTheMiddleLine", { 60 }, true }, StemCase { "HighNoteDownToTheMiddleLine", { 84 }, false }),
                          [] (const ::testing::TestParamInfo<StemCase>& row)
                          { return std::string (row.param.name); });

// Each pitch is one whose own stem would point the other way, so the test fails if the fixed
// direction is ignored.
TEST (StaffSystem, FixedStemDirectionOverridesTheNotes)
{
    const auto up = engraved ({ note (0, quarter, { 84 }) }, 1, 1);
    EXPECT_TRUE (up.geometry.events[0].stemUp);
    const auto down = engraved ({ note (0, quarter, { 60 }) }, 1, -1);
    EXPECT_FALSE (down.geometry.events[0].stemUp);
}

TEST (StaffSystem, SecondInAChordIsDisplacedAwayFromTheStem)
{
    const float w = noteheadWidth();
    {
        // With the stem down, the upper head D5 keeps the normal column and C5 moves left by a
        // notehead less an overlap of 0.12 spaces. The event's left edge follows it, because
        // accidentals are placed from that edge.
        const auto layout = engraved ({ note (0, quarter, { 72, 74 }) });
        const auto& event = layout.geometry.events[0];
        ASSERT_FALSE (event.stemUp);
        EXPECT_FALSE (headOn (event, stepD5).displaced);
        EXPECT_NEAR (headOn (event, stepD5).x, event.noteLeft, 1.0e-3f);
        EXPECT_TRUE (headOn (event, stepC5).displaced);
        EXPECT_NEAR (headOn (event, stepC5).x, event.noteLeft - w + 0.12f * sp, 1.0e-3f);
        EXPECT_NEAR (event.leftEdge, event.noteLeft - w + 0.12f * sp, 1.0e-3f);
    }
    {
        // With the stem forced up the roles swap: the lower head stays and the upper one moves to
        // the right.
        const auto layout = engraved ({ note (0, quarter, { 72, 74 }) }, 1, 1);
        const auto& event = layout.geometry.events[0];
        EXPECT_NEAR (headOn (event, stepC5).x, event.noteLeft, 1.0e-3f);
        EXPECT_NEAR (headOn (event, stepD5).x, event.noteLeft + w - 0.12f * sp, 1.0e-3f);
    }
    {
        const auto layout = engraved ({ note (0, whole, { 72, 74 }) });
        const auto& event = layout.geometry.events[0];
        EXPECT_FALSE (headOn (event, stepC5).displaced);
        EXPECT_FALSE (headOn (event, stepD5).displaced);
    }
    {
        // A cluster of three: the middle note moves, the outer two stay.
        const auto layout = engraved ({ note (0, quarter, { 72, 74, 76 }) }, 1, 1);
        const auto& event = layout.geometry.events[0];
        EXPECT_FALSE (event.heads[0].displaced);
        EXPECT_TRUE (event.heads[1].displaced);
        EXPECT_FALSE (event.heads[2].displaced);
    }
}

TEST (StaffSystem, LedgerLinesSpanBothColumnsOfADisplacedChord)
{
    const std::vector<ScoreEvent> events { note (0, quarter, { 60, 62 }) };
    auto layout = layOut (events, 1);
    const auto image = engrave (layout, events, true, 1);
    const auto& event = layout.geometry.events[0];
    ASSERT_TRUE (headOn (event, stepD4).displaced);
    ASSERT_EQ (event.ledgerYs.size(), 1u);
    EXPECT_FLOAT_EQ (event.ledgerYs[0], yOf (layout, stepC4));
    const float y = yOf (layout, stepC4);
    EXPECT_TRUE (inked (image, event.rightEdge + 0.25f * sp, y));
    EXPECT_TRUE (inked (image, event.leftEdge - 0.25f * sp, y));
    EXPECT_FALSE (inked (image, event.rightEdge + 0.7f * sp, y));
    EXPECT_FALSE (inked (image, event.leftEdge - 0.7f * sp, y));
}

//==============================================================================
// Accidentals: each event's drawn signs as "step:alteration" texts.
struct AccidentalCase
{
    const char* name;
    std::vector<ScoreEvent> events;
    score::KeySignature key;
    // One inner list for each event, in event order; an empty list means that no sign is drawn.
    std::vector<std::vector<std::string>> expected;
};

void PrintTo (const AccidentalCase& c, std::ostream* os) { *os << c.name; }

class Accidentals : public ::testing::TestWithParam<AccidentalCase>
{
};

TEST_P (Accidentals, FollowTheBarsAccidentalState)
{
    const auto& c = GetParam();
    // Two bars are laid out because some rows place notes at tick 96 or later. The signs are
    // sorted as text before the comparison, so the order in which they were drawn does not matter.
    auto layout = layOut (c.events, 2);
    layout.context.keySignature = c.key;
    engrave (layout, c.events);
    ASSERT_EQ (layout.geometry.events.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i)
    {
        std::vector<std::string> drawn;
        for (const auto& a : layout.geometry.events[i].accidentals)
            drawn.push_back (std::to_string (a.step) + ":" + std::to_string (a.alteration));
        std::sort (drawn.begin(), drawn.end());
        EXPECT_EQ (drawn, c.expected[i]) << "event " << i;
    }
}

constexpr score::KeySignature noSigns {};
constexpr score::KeySignature gMajor { 0, 0, 0, 1, 0, 0, 0 };

// Pitch 66 is F sharp on step 31 and 65 the F natural on the same step; alteration 0 stands for a
// natural sign. The state belongs to a step and a bar: 78 is F sharp on step 38 and needs its own
// sign. In G major the first F sharp needs none, the F natural gets 31:0, and the next F sharp
// must then show 31:1 again. A note tied over the bar line shows no sign, but the same note
// without a tied predecessor in the system does.
INSTANTIATE_TEST_SUITE_P (Examples, Accidentals, ::testing::Values (AccidentalCase { "SharpHoldsForTheBar", { note (0, quarter, { 66 }), note (24, quarter, { 66 }) }, noSigns, { { "31:1" }, {} } }, AccidentalCase { "NaturalCancelsTheSharp", { note (0, quarter, { 66 }), note (24, quarter, { 65 }) }, noSigns, { { "31:1" }, { "31:0" } } }, AccidentalCase { "BarLineClearsTheSharp", { note (72, quarter, { 66 }), note (96, quarter, { 66 }) }, noSigns, { { "31:1" }, { "31:1" } } }, AccidentalCase { "TieOverTheBarLineShowsNoSign", { note (48, half, { 66 }, true), note (96, half, { 66 }) }, noSigns, { { "31:1" }, {} } }, AccidentalCase { "ContinuationAtTheStartOfASystemShowsItsSign", { note (96, half, { 66 }) }, noSigns, { { "31:1" } } }, AccidentalCase { "KeySignatureNeedsNoSign", { note (0, quarter, { 66 }), note (24, quarter, { 65 }), note (48, quarter, { 66 }) }, gMajor, { {}, { "31:0" }, { "31:1" } } }, AccidentalCase { "OtherOctaveIsItsOwnStep", { note (0, quarter, { 66 }), note (24, quarter, { 78 }) }, noSigns, { { "31:1" }, { "38:1" } } }),
                          [] (const ::testing::TestParamInfo<AccidentalCase>& row)
                          { return std::string (row.param.name); });

TEST (StaffSystem, CloseAccidentalsStackInColumns)
{
    // C#4, D#4, G#4 and D#5 in one whole-note chord: from the highest down, each sign takes the first
    // column (nearest the notes first) that holds nothing closer than six steps.
    const auto layout = engraved ({ note (0, whole, { 61, 63, 68, 75 }) });
    const auto& event = layout.geometry.events[0];
    ASSERT_EQ (event.accidentals.size(), 4u);
    std::map<int, int> columnOfStep;
    std::map<int, float> rightOfColumn;
    for (const auto& a : event.accidentals)
    {
        EXPECT_EQ (a.alteration, 1);
        columnOfStep[a.step] = a.column;
        // D#5 and D#4 share column 0 and so write the same entry; signs in one column line up at
        // their right edges.
        rightOfColumn[a.column] = a.rightX;
        EXPECT_NEAR (a.y, yOf (layout, a.step), 1.0e-3f);
    }
    EXPECT_EQ (columnOfStep[36], 0); // D#5
    EXPECT_EQ (columnOfStep[32], 1); // G#4, four steps below it
    EXPECT_EQ (columnOfStep[29], 0); // D#4, seven steps below D#5
    EXPECT_EQ (columnOfStep[28], 2); // C#4, a second below D#4 and four below G#4
    const float sharpWidth = score::musicGlyph (smufl::accidentalSharp).getBounds().getRight() * sp;
    // Column 0 ends a quarter space left of the outermost notehead. Each further column moves left
    // by the width of a sharp plus 0.15 spaces, which keeps signs in neighbouring columns apart.
    EXPECT_NEAR (rightOfColumn[0], event.leftEdge - 0.25f * sp, 1.0e-3f);
    EXPECT_NEAR (rightOfColumn[1], rightOfColumn[0] - 0.15f * sp - sharpWidth, 1.0e-3f);
    EXPECT_NEAR (rightOfColumn[2], rightOfColumn[1] - 0.15f * sp - sharpWidth, 1.0e-3f);
}

//==============================================================================
const score::BeamGeometry& onlyBeam (const Layout& layout)
{
    EXPECT_EQ (layout.geometry.beams.size(), 1u);
    static score::BeamGeometry none;
    return layout.geometry.beams.empty() ? none : layout.geometry.beams.front();
}

// Level 0 is the primary beam and higher levels are the additional ones. The pointers lead into
// the beam's own segments and are valid only as long as the layout is.
std::vector<const score::BeamSegment*> segmentsAt (const score::BeamGeometry& beam, int level)
{
    std::vector<const score::BeamSegment*> found;
    for (const auto& s : beam.segments)
        if (s.level == level)
            found.push_back (&s);
    return found;
}

// The primary beam is one segment, while the second level has one for each gap between neighbours,
// so four notes give three. Stem tips must lie on the beam's line, and since the stems point down,
// tip minus head is the stem length. A beamed note carries no flag, shown by glyph 0.
TEST (Beams, FourSixteenthsInABeatGetTwoBeams)
{
    const auto layout = engraved ({ note (0, sixteenth, { 72 }), note (6, sixteenth, { 74 }), note (12, sixteenth, { 76 }),
                                    note (18, sixteenth, { 77 }), rest (24, quarter), rest (48, half) });
    const auto& beam = onlyBeam (layout);
    EXPECT_EQ (beam.firstEvent, 0);
    EXPECT_EQ (beam.lastEvent, 3);
    EXPECT_EQ (beam.beams, 2);
    EXPECT_EQ (segmentsAt (beam, 0).size(), 1u);
    EXPECT_EQ (segmentsAt (beam, 1).size(), 3u);
    EXPECT_EQ (beam.direction, -1);
    for (int i = 0; i < 4; ++i)
    {
        const auto& event = layout.geometry.events[(size_t) i];
        EXPECT_EQ (event.beamGroup, 0);
        EXPECT_EQ (event.flagGlyph, 0);
        EXPECT_FALSE (event.stemUp);
        EXPECT_NEAR (event.stemTipY, beam.lineY (event.stemX), 1.0e-3f);
        EXPECT_GE (event.stemTipY - event.heads.front().y, 3.5f * sp - 1.0e-3f); // two beams: at least 3.5 sp
        EXPECT_GE (event.stemTipY, middleY (layout) - 1.0e-3f);
    }
    // The primary beam reaches over both outer stems by half a stem's thickness.
    EXPECT_NEAR (beam.segments[0].x1, beam.x0 - 0.06f * sp, 1.0e-3f);
    EXPECT_NEAR (beam.segments[0].x2, beam.x1 + 0.06f * sp, 1.0e-3f);
}

// The eighth has only the primary beam, so the second level runs between the stems of events 1 and
// 2 and must not reach back to event 0.
TEST (Beams, EighthAndTwoSixteenthsShareOneSecondaryBeam)
{
    const auto layout = engraved ({ note (0, eighth, { 67 }), note (12, sixteenth, { 69 }), note (18, sixteenth, { 71 }),
                                    rest (24, quarter), rest (48, half) });
    const auto& beam = onlyBeam (layout);
    const auto secondary = segmentsAt (beam, 1);
    ASSERT_EQ (secondary.size(), 1u);
    EXPECT_NEAR (secondary[0]->x1, layout.geometry.events[1].stemX - 0.06f * sp, 1.0e-3f);
    EXPECT_NEAR (secondary[0]->x2, layout.geometry.events[2].stemX + 0.06f * sp, 1.0e-3f);
}

// The sixteenth has no neighbour to share a second beam with, so it gets a stub one notehead long.
// The stub points left, into the group, because the sixteenth is the last note.
TEST (Beams, DottedEighthAndSixteenthGetALeftStub)
{
    const auto layout = engraved ({ note (0, dottedEighth, { 67 }), note (18, sixteenth, { 69 }), rest (24, quarter), rest (48, half) });
    const auto& beam = onlyBeam (layout);
    const auto secondary = segmentsAt (beam, 1);
    ASSERT_EQ (secondary.size(), 1u);
    const float stemX = layout.geometry.events[1].stemX;
    EXPECT_NEAR (secondary[0]->x1, stemX - layout.context.noteheadWidth, 1.0e-3f);
    EXPECT_NEAR (secondary[0]->x2, stemX + 0.06f * sp, 1.0e-3f);
}

// The mirrored case: the sixteenth comes first, so its stub points right.
TEST (Beams, SixteenthAndDottedEighthGetARightStub)
{
    const auto layout = engraved ({ note (0, sixteenth, { 67 }), note (6, dottedEighth, { 69 }), rest (24, quarter), rest (48, half) });
    const auto secondary = segmentsAt (onlyBeam (layout), 1);
    ASSERT_EQ (secondary.size(), 1u);
    const float stemX = layout.geometry.events[0].stemX;
    EXPECT_NEAR (secondary[0]->x1, stemX - 0.06f * sp, 1.0e-3f);
    EXPECT_NEAR (secondary[0]->x2, stemX + layout.context.noteheadWidth, 1.0e-3f);
}

// The eighths start at ticks 0 and 24, in different beats and with a rest after each, so neither
// has a partner for a beam and both keep their flags.
TEST (Beams, RestBetweenEighthsLeavesThemFlagged)
{
    const auto layout = engraved ({ note (0, eighth, { 67 }), rest (12, eighth), note (24, eighth, { 67 }), rest (36, eighth),
                                    rest (48, half) });
    EXPECT_TRUE (layout.geometry.beams.empty());
    EXPECT_EQ (layout.geometry.events[0].flagGlyph, smufl::flag8thUp);
    EXPECT_EQ (layout.geometry.events[2].flagGlyph, smufl::flag8thUp);
}

// Steps 28 and 42 are seven spaces apart, far more than a beam may slope. The total rise over the
// beam is limited to one space, negative because y grows downwards.
TEST (Beams, RiseIsClampedToOneStaffSpace)
{
    const auto layout = engraved ({ note (0, eighth, { 60 }), note (12, eighth, { 84 }), rest (24, quarter), rest (48, half) });
    const auto& beam = onlyBeam (layout);
    ASSERT_EQ (beam.direction, -1);
    EXPECT_NEAR (beam.slope * (beam.x1 - beam.x0), -sp, 1.0e-3f);
}

// Pitches 64, 69 and 65 are steps 30, 33 and 31, so the middle note lies above both outer ones and
// no slope would follow the notes. The first layout has just two notes and shows that the same
// opening interval does slope without an inner peak.
TEST (Beams, InnerNoteBeyondBothEndsMakesTheBeamFlat)
{
    const auto peak = engraved ({ note (0, eighth, { 64 }), note (12, eighth, { 69 }), rest (24, quarter), rest (48, half) });
    EXPECT_NE (onlyBeam (peak).slope, 0.0f); // two notes: sloped
    const auto flat = engraved ({ note (0, sixteenth, { 64 }), note (6, sixteenth, { 69 }), note (12, eighth, { 65 }),
                                  rest (24, quarter), rest (48, half) });
    ASSERT_TRUE (flat.geometry.events[0].stemUp);
    EXPECT_EQ (onlyBeam (flat).slope, 0.0f);
}

// The heads are 4 and 4.5 spaces above the middle line, so stems of ordinary length would end
// above it. The beam moves down until both tips reach the line, and no further: the nearer tip
// lies exactly on it.
TEST (Beams, HighNotesStillReachTheMiddleLine)
{
    const auto layout = engraved ({ note (0, eighth, { 84 }), note (12, eighth, { 86 }), rest (24, quarter), rest (48, half) });
    const auto& beam = onlyBeam (layout);
    ASSERT_EQ (beam.direction, -1);
    float nearest = std::numeric_limits<float>::max();
    for (int i = 0; i < 2; ++i)
    {
        const float tip = layout.geometry.events[(size_t) i].stemTipY;
        EXPECT_GE (tip, middleY (layout) - 1.0e-3f);
        nearest = std::min (nearest, tip);
    }
    EXPECT_NEAR (nearest, middleY (layout), 1.0e-3f);
}

// Eight notes of 3 ticks fill one beat of 24. The third level has one segment for each of the
// seven gaps, and the minimum stem length grows to 4 spaces to make room for the third beam.
TEST (Beams, ThreeBeamsForThirtySeconds)
{
    std::vector<ScoreEvent> events;
    for (int i = 0; i < 8; ++i)
        events.push_back (note (i * 3, thirtySecond, { 72 + (i % 3) }));
    events.push_back (rest (24, quarter));
    events.push_back (rest (48, half));
    const auto layout = engraved (events);
    const auto& beam = onlyBeam (layout);
    EXPECT_EQ (beam.beams, 3);
    EXPECT_EQ (segmentsAt (beam, 2).size(), 7u);
    for (int i = 0; i < 8; ++i)
        EXPECT_GE (layout.geometry.events[(size_t) i].stemTipY - layout.geometry.events[(size_t) i].heads.front().y,
                   4.0f * sp - 1.0e-3f);
}

//==============================================================================
TEST (Ties, JoinTheSameStepsOfTheNextChord)
{
    const auto layout = engraved ({ note (0, half, { 60, 64, 67 }, true), note (48, half, { 60, 64 }) });
    const auto& first = layout.geometry.events[0];
    const auto& next = layout.geometry.events[1];
    ASSERT_TRUE (first.stemUp);
    ASSERT_EQ (first.ties.size(), 2u); // G4 has no note to tie to
    for (const auto& tie : first.ties)
    {
        EXPECT_NEAR (tie.startX, first.rightEdge + 0.15f * sp, 1.0e-3f);
        EXPECT_NEAR (tie.endX, next.leftEdge - 0.15f * sp, 1.0e-3f);
    }
    // Three noteheads with the stem up: the lowest ties below, the middle one opposite the stem (below).
    EXPECT_EQ (first.ties[0].direction, 1);
    EXPECT_EQ (first.ties[1].direction, 1);
    EXPECT_NEAR (first.ties[0].y0, yOf (layout, stepC4) + 0.45f * sp, 1.0e-3f);
}

// The same chord with all three notes tied: the highest one curves upwards, away from the others.
TEST (Ties, UpperNoteOfAChordTiesAbove)
{
    const auto layout = engraved ({ note (0, half, { 60, 64, 67 }, true), note (48, half, { 60, 64, 67 }) });
    const auto& ties = layout.geometry.events[0].ties;
    ASSERT_EQ (ties.size(), 3u);
    EXPECT_EQ (ties[2].direction, -1);
}

// There is no next event to end on, so the tie runs to a fixed point just beyond the system's end
// and shows that the note goes on.
TEST (Ties, FromTheLastEventReachPastTheSystemsEnd)
{
    const auto layout = engraved ({ note (0, dottedHalf, { 71 }), note (72, quarter, { 71 }, true) });
    const auto& last = layout.geometry.events[1];
    ASSERT_EQ (last.ties.size(), 1u);
    EXPECT_NEAR (last.ties[0].endX, layout.system.endX + 0.3f * noteheadWidth() - 0.15f * sp, 1.0e-3f);
    EXPECT_EQ (last.ties[0].direction, -1); // stem down on the middle line: the tie goes above
}

// The dot stands 0.35 spaces right of the notehead, where a tie would otherwise begin. The tie
// therefore starts from the dot's right edge plus 0.2 spaces.
TEST (Ties, AfterADotStartBeyondIt)
{
    const auto layout = engraved ({ note (0, dottedHalf, { 67 }, true), note (72, quarter, { 67 }) });
    const auto& first = layout.geometry.events[0];
    ASSERT_GT (first.dotX, 0.0f);
    ASSERT_EQ (first.ties.size(), 1u);
    EXPECT_NEAR (first.dotX, first.rightEdge + 0.35f * sp, 1.0e-3f);
    EXPECT_NEAR (first.ties[0].startX, first.dotRight + 0.2f * sp, 1.0e-3f);
}

//==============================================================================
TEST (Triplets, QuarterTripletsGetNumberAndBracket)
{
    const auto layout = engraved ({ note (0, quarterTriplet, { 67 }), note (16, quarterTriplet, { 69 }),
                                    note (32, quarterTriplet, { 71 }), rest (48, half) });
    ASSERT_EQ (layout.geometry.tuplets.size(), 1u);
    const auto& tuplet = layout.geometry.tuplets[0];
    EXPECT_TRUE (tuplet.bracket);
    EXPECT_EQ (tuplet.firstEvent, 0);
    EXPECT_EQ (tuplet.lastEvent, 2);
    EXPECT_TRUE (tuplet.above); // stems up
    float highest = std::numeric_limits<float>::max();
    for (int i = 0; i < 3; ++i)
        highest = std::min (highest, layout.geometry.events[(size_t) i].stemTipY);
    EXPECT_NEAR (tuplet.numberY, highest - 0.9f * sp, 1.0e-3f);
    EXPECT_NEAR (tuplet.left, layout.system.onsetX (0) - 0.6f * noteheadWidth(), 1.0e-3f);
    EXPECT_NEAR (tuplet.right, layout.system.onsetX (32) + 0.6f * noteheadWidth(), 1.0e-3f);
}

// Three notes of 8 ticks share one beam, which already groups them, so only the number is needed.
// It goes below, on the side of the stems.
TEST (Triplets, BeamedEighthTripletsGetTheNumberOnly)
{
    const auto layout = engraved ({ note (0, eighthTriplet, { 72 }), note (8, eighthTriplet, { 74 }),
                                    note (16, eighthTriplet, { 76 }), rest (24, quarter), rest (48, half) });
    ASSERT_EQ (layout.geometry.beams.size(), 1u);
    ASSERT_EQ (layout.geometry.tuplets.size(), 1u);
    EXPECT_FALSE (layout.geometry.tuplets[0].bracket);
    EXPECT_FALSE (layout.geometry.tuplets[0].above); // stems down
}

TEST (Triplets, RestsOnlyDrawNothing)
{
    const auto layout = engraved ({ rest (0, eighthTriplet), rest (8, eighthTriplet), rest (16, eighthTriplet),
                                    rest (24, quarter), rest (48, half) });
    EXPECT_TRUE (layout.geometry.tuplets.empty());
}

//==============================================================================
TEST (Rests, UpperVoiceRestSitsOnTheTopLineOrAboveItsNeighbours)
{
    // Two spaces upwards takes a rest from the middle line to the top line, which keeps it clear
    // of a lower voice.
    const float offset = -2.0f * sp;
    const auto alone = engraved ({ note (0, half, { 72 }), rest (48, quarter), note (72, quarter, { 72 }) }, 1, 1, offset);
    EXPECT_NEAR (alone.geometry.events[1].restY, alone.context.trebleTopY, 1.0e-3f);
    // A neighbour on A5 (a space above the staff) lifts the rest; the result snaps to whole spaces.
    const auto lifted = engraved ({ note (0, half, { 81 }), rest (48, quarter), note (72, quarter, { 72 }) }, 1, 1, offset);
    const float y = lifted.geometry.events[1].restY;
    EXPECT_NEAR (y, lifted.context.trebleTopY - 1.0f * sp, 1.0e-3f);
}

// The rest's onset is at the bar's start, but its x comes from the two bar lines around it:
// barXs[1] and barXs[2] enclose the second bar. It hangs one space below the top line.
TEST (Rests, WholeBarRestIsCentredInItsBar)
{
    score::ScoreEvent barRest = rest (96, whole);
    barRest.wholeBarRest = true;
    const std::vector<ScoreEvent> events { note (0, whole, { 71 }), barRest };
    auto layout = layOut (events, 2);
    engrave (layout, events);
    const auto& event = layout.geometry.events[1];
    EXPECT_EQ (event.restGlyph, smufl::restWhole);
    EXPECT_NEAR (event.restCentreX, (layout.system.barXs[1] + layout.system.barXs[2]) * 0.5f, 1.0e-3f);
    EXPECT_NEAR (event.restY, layout.context.trebleTopY + sp, 1.0e-3f);
}

//==============================================================================
TEST (StaffSystem, VerticalExtentCoversLedgerLinesAndStems)
{
    const auto layout = engraved ({ note (0, quarter, { 88 }), note (24, quarter, { 48 }), rest (48, half) });
    const float e6 = yOf (layout, 44), c3 = yOf (layout, 21);
    EXPECT_LE (layout.context.extentMin, e6 - 0.5f * sp + 1.0e-3f);
    EXPECT_GE (layout.context.extentMax, c3 + 0.5f * sp - 1.0e-3f);
    // Nothing is drawn far beyond what the notes need.
    EXPECT_GT (layout.context.extentMin, e6 - 2.0f * sp);
    EXPECT_LT (layout.context.extentMax, c3 + 2.0f * sp);
}

// Values beyond 0 to 127 are clamped rather than dropped, so each note keeps a head, on the step
// of the nearest valid pitch.
TEST (StaffSystem, PitchesOutsideMidiAreKeptToItsRange)
{
    const auto layout = engraved ({ note (0, quarter, { 1000000 }), note (24, quarter, { -50 }), rest (48, half) });
    EXPECT_EQ (layout.geometry.events[0].heads.at (0).step, score::spellPitch (127, {}, false).step);
    EXPECT_EQ (layout.geometry.events[1].heads.at (0).step, score::spellPitch (0, {}, false).step);
}

// A minimum above the maximum is the mark of an empty extent; it must stay that way when nothing
// is drawn.
TEST (StaffSystem, EmptyCallDrawsNothing)
{
    auto layout = layOut ({}, 1);
    juce::Image image (juce::Image::RGB, 20, 20, true);
    juce::Graphics g (image);
    score::drawStaffSystem (layout.context, g, std::vector<ScoreEvent> {}, true, 0, 0.0f);
    EXPECT_TRUE (layout.geometry.events.empty());
    EXPECT_GT (layout.context.extentMin, layout.context.extentMax);
}

} // namespace
} // namespace staffsystemtest
