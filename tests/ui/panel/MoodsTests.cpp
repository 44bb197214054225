/*
 * Checks what the progression picker shows and stores: the flat list and its stepping, the button
 * and item texts, the mood menu, the search list and the random chain. The tests name an entry by
 * its category and index in the built-in catalogue, and an item id packs that pair as 1000 + 100 *
 * category + index, so menu, favourites and search can be held against each other. Tests that
 * expect translated wording set a Russian language override first. The totals, such as 415 entries
 * in 41 categories, are pinned here and move with the catalogue.
 */
#include "core/Catalogue.h"
#include "i18n/Translate.h"
#include "tests/ui/panel/PanelTestSupport.h"
#include "ui/panel/Moods.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace moodstests
{
namespace
{
using namespace panel;
using chords::MenuEntry;
using chords::MenuModel;
using testsupport::entryWithText;

// Positions in the catalogue, from which item ids follow: entry 0 of category 38 is 1000 + 100 *
// 38 = 4800.
constexpr int hits = 38; // the pinned "Топ-5 хитов"
constexpr int happy = 0; // "Весёлые · Happy"

// juce::String's plain constructor is meant for ASCII, so Russian literals have to be decoded as
// UTF-8.
juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

// Counts the chords of a catalogue text, one per space-separated numeral: "I V vi IV" gives 4. Two
// spaces in a row would add an empty one.
int tokens (const char* t) { return juce::StringArray::fromTokens (t, " ", "").size(); }

// The first entry of at least `chords` chords and its category.
std::pair<int, int> entryWithAtLeast (int chords, bool named)
{
    // Takes the first match in catalogue order. The pinned category is passed over because it has
    // no submenu of its own, and the favourites test goes on to look for one under the category
    // found.
    const auto& categories = catalogue::progressionCategories();
    for (size_t c = 0; c < categories.size(); ++c)
        for (size_t i = 0; i < categories[c].entries.size(); ++i)
            if (tokens (categories[c].entries[i].text) >= chords && (categories[c].entries[i].name != nullptr) == named && !categories[c].pinned)
                return { (int) c, (int) i };
    // GoogleTest's ASSERT macros need a void function, so the failure is recorded here and a
    // position is still returned to let the caller run on.
    ADD_FAILURE() << chords;
    return { 0, 0 };
}

const catalogue::BuiltinProgression& entryAt (std::pair<int, int> at)
{
    return catalogue::progressionCategories()[(size_t) at.first].entries[(size_t) at.second];
}

//==============================================================================
TEST (PickerList, HoldsEveryCatalogueEntryOnceThenTheUserFiles)
{
    // Given in reverse alphabetical order, so that keeping the order can be told from sorting. 415
    // catalogue entries and these two make 417.
    const juce::Array<juce::File> files { juce::File ("/x/B.aupreset"), juce::File ("/x/A.aupreset") };
    const auto list = presetEntries (files);
    ASSERT_EQ (list.size(), 417u);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (list[(size_t) i].category, hits) << i;
        EXPECT_EQ (list[(size_t) i].index, i) << "the pinned list keeps its stored order";
    }
    std::set<std::pair<int, int>> seen;
    for (size_t i = 0; i < 415; ++i)
    {
        EXPECT_FALSE (list[i].isUserPreset());
        seen.insert ({ list[i].category, list[i].index });
    }
    // 415 positions with 415 different pairs leave no room for a repeat.
    EXPECT_EQ (seen.size(), 415u);
    EXPECT_EQ (list[415].file, files[0]) << "user files keep the order they are given";
    EXPECT_EQ (list[416].file, files[1]);
    EXPECT_EQ (list[416].category, -1);
}

TEST (PickerList, MoodsComeBeforeGenresAndEachCategoryRunsFromFewestChordsInStoredOrder)
{
    const auto list = presetEntries (juce::Array<juce::File>());
    const auto& categories = catalogue::progressionCategories();
    int lastGroup = 0;
    // Starts behind the five pinned entries, which keep their stored order whatever their chord
    // counts.
    for (size_t i = 5; i < list.size(); ++i)
    {
        const auto& here = categories[(size_t) list[i].category];
        EXPECT_GE ((int) here.group, lastGroup) << i;
        lastGroup = here.group;
        if (list[i - 1].category != list[i].category)
            continue;
        const int before = tokens (here.entries[(size_t) list[i - 1].index].text);
        const int now = tokens (here.entries[(size_t) list[i].index].text);
        // Strict order by chord count, with the stored index deciding between equals: if entries 0
        // and 3 have four chords and entry 1 has five, they must come as 0, 3, 1.
        EXPECT_TRUE (before < now || (before == now && list[i - 1].index < list[i].index))
            << "position " << i << ": entry " << list[i].index << " after " << list[i - 1].index;
    }
    EXPECT_EQ (list[5].category, happy);
    EXPECT_EQ (list[5].index, 0);
    EXPECT_EQ (juce::String::fromUTF8 (categories[(size_t) list.back().category].name), text ("Спиритуальный джаз"));
}

struct StepCase
{
    const char* name;
    int selected, direction, size, expected;
};
void PrintTo (const StepCase& c, std::ostream* os) { *os << c.name; }

class PickerStep : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (PickerStep, LandsOnTheExpectedPosition)
{
    const auto& c = GetParam();
    EXPECT_EQ (steppedPosition (c.selected, c.direction, c.size), c.expected);
}

// Two cases need more than plain wrapping. From -1 a step back would give -2, which wraps to 418
// in a list of 420, but the last position 419 is wanted. A stale 430 counts as 419, so a step back
// gives 418 and a step forward 0.
INSTANTIATE_TEST_SUITE_P (Cases, PickerStep,
                          ::testing::Values (StepCase { "nextWithNothingChosenIsTheFirst", -1, 1, 420, 0 },
                                             StepCase { "previousWithNothingChosenIsTheLast", -1, -1, 420, 419 },
                                             StepCase { "nextAfterTheLastWraps", 419, 1, 420, 0 },
                                             StepCase { "previousBeforeTheFirstWraps", 0, -1, 420, 419 },
                                             StepCase { "nextInTheMiddle", 7, 1, 420, 8 },
                                             StepCase { "beyondAShrunkListCountsAsItsLast", 430, -1, 420, 418 },
                                             StepCase { "nextBeyondAShrunkListWraps", 430, 1, 420, 0 },
                                             StepCase { "emptyList", 3, 1, 0, -1 }),
                          [] (const auto& param)
                          { return std::string (param.param.name); });

//==============================================================================
TEST (PickerButtonText, NamesTheCategoryAndThePlaceInChordCountOrder)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto song = folder.getChildFile ("Song.aupreset");
    const auto list = presetEntries (juce::Array<juce::File> { song });
    const auto mine = folder.getChildFile ("Mine.vstpreset");
    // Only Mine is written to disk. Song gets its text from being in the list, while a file
    // outside the list must exist: Gone was not created, so the button falls back to the prompt.
    ASSERT_TRUE (mine.replaceWithText ("x"));

    EXPECT_EQ (presetButtonText (list, -1, {}), text ("Выбрать прогрессию…  ▾"));
    EXPECT_EQ (presetButtonText (list, 0, {}), text ("Топ-5 хитов  1/5  ▾"));
    // The place counts within the category: the pinned five take positions 0 to 4, so 5 is the
    // first of 20 and 7 the third. The category's name is cut before its " · Happy" half.
    EXPECT_EQ (presetButtonText (list, 5, {}), text ("Весёлые  1/20  ▾"));
    EXPECT_EQ (presetButtonText (list, 7, {}), text ("Весёлые  3/20  ▾"));
    EXPECT_EQ (presetButtonText (list, 415, {}), text ("User: Song  ▾"));
    EXPECT_EQ (presetButtonText (list, -1, mine), text ("User: Mine  ▾"));
    EXPECT_EQ (presetButtonText (list, 999, mine), text ("User: Mine  ▾")) << "a position outside the list";
    EXPECT_EQ (presetButtonText (list, -1, folder.getChildFile ("Gone.aupreset")), text ("Выбрать прогрессию…  ▾"));
    EXPECT_EQ (presetButtonText (list, -1, folder), text ("Выбрать прогрессию…  ▾")) << "a folder is not a preset";
}

//==============================================================================
struct ItemTextCase
{
    const char* name;
    const char* numerals;
    // key counts semitones up from C, so 7 is G; mode 0 is major.
    int key, mode;
    // Whether the entry may switch the key to its own mode; if not, a minor entry is spelt in the
    // relative minor.
    bool moodSetsMode;
    const char* expected;
};
void PrintTo (const ItemTextCase& c, std::ostream* os) { *os << c.name; }

class MoodItemText : public ::testing::TestWithParam<ItemTextCase>
{
};

TEST_P (MoodItemText, SpellsTheChordsAsTheyWouldBeApplied)
{
    const auto& c = GetParam();
    // Looked up by its numerals, so the case does not depend on where the catalogue keeps the
    // entry.
    EXPECT_EQ (moodItemText (c.key, c.mode, c.moodSetsMode, entryAt (entryWithText (c.numerals))), text (c.expected));
}

// The first two rows differ only in the mode rule. Over C major, "i" is Am when the mode is kept,
// as A minor shares its notes, and Cm when the entry may switch it; bVI is then F or Ab.
INSTANTIATE_TEST_SUITE_P (Cases, MoodItemText,
                          ::testing::Values (ItemTextCase { "minorEntryKeepsCMajor", "i bVI bIII bVII", 0, 0, false, "Am  F  C  G" },
                                             ItemTextCase { "minorEntrySwitchesToCMinor", "i bVI bIII bVII", 0, 0, true, "Cm  Ab  Eb  Bb" },
                                             ItemTextCase { "majorEntryInG", "I V vi IV", 7, 0, true, "G  D  Em  C" }),
                          [] (const auto& param)
                          { return std::string (param.param.name); });

TEST (MoodItemText, ANamedEntryLeadsWithItsNameAndALongOneEndsInAnEllipsis)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    const auto named = std::make_pair (hits, 3); // "i bVII bVI V", the Andalusian cadence
    EXPECT_EQ (moodItemText (0, 0, true, entryAt (named)), text ("Андалузская каденция   —   Cm  Bb  Ab  G"));

    // Nine chords make the shortest entry that gets cut, as an item shows eight. An unnamed one is
    // asked for so that the text holds chords alone.
    const auto& longEntry = entryAt (entryWithAtLeast (9, false));
    const auto item = moodItemText (0, 0, true, longEntry);
    EXPECT_TRUE (item.endsWith (text ("  …"))) << item;
    EXPECT_EQ (item, entryChordSymbols (longEntry, 0, 0, true, 8).joinIntoString ("  ") + text ("  …"));
    EXPECT_EQ (entryChordSymbols (longEntry, 0, 0, true, 8).size(), 8);
}

//==============================================================================
struct HeaderCase
{
    int chords;
    const char* expected;
};

class ChordCountHeader : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P (ChordCountHeader, UsesTheRussianPlural)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    EXPECT_EQ (chordCountHeader (GetParam().chords), text (GetParam().expected));
}

// Numbers ending in 2 to 4 take "аккорда", but 12 does not, so 12 and 22 check both sides of the
// rule. The count also makes the test's name, so a number can appear only once.
INSTANTIATE_TEST_SUITE_P (Cases, ChordCountHeader,
                          ::testing::Values (HeaderCase { 2, "2 аккорда" }, HeaderCase { 4, "4 аккорда" }, HeaderCase { 8, "8 аккордов" },
                                             HeaderCase { 12, "12 аккордов" }, HeaderCase { 16, "16 аккордов" },
                                             HeaderCase { 22, "22 аккорда" }, HeaderCase { 5, "5 аккордов" }),
                          [] (const auto& param)
                          { return "chords" + std::to_string (param.param.chords); });

//==============================================================================
const MenuEntry* findSubmenu (const MenuModel& menu, const juce::String& name)
{
    // Searches the top level only. The pointer leads into the menu passed in, so a caller that
    // reads through it must keep that menu in a variable; a temporary will do for a comparison
    // with nullptr.
    for (const auto& e : menu)
        if (e.kind == MenuEntry::Kind::submenu && e.text == name)
            return &e;
    return nullptr;
}

// The entries of a menu level as short lines, for order checks.
std::vector<juce::String> outline (const std::vector<MenuEntry>& items)
{
    std::vector<juce::String> lines;
    for (const auto& e : items)
    {
        // Submenus are not entered: each gives one line with its title behind "> ", the mark by
        // which the section test counts them.
        switch (e.kind)
        {
            case MenuEntry::Kind::header: lines.push_back ("# " + e.text); break;
            case MenuEntry::Kind::separator: lines.push_back ("--"); break;
            case MenuEntry::Kind::submenu: lines.push_back ("> " + e.text); break;
            case MenuEntry::Kind::item: lines.push_back (juce::String (e.id)); break;
        }
    }
    return lines;
}

TEST (MoodMenu, HoldsItsSectionsInOrder)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    // The default state has no favourites, whose submenu would otherwise add one to the count
    // below.
    MoodMenuState state;
    const auto lines = outline (moodMenu (state));
    const std::vector<juce::String> head { "3", "--", "# " + text ("Топ-5 хитов"), "4800", "4801", "4802", "4803", "4804",
                                           "# " + text ("Настроение"), "> " + text ("Весёлые · Happy") };
    ASSERT_GE (lines.size(), head.size());
    EXPECT_EQ (std::vector<juce::String> (lines.begin(), lines.begin() + (long) head.size()), head);

    const std::vector<juce::String> tail { "# " + text ("Из аудио"), "5", "# User", "-1", "4",
                                           "# " + text ("Цепочки строятся от выбранной тональности"), "1", "2" };
    EXPECT_EQ (std::vector<juce::String> (lines.end() - (long) tail.size(), lines.end()), tail);

    int moods = 0, genres = 0;
    bool inGenres = false;
    for (const auto& line : lines)
    {
        // Once the genre header has been met the flag stays set, so submenus before it count as
        // moods and those after it as genres. Together they are the 41 categories less the pinned
        // one.
        inGenres |= line == "# " + text ("Жанры");
        if (line.startsWith ("> "))
            ++(inGenres ? genres : moods);
    }
    EXPECT_EQ (moods + genres, 40) << "every category but the pinned one has its submenu";
    EXPECT_GT (genres, 0);
}

TEST (MoodMenu, UserPresetsReplaceTheHintAndTheModeRuleIsTicked)
{
    MoodMenuState state;
    state.userPresetNames = { "Alpha", "Song 2" };
    state.moodSetsMode = false;
    state.offerSideChain = true;
    const auto menu = moodMenu (state);

    EXPECT_EQ (findMenuItem (menu, moodHintItem), nullptr);
    // User presets are numbered from 60000 in the order given, so "Song 2" at index 1 has 60001.
    ASSERT_NE (findMenuItem (menu, 60001), nullptr);
    EXPECT_EQ (findMenuItem (menu, 60001)->text, "Song 2");
    // The two items run opposite to the flag: moodSetsMode false means that the mode is kept,
    // which ticks the On item.
    EXPECT_FALSE (findMenuItem (menu, moodKeepsModeOffItem)->ticked);
    EXPECT_TRUE (findMenuItem (menu, moodKeepsModeOnItem)->ticked);
    EXPECT_NE (findMenuItem (menu, moodSideChainItem), nullptr);

    MoodMenuState none;
    const auto empty = moodMenu (none);
    ASSERT_NE (findMenuItem (empty, moodHintItem), nullptr);
    EXPECT_FALSE (findMenuItem (empty, moodHintItem)->enabled);
    EXPECT_TRUE (findMenuItem (empty, moodKeepsModeOffItem)->ticked);
    EXPECT_EQ (findMenuItem (empty, moodSideChainItem), nullptr);
}

TEST (MoodMenu, FavouritesAppearOnlyWhenThereAreAnyAndListEightChordsWithoutEllipsis)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    MoodMenuState state;
    EXPECT_EQ (findSubmenu (moodMenu (state), text ("★  Избранное")), nullptr);

    const auto longOne = entryWithAtLeast (9, false);
    // "mood:38:0" is given first but must come last in the submenu, and "style:3" is not a mood
    // key, so three keys give two items.
    state.favourites = { "mood:38:0", moodFavouriteKey (longOne.first, longOne.second), "style:3" };
    const auto menu = moodMenu (state);
    const auto* favourites = findSubmenu (menu, text ("★  Избранное"));
    ASSERT_NE (favourites, nullptr);
    ASSERT_EQ (favourites->children.size(), 2u);
    EXPECT_EQ (favourites->children[0].id, catalogueId (longOne.first, longOne.second)) << "catalogue order";
    EXPECT_EQ (favourites->children[1].id, 4800);
    EXPECT_EQ (favourites->children[1].text, text ("C  G  Am  F   (Топ-5 хитов)"));

    // The favourites and the category submenu both stop at eight chords, but only the latter marks
    // the cut with an ellipsis.
    const auto longText = favourites->children[0].text;
    EXPECT_FALSE (longText.contains (text ("…"))) << longText;
    const auto category = i18n::translate (catalogue::progressionCategories()[(size_t) longOne.first].name);
    EXPECT_EQ (longText, entryChordSymbols (entryAt (longOne), 0, 0, true, 8).joinIntoString ("  ") + "   (" + category + ")");

    const auto* categoryMenu = findSubmenu (menu, category);
    ASSERT_NE (categoryMenu, nullptr);
    // Looked for among the category's children, because the same id also stands in the favourites
    // submenu and a search of the whole menu could find that one.
    const auto* inSubmenu = findMenuItem (categoryMenu->children, catalogueId (longOne.first, longOne.second));
    ASSERT_NE (inSubmenu, nullptr);
    EXPECT_TRUE (inSubmenu->text.endsWith (text ("  …")));
}

TEST (MoodMenu, CategorySubmenusGroupEntriesUnderChordCountHeaders)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    const auto menu = moodMenu (MoodMenuState());
    const auto* happyMenu = findSubmenu (menu, text ("Весёлые · Happy"));
    ASSERT_NE (happyMenu, nullptr);

    std::vector<juce::String> headers;
    int items = 0;
    for (const auto& e : happyMenu->children)
    {
        if (e.kind == MenuEntry::Kind::header)
            headers.push_back (e.text);
        else
            ++items;
    }
    // One header per chord count the category holds, fewest first.
    std::set<int> counts;
    // The set drops repeats and sorts upwards, which is the order the headers must have.
    for (const auto& entry : catalogue::progressionCategories()[happy].entries)
        counts.insert (tokens (entry.text));
    std::vector<juce::String> expected;
    // The plural is worked out here apart from chordCountHeader: 4 gives "аккорда", while 14 falls
    // in the excluded 12 to 14 and gives "аккордов".
    for (int n : counts)
        expected.push_back (juce::String (n) + " " + (n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14) ? text ("аккорда") : text ("аккордов")));
    EXPECT_EQ (headers, expected);
    EXPECT_GE (headers.size(), 2u);
    EXPECT_EQ (items, 20);
    // Child 0 is the first header, so the first item is child 1.
    EXPECT_EQ (happyMenu->children[1].id, 1000) << "entry 0 is the first four-chord entry";
}

TEST (MoodSearch, ListsEveryEntryWithAllItsChordsGroupAndStar)
{
    const i18n::ScopedLanguageOverride russian (i18n::russian);
    const auto entries = moodSearchEntries (0, 0, true);
    ASSERT_EQ (entries.size(), 415u);

    std::set<int> ids;
    for (const auto& e : entries)
    {
        ids.insert (e.id);
        // Decoding the id and building the favourite key from the pair ties the two encodings
        // together.
        const auto pair = catalogueEntryOf (e.id);
        ASSERT_TRUE (pair.has_value()) << e.id;
        EXPECT_EQ (e.favouriteKey, moodFavouriteKey (pair->first, pair->second));
        EXPECT_EQ (e.group, i18n::translate (catalogue::progressionCategories()[(size_t) pair->first].name));
    }
    EXPECT_EQ (ids.size(), 415u);

    const auto longOne = entryWithAtLeast (12, true);
    const auto& longEntry = entryAt (longOne);
    // A missing match would not pass unnoticed: 415 different ids that decode to existing entries
    // are the whole catalogue.
    for (const auto& e : entries)
        if (e.id == catalogueId (longOne.first, longOne.second))
        {
            // A limit of -1 asks for the full chord list, so the search text is not cut at eight
            // as the menu's is.
            EXPECT_EQ (e.text, i18n::translate (longEntry.name) + text ("  —  ") + entryChordSymbols (longEntry, 0, 0, true, -1).joinIntoString ("  "));
            EXPECT_FALSE (e.text.contains (text ("…")));
        }
}

TEST (MoodIds, DecodeOnlyEntriesThatExist)
{
    EXPECT_EQ (catalogueEntryOf (4800), std::make_optional (std::make_pair (38, 0)));
    EXPECT_EQ (catalogueEntryOf (1019), std::make_optional (std::make_pair (0, 19)));
    // 1099 lies in the hundred ids set aside for category 0 but past its last entry, 19.
    EXPECT_FALSE (catalogueEntryOf (1099).has_value()) << "category 0 has 20 entries";
    EXPECT_FALSE (catalogueEntryOf (999).has_value());
    // Categories run from 0 to 40, so 41 is the first one past the end.
    EXPECT_FALSE (catalogueEntryOf (1000 + 100 * 41).has_value());
}

//==============================================================================
// The degrees that usually follow each degree, as the harmony rules state them.
const std::map<int, std::vector<int>> nextDegrees { { 0, { 3, 4, 5, 1 } }, { 1, { 4, 6, 3 } }, { 2, { 5, 3, 1 } }, { 3, { 4, 0, 1 } }, { 4, { 0, 5, 3 } }, { 5, { 1, 3, 4 } }, { 6, { 0, 2 } } };

// Two generators start from the same seed: randomChain uses one, the test replays the draws on the
// other. The order of draws is fixed: length, first degree, then type and next degree for each
// slot. The lists in nextDegrees are picked from by index, so swapping two numbers in one can
// break this test even though the allowed degrees stay the same.
TEST (RandomChain, FollowsTheDrawsInTheirOrder)
{
    for (juce::int64 seed : { 1, 2, 3, 42, 1234567 })
    {
        juce::Random drawn (seed), expected (seed);
        const auto chain = randomChain (drawn);

        const int n = expected.nextBool() ? 4 : 8;
        int degree = expected.nextInt (10) < 7 ? 0 : 5;
        ASSERT_EQ (chain.count, n) << seed;
        for (int i = 0; i < n; ++i)
        {
            const int type = expected.nextInt (4) == 0 ? 3 : 0;
            EXPECT_EQ (chain.slots[(size_t) i].degree, degree) << seed << " slot " << i;
            EXPECT_EQ (chain.slots[(size_t) i].type, type) << seed << " slot " << i;
            const auto& next = nextDegrees.at (degree);
            degree = next[(size_t) expected.nextInt ((int) next.size())];
        }
        // Equal next values show that both generators have been drawn from equally often: 10 times
        // for four slots, 18 for eight.
        EXPECT_EQ (drawn.nextInt(), expected.nextInt()) << "2 + 2n draws, the last next degree included";
    }
}

TEST (RandomChain, IsFourOrEightPlainBarsAlongTheUsualNextDegrees)
{
    juce::Random random (99);
    std::set<int> counts, firsts;
    for (int round = 0; round < 200; ++round)
    {
        const auto chain = randomChain (random);
        counts.insert (chain.count);
        firsts.insert (chain.slots[0].degree);
        for (int i = 0; i < chain.count; ++i)
        {
            const auto& s = chain.slots[(size_t) i];
            EXPECT_EQ (s.bars, 1.0);
            EXPECT_FALSE (s.chromatic);
            EXPECT_FALSE (s.rest);
            EXPECT_EQ (s.bassSemi, -1);
            EXPECT_EQ (s.keyTo, -1);
            EXPECT_TRUE (s.type == 0 || s.type == 3);
            if (i > 0)
            {
                const auto& allowed = nextDegrees.at (chain.slots[(size_t) i - 1].degree);
                EXPECT_NE (std::find (allowed.begin(), allowed.end(), s.degree), allowed.end());
            }
        }
        // Slots past the count are not part of the chain but must still hold the reset degree.
        for (int i = chain.count; i < theory::maxSlots; ++i)
            EXPECT_EQ (chain.slots[(size_t) i].degree, 0);
    }
    // Comparing whole sets demands that both lengths and both starting degrees turn up in the 200
    // rounds, not merely that nothing else does. The fixed seed makes the outcome repeatable.
    EXPECT_EQ (counts, (std::set<int> { 4, 8 }));
    EXPECT_EQ (firsts, (std::set<int> { 0, 5 }));
}

TEST (ClearedChain, HasNoSlotsAndEverySlotReset)
{
    const auto chain = clearedChain();
    EXPECT_EQ (chain.count, 0);
    // Goes over the whole array, since a loop up to count would check nothing here. A reset slot
    // is not all zeros: bars is 1.0, bassSemi and keyTo are -1.
    for (const auto& s : chain.slots)
    {
        EXPECT_EQ (s.degree, 0);
        EXPECT_EQ (s.bars, 1.0);
        EXPECT_EQ (s.bassSemi, -1);
        EXPECT_EQ (s.keyTo, -1);
        EXPECT_FALSE (s.chromatic);
    }
}
} // namespace
} // namespace moodstests
