/*
 * Checks the built-in styles, from their written rows to the parsed patterns, the choice of a
 * style from a raw float, and the building of the shared tables. builtinStyleRows() holds the
 * source texts and builtinStyles() the parsed result; both use the same index, which the tests
 * also use as a bare number. Lengths are in the units of barBeats, where 4/4 is 4.0, so steps
 * times step length divided by barBeats gives a pattern's length in bars. The last tests watch a
 * build counter to show that the tables are made once and then shared, also between threads.
 */
#include "core/RhythmFigures.h"
#include "core/Styles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace stylestest
{
namespace
{
using theory::Style;
using theory::builtinStyleRows;
using theory::builtinStyles;

// FNV-1a of a text's bytes: pins every pattern text to the byte.
uint32_t textHash (const char* text)
{
    // With no bytes to read this value is returned as it is, which is why 0x811c9dc5 fills the
    // hash columns of parts without a written text.
    uint32_t h = 0x811c9dc5u;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*> (text); *p != 0; ++p)
        h = (h ^ *p) * 0x01000193u;
    return h;
}

// Per row: name; chords steps and step length; bass steps and step length; hashes of the chords
// and bass texts (the hash of the empty text where the part is a fixed kind or named figure).
struct StyleExpectation
{
    const char* name;
    // Steps times step length is the time until the part repeats: the bass of Pop 1 has 16 x 0.5 =
    // 8.0, two bars of 4.0, over chords that repeat after 1.0.
    size_t chordSteps;
    double chordStepLength;
    size_t bassSteps;
    double bassStepLength;
    uint32_t chordTextHash;
    uint32_t bassTextHash;
};

// The order is fixed, since the position is the row number used by styleIndex and by the tests
// below (9 is Dance 1, 41 is Polyrhythm). A new row in the middle moves the groups, the swung rows
// and the other literal indices. Equal hashes mean shared texts, as with the bass of Salsa 1 and
// Salsa 2. Polyrhythm sets chords of 2 x 0.5 = 1.0 against a bass of 2 x 0.75 = 1.5, three rounds
// against two in its bar of 3.0.
const StyleExpectation expectedStyles[] = {
    { "Once", 1, 4.0, 1, 4.0, 0x811c9dc5u, 0x811c9dc5u },
    { "Basic 1", 2, 0.5, 1, 4.0, 0x811c9dc5u, 0x811c9dc5u },
    { "Basic 2", 4, 0.5, 1, 4.0, 0x811c9dc5u, 0x811c9dc5u },
    { "Basic 3", 4, 0.5, 1, 4.0, 0x811c9dc5u, 0x811c9dc5u },
    { "Basic 4", 6, 0.5, 1, 4.0, 0x811c9dc5u, 0x811c9dc5u },
    { "Pop 1", 1, 1.0, 16, 0.5, 0x811c9dc5u, 0xb578b760u },
    { "Pop 2", 16, 0.25, 16, 0.25, 0xd0dc0ad1u, 0x78cd2ce3u },
    { "Pop 3", 16, 0.25, 16, 0.25, 0x3a287e21u, 0x6a1be6dbu },
    { "Pop 4", 64, 0.25, 16, 0.5, 0x870934edu, 0xe8461dd7u },
    { "Dance 1", 16, 0.25, 2, 0.5, 0x1d52358fu, 0x811c9dc5u },
    { "Dance 2", 16, 0.25, 16, 0.25, 0x0db2e621u, 0x8b440975u },
    { "Rock 1", 16, 0.25, 32, 0.5, 0x76a6f47cu, 0xe216f458u },
    { "Rock 2", 8, 0.5, 32, 0.25, 0xded38a6eu, 0x4e823c5bu },
    { "Rock 3", 32, 0.25, 16, 0.25, 0x97a8eadfu, 0xaaf92fa7u },
    { "Rock 4", 16, 0.5, 2, 0.5, 0x4f6b5f61u, 0x811c9dc5u },
    { "Swing 1", 8, 0.5, 32, 0.5, 0x4521e805u, 0xd0311bc5u },
    { "Swing 2", 16, 0.5, 32, 0.5, 0x31d067b9u, 0xa9510e00u },
    { "Waltz", 3, 1.0, 6, 1.0, 0x9d32dd71u, 0x15adb888u },
    { "Jazz Waltz", 6, 0.5, 24, 0.5, 0x600cd6b7u, 0xccce8f86u },
    { "Reggae", 32, 0.25, 8, 0.25, 0xb4832458u, 0xdfaf278au },
    { "Salsa 1", 16, 0.25, 32, 0.25, 0xa4c7f21au, 0xd205c7c9u },
    { "Salsa 2", 16, 0.25, 32, 0.25, 0x7d2b1c8du, 0xd205c7c9u },
    { "Bossa Nova 1", 16, 0.5, 32, 0.5, 0x1e7fbc05u, 0xf2679191u },
    { "Bossa Nova 2", 32, 0.25, 32, 0.25, 0x756fbc5eu, 0x37a21296u },
    { "Samba", 16, 0.5, 16, 0.5, 0xb3bafea5u, 0x2e7edd11u },
    { "Merengue", 16, 0.25, 16, 0.25, 0x5975d108u, 0x51410575u },
    { "Cumbia", 2, 0.5, 4, 0.5, 0x057a1580u, 0x7d098fa5u },
    { "Reggaeton", 8, 0.25, 8, 0.5, 0xd1d8a422u, 0xfca3fdddu },
    { "Tango", 16, 0.5, 8, 0.5, 0xfc5596e7u, 0x42e94a7cu },
    { "Flamenco 1", 3, 0.5, 3, 0.5, 0xa886cec4u, 0x85223a70u },
    { "Flamenco 2", 12, 0.25, 12, 0.25, 0xb9bb30f1u, 0xd49418b7u },
    { "Flamenco 3", 32, 0.125, 4, 1.0, 0x12174d5bu, 0xb6821e68u },
    { "Ragtime", 2, 0.5, 32, 0.5, 0x811c9dc5u, 0x60b1afd1u },
    { "Country 1", 2, 1.0, 8, 0.5, 0x811c9dc5u, 0x9b4f90e9u },
    { "Country 2", 8, 0.5, 16, 0.5, 0x39ea82d7u, 0x1beeddcdu },
    { "Boogie", 16, 0.5, 8, 0.5, 0x19137ea5u, 0x811c9dc5u },
    { "Funk 1", 2, 1.0, 16, 0.25, 0x811c9dc5u, 0x274a28f2u },
    { "Funk 2", 2, 1.0, 32, 0.25, 0x811c9dc5u, 0x2fadce57u },
    { "Funk 3", 2, 1.0, 32, 0.25, 0x811c9dc5u, 0xc9bea000u },
    { "Funk 4", 2, 1.0, 32, 0.25, 0x811c9dc5u, 0xa1dbb6c5u },
    { "Funk 5", 32, 0.25, 32, 0.25, 0x20edf2beu, 0xeacd4f94u },
    { "Polyrhythm", 2, 0.5, 2, 0.75, 0x811c9dc5u, 0x811c9dc5u },
    { "Straddle run", 16, 0.5, 1, 4.0, 0x811c9dc5u, 0x811c9dc5u },
    { "Strumming 1", 16, 0.25, 1, 4.0, 0xeaba08dau, 0x811c9dc5u },
    { "Strumming 2", 16, 0.25, 1, 4.0, 0xad5b1886u, 0x811c9dc5u },
    { "Melodic 1", 2, 2.0, 16, 0.5, 0x577a9696u, 0x0fd1fae1u },
    { "Melodic 2", 8, 0.5, 1, 4.0, 0xfe18065eu, 0x811c9dc5u },
    { "Melodic 3", 16, 0.25, 1, 4.0, 0x79c8b304u, 0x811c9dc5u },
    { "Melodic 4", 8, 0.5, 8, 0.5, 0xe05891d7u, 0x61b1d419u },
    { "Melodic 5", 16, 0.5, 1, 4.0, 0xe858d45fu, 0x811c9dc5u },
    { "Melodic 6", 16, 0.5, 1, 4.0, 0x476cc039u, 0x811c9dc5u },
    { "Melodic 7", 32, 0.25, 16, 0.5, 0x264f52c2u, 0x5e6fcdd4u },
    { "Melodic 8", 16, 0.5, 16, 0.5, 0xe6d71a4au, 0x9dec32f9u },
    { "Mod 1", 2, 0.25, 2, 0.25, 0x811c9dc5u, 0x811c9dc5u },
    { "Mod 2", 2, 0.125, 2, 0.125, 0x811c9dc5u, 0x811c9dc5u },
    { "Mod 3", 4, 0.25, 4, 0.25, 0x811c9dc5u, 0x811c9dc5u },
    { "House Stabs", 8, 0.5, 8, 0.5, 0x6f6f499bu, 0x360a0627u },
    { "House 3-3-2", 16, 0.25, 8, 0.5, 0xc8dbf115u, 0x97cc33f6u },
    { "Lo-fi House", 16, 0.25, 16, 0.25, 0x7e2409ebu, 0x2559f446u },
    { "Lo-fi House 2", 8, 0.5, 8, 0.5, 0x6d18907bu, 0xba6be476u },
    { "Deep House", 16, 0.25, 8, 0.5, 0xe4d3aa75u, 0x093d62bdu },
    { "House Piano", 8, 0.5, 8, 0.5, 0xeabb0be7u, 0x360a0627u },
};

TEST (BuiltinStyles, EveryRowParsesToItsStepsAndLengths)
{
    const auto& styles = builtinStyles();
    const auto& rows = builtinStyleRows();
    // Both sizes are settled before the loop reads three arrays with one index.
    ASSERT_EQ (styles.size(), std::size (expectedStyles));
    ASSERT_EQ (rows.size(), std::size (expectedStyles));

    for (size_t i = 0; i < styles.size(); ++i)
    {
        const auto& e = expectedStyles[i];
        const Style& s = styles[i];
        SCOPED_TRACE (e.name);
        EXPECT_EQ (s.name, juce::String (e.name));
        EXPECT_STREQ (rows[i].name, e.name);
        EXPECT_EQ (s.chords.steps.size(), e.chordSteps);
        EXPECT_DOUBLE_EQ (s.chords.stepLength, e.chordStepLength);
        EXPECT_EQ (s.bass.steps.size(), e.bassSteps);
        EXPECT_DOUBLE_EQ (s.bass.stepLength, e.bassStepLength);
        // The hashes come from the rows and the step counts from the parsed styles, so a failure
        // tells whether the text changed or the way it is read.
        EXPECT_EQ (textHash (rows[i].chords.text), e.chordTextHash);
        EXPECT_EQ (textHash (rows[i].bass.text), e.bassTextHash);
        // Each part keeps one hold entry per step, so the two vectors can be read with the same
        // index.
        EXPECT_EQ (s.chords.holdSteps.size(), s.chords.steps.size());
        EXPECT_EQ (s.bass.holdSteps.size(), s.bass.steps.size());
    }
}

// Written texts fill whole bars, except a few that repeat within the bar.
TEST (BuiltinStyles, WrittenTextsSpanWholeBarsExceptTheShortOnes)
{
    // Names a part by its row and by chords (true) or bass (false), with its length as a share of
    // a bar.
    struct Short
    {
        int row;
        bool chords;
        double bars;
    };
    // Row 19 is the Reggae bass: 8 x 0.25 = 2.0 in a bar of 4.0 gives 0.5. Row 26 is Cumbia: its
    // chords last 2 x 0.5 = 1.0, a quarter of a bar, and its bass 4 x 0.5 = 2.0, half a bar.
    const Short shortOnes[] = { { 19, false, 0.5 }, { 26, true, 0.25 }, { 26, false, 0.5 }, { 27, true, 0.5 }, { 29, true, 0.5 }, { 29, false, 0.5 } };

    const auto& styles = builtinStyles();
    const auto& rows = builtinStyleRows();
    for (int i = 0; i < theory::numBuiltinStyles; ++i)
    {
        for (bool chords : { true, false })
        {
            const auto& spec = chords ? rows[(size_t) i].chords : rows[(size_t) i].bass;
            // Only parts of this kind are measured. The others need not fill bars: the Pop 1
            // chords last 1.0 in a bar of 4.0.
            if (std::strcmp (spec.kind, "arpeggio") != 0)
                continue;

            const auto& p = chords ? styles[(size_t) i].chords : styles[(size_t) i].bass;
            // Dividing by the style's own bar matters for the rows in three: the Waltz bass has 6
            // x 1.0 / 3.0 = 2 bars.
            const double bars = (double) p.steps.size() * p.stepLength / styles[(size_t) i].barBeats;

            // A part that is not listed has to lie on a whole number. An unlisted 0.5 would round
            // to 1 and fail the comparison below.
            double expected = std::round (bars);
            for (const auto& s : shortOnes)
                if (s.row == i && s.chords == chords)
                    expected = s.bars;

            // Catches a pattern without steps: its 0 bars round to 0 and would pass the next
            // check. An unlisted 0.25 also rounds to 0 and stops here.
            EXPECT_GE (expected, 0.25) << rows[(size_t) i].name << (chords ? " chords" : " bass");
            EXPECT_NEAR (bars, expected, 1e-9) << rows[(size_t) i].name << (chords ? " chords" : " bass");
        }
    }
}

TEST (BuiltinStyles, NamesGroupsAndOrder)
{
    const auto& styles = builtinStyles();
    ASSERT_EQ (styles.size(), 62u);
    EXPECT_EQ (styles.front().name, "Once");
    EXPECT_EQ (styles.back().name, "House Piano");
    // A position in the middle, so a swap that leaves both ends in place is noticed.
    EXPECT_EQ (styles[9].name, "Dance 1");

    std::set<std::string> names;
    for (const auto& s : styles)
        names.insert (s.name.toStdString());
    // The set holds each name once, so a repeated name makes it smaller than the list.
    EXPECT_EQ (names.size(), styles.size());

    struct Group
    {
        const char* text;
        // Both ends are included, and the ranges join up from 0 to 61, so each of the 62 styles is
        // checked against one group.
        int first, last;
    };
    const Group groups[] = {
        { "Базовые", 0, 4 },
        { "Поп", 5, 8 },
        { "Дэнс", 9, 10 },
        { "Рок", 11, 14 },
        { "Свинг и джаз", 15, 18 },
        { "Латина и регги", 19, 31 },
        { "Ретро", 32, 40 },
        { "Гитара и переборы", 41, 44 },
        { "Мелодичные", 45, 52 },
        { "Модуляция", 53, 55 },
        { "Хаус", 56, 61 },
    };
    for (const auto& g : groups)
        for (int i = g.first; i <= g.last; ++i)
        {
            const Style& s = styles[(size_t) i];
            EXPECT_STREQ (s.groupText, g.text) << i;
            // The group names are not ASCII, so they have to be decoded as UTF-8 to compare equal
            // as a juce::String.
            EXPECT_EQ (s.group, juce::String::fromUTF8 (g.text)) << i;
            // Compares the two pointers, not the characters: the style has to point at the row's
            // own text and not at a copy.
            EXPECT_EQ (s.groupText, builtinStyleRows()[(size_t) i].group) << "static text of the row itself";
        }
}

TEST (BuiltinStyles, MetreSwingSustainAndGate)
{
    const auto& styles = builtinStyles();
    for (size_t i = 0; i < styles.size(); ++i)
    {
        const Style& s = styles[i];
        const auto& row = builtinStyleRows()[i];
        SCOPED_TRACE (row.name);

        // These three have a beat of 1.5. The two waltzes share their bar of 3.0 but count in
        // beats of 1.0, so barBeats alone does not tell the metre.
        const bool compound = s.name == "Flamenco 1" || s.name == "Flamenco 2" || s.name == "Polyrhythm";
        const bool threeFour = s.name == "Waltz" || s.name == "Jazz Waltz";
        EXPECT_DOUBLE_EQ (s.barBeats, compound || threeFour ? 3.0 : 4.0);
        EXPECT_DOUBLE_EQ (s.beatLength, compound ? 1.5 : 1.0);
        EXPECT_FLOAT_EQ (s.gate, s.name == "Flamenco 1" || s.name == "Flamenco 2" ? 0.3f : 1.0f);
        EXPECT_EQ (s.swung, row.swung);
        EXPECT_EQ ((int) s.sustainMode, row.sustainMode);
        // Only Mod 1 to Mod 3 start with this text, and they alone carry volumes in their chords.
        EXPECT_EQ (s.chordsHaveVolumes, s.name.startsWith ("Mod "));
        // Swing and sustain belong to the style: even in a swung row the chords hold -1 and the
        // bass holds asStyle.
        EXPECT_EQ (s.chords.swung, -1);
        EXPECT_EQ (s.bass.sustainMode, theory::SustainMode::asStyle);
    }

    // The comparison with row.swung above shows only that the value is carried over. This list
    // pins which rows swing, for example Jazz Waltz (18) but not Waltz (17).
    const int swungRows[] = { 5, 15, 16, 18, 19, 33, 34, 35, 36, 37, 38, 39, 40, 58, 59 };
    // Compares in both directions, so a row that swings without being listed fails just as a
    // listed one that does not.
    for (size_t i = 0; i < styles.size(); ++i)
        EXPECT_EQ (styles[i].swung, std::find (std::begin (swungRows), std::end (swungRows), (int) i) != std::end (swungRows)) << i;

    EXPECT_EQ (styles[9].sustainMode, theory::SustainMode::toTwoBeatLine); // Dance 1
    EXPECT_EQ (styles[33].sustainMode, theory::SustainMode::toTwoBeatLine); // Country 1
    EXPECT_EQ (styles[1].sustainMode, theory::SustainMode::toChordEnd);
    EXPECT_EQ (styles[0].sustainMode, theory::SustainMode::gate);
}

TEST (BuiltinStyles, VoicesAndFromTop)
{
    const auto& styles = builtinStyles();
    // Pop 4, Salsa 1, Flamenco 3, Straddle run and Melodic 7.
    for (int i : { 8, 20, 31, 42, 51 })
        EXPECT_EQ (styles[(size_t) i].chords.voices, 3) << i;
    for (size_t i = 0; i < styles.size(); ++i)
    {
        // Only Basic 3 and Polyrhythm take their chords from the top, and no bass does.
        EXPECT_EQ (styles[i].chords.fromTop, i == 3 || i == 41) << i;
        EXPECT_FALSE (styles[i].bass.fromTop) << i;
        // Only the first row has the once flag, although other rows have parts that are also a
        // single step of 4.0.
        EXPECT_EQ (styles[i].chords.once, i == 0) << i;
    }

    EXPECT_EQ (styles[0].chords.voices, 0); // "once" leaves the spec's 0
    EXPECT_EQ (styles[1].bass.voices, 0);
    EXPECT_EQ (styles[5].chords.voices, 4); // "beat" plays the whole chord
    EXPECT_EQ (styles[46].chords.voices, 4); // ". 1 2 4 3+ ..." reaches the fourth tone
}

TEST (BuiltinStyles, StepLengthsFollowTheirOwnMetre)
{
    const auto& styles = builtinStyles();
    // The fraction is taken of the style's own bar: 3.0 / 3 = 1.0 here, 3.0 / 12 = 0.25 for
    // Flamenco 2 and 4.0 / 32 = 0.125 for Flamenco 3.
    EXPECT_DOUBLE_EQ (styles[17].chords.stepLength, 1.0); // Waltz, 1/3 in 3/4
    EXPECT_DOUBLE_EQ (styles[30].chords.stepLength, 0.25); // Flamenco 2, 1/12 in 6/8
    EXPECT_DOUBLE_EQ (styles[31].chords.stepLength, 0.125); // Flamenco 3, 1/32 in 4/4
    EXPECT_DOUBLE_EQ (styles[41].chords.stepLength, 0.5); // Polyrhythm: named figure on its own grid
    EXPECT_DOUBLE_EQ (styles[41].bass.stepLength, 0.75);
}

TEST (BuiltinStyles, BackslashesAreSemitonesDown)
{
    const auto& row = builtinStyleRows()[22];
    const std::string bass = row.bass.text;
    // After C++ escaping this is @1 with two backslashes, a space, and 1 with one backslash: the
    // last two steps of the text.
    const std::string ending = "@1\\\\ 1\\";
    // Has to be fatal: with a shorter text the unsigned subtraction below would wrap and substr
    // would throw.
    ASSERT_GE (bass.size(), ending.size());
    EXPECT_EQ (bass.substr (bass.size() - ending.size()), ending);

    const auto& steps = builtinStyles()[22].bass.steps;
    // With 32 steps, indices 30 and 31 are the two steps spelled out in ending.
    ASSERT_EQ (steps.size(), 32u);
    ASSERT_EQ (steps[30].notes.size(), 1u);
    // The @ in front of the note sets anticipate; its two backslashes add up to -2 semitones, and
    // the single one of the last step gives -1.
    EXPECT_TRUE (steps[30].anticipate);
    EXPECT_EQ (steps[30].notes[0].semitones, -2);
    ASSERT_EQ (steps[31].notes.size(), 1u);
    EXPECT_EQ (steps[31].notes[0].semitones, -1);
}

TEST (BuiltinStyles, ModulationVolumes)
{
    const auto& styles = builtinStyles();
    // Mod 1 and Mod 2 share their volumes and differ in step length, 0.25 against 0.125.
    EXPECT_EQ (styles[53].chords.volumes, (std::vector<float> { 1.0f, 0.5f }));
    EXPECT_EQ (styles[54].chords.volumes, (std::vector<float> { 1.0f, 0.5f }));
    EXPECT_EQ (styles[55].chords.volumes, (std::vector<float> { 0.5f, 0.0f, 1.0f, 0.0f }));
    // The bass gets the same four volumes as the chords, one for each step.
    EXPECT_EQ (styles[55].bass.volumes, (std::vector<float> { 0.5f, 0.0f, 1.0f, 0.0f }));
}

//==============================================================================
TEST (StyleChoice, RawValuesAreTruncatedAndHeld)
{
    struct Case
    {
        float value;
        int row;
    };
    // The fraction is dropped and the result held between 0 and 61, so 9.9 gives 9 and 62.0 gives
    // 61. The huge and infinite values and NaN are here because converting a float that does not
    // fit an int is undefined in C++, so they need handling before the conversion; NaN has to give
    // row 0.
    const Case cases[] = {
        { 9.9f, 9 },
        { 9.0f, 9 },
        { -0.5f, 0 },
        { -3.0f, 0 },
        { 100.0f, 61 },
        { 61.0f, 61 },
        { 61.99f, 61 },
        { 62.0f, 61 },
        { 0.0f, 0 },
        { 0.999f, 0 },
        { 1e30f, 61 },
        { -1e30f, 0 },
        { std::numeric_limits<float>::infinity(), 61 },
        { -std::numeric_limits<float>::infinity(), 0 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (theory::styleIndex (c.value), c.row) << c.value;
        // Compares addresses, so currentStyle has to return the table's own entry and not an equal
        // copy.
        EXPECT_EQ (&theory::currentStyle (c.value, nullptr), &builtinStyles()[(size_t) c.row]) << c.value;
    }
    EXPECT_EQ (theory::currentStyle (9.9f, nullptr).name, "Dance 1");
    EXPECT_EQ (theory::currentStyle (100.0f, nullptr).name, "House Piano");
}

TEST (StyleChoice, UserStyleWinsWhileInUse)
{
    Style user;
    user.name = "Mine"; // no steps at all: still the style in effect
    // The user style has to win for each value, also for -5.0, which lies outside the table.
    for (float value : { 0.0f, 9.0f, 61.0f, -5.0f })
        EXPECT_EQ (&theory::currentStyle (value, &user), &user);
    // With a null pointer the value selects a built-in style again.
    EXPECT_EQ (&theory::currentStyle (12.0f, nullptr), &builtinStyles()[12]);
}

//==============================================================================
TEST (StyleTables, InitBuildsEveryTableOnceAndLookupsAfterwardsBuildNothing)
{
    theory::initStyleTables();
    // Taken after the first call and compared again at the end, so a rebuild by any call in
    // between would show.
    const int builds = theory::styleTableBuildCount();
    EXPECT_EQ (builds, 2); // the style list and the figure lists, once each

    // A second call has to find the tables in place and build nothing.
    theory::initStyleTables();
    // Runs past both ends of the 62 styles and the 36 figures, so held indices are covered too.
    // The bars and beats below reach each of the three metre lists: a beat of 1.5 or 2.0 selects
    // "6/8", and with 1.0 a bar of 2.0 selects "3/4" and 4.0 selects "4/4".
    for (int i = -2; i < 70; ++i)
    {
        theory::currentStyle ((float) i, nullptr);
        theory::styleIndex ((float) i);
        for (double bar : { 2.0, 3.0, 3.5, 4.0, 5.0, 6.0 })
            for (double beat : { 0.5, 1.0, 1.5, 2.0 })
                theory::rhythmForMeter (i, bar, beat);
    }
    theory::builtinStyles();
    theory::rhythmFigures();
    EXPECT_EQ (theory::styleTableBuildCount(), builds);
}

TEST (StyleTables, ConcurrentFirstCallersShareOneBuild)
{
    constexpr int threads = 8;
    // Each thread has two slots of its own, and the vector gets its full size before the threads
    // start. It never reallocates while they write, so no lock is needed.
    std::vector<const void*> seen (threads * 2, nullptr);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back ([t, &seen]
                           {
            // Even threads call the init function first and odd ones go straight to the lookups,
            // so both ways in compete for the first build.
            if (t % 2 == 0)
                theory::initStyleTables();
            seen[(size_t) t * 2] = &theory::builtinStyles();
            seen[(size_t) t * 2 + 1] = &theory::rhythmForMeter (7, 4.0, 1.0); });
    // Joining makes the writes of the threads visible here, so seen must not be read earlier.
    for (auto& th : pool)
        th.join();

    // Starts at 1 because the slots of thread 0 are the reference. A table built twice would give
    // some thread another address.
    for (int t = 1; t < threads; ++t)
    {
        EXPECT_EQ (seen[(size_t) t * 2], seen[0]);
        EXPECT_EQ (seen[(size_t) t * 2 + 1], seen[1]);
    }
    // Still one build for the styles and one for the figure lists, however many threads asked at
    // once.
    EXPECT_EQ (theory::styleTableBuildCount(), 2);
}

} // namespace
} // namespace stylestest
