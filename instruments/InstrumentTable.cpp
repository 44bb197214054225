/*
 * Lists the instruments as constant rows and hands them out as one shared vector. Each row joins a
 * display name with a sample prefix, or null where there is none, and with the figures for that
 * instrument. The rows are compiled in; the first call to buildInstrumentTable copies them into
 * the vector, and later calls return that same vector. A row's position is its number, as the
 * comments at the row ends show, so the order of the rows matters as much as their contents.
 */
#include "instruments/InstrumentTable.h"

namespace synth
{
namespace
{
// Flags for the loops column, kept as 32-bit integers like the table's other whole numbers. In the
// rows below, only instruments with a sample prefix loop. Rows of categories 8 and 9 carry a patch
// number and the others have -1. Patch numbers count within a category, so patch 0 appears in both
// row 24 and row 32. Rows without a prefix all share the same low note 24, 25 notes, one layer and
// level 1.
constexpr int32_t no = 0;
// A new row belongs at the end: placed before row 32, it would turn 32 into 33 and shift
// everything after it. The assertion below the rows compares their count with instrumentCount, so
// adding or removing one without changing that constant stops the build. It cannot notice two rows
// that have changed places.
constexpr int32_t yes = 1;

// clang-format off
constexpr InstrumentDef instrumentRows[] = {
//    name                       sample prefix            cat loops release low notes layers level patch
    { "Рояль",                   "salamander",            0, no,  0.4f,  21, 30, 3, 1.0f,  -1 }, // 0
    { "Пианино (яркое)",         "bright_acoustic_piano", 0, no,  0.35f, 24, 25, 1, 1.0f,  -1 }, // 1
    { "Электропиано",            "electric_piano_1",      1, no,  0.45f, 24, 25, 1, 1.0f,  -1 }, // 2
    { "Rhodes",                  "rhodes2",               1, no,  0.35f, 24, 25, 3, 1.5f,  -1 }, // 3
    { "Wurlitzer",               nullptr,                 7, no,  0.3f,  24, 25, 1, 1.0f,  -1 }, // 4
    { "Гитара (нейлон)",         "guitar_nylon",          5, no,  0.4f,  24, 25, 1, 1.0f,  -1 }, // 5
    { "Гитара (сталь)",          "guitar_archtop",        5, no,  0.4f,  24, 25, 3, 1.0f,  -1 }, // 6
    { "Струнные",                "strings_leg",           3, yes, 0.45f, 24, 25, 2, 1.0f,  -1 }, // 7
    { "Орган",                   "drawbar_organ",         4, yes, 0.08f, 24, 25, 1, 1.0f,  -1 }, // 8
    { "Аккордеон",               "accordion_hn",          4, yes, 0.12f, 24, 25, 1, 1.0f,  -1 }, // 9
    { "Флейта",                  "flute",                 6, yes, 0.15f, 24, 25, 1, 1.0f,  -1 }, // 10
    { "Вибрафон",                "vibraphone",            1, no,  0.9f,  24, 25, 1, 1.0f,  -1 }, // 11
    { "Маримба",                 "marimba",               5, no,  0.3f,  24, 25, 1, 1.0f,  -1 }, // 12
    { "Арфа",                    "orchestral_harp",       5, no,  0.9f,  24, 25, 1, 1.0f,  -1 }, // 13
    { "Хор",                     "choir_aahs",            2, yes, 0.5f,  24, 25, 1, 1.0f,  -1 }, // 14
    { "Тёплый пэд",              "pad_2_warm",            2, yes, 0.9f,  24, 25, 1, 1.0f,  -1 }, // 15
    { "Контрабас: пиццикато",    "dbass_pizz",            5, no,  0.2f,  24, 19, 3, 1.0f,  -1 }, // 16
    { "Синт: пиано",             nullptr,                 0, no,  0.3f,  24, 25, 1, 1.0f,  -1 }, // 17
    { "Синт: электропиано",      nullptr,                 1, no,  0.35f, 24, 25, 1, 1.0f,  -1 }, // 18
    { "Синт: пэд",               nullptr,                 2, no,  1.3f,  24, 25, 1, 1.0f,  -1 }, // 19
    { "Синт: струнные",          nullptr,                 3, no,  0.5f,  24, 25, 1, 1.0f,  -1 }, // 20
    { "Синт: орган",             nullptr,                 4, no,  0.07f, 24, 25, 1, 1.0f,  -1 }, // 21
    { "Синт: щипок",             nullptr,                 5, no,  0.15f, 24, 25, 1, 1.0f,  -1 }, // 22
    { "Синт: лид",               nullptr,                 6, no,  0.16f, 24, 25, 1, 1.0f,  -1 }, // 23
    { "Винтаж: Juno-пэд",        nullptr,                 8, no,  1.3f,  24, 25, 1, 1.0f,   0 }, // 24
    { "Винтаж: струнные Solina", nullptr,                 8, no,  0.7f,  24, 25, 1, 1.0f,   1 }, // 25
    { "Винтаж: пэд CS-80",       nullptr,                 8, no,  1.8f,  24, 25, 1, 1.0f,  13 }, // 26
    { "Винтаж: медь Prophet",    nullptr,                 8, no,  0.3f,  24, 25, 1, 1.0f,   2 }, // 27
    { "Винтаж: Jump-медь OB",    nullptr,                 8, no,  0.25f, 24, 25, 1, 1.0f,   3 }, // 28
    { "Винтаж: бас Moog",        nullptr,                 8, no,  0.12f, 24, 25, 1, 1.0f,   4 }, // 29
    { "Винтаж: кислотный 303",   nullptr,                 8, no,  0.08f, 24, 25, 1, 1.0f,   5 }, // 30
    { "Винтаж: саб-бас 808",     nullptr,                 8, no,  0.25f, 24, 25, 1, 1.0f,  10 }, // 31
    { "Винтаж: DX-электропиано", nullptr,                 9, no,  0.35f, 24, 25, 1, 1.0f,   0 }, // 32
    { "Винтаж: DX-колокола",     nullptr,                 9, no,  1.2f,  24, 25, 1, 1.0f,   1 }, // 33
    { "Винтаж: хаус-орган M1",   nullptr,                 9, no,  0.09f, 24, 25, 1, 1.0f,   2 }, // 34
    { "Винтаж: рейв-стаб",       nullptr,                 8, no,  0.15f, 24, 25, 1, 1.0f,  11 }, // 35
    { "Винтаж: суперсо JP-8000", nullptr,                 8, no,  0.45f, 24, 25, 1, 1.0f,   6 }, // 36
    { "Винтаж: Hoover",          nullptr,                 8, no,  0.3f,  24, 25, 1, 1.0f,   7 }, // 37
    { "Винтаж: лид Minimoog",    nullptr,                 8, no,  0.18f, 24, 25, 1, 1.0f,   8 }, // 38
    { "Винтаж: 8-бит",           nullptr,                 8, no,  0.06f, 24, 25, 1, 1.0f,   9 }, // 39
    { "Винтаж: свип Oxygène",    nullptr,                 8, no,  1.6f,  24, 25, 1, 1.0f,  12 }, // 40
    { "Струнные: пиццикато",     "strings_pizz",          5, no,  0.25f, 24, 25, 2, 1.0f,  -1 }, // 41
    { "Струнные: стаккато",      "strings_spic",          5, no,  0.15f, 24, 25, 2, 1.0f,  -1 }, // 42
    { "Струнные: тремоло",       "strings_trem",          3, yes, 0.35f, 24, 25, 2, 1.0f,  -1 }, // 43
    { "Скрипка соло",            "violin_solo",           3, yes, 0.35f, 54, 15, 2, 1.0f,  -1 }, // 44
    { "Виолончели",              "cello_leg",             3, yes, 0.4f,  30, 19, 2, 1.0f,  -1 }, // 45
    { "Контрабас: смычок",       "dbass_arco",            3, yes, 0.3f,  24, 19, 3, 1.0f,  -1 }, // 46
    { "Электрогитара: чистая",   "eguitar_clean",         5, no,  0.35f, 24, 25, 1, 1.0f,  -1 }, // 47
    { "Электрогитара: джаз",     "eguitar_jazz",          5, no,  0.35f, 24, 25, 1, 1.0f,  -1 }, // 48
    { "Электрогитара: перегруз", "eguitar_drive",         5, no,  0.25f, 24, 25, 2, 0.8f,  -1 }, // 49
    { "Аккордеон: мюзет",        "accordion",             4, yes, 0.12f, 24, 25, 1, 1.0f,  -1 }, // 50
    { "Челеста",                 "celesta",               1, no,  0.5f,  24, 25, 2, 1.0f,  -1 }, // 51
    { "Гусли",                   "gusli",                 5, no,  1.2f,  24, 25, 2, 1.0f,  -1 }, // 52
    { "Балалайка",               "balalaika",             5, no,  0.25f, 24, 25, 2, 1.0f,  -1 }, // 53
    { "Щипковое тремоло",        "balalaika_trem",        5, yes, 0.2f,  24, 25, 2, 1.0f,  -1 }, // 54
    { "Органный бас",            "organbass",             4, yes, 0.1f,  24, 25, 1, 0.75f, -1 }, // 55
    { "Труба",                   "brass_trumpet",         3, yes, 0.25f, 52, 12, 2, 0.9f,  -1 }, // 56
    { "Труба с сурдиной",        "brass_trumpet_mute",    3, yes, 0.22f, 57, 9,  2, 1.0f,  -1 }, // 57
    { "Валторна",                "brass_horn",            3, yes, 0.35f, 32, 16, 2, 0.62f, -1 }, // 58
    { "Тромбон",                 "brass_trombone",        3, yes, 0.3f,  33, 12, 2, 0.95f, -1 }, // 59
    { "Туба",                    "brass_tuba",            3, yes, 0.3f,  28, 13, 2, 1.0f,  -1 }, // 60
    { "Альт-саксофон",           "sax_alto",              3, yes, 0.25f, 48, 12, 2, 1.0f,  -1 }, // 61
};
// clang-format on

static_assert (sizeof (instrumentRows) / sizeof (instrumentRows[0]) == instrumentCount);
} // namespace

// Gives access to the whole table by reference, so callers share one copy and need not free
// anything. The rows are constants fixed at compile time, so this also works when called while
// other static objects are still being set up. Callers get a const vector and cannot add, remove
// or change rows through it.
const std::vector<InstrumentDef>& buildInstrumentTable()
{
    // A local static is initialised once, on the first call, and C++ makes other threads that
    // arrive meanwhile wait until it is complete. Nothing changes the vector afterwards, so its
    // elements do not move, and a reference to a row stays valid until the statics are destroyed
    // at program exit.
    static const std::vector<InstrumentDef> table (std::begin (instrumentRows), std::end (instrumentRows));
    // Returned by reference: a caller that stores the result in a plain vector instead makes its
    // own copy of all the rows.
    return table;
}

} // namespace synth
