/*
 * Checks the translation tables as data: unique keys, filled values, kept spaces and line breaks,
 * and texts free of certain program names. The English list maps Russian keys to English values,
 * and those values are in turn the keys that each further list must hold, so a gap in either step
 * shows up here. The six further lists are brought into one shape, which lets the same loops run
 * over all of them while SCOPED_TRACE names the list that failed.
 */
#include "i18n/Tables.h"
#include "i18n/Translate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tabletests
{
namespace
{
// Borrowed view of one language's pair list; it owns nothing, and pairs may be read only below
// count. The language is the index that languageTable takes, while name serves only to label
// failures.
struct PairList
{
    const char* name;
    int language;
    const i18n::TextPair* pairs;
    std::size_t count;
};

// Supplies the rows for all FurtherTables tests and for the program name search, so a list left
// out here is checked by none of them. Each call builds a new vector.
std::vector<PairList> furtherLists()
{
    return {
        { "Spanish", i18n::spanish, i18n::spanishPairs, i18n::spanishPairCount },
        { "German", i18n::german, i18n::germanPairs, i18n::germanPairCount },
        { "French", i18n::french, i18n::frenchPairs, i18n::frenchPairCount },
        { "Italian", i18n::italian, i18n::italianPairs, i18n::italianPairCount },
        { "Japanese", i18n::japanese, i18n::japanesePairs, i18n::japanesePairCount },
        { "Chinese", i18n::chinese, i18n::chinesePairs, i18n::chinesePairCount },
    };
}

// Counting bytes is enough for UTF-8, where no byte of a multibyte character equals a line feed.
std::size_t lineBreaks (std::string_view text)
{
    return (std::size_t) std::count (text.begin(), text.end(), '\n');
}

// Only the plain ASCII space counts. The empty check comes first because front must not be called
// on an empty view.
bool startsWithSpace (std::string_view text)
{
    return !text.empty() && text.front() == ' ';
}

// Collapses source texts that share an English value, so the further lists need a single "Open"
// for both "Открыть" and "Широкое".
std::set<std::string> distinctEnglishValues()
{
    std::set<std::string> values;
    for (std::size_t i = 0; i < i18n::englishPairCount; ++i)
        values.insert (i18n::englishPairs[i].value);
    return values;
}
} // namespace

TEST (EnglishTable, HasEveryKeyOnceAndTheSharedValuesOnly)
{
    // Adding or removing a pair means changing this number, the table size below and, unless the
    // value is shared, the count of distinct values.
    ASSERT_EQ (i18n::englishPairCount, 771u);

    std::set<std::string_view> keys;
    std::map<std::string, std::set<std::string>> keysByValue;
    for (std::size_t i = 0; i < i18n::englishPairCount; ++i)
    {
        const auto& pair = i18n::englishPairs[i];
        // Has to stop the test: the set below makes a string_view from the key, which is undefined
        // for a null pointer.
        ASSERT_NE (pair.key, nullptr) << i;
        ASSERT_NE (pair.value, nullptr) << i;
        EXPECT_TRUE (keys.insert (pair.key).second) << "repeated key: " << pair.key;
        keysByValue[pair.value].insert (pair.key);
    }
    EXPECT_EQ (i18n::englishTable().size(), 771u);
    // Seven of the shared values listed below have two keys and "chords" has three, so 7 + 2 = 9
    // keys add no new value: 771 - 9 = 762.
    EXPECT_EQ (keysByValue.size(), 762u);

    // Russian texts with one English value cannot be told apart in the further languages, so the
    // full set of such groups is pinned. A new group fails the test until it is entered here.
    const std::map<std::string, std::set<std::string>> expectedShared = {
        { "Dark", { "Мрачные · Dark", "Тёмное" } },
        { "Open", { "Открыть", "Широкое" } },
        { "chords", { "аккорды", "аккорда", "аккордов" } },
        { "melody", { "мелодия", "мелодию" } },
        { " beats", { " доли", " долей" } },
        { " bars", { " такта", " тактов" } },
        { "Bass pattern", { "Рисунок баса", "Ритм баса" } },
        { "Lo-fi", { "Лоу-фай", "Lo-fi" } },
    };
    std::map<std::string, std::set<std::string>> shared;
    for (const auto& [value, keysOfValue] : keysByValue)
        if (keysOfValue.size() > 1)
            shared.emplace (value, keysOfValue);
    EXPECT_EQ (shared, expectedShared);
}

TEST (EnglishTable, ValuesAreFilledAndKeepSpacesAndLineBreaks)
{
    for (std::size_t i = 0; i < i18n::englishPairCount; ++i)
    {
        const std::string_view key = i18n::englishPairs[i].key;
        const std::string_view value = i18n::englishPairs[i].value;
        EXPECT_FALSE (value.empty()) << key;
        EXPECT_EQ (lineBreaks (value), lineBreaks (key)) << key;
        // The inversion suffix is the one piece whose English gains a space: it follows a bare number.
        if (key != "-е обращение")
        {
            EXPECT_EQ (startsWithSpace (value), startsWithSpace (key)) << key;
        }
    }
}

TEST (EnglishTable, EnglishKeysMapToThemselves)
{
    // Asks the table directly, because translate returns an unknown text as written and would hide
    // a missing entry. A missing key gives null, which EXPECT_STREQ reports as a mismatch.
    for (const char* key : { "ii – V", "K-pop", "Baile funk", "2-step garage", "Boom bap", "Lo-fi" })
        EXPECT_STREQ (i18n::lookup (i18n::englishTable(), key), key);
}

TEST (EnglishTable, MoodNamesKeepTheirEnglishPart)
{
    // Mood keys carry "Russian · English"; the value is the English name, widened for three moods.
    const std::map<std::string, std::string> widened = {
        { "Жуткие · Spooky", "Spooky / Horror" },
        { "Триумф · Triumphant", "Triumphant / Heroic" },
        { "Тоска · Wistful", "Wistful / Longing" },
    };
    int moods = 0;
    for (std::size_t i = 0; i < i18n::englishPairCount; ++i)
    {
        const std::string key = i18n::englishPairs[i].key;
        const auto dot = key.find (" · ");
        if (dot == std::string::npos)
            continue;
        // The separator's length is taken from the string, since the middle dot is two bytes in
        // UTF-8: " · " is four bytes long, not three. For "Мрачные · Dark" this leaves "Dark".
        const std::string englishName = key.substr (dot + std::string (" · ").size());
        // Every byte of a non-ASCII character is 0x80 or higher. Without the cast, a signed char
        // would make those bytes negative and let them all pass as ASCII.
        if (!std::all_of (englishName.begin(), englishName.end(), [] (char c)
                          { return (unsigned char) c < 0x80; }))
            continue; // a hint line that uses the dot as a separator, not a mood

        ++moods;
        const auto found = widened.find (key);
        const std::string expected = found != widened.end() ? found->second : englishName;
        EXPECT_EQ (i18n::englishPairs[i].value, expected) << key;
    }
    // Keeps the loop from passing for lack of work: if the separator in the keys changed, every
    // row would be skipped and only this count would fail.
    EXPECT_EQ (moods, 21);
}

TEST (FurtherTables, EachHasOneEntryForEveryEnglishValue)
{
    const auto english = distinctEnglishValues();
    for (const auto& list : furtherLists())
    {
        SCOPED_TRACE (list.name);
        // Stops at an empty list, which would otherwise report every English value as missing.
        ASSERT_GT (list.count, 0u) << "table not written yet";

        std::set<std::string_view> keys;
        for (std::size_t i = 0; i < list.count; ++i)
        {
            const auto& pair = list.pairs[i];
            ASSERT_NE (pair.key, nullptr) << i;
            ASSERT_NE (pair.value, nullptr) << i;
            EXPECT_TRUE (keys.insert (pair.key).second) << "repeated key: " << pair.key;
            // Looks at the first byte only, so a value made of spaces counts as filled.
            EXPECT_NE (*pair.value, '\0') << "empty value for: " << pair.key;
        }
        // Runs in one direction: each English value needs an entry, but an entry whose key is no
        // English value is not rejected.
        for (const auto& value : english)
            EXPECT_EQ (keys.count (value), 1u) << "no entry for: " << value;

        // The map holds a repeated key once, so it would come out smaller than the list if one had
        // slipped in.
        EXPECT_EQ (i18n::languageTable (list.language).size(), list.count);
    }
}

TEST (FurtherTables, ValuesKeepLeadingSpacesAndLineBreaks)
{
    for (const auto& list : furtherLists())
    {
        SCOPED_TRACE (list.name);
        // Japanese and Chinese may write a short two-line label on one line.
        const bool mayDropBreaks = list.language == i18n::japanese || list.language == i18n::chinese;
        for (std::size_t i = 0; i < list.count; ++i)
        {
            const std::string_view key = list.pairs[i].key;
            const std::string_view value = list.pairs[i].value;
            EXPECT_EQ (startsWithSpace (value), startsWithSpace (key)) << key;
            if (mayDropBreaks)
            {
                // A key with one break may have a value with one or none, but never two.
                EXPECT_LE (lineBreaks (value), lineBreaks (key)) << key;
            }
            else
            {
                EXPECT_EQ (lineBreaks (value), lineBreaks (key)) << key;
            }
        }
    }
}

// Programs that run on no Linux system: a text that sends the user to one of them tells him nothing
// here, in whichever language it is shown.
struct ProgramWithoutLinux
{
    // Becomes part of the test's name, where GoogleTest allows no spaces; hence "FlStudio" next to
    // the searched "FL Studio".
    const char* caseName;
    const char* name;
};

// GoogleTest finds this function through the argument's namespace, so it has to stay in the same
// namespace as the struct. Failures then show the case name instead of raw bytes.
void PrintTo (const ProgramWithoutLinux& p, std::ostream* os) { *os << p.caseName; }

namespace
{
// Whether a text has the name as a word of its own ("Logic", not "Logical").
bool namesProgram (std::string_view text, std::string_view name)
{
    const auto isLetter = [] (char c)
    { return std::isalnum ((unsigned char) c) != 0; };
    // A hit inside a longer word does not end the search: in "Logically Logic" the hit at 0 is
    // refused and the one at 10 accepted.
    for (auto at = text.find (name); at != std::string_view::npos; at = text.find (name, at + 1))
    {
        const auto end = at + name.size();
        // The comparisons with 0 and text.size() come first, so a name at either edge of the text
        // is accepted without reading outside it.
        if ((at == 0 || !isLetter (text[at - 1])) && (end == text.size() || !isLetter (text[end])))
            return true;
    }
    return false;
}
} // namespace

TEST (ProgramNames, AreFoundAsWordsOnly)
{
    EXPECT_TRUE (namesProgram ("in Logic — the menu", "Logic"));
    EXPECT_TRUE (namesProgram ("Logic", "Logic"));
    EXPECT_TRUE (namesProgram ("«Serum»", "Serum"));
    // Fails to match at all, since the search heeds case. The two texts below do contain the name,
    // but a letter follows it.
    EXPECT_FALSE (namesProgram ("a logical step", "Logic"));
    EXPECT_FALSE (namesProgram ("Logically", "Logic"));
    EXPECT_FALSE (namesProgram ("Serums", "Serum"));
}

// Holds no state; it only ties the test body to the list of programs, one run for each.
class TextsOnLinux : public ::testing::TestWithParam<ProgramWithoutLinux>
{
};

TEST_P (TextsOnLinux, NameNoProgramThatRunsOnlyElsewhere)
{
    const std::string_view name = GetParam().name;
    for (std::size_t i = 0; i < i18n::englishPairCount; ++i)
    {
        EXPECT_FALSE (namesProgram (i18n::englishPairs[i].key, name)) << i18n::englishPairs[i].key;
        EXPECT_FALSE (namesProgram (i18n::englishPairs[i].value, name)) << i18n::englishPairs[i].value;
    }
    // Only values are searched here. The keys that are English values have already been searched
    // in the loop above.
    for (const auto& list : furtherLists())
        for (std::size_t i = 0; i < list.count; ++i)
            EXPECT_FALSE (namesProgram (list.pairs[i].value, name)) << list.name << ": " << list.pairs[i].value;
}

INSTANTIATE_TEST_SUITE_P (
    Programs, TextsOnLinux,
    ::testing::Values (ProgramWithoutLinux { "LogicPro", "Logic" }, ProgramWithoutLinux { "GarageBand", "GarageBand" },
                       ProgramWithoutLinux { "AbletonLive", "Ableton" }, ProgramWithoutLinux { "Cubase", "Cubase" },
                       ProgramWithoutLinux { "FlStudio", "FL Studio" }, ProgramWithoutLinux { "StudioOne", "Studio One" },
                       ProgramWithoutLinux { "Serum", "Serum" }, ProgramWithoutLinux { "Kontakt", "Kontakt" }),
    [] (const auto& row)
    { return std::string (row.param.caseName); });

TEST (FurtherTables, AllSixListTheSameKeysInTheSameOrder)
{
    // Held in a variable because first refers to an element of it, and a second call would return
    // a different vector.
    const auto lists = furtherLists();
    const auto& first = lists.front();
    for (const auto& list : lists)
    {
        SCOPED_TRACE (list.name);
        // Has to stop the test on a mismatch, as the loop below uses one count to index both
        // lists.
        ASSERT_EQ (list.count, first.count);
        for (std::size_t i = 0; i < list.count; ++i)
            ASSERT_STREQ (list.pairs[i].key, first.pairs[i].key) << "row " << i;
    }
}
} // namespace tabletests
