/*
 * Checks how parsePattern turns short pattern texts and named kinds into a Pattern: its steps and
 * notes, step length, voice count, hold counts and volumes. parseText and parseKind fill a
 * PatternSpec and pass it to the parser, and the tests compare the result with notes built through
 * the chained setters of N. Two tables give the broad coverage, one row per token and one row per
 * kind and metre; the single tests cover what depends on several steps or on other spec fields.
 * Equality and printing for notes sit in namespace theory because std::vector and GoogleTest find
 * them there by argument-dependent lookup.
 */
#include "core/Pattern.h"
#include "tests/support/CaseName.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace theory
{
// Field-by-field equality and printing, so that a failing expectation shows the whole note.
static bool operator== (const PatternNote& a, const PatternNote& b)
{
    // Floats are compared exactly, so an expected value must be the very float the parser stores:
    // 0.125f and 0.5f are exact in binary, while 0.1f matches only if both sides round alike. A
    // field added to PatternNote goes unchecked until it is added here.
    return a.tone == b.tone && a.chordUp == b.chordUp && a.octave == b.octave && a.semitones == b.semitones && a.scaleSteps == b.scaleSteps && a.fifth == b.fifth && a.third == b.third && a.below == b.below && a.velocityScale == b.velocityScale && a.lengthScale == b.lengthScale && a.hold == b.hold && a.condition == b.condition && a.offset == b.offset && a.suspension == b.suspension;
}

// The two enums are printed as integers, the same numbers that N::cond and N::sus take, so a
// failure message can be copied back into a table row.
static void PrintTo (const PatternNote& n, std::ostream* os)
{
    *os << "{tone " << n.tone << (n.chordUp ? " up" : "") << " oct " << n.octave << " semi " << n.semitones
        << " scale " << n.scaleSteps << (n.fifth ? " fifth" : "") << (n.third ? " third" : "")
        << (n.below ? " below" : "") << " vel " << n.velocityScale << " len " << n.lengthScale
        << (n.hold ? " hold" : "") << " cond " << (int) n.condition << " offset " << n.offset
        << " sus " << (int) n.suspension << "}";
}
} // namespace theory

namespace patterntest
{
namespace
{
using theory::Pattern;
using theory::PatternNote;
using theory::PatternSpec;
using theory::parsePattern;

// Builds an expected note from its start values.
struct N
{
    // Starts from PatternNote's own defaults, so a row names only the fields in which its note
    // differs from a plain tone.
    PatternNote n;
    explicit N (int tone) { n.tone = tone; }
    // Like the other setters it returns the object itself, so calls chain on a temporary; the
    // finished note is copied out before that temporary dies.
    N& up()
    {
        n.chordUp = true;
        return *this;
    }
    N& oct (int v)
    {
        n.octave = v;
        return *this;
    }
    N& semi (int v)
    {
        n.semitones = v;
        return *this;
    }
    N& scale (int v)
    {
        n.scaleSteps = v;
        return *this;
    }
    N& fifth()
    {
        n.fifth = true;
        return *this;
    }
    N& third()
    {
        n.third = true;
        return *this;
    }
    N& below()
    {
        n.below = true;
        return *this;
    }
    N& vel (float v)
    {
        n.velocityScale = v;
        return *this;
    }
    N& len (float v)
    {
        n.lengthScale = v;
        return *this;
    }
    N& hold()
    {
        n.hold = true;
        return *this;
    }
    // The tables use 1 for a note at the chord start, 2 for one that sounds only after it, and 3
    // for the last beat.
    N& cond (int v)
    {
        n.condition = static_cast<theory::NoteCondition> (v);
        return *this;
    }
    N& offset (float v)
    {
        n.offset = v;
        return *this;
    }
    // The parser yields 1 for "S2", 2 for "S4" and 3 for "T".
    N& sus (int v)
    {
        n.suspension = static_cast<theory::Suspension> (v);
        return *this;
    }
    // The implicit conversion lets a braced list of N chains initialise a vector of PatternNote
    // directly.
    operator PatternNote() const { return n; }
};

using Notes = std::vector<PatternNote>;

// The kind "arpeggio" makes the parser read the text. The voice count is left at its default, so
// the parser works it out from the tones, and a grid applies only if both bars and stepCount are
// given.
Pattern parseText (const char* text, const char* meter = "4/4", int bars = 0, int stepCount = 0)
{
    PatternSpec spec;
    spec.kind = "arpeggio";
    spec.text = text;
    spec.bars = bars;
    spec.stepCount = stepCount;
    return parsePattern (spec, meter);
}

Pattern parseKind (const char* kind, const char* meter, int bars = 0, int stepCount = 0, int voices = 0)
{
    PatternSpec spec;
    spec.kind = kind;
    spec.bars = bars;
    spec.stepCount = stepCount;
    spec.voices = voices;
    return parsePattern (spec, meter);
}

//==============================================================================
// One-token texts: the notes the token stores.
struct TokenCase
{
    // Digits count from 1 and are stored from 0, so "9" gives tone 8. A bare "0" or "-1" gives no
    // note, yet with "*" the same arithmetic holds: "0*" starts at -1 and "-1*" at -2. A minus
    // after a note lowers its octave instead, so "1-2" is two notes.
    const char* text;
    // Set by a leading "@" or "^"; unused characters between the prefix and the first note are
    // skipped.
    bool anticipate;
    // A step without a volume option stores -1. An option counts only after something else in the
    // token and only when its bracket is closed: "(volume=0.5)" alone is read as tone 5, and
    // "1(volume=0.5" drops the rest. Text that is no number gives 0, and the last of several
    // options wins.
    float volume;
    // The order matters: "#" puts its extra chord note before the note it marks, and that chord
    // note takes over marks such as hold or length. With "0#" only the chord note is left.
    Notes notes;
};

void PrintTo (const TokenCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class PatternTokens : public ::testing::TestWithParam<TokenCase>
{
};

// A token makes exactly one step, whatever it contains; the size is asserted first because the
// later checks index step 0.
TEST_P (PatternTokens, StoresTheNotesOfTheToken)
{
    const auto& c = GetParam();
    const Pattern p = parseText (c.text);
    ASSERT_EQ (p.steps.size(), 1u) << c.text;
    EXPECT_EQ (p.steps[0].anticipate, c.anticipate) << c.text;
    EXPECT_FLOAT_EQ (p.steps[0].volume, c.volume) << c.text;
    EXPECT_EQ (p.steps[0].notes, c.notes) << c.text;
}

// Each "_" adds 0.125 to a running delay, so "1_3_5" gives offsets 0, 0.125 and 0.25. The delay
// reaches a note that directly follows the underscore: "_q1" stays at 0, while "_q_1" gets 0.25.
// Opposite marks cancel, as in "1>><" with 2 - 1 = 1 scale step, and a later length mark replaces
// an earlier one. The literal with the two escaped bytes is split because a hex escape would
// otherwise swallow the digit 2.
INSTANTIATE_TEST_SUITE_P (
    WorkedExamplesAndEdges, PatternTokens,
    ::testing::Values (
        // worked examples
        TokenCase { "@1f#", true, -1.0f, { N (0).up().cond (1), N (0).fifth().cond (2) } },
        TokenCase { "0!#", false, -1.0f, { N (0).up().cond (1).len (0.5f) } },
        TokenCase { "2*#", false, -1.0f, { N (1).up() } },
        TokenCase { "1_3_5", false, -1.0f, { N (0), N (2).offset (0.125f), N (4).offset (0.25f) } },
        TokenCase { "1f<<+!", false, -1.0f, { N (0).fifth().scale (-2).oct (1).len (0.5f) } },
        TokenCase { "1,2,3,4,", false, -1.0f, { N (0).len (0), N (1).len (0), N (2).len (0), N (3).len (0) } },
        // tones and signs
        TokenCase { "0", false, -1.0f, {} },
        TokenCase { "-1", false, -1.0f, {} },
        TokenCase { "0*", false, -1.0f, { N (-1).up() } },
        TokenCase { "-1*", false, -1.0f, { N (-2).up() } },
        TokenCase { "-x", false, -1.0f, { N (-2).up() } },
        TokenCase { "9", false, -1.0f, { N (8) } },
        TokenCase { "-0#", false, -1.0f, { N (0).up().cond (1) } },
        TokenCase { "-1#", false, -1.0f, { N (0).up().cond (1) } },
        TokenCase { "1-2", false, -1.0f, { N (0).oct (-1), N (1) } },
        TokenCase { "-", false, -1.0f, {} },
        // conditions
        TokenCase { "x#", false, -1.0f, { N (0).up() } },
        TokenCase { "x?", false, -1.0f, { N (0).up().cond (3) } },
        TokenCase { "1#", false, -1.0f, { N (0).up().cond (1), N (0) } },
        TokenCase { "1f#", false, -1.0f, { N (0).up().cond (1), N (0).fifth().cond (2) } },
        TokenCase { "1fs#", false, -1.0f, { N (0).up().cond (1).hold(), N (0).fifth().hold().cond (2) } },
        TokenCase { "1#?", false, -1.0f, { N (0).cond (3) } },
        TokenCase { "1?#", false, -1.0f, { N (0).up().cond (1), N (0) } },
        // marks
        TokenCase { "1s+", false, -1.0f, { N (0).hold() } },
        TokenCase { "1+s", false, -1.0f, { N (0).oct (1).hold() } },
        TokenCase { "1!f", false, -1.0f, { N (0).len (0.5f) } },
        TokenCase { "1!1+!", false, -1.0f, { N (0).len (0.5f), N (0).oct (1).len (0.5f) } },
        TokenCase { "1!'", false, -1.0f, { N (0).len (0.1f) } },
        TokenCase { "1'!", false, -1.0f, { N (0).len (0.5f) } },
        TokenCase { "2m", false, -1.0f, { N (1).vel (0.75f) } },
        TokenCase { "1//\\", false, -1.0f, { N (0).semi (1) } },
        TokenCase { "1t&%", false, -1.0f, { N (0).third().below() } },
        TokenCase { "1>><", false, -1.0f, { N (0).scale (1) } },
        TokenCase { "1--", false, -1.0f, { N (0).oct (-2) } },
        // suspensions
        TokenCase { "1S4", false, -1.0f, { N (0).sus (2) } },
        TokenCase { "1S3", false, -1.0f, { N (0), N (2) } },
        TokenCase { "1T+", false, -1.0f, { N (0).sus (3).oct (1) } },
        // prefixes and skipped characters
        TokenCase { "^`1", true, -1.0f, { N (0) } },
        TokenCase { "@q1", true, -1.0f, { N (0) } },
        TokenCase { "_q1", false, -1.0f, { N (0) } },
        TokenCase { "_q_1", false, -1.0f, { N (0).offset (0.25f) } },
        TokenCase { "_1_3", false, -1.0f, { N (0).offset (0.125f), N (2).offset (0.25f) } },
        TokenCase { "1\t2", false, -1.0f, { N (0), N (1) } },
        TokenCase { "1\xc3\xa9"
                    "2",
                    false,
                    -1.0f,
                    { N (0), N (1) } },
        TokenCase { "qz", false, -1.0f, {} },
        // options
        TokenCase { "(volume=0.5)", false, -1.0f, { N (4) } },
        TokenCase { "0(volume=0.5)", false, 0.5f, {} },
        TokenCase { "1(volume=0.2)(volume=0.7)", false, 0.7f, { N (0) } },
        TokenCase { "1(vol=1)", false, -1.0f, { N (0) } },
        TokenCase { "1(volume=abc)", false, 0.0f, { N (0) } },
        TokenCase { "1(volume=0.5", false, -1.0f, { N (0) } },
        TokenCase { "1(2", false, -1.0f, { N (0) } },
        TokenCase { "1(x)2", false, -1.0f, { N (0), N (1) } },
        TokenCase { "0s#(volume=1)", false, 1.0f, { N (0).up().hold().cond (1) } }),
    [] (const auto& testCase)
    { return testsupport::caseName (testCase.index, testCase.param.text); });

//==============================================================================
TEST (PatternParser, SuspensionsOnWholeChords)
{
    // The digit after "S" belongs to the mark and adds no tone 2, so the step keeps a single chord
    // note.
    const Pattern p = parseText ("xS2 xT");
    ASSERT_EQ (p.steps.size(), 2u);
    EXPECT_EQ (p.steps[0].notes, (Notes { N (0).up().sus (1) }));
    EXPECT_EQ (p.steps[1].notes, (Notes { N (0).up().sus (3) }));
}

TEST (PatternParser, RestThenHalfLengthChord)
{
    const Pattern p = parseText (". x!");
    ASSERT_EQ (p.steps.size(), 2u);
    EXPECT_TRUE (p.steps[0].notes.empty());
    EXPECT_FALSE (p.steps[0].anticipate);
    EXPECT_FLOAT_EQ (p.steps[0].volume, -1.0f);
    EXPECT_EQ (p.steps[1].notes, (Notes { N (0).up().len (0.5f) }));
    // Entry i counts the steps from i to the next sounding step, wrapping round the cycle: from
    // the rest it is 1, and from the chord back to itself it is 2.
    EXPECT_EQ (p.holdSteps, (std::vector<int32_t> { 1, 2 }));
}

TEST (PatternParser, GridSetsTheStepLengthAndHoldStepsSkipRests)
{
    const Pattern p = parseText ("1 . 2! 3!", "4/4", 1, 8);
    // One bar of 4 beats divided into 8 steps gives 0.5. The grid does not pad the four tokens to
    // eight steps.
    EXPECT_DOUBLE_EQ (p.stepLength, 0.5);
    EXPECT_EQ (p.steps.size(), 4u);
    EXPECT_EQ (p.holdSteps, (std::vector<int32_t> { 2, 1, 1, 1 }));
}

TEST (PatternParser, SilentNotesStillCountAsSoundingForHoldSteps)
{
    const Pattern p = parseText ("1 . 1,2,3,4, .");
    // If the four zero-length notes of step 2 were passed over, the first entry would be 4 instead
    // of 2.
    EXPECT_EQ (p.holdSteps, (std::vector<int32_t> { 2, 1, 2, 1 }));
}

TEST (PatternParser, PatternsWithoutSteps)
{
    // An empty text, blanks and the kind "none" must give the same empty pattern, with the minimum
    // of three voices and no per-step lists.
    for (const Pattern& p : { parseText (""), parseText ("   "), parseKind ("none", "4/4"), parseKind ("none", "6/8") })
    {
        EXPECT_TRUE (p.steps.empty());
        EXPECT_EQ (p.voices, 3);
        EXPECT_TRUE (p.holdSteps.empty());
        EXPECT_TRUE (p.volumes.empty());
        EXPECT_FALSE (p.once);
    }
    EXPECT_DOUBLE_EQ (parseKind ("none", "3/4").stepLength, 0.5);
}

TEST (PatternParser, RestsAndSpaces)
{
    const Pattern rests = parseText (". . .");
    ASSERT_EQ (rests.steps.size(), 3u);
    for (const auto& s : rests.steps)
        EXPECT_TRUE (s.notes.empty());
    // With no sounding step to find, each entry falls back to the length of the cycle.
    EXPECT_EQ (rests.holdSteps, (std::vector<int32_t> { 3, 3, 3 }));

    const Pattern single = parseText ("x");
    EXPECT_EQ (single.holdSteps, (std::vector<int32_t> { 1 }));

    // Runs of spaces and spaces at either end must not create empty tokens, since an extra step
    // would shift the later ones.
    EXPECT_EQ (parseText ("x  x").steps.size(), 2u);
    EXPECT_EQ (parseText (" x x ").steps.size(), 2u);

    // Only "." alone is a rest; a token of unused characters is a step without notes.
    const Pattern other = parseText (".. q");
    ASSERT_EQ (other.steps.size(), 2u);
    EXPECT_TRUE (other.steps[0].notes.empty());
    EXPECT_TRUE (other.steps[1].notes.empty());
}

TEST (PatternParser, RunningDelayStartsAgainInEachToken)
{
    const Pattern p = parseText ("_1 3");
    ASSERT_EQ (p.steps.size(), 2u);
    EXPECT_EQ (p.steps[0].notes, (Notes { N (0).offset (0.125f) }));
    EXPECT_EQ (p.steps[1].notes, (Notes { N (2) }));
}

TEST (PatternParser, Volumes)
{
    // A volume carries on to later steps, rests included, until another option changes it. Steps
    // before the first option get 1.0, and the list stays empty when no step sets a volume.
    EXPECT_EQ (parseText ("1(volume=0.3) . 2").volumes, (std::vector<float> { 0.3f, 0.3f, 0.3f }));
    EXPECT_TRUE (parseText ("1 . 2").volumes.empty());
    EXPECT_EQ (parseText ("1 2 3(volume=0.4) 4").volumes, (std::vector<float> { 1.0f, 1.0f, 0.4f, 0.4f }));
    EXPECT_EQ (parseKind ("modulation-3", "4/4").volumes, (std::vector<float> { 0.5f, 0.0f, 1.0f, 0.0f }));
    EXPECT_EQ (parseKind ("modulation-1", "4/4").volumes, (std::vector<float> { 1.0f, 0.5f }));
}

TEST (PatternParser, Voices)
{
    // The count is the highest tone used, but at least 3. One whole-chord note anywhere fixes it
    // at 4, even beside tone 5 or tone 7.
    EXPECT_EQ (parseText ("1 2 3 4 5").voices, 5);
    EXPECT_EQ (parseText ("1 2").voices, 3);
    EXPECT_EQ (parseText ("1 2 3 4 5 x").voices, 4);
    EXPECT_EQ (parseText ("7 2*").voices, 4);
    EXPECT_EQ (parseText (". . .").voices, 3);
    EXPECT_EQ (parseText ("6,").voices, 6); // silent notes count
    EXPECT_EQ (parseText ("5#").voices, 4); // the extra note of "#" is a chord note

    PatternSpec spec;
    spec.kind = "arpeggio";
    spec.text = "1 2 3 4 5";
    spec.voices = 3;
    // A voice count given in the spec wins over the 5 that the text would need.
    EXPECT_EQ (parsePattern (spec, "4/4").voices, 3);
}

TEST (PatternParser, NewPatternsTakeTheStyleDefaultsAndCopyFromTop)
{
    PatternSpec spec;
    spec.kind = "arp-1-2";
    spec.fromTop = true;
    const Pattern p = parsePattern (spec, "6/8");
    EXPECT_TRUE (p.fromTop);
    // The value -1 and asStyle leave swing and sustain to the style that plays the pattern.
    EXPECT_EQ (p.swung, -1);
    EXPECT_EQ (p.sustainMode, theory::SustainMode::asStyle);
    EXPECT_FALSE (parseText ("1").fromTop);
}

TEST (PatternParser, OnceInEveryMetre)
{
    struct Case
    {
        const char* meter;
        double bar;
    };
    for (const Case c : { Case { "4/4", 4.0 }, Case { "3/4", 3.0 }, Case { "6/8", 3.0 }, Case { "5/4", 4.0 } })
    {
        for (int voices : { 0, 3 })
        {
            const Pattern p = parseKind ("once", c.meter, 0, 0, voices);
            EXPECT_TRUE (p.once);
            EXPECT_DOUBLE_EQ (p.stepLength, c.bar) << c.meter;
            // The requested count passes through unchanged; 0 is not raised to the 3 that text
            // patterns get.
            EXPECT_EQ (p.voices, voices);
            ASSERT_EQ (p.steps.size(), 1u);
            EXPECT_EQ (p.steps[0].notes, (Notes { N (0).up().hold() }));
            EXPECT_EQ (p.holdSteps, (std::vector<int32_t> { 1 }));
        }
    }
}

// The step length of each fixed kind and named figure, and the number of its steps.
struct KindCase
{
    const char* kind;
    const char* meter;
    int bars, stepCount;
    size_t steps;
    double stepLength;
};

// The metre is quoted so that the trailing space of the "6/8 " row can be seen in a failure
// message.
void PrintTo (const KindCase& c, std::ostream* os)
{
    *os << c.kind << " in \"" << c.meter << "\", " << c.bars << " bars, " << c.stepCount << " steps";
}

class PatternKinds : public ::testing::TestWithParam<KindCase>
{
};

TEST_P (PatternKinds, StepCountAndLength)
{
    const auto& c = GetParam();
    const Pattern p = parseKind (c.kind, c.meter, c.bars, c.stepCount);
    EXPECT_EQ (p.steps.size(), c.steps);
    EXPECT_DOUBLE_EQ (p.stepLength, c.stepLength);
}

// With both grid numbers, the step length is bars times bar length over step count: "beat" in 3/4
// with 1 bar and 12 steps gives 3 / 12 = 0.25. The row "6/8 " misses the 6/8 beat of 1.5 and gets
// 1.0, and the unknown kind "Beat" has no steps. GoogleTest needs unique case names, and "beat
// 4/4" occurs more than once, so the index goes into the name too.
INSTANTIATE_TEST_SUITE_P (
    Grids, PatternKinds,
    ::testing::Values (
        KindCase { "beat", "4/4", 0, 0, 1, 1.0 },
        KindCase { "beat", "3/4", 0, 0, 1, 1.0 },
        KindCase { "beat", "6/8", 0, 0, 1, 1.5 },
        KindCase { "offbeat", "4/4", 0, 0, 2, 0.5 },
        KindCase { "offbeat", "6/8", 0, 0, 2, 0.75 },
        KindCase { "backbeat", "4/4", 0, 0, 2, 1.0 },
        KindCase { "backbeat", "3/4", 0, 0, 2, 0.75 },
        KindCase { "pulse", "4/4", 0, 0, 1, 0.5 },
        KindCase { "pulse", "6/8", 0, 0, 1, 0.5 },
        KindCase { "split-23-1", "4/4", 0, 0, 2, 0.5 },
        KindCase { "arp-1-2-3-2", "3/4", 0, 0, 4, 0.5 },
        KindCase { "arp-1-3-2-3", "4/4", 0, 0, 4, 0.5 },
        KindCase { "arp-1-2-3-1-2-4", "4/4", 0, 0, 6, 0.5 },
        KindCase { "arp-1-2", "6/8", 0, 0, 2, 0.5 },
        KindCase { "bass-octave-1", "4/4", 0, 0, 2, 0.5 },
        KindCase { "bass-5th-up", "4/4", 0, 0, 2, 1.0 },
        KindCase { "bass-5th-up", "6/8", 0, 0, 2, 0.75 },
        KindCase { "straddle-run-1", "4/4", 0, 0, 16, 0.5 },
        KindCase { "bass-boogie-2", "4/4", 0, 0, 8, 0.5 },
        KindCase { "modulation-1", "4/4", 0, 0, 2, 0.25 },
        KindCase { "modulation-2", "4/4", 0, 0, 2, 0.125 },
        KindCase { "modulation-3", "4/4", 0, 0, 4, 0.25 },
        // a grid needs both numbers; the metre text is compared exactly
        KindCase { "beat", "4/4", 2, 0, 1, 1.0 },
        KindCase { "beat", "4/4", 0, 8, 1, 1.0 },
        KindCase { "beat", "4/4", 2, 8, 1, 1.0 },
        KindCase { "beat", "3/4", 1, 12, 1, 0.25 },
        KindCase { "beat", "6/8 ", 0, 0, 1, 1.0 },
        KindCase { "Beat", "4/4", 0, 0, 0, 0.5 }),
    [] (const auto& testCase)
    { return testsupport::caseName (testCase.index, std::string (testCase.param.kind) + " " + testCase.param.meter); });

// The text would make three steps; the fixed kind must still give its own two, a rest and then a
// chord.
TEST (PatternParser, FixedKindsIgnoreTheirText)
{
    PatternSpec spec;
    spec.kind = "offbeat";
    spec.text = "1 2 3";
    const Pattern p = parsePattern (spec, "6/8");
    ASSERT_EQ (p.steps.size(), 2u);
    EXPECT_TRUE (p.steps[0].notes.empty());
    EXPECT_EQ (p.steps[1].notes, (Notes { N (0).up() }));
}

TEST (PatternParser, TokensMakeTheCycleAndTheGridOnlyTheStepLength)
{
    const Pattern p = parseText ("1 2 3 4 5 6 7 8 1 2 3 4 5 6 7 8", "4/4", 1, 8);
    EXPECT_EQ (p.steps.size(), 16u);
    // Sixteen steps of 0.5 beats last 8 beats, so the cycle runs over two bars although the grid
    // names one.
    EXPECT_DOUBLE_EQ (p.stepLength * (double) p.steps.size(), 8.0);
}

// Null for the kind, the text and the metre must act like empty strings and give no steps at the
// default length.
TEST (PatternParser, NullTextsReadAsEmpty)
{
    PatternSpec spec;
    spec.kind = nullptr;
    spec.text = nullptr;
    const Pattern p = parsePattern (spec, nullptr);
    EXPECT_TRUE (p.steps.empty());
    EXPECT_DOUBLE_EQ (p.stepLength, 0.5);
}

} // namespace
} // namespace patterntest
