// Quitting the application with a recorded take that is not saved: the close button, the Quit item
// and Ctrl+Q ask first, in the user's language, and the answer decides whether the take is saved,
// discarded or the program stays open.
#include "tests/i18n/LanguageGuard.h"
#include "tests/processor/PlaybackHarness.h"
#include "tests/ui/panel/PanelTestSupport.h"
#include "tests/ui/panel/ScriptedDialogs.h"

#include "processor/Folders.h"
#include "processor/Takes.h"
#include "ui/panel/ApplicationWindow.h"
#include "ui/panel/FileMenu.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/Recording.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace quittests
{
using namespace panel;
using deliverable::Kind;
using testsupport::ScriptedDialogs;
using testsupport::utf8;

namespace
{
// Cast to a count it also measures time for `harness.run`: `rate` is one second, 48000 samples,
// and `0.5 * rate` is 24000.
constexpr double rate = 48000.0;

// Satisfies the window's need for a menu model with one empty menu. The tests reach the Quit item
// through the panel's own handler, so nothing has to be listed here.
struct NoMenu : juce::MenuBarModel
{
    juce::StringArray getMenuBarNames() override { return { "File" }; }
    juce::PopupMenu getMenuForIndex (int, const juce::String&) override { return {}; }
    void menuItemSelected (int, int) override {}
};

// The message boxes on the screen now.
juce::Array<juce::AlertWindow*> shownBoxes()
{
    // Walks the desktop's top-level components and skips hidden ones, so a dismissed box that is
    // not deleted yet is not counted.
    juce::Array<juce::AlertWindow*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)); box != nullptr && box->isVisible())
            boxes.add (box);
    return boxes;
}

// The question icon tells the quit's question from other boxes, such as the one reporting a failed
// save. Null means that nothing is being asked, and the tests assert on that too.
juce::AlertWindow* shownQuestion()
{
    for (auto* box : shownBoxes())
        if (box->getAlertType() == juce::MessageBoxIconType::QuestionIcon)
            return box;
    return nullptr;
}

// The framework describes a box as its title, ". " and its message.
juce::String messageOf (juce::AlertWindow& box)
{
    // With the title "Quit" and the description "Quit. Save it?" this gives "Save it?". If the
    // description does not have that form, the result is empty and a comparison with the expected
    // message fails.
    return box.getDescription().fromFirstOccurrenceOf (box.getName() + ". ", false, false);
}

// Keeps the order of the box's children, so a comparison with a list checks the order of the
// buttons as well as their texts.
juce::StringArray buttonTexts (juce::AlertWindow& box)
{
    juce::StringArray texts;
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            texts.add (button->getButtonText());
    return texts;
}

// Presses the question's button with this text, as a click would.
bool press (juce::AlertWindow& box, const juce::String& text)
{
    // The text must match exactly. False means that no button carries it, which the callers turn
    // into a test failure.
    for (auto* child : box.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
        {
            // The click is posted to the message queue and not handled in this call, so the
            // messages must be pumped before a caller can check its effect.
            button->triggerClick();
            testsupport::pumpMessages (100);
            // Returns without looking at the box again: the click may have closed and deleted it,
            // so neither the loop nor the caller may go on using its children.
            return true;
        }
    return false;
}

// Works on a list taken beforehand, so boxes leaving the desktop do not disturb the loop. The
// callbacks of a modal box arrive through the message loop, hence the pumping at the end.
void closeBoxes()
{
    for (auto* box : shownBoxes())
        box->exitModalState (0);
    testsupport::pumpMessages (50);
}

// The take's files on disk.
juce::StringArray takeFilesOnDisk()
{
    // Lists names directly inside the takes folder, without subfolders. While a take is kept the
    // tests expect `1 + takes::stemCount` of them, and none once it is discarded or saved
    // elsewhere.
    juce::StringArray names;
    for (const auto& f : folders::takes().findChildFiles (juce::File::findFiles, false, "*.wav"))
        names.add (f.getFileName());
    return names;
}

juce::File outputFolder() { return testsupport::emptyTempFolder ("saved at quitting"); }

// The application's window with its editor over a processor that the test drives block by block,
// quitting into a counter.
class QuitWithATake : public ::testing::Test
{
protected:
    // The settings come before `createEditorIfNeeded`, so the editor is built with them already in
    // force.
    void SetUp() override
    {
        // Skipping leaves `window` null and the test body does not run, but `TearDown` still does,
        // which is why it checks the pointer.
        if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
            GTEST_SKIP() << "no display to ask on";
        // The editor shows the processor's language.
        harness.processor().setInterfaceLanguage (i18n::russian);
        prefs::setAndSave ("guideSeen", true);
        TonvexProcessor::claimMissingSamplesAlert (false);
        // The processor hands out a bare pointer to the editor; wrapping it at once gives the
        // window ownership of it.
        window = std::make_unique<ApplicationWindow> (std::unique_ptr<juce::AudioProcessorEditor> (harness.processor().createEditorIfNeeded()), menu);
        // Counting instead of ending the process lets a test go on after a quit, and a request
        // that quits twice shows up as 2.
        window->onQuit = [this]
        { ++quits; };
    }

    void TearDown() override
    {
        // Open boxes go first, while the panel and the processor that their callbacks may reach
        // still exist.
        closeBoxes();
        // As the application's holder does before its window goes.
        if (window != nullptr)
            harness.processor().editorBeingDeleted (&editor());
        // Must follow `editorBeingDeleted`, because `editor()` reads the editor out of the window
        // and the processor has to forget it before it is destroyed.
        window.reset();
    }

    // Usable from the end of `SetUp` until `window.reset()`: the result is dereferenced unchecked,
    // so the window must exist and hold the editor.
    TonvexEditor& editor() { return *dynamic_cast<TonvexEditor*> (window->getContentComponent()); }
    MainPanel& panel() { return *editor().getPanel(); }
    TonvexProcessor& processor() { return harness.processor(); }

    // Leaves the take running, with a note-on (0x90, note 60, velocity 90) in its first block and
    // about one second of sound after it. The take therefore has both MIDI and audio to save.
    void startTake()
    {
        toggleRecording (panel());
        ASSERT_TRUE (processor().recordingArmed.load());
        harness.block (512, { { 100, 0x90, 60, 90, 3 } });
        harness.run ((juce::int64) rate);
    }

    // Stops the take and plays its tail; the save offered after it is answered by `dialogs`.
    void stopTake (bool waitForTheTail = true)
    {
        // The same toggle that started the take stops it, so this must follow `startTake`. The
        // half second of blocks supplies the sound of the tail; pumping past `takes::tailMs` then
        // lets the save be offered. With false it returns before that offer, so a test can ask to
        // quit in between.
        toggleRecording (panel());
        harness.run ((juce::int64) (0.5 * rate));
        if (waitForTheTail)
            testsupport::pumpMessages (takes::tailMs + 300);
    }

    // A take stopped, its save offered and cancelled: it waits in the File menu.
    void leaveATakeUnsaved()
    {
        // Call this before setting `dialogs.answer`: with no file chosen the offered save counts
        // as cancelled, whereas a chosen file would save the take and leave nothing to ask about.
        startTake();
        stopTake();
        ASSERT_EQ (dialogs.titles.size(), 1) << "the save was offered after the stop";
        ASSERT_EQ (takeFilesOnDisk().size(), 1 + takes::stemCount);
        ASSERT_TRUE (takeUnsaved (panel()));
        // Forgets the first offer, so a later count of 1 means one save offered by the quit
        // itself.
        dialogs.titles.clear();
    }

    // Members are destroyed in reverse order: the window goes before the menu and the processor it
    // was built on, and the language guard goes last.
    testsupport::LanguageGuard language;
    ScriptedDialogs dialogs;
    playtest::Harness harness { Kind::application, 512, rate };
    NoMenu menu;
    std::unique_ptr<ApplicationWindow> window;
    int quits = 0;
};

//==============================================================================
// Each way the user asks to quit.
struct Route
{
    // Also becomes part of the test's name, where GoogleTest accepts letters, digits and
    // underscores but no spaces.
    const char* name;
    std::function<void (ApplicationWindow&, MainPanel&)> ask;
};

// Lets GoogleTest print a failing parameter by its name instead of as raw bytes.
std::ostream& operator<< (std::ostream& os, const Route& r) { return os << r.name; }

class QuitRoutes : public QuitWithATake, public ::testing::WithParamInterface<Route>
{
};

// Takes one window through three requests: a repeated one while the question is open, a cancelled
// one, and one answered with discarding. The counter must stay at 0 until the last, so the final 1
// proves that the earlier requests did not quit late.
TEST_P (QuitRoutes, AskBeforeAnUnsavedTakeIsLostAndQuitOnlyOnceItIsDiscarded)
{
    leaveATakeUnsaved();

    GetParam().ask (*window, panel());
    testsupport::pumpMessages (50);
    auto* question = shownQuestion();
    ASSERT_NE (question, nullptr) << "the quit asks first";
    EXPECT_EQ (quits, 0);
    EXPECT_EQ (takeFilesOnDisk().size(), 1 + takes::stemCount) << "nothing is thrown away while the user decides";
    // Here all boxes are counted, not just questions, so a second box of another kind would fail
    // the test too.
    GetParam().ask (*window, panel());
    testsupport::pumpMessages (50);
    EXPECT_EQ (shownBoxes().size(), 1) << "asking again while the question is open adds nothing";

    ASSERT_TRUE (press (*question, utf8 ("Отмена")));
    EXPECT_EQ (quits, 0) << "cancel stays";
    EXPECT_EQ (shownQuestion(), nullptr);
    EXPECT_EQ (takeFilesOnDisk().size(), 1 + takes::stemCount);
    EXPECT_TRUE (fileMenuState (panel()).takeAudioSaveable) << "the take can still be saved";

    // The question is looked up again because the pointer from the first request is no longer
    // usable after its button was pressed.
    GetParam().ask (*window, panel());
    testsupport::pumpMessages (50);
    question = shownQuestion();
    ASSERT_NE (question, nullptr) << "asked again after staying";
    ASSERT_TRUE (press (*question, utf8 ("Не сохранять")));
    EXPECT_EQ (takeFilesOnDisk(), juce::StringArray()) << "discarded before the quit";
    EXPECT_EQ (quits, 1);
}

// The fixture starts no take by itself, so the first request has to reach the counter without a
// box.
TEST_P (QuitRoutes, QuitAtOnceWhenNoTakeWouldBeLost)
{
    GetParam().ask (*window, panel());
    testsupport::pumpMessages (50);
    EXPECT_EQ (quits, 1) << "no take";
    EXPECT_EQ (shownQuestion(), nullptr);
}

// The routes call the handlers directly, without system events. For Ctrl+Q the key press carries
// the text character 0x11, which is 17, the control code for Q as the 17th letter, so the shortcut
// must be recognised by key code and modifier and not by a plain "q" as text.
INSTANTIATE_TEST_SUITE_P (
    Quitting, QuitRoutes,
    ::testing::Values (Route { "TheCloseButton", [] (ApplicationWindow& w, MainPanel&)
                               { w.closeButtonPressed(); } },
                       Route { "TheQuitItem", [] (ApplicationWindow&, MainPanel& p)
                               { p.actions.handleFileMenu (quitItem); } },
                       Route { "CtrlQ", [] (ApplicationWindow&, MainPanel& p)
                               { p.keyPressed (juce::KeyPress ('q', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier), (juce::juce_wchar) 0x11)); } }),
    [] (const auto& row)
    { return std::string (row.param.name); });

//==============================================================================
// "Save": the quit follows the take's save, and only a save that happened.
enum class TakeAt
{
    stoppedAndCancelled, // stopped, its save offered and cancelled
    running, // still recording
    inItsTail, // stopped, its tail still being written
};

enum class SaveGoes
{
    chosen, // a file is chosen
    cancelled, // the dialog is cancelled
    replaceDeclined, // a file beside it exists and the user keeps it
    failing, // the chosen folder cannot hold the file
};

struct SaveCase
{
    const char* name;
    TakeAt take;
    SaveGoes save;
};

std::ostream& operator<< (std::ostream& os, const SaveCase& c) { return os << c.name; }

class QuitSaving : public QuitWithATake, public ::testing::WithParamInterface<SaveCase>
{
};

// The row sets the state of the take and the outcome of the save; the quit is then answered with
// "Save". A successful save ends the test early. The other outcomes must leave everything in place
// and continue to a second request that succeeds.
TEST_P (QuitSaving, QuitsOnlyOnceTheTakeIsSaved)
{
    const auto& c = GetParam();
    const auto folder = outputFolder();
    const auto chosen = folder.getChildFile ("Kept.wav");
    // The MIDI file takes the name of the chosen WAV file, so Kept.wav brings Kept.mid with it.
    const auto usersMidi = folder.getChildFile ("Kept.mid");
    if (c.take == TakeAt::stoppedAndCancelled)
        leaveATakeUnsaved();
    else
        startTake();
    if (c.take == TakeAt::inItsTail)
        stopTake (false);

    // The answers are set after the take is prepared. Earlier, the save offered by
    // `leaveATakeUnsaved` would have used them.
    switch (c.save)
    {
        case SaveGoes::chosen: dialogs.answer = chosen; break;
        // The answer stays unset, which the scripted dialog treats as cancelling.
        case SaveGoes::cancelled: break;
        case SaveGoes::replaceDeclined:
            dialogs.answer = chosen;
            // The clash is with the MIDI file alone: Kept.wav is still free, so this row shows
            // that the neighbour is checked as well before anything is written.
            ASSERT_TRUE (usersMidi.replaceWithText ("the user's own"));
            break;
        case SaveGoes::failing:
            // An ordinary file stands where the path needs a folder, so creating Kept.wav below it
            // fails whatever the access rights are.
            ASSERT_TRUE (folder.getChildFile ("not a folder").replaceWithText ("a file"));
            dialogs.answer = folder.getChildFile ("not a folder").getChildFile ("Kept.wav");
            break;
    }

    window->closeButtonPressed();
    testsupport::pumpMessages (50);
    auto* question = shownQuestion();
    ASSERT_NE (question, nullptr);
    if (c.take == TakeAt::inItsTail)
    {
        // The tail ends while the user reads: its save waits for his answer.
        testsupport::pumpMessages (takes::tailMs + 300);
        EXPECT_EQ (dialogs.titles.size(), 0) << "no dialog over the question";
    }
    ASSERT_TRUE (press (*question, utf8 ("Сохранить")));
    if (c.take == TakeAt::running)
    {
        EXPECT_FALSE (processor().recordingArmed.load()) << "the take stops as the record button stops it";
        EXPECT_EQ (quits, 0) << "not before its tail is written and saved";
        // The test drives the processor, so the sound of the tail must be supplied here. A take
        // already in its tail got these blocks from `stopTake`.
        harness.run ((juce::int64) (0.5 * rate));
    }
    testsupport::pumpMessages (takes::tailMs + 300);

    ASSERT_EQ (dialogs.titles.size(), 1) << "the take's save was offered";
    EXPECT_EQ (dialogs.titles[0], utf8 ("Сохранить запись (аудио WAV и MIDI рядом)"));
    if (c.save == SaveGoes::chosen)
    {
        EXPECT_EQ (quits, 1);
        ASSERT_TRUE (chosen.existsAsFile());
        // Rules out a bare header or a short beginning: at 4 bytes a frame, for example, 100000
        // bytes are 25000 frames, about half a second at 48000.
        EXPECT_GT (chosen.getSize(), 100000) << "the whole take";
        EXPECT_EQ (takeFilesOnDisk(), juce::StringArray()) << "the take lives on in the user's file only";
        EXPECT_EQ (shownBoxes().size(), 0) << "no summary to read while the program goes";
        return;
    }
    EXPECT_EQ (quits, 0) << "a save that did not happen keeps the program open";
    EXPECT_EQ (takeFilesOnDisk().size(), 1 + takes::stemCount) << "and the take";
    // Holds for all three failed outcomes, including the declined one: keeping the MIDI file must
    // not leave a WAV file behind on its own.
    EXPECT_FALSE (chosen.existsAsFile());
    if (c.save == SaveGoes::replaceDeclined)
    {
        EXPECT_EQ (usersMidi.loadFileAsString(), "the user's own");
    }
    if (c.save == SaveGoes::failing)
    {
        EXPECT_EQ (shownBoxes().size(), 1) << "the failure is told";
    }
    // Removes the failure box, if there is one, before the next request.
    closeBoxes();

    // The next request asks again, and a save that works then quits.
    dialogs.answer = folder.getChildFile ("Second try.wav");
    dialogs.replace = true;
    window->closeButtonPressed();
    testsupport::pumpMessages (50);
    question = shownQuestion();
    ASSERT_NE (question, nullptr) << "asked again";
    ASSERT_TRUE (press (*question, utf8 ("Сохранить")));
    // No wait for a tail is needed: the take is already complete, so the messages pumped by
    // `press` are enough for the save and the quit.
    EXPECT_TRUE (folder.getChildFile ("Second try.wav").existsAsFile());
    EXPECT_EQ (quits, 1);
}

// Declined and failing saves are tried on a stopped take; the running take and the one in its tail
// cover a successful and a cancelled save.
INSTANTIATE_TEST_SUITE_P (
    Quitting, QuitSaving,
    ::testing::Values (SaveCase { "StoppedTakeSaved", TakeAt::stoppedAndCancelled, SaveGoes::chosen },
                       SaveCase { "StoppedTakeSaveCancelled", TakeAt::stoppedAndCancelled, SaveGoes::cancelled },
                       SaveCase { "StoppedTakeReplaceDeclined", TakeAt::stoppedAndCancelled, SaveGoes::replaceDeclined },
                       SaveCase { "StoppedTakeSaveFails", TakeAt::stoppedAndCancelled, SaveGoes::failing },
                       SaveCase { "RunningTakeStoppedAndSaved", TakeAt::running, SaveGoes::chosen },
                       SaveCase { "RunningTakeSaveCancelled", TakeAt::running, SaveGoes::cancelled },
                       SaveCase { "TakeInItsTailSaved", TakeAt::inItsTail, SaveGoes::chosen },
                       SaveCase { "TakeInItsTailSaveCancelled", TakeAt::inItsTail, SaveGoes::cancelled }),
    [] (const auto& row)
    { return std::string (row.param.name); });

//==============================================================================
TEST_F (QuitWithATake, DiscardingARunningTakeStopsItAndRemovesItsFilesBeforeTheQuit)
{
    // No blocks are run after the answer, so the checks that follow show that discarding does not
    // wait for a tail.
    startTake();
    window->closeButtonPressed();
    testsupport::pumpMessages (50);
    auto* question = shownQuestion();
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (press (*question, utf8 ("Не сохранять")));
    EXPECT_FALSE (processor().recordingArmed.load());
    // The writers must be closed before the files can go, since Windows normally refuses to delete
    // a file that is open.
    EXPECT_FALSE (takeWritersOpen (processor()));
    EXPECT_EQ (takeFilesOnDisk(), juce::StringArray());
    EXPECT_EQ (quits, 1);
    // Waits as long as a normal stop would need to offer its save, so an offer left pending would
    // be caught.
    testsupport::pumpMessages (takes::tailMs + 300);
    EXPECT_EQ (dialogs.titles.size(), 0) << "no save is offered after a discard";
}

// The tail ends while the question is open, so the save is held back and the count stays 0.
// Cancelling releases it and the count becomes 1. No file is chosen, and that save is not tied to
// a quit, so the program stays open.
TEST_F (QuitWithATake, CancellingWhileTheTailEndsOffersTheTakesSaveAfterwards)
{
    startTake();
    stopTake (false);
    window->closeButtonPressed();
    testsupport::pumpMessages (takes::tailMs + 300);
    auto* question = shownQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (dialogs.titles.size(), 0);
    ASSERT_TRUE (press (*question, utf8 ("Отмена")));
    testsupport::pumpMessages (300);
    EXPECT_EQ (dialogs.titles.size(), 1) << "the save the stop was to offer";
    EXPECT_EQ (quits, 0);
}

// No audio device ran during the take: its notes are what "Save" offers, and the quit follows them.
TEST_F (QuitWithATake, ARunningTakeWithoutAudioOffersItsMidiAndQuitsOnceThatIsSaved)
{
    const auto folder = outputFolder();
    dialogs.answer = folder.getChildFile ("Notes.wav");
    toggleRecording (panel());
    // Stopping the writers and clearing their frame count puts the take in the state it has when
    // no sound was written. The block comes afterwards, so its note reaches the take without
    // adding frames to the mix.
    processor().stopTakeWriters();
    processor().takeWriters.mixFramesWritten = 0;
    harness.block (512, { { 100, 0x90, 60, 90, 3 } });
    ASSERT_TRUE (takeUnsaved (panel())) << "a take runs";

    window->closeButtonPressed();
    testsupport::pumpMessages (50);
    auto* question = shownQuestion();
    ASSERT_NE (question, nullptr);
    ASSERT_TRUE (press (*question, utf8 ("Сохранить")));
    EXPECT_EQ (quits, 0);
    testsupport::pumpMessages (takes::tailMs + 300);
    ASSERT_EQ (dialogs.titles.size(), 1);
    EXPECT_EQ (dialogs.titles[0], utf8 ("Сохранить запись как MIDI"));
    // The dialog answered Notes.wav, but the take has notes alone, so the file is written with the
    // MIDI extension.
    EXPECT_TRUE (folder.getChildFile ("Notes.mid").existsAsFile());
    EXPECT_EQ (quits, 1);
}

TEST_F (QuitWithATake, QuitsAtOnceOnceTheTakeIsSaved)
{
    // Set before the take starts, so the save offered inside `stopTake` succeeds and the later
    // request has nothing to ask about.
    dialogs.answer = outputFolder().getChildFile ("Kept.wav");
    startTake();
    stopTake();
    ASSERT_TRUE (dialogs.answer.existsAsFile());
    closeBoxes(); // the summary
    EXPECT_FALSE (takeUnsaved (panel()));
    window->closeButtonPressed();
    testsupport::pumpMessages (50);
    EXPECT_EQ (shownQuestion(), nullptr);
    EXPECT_EQ (quits, 1);
}

//==============================================================================
// The question in the user's language.
struct LanguageCase
{
    // The texts are UTF-8 bytes and must go through `utf8` before they are compared with the
    // strings of the box.
    const char* name;
    int language;
    const char* message;
    const char* save;
    const char* discard;
    const char* cancel;
};

std::ostream& operator<< (std::ostream& os, const LanguageCase& c) { return os << c.name; }

class QuitQuestionLanguage : public QuitWithATake, public ::testing::WithParamInterface<LanguageCase>
{
};

TEST_P (QuitQuestionLanguage, AsksInTheUsersLanguage)
{
    const auto& c = GetParam();
    leaveATakeUnsaved();
    // The editor starts in Russian, so in the other rows the switch happens with the take already
    // waiting. The question must therefore use the language in force when it is asked.
    editor().switchLanguage (c.language);
    window->closeButtonPressed();
    testsupport::pumpMessages (50);
    auto* question = shownQuestion();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (messageOf (*question), utf8 (c.message));
    // Compares the whole list, so a missing, extra or reordered button fails as well as a wrong
    // translation.
    EXPECT_EQ (buttonTexts (*question), juce::StringArray (utf8 (c.save), utf8 (c.discard), utf8 (c.cancel)));
    ASSERT_TRUE (press (*question, utf8 (c.cancel)));
    EXPECT_EQ (quits, 0);
}

INSTANTIATE_TEST_SUITE_P (
    Quitting, QuitQuestionLanguage,
    ::testing::Values (LanguageCase { "Russian", i18n::russian, "Запись не сохранена и пропадёт при выходе. Сохранить её?", "Сохранить", "Не сохранять", "Отмена" },
                       LanguageCase { "English", i18n::english, "The recording is not saved and will be lost when you quit. Save it?", "Save", "Don't save", "Cancel" },
                       LanguageCase { "German", i18n::german, "Die Aufnahme ist nicht gespeichert und geht beim Beenden verloren. Speichern?", "Speichern", "Nicht speichern", "Abbrechen" },
                       LanguageCase { "Japanese", i18n::japanese, "録音は保存されていないため、終了すると失われます。保存しますか？", "保存", "保存しない", "キャンセル" }),
    [] (const auto& row)
    { return std::string (row.param.name); });
} // namespace
} // namespace quittests
