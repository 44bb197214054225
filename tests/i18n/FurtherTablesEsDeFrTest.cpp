/*
 * Holds the Spanish, German and French tables to shared rules. One test goes through translate and
 * switches the process-wide language for each lookup; the others read the table rows directly,
 * using one list of the three tables. They check row order against the English table, glyphs and
 * names kept from key to value, and the spacing of punctuation.
 */
#include "i18n/Tables.h"
#include "i18n/Translate.h"
#include "tests/i18n/LanguageGuard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace furthertablesesdefrtest
{
namespace
{
using testsupport::utf8;

struct EsDeFrList
{
    const char* name;
    // Selects the punctuation rule for the list; name only labels failure messages.
    int language;
    const i18n::TextPair* pairs;
    std::size_t count;
};

std::vector<EsDeFrList> esDeFrLists()
{
    return {
        { "Spanish", i18n::spanish, i18n::spanishPairs, i18n::spanishPairCount },
        { "German", i18n::german, i18n::germanPairs, i18n::germanPairCount },
        { "French", i18n::french, i18n::frenchPairs, i18n::frenchPairCount },
    };
}

// Counts matches that do not overlap. The piece must not be empty: the search would then advance
// by zero and find the same position forever.
std::size_t occurrences (std::string_view text, std::string_view piece)
{
    std::size_t count = 0;
    for (auto at = text.find (piece); at != std::string_view::npos; at = text.find (piece, at + piece.size()))
        ++count;
    return count;
}

class EsDeFrTables : public ::testing::Test
{
protected:
    // Saves the language state when the fixture is built and restores it when the fixture is
    // destroyed, so tests may store a new language without cleaning up, even when an expectation
    // fails.
    testsupport::LanguageGuard guard;
};
} // namespace

// Rows whose values are fixed exactly, reached from their Russian source texts through both stages.
TEST_F (EsDeFrTables, FixedRowsFromTheirRussianSources)
{
    struct Row
    {
        const char* russian;
        const char* es;
        const char* de;
        const char* fr;
    };
    // Several Russian sources may share one result. The three Russian plural forms of the bar
    // count become one singular and one plural in Spanish and German, and a single abbreviation in
    // French.
    const Row rows[] = {
        { "Мажор (ионийский)", "Mayor (jónico)", "Dur (ionisch)", "Majeur (ionien)" },
        { "Гармонический минор", "Menor armónica", "Harmonisch Moll", "Mineur harmonique" },
        { "Аккорды лада", "Acordes de la escala", "Leitereigene Akkorde", "Accords de la gamme" },
        { "круг\nквинт", "círculo de\nquintas", "Quinten-\nzirkel", "cycle des\nquintes" },
        { " доля", " tiempo", " Schlag", " temps" },
        { " доли", " tiempos", " Schläge", " temps" },
        { " долей", " tiempos", " Schläge", " temps" },
        { " такт", " compás", " Takt", " mes." },
        { " такта", " compases", " Takte", " mes." },
        { " тактов", " compases", " Takte", " mes." },
        { "-е обращение", " inversión", " Umkehrung", " renversement" },
        { " аккорд(а/ов) выбрано", " acordes seleccionados", " Akkorde ausgewählt", " accords sélectionnés" },
        { "после аккорда", "después de", "nach", "après" },
        { "Тональность:", "Tonalidad:", "Tonart:", "Tonalité :" },
        { "Авто (из DAW)", "Auto (DAW)", "Auto (DAW)", "Auto (DAW)" },
        { "Весёлые · Happy", "Alegres", "Fröhlich", "Joyeuses" },
        { "▶  Играть", "▶  Reproducir", "▶  Abspielen", "▶  Lecture" },
        { "Отменить (⌘Z)", "Deshacer (⌘Z)", "Rückgängig (⌘Z)", "Annuler (⌘Z)" },
        { "Привет! Это Quellory", "¡Hola! Esto es Quellory", "Hallo! Das ist Quellory", "Salut ! Voici Quellory" },
        { "Автор — Kestrane", "Creado por Kestrane", "Erstellt von Kestrane", "Créé par Kestrane" },
        { "Открыть", "Abierta", "Weit", "Large" },
        { "Широкое", "Abierta", "Weit", "Large" },
    };

    for (const auto& row : rows)
    {
        // Both arrays must keep the same order, since the index pairs each expected text with its
        // language.
        const char* expected[] = { row.es, row.de, row.fr };
        const int languages[] = { i18n::spanish, i18n::german, i18n::french };
        for (int i = 0; i < 3; ++i)
        {
            // The language must be stored before translate runs, because the call takes only the
            // Russian text.
            i18n::uiLanguage.store (languages[i]);
            EXPECT_EQ (i18n::translate (row.russian), utf8 (expected[i])) << row.russian << " in language " << languages[i];
        }
    }

    // The product name stays whole, also inside a German compound.
    i18n::uiLanguage.store (i18n::german);
    EXPECT_EQ (i18n::translate ("Ноты Quellory"), utf8 ("Quellory-Noten"));
}

// The rows follow the English table: one per distinct English value, at its first occurrence, so the
// three lists read side by side with the English one. Keys that are not English values (the help
// texts) may sit anywhere between them.
TEST_F (EsDeFrTables, EnglishValuesAppearInEnglishTableOrder)
{
    std::vector<std::string_view> englishOrder;
    // Only the first insertion of a value reports success, so a value shared by several Russian
    // keys enters englishOrder once, at its first place.
    std::set<std::string_view> seen;
    for (std::size_t i = 0; i < i18n::englishPairCount; ++i)
        if (seen.insert (i18n::englishPairs[i].value).second)
            englishOrder.push_back (i18n::englishPairs[i].value);

    for (const auto& list : esDeFrLists())
    {
        SCOPED_TRACE (list.name);
        // Index of the English value awaited next. It moves only on a match, so other keys are
        // passed over. For the order A, B, C, a list A, help, B, C ends at 3 and passes; a list A,
        // C, B ends at 2, and C is reported.
        std::size_t next = 0;
        for (std::size_t i = 0; i < list.count && next < englishOrder.size(); ++i)
            if (list.pairs[i].key == englishOrder[next])
                ++next;
        // The message repeats the bounds check because next equals the size when every value was
        // found, and indexing there would be out of range.
        EXPECT_EQ (next, englishOrder.size()) << "first value out of order or missing: "
                                              << (next < englishOrder.size() ? englishOrder[next] : "");
    }
}

// Glyphs, key captions and the product name are part of what the user reads and clicks; a
// translation keeps each of them as often as its key has it.
TEST_F (EsDeFrTables, ValuesKeepGlyphsAndNames)
{
    const char* kept[] = { "▶", "■", "⇩", "＋", "✎", "⌘", "⇧", "●", "▾", "↺", "‹", "›", "⋯", "✓", "←", "→",
                           "½", "Quellory", "Kestrane", "DAW", "MIDI", "(Delete)", "(Esc)", "REC" };
    for (const auto& list : esDeFrLists())
    {
        SCOPED_TRACE (list.name);
        for (std::size_t i = 0; i < list.count; ++i)
        {
            const std::string_view key = list.pairs[i].key;
            const std::string_view value = list.pairs[i].value;
            // Equal counts work in both directions: a glyph added to the value fails just as a
            // lost one does.
            for (const char* piece : kept)
                EXPECT_EQ (occurrences (value, piece), occurrences (key, piece)) << piece << " in: " << key;
        }
    }
}

// French sets a space before : ; ! ? and inside guillemets; Spanish and German never do.
TEST_F (EsDeFrTables, PunctuationFollowsEachLanguage)
{
    for (const auto& list : esDeFrLists())
    {
        SCOPED_TRACE (list.name);
        const bool french = list.language == i18n::french;
        for (std::size_t i = 0; i < list.count; ++i)
        {
            const std::string value = list.pairs[i].value;
            // Starts at 1 so that a preceding byte exists; a mark that opens the text is therefore
            // not checked. Going byte by byte is sound in UTF-8, where the bytes of a multi-byte
            // character never equal an ASCII mark.
            for (std::size_t at = 1; at < value.size(); ++at)
            {
                const char c = value[at];
                if (c != ':' && c != ';' && c != '!' && c != '?')
                    continue;
                // Only the plain ASCII space counts. "Tonalité :" passes for French, while a
                // no-break space before the colon would fail, since its last byte is not ' '.
                if (french)
                    EXPECT_EQ (value[at - 1], ' ') << value;
                else
                    EXPECT_NE (value[at - 1], ' ') << value;
            }
            if (french)
            {
                // Equal counts mean that each opening guillemet is followed by a space and each
                // closing one preceded by it. A text without guillemets passes with 0 on both
                // sides.
                EXPECT_EQ (occurrences (value, "«"), occurrences (value, "« ")) << value;
                EXPECT_EQ (occurrences (value, "»"), occurrences (value, " »")) << value;
            }
            else
            {
                // Guillemets themselves are allowed here; only the inner space is refused.
                EXPECT_EQ (occurrences (value, "« "), 0u) << value;
                EXPECT_EQ (occurrences (value, " »"), 0u) << value;
            }
        }
    }
}
} // namespace furthertablesesdefrtest
