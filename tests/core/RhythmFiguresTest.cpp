/*
 * Checks the table of rhythm figures, and the patterns parsed from it for a metre, against values
 * written out by hand. A figure is known by its index: the same number picks its row in
 * expectedFigures, its entry in rhythmFigures() and its Pattern from rhythmForMeter(), so the
 * order of the table is part of what is tested. Bar and beat lengths choose one of three parsed
 * lists, "4/4", "3/4" or "6/8". Several tests compare addresses instead of values, because
 * patterns are handed out by reference from lists that stay in place.
 */
#include "core/RhythmFigures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace rhythmfigurestest
{
namespace
{
using theory::Pattern;
using theory::rhythmFigures;
using theory::rhythmForMeter;

// 32-bit FNV-1a over the bytes up to the terminating zero. The multiplication wraps modulo 2^32,
// which unsigned arithmetic defines.
uint32_t textHash (const char* text)
{
    // A text with no bytes returns this start value unchanged, so 0x811c9dc5 in the table below
    // stands for a figure with no written text.
    uint32_t h = 0x811c9dc5u;
    // Read as unsigned char: a plain char may be signed, and a byte above 127 would then be
    // sign-extended and flip the upper bits of the hash.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*> (text); *p != 0; ++p)
        h = (h ^ *p) * 0x01000193u;
    return h;
}

// Per figure: name, steps, step length in the "4/4", "3/4" and "6/8" lists, swung, sustain mode,
// and the hash of its text.
struct FigureExpectation
{
    const char* name;
    size_t steps;
    double stepLength44, stepLength34, stepLength68;
    int swung, sustainMode;
    uint32_t textHash;
};

const FigureExpectation expectedFigures[] = {
    { "None", 0, 0.5, 0.5, 0.5, -1, -1, 0x811c9dc5u },
    { "Once", 1, 4.0, 3.0, 3.0, -1, -1, 0x811c9dc5u },
    { "Whole bar", 1, 4.0, 4.0, 4.0, -1, -1, 0x4e63701cu },
    { "Half bar", 1, 2.0, 2.0, 2.0, -1, -1, 0x4e63701cu },
    { "Backbeat", 2, 1.0, 0.75, 0.75, -1, -1, 0x811c9dc5u },
    { "Beat", 1, 1.0, 1.0, 1.5, -1, -1, 0x811c9dc5u },
    { "Offbeat", 2, 0.5, 0.5, 0.75, -1, -1, 0x811c9dc5u },
    { "Tresillo", 8, 0.25, 0.25, 0.25, 0, -1, 0xbc17fac8u },
    { "Tresillo slow", 8, 0.5, 0.5, 0.5, 0, -1, 0x86446bbeu },
    { "Cinquillo", 8, 0.5, 0.5, 0.5, 0, -1, 0x9abcd057u },
    { "Habanera", 8, 0.5, 0.5, 0.5, 0, -1, 0x00a96ae2u },
    { "Son clave 3-2", 16, 0.25, 0.25, 0.25, 0, -1, 0x4ff56883u },
    { "Son clave 2-3", 16, 0.25, 0.25, 0.25, 0, -1, 0x027ec471u },
    { "Bossa Nova clave 3-2", 16, 0.25, 0.25, 0.25, 0, -1, 0xf8b62ef3u },
    { "Bossa Nova clave 2-3", 16, 0.25, 0.25, 0.25, 0, -1, 0x6e0c4f21u },
    { "3/16", 16, 0.25, 0.25, 0.25, 0, -1, 0xca6cb295u },
    { "Bass octave 1", 2, 0.5, 0.5, 0.5, -1, -1, 0xfb179a5cu },
    { "Bass octave 2", 4, 0.25, 0.25, 0.25, -1, -1, 0x59c2d1ceu },
    { "Bass octave 3", 64, 0.25, 0.25, 0.25, -1, -1, 0xc6290c25u },
    { "Bass octave 4", 8, 0.5, 0.5, 0.5, -1, -1, 0x450704a8u },
    { "Bass octave 5", 8, 0.5, 0.5, 0.5, -1, -1, 0x5208ee4au },
    { "Bass 5th up", 2, 1.0, 1.0, 1.0, -1, 0, 0xd89d67cau },
    { "Bass 5th down", 2, 1.0, 1.0, 1.0, -1, 0, 0x5b449a19u },
    { "Bass 5th pong", 4, 1.0, 1.0, 1.0, -1, 0, 0x2485dc25u },
    { "Bass 5th tresillo", 8, 0.25, 0.25, 0.25, 0, 0, 0x80617650u },
    { "Mod 1", 2, 0.25, 0.25, 0.25, -1, -1, 0xb658adbfu },
    { "Mod 2", 2, 0.125, 0.125, 0.125, -1, -1, 0xb658adbfu },
    { "Mod 3", 4, 0.25, 0.25, 0.25, -1, -1, 0x19805a3bu },
    { "Bass boogie 1", 8, 0.5, 0.5, 0.5, 1, 0, 0x647962a5u },
    { "Bass boogie 2", 8, 0.5, 0.5, 0.5, 1, 0, 0xabe34ab6u },
    { "Bass boogie 3", 4, 0.5, 0.5, 0.5, 1, 0, 0x67a36697u },
    { "Bass boogie 4", 4, 0.5, 0.5, 0.5, 1, 0, 0x7ffbfb27u },
    { "Bass boogie 5", 8, 0.5, 0.5, 0.5, 1, 0, 0xa5c09339u },
    { "Bass boogie 6", 8, 0.5, 0.5, 0.5, 1, 0, 0xb4bec7dcu },
    { "House offbeat", 8, 0.5, 0.5, 0.5, 0, 0, 0x360a0627u },
    { "House octave offbeat", 8, 0.5, 0.5, 0.5, 0, 0, 0x093d62bdu },
};

// Bar and beat lengths that land on each list.
constexpr double bar44 = 4.0, beat44 = 1.0;
constexpr double bar34 = 3.0, beat34 = 1.0;
// The bar is as long as in 3/4, so only the beat length tells the two apart.
constexpr double bar68 = 3.0, beat68 = 1.5;

TEST (RhythmFigures, EveryFigureParsesToItsStepsAndLengthsInEachMetre)
{
    const auto& figures = rhythmFigures();
    // Fatal on a mismatch, so the loop does not index two arrays of different length.
    ASSERT_EQ (figures.size(), std::size (expectedFigures));

    for (int i = 0; i < theory::numRhythmFigures; ++i)
    {
        const auto& e = expectedFigures[i];
        SCOPED_TRACE (e.name);
        EXPECT_STREQ (figures[(size_t) i].name, e.name);
        // A hash mismatch means the text changed by at least a byte, even where the parsed steps
        // below still agree.
        EXPECT_EQ (textHash (figures[(size_t) i].text), e.textHash);

        struct List
        {
            double bar, beat, stepLength;
        };
        // The same figure is fetched once from each list. "Once" shows the difference: its step is
        // 4.0 in the first and 3.0 in the other two.
        for (const List l : { List { bar44, beat44, e.stepLength44 }, List { bar34, beat34, e.stepLength34 },
                              List { bar68, beat68, e.stepLength68 } })
        {
            const Pattern& p = rhythmForMeter (i, l.bar, l.beat);
            EXPECT_EQ (p.steps.size(), e.steps);
            EXPECT_DOUBLE_EQ (p.stepLength, l.stepLength);
            EXPECT_EQ (p.swung, e.swung);
            EXPECT_EQ ((int) p.sustainMode, e.sustainMode);
            // holdSteps runs parallel to steps, one entry per step, and is empty where a figure
            // has no steps.
            EXPECT_EQ (p.holdSteps.size(), p.steps.size());
        }
    }
}

TEST (RhythmFigures, NamesAndGroups)
{
    const auto& figures = rhythmFigures();
    std::set<std::string> names;
    for (const auto& f : figures)
        names.insert (f.name);
    // The set compares the names as strings and drops duplicates, so equal sizes mean that no name
    // occurs twice.
    EXPECT_EQ (names.size(), figures.size());

    struct Group
    {
        const char* text;
        // Both ends are included. The ranges follow on from each other from 0 to 35, so each of
        // the 36 figures belongs to exactly one group.
        int first, last;
        int swung, sustainMode;
    };
    const Group groups[] = {
        { "Базовые", 0, 3, -1, -1 },
        { "Пульс", 4, 6, -1, -1 },
        { "Ритмы", 7, 15, 0, -1 },
        { "Октавы", 16, 20, -1, -1 },
        { "Квинты", 21, 24, -2, -2 },
        { "Модуляция", 25, 27, -1, -1 },
        { "Буги", 28, 33, 1, 0 },
        { "Хаус", 34, 35, 0, 0 },
    };
    for (const auto& g : groups)
        for (int i = g.first; i <= g.last; ++i)
        {
            EXPECT_STREQ (figures[(size_t) i].group, g.text) << i;
            if (g.swung == -2)
                continue; // the fifths mix their own values; the per-figure table covers them
            // A 4.0 bar with a beat of 1.5 selects the "6/8" list, so swing and sustain are
            // checked in two lists and not just in one.
            for (double beat : { beat44, beat68 })
            {
                const Pattern& p = rhythmForMeter (i, bar44, beat);
                EXPECT_EQ (p.swung, g.swung) << i;
                EXPECT_EQ ((int) p.sustainMode, g.sustainMode) << i;
            }
        }
}

TEST (RhythmFigures, BackslashFiguresCarryOneBackslash)
{
    for (int i : { 31, 32 })
    {
        const char* text = rhythmFigures()[(size_t) i].text;
        const char* at = std::strstr (text, "1>>\\");
        // Must be fatal, since at is read through on the next line.
        ASSERT_NE (at, nullptr) << i;
        // The searched text is four characters long, 1>> and one backslash, so at[4] is the
        // character after it. A space there rules out a second backslash, as a wrongly escaped
        // literal would give.
        EXPECT_EQ (at[4], ' ') << i;

        const Pattern& p = rhythmForMeter (i, bar44, beat44);
        ASSERT_EQ (p.steps[2].notes.size(), 1u);
        EXPECT_EQ (p.steps[2].notes[0].scaleSteps, 2);
        EXPECT_EQ (p.steps[2].notes[0].semitones, -1);
    }
}

// Which list a bar and beat length select, told by the figures whose steps follow the metre:
// "Once" lasts a bar (4 or 3), "Beat" a beat (1 or 1.5).
std::string listOf (double bar, double beat)
{
    const double once = rhythmForMeter (1, bar, beat).stepLength;
    const double pulse = rhythmForMeter (5, bar, beat).stepLength;
    // Exact comparison works here because 1.0, 1.5, 3.0 and 4.0 have exact binary values.
    if (once == 4.0 && pulse == 1.0)
        return "4/4";
    if (once == 3.0 && pulse == 1.0)
        return "3/4";
    if (once == 3.0 && pulse == 1.5)
        return "6/8";
    // Matches no expected list name, so a mixture of lists fails the caller's comparison.
    return "?";
}

TEST (RhythmFigures, MetreSelectsTheList)
{
    struct Case
    {
        double bar, beat;
        const char* list;
    };
    // The beat decides first: 1.21 gives "6/8" with a bar of 1, 3 or 10. With a beat of 1.2 or
    // less the bar decides, 3.5 giving "4/4" and 3.4 giving "3/4". The close pairs pin where the
    // choice flips.
    const Case cases[] = {
        { 4.0, 1.0, "4/4" },
        { 5.0, 1.0, "4/4" }, // 4/4, 5/4
        { 3.0, 1.0, "3/4" },
        { 2.0, 1.0, "3/4" }, // 3/4, 2/4
        { 3.0, 1.5, "6/8" },
        { 6.0, 1.5, "6/8" }, // 6/8, 12/8
        { 3.5, 0.5, "4/4" },
        { 4.0, 2.0, "6/8" }, // host 7/8 and 2/2
        { 3.5, 1.0, "4/4" },
        { 3.4, 1.0, "3/4" },
        { 3.0, 1.2, "3/4" },
        { 4.0, 1.2, "4/4" },
        { 3.0, 1.21, "6/8" },
        { 10.0, 1.21, "6/8" },
        { 1.0, 1.21, "6/8" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (listOf (c.bar, c.beat), c.list) << c.bar << " " << c.beat;

    // Son clave 3-2 has steps of 0.25 in each list, so values could not tell the lists apart;
    // addresses can.
    EXPECT_EQ (&rhythmForMeter (11, 5.0, 1.0), &rhythmForMeter (11, 4.0, 1.0));
    EXPECT_NE (&rhythmForMeter (11, 3.0, 1.0), &rhythmForMeter (11, 4.0, 1.0));
}

TEST (RhythmFigures, IndexIsHeldToTheTable)
{
    // Indices past the end give the last figure, 35, and still come from the list that the metre
    // selects.
    EXPECT_EQ (&rhythmForMeter (40, 4.0, 1.0), &rhythmForMeter (35, 4.0, 1.0));
    EXPECT_EQ (&rhythmForMeter (1000000, 3.0, 1.5), &rhythmForMeter (35, 3.0, 1.5));
    EXPECT_TRUE (rhythmForMeter (0, 4.0, 1.0).steps.empty()); // "None" plays nothing
    // Callers pass 0 or more; a negative index reads the first figure rather than outside the list.
    EXPECT_EQ (&rhythmForMeter (-1, 4.0, 1.0), &rhythmForMeter (0, 4.0, 1.0));
}

TEST (RhythmFigures, SameStepsInEveryListWhereTheFigureHasAGrid)
{
    EXPECT_DOUBLE_EQ (rhythmForMeter (7, bar34, beat34).stepLength, 0.25); // Tresillo
    EXPECT_DOUBLE_EQ (rhythmForMeter (7, bar68, beat68).stepLength, 0.25);
    // "Whole bar" keeps its 4.0 even where the bar lasts 3.0, unlike "Once", which shrinks with
    // the bar.
    EXPECT_DOUBLE_EQ (rhythmForMeter (2, bar34, beat34).stepLength, 4.0); // Whole bar
    EXPECT_DOUBLE_EQ (rhythmForMeter (2, bar68, beat68).stepLength, 4.0);
}

TEST (RhythmFigures, BuildRhythmTablesMatchesTheListsHandedOut)
{
    for (const char* meter : { "4/4", "3/4", "6/8" })
    {
        const auto list = theory::buildRhythmTables (meter);
        ASSERT_EQ (list.size(), 36u);
        // These lengths must lead rhythmForMeter to the list named by meter: "6/8" becomes 3.0 and
        // 1.5, "3/4" becomes 3.0 and 1.0.
        const double bar = std::strcmp (meter, "4/4") == 0 ? 4.0 : 3.0;
        const double beat = std::strcmp (meter, "6/8") == 0 ? 1.5 : 1.0;
        for (int i = 0; i < 36; ++i)
        {
            const Pattern& handedOut = rhythmForMeter (i, bar, beat);
            EXPECT_EQ (list[(size_t) i].steps.size(), handedOut.steps.size()) << meter << " " << i;
            EXPECT_DOUBLE_EQ (list[(size_t) i].stepLength, handedOut.stepLength) << meter << " " << i;
            EXPECT_EQ (list[(size_t) i].swung, handedOut.swung);
            EXPECT_EQ (list[(size_t) i].volumes, handedOut.volumes);
        }
    }
}

TEST (RhythmFigures, ModulationFiguresCarryVolumes)
{
    // There is one volume per step: two for Mod 1, four for Mod 3. The parentheses keep the commas
    // inside the braces from splitting the macro's arguments.
    EXPECT_EQ (rhythmForMeter (25, 4.0, 1.0).volumes, (std::vector<float> { 1.0f, 0.5f }));
    EXPECT_EQ (rhythmForMeter (27, 4.0, 1.0).volumes, (std::vector<float> { 0.5f, 0.0f, 1.0f, 0.0f }));
    EXPECT_TRUE (rhythmForMeter (24, 4.0, 1.0).volumes.empty());
}

} // namespace
} // namespace rhythmfigurestest
