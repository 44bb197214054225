/*
 * Pins down the fixed data behind the drums and the lookups that lead to it: the General MIDI
 * notes, the style table, the grooves for six metres, and the way from a numeric choice to one
 * groove. resolveDrumStyle takes a choice from 1 up as a row of drumStyles(), and below 1 it goes
 * by the accompaniment style's name, which findDrumStyle matches. A row that does not fit the
 * metre gives way to a waltz, to "6/8" or to a metre groove. Row order matters, since choices and
 * several tests use row numbers.
 */
#include "core/DrumHits.h"
#include "core/DrumStyles.h"
#include "core/Theory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

namespace drumstylestest
{
using namespace theory;

namespace
{

// Lengths are in quarter-note beats, so 3/4 and 6/8 both have bars of 3.0. Only beatLength tells
// them apart: 1.0 for three plain beats, 1.5 for two dotted ones.
struct Metre
{
    const char* label;
    double barBeats;
    double beatLength;
};

constexpr Metre m44 { "4/4", 4.0, 1.0 };
constexpr Metre m34 { "3/4", 3.0, 1.0 };
constexpr Metre m24 { "2/4", 2.0, 1.0 };
constexpr Metre m54 { "5/4", 5.0, 1.0 };
constexpr Metre m68 { "6/8", 3.0, 1.5 };
constexpr Metre m128 { "12/8", 6.0, 1.5 };
// No groove in meterTable() has a bar of 3.5, so this metre serves to test the fallback.
constexpr Metre m78 { "7/8", 3.5, 0.5 };

// Relies on meterTable() and timeSignatureTable keeping the same order, so that an index found by
// name in one picks the groove in the other. An unknown name throws, because some other groove
// would make the address checks below misleading.
const MeterGroove& grooveOf (const char* metreName)
{
    const auto& table = meterTable();
    for (size_t i = 0; i < timeSignatureTable.size(); ++i)
        if (std::strcmp (timeSignatureTable[i].name, metreName) == 0)
            return *table[i];
    throw std::runtime_error ("no such metre");
}

} // namespace

// A sound index is a position in drumGmNotes, so reordering the table would change which drum a
// lane plays. Seventeen notes give indices 0 to 16, and 17 is the first one held to the end.
TEST (DrumSounds, GeneralMidiNotesInIndexOrder)
{
    const int expected[] = { 36, 38, 37, 39, 42, 44, 46, 45, 48, 49, 51, 53, 54, 56, 70, 63, 75 };
    ASSERT_EQ (drumGmNotes.size(), std::size (expected));
    for (size_t i = 0; i < drumGmNotes.size(); ++i)
        EXPECT_EQ (drumGmNotes[i], expected[i]) << "sound " << i;

    EXPECT_EQ (drumGmNote (drumCrash), 49);
    EXPECT_EQ (drumGmNote (-7), 36); // held to the first sound
    EXPECT_EQ (drumGmNote (17), 75); // and to the last
    EXPECT_EQ (drumGmNote (1000), 75);
}

TEST (DrumStyles, SummaryOfEveryRow)
{
    struct Row
    {
        const char* name;
        const char* group;
        double barBeats;
        // A step lasts barBeats / steps: 4 / 16 and 3 / 12 give sixteenths of 0.25, while 4 / 12
        // and 3 / 9 give triplets of a third of a beat.
        int steps;
        bool swing;
        size_t lanes;
    };

    const Row rows[] = {
        { "Поп", "Поп и рок", 4, 16, false, 7 },
        { "Поп: плотный", "Поп и рок", 4, 16, false, 5 },
        { "Рок", "Поп и рок", 4, 16, false, 6 },
        { "Баллада", "Поп и рок", 4, 16, false, 6 },
        { "Халф-тайм", "Поп и рок", 4, 16, false, 5 },
        { "Хаус", "Электроника", 4, 16, false, 6 },
        { "Диско", "Электроника", 4, 16, false, 6 },
        { "Техно", "Электроника", 4, 16, false, 5 },
        { "Брейкбит", "Электроника", 4, 16, false, 4 },
        { "Boom bap", "Хип-хоп и R&B", 4, 16, true, 6 },
        { "Лоу-фай", "Хип-хоп и R&B", 4, 16, true, 8 },
        { "Трэп", "Хип-хоп и R&B", 4, 16, false, 7 },
        { "R&B / нео-соул", "Хип-хоп и R&B", 4, 16, true, 6 },
        { "Фанк", "Фанк, латина, регги", 4, 16, false, 5 },
        { "Босса-нова", "Фанк, латина, регги", 4, 16, false, 4 },
        { "Самба", "Фанк, латина, регги", 4, 16, false, 5 },
        { "Реггетон", "Фанк, латина, регги", 4, 16, false, 4 },
        { "Регги (one drop)", "Фанк, латина, регги", 4, 16, true, 4 },
        { "Шаффл / блюз", "Фанк, латина, регги", 4, 12, false, 4 },
        { "Кантри", "Фанк, латина, регги", 4, 16, false, 3 },
        { "Джаз-свинг", "Джаз и 3/4", 4, 12, false, 4 },
        { "Вальс", "Джаз и 3/4", 3, 12, false, 4 },
        { "Джаз-вальс", "Джаз и 3/4", 3, 9, false, 3 },
        { "6/8", "Джаз и 3/4", 3, 12, false, 5 },
        { "Baile funk", "Электроника", 4, 16, false, 6 },
        { "2-step garage", "Электроника", 4, 16, true, 7 },
        { "Дабстеп", "Электроника", 4, 16, false, 6 },
        { "IDM", "Электроника", 4, 16, false, 7 },
    };

    const auto& styles = drumStyles();
    // The loop indexes both tables by i, so their sizes have to agree first. A new style needs a
    // row here at the same position.
    ASSERT_EQ (styles.size(), std::size (rows));

    for (size_t i = 0; i < styles.size(); ++i)
    {
        SCOPED_TRACE (rows[i].name);
        EXPECT_STREQ (styles[i].name, rows[i].name);
        EXPECT_STREQ (styles[i].group, rows[i].group);
        EXPECT_EQ (styles[i].barBeats, rows[i].barBeats);
        EXPECT_EQ (styles[i].steps, rows[i].steps);
        EXPECT_EQ (styles[i].swing, rows[i].swing);
        EXPECT_EQ (styles[i].lanes.size(), rows[i].lanes);
    }
}

// A pattern has one character per step and covers one bar or two. The limits must leave a range: a
// lane stops sounding at maxComplexity itself, so equal limits would silence it for good.
TEST (DrumStyles, EveryLaneIsWellFormed)
{
    for (const auto& style : drumStyles())
    {
        SCOPED_TRACE (style.name);
        for (const auto& lane : style.lanes)
        {
            SCOPED_TRACE (lane.pattern);
            const auto n = (int) std::strlen (lane.pattern);
            EXPECT_TRUE (n == style.steps || n == 2 * style.steps);
            EXPECT_GE (lane.sound, 0);
            EXPECT_LT (lane.sound, drumSoundCount);
            EXPECT_LT (lane.minComplexity, lane.maxComplexity);
            // std::strspn counts the leading characters that belong to the set, which equals the
            // length only when the whole pattern does.
            EXPECT_EQ (std::strspn (lane.pattern, ".Xxogrt"), (size_t) n);
        }
    }
}

// Spot checks of single lanes, found by style name and position, so inserting a lane before one of
// these breaks its row. The 32 characters of the "Лоу-фай" and "IDM" patterns are two bars of 16
// steps.
TEST (DrumStyles, SampledLanesTranscribed)
{
    struct Row
    {
        const char* style;
        size_t lane;
        int sound;
        float minComplexity;
        float maxComplexity;
        const char* pattern;
    };

    const Row rows[] = {
        { "Поп", 3, drumSnare, 0.55f, 2.0f, ".......g......g." },
        { "Рок", 4, drumClosedHat, 0.0f, 0.6f, "x.x.x.x.x.x.x.x." },
        { "Баллада", 2, drumRim, 0.0f, 0.5f, "....x.......x..." },
        { "Лоу-фай", 7, drumRim, 0.55f, 2.0f, "..........g...........g........." },
        { "Трэп", 5, drumClosedHat, 0.5f, 2.0f, "XxxxXxxxXxxxXrtx" },
        { "Самба", 1, drumRim, 0.4f, 2.0f, "gxggxgxggxgxggxg" },
        { "Джаз-вальс", 0, drumRide, 0.0f, 2.0f, "x..x.xx.." },
        { "6/8", 4, drumSnare, 0.65f, 2.0f, "..........g." },
        { "Baile funk", 1, drumLowTom, 0.0f, 2.0f, "..........X....." },
        { "IDM", 3, drumClosedHat, 0.0f, 0.45f, "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x." },
        { "IDM", 6, drumHighTom, 0.75f, 2.0f, "..............rr..........r....." },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (std::string (row.style) + " lane " + std::to_string (row.lane));
        const auto& style = drumStyles()[(size_t) drumStyleByName (row.style)];
        // An unknown name yields row 0, so this keeps a typo from being compared with the first
        // style.
        ASSERT_STREQ (style.name, row.style);
        ASSERT_LT (row.lane, style.lanes.size());
        const auto& lane = style.lanes[row.lane];
        EXPECT_EQ (lane.sound, row.sound);
        EXPECT_EQ (lane.minComplexity, row.minComplexity);
        EXPECT_EQ (lane.maxComplexity, row.maxComplexity);
        EXPECT_STREQ (lane.pattern, row.pattern);
    }
}

// Steps of the metre grooves last 0.25, so a bar of 5.0 has 20 and one of 6.0 has 24. In 5/4 the
// second kick on step 12 splits the bar into three beats and two. With beats of 1.5 the snare on
// step 6 is the bar's second beat.
TEST (DrumStyles, MeterGroovesGenerated)
{
    struct Row
    {
        const char* metre;
        double barBeats, beatLength;
        int steps;
        const char* kick;
        const char* snare;
        const char* hat;
    };

    const Row rows[] = {
        { "4/4", 4, 1, 16, "X.......x.......", "....x.......x...", "x.o.x.o.x.o.x.o." },
        { "3/4", 3, 1, 12, "X...........", "....x...x...", "x.o.x.o.x.o." },
        { "2/4", 2, 1, 8, "X.......", "....x...", "x.o.x.o." },
        { "5/4", 5, 1, 20, "X...........x.......", "....x...x.......x...", "x.o.x.o.x.o.x.o.x.o." },
        { "6/8", 3, 1.5, 12, "X...........", "......x.....", "x..o..x..o.." },
        { "12/8", 6, 1.5, 24, "X...........x...........", "......x...........x.....", "x..o..x..o..x..o..x..o.." },
    };

    const auto& table = meterTable();
    ASSERT_EQ (table.size(), std::size (rows));

    for (size_t i = 0; i < table.size(); ++i)
    {
        SCOPED_TRACE (rows[i].metre);
        const auto& groove = *table[i];
        EXPECT_EQ (groove.barBeats, rows[i].barBeats);
        EXPECT_EQ (groove.beatLength, rows[i].beatLength);
        EXPECT_EQ (groove.kick, rows[i].kick);
        EXPECT_EQ (groove.snare, rows[i].snare);
        EXPECT_EQ (groove.hat, rows[i].hat);

        const auto& style = groove.style;
        EXPECT_STREQ (style.name, "meter");
        EXPECT_STREQ (style.group, "");
        EXPECT_EQ (style.barBeats, rows[i].barBeats);
        EXPECT_EQ (style.steps, rows[i].steps);
        EXPECT_FALSE (style.swing);
        ASSERT_EQ (style.lanes.size(), 3u);
        const int sounds[] = { drumKick, drumSnare, drumClosedHat };
        const char* patterns[] = { rows[i].kick, rows[i].snare, rows[i].hat };
        for (size_t l = 0; l < 3; ++l)
        {
            EXPECT_EQ (style.lanes[l].sound, sounds[l]);
            // The range from 0.0 to 2.0 keeps the lane on at any complexity from 0.0 to 1.0.
            EXPECT_EQ (style.lanes[l].minComplexity, 0.0f);
            EXPECT_EQ (style.lanes[l].maxComplexity, 2.0f);
            EXPECT_STREQ (style.lanes[l].pattern, patterns[l]);
        }
    }
}

// Tests hold references to styles across calls, and lanes point to pattern text, so a second
// initDrumTables must not rebuild anything. Addresses are compared, not contents, since a rebuilt
// table would look the same.
TEST (DrumStyles, TablesAreBuiltOnceAndStay)
{
    initDrumTables();
    const auto* styles = &drumStyles();
    const auto* firstGroove = meterTable().front().get();
    const auto* firstPattern = firstGroove->style.lanes[0].pattern;
    initDrumTables();
    EXPECT_EQ (&drumStyles(), styles);
    EXPECT_EQ (meterTable().front().get(), firstGroove);
    EXPECT_EQ (meterTable().front()->style.lanes[0].pattern, firstPattern);
}

// Row 0 is the answer both for "Поп" and for a name that is not found, so a caller who must know
// the difference has to compare the name afterwards. Case and a trailing space count.
TEST (DrumStyles, ByName)
{
    EXPECT_EQ (drumStyleByName ("Поп"), 0);
    EXPECT_EQ (drumStyleByName ("Хаус"), 5);
    EXPECT_EQ (drumStyleByName ("IDM"), 27);
    EXPECT_EQ (drumStyleByName ("6/8"), 23);
    EXPECT_EQ (drumStyleByName ("Unknown"), 0);
    EXPECT_EQ (drumStyleByName ("хаус"), 0); // whole text, byte for byte
    EXPECT_EQ (drumStyleByName ("Хаус "), 0);
    EXPECT_EQ (drumStyleByName (""), 0);
    EXPECT_EQ (drumStyleByName (nullptr), 0);
}

// Parts of the name decide, and their order of precedence matters: "Lo-fi House" also contains
// "House", and "Reggaeton" contains "Reggae". Case counts, so "ROCK 1" ends at "Поп". The metre
// takes part as well: "Jazz Waltz" finds "Джаз-вальс" in 3/4 but "Поп" in 4/4.
TEST (DrumStyles, FoundFromAccompanimentStyle)
{
    struct Case
    {
        const char* styleName;
        Metre metre;
        const char* expected;
    };

    const Case cases[] = {
        { "Lo-fi House", m44, "Лоу-фай" },
        { "Deep House", m44, "Хаус" },
        { "Dance 2", m44, "Хаус" },
        { "Reggaeton", m44, "Реггетон" },
        { "Reggae", m44, "Регги (one drop)" },
        { "Jazz Waltz", m34, "Джаз-вальс" },
        { "Jazz Waltz", m44, "Поп" },
        { "Swing 1", m44, "Джаз-свинг" },
        { "Flamenco 1", m34, "6/8" },
        { "Flamenco 1", m68, "6/8" },
        { "Polyrhythm", m34, "6/8" },
        { "Flamenco 1", m44, "Поп" },
        { "Polyrhythm", m44, "Поп" },
        { "Waltz", m34, "Вальс" },
        { "Waltz", m68, "6/8" },
        { "Once", m44, "Баллада" },
        { "Tango", m44, "Баллада" },
        { "Melodic 3", m44, "Баллада" },
        { "Basic 1", m44, "Поп" },
        { "Pop 2", m44, "Поп" },
        { "Strumming 1", m44, "Поп" },
        { "Mod 1", m44, "Поп" },
        { "User", m44, "Поп" },
        { "ROCK 1", m44, "Поп" },
        { "Rock 1", m44, "Рок" },
        { "Funk Rock", m44, "Фанк" }, // "Funk" is tested before "Rock"
        { "Bossa Nova", m44, "Босса-нова" },
        { "Salsa", m44, "Самба" },
        { "Cumbia", m44, "Самба" },
        { "Merengue", m54, "Самба" },
        { "Country 2", m24, "Кантри" },
        { "Boogie", m44, "Шаффл / блюз" },
        { "Ragtime", m128, "Шаффл / блюз" },
        { "Rock 1", m34, "Вальс" },
        { "", m44, "Поп" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.styleName) + " in " + c.metre.label);
        const int index = findDrumStyle (c.styleName, c.metre.barBeats, c.metre.beatLength);
        // Checked before the cast, which would turn a negative index into a huge one.
        ASSERT_GE (index, 0);
        ASSERT_LT (index, 28);
        EXPECT_STREQ (drumStyles()[(size_t) index].name, c.expected);
    }

    EXPECT_EQ (findDrumStyle (nullptr, 4.0, 1.0), 0);
}

TEST (DrumStyles, ResolvedForChoiceNameAndMetre)
{
    struct Case
    {
        int choice;
        const char* styleName;
        Metre metre;
        const char* expected; // a drum style's name, or "meter " + the metre groove's metre
    };

    const Case cases[] = {
        { 5, "Pop 1", m44, "Халф-тайм" },
        { 5, "Pop 1", m34, "Вальс" },
        { 5, "Pop 1", m68, "6/8" },
        { 5, "Pop 1", m24, "meter 2/4" },
        { 5, "Pop 1", m128, "meter 12/8" },
        { 5, "Pop 1", m54, "meter 5/4" },
        { 24, "Pop 1", m34, "Вальс" },
        { 24, "Pop 1", m68, "6/8" },
        { 22, "Pop 1", m68, "6/8" },
        { 23, "Pop 1", m68, "6/8" },
        { 22, "Pop 1", m34, "Вальс" },
        { 23, "Pop 1", m34, "Джаз-вальс" },
        { 0, "Deep House", m44, "Хаус" },
        { 0, "Jazz Waltz", m34, "Джаз-вальс" },
        { 0, "Waltz", m68, "6/8" },
        { 0, "Deep House", m24, "meter 2/4" },
        { 0, "Pop 1", m78, "meter 4/4" },
        { 28, "Pop 1", m44, "IDM" },
        { 29, "Pop 1", m44, "IDM" }, // beyond the table: its last row
        { 1000, "Pop 1", m44, "IDM" },
        { -4, "Deep House", m44, "Хаус" }, // below 1 follows the accompaniment style
        { 1, "Pop 1", m44, "Поп" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.choice) + " " + c.styleName + " in " + c.metre.label);
        const auto& style = resolveDrumStyle (c.choice, c.styleName, c.metre.barBeats, c.metre.beatLength);
        const std::string expected = c.expected;
        // rfind at position 0 is a starts-with test, and substr (6) drops that prefix. The grooves
        // share the name "meter", so only the address can tell which one was returned.
        if (expected.rfind ("meter ", 0) == 0)
            EXPECT_EQ (&style, &grooveOf (expected.substr (6).c_str()).style);
        else
            EXPECT_STREQ (style.name, c.expected);
    }

    // The accompaniment style's name as its record holds it.
    EXPECT_STREQ (resolveDrumStyle (0, juce::String::fromUTF8 ("Lo-fi House"), 4.0, 1.0).name, "Лоу-фай");
    EXPECT_STREQ (resolveDrumStyle (0, juce::String ("Jazz Waltz"), 3.0, 1.0).name, "Джаз-вальс");

    // A metre no groove matches falls back to the 4/4 metre groove, whose 16 steps run on from each bar start.
    const auto& odd = resolveDrumStyle (0, "Pop 1", m78.barBeats, m78.beatLength);
    // 16 steps in 4.0 beats keep the step at 0.25, and a bar of 3.5 beats has room for 14 of them.
    EXPECT_EQ (odd.steps, 16);
    EXPECT_EQ (odd.barBeats, 4.0);
}

// Choices run from -1 to 30 to take in both sides of the valid 1 to 28. The six fixed metres get
// strict checks; the host metres match no groove's bar length, so there only a groove with lanes
// and steps is asked for.
TEST (DrumStyles, EveryChoiceResolvesInEveryMetre)
{
    const Metre fixedMetres[] = { m44, m34, m24, m54, m68, m128 };
    const char* names[] = { "Pop 1", "Jazz Waltz", "Flamenco 1", "Deep House", "Lo-fi 2", "User", "" };

    for (int choice = -1; choice <= 30; ++choice)
        for (const char* name : names)
        {
            for (const auto& metre : fixedMetres)
            {
                SCOPED_TRACE (std::to_string (choice) + " " + name + " in " + metre.label);
                const auto& style = resolveDrumStyle (choice, name, metre.barBeats, metre.beatLength);
                const bool compound = metre.beatLength == 1.5;

                // The groove always spans exactly one bar of the metre ...
                EXPECT_NEAR (style.barBeats, metre.barBeats, 1e-6);
                // ... with the triplet feel only in the compound metres.
                if (metre.barBeats == 3.0)
                {
                    // Both 3/4 and 6/8 come here, and the bar length alone could not catch a
                    // mix-up of the two.
                    EXPECT_EQ (std::strcmp (style.name, "6/8") == 0, compound);
                }
                if (std::strcmp (style.name, "meter") == 0)
                {
                    EXPECT_EQ (&style, &grooveOf (metre.label).style);
                }
                EXPECT_FALSE (style.lanes.empty());

                // Two passes of a four-bar progression: hits stay inside the window and name real sounds.
                int count = 0;
                // Eight bars at complexity 0.8 bring in fills in bars 3 and 7 and a crash at bar
                // 4, so these have to obey the limits too.
                const double end = 8 * metre.barBeats;
                drumHits (style, 0.0, end, metre.barBeats, metre.beatLength, 0.0, 0.0, 4.0, 0.8f, 0.3f,
                          [&] (const DrumHit& hit)
                          {
                              ++count;
                              EXPECT_GE (hit.time, 0.0);
                              EXPECT_LT (hit.time, end);
                              EXPECT_GE (hit.sound, 0);
                              EXPECT_LT (hit.sound, drumSoundCount);
                              EXPECT_GT (hit.factor, 0.0f);
                              EXPECT_LE (hit.factor, 1.0f);
                          });
                // More than one hit a bar on average, since a silent groove would never reach the
                // checks in the callback.
                EXPECT_GT (count, 8);
            }

            // Host metres outside the fixed table still get a groove.
            const Metre hostMetres[] = { m78, { "9/8", 4.5, 1.5 }, { "1/4", 1.0, 1.0 }, { "7/4", 7.0, 1.0 } };
            for (const auto& metre : hostMetres)
            {
                const auto& style = resolveDrumStyle (choice, name, metre.barBeats, metre.beatLength);
                EXPECT_FALSE (style.lanes.empty());
                EXPECT_GT (style.steps, 0);
            }
        }
}
} // namespace drumstylestest
