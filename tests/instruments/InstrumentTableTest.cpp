/*
 * Checks the table returned by buildInstrumentTable in two ways: selected rows against literal
 * definitions, and rules applied across all rows. Rows are identified by their position, so
 * inserting or moving one changes what the expected indices here refer to. The rules tie fields
 * together: a missing sample prefix marks a synthesised row, the category decides the allowed
 * patch numbers, and the zones of a sampled row must fit the MIDI note range. The last test checks
 * that concurrent callers get one shared table.
 */
#include "instruments/InstrumentTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

namespace instrumenttabletest
{
namespace
{
using synth::buildInstrumentTable;
using synth::InstrumentDef;

struct RowCase
{
    int index;
    InstrumentDef expected;
};

// Rows picked at the edges of the table and at every unusual value (zones, layers, level, patch).
const RowCase rowCases[] = {
    { 0, { "Рояль", "salamander", 0, 0, 0.4f, 21, 30, 3, 1.0f, -1 } },
    { 3, { "Rhodes", "rhodes2", 1, 0, 0.35f, 24, 25, 3, 1.5f, -1 } },
    { 4, { "Wurlitzer", nullptr, 7, 0, 0.3f, 24, 25, 1, 1.0f, -1 } },
    { 15, { "Тёплый пэд", "pad_2_warm", 2, 1, 0.9f, 24, 25, 1, 1.0f, -1 } },
    { 16, { "Контрабас: пиццикато", "dbass_pizz", 5, 0, 0.2f, 24, 19, 3, 1.0f, -1 } },
    { 26, { "Винтаж: пэд CS-80", nullptr, 8, 0, 1.8f, 24, 25, 1, 1.0f, 13 } },
    { 34, { "Винтаж: хаус-орган M1", nullptr, 9, 0, 0.09f, 24, 25, 1, 1.0f, 2 } },
    { 40, { "Винтаж: свип Oxygène", nullptr, 8, 0, 1.6f, 24, 25, 1, 1.0f, 12 } },
    { 44, { "Скрипка соло", "violin_solo", 3, 1, 0.35f, 54, 15, 2, 1.0f, -1 } },
    { 49, { "Электрогитара: перегруз", "eguitar_drive", 5, 0, 0.25f, 24, 25, 2, 0.8f, -1 } },
    { 55, { "Органный бас", "organbass", 4, 1, 0.1f, 24, 25, 1, 0.75f, -1 } },
    { 57, { "Труба с сурдиной", "brass_trumpet_mute", 3, 1, 0.22f, 57, 9, 2, 1.0f, -1 } },
    { 58, { "Валторна", "brass_horn", 3, 1, 0.35f, 32, 16, 2, 0.62f, -1 } },
    { 61, { "Альт-саксофон", "sax_alto", 3, 1, 0.25f, 48, 12, 2, 1.0f, -1 } },
};

// Turns a C string into one that compares by content. EXPECT_EQ on two char pointers would compare
// addresses, and building a std::string from null is undefined, so rows without samples become
// "(none)" on both sides.
std::string text (const char* s)
{
    return s == nullptr ? std::string ("(none)") : std::string (s);
}

TEST (InstrumentTable, RowsMatchTheirDefinition)
{
    const auto& table = buildInstrumentTable();
    // Fatal on purpose: the loop below indexes up to row 61 without a bounds check.
    ASSERT_EQ (table.size(), 62u);

    for (const auto& c : rowCases)
    {
        SCOPED_TRACE ("row " + std::to_string (c.index));
        const auto& row = table[(size_t) c.index];
        EXPECT_EQ (text (row.name), text (c.expected.name));
        EXPECT_EQ (text (row.samplePrefix), text (c.expected.samplePrefix));
        EXPECT_EQ (row.category, c.expected.category);
        EXPECT_EQ (row.loops, c.expected.loops);
        // Exact float comparison works because both sides come from the same literal; a computed
        // value in the table could miss by a rounding step.
        EXPECT_EQ (row.releaseSeconds, c.expected.releaseSeconds);
        EXPECT_EQ (row.lowestNote, c.expected.lowestNote);
        EXPECT_EQ (row.noteCount, c.expected.noteCount);
        EXPECT_EQ (row.layers, c.expected.layers);
        EXPECT_EQ (row.level, c.expected.level);
        EXPECT_EQ (row.patch, c.expected.patch);
    }
}

TEST (InstrumentTable, SynthesisedOnlyRowsAreWurlitzerAndTheSynthBlock)
{
    const auto& table = buildInstrumentTable();
    int sampled = 0;

    for (size_t i = 0; i < table.size(); ++i)
    {
        // Row 4 plus rows 17 to 40 makes 1 + 24 = 25 rows without samples, which leaves 62 - 25 =
        // 37 sampled ones.
        const bool synthOnly = i == 4 || (i >= 17 && i <= 40);
        EXPECT_EQ (table[i].samplePrefix == nullptr, synthOnly) << "row " << i;
        sampled += table[i].samplePrefix != nullptr ? 1 : 0;
    }

    EXPECT_EQ (sampled, 37);
}

TEST (InstrumentTable, SampledRowsHaveDistinctPrefixesAndZonesInsideTheKeyboard)
{
    std::set<std::string> prefixes;

    for (const auto& row : buildInstrumentTable())
    {
        if (row.samplePrefix == nullptr)
            continue;

        SCOPED_TRACE (row.samplePrefix);
        // insert reports false in second when the prefix is already in the set, so a duplicate
        // fails at its second row.
        EXPECT_TRUE (prefixes.insert (row.samplePrefix).second) << "two rows would share their samples";
        EXPECT_GE (row.layers, 1);
        EXPECT_LE (row.layers, synth::maxLayers);
        EXPECT_LE (row.noteCount, synth::maxZones);
        // The highest zone's note, not the number of zones, must stay within MIDI's 127. Row 57
        // starts at 57 with 9 zones, so its last one is 57 + 3 * 8 = 81.
        EXPECT_LE (row.lowestNote + synth::zoneSpacing * (row.noteCount - 1), 127);
    }

    const auto& piano = buildInstrumentTable()[0];
    // 21 + 3 * 29 = 108: thirty zones, three semitones apart, reach from the lowest to the highest
    // key of an 88-key piano.
    EXPECT_EQ (piano.lowestNote + synth::zoneSpacing * (piano.noteCount - 1), 108);
}

TEST (InstrumentTable, PatchesBelongToTheirCategory)
{
    for (const auto& row : buildInstrumentTable())
    {
        SCOPED_TRACE (row.name);

        if (row.category == (int) synth::Category::vintage)
        {
            EXPECT_GE (row.patch, 0);
            EXPECT_LE (row.patch, 13);
        }
        else if (row.category == (int) synth::Category::fm)
        {
            EXPECT_GE (row.patch, 0);
            EXPECT_LE (row.patch, 2);
        }
        else
        {
            // Outside the two patch categories -1 stands for no patch, since 0 is a valid patch
            // number.
            EXPECT_EQ (row.patch, -1);
        }
    }
}

TEST (InstrumentTable, NamesAreUniqueTranslationKeys)
{
    std::set<std::string> names;

    for (const auto& row : buildInstrumentTable())
        EXPECT_TRUE (names.insert (row.name).second) << row.name;
}

TEST (InstrumentTable, EveryThreadSeesTheSameTable)
{
    // Each thread writes only its own slot, so the array needs no lock; the joins below make the
    // writes visible before they are read.
    const std::vector<InstrumentDef>* seen[4] {};
    std::thread threads[4];

    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread ([&seen, i]
                                  { seen[i] = &buildInstrumentTable(); });

    for (auto& t : threads)
        t.join();

    // Comparing addresses rather than contents shows that no thread built a table of its own.
    for (auto* table : seen)
        EXPECT_EQ (table, &buildInstrumentTable());
}

} // namespace
} // namespace instrumenttabletest
