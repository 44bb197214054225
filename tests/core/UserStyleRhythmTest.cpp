/*
 * Checks how a MelodyRhythm is resized, written as JSON and read back. Its steps, accents and
 * degrees are parallel arrays with one entry per step: a step of 0 starts no note, a positive one
 * is a note's length in steps, and 99 fills degrees that were not given. In the text an accent is
 * the minus sign of its step, so the two are split on reading and joined on writing. Reading
 * either mends the values and returns true, or refuses the text and leaves the target as it was.
 */
#include "core/UserStyleRhythm.h"

#include <gtest/gtest.h>

#include <climits>

namespace userstylerhythmtest
{
using userstyle::MelodyRhythm;

namespace
{

// The result is empty: steps 0, no accents, degrees 99. Tests then fill in single steps.
MelodyRhythm sizedRhythm (int bars, int barSteps, const juce::String& name = {})
{
    MelodyRhythm rhythm;
    rhythm.name = name;
    userstyle::resizeMelodyRhythm (rhythm, bars, barSteps);
    return rhythm;
}

// Compares whole vectors, so a difference in length counts as well as one in content.
bool sameRhythm (const MelodyRhythm& a, const MelodyRhythm& b)
{
    return a.name == b.name && a.bars == b.bars && a.barSteps == b.barSteps && a.steps == b.steps && a.accents == b.accents && a.degrees == b.degrees;
}

// The rule each read and each resize must keep: three arrays of bars * barSteps entries, and no
// note running past the end. At index 14 of 16 a note can be 2 steps long at most. The asserts
// protect the indexing below, but they leave only this helper, not the test that called it.
void expectSized (const MelodyRhythm& r, const char* what)
{
    const auto count = (size_t) (r.bars * r.barSteps);
    ASSERT_EQ (r.steps.size(), count) << what;
    ASSERT_EQ (r.accents.size(), count) << what;
    ASSERT_EQ (r.degrees.size(), count) << what;
    for (size_t i = 0; i < count; ++i)
    {
        EXPECT_GE (r.steps[i], 0) << what;
        EXPECT_LE (r.steps[i], (int) (count - i)) << what;
        EXPECT_TRUE (r.degrees[i] == 99 || (r.degrees[i] >= -4 && r.degrees[i] <= 11)) << what;
    }
}

// The -2 is an accented note two steps long, and the 0 after it is the step it covers. Since the
// text is compared byte for byte, the order of the members and the blanks between them are part of
// the format.
const char* const documentedText =
    "{\"version\": 1, \"name\": \"\", \"bars\": 1, \"barSteps\": 4, \"steps\": [-2, 0, 1, 1], \"degrees\": [0, 99, 4, 99]}";

} // namespace

TEST (UserMelodyRhythm, DocumentedTextIsWrittenByteForByteAndRead)
{
    auto rhythm = sizedRhythm (1, 4);
    rhythm.steps = { 2, 0, 1, 1 };
    rhythm.accents = { true, false, false, false };
    rhythm.degrees = { 0, 99, 4, 99 };
    EXPECT_EQ (userstyle::writeMelodyRhythm (rhythm), documentedText);

    MelodyRhythm back;
    ASSERT_TRUE (userstyle::readMelodyRhythm (documentedText, back));
    EXPECT_TRUE (sameRhythm (back, rhythm));
}

TEST (UserMelodyRhythm, SizesAreClamped)
{
    struct Case
    {
        const char* members;
        int bars;
        int barSteps;
    };
    // Bars are held to 1 to 4 and barSteps to 4 to 32. A missing barSteps means 16, but null
    // counts as 0 and is raised to 4. 4294967297 is 2^32 + 1: cut to 32 bits it would turn into 1,
    // so the expected 4 shows that clamping comes before narrowing. Strings are read by their
    // leading number.
    const Case cases[] = {
        { "\"bars\": 0, ", 1, 16 },
        { "", 1, 16 },
        { "\"bars\": -3, ", 1, 16 },
        { "\"bars\": 9, ", 4, 16 },
        { "\"bars\": 2, \"barSteps\": 2, ", 2, 4 },
        { "\"bars\": 1, \"barSteps\": 64, ", 1, 32 },
        { "\"bars\": 1, \"barSteps\": 12, ", 1, 12 },
        { "\"bars\": 1, \"barSteps\": null, ", 1, 4 },
        { "\"bars\": 4294967297, \"barSteps\": 4294967300, ", 4, 32 },
        { "\"bars\": -2147483648, \"barSteps\": -2147483648, ", 1, 4 },
        { "\"bars\": 1e300, \"barSteps\": -1e300, ", 4, 4 },
        { "\"bars\": \"3\", \"barSteps\": \"12 steps\", ", 3, 12 },
    };

    for (const auto& c : cases)
    {
        MelodyRhythm rhythm;
        // The empty steps array is needed, since a text without one is refused; it is then padded
        // to full size.
        ASSERT_TRUE (userstyle::readMelodyRhythm (juce::String ("{") + c.members + "\"steps\": []}", rhythm)) << c.members;
        EXPECT_EQ (rhythm.bars, c.bars) << c.members;
        EXPECT_EQ (rhythm.barSteps, c.barSteps) << c.members;
        expectSized (rhythm, c.members);
        EXPECT_EQ (rhythm.steps, std::vector<int32_t> ((size_t) (c.bars * c.barSteps), 0));
        EXPECT_EQ (rhythm.degrees, std::vector<int32_t> ((size_t) (c.bars * c.barSteps), 99));
    }
}

TEST (UserMelodyRhythm, StepsAreCutAndAccentsReadFromTheSign)
{
    MelodyRhythm rhythm;
    // The 20 at index 14 is cut to 16 - 14 = 2, and the two entries beyond the sixteenth are
    // dropped.
    ASSERT_TRUE (userstyle::readMelodyRhythm (
        "{\"bars\": 1, \"steps\": [-3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 5, 5]}", rhythm));
    EXPECT_EQ (rhythm.steps[0], 3);
    EXPECT_TRUE (rhythm.accents[0]);
    EXPECT_EQ (rhythm.steps[14], 2);
    EXPECT_FALSE (rhythm.accents[14]);
    expectSized (rhythm, "surplus steps");
}

TEST (UserMelodyRhythm, DegreesAreLimited)
{
    MelodyRhythm rhythm;
    ASSERT_TRUE (userstyle::readMelodyRhythm ("{\"bars\": 1, \"barSteps\": 8, \"steps\": [1, 1, 1, 1, 1, 1, 1], "
                                              "\"degrees\": [12, -9, 99, 11, -3, 98, \"99\", 100]}",
                                              rhythm));
    // The limits are -4 and 11, with 99 exempt as the fill value. The exemption is exact: 98 and
    // 100 both become 11. The text \"99\" is converted to a number first and so stays 99.
    EXPECT_EQ (rhythm.degrees, (std::vector<int32_t> { 11, -4, 99, 11, -3, 11, 99, 11 }));

    MelodyRhythm noDegrees;
    ASSERT_TRUE (userstyle::readMelodyRhythm ("{\"bars\": 1, \"steps\": [1, 2]}", noDegrees));
    EXPECT_EQ (noDegrees.degrees, std::vector<int32_t> (16, 99));

    MelodyRhythm wrongDegrees;
    // Unlike steps, degrees are optional: a value that is no array is treated as absent instead of
    // making the whole read fail.
    ASSERT_TRUE (userstyle::readMelodyRhythm ("{\"bars\": 1, \"steps\": [1, 2], \"degrees\": 4}", wrongDegrees));
    EXPECT_EQ (wrongDegrees.degrees, std::vector<int32_t> (16, 99));
}

TEST (UserMelodyRhythm, VersionIsIgnored)
{
    const juce::String body = "\"name\": \"R\", \"bars\": 1, \"barSteps\": 4, \"steps\": [-2, 0, 1, 1], \"degrees\": [0, 99, 4, 99]}";
    MelodyRhythm one, seven;
    ASSERT_TRUE (userstyle::readMelodyRhythm ("{\"version\": 1, " + body, one));
    ASSERT_TRUE (userstyle::readMelodyRhythm ("{\"version\": 7, " + body, seven));
    EXPECT_TRUE (sameRhythm (one, seven));
}

TEST (UserMelodyRhythm, RoundTripLosesOnlyAccentsWithoutNotes)
{
    // The quotes in the name must be escaped on writing, or the text could not be parsed again.
    auto rhythm = sizedRhythm (2, 12, juce::String::fromUTF8 ("Ритм \"1\""));
    rhythm.steps[0] = 3;
    rhythm.accents[0] = true;
    rhythm.degrees[0] = -4;
    // 11 + 13 = 24, the exact end of two bars of 12 steps, so this longest possible note must
    // survive uncut.
    rhythm.steps[11] = 13;
    rhythm.degrees[11] = 11;
    rhythm.steps[23] = 1;
    rhythm.accents[23] = true;
    rhythm.accents[5] = true; // no note: lost
    rhythm.degrees[5] = 7; // no note: kept

    MelodyRhythm back;
    ASSERT_TRUE (userstyle::readMelodyRhythm (userstyle::writeMelodyRhythm (rhythm), back));
    EXPECT_FALSE (back.accents[5]);
    EXPECT_EQ (back.degrees[5], 7);
    // A step of 0 has no sign to carry an accent, so that accent is taken out before the full
    // comparison; everything else must match.
    rhythm.accents[5] = false;
    EXPECT_TRUE (sameRhythm (rhythm, back));
}

TEST (UserMelodyRhythm, ResizeRepeatsCutsAndPads)
{
    auto one = sizedRhythm (1, 16);
    one.steps[0] = 4;
    one.accents[0] = true;
    one.degrees[0] = 2;
    one.steps[14] = 2;
    one.degrees[14] = -1;

    auto four = one;
    userstyle::resizeMelodyRhythm (four, 4, 16);
    ASSERT_EQ (four.steps.size(), 64u);
    // Growing from one bar to four repeats the bar, with accents and degrees moving along with
    // their steps.
    for (int bar = 0; bar < 4; ++bar)
        for (int s = 0; s < 16; ++s)
        {
            EXPECT_EQ (four.steps[(size_t) (bar * 16 + s)], one.steps[(size_t) s]);
            EXPECT_EQ (four.accents[(size_t) (bar * 16 + s)], one.accents[(size_t) s]);
            EXPECT_EQ (four.degrees[(size_t) (bar * 16 + s)], one.degrees[(size_t) s]);
        }

    auto back = four;
    userstyle::resizeMelodyRhythm (back, 1, 16);
    EXPECT_TRUE (sameRhythm (back, one));

    // A note running into the second bar is cut at the end of the first.
    auto two = sizedRhythm (2, 16);
    // The note would end at 12 + 10 = 22, but one bar ends at 16, which leaves 4.
    two.steps[12] = 10;
    userstyle::resizeMelodyRhythm (two, 1, 16);
    EXPECT_EQ (two.steps[12], 4);

    // More steps per bar: the old steps, then empty ones, in every bar.
    auto narrow = sizedRhythm (2, 12);
    // Lengths are counted in steps and are not scaled when bars get wider: 12 and 13 stay as they
    // are. The second bar starts at index 16 instead of 12, so its accented note moves there.
    narrow.steps[0] = 12;
    narrow.steps[11] = 13;
    narrow.degrees[11] = 5;
    narrow.steps[12] = 1;
    narrow.accents[12] = true;
    userstyle::resizeMelodyRhythm (narrow, 2, 16);
    EXPECT_EQ (narrow.barSteps, 16);
    EXPECT_EQ (narrow.steps, (std::vector<int32_t> { 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    EXPECT_EQ (narrow.degrees[11], 5);
    EXPECT_TRUE (narrow.accents[16]);

    // Fewer steps per bar: the removed ones are dropped, notes cut at the end.
    auto wide = sizedRhythm (1, 16);
    // 2 + 14 = 16 ends beyond the new length of 12, so 10 steps remain. The note at step 13 lies
    // outside the bar and disappears.
    wide.steps[2] = 14;
    wide.steps[13] = 1;
    userstyle::resizeMelodyRhythm (wide, 1, 12);
    EXPECT_EQ (wide.steps, (std::vector<int32_t> { 0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

    // The limits must be applied before the two numbers are multiplied, since INT_MAX * INT_MAX
    // overflows an int.
    for (auto [bars, barSteps] : { std::pair { INT_MIN, INT_MIN }, { INT_MAX, INT_MAX }, { 0, 0 } })
    {
        MelodyRhythm fresh;
        userstyle::resizeMelodyRhythm (fresh, bars, barSteps);
        expectSized (fresh, "clamped resize");
    }
}

TEST (UserMelodyRhythm, DamagedTextsAreRefusedOrMended)
{
    struct Case
    {
        const char* what;
        juce::String text;
        bool accepted;
        int step0;
        bool accent0;
    };
    // Wraps one steps value in an otherwise valid text, so the outcome depends on that value
    // alone.
    auto withSteps = [] (const char* steps)
    { return "{\"bars\": 1, \"barSteps\": 16, \"steps\": " + juce::String (steps) + "}"; };

    // Refused are texts that don't parse to an object with a steps array; odd values inside the
    // array are mended. The deep nesting could exhaust the stack of a recursive parser without a
    // depth limit. Negating -2147483648 overflows 32 bits, so it has to be limited or widened
    // first; it ends as an accented note filling the 16 steps. A nested array is not a number and
    // becomes 0.
    const Case cases[] = {
        { "empty", "", false, 0, false },
        { "garbage", "}{", false, 0, false },
        { "array", "[[1, 2]]", false, 0, false },
        { "steps missing", "{\"bars\": 1, \"barSteps\": 16, \"degrees\": []}", false, 0, false },
        { "steps not array", withSteps ("\"1 2 3\""), false, 0, false },
        { "steps object", withSteps ("{}"), false, 0, false },
        { "deep", juce::String::repeatedString ("{\"a\": ", 100000), false, 0, false },
        { "truncated", withSteps ("[1, 2, "), false, 0, false },
        { "empty steps", withSteps ("[]"), true, 0, false },
        { "int min", withSteps ("[-2147483648]"), true, 16, true },
        { "beyond 64 bits", withSteps ("[123456789012345678901234567890]"), true, 16, false },
        { "huge double", withSteps ("[-1.7976931348623157e308]"), true, 16, true },
        { "string", withSteps ("[\"-5\"]"), true, 5, true },
        { "nested", withSteps ("[[5]]"), true, 0, false },
    };

    for (const auto& c : cases)
    {
        // The earlier content differs from the texts in name, size and notes, so a refused read
        // that had already changed part of it would be noticed.
        auto rhythm = sizedRhythm (3, 8, "previous");
        rhythm.steps[1] = 2;
        const auto before = rhythm;

        const bool ok = userstyle::readMelodyRhythm (c.text, rhythm);
        EXPECT_EQ (ok, c.accepted) << c.what;
        if (!ok)
        {
            EXPECT_TRUE (sameRhythm (rhythm, before)) << c.what;
            // step0 and accent0 describe accepted texts only; for a refused one the unchanged
            // target is the whole result.
            continue;
        }

        expectSized (rhythm, c.what);
        EXPECT_EQ (rhythm.steps[0], c.step0) << c.what;
        EXPECT_EQ (rhythm.accents[0], c.accent0) << c.what;
    }
}
} // namespace userstylerhythmtest
