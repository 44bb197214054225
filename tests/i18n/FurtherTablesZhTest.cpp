/*
 * Checks the Chinese table in two ways: fixed Russian sources are translated under a thread
 * override, and the entries whose value equals their key are counted straight from the table.
 */
#include "i18n/Translate.h"
#include "tests/i18n/LanguageGuard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace furthertableszhtest
{
namespace
{
using testsupport::utf8;
using Row = testsupport::FixedRow;
} // namespace

TEST (FurtherTablesChinese, FixedRowsFromTheRussianSource)
{
    testsupport::LanguageGuard guard;
    i18n::languageOverride = i18n::chinese;

    // The plural forms share one Chinese text, and the Cyrillic and Latin spellings of the last
    // genre both end at the same name.
    const Row rows[] = {
        { "Мажор (ионийский)", "大调（伊奥尼亚）" },
        { "Гармонический минор", "和声小调" },
        { "Аккорды лада", "调内和弦" },
        { "круг\nквинт", "五度圈" },
        { " доля", " 拍" },
        { " доли", " 拍" },
        { " такта", " 小节" },
        { " тактов", " 小节" },
        { "-е обращение", " 转位" },
        { " аккорд(а/ов) выбрано", " 个和弦已选中" },
        { "после аккорда", "之后：" },
        { "Тональность:", "调：" },
        { "Авто (из DAW)", "自动（DAW）" },
        { "Весёлые · Happy", "欢快" },
        { "▶  Играть", "▶  播放" },
        { "Отменить (⌘Z)", "撤销 (⌘Z)" },
        { "Привет! Это Quellory", "你好！这是 Quellory" },
        { "Автор — Kestrane", "作者 Kestrane" },
        { "Открыть", "开放" },
        { "Широкое", "开放" },
        { "Лоу-фай", "Lo-fi" },
        { "Lo-fi", "Lo-fi" },
    };
    testsupport::expectFixedRows (rows);
}

// Fourteen style and genre names are written in Chinese as in English; everything else is translated.
TEST (FurtherTablesChinese, FourteenNamesStayInEnglish)
{
    const auto unchanged = testsupport::keysLeftAsTheyAre (i18n::chinesePairs, i18n::chinesePairCount);
    // The count covers the whole table, so leaving one more entry in English, or translating one
    // of these, means changing this number. Six of the names are also checked one by one below.
    EXPECT_EQ (unchanged.size(), 14u);
    for (const char* name : { "EDM / House", "Techno", "Boom bap", "ii – V", "K-pop", "Lo-fi" })
        EXPECT_EQ (unchanged.count (name), 1u) << name;
}
} // namespace furthertableszhtest
