/*
 * Checks the menus of a chord chain from both ends: the menu model built for a context, and the
 * edit that choosing an item id makes. Tests build a small chain and wrap a slot or a group of
 * slots in a context. They then read the model through sub, itemIds and outline, or hand an id to
 * an apply function and inspect the slots. The ids tie both ends together, many being a base plus
 * a value, so the same numbers recur in the menu expectations and in the edit table. Titles are
 * matched by their Russian text, so the fixture fixes the language first.
 */
#include "tests/i18n/LanguageGuard.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/ui/chain/ChainTestHelpers.h"
#include "ui/chain/ChainMenus.h"
#include "ui/palettes/ChordLabels.h"

#include <gtest/gtest.h>

namespace chainmenustest
{
using namespace chords;
using testsupport::chainOf;
using testsupport::chromaticSlot;
using testsupport::degreeSlot;
using testsupport::restSlot;
using testsupport::withKeyChange;

namespace
{
// Cyrillic literals must be decoded as UTF-8 here, because the plain const char* constructor of
// juce::String expects ASCII. Chord names such as "F" are ASCII and are compared without it.
juce::String ru (const char* text) { return juce::String::fromUTF8 (text); }

const Metre fourFour = metreInEffect (1, 4, 4);

// Defaults to C major in 4/4. A non-zero timeSig picks the metre by itself, as the MetreRule rows
// with 0, 0 show, so the 4, 4 passed below would count only for timeSig 0.
SlotMenuContext contextFor (const theory::Progression& chain, int slot, int key = 0, int mode = 0, int timeSig = 1)
{
    return makeSlotMenuContext (chain, slot, key, mode, metreInEffect (timeSig, 4, 4), false, true);
}

// Finds an entry by its exact Russian title. ASSERT_NE cannot be used in a function that returns a
// value, so a missing title is recorded as a failure and the caller carries on with a default
// entry instead of a null pointer.
const MenuEntry& sub (const MenuModel& menu, const char* title)
{
    const auto* e = findMenuEntry (menu, ru (title));
    EXPECT_NE (e, nullptr) << title;
    // Static, so that the returned reference outlives the call.
    static const MenuEntry none;
    return e != nullptr ? *e : none;
}

// Looks at one level only and skips headers, separators and submenus, so a list that opens with a
// header still compares as plain ids.
std::vector<int> itemIds (const std::vector<MenuEntry>& entries)
{
    std::vector<int> ids;
    for (const auto& e : entries)
        if (e.kind == MenuEntry::Kind::item)
            ids.push_back (e.id);
    return ids;
}

// The top level as a readable list: item ids, "sub:" titles, "hdr" and "sep".
std::vector<std::string> outline (const MenuModel& menu)
{
    std::vector<std::string> out;
    for (const auto& e : menu)
        switch (e.kind)
        {
            case MenuEntry::Kind::item: out.push_back (std::to_string (e.id)); break;
            case MenuEntry::Kind::header: out.push_back ("hdr"); break;
            case MenuEntry::Kind::separator: out.push_back ("sep"); break;
            // toStdString gives UTF-8 bytes, so the expected outlines can hold plain Russian
            // literals without ru.
            case MenuEntry::Kind::submenu: out.push_back ("sub:" + e.text.toStdString()); break;
        }
    return out;
}

// Language 0 is the one whose texts are Russian, as the LengthText rows show. The guard member is
// constructed before SetUp changes the override, and it must stay declared here to span the whole
// test.
class ChainMenus : public ::testing::Test
{
protected:
    testsupport::LanguageGuard languages;
    void SetUp() override { i18n::languageOverride = 0; }
};
} // namespace

//==============================================================================
struct MetreCase
{
    const char* name;
    int timeSig, numerator, denominator;
    int beatsPerBar;
    double quarters;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failing case would be printed as raw bytes.
inline void PrintTo (const MetreCase& c, std::ostream* os) { *os << c.name; }

class MetreRule : public ::testing::TestWithParam<MetreCase>
{
};

// Beats and bar length are checked apart because they differ in compound metres: 6/8 has 2 beats
// but 3 quarters.
TEST_P (MetreRule, GivesBeatsAndBarLength)
{
    const auto& c = GetParam();
    const auto m = metreInEffect (c.timeSig, c.numerator, c.denominator);
    EXPECT_EQ (m.beatsPerBar, c.beatsPerBar);
    EXPECT_DOUBLE_EQ (m.quartersPerBar, c.quarters);
}

INSTANTIATE_TEST_SUITE_P (Metres, MetreRule,
                          ::testing::Values (MetreCase { "FourFour", 1, 0, 0, 4, 4 }, MetreCase { "ThreeFour", 2, 0, 0, 3, 3 },
                                             MetreCase { "SixEight", 5, 0, 0, 2, 3 }, MetreCase { "TwelveEight", 6, 0, 0, 4, 6 },
                                             MetreCase { "BeyondTableTakesLastRow", 9, 0, 0, 4, 6 },
                                             MetreCase { "HostSevenEight", 0, 7, 8, 7, 3.5 },
                                             MetreCase { "HostNineEightCompound", 0, 9, 8, 3, 4.5 },
                                             MetreCase { "HostZeroDenominator", 0, 3, 0, 4, 4 },
                                             MetreCase { "HostOneSixteen", 0, 1, 16, 1, 0.25 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

//==============================================================================
struct LengthCase
{
    const char* name;
    double bars;
    int beatsPerBar;
    int language;
    const char* expected;
};

inline void PrintTo (const LengthCase& c, std::ostream* os) { *os << c.name; }

class LengthText : public ::testing::TestWithParam<LengthCase>
{
protected:
    testsupport::LanguageGuard languages;
};

TEST_P (LengthText, ReadsAsOnTheCard)
{
    const auto& c = GetParam();
    // lengthText takes no language argument, so the override has to be set before the call.
    i18n::languageOverride = c.language;
    EXPECT_EQ (lengthText (c.bars, c.beatsPerBar), ru (c.expected));
}

// Whole bars read as bars and the fractions here as beats, that is bars * beatsPerBar: 0.625 * 8 =
// 5 beats, and a third of four beats is 1.33. The Russian rows cover the three plural forms. 11
// and 12 take the same form as 5, although 21 and 22 follow 1 and 2, so the last digit alone
// cannot decide.
INSTANTIATE_TEST_SUITE_P (Lengths, LengthText,
                          ::testing::Values (LengthCase { "OneBar", 1, 4, 0, "1 такт" }, LengthCase { "TwoBars", 2, 4, 0, "2 такта" },
                                             LengthCase { "FiveBars", 5, 4, 0, "5 тактов" }, LengthCase { "ElevenBars", 11, 4, 0, "11 тактов" },
                                             LengthCase { "TwelveBars", 12, 4, 0, "12 тактов" }, LengthCase { "TwentyOneBars", 21, 4, 0, "21 такт" },
                                             LengthCase { "TwentyTwoBars", 22, 4, 0, "22 такта" }, LengthCase { "HalfBarIsTwoBeats", 0.5, 4, 0, "2 доли" },
                                             LengthCase { "QuarterBarIsOneBeat", 0.25, 4, 0, "1 доля" },
                                             LengthCase { "FiveBeatsOfEight", 0.625, 8, 0, "5 долей" },
                                             LengthCase { "ThirdOfBar", 1.0 / 3.0, 4, 0, "1.33 доли" },
                                             LengthCase { "EnglishOneBar", 1, 4, 1, "1 bar" },
                                             LengthCase { "EnglishFiveBars", 5, 4, 1, "5 bars" },
                                             LengthCase { "EnglishTwoBeats", 0.5, 4, 1, "2 beats" },
                                             LengthCase { "EnglishOneBeat", 0.25, 4, 1, "1 beat" }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

//==============================================================================
TEST_F (ChainMenus, SlotMenuOfAChordFollowsTheOrderAndIds)
{
    // C, F and G in C major, so slot 1 is the F whose name heads the menu.
    const auto chain = chainOf ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) });
    const auto menu = slotMenu (contextFor (chain, 1));
    const std::vector<std::string> expected { "hdr",
                                              "sub:Тип аккорда",
                                              "sub:Ступень",
                                              "sub:Обращение",
                                              "sub:Бас (слэш-аккорд)",
                                              "sub:Длительность",
                                              "506",
                                              "507",
                                              "sep",
                                              "sub:Тональность отсюда",
                                              "sub:Отклонение в этот аккорд",
                                              "sub:Подъём отсюда",
                                              "1500",
                                              "sep",
                                              "501",
                                              "502",
                                              "503",
                                              "504" };
    EXPECT_EQ (outline (menu), expected);
    EXPECT_EQ (menu[0].text, "F");
    EXPECT_EQ (itemIds (sub (menu, "Ступень").children), (std::vector<int> { 200, 201, 202, 203, 204, 205, 206 }));
    // Degree items are 200 plus the zero-based degree, so F, degree 3, ticks 203. The lookup also
    // reaches items inside submenus, which is why it can start from the whole menu.
    EXPECT_TRUE (findMenuItem (menu, 203)->ticked);
    // One item for no slash bass, id 600, plus twelve pitch classes from 601: 601 + 4 is E.
    EXPECT_EQ (itemIds (sub (menu, "Бас (слэш-аккорд)").children).size(), 13u);
    EXPECT_TRUE (findMenuItem (menu, 600)->ticked);
    EXPECT_EQ (findMenuItem (menu, 601 + 4)->text, "E");
}

TEST_F (ChainMenus, SlotMenuOfARestOffersNoChordItems)
{
    // The rest lasts 2 bars, so that its length tick is not on the one-bar item.
    const auto chain = chainOf ({ degreeSlot (0), restSlot (2) });
    const auto menu = slotMenu (contextFor (chain, 1));
    const std::vector<std::string> expected { "hdr", "sub:Длительность", "507", "sep", "sub:Тональность отсюда", "sub:Подъём отсюда",
                                              "1500", "sep", "501", "502", "503", "504" };
    EXPECT_EQ (outline (menu), expected);
    EXPECT_EQ (menu[0].text, ru ("Пауза"));
    EXPECT_TRUE (findMenuItem (menu, 407)->ticked); // "2 такта"
    // Scans the whole id range of the key targets and passes over ids the menu lacks. A rest has
    // no chord that could become the tonic, so no target may offer that.
    for (int id = 1000; id < 1108; ++id)
        if (const auto* e = findMenuItem (menu, id))
        {
            EXPECT_FALSE (e->text.contains (ru ("тоникой"))) << id;
        }
}

// The ten bar fractions and multiples, 400 to 409, do not depend on the metre. The beat items, 700
// + n, run up to two bars: 8 in 4/4, 6 in 3/4 and 4 in 6/8, which has two beats to the bar.
TEST_F (ChainMenus, LengthSubMenuFollowsTheMetre)
{
    struct Case
    {
        int timeSig;
        double bars;
        int lastBeat;
        int tickedBeat;
    };
    // The ticked beat is bars * beatsPerBar: 0.5 * 4 = 2, 0.5 * 2 = 1 and 1.0 * 3 = 3.
    for (const auto& c : { Case { 1, 0.5, 8, 2 }, Case { 5, 0.5, 4, 1 }, Case { 2, 1.0, 6, 3 } })
    {
        const auto chain = chainOf ({ degreeSlot (0, 0, c.bars) });
        const auto menu = slotMenu (contextFor (chain, 0, 0, 0, c.timeSig));
        const auto& lengths = sub (menu, "Длительность").children;
        std::vector<int> expected { 400, 401, 402, 403, 404, 405, 406, 407, 408, 409 };
        for (int n = 1; n <= c.lastBeat; ++n)
            expected.push_back (700 + n);
        EXPECT_EQ (itemIds (lengths), expected) << "timeSig " << c.timeSig;
        // itemIds leaves the header out, so it needs a check of its own.
        EXPECT_EQ (lengths.front().kind, MenuEntry::Kind::header);
        EXPECT_TRUE (findMenuItem (menu, 700 + c.tickedBeat)->ticked) << "timeSig " << c.timeSig;
    }
    EXPECT_EQ (findMenuItem (slotMenu (contextFor (chainOf ({ degreeSlot (0, 0, 0.5) }), 0)), 402)->text, ru ("1/2 такта"));
}

// A triad offers 3 positions, a seventh 4 and a ninth 5, but larger chords do not simply go on
// growing: the count follows the tones that are voiced, so quality 20 offers 4 and quality 21
// offers 5.
TEST_F (ChainMenus, InversionsFollowTheVoicedToneCount)
{
    struct Case
    {
        const char* name;
        theory::Slot slot;
        int inversions;
    };
    for (const auto& c : { Case { "eleven", chromaticSlot (0, 20), 4 }, Case { "minorEleven", chromaticSlot (0, 21), 5 },
                           Case { "minorThirteen", chromaticSlot (0, 24), 5 }, Case { "seventh", degreeSlot (4, 3), 4 },
                           Case { "ninth", degreeSlot (1, 4), 5 }, Case { "triad", degreeSlot (0), 3 } })
    {
        const auto menu = slotMenu (contextFor (chainOf ({ c.slot }), 0));
        const auto ids = itemIds (sub (menu, "Обращение").children);
        // Has to stop the test on a mismatch, since the lookups below dereference their result.
        // The smallest case, the triad, still has items 300 to 302.
        ASSERT_EQ ((int) ids.size(), c.inversions) << c.name;
        EXPECT_EQ (findMenuItem (menu, 300)->text, ru ("Основной вид"));
        EXPECT_EQ (findMenuItem (menu, 302)->text, ru ("2-е обращение"));
    }
}

TEST_F (ChainMenus, SusTypesAreGreyedWhereTheScaleLacksThem)
{
    struct Case
    {
        int degree;
        bool sus2, sus4;
    };
    // In C major: D E A and D G A fit; on E, E F B is no sus2 but E A B is a sus4; on F, F G C fits but F Bb C does not.
    for (const auto& c : { Case { 1, true, true }, Case { 2, false, true }, Case { 3, true, false } })
    {
        const auto menu = slotMenu (contextFor (chainOf ({ degreeSlot (c.degree) }), 0));
        // A type that does not fit stays in the menu and is only disabled, so the lookup still
        // finds it. Ids are 100 plus the type: 101 is sus2 and 102 is sus4.
        EXPECT_EQ (findMenuItem (menu, 101)->enabled, c.sus2) << "degree " << c.degree;
        EXPECT_EQ (findMenuItem (menu, 102)->enabled, c.sus4) << "degree " << c.degree;
        EXPECT_TRUE (findMenuItem (menu, 100)->ticked);
    }
}

// For a chromatic slot the ids from 100 up carry the quality instead of the scale-chord type, so
// quality 7 on root 2 ticks 107 and reads D7. Such a slot has no scale degree, hence no degree
// submenu.
TEST_F (ChainMenus, ChromaticSlotListsEveryQualityAndNoDegrees)
{
    const auto menu = slotMenu (contextFor (chainOf ({ chromaticSlot (2, 7) }), 0));
    EXPECT_EQ (itemIds (sub (menu, "Тип аккорда").children).size(), 27u);
    EXPECT_EQ (findMenuEntry (menu, ru ("Ступень")), nullptr);
    EXPECT_TRUE (findMenuItem (menu, 107)->ticked);
    EXPECT_EQ (findMenuItem (menu, 107)->text, "D7");
}

TEST_F (ChainMenus, KeyTargetsNameTheirKeysAndGreyTheKeyAlreadySet)
{
    const auto plain = slotMenu (contextFor (chainOf ({ degreeSlot (0), degreeSlot (4) }), 1));
    // Looked up by text because ids are shared: 1007 is also the G entry of the major list. A key
    // target's id is 1000 + 12 * mode + key, and the dominant of C is key 7 in mode 0.
    const auto* dominant = findMenuEntry (plain, ru ("В доминанту") + "  (G)");
    ASSERT_NE (dominant, nullptr);
    EXPECT_EQ (dominant->id, 1007);
    EXPECT_TRUE (dominant->enabled);
    // The item that removes a key change appears only once the slot carries one.
    EXPECT_EQ (findMenuItem (plain, 1200), nullptr);
    EXPECT_NE (findMenuEntry (plain, ru ("В параллельный минор") + "  (Am)"), nullptr);
    EXPECT_NE (findMenuEntry (plain, ru ("Сделать этот аккорд тоникой (мажор)") + "  (G)"), nullptr);

    auto changed = chainOf ({ degreeSlot (0), degreeSlot (4) });
    applySlotMenuChoice (changed, contextFor (changed, 1), 1007);
    EXPECT_EQ (changed.slots[1].keyTo, 7);
    EXPECT_EQ (changed.slots[1].degree, 0); // respelled: I of G
    const auto again = slotMenu (contextFor (changed, 1));
    // The key before the slot is still C: its dominant, G, is the key already set here.
    ASSERT_NE (findMenuEntry (again, ru ("В доминанту") + "  (G)"), nullptr);
    EXPECT_FALSE (findMenuEntry (again, ru ("В доминанту") + "  (G)")->enabled);
    // Twelve keys in one mode; only G, the key now set on the slot, may be ticked.
    const auto& major = sub (again, "Мажор (ионийский)").children;
    ASSERT_EQ (major.size(), 12u);
    for (const auto& e : major)
        EXPECT_EQ (e.ticked, e.id == 1007) << e.id;
    EXPECT_NE (findMenuEntry (again, ru ("Тональность отсюда") + juce::String::fromUTF8 ("  → G")), nullptr);
    ASSERT_NE (findMenuItem (again, 1200), nullptr);

    // From A minor the third target is the relative major.
    const auto minor = slotMenu (contextFor (chainOf ({ degreeSlot (0), degreeSlot (3) }), 1, 9, 1));
    EXPECT_NE (findMenuEntry (minor, ru ("В параллельный мажор") + "  (C)"), nullptr);
}

TEST_F (ChainMenus, TonicisationPreviewsNameTheirChordsAndGreyWithoutRoom)
{
    // The target is slot 2, G, and its dominant has the root 7 + 7 = 14, which is pitch class 2,
    // D.
    const auto menu = slotMenu (contextFor (chainOf ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) }), 2));
    const auto* dominant = findMenuItem (menu, 1400);
    ASSERT_NE (dominant, nullptr);
    EXPECT_EQ (dominant->text, ru ("Доминанта:   D7 → G"));
    EXPECT_TRUE (dominant->enabled);

    // A chain holds 32 slots at most and a ii-V adds two, so 31 slots lack the room and the whole
    // submenu is greyed. With 30 the chain ends up exactly full, and all four items must be
    // enabled.
    theory::Progression full;
    for (int i = 0; i < 31; ++i)
        full.slots[(size_t) full.count++] = degreeSlot (i % 7);
    const auto crowded = slotMenu (contextFor (full, 4));
    EXPECT_FALSE (sub (crowded, "Отклонение в этот аккорд").enabled);
    // Lowering count is enough to shorten the chain; the slot behind it keeps its contents but no
    // longer belongs to it.
    full.count = 30;
    const auto roomy = slotMenu (contextFor (full, 4));
    EXPECT_TRUE (sub (roomy, "Отклонение в этот аккорд").enabled);
    for (int id = 1400; id <= 1403; ++id)
        EXPECT_TRUE (findMenuItem (roomy, id)->enabled) << id;
}

TEST_F (ChainMenus, MoveAndDuplicateAreGreyedAtTheLimits)
{
    const auto chain = chainOf ({ degreeSlot (0), degreeSlot (3) });
    const auto first = slotMenu (contextFor (chain, 0));
    EXPECT_FALSE (findMenuItem (first, 501)->enabled);
    EXPECT_TRUE (findMenuItem (first, 502)->enabled);
    // A lift with a dominant shortens the slot before it, as the LiftWholeWithDominant row shows,
    // and slot 0 has no slot before it.
    EXPECT_FALSE (findMenuItem (first, 1311)->enabled);
    const auto last = slotMenu (contextFor (chain, 1));
    EXPECT_TRUE (findMenuItem (last, 501)->enabled);
    EXPECT_FALSE (findMenuItem (last, 502)->enabled);

    theory::Progression full;
    for (int i = 0; i < 32; ++i)
        full.slots[(size_t) full.count++] = degreeSlot (i % 7);
    // Duplicating needs a free slot, and all 32 are taken.
    EXPECT_FALSE (findMenuItem (slotMenu (contextFor (full, 3)), 503)->enabled);
    auto noListener = contextFor (chain, 0);
    // Without modulation the item stays in the menu but is disabled.
    noListener.canModulate = false;
    EXPECT_FALSE (findMenuItem (slotMenu (noListener), 1500)->enabled);
}

//==============================================================================
// Each id's edit, on slot 2 of the chain C F G7 Am in C major.
struct SlotEditCase
{
    const char* name;
    int id;
    // The selection follows the chord when it moves or is pushed right, and is -1 after a delete.
    int selectedAfter;
    // True in the rows that change the type, degree, inversion or bass; lengths, moves, inserts
    // and key edits expect false.
    bool heard;
    // Receives the chain after the edit.
    std::function<void (const theory::Progression&)> check;
};

inline void PrintTo (const SlotEditCase& c, std::ostream* os) { *os << c.name; }

class SlotMenuEdit : public ::testing::TestWithParam<SlotEditCase>
{
};

TEST_P (SlotMenuEdit, ChangesTheChainAsItsIdSays)
{
    const auto& c = GetParam();
    // The four degrees all differ, so a moved or inserted slot can be told from its neighbours. F
    // lasts 2 bars so that the lift with a dominant has a bar to take from it.
    auto chain = chainOf ({ degreeSlot (0), degreeSlot (3, 0, 2.0), degreeSlot (4, 3), degreeSlot (5) });
    // The context names slot 2 and is built before the edit, as for a menu that is already open.
    const auto context = contextFor (chain, 2);
    const auto result = applySlotMenuChoice (chain, context, c.id);
    EXPECT_EQ (result.selectedSlot, c.selectedAfter);
    EXPECT_EQ (result.heard, c.heard);
    c.check (chain);
}

// Most ids are read as base plus value: 104 is type 4, 201 degree 1, 302 inversion 2, and 612 the
// bass 612 - 601 = 11. 703 means three beats, which is 3 / 4 = 0.75 of a 4/4 bar. A rest made from
// a chord resets its type but keeps its length.
INSTANTIATE_TEST_SUITE_P (
    Ids, SlotMenuEdit,
    ::testing::Values (
        SlotEditCase { "TypeNinth", 104, 2, true, [] (const auto& p)
                       { EXPECT_EQ (p.slots[2].type, 4); } },
        SlotEditCase { "DegreeTwo", 201, 2, true, [] (const auto& p)
                       { EXPECT_EQ (p.slots[2].degree, 1); } },
        SlotEditCase { "InversionTwo", 302, 2, true, [] (const auto& p)
                       { EXPECT_EQ (p.slots[2].inversion, 2); } },
        SlotEditCase { "LengthThirdBar", 401, 2, false, [] (const auto& p)
                       { EXPECT_DOUBLE_EQ (p.slots[2].bars, 1.0 / 3.0); } },
        SlotEditCase { "ThreeBeats", 703, 2, false, [] (const auto& p)
                       { EXPECT_DOUBLE_EQ (p.slots[2].bars, 0.75); } },
        SlotEditCase { "MoveLeft", 501, 1, false, [] (const auto& p)
                       { EXPECT_EQ (p.slots[1].degree, 4); EXPECT_EQ (p.slots[2].degree, 3); } },
        SlotEditCase { "MoveRight", 502, 3, false, [] (const auto& p)
                       { EXPECT_EQ (p.slots[3].degree, 4); EXPECT_EQ (p.slots[2].degree, 5); } },
        SlotEditCase { "Duplicate", 503, 3, false, [] (const auto& p)
                       { ASSERT_EQ (p.count, 5); EXPECT_TRUE (chaintest::sameSlot (p.slots[2], p.slots[3])); } },
        SlotEditCase { "Delete", 504, -1, false, [] (const auto& p)
                       { ASSERT_EQ (p.count, 3); EXPECT_EQ (p.slots[2].degree, 5); } },
        SlotEditCase { "MakeRest", 506, 2, false, [] (const auto& p)
                       { EXPECT_TRUE (p.slots[2].rest); EXPECT_EQ (p.slots[2].type, 0); EXPECT_EQ (p.slots[2].bars, 1.0); } },
        SlotEditCase { "InsertRest", 507, 3, false, [] (const auto& p)
                       { ASSERT_EQ (p.count, 5); EXPECT_TRUE (p.slots[3].rest); EXPECT_EQ (p.slots[3].bars, 1.0); EXPECT_EQ (p.slots[4].degree, 5); } },
        SlotEditCase { "NoSlashBass", 600, 2, true, [] (const auto& p)
                       { EXPECT_EQ (p.slots[2].bassSemi, -1); } },
        SlotEditCase { "BassOnB", 612, 2, true, [] (const auto& p)
                       { EXPECT_EQ (p.slots[2].bassSemi, 11); } },
        SlotEditCase { "KeyChangeToDDorian", 1000 + 12 * 2 + 2, 2, false,
                       [] (const auto& p)
                       {
                           // 1000 + 12 * 2 + 2 carries mode 2 and key 2. The chord after it has to
                           // be respelled: its old degree 5 would be B in D dorian, not A.
                           EXPECT_EQ (p.slots[2].keyTo, 2);
                           EXPECT_EQ (p.slots[2].keyMode, 2);
                           EXPECT_EQ (chaintest::soundAt (p, 3, 0, 0).root, 9); // still A minor
                       } },
        SlotEditCase { "LiftWhole", 1302, 2, false,
                       [] (const auto& p)
                       {
                           // The key rises by two semitones from C to D while the degree stays 4,
                           // so the root goes from 7 to 9.
                           EXPECT_EQ (p.slots[2].keyTo, 2);
                           EXPECT_EQ (p.slots[2].degree, 4); // not respelled: now A7
                           EXPECT_EQ (chaintest::soundAt (p, 2, 0, 0).root, 9);
                       } },
        SlotEditCase { "LiftWholeWithDominant", 1312, 3, false,
                       [] (const auto& p)
                       {
                           // The dominant of D, root 2 + 7 = 9, is inserted at slot 2. It takes
                           // one of the two bars of slot 1, and the lifted chord with its key
                           // change moves on to slot 3.
                           ASSERT_EQ (p.count, 5);
                           EXPECT_EQ (chaintest::soundAt (p, 2, 0, 0).root, 9); // A7 into D
                           EXPECT_DOUBLE_EQ (p.slots[1].bars, 1.0);
                           EXPECT_EQ (p.slots[3].keyTo, 2);
                       } },
        SlotEditCase { "TonicisationIiV", 1401, 2, false,
                       [] (const auto& p)
                       {
                           // Two chords go in before the target, whose root is 7: the ii at 7 + 2
                           // = 9 and the V at 7 + 7 = 14, pitch class 2. The target moves from
                           // slot 2 to slot 4.
                           ASSERT_EQ (p.count, 6);
                           EXPECT_EQ (chaintest::soundAt (p, 2, 0, 0).root, 9); // Am7
                           EXPECT_EQ (chaintest::soundAt (p, 3, 0, 0).root, 2); // D7, then the target G7
                           EXPECT_EQ (chaintest::soundAt (p, 4, 0, 0).root, 7);
                       } },
        SlotEditCase { "ModulateIsNoEdit", 1500, 2, false, [] (const auto& p)
                       { EXPECT_EQ (p.count, 4); } }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_F (ChainMenus, RestKeepsItsKeyChangeAndRemovingAKeyChangeKeepsTheSound)
{
    // D major from slot 1: the chords after it are written in D.
    auto chain = chainOf ({ degreeSlot (0), withKeyChange (degreeSlot (0), 2, 0), degreeSlot (4), degreeSlot (3) });
    // Taken before any edit: A and G, degrees 4 and 3 in D. Both edits below start from their own
    // copy of the chain and are measured against these.
    const auto sounds = std::vector<chaintest::Sound> { chaintest::soundAt (chain, 2, 0, 0), chaintest::soundAt (chain, 3, 0, 0) };

    auto rest = chain;
    applySlotMenuChoice (rest, contextFor (rest, 1), 506);
    EXPECT_TRUE (rest.slots[1].rest);
    // The slot must keep the key change although it falls silent, because the later degrees are
    // read in D; in C, degree 4 would sound G instead of A.
    EXPECT_EQ (rest.slots[1].keyTo, 2);
    EXPECT_EQ (chaintest::soundAt (rest, 2, 0, 0), sounds[0]);

    auto removed = chain;
    applySlotMenuChoice (removed, contextFor (removed, 1), 1200);
    // -1 stands for no key change. The later slots are now read in C, so they have to be rewritten
    // to sound as before.
    EXPECT_EQ (removed.slots[1].keyTo, -1);
    EXPECT_EQ (chaintest::soundAt (removed, 2, 0, 0), sounds[0]);
    EXPECT_EQ (chaintest::soundAt (removed, 3, 0, 0), sounds[1]);
    EXPECT_TRUE (removed.slots[2].chromatic); // A major is no scale chord of C
}

TEST_F (ChainMenus, AChoiceForASlotBeyondTheChainChangesNothing)
{
    auto chain = chainOf ({ degreeSlot (0), degreeSlot (3), degreeSlot (4) });
    // This context names slot 2 of a three-chord chain, while the chain it is applied to has only
    // slot 0.
    const auto context = contextFor (chain, 2);
    auto shorter = chainOf ({ degreeSlot (0) });
    const auto before = shorter;
    // One id from each of several kinds of edit. The chain is not reset between them, since each
    // has to leave it untouched.
    for (const int id : { 104, 201, 504, 506, 1007, 1302, 1400 })
    {
        applySlotMenuChoice (shorter, context, id);
        EXPECT_TRUE (chaintest::sameChain (shorter, before)) << id;
    }
}

//==============================================================================
TEST_F (ChainMenus, GroupMenuFollowsTheOrderAndIds)
{
    // The context holds the selected slots and the metre; no chain is needed to build this menu.
    GroupMenuContext context { { 1, 3, 4 }, fourFour };
    const auto menu = groupMenu (context);
    EXPECT_EQ (outline (menu), (std::vector<std::string> { "hdr", "sub:Длительность для всех", "sub:Тип для всех (аккорды лада)", "sep", "503", "506", "504", "505" }));
    EXPECT_EQ (menu[0].text, ru ("3 аккорд(а/ов) выбрано"));
    // A group offers only the five scale-chord types, with the same ids as in the slot menu.
    EXPECT_EQ (itemIds (sub (menu, "Тип для всех (аккорды лада)").children), (std::vector<int> { 100, 101, 102, 103, 104 }));
    const auto threeFour = groupMenu ({ { 0, 1 }, metreInEffect (2, 4, 4) });
    const auto lengths = itemIds (sub (threeFour, "Длительность для всех").children);
    EXPECT_EQ (lengths.back(), 706);
    // Ten bar lengths plus six beats, two bars of 3/4.
    EXPECT_EQ (lengths.size(), 16u);
}

struct DuplicateCase
{
    const char* name;
    int count;
    // The copies that fit into 32 slots, out of the three selected: 31 slots leave room for one
    // and 32 for none.
    int copies;
};

inline void PrintTo (const DuplicateCase& c, std::ostream* os) { *os << c.name; }

class GroupDuplicate : public ::testing::TestWithParam<DuplicateCase>
{
};

TEST_P (GroupDuplicate, CopiesFollowTheLastSelectedSlot)
{
    const auto& c = GetParam();
    theory::Progression chain;
    // Degrees repeat after seven slots, so each slot also gets its own length. Otherwise sameSlot
    // could take slot 8 for slot 1.
    for (int i = 0; i < c.count; ++i)
        chain.slots[(size_t) chain.count++] = degreeSlot (i % 7, 0, 1.0 + i * 0.25);
    const auto before = chain;
    GroupMenuContext context { { 1, 3, 4 }, fourFour };
    // For a duplicate the return value is the number of copies made, which may be less than the
    // selection.
    EXPECT_EQ (applyGroupMenuChoice (chain, context, 503, 0), c.copies);
    EXPECT_EQ (chain.count, c.count + c.copies);
    const int sources[] = { 1, 3, 4 };
    // The copies start at slot 5, right after the last selected slot, 4, and keep the order of the
    // selection. With room for only one, it is the copy of slot 1.
    for (int k = 0; k < c.copies; ++k)
        EXPECT_TRUE (chaintest::sameSlot (chain.slots[(size_t) 5 + k], before.slots[(size_t) sources[k]])) << k;
    if (c.copies > 0)
    {
        // The slot that used to follow the selection moves right by the number of copies: from 5
        // to 8, or to 6 when one fits.
        EXPECT_TRUE (chaintest::sameSlot (chain.slots[(size_t) 5 + c.copies], before.slots[5]));
    }
}

INSTANTIATE_TEST_SUITE_P (Counts, GroupDuplicate,
                          ::testing::Values (DuplicateCase { "SixSlots", 6, 3 }, DuplicateCase { "ThirtyOneSlots", 31, 1 },
                                             DuplicateCase { "FullChain", 32, 0 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_F (ChainMenus, GroupTypeAndRestEditsEverySelectedSlot)
{
    // Covers a plain chord, a chord without a sus4 in the scale, a chromatic chord and a chord
    // with a key change. The three edits below build on one another.
    auto chain = chainOf ({ degreeSlot (0), degreeSlot (6), chromaticSlot (2, 7), withKeyChange (degreeSlot (1), 2, 0) });
    GroupMenuContext context { { 0, 1, 2 }, fourFour };
    // The type is applied slot by slot and passes over those that cannot take it, so one misfit
    // does not block the rest.
    applyGroupMenuChoice (chain, context, 102, 0);
    EXPECT_EQ (chain.slots[0].type, 2); // C F G
    EXPECT_EQ (chain.slots[1].type, 0); // B E F is no sus4
    EXPECT_EQ (chain.slots[2].quality, 7);

    // Two beats of 3/4 are 2 / 3 of a bar. Slot 0 is not selected and must keep its 1.0.
    applyGroupMenuChoice (chain, { { 1, 3 }, metreInEffect (2, 4, 4) }, 702, 0);
    EXPECT_DOUBLE_EQ (chain.slots[1].bars, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ (chain.slots[3].bars, 2.0 / 3.0);
    EXPECT_DOUBLE_EQ (chain.slots[0].bars, 1.0);

    applyGroupMenuChoice (chain, { { 2, 3 }, fourFour }, 506, 0);
    EXPECT_TRUE (chain.slots[2].rest);
    EXPECT_TRUE (chain.slots[3].rest);
    EXPECT_EQ (chain.slots[3].keyTo, 2); // the key change stays where it was
    // The length set by the previous edit survives the change to a rest.
    EXPECT_DOUBLE_EQ (chain.slots[3].bars, 2.0 / 3.0);
}

TEST_F (ChainMenus, PopupMenuShowsTheModel)
{
    const auto model = slotMenu (contextFor (chainOf ({ degreeSlot (0), degreeSlot (4) }), 0));
    const auto menu = toPopupMenu (model);
    int topItems = 0;
    // The iterator does not enter submenus unless told to, so it counts the top level, as
    // model.size() does. JUCE drops a separator that opens a menu or follows another, so a model
    // with one would fail here.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        ++topItems;
    EXPECT_EQ (topItems, (int) model.size());
}
} // namespace chainmenustest
