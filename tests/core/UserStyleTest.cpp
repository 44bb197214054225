/*
 * Checks that user style grids turn into pattern text and playable styles, and that their JSON
 * form survives writing, reading and damage. Helpers size a grid, place hits and render the chord
 * or bass rows as text, so tests can compare whole patterns as strings. A grid has to be sized
 * before a hit is placed, because hits go straight into the row vectors. Reading is tried on text
 * the code wrote itself and on handmade JSON, where odd values are limited or the whole read is
 * refused. The last test covers the number conversion by itself.
 */
#include "core/UserStyle.h"
#include "core/UserStyleJson.h"

#include <gtest/gtest.h>

#include <climits>

namespace userstyletest
{
using userstyle::Grid;

namespace
{

// resizeGrid gives all nine rows bars * 16 steps, so rows 0 to 8 can be indexed afterwards. It
// also limits the count: asking for 3 bars yields 2.
Grid sizedGrid (int bars = 1, const juce::String& name = {})
{
    Grid grid;
    grid.name = name;
    userstyle::resizeGrid (grid, bars);
    return grid;
}

// Length and quiet flag sit in two parallel tables under the same row and step. The indexes are
// not checked, and a length running past the end is stored as given.
void hit (Grid& grid, int row, int step, int length, bool quiet = false)
{
    grid.rows[(size_t) row][(size_t) step] = length;
    grid.quiet[(size_t) row][(size_t) step] = quiet;
}

// The row list sets the order in which tokens of simultaneous hits are joined: row 4 comes before
// row 2, so a quiet hit on 4 with one on 2 reads "1m3". The "x," token marks a step where a hit
// ends and no new one starts.
juce::String chordText (const Grid& grid)
{
    return userstyle::gridPatternText (grid, { 0, 4, 3, 2, 1, 5 }, "x,", [] (int row)
                                       { return juce::String (userstyle::gridRows[(size_t) row].token); });
}

juce::String bassText (const Grid& grid)
{
    return userstyle::gridPatternText (grid, { 8, 7, 6 }, "1,", [] (int row)
                                       { return juce::String (userstyle::gridRows[(size_t) row].token); });
}

// Tokens are joined with single spaces and none at the ends, so callers add their own space when
// they append this to other tokens.
juce::String repeated (const char* token, int count)
{
    juce::StringArray tokens;
    for (int i = 0; i < count; ++i)
        tokens.add (token);
    return tokens.joinIntoString (" ");
}

// The quiet table is compared in full, so a flag on a step without a hit makes two grids differ
// even though writing does not keep it.
bool sameGrid (const Grid& a, const Grid& b)
{
    return a.name == b.name && a.bars == b.bars && a.rows == b.rows && a.quiet == b.quiet;
}

// Nine rows of JSON, the given first rows then empty ones.
juce::String rowsJson (std::initializer_list<const char*> firstRows, int total = 9)
{
    juce::StringArray rows;
    for (auto* r : firstRows)
        rows.add (r);
    while (rows.size() < total)
        rows.add ("[]");
    return "[" + rows.joinIntoString (", ") + "]";
}

} // namespace

// The end mark falls on the step after the hit: 0 + 4 puts "x," on step 4, 8 + 2 puts it on step
// 10, and the bass hit ends on step 8. A quiet hit adds "m" to its token.
TEST (UserStyleGrid, ExampleGivesTheDocumentedPatternTexts)
{
    auto grid = sizedGrid();
    hit (grid, 0, 0, 4);
    hit (grid, 0, 8, 2, true);
    hit (grid, 8, 0, 8);

    EXPECT_EQ (chordText (grid), "x . . . x, . . . xm . x, . . . . .");
    EXPECT_EQ (bassText (grid), "1 . . . . . . . 1, . . . . . . .");

    const auto style = userstyle::build (grid);
    EXPECT_EQ (style.chords.steps.size(), 16u);
    EXPECT_EQ (style.bass.steps.size(), 16u);
}

// Rests stay in the style as steps without notes. The sizes are asserted first, because the loops
// below would check nothing on an empty step list.
TEST (UserStyleGrid, EmptyGridGivesRestsOnly)
{
    for (int bars : { 1, 2 })
    {
        const auto grid = sizedGrid (bars);
        EXPECT_EQ (chordText (grid), repeated (".", bars * 16));
        EXPECT_EQ (bassText (grid), repeated (".", bars * 16));

        const auto style = userstyle::build (grid);
        ASSERT_EQ (style.chords.steps.size(), (size_t) bars * 16);
        ASSERT_EQ (style.bass.steps.size(), (size_t) bars * 16);
        for (const auto& step : style.chords.steps)
            EXPECT_TRUE (step.notes.empty());
        for (const auto& step : style.bass.steps)
            EXPECT_TRUE (step.notes.empty());
    }
}

TEST (UserStyleGrid, UnsizedOrZeroBarGridGivesEmptyText)
{
    Grid grid;
    grid.bars = 0;
    EXPECT_EQ (chordText (grid), "");
}

TEST (UserStyleGrid, WholeGridHitMarksNoOtherStep)
{
    auto grid = sizedGrid();
    // The hit ends at 0 + 16, which wraps to step 0 of the loop. A hit starting there takes the
    // place of the end mark, so no "x," appears.
    hit (grid, 0, 0, 16);
    EXPECT_EQ (chordText (grid), "x " + repeated (".", 15));
}

TEST (UserStyleGrid, HitRunningPastTheEndIsCutOnReadAndEndsOnStepZero)
{
    // Step 14 asks for 3 steps but only 16 - 14 = 2 are left, so 2 is stored. The end then wraps
    // to step 0, where nothing starts, and the end mark becomes the first token.
    auto steps = juce::String ("[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0]");
    Grid grid;
    ASSERT_TRUE (userstyle::readGrid ("{\"version\": 2, \"bars\": 1, \"rows\": " + rowsJson ({ steps.toRawUTF8() }) + "}", grid));
    EXPECT_EQ (grid.rows[0][14], 2);
    EXPECT_EQ (chordText (grid), "x, " + repeated (".", 13) + " x .");
}

TEST (UserStyleGrid, SimultaneousHitsJoinInWritingOrder)
{
    struct Case
    {
        // Row, length and quiet flag of hits that all start on step 0. Their order here has no
        // effect: the last case lists row 1 before row 0 and still begins with "xm".
        std::vector<std::tuple<int, int, bool>> hits;
        const char* token;
    };
    const Case cases[] = {
        { { { 0, 4, false }, { 4, 4, false } }, "x1" },
        { { { 5, 4, false }, { 3, 4, false } }, "23-" },
        { { { 2, 4, false }, { 4, 4, true } }, "1m3" },
        { { { 1, 4, true }, { 0, 4, true }, { 5, 4, false } }, "xm4m3-" },
    };

    for (const auto& c : cases)
    {
        auto grid = sizedGrid();
        for (auto [row, length, quiet] : c.hits)
            hit (grid, row, 0, length, quiet);
        const auto tokens = juce::StringArray::fromTokens (chordText (grid), " ", "");
        ASSERT_EQ (tokens.size(), 16);
        EXPECT_EQ (tokens[0], c.token);
        EXPECT_EQ (tokens[4], "x,");
    }
}

TEST (UserStyleGrid, BassRowsUseTheirTokens)
{
    auto grid = sizedGrid();
    hit (grid, 6, 0, 2);
    hit (grid, 7, 0, 2);
    hit (grid, 8, 0, 2);
    // This hit ends at 4 + 12 = 16, which is step 0 again. Three hits start there, so its end mark
    // is left out, while those three share one "1," on step 2.
    hit (grid, 7, 4, 12, true);
    EXPECT_EQ (bassText (grid), "11f1+ . 1, . 1fm " + repeated (".", 11));
    // Bass rows never show up in the chord part and the other way round.
    EXPECT_EQ (chordText (grid), repeated (".", 16));
}

TEST (UserStyleGrid, BuiltStyleIsAFourFourSixteenthStyle)
{
    // With an empty name, build falls back to "User"; a name set later in the test is taken over.
    auto grid = sizedGrid (1, "");
    hit (grid, 0, 0, 4);
    hit (grid, 0, 8, 2, true);

    const auto style = userstyle::build (grid);
    EXPECT_EQ (style.name, "User");
    EXPECT_EQ (style.group, "User");
    EXPECT_STREQ (style.groupText, "User");
    EXPECT_DOUBLE_EQ (style.barBeats, 4.0);
    EXPECT_DOUBLE_EQ (style.beatLength, 1.0);
    EXPECT_FALSE (style.swung);
    EXPECT_EQ (style.sustainMode, theory::SustainMode::gate);
    EXPECT_FLOAT_EQ (style.gate, 1.0f);
    EXPECT_FALSE (style.chordsHaveVolumes);
    EXPECT_DOUBLE_EQ (style.chords.stepLength, 0.25);
    EXPECT_DOUBLE_EQ (style.bass.stepLength, 0.25);

    // The drawn hit lasts exactly its length: the silent end note makes step 4 the next step with notes.
    ASSERT_EQ (style.chords.holdSteps.size(), 16u);
    EXPECT_EQ (style.chords.holdSteps[0], 4);
    ASSERT_FALSE (style.chords.steps[4].notes.empty());
    // Length 0 keeps the end note silent. If step 4 had no note, the hold from step 0 would run on
    // to the hit on step 8.
    EXPECT_FLOAT_EQ (style.chords.steps[4].notes[0].lengthScale, 0.0f);
    ASSERT_FALSE (style.chords.steps[8].notes.empty());
    EXPECT_FLOAT_EQ (style.chords.steps[8].notes[0].velocityScale, 0.75f);
    EXPECT_FLOAT_EQ (style.chords.steps[0].notes[0].velocityScale, 1.0f);

    grid.name = "Mine";
    EXPECT_EQ (userstyle::build (grid).name, "Mine");

    auto twoBars = sizedGrid (2);
    const auto longStyle = userstyle::build (twoBars);
    EXPECT_EQ (longStyle.chords.steps.size(), 32u);
    EXPECT_DOUBLE_EQ (longStyle.chords.stepLength, 0.25);
}

// In version 1 text the first row is the chord row and the next three are bass rows, so file rows
// 0, 1, 2, 3 land in grid rows 0, 8, 7, 6. A fifth row is ignored, and text without a version is
// read the same way.
TEST (UserStyleGrid, VersionOneFilesFillChordAndBassRows)
{
    const juce::String withVersion = "{\"version\": 1, \"bars\": 1, \"rows\": [[1], [2], [3], [4], [5]]}";
    const juce::String withoutVersion = "{\"bars\": 1, \"rows\": [[1], [2], [3], [4], [5]]}";

    for (const auto& text : { withVersion, withoutVersion })
    {
        Grid grid;
        ASSERT_TRUE (userstyle::readGrid (text, grid));
        EXPECT_EQ (grid.rows[0][0], 1);
        EXPECT_EQ (grid.rows[8][0], 2);
        EXPECT_EQ (grid.rows[7][0], 3);
        EXPECT_EQ (grid.rows[6][0], 4);
        for (int r : { 1, 2, 3, 4, 5 })
            EXPECT_EQ (grid.rows[(size_t) r][0], 0) << "row " << r;
    }
}

// The first step of each row holds its number, which shows where the row landed. Rows ten to
// twelve must be dropped, not stored past the ninth.
TEST (UserStyleGrid, VersionTwoReadsAtMostNineRows)
{
    juce::StringArray rows;
    for (int r = 0; r < 12; ++r)
        rows.add ("[" + juce::String (r + 1) + "]");
    Grid grid;
    ASSERT_TRUE (userstyle::readGrid ("{\"version\": 2, \"bars\": 1, \"rows\": [" + rows.joinIntoString (", ") + "]}", grid));
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ (grid.rows[(size_t) r][0], r + 1);
}

TEST (UserStyleGrid, BarCountIsClampedAndRowsSized)
{
    struct Case
    {
        const char* bars;
        int expected;
    };
    // The count is cut to a whole number and limited to 1 or 2, so 1.9 gives 1 and "2x" counts by
    // its leading digit. Converting 1e300 straight to int is undefined in C++, so large values
    // must be limited before they are narrowed.
    const Case cases[] = {
        { "\"bars\": 3, ", 2 },
        { "\"bars\": 0, ", 1 },
        { "", 1 },
        { "\"bars\": -7, ", 1 },
        { "\"bars\": 2, ", 2 },
        { "\"bars\": \"2x\", ", 2 },
        { "\"bars\": true, ", 1 },
        { "\"bars\": [2], ", 1 },
        { "\"bars\": 4294967298, ", 2 },
        { "\"bars\": -2147483648, ", 1 },
        { "\"bars\": 1e300, ", 2 },
        { "\"bars\": -1e300, ", 1 },
        { "\"bars\": 99999999999999999999999999, ", 2 },
        { "\"bars\": 1.9, ", 1 },
    };

    for (const auto& c : cases)
    {
        Grid grid;
        ASSERT_TRUE (userstyle::readGrid (juce::String ("{\"version\": 2, ") + c.bars + "\"rows\": []}", grid)) << c.bars;
        EXPECT_EQ (grid.bars, c.expected) << c.bars;
        // Even with an empty rows list, both tables get full-length rows, so steps can be indexed
        // without a size check.
        for (int r = 0; r < 9; ++r)
        {
            EXPECT_EQ (grid.rows[(size_t) r].size(), (size_t) c.expected * 16);
            EXPECT_EQ (grid.quiet[(size_t) r].size(), (size_t) c.expected * 16);
        }
    }
}

TEST (UserStyleGrid, NegativeValueIsQuietAndRoundTripKeepsTheGrid)
{
    Grid grid;
    // One number carries both facts: its size is the length and its minus sign the quiet flag.
    ASSERT_TRUE (userstyle::readGrid ("{\"version\": 2, \"name\": \"Q\", \"bars\": 1, \"rows\": [[-5]]}", grid));
    EXPECT_EQ (grid.rows[0][0], 5);
    EXPECT_TRUE (grid.quiet[0][0]);

    auto original = sizedGrid (2, "Round trip");
    // None of these hits runs past step 32 (3 + 29, 31 + 1 and 16 + 16 just reach it), so reading
    // has nothing to cut.
    hit (original, 0, 0, 5, true);
    hit (original, 4, 3, 29);
    hit (original, 8, 31, 1, true);
    hit (original, 6, 16, 16);
    original.quiet[2][7] = true; // no hit there: this flag is not kept

    Grid back;
    ASSERT_TRUE (userstyle::readGrid (userstyle::writeGrid (original), back));
    EXPECT_FALSE (back.quiet[2][7]);
    // A step without a hit is written as 0, which cannot carry a minus sign, so the flag is
    // cleared here before the comparison.
    original.quiet[2][7] = false;
    EXPECT_TRUE (sameGrid (original, back));
}

TEST (UserStyleGrid, WrittenTextIsExact)
{
    auto grid = sizedGrid (1, "Dance");
    hit (grid, 0, 0, 4);
    hit (grid, 8, 15, 1, true);

    const juce::String zeros = "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]";
    const juce::String expected = "{\"version\": 2, \"name\": \"Dance\", \"bars\": 1, \"rows\": ["
                                  "[4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], " +
        zeros + ", " + zeros + ", " + zeros + ", " + zeros + ", " + zeros + ", " + zeros + ", " + zeros + ", "
                                                                                                          "[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1]]}";
    EXPECT_EQ (userstyle::writeGrid (grid), expected);

    // Writing does not apply the limit used on reading: bars stays 0 and nine empty rows follow.
    // Read back, this text would give one bar.
    Grid zeroBars;
    zeroBars.bars = 0;
    EXPECT_EQ (userstyle::writeGrid (zeroBars),
               "{\"version\": 2, \"name\": \"\", \"bars\": 0, \"rows\": [[], [], [], [], [], [], [], [], []]}");
}

TEST (UserStyleGrid, NamesAreWrittenAsRawUtf8WithControlEscapes)
{
    const juce::String name = juce::String::fromUTF8 ("Стиль \"q\" \\ \xE2\x86\x93 \xF0\x9F\x8E\xB8") + juce::String::charToString (7) + "\n\t/";
    auto grid = sizedGrid (1, name);
    const auto text = userstyle::writeGrid (grid);

    const std::string bytes (text.toRawUTF8());
    EXPECT_NE (bytes.find ("\"name\": \"\xD0\xA1\xD1\x82\xD0\xB8\xD0\xBB\xD1\x8C \\\"q\\\" \\\\ \xE2\x86\x93 \xF0\x9F\x8E\xB8\\u0007\\n\\t/\""),
               std::string::npos)
        << bytes;
    EXPECT_EQ (bytes.find ('\a'), std::string::npos);
    EXPECT_EQ (bytes.find ("\\a"), std::string::npos);

    Grid back;
    ASSERT_TRUE (userstyle::readGrid (text, back));
    EXPECT_EQ (back.name, name);

    // The framework's own parser must read our text too.
    EXPECT_EQ (juce::JSON::parse (text)["name"].toString(), name);
}

TEST (UserStyleGrid, ResizeRepeatsBarsWithoutQuietAndCutsBack)
{
    auto grid = sizedGrid (1);
    hit (grid, 0, 0, 4, true);
    hit (grid, 4, 12, 4);
    hit (grid, 8, 15, 1, true);

    auto wide = grid;
    // Growing copies step s to s + 16, so hits on 0, 12 and 15 reappear on 16, 28 and 31 with
    // their lengths. Quiet flags stay in the first bar only.
    userstyle::resizeGrid (wide, 2);
    EXPECT_EQ (wide.bars, 2);
    EXPECT_EQ (wide.rows[0][16], 4);
    EXPECT_FALSE (wide.quiet[0][16]);
    EXPECT_TRUE (wide.quiet[0][0]);
    EXPECT_EQ (wide.rows[4][28], 4);
    EXPECT_EQ (wide.rows[8][31], 1);
    EXPECT_FALSE (wide.quiet[8][31]);

    auto narrow = wide;
    userstyle::resizeGrid (narrow, 1);
    EXPECT_TRUE (sameGrid (narrow, grid));

    // A hit crossing into the second bar is cut at the new end.
    auto crossing = sizedGrid (2);
    // The hit reaches step 30; with one bar only 16 - 10 = 6 steps remain for it.
    hit (crossing, 3, 10, 20);
    userstyle::resizeGrid (crossing, 1);
    EXPECT_EQ (crossing.rows[3][10], 6);

    // Clamping of the requested size, and a fresh grid getting empty rows.
    for (auto [asked, expected] : { std::pair { 0, 1 }, { -5, 1 }, { 3, 2 }, { INT_MAX, 2 }, { INT_MIN, 1 } })
    {
        Grid fresh;
        userstyle::resizeGrid (fresh, asked);
        EXPECT_EQ (fresh.bars, expected);
        EXPECT_EQ (fresh.rows[5], std::vector<int32_t> ((size_t) expected * 16, 0));
    }
}

TEST (UserStyleGrid, DamagedTextsAreRefusedOrMended)
{
    struct Case
    {
        const char* what;
        juce::String text;
        bool accepted;
        int row0step0; // expected rows[0][0] when accepted
        bool quiet0;
    };

    // A parser that calls itself for each bracket without a depth limit could run out of stack on
    // these two texts. The second hides the nesting in a member next to a valid rows list.
    const juce::String deep = juce::String::repeatedString ("[", 200000);
    const juce::String deepInside = "{\"rows\": [], \"x\": " + juce::String::repeatedString ("[", 100000) + "}";
    auto v2 = [] (const char* firstRow)
    { return "{\"version\": 2, \"bars\": 1, \"rows\": [" + juce::String (firstRow) + "]}"; };

    // Text that fails to parse or has no rows list is refused, while odd values inside accepted
    // text are mended: a row that is no list counts as empty, and lengths stop at the 16 steps of
    // one bar. 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits. The lowest int has no
    // positive counterpart, so it must be widened or limited before its sign is removed.
    const Case cases[] = {
        { "empty text", "", false, 0, false },
        { "not json", "hello", false, 0, false },
        { "array", "[1, 2]", false, 0, false },
        { "no rows", "{\"version\": 2}", false, 0, false },
        { "rows not array", "{\"rows\": 5}", false, 0, false },
        { "rows an object", "{\"rows\": {\"a\": 1}}", false, 0, false },
        { "unterminated", "{\"rows\": [[1, 2", false, 0, false },
        { "bad escape", "{\"name\": \"\\uZZZZ\", \"rows\": []}", false, 0, false },
        { "nul escape", "{\"name\": \"a\\u0000\", \"rows\": []}", false, 0, false },
        { "deep nesting", deep, false, 0, false },
        { "deep member", deepInside, false, 0, false },
        { "bad number", v2 ("[1x]"), false, 0, false },
        { "lone minus", v2 ("[-]"), false, 0, false },
        { "empty rows", "{\"rows\": []}", true, 0, false },
        { "row not array", v2 ("5"), true, 0, false },
        { "huge int", v2 ("[99999999999999999999999999999]"), true, 16, false },
        { "huge negative int", v2 ("[-99999999999999999999999999999]"), true, 16, true },
        { "int min", v2 ("[-2147483648]"), true, 16, true },
        { "int64 min", v2 ("[-9223372036854775808]"), true, 16, true },
        { "wraps to one in 32 bits", v2 ("[4294967297]"), true, 16, false },
        { "huge double", v2 ("[1e308]"), true, 16, false },
        { "overflowing double", v2 ("[-1e999]"), true, 16, true },
        { "fraction", v2 ("[-2.9]"), true, 2, true },
        { "string number", v2 ("[\"3 steps\"]"), true, 3, false },
        { "string negative", v2 ("[\"-4\"]"), true, 4, true },
        { "string huge", v2 ("[\"-999999999999999999999999\"]"), true, 16, true },
        { "bool", v2 ("[true]"), true, 1, false },
        { "null", v2 ("[null]"), true, 0, false },
        { "object step", v2 ("[{}]"), true, 0, false },
        { "single quotes", "{'version': 2, 'name': 'x', 'rows': [[3]]}", false, 0, false },
        { "trailing text", "{\"version\": 2, \"rows\": [[3]]} trailing", true, 3, false },
        { "leading space", "  \n{\"version\": 2, \"rows\": [[3]]}", true, 3, false },
    };

    for (const auto& c : cases)
    {
        // The target starts with a name, two bars and a hit, so a refused read that had already
        // changed something would show up.
        auto grid = sizedGrid (2, "keep me");
        hit (grid, 2, 5, 7);
        const auto before = grid;

        const bool ok = userstyle::readGrid (c.text, grid);
        EXPECT_EQ (ok, c.accepted) << c.what;

        if (!ok)
        {
            EXPECT_TRUE (sameGrid (grid, before)) << c.what;
            continue;
        }

        EXPECT_EQ (grid.rows[0][0], c.row0step0) << c.what;
        EXPECT_EQ (grid.quiet[0][0], c.quiet0) << c.what;
        for (int r = 0; r < 9; ++r)
        {
            ASSERT_EQ (grid.rows[(size_t) r].size(), (size_t) grid.bars * 16) << c.what;
            // A length may cover at most the steps left from its own: in one bar that is 16 on
            // step 0 and 1 on step 15.
            for (int i = 0; i < grid.bars * 16; ++i)
                EXPECT_LE (grid.rows[(size_t) r][(size_t) i], grid.bars * 16 - i) << c.what;
        }
    }
}

TEST (UserStyleGrid, NameMembersOfOtherTypesAreMended)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // A number becomes its text, while objects, lists and null give an empty name. Two escape
    // halves of one character are joined; a half without its partner turns into the replacement
    // character, and the text behind it is kept.
    const Case cases[] = {
        { "\"plain\"", "plain" },
        { "5", "5" },
        { "{}", "" },
        { "[1]", "" },
        { "null", "" },
        { "\"\\ud83c\\udfb8\"", "\xF0\x9F\x8E\xB8" },
        { "\"\\ud83c x\"", "\xEF\xBF\xBD x" },
    };

    for (const auto& c : cases)
    {
        Grid grid;
        ASSERT_TRUE (userstyle::readGrid (juce::String ("{\"name\": ") + c.name + ", \"rows\": []}", grid)) << c.name;
        EXPECT_EQ (grid.name, juce::String::fromUTF8 (c.expected)) << c.name;
    }
}

TEST (UserStyleJson, WholeNumbersAreReadWideAndLimited)
{
    using userstyle::jsonInt;
    using userstyle::jsonIntLimit;

    struct Case
    {
        const char* json;
        int64_t expected;
    };
    // Fractions are cut toward zero. Strings are read from their leading digits after any spaces,
    // but a plus sign gives 0. The limit is the same on both sides, so even the lowest 64-bit
    // value comes back as a number whose sign can be removed without overflow.
    const Case cases[] = {
        { "[7]", 7 },
        { "[-7]", -7 },
        { "[2147483647]", 2147483647 },
        { "[-2147483648]", -2147483648LL },
        { "[12345678901]", 12345678901LL },
        { "[9223372036854775807]", jsonIntLimit },
        { "[-9223372036854775808]", -jsonIntLimit },
        { "[1e400]", jsonIntLimit },
        { "[-1e400]", -jsonIntLimit },
        { "[3.99]", 3 },
        { "[-3.99]", -3 },
        { "[\"  42abc\"]", 42 },
        { "[\"+5\"]", 0 },
        { "[\"x\"]", 0 },
        { "[true]", 1 },
        { "[false]", 0 },
        { "[null]", 0 },
        { "[[3]]", 0 },
        { "[{}]", 0 },
    };

    for (const auto& c : cases)
    {
        const auto parsed = userstyle::parseJson (c.json);
        ASSERT_TRUE (parsed.isArray()) << c.json;
        EXPECT_EQ (jsonInt (parsed[0]), c.expected) << c.json;
    }

    // JSON has no spelling for NaN or infinity, so these values are built directly. NaN compares
    // false with both limits and would slip through a plain range check, hence its own result of
    // 0.
    EXPECT_EQ (jsonInt (juce::var (std::numeric_limits<double>::quiet_NaN())), 0);
    EXPECT_EQ (jsonInt (juce::var (-std::numeric_limits<double>::infinity())), -jsonIntLimit);
    EXPECT_EQ (jsonInt (juce::var ((juce::int64) INT64_MIN)), -jsonIntLimit);
}
} // namespace userstyletest
