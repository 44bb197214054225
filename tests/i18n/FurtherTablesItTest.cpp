#include "i18n/Translate.h"
#include "tests/i18n/LanguageGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace furthertablesittest
{
namespace
{
using testsupport::utf8;
using Row = testsupport::FixedRow;

struct LanguageList
{
    const char* name;
    const i18n::TextPair* pairs;
    std::size_t count;
};
} // namespace

// The rows whose Italian is fixed, reached the way the interface reaches them: from the Russian source
// text through English. Russian texts that share an English value must land on the same Italian.
TEST (FurtherTablesItalian, FixedRowsFromTheRussianSource)
{
    testsupport::LanguageGuard guard;
    i18n::languageOverride = i18n::italian;

    const Row rows[] = {
        { "Мажор (ионийский)", "Maggiore (ionico)" },
        { "Гармонический минор", "Minore armonica" },
        { "Аккорды лада", "Accordi della scala" },
        { "круг\nквинт", "circolo delle\nquinte" },
        { " доля", " movimento" },
        { " доли", " movimenti" },
        { " долей", " movimenti" },
        { " такт", " batt." },
        { " такта", " batt." },
        { " тактов", " batt." },
        { "-е обращение", " rivolto" },
        { " аккорд(а/ов) выбрано", " accordi selezionati" },
        { "после аккорда", "dopo" },
        { "Тональность:", "Tonalità:" },
        { "Авто (из DAW)", "Auto (DAW)" },
        { "Весёлые · Happy", "Allegre" },
        { "▶  Играть", "▶  Play" },
        { "Отменить (⌘Z)", "Annulla (⌘Z)" },
        { "Привет! Это Quellory", "Ciao! Questo è Quellory" },
        { "Автор — Kestrane", "Creato da Kestrane" },
        { "Открыть", "Larga" },
        { "Широкое", "Larga" },
    };
    testsupport::expectFixedRows (rows);
}

// Glyphs that stand for actions and the names of the product and its maker are never translated away,
// in any of the Italian, Japanese and Chinese tables.
TEST (FurtherTablesItalian, ValuesKeepGlyphsAndNamesOfTheirKeys)
{
    const LanguageList lists[] = {
        { "Italian", i18n::italianPairs, i18n::italianPairCount },
        { "Japanese", i18n::japanesePairs, i18n::japanesePairCount },
        { "Chinese", i18n::chinesePairs, i18n::chinesePairCount },
    };
    const std::string_view kept[] = { "▶", "●", "■", "⇩", "＋", "✎", "⌘", "⇧", "↺", "‹", "›", "Quellory", "Kestrane", "MIDI", "DAW" };
    for (const auto& list : lists)
    {
        SCOPED_TRACE (list.name);
        ASSERT_GT (list.count, 0u);
        for (std::size_t i = 0; i < list.count; ++i)
        {
            const std::string_view key = list.pairs[i].key;
            const std::string_view value = list.pairs[i].value;
            for (auto piece : kept)
                if (key.find (piece) != std::string_view::npos)
                {
                    EXPECT_NE (value.find (piece), std::string_view::npos) << piece << " lost in: " << key;
                }
        }
    }
}
} // namespace furthertablesittest
