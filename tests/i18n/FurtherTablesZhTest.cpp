#include "i18n/Translate.h"
#include "tests/i18n/LanguageGuard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace
{
struct Row
{
    const char* russian;
    const char* expected;
};

juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}
} // namespace

TEST (FurtherTablesChinese, FixedRowsFromTheRussianSource)
{
    testsupport::LanguageGuard guard;
    i18n::languageOverride = i18n::chinese;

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
    for (const auto& row : rows)
        EXPECT_EQ (i18n::translate (row.russian), utf8 (row.expected)) << row.russian;
}

// Fourteen style and genre names are written in Chinese as in English; everything else is translated.
TEST (FurtherTablesChinese, FourteenNamesStayInEnglish)
{
    std::set<std::string> unchanged;
    for (std::size_t i = 0; i < i18n::chinesePairCount; ++i)
        if (std::string_view (i18n::chinesePairs[i].key) == i18n::chinesePairs[i].value)
            unchanged.insert (i18n::chinesePairs[i].key);
    EXPECT_EQ (unchanged.size(), 14u);
    for (const char* name : { "EDM / House", "Techno", "Boom bap", "ii – V", "K-pop", "Lo-fi" })
        EXPECT_EQ (unchanged.count (name), 1u) << name;
}
