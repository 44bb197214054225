/*
 * Checks how a text reaches the chosen language and how that language is chosen. A Russian text is
 * first turned into English and then looked up in the further language's table; a text that a step
 * does not know passes on unchanged. The choice rests on uiLanguage, which all threads share, and
 * languageOverride, which each thread has for itself and which wins unless it is -1. The fixture
 * starts every test in Russian with no override. Tables stay built for the rest of the process, so
 * no test may assume that one is still unbuilt.
 */
#include "i18n/Translate.h"
#include "tests/i18n/LanguageGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace translatetests
{
namespace
{
using testsupport::utf8;

// The value a further language's table holds for an English key, as a String (empty when missing).
juce::String targetValue (int language, const char* englishKey)
{
    // Russian and English have no entry of their own in languageTable and give the empty map, so
    // for them the result is empty whatever the key.
    const char* value = i18n::lookup (i18n::languageTable (language), englishKey);
    return value != nullptr ? utf8 (value) : juce::String();
}

class Translate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        i18n::uiLanguage.store (i18n::russian);
        // Reaches only the thread that runs the test; threads started by a test begin at -1 by
        // themselves.
        i18n::languageOverride = -1;
    }

    // As a member it is constructed before SetUp and destroyed after the test body, so its
    // lifetime spans every language change a test makes.
    testsupport::LanguageGuard guard;
};
} // namespace

TEST_F (Translate, RussianReturnsTheTextUnchangedAndBuildsNoTable)
{
    // An earlier test may have built some tables already, so the state is compared before and
    // after instead of being expected to be false.
    bool builtBefore[i18n::languageCount];
    for (int language = 0; language < i18n::languageCount; ++language)
        builtBefore[language] = i18n::isTableBuilt (language);

    EXPECT_EQ (i18n::translate ("Лад"), utf8 ("Лад"));
    EXPECT_EQ (i18n::translate (" доля"), utf8 (" доля"));
    EXPECT_EQ (i18n::translate ("Текст, которого нет в таблице"), utf8 ("Текст, которого нет в таблице"));
    EXPECT_EQ (i18n::translateFromEnglish ("Mode"), utf8 ("Mode"));

    for (int language = 0; language < i18n::languageCount; ++language)
        EXPECT_EQ (i18n::isTableBuilt (language), builtBefore[language]) << "language " << language;
}

TEST_F (Translate, NullAndEmptyTextsGiveAnEmptyStringInEveryLanguage)
{
    // Goes through the eight valid indexes, 0 to 7, and two beyond them. Setting the override
    // alone is enough, since it wins over uiLanguage.
    for (int language : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 99 })
    {
        i18n::languageOverride = language;
        EXPECT_TRUE (i18n::translate (nullptr).isEmpty()) << "language " << language;
        EXPECT_TRUE (i18n::translateFromEnglish (nullptr).isEmpty()) << "language " << language;
        EXPECT_TRUE (i18n::translate ("").isEmpty()) << "language " << language;
        EXPECT_TRUE (i18n::translateFromEnglish ("").isEmpty()) << "language " << language;
    }
}

TEST_F (Translate, EnglishExamples)
{
    struct Case
    {
        const char* russian;
        const char* english;
    };
    // Spaces belong to the key: " доля" gives " beat", while "доля" without the space is no key
    // and comes back as it was. Both "Открыть" and "Широкое" give "Open".
    const Case cases[] = {
        { "Лад", "Mode" },
        { "Ноты", "Score" },
        { "Свой", "Custom" },
        { " доля", " beat" },
        { " доли", " beats" },
        { " тактов", " bars" },
        { "Открыть", "Open" },
        { "Широкое", "Open" },
        { "Автор — Kestrane", "Created by Kestrane" },
        { "-е обращение", " inversion" },
        { "▶  Играть", "▶  Play" },
        { "Удалить   (Delete)", "Delete   (Delete)" },
        { "круг\nквинт", "circle of\nfifths" },
        { "Жуткие · Spooky", "Spooky / Horror" },
        { "K-pop", "K-pop" },
        // Not keys: they come back as they were.
        { "доля", "доля" },
        { "доля ", "доля " },
        { "лад", "лад" },
        { "Текст, которого нет в таблице", "Текст, которого нет в таблице" },
    };

    i18n::uiLanguage.store (i18n::english);
    for (const auto& c : cases)
        EXPECT_EQ (i18n::translate (c.russian), utf8 (c.english)) << c.russian;
}

TEST_F (Translate, KeysAreExactByteStrings)
{
    const auto& table = i18n::englishTable();
    // Uses lookup because it answers a miss with null; translate would return the text itself and
    // a miss would be harder to see.
    EXPECT_NE (i18n::lookup (table, " доля"), nullptr);
    EXPECT_EQ (i18n::lookup (table, "доля"), nullptr);
    EXPECT_EQ (i18n::lookup (table, " доля "), nullptr);
    EXPECT_EQ (i18n::lookup (table, "▶ Играть"), nullptr); // one space instead of two
    EXPECT_NE (i18n::lookup (table, "▶  Играть"), nullptr);
    EXPECT_EQ (i18n::lookup (table, "круг квинт"), nullptr);
    EXPECT_EQ (i18n::lookup (table, nullptr), nullptr);
}

TEST_F (Translate, FurtherLanguagesGoThroughEnglish)
{
    // Relies on the six further languages having consecutive indexes, from 2 for Spanish to 7 for
    // Chinese.
    for (int language = i18n::spanish; language <= i18n::chinese; ++language)
    {
        i18n::uiLanguage.store (language);
        // The expected text is read from the table, so rewording a translation does not break the
        // test; what is checked is the path from "Лад" through "Mode" to that entry.
        const juce::String mode = targetValue (language, "Mode");
        ASSERT_TRUE (mode.isNotEmpty()) << "language " << language;
        EXPECT_EQ (i18n::translate ("Лад"), mode) << "language " << language;

        // French writes "Mode" as English does; "Key" differs from English in all six languages.
        const juce::String key = targetValue (language, "Key");
        ASSERT_TRUE (key.isNotEmpty()) << "language " << language;
        // Without this check the comparisons below would also pass if the English word were
        // returned untranslated.
        EXPECT_NE (key, utf8 ("Key")) << "language " << language;
        EXPECT_EQ (i18n::translate ("Тональность"), key) << "language " << language;
        // A text that is not a Russian key is looked up unchanged in the target table.
        EXPECT_EQ (i18n::translate ("Key"), key) << "language " << language;
        EXPECT_EQ (i18n::translateFromEnglish ("Key"), key) << "language " << language;
        // Missing from both tables: shown as written.
        EXPECT_EQ (i18n::translate ("Текст, которого нет в таблице"), utf8 ("Текст, которого нет в таблице"));
        EXPECT_EQ (i18n::translate ("доля"), utf8 ("доля"));
        // The table has been in use since targetValue asked for it above, so it must be reported
        // as built.
        EXPECT_TRUE (i18n::isTableBuilt (language));
    }
}

TEST_F (Translate, TranslateFromEnglishLeavesEnglishInRussianAndEnglish)
{
    // Russian and English: in neither is there a further table to consult, so an English source
    // text is shown as it is.
    for (int language : { 0, 1 })
    {
        i18n::uiLanguage.store (language);
        EXPECT_EQ (i18n::translateFromEnglish ("Mode"), utf8 ("Mode"));
        EXPECT_EQ (i18n::translateFromEnglish ("circle of\nfifths"), utf8 ("circle of\nfifths"));
    }
}

TEST_F (Translate, SourceTextsWithOneEnglishValueShareItsTranslation)
{
    // The open file action and the open chord spread arrive as the same English word.
    const char* openInLanguage[i18n::languageCount] = { "Открыть", "Open", "Abierta", "Weit", "Large", "Larga", "オープン", "开放" };

    for (int language = 0; language < i18n::languageCount; ++language)
    {
        i18n::uiLanguage.store (language);
        // Russian shows the source texts themselves, so the pairs compared below remain different
        // and would fail.
        if (language == i18n::russian)
        {
            EXPECT_EQ (i18n::translate ("Широкое"), utf8 ("Широкое"));
            continue;
        }

        EXPECT_EQ (i18n::translate ("Открыть"), utf8 (openInLanguage[language])) << "language " << language;
        EXPECT_EQ (i18n::translate ("Широкое"), utf8 (openInLanguage[language])) << "language " << language;
        // From here only equality is checked, not the wording: two Russian forms with one English
        // value must end in the same text.
        EXPECT_EQ (i18n::translate (" доли"), i18n::translate (" долей")) << "language " << language;
        EXPECT_EQ (i18n::translate (" такта"), i18n::translate (" тактов")) << "language " << language;
        EXPECT_EQ (i18n::translate ("аккорды"), i18n::translate ("аккордов")) << "language " << language;
        EXPECT_EQ (i18n::translate ("Рисунок баса"), i18n::translate ("Ритм баса")) << "language " << language;
    }
}

TEST_F (Translate, ThreadOverrideWinsOnlyOnItsOwnThread)
{
    i18n::uiLanguage.store (i18n::italian);
    const juce::String italianMode = targetValue (i18n::italian, "Mode");
    ASSERT_TRUE (italianMode.isNotEmpty());

    // Both threads translate while the other is running, so neither sees the other's override.
    std::atomic<int> ready { 0 };
    juce::String fromOverridden, fromPlain;
    // Starts at a value other than the expected -1, so the test cannot pass without the thread
    // having written it.
    int overrideSeenByPlain = 0;

    // A meeting point for two threads: each adds one and then yields until the counter reads 2.
    // Neither goes on to translate before the other has arrived.
    auto waitForBoth = [&ready]
    {
        ready.fetch_add (1);
        while (ready.load() < 2)
            std::this_thread::yield();
    };

    std::thread overridden ([&]
                            {
        // Must come before the meeting point, so that the override is already in force when the
        // other thread reads its own.
        i18n::languageOverride = i18n::english;
        waitForBoth();
        fromOverridden = i18n::translate ("Лад"); });
    std::thread plain ([&]
                       {
        waitForBoth();
        overrideSeenByPlain = i18n::languageOverride;
        fromPlain = i18n::translate ("Лад"); });
    // The results are plain variables without a lock. Each is written by one thread only, and
    // joining both makes them readable here.
    overridden.join();
    plain.join();

    EXPECT_EQ (fromOverridden, utf8 ("Mode"));
    EXPECT_EQ (fromPlain, italianMode);
    EXPECT_EQ (overrideSeenByPlain, -1);
    EXPECT_EQ (i18n::translate ("Лад"), italianMode); // this thread has no override either
}

TEST_F (Translate, NewThreadsStartWithoutOverride)
{
    i18n::languageOverride = i18n::german;
    // Starts at 0 so that a thread that wrote nothing would not look like one that saw -1.
    int seen = 0;
    std::thread other ([&seen]
                       { seen = i18n::languageOverride; });
    other.join();
    EXPECT_EQ (seen, -1);
    // The thread that set the override still has it, although the new one did not inherit it.
    EXPECT_EQ (i18n::currentLanguage(), i18n::german);
}

TEST_F (Translate, CurrentLanguageRule)
{
    struct Case
    {
        int ui, override, expected;
    };
    // Only -1 is shown to mean no override: 0 is a real choice, so { 5, 0 } gives Russian. Numbers
    // outside the table, such as 9 and 12, come back unchanged; the choice of language does not
    // correct them.
    const Case cases[] = {
        { 0, -1, 0 },
        { 5, -1, 5 },
        { 5, 1, 1 },
        { 5, 0, 0 },
        { 2, 7, 7 },
        { 9, -1, 9 },
        { 3, 12, 12 },
    };
    for (const auto& c : cases)
    {
        i18n::uiLanguage.store (c.ui);
        i18n::languageOverride = c.override;
        EXPECT_EQ (i18n::currentLanguage(), c.expected) << "ui " << c.ui << " override " << c.override;
    }
}

TEST_F (Translate, LanguageOutOfRangeActsAsEnglish)
{
    struct Case
    {
        int ui, override;
    };
    // The range matters after the choice is made: in { 3, 8 } the override 8 wins over a valid 3
    // and then acts as English, with no return to language 3.
    const Case cases[] = { { 8, -1 }, { 99, -1 }, { -4, -1 }, { 3, 8 }, { 0, 1000 } };
    for (const auto& c : cases)
    {
        i18n::uiLanguage.store (c.ui);
        i18n::languageOverride = c.override;
        // Getting "Mode" shows that such an index uses the English table; Russian behaviour would
        // have returned "Лад".
        EXPECT_EQ (i18n::translate ("Лад"), utf8 ("Mode")) << "ui " << c.ui << " override " << c.override;
        EXPECT_EQ (i18n::translate ("доля"), utf8 ("доля"));
        EXPECT_EQ (i18n::translateFromEnglish ("Mode"), utf8 ("Mode"));
    }
}

TEST_F (Translate, LanguageTableOfOtherIndexesIsTheSharedEmptyMap)
{
    // Index 1 belongs to this group too, because the English table is reached through englishTable
    // and not through languageTable.
    const auto& empty = i18n::languageTable (0);
    for (int language : { -1, 0, 1, 8, 1000 })
    {
        EXPECT_TRUE (i18n::languageTable (language).empty()) << "language " << language;
        // Compares addresses, so a second empty map would fail even though its contents are equal.
        EXPECT_EQ (&i18n::languageTable (language), &empty) << "language " << language;
    }
    for (int language = i18n::spanish; language <= i18n::chinese; ++language)
        EXPECT_NE (&i18n::languageTable (language), &empty);
}

TEST_F (Translate, RepeatedKeyKeepsTheFirstPair)
{
    const i18n::TextPair pairs[] = {
        { "Лад", "first" },
        { "Тональность", "Key" },
        { "Лад", "second" },
        { "Тональность", "later" },
    };
    // Four pairs with two distinct keys leave two entries. For "Лад" the first row wins and
    // "second" is dropped.
    const auto map = i18n::buildTranslationMap (pairs, std::size (pairs));
    EXPECT_EQ (map.size(), 2u);
    EXPECT_STREQ (i18n::lookup (map, "Лад"), "first");
    EXPECT_STREQ (i18n::lookup (map, "Тональность"), "Key");
    EXPECT_EQ (i18n::lookup (map, "лад"), nullptr);
}

// EXPECT and ASSERT_EQ on two char pointers compare addresses, not text, which is how a copy would
// be noticed. It also needs keys without repeats, as a later pair with the same key would get the
// first one's pointer.
TEST_F (Translate, MapValuesPointAtTheConstantTexts)
{
    // Values are not copied: the map hands back the very text of the pair list.
    for (std::size_t i = 0; i < i18n::englishPairCount; ++i)
        ASSERT_EQ (i18n::lookup (i18n::englishTable(), i18n::englishPairs[i].key), i18n::englishPairs[i].value) << i;
}

TEST_F (Translate, ConcurrentFirstUseBuildsOneTable)
{
    // Whichever table this process has not built yet is built here by eight threads at once.
    for (int language : { 1, 2, 3, 4, 5, 6, 7 })
    {
        // Serves as a starting line: no thread asks for the table until all eight have arrived,
        // which makes their first calls overlap.
        std::atomic<int> ready { 0 };
        // One slot for each thread, sized before any starts, so no two threads write the same
        // element and the vector never grows under them.
        std::vector<const i18n::TranslationMap*> seen (8, nullptr);
        std::vector<std::size_t> sizes (8, 0);
        std::vector<std::thread> threads;
        // The index is captured by value because the loop goes on changing it. The rest is
        // captured by reference and outlives the threads, which are joined below.
        for (int t = 0; t < 8; ++t)
            threads.emplace_back ([&, t]
                                  {
                ready.fetch_add (1);
                while (ready.load() < 8)
                    std::this_thread::yield();
                // English needs its own accessor: languageTable (1) is the shared empty map and
                // would fail the size check below.
                const auto& table = language == 1 ? i18n::englishTable() : i18n::languageTable (language);
                seen[(std::size_t) t] = &table;
                sizes[(std::size_t) t] = table.size(); });
        for (auto& thread : threads)
            thread.join();

        for (int t = 0; t < 8; ++t)
        {
            // One address for all eight means one table. The sizes, taken inside the threads,
            // would differ if one of them had seen the map half filled.
            EXPECT_EQ (seen[(std::size_t) t], seen[0]) << "language " << language;
            EXPECT_EQ (sizes[(std::size_t) t], sizes[0]) << "language " << language;
        }
        EXPECT_GT (sizes[0], 0u);
        EXPECT_TRUE (i18n::isTableBuilt (language));
    }
}

TEST_F (Translate, ScopedOverrideRestoresThePreviousValue)
{
    i18n::uiLanguage.store (i18n::german);
    {
        i18n::ScopedLanguageOverride english (i18n::english);
        EXPECT_EQ (i18n::translate ("Лад"), utf8 ("Mode"));
        {
            i18n::ScopedLanguageOverride russian (i18n::russian);
            EXPECT_EQ (i18n::translate ("Лад"), utf8 ("Лад"));
        }
        // The inner scope has put back the English it found, not -1; the thread is without an
        // override only after the outer scope ends.
        EXPECT_EQ (i18n::languageOverride, i18n::english);
    }
    EXPECT_EQ (i18n::languageOverride, -1);
    EXPECT_EQ (i18n::translate ("Лад"), targetValue (i18n::german, "Mode"));
}

TEST_F (Translate, DisplayNamesAndCodes)
{
    // Both arrays are indexed by language number and must be as long as languageCount, since the
    // loop below reads them up to it.
    const char* names[] = { "Русский", "English", "Español", "Deutsch", "Français", "Italiano", "日本語", "中文" };
    const char* codes[] = { "RU", "EN", "ES", "DE", "FR", "IT", "JA", "ZH" };
    for (int language = 0; language < i18n::languageCount; ++language)
    {
        EXPECT_STREQ (i18n::languageDisplayName (language), names[language]);
        EXPECT_STREQ (i18n::languageCode (language), codes[language]);
    }
    // The two functions differ outside the range: the code falls back to "EN", while the display
    // name is empty.
    for (int language : { -1, 8, 100 })
    {
        EXPECT_STREQ (i18n::languageCode (language), "EN");
        EXPECT_STREQ (i18n::languageDisplayName (language), "");
    }

    // Shown as written: the names are never looked up.
    i18n::uiLanguage.store (i18n::japanese);
    EXPECT_STREQ (i18n::languageDisplayName (i18n::english), "English");
}
} // namespace translatetests
