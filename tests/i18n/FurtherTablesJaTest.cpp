/*
 * Checks the Japanese table through fixed translations and through the set of entries left in
 * English, then checks the punctuation of the Japanese and Chinese tables together. The fixed rows
 * go through translate and need the language override; the other tests read the table rows
 * directly and need no language set.
 */
#include "i18n/Translate.h"
#include "tests/i18n/LanguageGuard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace furthertablesjatest
{
namespace
{
using testsupport::utf8;
using Row = testsupport::FixedRow;

bool endsWith (std::string_view text, std::string_view tail)
{
    // The size test must come first: with a longer tail the unsigned subtraction would wrap and
    // substr would throw.
    return text.size() >= tail.size() && text.substr (text.size() - tail.size()) == tail;
}

// Keyboard shortcuts keep the half-width brackets of the menus ("元に戻す (⌘Z)", "削除   (Delete)").
bool opensShortcutHint (std::string_view afterBracket)
{
    // Delete and Esc include their closing bracket, so they must fill the brackets alone, while
    // the other starts may be followed by any key. A short remainder is no problem, as substr cuts
    // the length to what is there.
    for (std::string_view start : { "⌘", "⇧", "Ctrl+", "Shift+", "Delete)", "Esc)" })
        if (afterBracket.substr (0, start.size()) == start)
            return true;
    return false;
}
} // namespace

TEST (FurtherTablesJapanese, FixedRowsFromTheRussianSource)
{
    // Must precede the override below, so that it saves the earlier value and not Japanese.
    testsupport::LanguageGuard guard;
    i18n::languageOverride = i18n::japanese;

    const Row rows[] = {
        { "Мажор (ионийский)", "長調（イオニアン）" },
        { "Гармонический минор", "ハーモニック・マイナー" },
        { "Аккорды лада", "ダイアトニック" },
        { "круг\nквинт", "五度圏" },
        { " доля", " 拍" },
        { " долей", " 拍" },
        { " такт", " 小節" },
        { " тактов", " 小節" },
        { "-е обращение", " 転回形" },
        { " аккорд(а/ов) выбрано", " 個のコードを選択中" },
        { "после аккорда", "次のコードの後:" },
        { "Тональность:", "キー：" },
        { "Авто (из DAW)", "自動（DAW）" },
        { "Весёлые · Happy", "明るい" },
        { "▶  Играть", "▶  再生" },
        { "Отменить (⌘Z)", "元に戻す (⌘Z)" },
        { "Привет! Это Quellory", "こんにちは！ Quellory です" },
        { "Автор — Kestrane", "制作：Kestrane" },
        { "Открыть", "オープン" },
        { "Широкое", "オープン" },
    };
    testsupport::expectFixedRows (rows);
}

TEST (FurtherTablesJapanese, OnlyTheCadenceNameStaysInEnglish)
{
    const auto unchanged = testsupport::keysLeftAsTheyAre (i18n::japanesePairs, i18n::japanesePairCount);
    // Comparing the whole set catches a further entry left in English as well as a change to this
    // one.
    EXPECT_EQ (unchanged, std::set<std::string> { "ii – V" });
}

// Japanese and Chinese write labels with full-width colons and brackets; the one given exception is
// the "after" caption, which ends in a half-width colon.
TEST (FurtherTablesJapanese, JapaneseAndChineseUseFullWidthPunctuation)
{
    struct List
    {
        const char* name;
        const i18n::TextPair* pairs;
        std::size_t count;
    };
    const List lists[] = {
        { "Japanese", i18n::japanesePairs, i18n::japanesePairCount },
        { "Chinese", i18n::chinesePairs, i18n::chinesePairCount },
    };
    for (const auto& list : lists)
    {
        SCOPED_TRACE (list.name);
        // Without this an empty table would pass, because the loop below would check nothing.
        ASSERT_GT (list.count, 0u);
        for (std::size_t i = 0; i < list.count; ++i)
        {
            const std::string_view key = list.pairs[i].key;
            const std::string_view value = list.pairs[i].value;
            if (endsWith (key, ":"))
            {
                EXPECT_TRUE (endsWith (value, "：")) << key;
            }
            if (key != "after")
            {
                // Refuses the half-width colon anywhere in the value, not just at its end.
                EXPECT_EQ (value.find (':'), std::string_view::npos) << key;
            }
            // Visits each half-width bracket. In "元に戻す (⌘Z)" the text after the bracket is "⌘Z)",
            // which starts with an accepted mark. Full-width brackets are different bytes and are
            // not found here.
            for (auto at = value.find ('('); at != std::string_view::npos; at = value.find ('(', at + 1))
                EXPECT_TRUE (opensShortcutHint (value.substr (at + 1))) << key;
        }
    }
}
} // namespace furthertablesjatest
