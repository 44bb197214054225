/*
 * Scans the program's sources for literals passed to translate and requires a translation for each
 * one. The scan maps every text to the files using it; the last test looks the text up in the
 * English table and then uses the English value as the key into each further table. A separate
 * test pins down what the literal scanner accepts, since the table check relies on it.
 */
#include "i18n/Translate.h"
#include "tests/i18n/SourceTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace sourcetexttests
{
#ifndef QL_SOURCE_DIR
#error "QL_SOURCE_DIR must name the repository root"
#endif

namespace
{
// Every folder whose code shows interface texts.
const char* const scannedFolders[] = { "core", "i18n", "instruments", "processor", "ui", "analysis", "standalone" };

// Source text -> the files that pass it to translate.
std::map<std::string, std::set<std::string>> textsPassedToTranslate()
{
    namespace fs = std::filesystem;
    std::map<std::string, std::set<std::string>> texts;
    const fs::path root (QL_SOURCE_DIR);
    for (const char* folder : scannedFolders)
    {
        std::error_code error;
        // A folder that is absent is skipped without a failure; the minimum number of texts
        // checked later guards against a scan that finds too little.
        if (!fs::is_directory (root / folder, error))
            continue;
        // The error_code forms report a file system problem through error instead of throwing, so
        // an unreadable folder ends its own walk and the next folder is still scanned.
        for (fs::recursive_directory_iterator it (root / folder, error), end; it != end; it.increment (error))
        {
            if (error)
                break;
            const auto extension = it->path().extension();
            if (!it->is_regular_file (error) || (extension != ".cpp" && extension != ".h"))
                continue;
            std::ifstream in (it->path(), std::ios::binary);
            std::stringstream content;
            content << in.rdbuf();
            // The set keeps a file once per text, however often the file uses it. Paths are
            // relative to the root to keep failure messages short.
            for (const auto& text : testsupport::translatedLiterals (content.str()))
                texts[text].insert (fs::relative (it->path(), root).string());
        }
    }
    return texts;
}

// Chord marks that go through translate so that a language could write them its own way, but that no
// table translates: every language shows them as they are.
const std::set<std::string> marksShownAsWritten { "ø", "°" };
} // namespace

TEST (SourceTextScanner, FindsLiteralsPassedToTranslate)
{
    // The raw string leaves escapes as they stand in a source file, so the scanner itself has to
    // decode \n and \". The samples also cover a u8 prefix, joined literals, longer function
    // names, a variable argument and a comment.
    const std::string source = R"cpp(
        label.setText (i18n::translate ("Лад"), juce::dontSendNotification);
        auto a = translate("Стиль");
        auto b = i18n::translate ( u8" доля" );
        auto c = translate ("круг\nквинт") + translate ("Скажи \"да\"");
        auto d = translate ("Первая " "и вторая");
        auto e = translateFromEnglish ("Mode");
        auto f = mytranslate ("Не то");
        auto g = translate (name);
        // translate ("В комментарии")
    )cpp";

    const std::vector<std::string> expected = { "Лад", "Стиль", " доля", "круг\nквинт", "Скажи \"да\"", "Первая и вторая" };
    // Compares vectors, so the order in the source and the absence of extra texts are checked too.
    EXPECT_EQ (testsupport::translatedLiterals (source), expected);
}

TEST (SourceTexts, EveryTranslatedLiteralHasAnEntryInEveryTable)
{
    const auto texts = textsPassedToTranslate();
    RecordProperty ("TranslatedLiterals", (int) texts.size());
    // The interface passes hundreds of literals; finding few means the scan is broken.
    EXPECT_GE (texts.size(), 40u);

    for (const auto& [text, files] : texts)
    {
        std::string where;
        for (const auto& file : files)
            where += " " + file;

        const char* english = i18n::lookup (i18n::englishTable(), text.c_str());
        // The exemption applies only while the mark has no English entry; once it has one, it is
        // checked like any other text.
        if (english == nullptr && marksShownAsWritten.count (text) != 0)
        {
            for (int language = i18n::russian; language <= i18n::chinese; ++language)
            {
                // Lives for one pass of the loop, so each language is overridden separately.
                const i18n::ScopedLanguageOverride shown (language);
                EXPECT_EQ (i18n::translate (text.c_str()).toStdString(), text) << language;
            }
            continue;
        }
        if (english == nullptr)
        {
            ADD_FAILURE() << "no English for \"" << text << "\" (used in" << where << ")";
            // Without an English value there is no key for the other tables. The failure is not
            // fatal, so one run lists all missing texts.
            continue;
        }
        // Relies on the language numbers being consecutive from Spanish to Chinese; a language
        // numbered outside that range is not checked here.
        for (int language = i18n::spanish; language <= i18n::chinese; ++language)
            EXPECT_NE (i18n::lookup (i18n::languageTable (language), english), nullptr)
                << "language " << language << " has no entry for \"" << english << "\" (used in" << where << ")";
    }
}
} // namespace sourcetexttests
