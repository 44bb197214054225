// What the user reads when a file of his could not be written: his language throughout, the file,
// and the reason his folder shows, never the writers' English.
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"
#include "tests/ui/panel/ScriptedDialogs.h"

#include "processor/Takes.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/Recording.h"
#include "ui/results/ScoreExport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace filefailuretests
{
using namespace panel;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
juce::File home() { return juce::File::getSpecialLocation (juce::File::userHomeDirectory); }

juce::String tr (const char* russian) { return i18n::translate (russian); }

// The message of the information box that opens within two seconds, or "(none)".
juce::String shownMessage()
{
    for (int waited = 0; waited < 2000; waited += 10)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)))
            {
                // The framework describes a box as its title, ". " and its message.
                const auto message = alert->getDescription().fromFirstOccurrenceOf (alert->getName() + ". ", false, false);
                alert->exitModalState (0);
                testsupport::pumpMessages (20);
                return message;
            }
        testsupport::pumpMessages (10);
    }
    return "(none)";
}

// One way a save fails: what is done to make it fail, and what the user should read then.
struct FailureCase
{
    const char* name;
    bool needsDisplay;
    std::function<juce::String (MainPanel&)> failAndExpect; // returns the expected message
};

void PrintTo (const FailureCase& c, std::ostream* os) { *os << c.name; }

class FileFailure : public ::testing::TestWithParam<FailureCase>
{
protected:
    testsupport::LanguageGuard language;
};

INSTANTIATE_TEST_SUITE_P (
    Saves, FileFailure,
    ::testing::Values (
        // The folder the score was to go into is gone by the time the dialog is confirmed (a disk
        // taken out, a folder deleted meanwhile).
        FailureCase { "ScoreIntoAFolderThatWentAway", true, [] (MainPanel& panel) -> juce::String
                      {
                          const auto desktop = home().getChildFile ("Desktop");
                          desktop.createDirectory();
                          panel.scoreView.saveScore (score::exportPng, panel.fileChooser);
                          juce::FileBrowserComponent* browser = nullptr;
                          for (int waited = 0; waited < 2000 && browser == nullptr; waited += 10)
                          {
                              if (auto* dialog = juce::Component::getCurrentlyModalComponent())
                                  browser = testsupport::findInside<juce::FileBrowserComponent> (*dialog);
                              testsupport::pumpMessages (10);
                          }
                          if (browser == nullptr)
                              return "(no dialog)";
                          const auto target = browser->getSelectedFile (0);
                          desktop.deleteRecursively();
                          juce::Component::getCurrentlyModalComponent()->exitModalState (1);
                          return tr ("Не получилось сохранить файл.") + "\n" + target.getFullPathName() + "\n" + tr ("Такой папки нет.");
                      } },
        FailureCase { "ChainIntoAMissingFolder", false, [] (MainPanel& panel) -> juce::String
                      {
                          testsupport::ScriptedDialogs dialogs;
                          dialogs.answer = home().getChildFile ("gone/chain.mid");
                          chooseSaveChain (panel);
                          return tr ("Не получилось сохранить MIDI-файл.") + "\n" + dialogs.answer.getFullPathName() + "\n" + tr ("Такой папки нет.");
                      } },
        // No private folder can be made for the take's files.
        FailureCase { "TakeWithoutAFolderForItsFiles", false, [] (MainPanel& panel) -> juce::String
                      {
                          const auto notAFolder = home().getChildFile ("cache-is-a-file");
                          notAFolder.replaceWithText ("x");
                          setenv ("XDG_CACHE_HOME", notAFolder.getFullPathName().toRawUTF8(), 1);
                          toggleRecording (panel);
                          return tr ("Не получилось начать запись.");
                      } },
        // The take thread could not write a take file and stopped the take; the processor left its
        // notice for the panel's timer.
        FailureCase { "TakeStoppedByAFailedWrite", false, [] (MainPanel& panel) -> juce::String
                      {
                          panel.processor.takeWriters.failureNotice = "The take stopped because a take file could not be written: writing " + takes::takeMixFile().getFullPathName() + " failed: No space left on device. What was recorded until then is kept.";
                          panel.timerCallback();
                          return tr ("Запись остановилась: её файл не получилось записать. Записанное до этого осталось.") + "\n" + takes::takeMixFile().getFullPathName();
                      } }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (FileFailure, SaysItInTheUsersLanguageWithTheFileAndWhatItsFolderShows)
{
    const auto& c = GetParam();
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "the message box needs a display";
    if (c.needsDisplay && juce::FileChooser::isPlatformDialogAvailable())
        GTEST_SKIP() << "a native chooser would open, which a test cannot answer";
    EditorFixture f (ProcessorFixture::Build::application);
    f.editor->switchLanguage (i18n::german);
    auto& panel = *f.editor->getPanel();

    const auto expected = c.failAndExpect (panel);
    const auto shown = shownMessage();
    EXPECT_EQ (shown, expected);
    for (const char* english : { "failed", "could not", "does not exist", "there is no" })
        EXPECT_FALSE (shown.containsIgnoreCase (english)) << "the writers' English: " << shown;
}
} // namespace
} // namespace filefailuretests
