/*
 * Takes a recording in the standalone program from the record button to the user's files, and
 * holds back a quit while a take is unsaved. toggleRecording starts a take, or stops it and lets
 * its tail run out; finishTake then closes the writers and offers the save. A take's save reports
 * its outcome through a SaveEnd, and resumeQuit, given as that callback, runs or drops the quit
 * kept in quitAfterSave. What happens between these steps is held in the panel's flags and the
 * processor's takeWriters. The dialogs answer later, so their callbacks hold the panel weakly and
 * hand it on as an argument.
 */
#include "ui/panel/Recording.h"

#include "core/SafeFile.h"
#include "i18n/Translate.h"
#include "processor/Folders.h"
#include "processor/MidiFileExport.h"
#include "processor/Takes.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/look/MessageBox.h"
#include "ui/panel/MainPanel.h"

#include <cmath>
#include <utility>

namespace panel
{
namespace
{
// A linear peak, equal to -80 dB against 1.0.
constexpr float loudStem = 0.0001f; // a stem quieter than this throughout did not sound
constexpr int settleMs = 30; // lets the audio block that saw the stop finish before the notes are collected
// Indexed by stem number, so the order has to match `stemPeaks` and `takeWavFile`. The words also
// go through takeText before they become part of a file name.
constexpr const char* stemNames[takes::stemCount] { "аккорды", "бас", "мелодия", "ударные" };

juce::String takeText (const char* russian)
{
    return i18n::translate (russian);
}

juce::File desktop()
{
    return folders::chooserStart (juce::File::getSpecialLocation (juce::File::userDesktopDirectory));
}

// Copies a file over `target` through a temporary file beside it: the user's file is replaced only
// by a complete copy.
bool copySafely (const juce::File& source, const juce::File& target, juce::String& error)
{
    if (!source.existsAsFile())
    {
        error = source.getFullPathName() + " is missing";
        return false;
    }
    // Mapping spares loading a long take into memory as a whole. The mapping has to stay alive
    // until replaceFile has returned, since that reads straight from it.
    const juce::MemoryMappedFile mapped (source, juce::MemoryMappedFile::readOnly);
    if (mapped.getData() == nullptr)
    {
        error = source.getFullPathName() + " could not be read";
        return false;
    }
    return safefile::replaceFile (target, mapped.getData(), mapped.getSize(), error);
}

void endSave (MainPanel& panel, const SaveEnd& ended, bool saved)
{
    if (ended)
        ended (panel, saved);
}

void saveAudioTo (MainPanel& panel, const TakeTargets& targets, const SaveEnd& ended)
{
    auto& p = panel.processor;
    SavedTake saved;
    juce::String error;
    // chooseSaveAudio has tested the writers already, but that was before the dialogs, and a take
    // may have started since. Open writers mean incomplete files, so the save is refused before
    // any target is touched.
    if (takeWritersOpen (p) || !saveTakeFiles (p, targets, saved, error))
    {
        // The copy needs at least the room of the take's mix.
        look::showFileFailure (takeText ("Не получилось сохранить аудиофайл."), targets.wav, takes::takeMixFile().getSize());
        endSave (panel, ended, false);
        return;
    }
    // Built before the take is discarded, while the frame count still belongs to the take just
    // saved.
    const auto summary = takeSummary (targets, saved, p.takeWriters.mixFramesWritten.load(), p.sampleRate);
    // The take lives on in the user's files; its own (1.4 MB a second) would otherwise stay for good.
    takes::discardTakeFiles (p);
    // A quit that waited for this save follows at once, with no time to read a summary.
    if (!panel.quitAfterSave)
        look::showMessage (summary);
    endSave (panel, ended, true);
}

// Where a save ends that a quit may wait for: the quit follows once the take is safe; a save that did
// not happen keeps the program open, the take still unsaved.
void resumeQuit (MainPanel& panel, bool takeSafe)
{
    // Emptied before the quit runs, so it cannot run twice. After a failed or cancelled save
    // nothing is left waiting, and askBeforeQuitting can ask again.
    auto quit = std::exchange (panel.quitAfterSave, {});
    if (takeSafe && quit)
        quit();
}

// The finishing step, the tail's time after a stop: the files are complete, the save is offered.
void finishTake (MainPanel& panel)
{
    // While the question before quitting is open, its answer decides what becomes of the take.
    if (panel.quitQuestionOpen)
    {
        // Tries again every 100 ms until the question is answered. After "save", saveThenQuit
        // finds `recordStopPending` still set and leaves the offer to the next try; after "don't
        // save", discardThenQuit cancels the timer; after "cancel", the next try offers the save
        // with no quit behind it.
        panel.takeFinish.callAfter (100, [&panel]
                                    { finishTake (panel); });
        return;
    }
    auto& p = panel.processor;
    // The scheduled close is withdrawn because the writers are closed right here. That has to come
    // before the save is offered, as chooseSaveAudio turns a take with open writers away.
    p.takeWritersCloseDueMs = 0.0;
    p.stopTakeWriters();
    // From here the record button answers again.
    panel.recordStopPending = false;
    if (p.takeWriters.mixFramesWritten.load() > 0)
    {
        // resumeQuit is passed whether or not a quit is waiting; with `quitAfterSave` empty it
        // does nothing.
        chooseSaveAudio (panel, resumeQuit);
        return;
    }
    // No audio reached the files (no device ran): they hold nothing to save.
    takes::discardTakeFiles (p);
    // The notes may exist even without audio, so they are offered as a MIDI file alone.
    if (p.recordedEventCount > 0)
    {
        chooseSaveRecording (panel, resumeQuit);
        return;
    }
    // Nothing was recorded, so nothing can be lost and a waiting quit may go on.
    resumeQuit (panel, true);
}

// "Save" before quitting: the quit waits for the take's save. A running take is stopped as the record
// button stops it, and its save is offered once its tail is written.
void saveThenQuit (MainPanel& panel, std::function<void()> quit)
{
    auto& p = panel.processor;
    // Stored before the take is stopped, because the save is offered later, from finishTake, and
    // resumeQuit looks for the quit here.
    panel.quitAfterSave = std::move (quit);
    if (p.recordingArmed.load())
    {
        toggleRecording (panel);
        return;
    }
    // The tail is still running and finishTake is already due; it will offer the save itself.
    if (panel.recordStopPending)
        return;
    if (p.takeWriters.mixFramesWritten.load() > 0)
    {
        chooseSaveAudio (panel, resumeQuit);
        return;
    }
    // No audio is left to save, so resumeQuit takes the quit straight back out and runs it.
    resumeQuit (panel, true);
}

// "Don't save": the take ends here and its files go before the quit.
void discardThenQuit (MainPanel& panel, const std::function<void()>& quit)
{
    auto& p = panel.processor;
    takes::stopTake (p);
    // Without this, a finishTake already due would still run for a take that has been thrown away.
    panel.takeFinish.cancel();
    panel.recordStopPending = false;
    p.takeWritersCloseDueMs = 0.0;
    // The writers let go of the files before these are discarded.
    p.stopTakeWriters();
    takes::discardTakeFiles (p);
    quit();
}
} // namespace

// One set of replaceable dialogs for the whole process: a function set here is called by
// launchSave or confirmReplace in place of the real dialog, and an unset one leaves the real
// dialog in use.
SaveDialogs& saveDialogs()
{
    static SaveDialogs dialogs;
    return dialogs;
}

// One answer runs one callback: `onChosen` with a file, or `onCancelled`, which may be empty, when
// the result is an empty file. If the panel is gone by the time the real dialog closes, neither
// runs.
void launchSave (MainPanel& panel, const juce::String& title, const juce::File& initial, const juce::String& filter,
                 ChosenFile onChosen, PanelStep onCancelled)
{
    if (saveDialogs().chooseFile)
    {
        saveDialogs().chooseFile (panel, title, initial, filter, [onChosen = std::move (onChosen), onCancelled = std::move (onCancelled)] (MainPanel& owner, const juce::File& chosen)
                                  {
                                      if (chosen != juce::File())
                                          onChosen (owner, chosen);
                                      else if (onCancelled)
                                          onCancelled (owner); });
        return;
    }
    // The chooser must outlive launchAsync, so the panel owns it; an earlier one is let go before
    // the new one is made.
    panel.fileChooser.reset();
    panel.fileChooser = std::make_unique<juce::FileChooser> (title, initial, filter);
    auto* opened = panel.fileChooser.get();
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting;
    opened->launchAsync (flags, [safe = juce::WeakReference<MainPanel> (&panel), opened, onChosen = std::move (onChosen), onCancelled = std::move (onCancelled)] (const juce::FileChooser& dialog)
                         {
                             const auto chosen = dialog.getResult();
                             // The chooser must not be destroyed inside its own callback, so its
                             // release is posted as a later message. The comparison with `opened`
                             // spares a newer chooser that has taken its place by then.
                             juce::MessageManager::callAsync ([safe, opened]
                                                              {
                                                                  if (safe != nullptr && safe->fileChooser.get() == opened)
                                                                      safe->fileChooser.reset(); });
                             if (safe == nullptr)
                                 return;
                             if (chosen != juce::File())
                                 onChosen (*safe, chosen);
                             else if (onCancelled)
                                 onCancelled (*safe); });
}

void confirmReplace (MainPanel& panel, const juce::String& question, PanelStep onYes, PanelStep onNo)
{
    if (saveDialogs().confirm)
    {
        saveDialogs().confirm (panel, question, [onYes = std::move (onYes), onNo = std::move (onNo)] (MainPanel& owner, bool replace)
                               {
                                   if (replace)
                                       onYes (owner);
                                   else if (onNo)
                                       onNo (owner); });
        return;
    }
    // Without a display nobody could answer, which counts as a no: nothing is replaced.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        if (onNo)
            onNo (panel);
        return;
    }
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Quellory")
                             .withMessage (question)
                             .withButton (takeText ("Заменить"))
                             .withButton (takeText ("Отмена"));
    look::showMessageBox (options, [safe = juce::WeakReference<MainPanel> (&panel), onYes = std::move (onYes), onNo = std::move (onNo)] (int button)
                          {
                                      if (safe == nullptr)
                                          return;
                                      // Button 1 is the first one added, which replaces; any other
                                      // result counts as a no.
                                      if (button == 1)
                                          onYes (*safe);
                                      else if (onNo)
                                          onNo (*safe); });
}

// Runs `save` at once when no other file is in the way, otherwise only after a yes. `declined`
// runs after a no and may be empty.
void askBeforeReplacing (MainPanel& panel, const juce::File& chosen, const juce::Array<juce::File>& targets, const juce::String& question,
                         PanelStep save, PanelStep declined)
{
    juce::StringArray names;
    // The file dialog has already asked about `chosen` itself. If "Song" was typed and "Song.mid"
    // exists, the target differs from the chosen name and is asked about here; if "Song.mid" was
    // picked, it is not asked about twice.
    for (const auto& f : targets)
        if (f != chosen && f.exists())
            names.add (f.getFileName());
    if (names.isEmpty())
    {
        save (panel);
        return;
    }
    confirmReplace (panel, question + "\n\n" + names.joinIntoString ("\n"), std::move (save), std::move (declined));
}

bool takeWritersOpen (const TonvexProcessor& p)
{
    // The cast serves only to take the lock from a const processor; the writers are not changed.
    // Waiting on a spin lock burns processor time, so nothing slow belongs under it.
    auto& w = const_cast<takes::TakeWriters&> (p.takeWriters);
    const juce::SpinLock::ScopedLockType lock (w.takeLock);
    if (w.mixWriter != nullptr)
        return true;
    for (const auto& stem : w.stemWriters)
        if (stem != nullptr)
            return true;
    return false;
}

juce::String takeDuration (juce::int64 frames, double sampleRate)
{
    // Rounded to whole seconds before the split into minutes, so 59.6 seconds read "1:00" and not
    // "0:60". 3,307,500 frames at 44,100 Hz are 75 seconds, "1:15"; an unknown rate of 0 gives
    // "0:00".
    const juce::int64 seconds = sampleRate > 0.0 ? (juce::int64) std::llround ((double) frames / sampleRate) : 0;
    return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
}

TakeTargets takeTargets (const TonvexProcessor& p, const juce::File& chosen)
{
    TakeTargets t;
    t.wav = chosen.withFileExtension ("wav");
    // `midi` stays an empty file when no notes were recorded; existingBeside and saveTakeFiles
    // take that as "no MIDI".
    if (p.recordedEventCount > 0)
        t.midi = t.wav.withFileExtension ("mid");
    for (int stem = 0; stem < takes::stemCount; ++stem)
    {
        // A stem needs both a peak that reaches the threshold and a file on disk; a silent one
        // gets no target, so it is neither asked about nor saved.
        if (p.takeWriters.stemPeaks[(size_t) stem].load() >= loudStem && takes::takeWavFile (stem).existsAsFile())
        {
            // `stems` and `stemFiles` grow together: saveTakeFiles pairs them by index. With
            // "Song.wav" and stem 1, the name is "Song — бас.wav" before translation.
            t.stems.add (stem);
            t.stemFiles.add (t.wav.getSiblingFile (t.wav.getFileNameWithoutExtension() + juce::String::fromUTF8 (" — ") + takeText (stemNames[stem]) + ".wav"));
        }
    }
    return t;
}

// Lists what a save would overwrite without the file dialog having asked. With "Song" chosen and
// both "Song.wav" and "Song.mid" present, both are listed; with "Song.wav" chosen, only the MIDI
// file is, provided the take has notes.
juce::Array<juce::File> existingBeside (const TakeTargets& t, const juce::File& chosen)
{
    juce::Array<juce::File> found;
    if (t.wav != chosen && t.wav.exists())
        found.add (t.wav);
    if (t.midi != juce::File() && t.midi.exists())
        found.add (t.midi);
    for (const auto& f : t.stemFiles)
        if (f.exists())
            found.add (f);
    return found;
}

bool saveTakeFiles (const TonvexProcessor& p, const TakeTargets& t, SavedTake& saved, juce::String& error)
{
    saved = {};
    if (p.takeWriters.mixFramesWritten.load() <= 0)
    {
        error = "no audio was recorded";
        return false;
    }
    // The mix decides the result: if it cannot be copied, nothing else is written. It therefore
    // comes first.
    if (!copySafely (takes::takeMixFile(), t.wav, error))
        return false;
    if (t.midi != juce::File())
        saved.midi = takes::writeTakeMidi (p, t.midi);
    for (int i = 0; i < t.stems.size(); ++i)
    {
        // Kept apart from `error`: a stem that fails is just left out of the count, and the save
        // still succeeds.
        juce::String stemError;
        if (copySafely (takes::takeWavFile (t.stems[i]), t.stemFiles[i], stemError))
            ++saved.stems;
    }
    return true;
}

// Mentions stems and MIDI only as far as `saved` says they were written. The WAV line has no
// condition, because saveAudioTo comes here only after the mix was copied.
juce::String takeSummary (const TakeTargets& t, const SavedTake& saved, juce::int64 frames, double sampleRate)
{
    const auto dash = juce::String::fromUTF8 (" — ");
    juce::String text;
    text << takeText ("Запись сохранена") << " (" << takeDuration (frames, sampleRate) << "):\n"
         << t.wav.getFileName() << dash << takeText ("звук, можно перетащить в любую DAW");
    if (saved.stems > 0)
        text << "\n"
             << takeText ("Отдельные дорожки без реверберации") << ": " << saved.stems << " (" << takeText ("аккорды, бас, мелодия, ударные — те, что звучали") << ")";
    if (saved.midi)
        text << "\n"
             << t.midi.getFileName() << dash << takeText ("ноты по каналам: аккорды 1, бас 2, авто-мелодия 3, твоя мелодия 4, ударные 10");
    return text;
}

// The export makes a file of its own, which is read back and written again as the target, so the
// user's file is touched only after the exported one has proved readable as MIDI.
bool saveChainMidi (const TonvexProcessor& p, const juce::File& target, juce::String& error)
{
    const auto exported = offline::exportProgressionMidi (p, false, -1, &error);
    if (!exported.existsAsFile())
        return false;
    juce::FileInputStream in (exported);
    juce::MidiFile file;
    if (!in.openedOk() || !file.readFrom (in))
    {
        error = exported.getFullPathName() + " could not be read back";
        return false;
    }
    return offline::writeMidiFileSafely (file, target.withFileExtension ("mid"), error);
}

//==============================================================================
void toggleRecording (MainPanel& panel)
{
    // Only the standalone program records. After a stop the files stay open for the tail, so
    // presses are ignored until finishTake clears the flag.
    if (!panel.standalone || panel.recordStopPending)
        return;
    auto& p = panel.processor;

    if (!p.recordingArmed.load())
    {
        juce::String error;
        if (!takes::startTake (p, error))
            look::showFileFailure (takeText ("Не получилось начать запись."), takes::takeMixFile(), takes::bytesPerMinute (p.sampleRate));
        // Refreshed after a failed start too, so that the caption follows whether recording is
        // really armed.
        refreshRecordButton (panel);
        return;
    }

    // The order of stop, wait and collect matters: collected at once, the take could miss notes
    // the last audio block is still adding. The wait holds up the message thread, so it has to
    // stay short.
    takes::stopTake (p);
    juce::Thread::sleep (settleMs);
    takes::collectTake (p);
    // Marks the take as unfinished during the tail, when recording itself has already stopped;
    // takeUnsaved and the button's caption rely on it.
    panel.recordStopPending = true;
    // The processor closes the files after the tail even when this panel is gone by then.
    takes::scheduleWritersClose (p);
    panel.takeFinish.callAfter (takes::tailMs, [&panel]
                                { finishTake (panel); });
    refreshRecordButton (panel);
}

// With no audio or with writers still open, `ended` gets false at once and no dialog appears.
void chooseSaveAudio (MainPanel& panel, SaveEnd ended)
{
    const auto& p = panel.processor;
    if (p.takeWriters.mixFramesWritten.load() < 1 || takeWritersOpen (p))
    {
        endSave (panel, ended, false);
        return;
    }
    // Shared by both ways of declining: closing the file dialog and refusing to replace files.
    const auto notSaved = [ended] (MainPanel& owner)
    { endSave (owner, ended, false); };
    // Suggests a free name, so accepting it replaces no earlier recording: when the plain name is
    // taken, a number in brackets is added.
    const auto initial = desktop().getNonexistentChildFile (takeText ("Запись Quellory"), ".wav", true);
    launchSave (
        panel, takeText ("Сохранить запись (аудио WAV и MIDI рядом)"), initial, "*.wav", [ended, notSaved] (MainPanel& owner, const juce::File& chosen)
        {
            // Worked out once and carried through the question into the save, so the files written
            // are the ones the user was asked about.
            const auto targets = takeTargets (owner.processor, chosen);
            const auto existing = existingBeside (targets, chosen);
            if (existing.isEmpty())
            {
                saveAudioTo (owner, targets, ended);
                return;
            }
            // The chooser asked only about the name as chosen: the WAV it becomes and the files
            // beside it are the user's too.
            juce::StringArray names;
            for (const auto& f : existing)
                names.add (f.getFileName());
            confirmReplace (
                owner, takeText ("Рядом уже есть файлы с этими именами. Заменить их?") + "\n\n" + names.joinIntoString ("\n"), [targets, ended] (MainPanel& asked)
                { saveAudioTo (asked, targets, ended); },
                notSaved); },
        notSaved);
}

// The save for a take without audio. It ends in `ended` on every path the panel lives to see, with
// true only after the file was written.
void chooseSaveRecording (MainPanel& panel, SaveEnd ended)
{
    if (panel.processor.recordedEventCount < 1)
    {
        endSave (panel, ended, false);
        return;
    }
    const auto notSaved = [ended] (MainPanel& owner)
    { endSave (owner, ended, false); };
    launchSave (
        panel, takeText ("Сохранить запись как MIDI"), desktop().getChildFile (takeText ("Запись Quellory") + ".mid"), "*.mid",
        [ended, notSaved] (MainPanel& owner, const juce::File& chosen)
        {
            const auto target = chosen.withFileExtension ("mid");
            askBeforeReplacing (
                owner, chosen, { target }, takeText ("Заменить файл?"), [target, ended] (MainPanel& asked)
                {
                    // The result of the write, not the user's yes, is what `ended` gets, so a quit
                    // does not go ahead after a failed write.
                    const bool saved = takes::writeTakeMidi (asked.processor, target);
                    if (!saved)
                        look::showFileFailure (takeText ("Не получилось сохранить MIDI-файл."), target);
                    endSave (asked, ended, saved); },
                notSaved);
        },
        notSaved);
}

// A take counts from its start through its tail and for as long as written frames remain.
bool takeUnsaved (const MainPanel& panel)
{
    const auto& p = panel.processor;
    return panel.standalone && (p.recordingArmed.load() || panel.recordStopPending || p.takeWriters.mixFramesWritten.load() > 0);
}

void askBeforeQuitting (MainPanel& panel, std::function<void()> quit)
{
    // A second request to quit is ignored while the question is open or an earlier quit waits for
    // its save.
    if (panel.quitQuestionOpen || panel.quitAfterSave)
        return;
    // With nothing to lose, or no display to ask on, the quit goes ahead at once.
    if (!takeUnsaved (panel) || juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        quit();
        return;
    }
    // Set before the box appears, so that a finishTake falling due meanwhile waits for the answer.
    panel.quitQuestionOpen = true;
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Quellory")
                             .withMessage (takeText ("Запись не сохранена и пропадёт при выходе. Сохранить её?"))
                             .withButton (takeText ("Сохранить"))
                             .withButton (takeText ("Не сохранять"))
                             .withButton (takeText ("Отмена"));
    look::showMessageBox (options, [safe = juce::WeakReference<MainPanel> (&panel), quit = std::move (quit)] (int button)
                          {
                              if (safe == nullptr)
                                  return;
                              // Cleared for every answer, before it is acted on. "Cancel" matches
                              // neither branch below: the quit is dropped and the take stays as it
                              // is.
                              safe->quitQuestionOpen = false;
                              if (button == 1)
                                  saveThenQuit (*safe, quit);
                              else if (button == 2)
                                  discardThenQuit (*safe, quit); });
}

// Nothing waits for this save, so cancelling or declining needs no callback and simply ends it.
void chooseSaveChain (MainPanel& panel)
{
    launchSave (panel, takeText ("Сохранить цепочку как MIDI"), desktop().getChildFile ("Quellory.mid"), "*.mid",
                [] (MainPanel& owner, const juce::File& chosen)
                {
                    // The question names the file with the extension saveChainMidi will give it,
                    // not the name as typed.
                    askBeforeReplacing (owner, chosen, { chosen.withFileExtension ("mid") }, takeText ("Заменить файл?"), [chosen] (MainPanel& asked)
                                        {
                                            juce::String error;
                                            if (!saveChainMidi (asked.processor, chosen, error))
                                                look::showFileFailure (takeText ("Не получилось сохранить MIDI-файл."), chosen.withFileExtension ("mid")); });
                });
}

void refreshRecordButton (MainPanel& panel)
{
    if (!panel.standalone)
        return;
    auto& p = panel.processor;
    // The tail counts as running, so the caption keeps showing the time until finishTake is
    // through.
    const bool running = p.recordingArmed.load() || panel.recordStopPending;
    // The time comes from the frames that reached the file, not from a clock, so it stands still
    // when no audio arrives; a rate of 0 shows zero.
    const auto caption = running ? MainPanel::recordingCaption (p.sampleRate > 0.0 ? (double) p.takeWriters.mixFramesWritten.load() / p.sampleRate : 0.0)
                                 : takeText ("●  Запись");
    if (panel.recordButton.getButtonText() != caption)
        panel.recordButton.setButtonText (caption);

    // Each refresh in the standalone program also looks for a take whose file could not be
    // written.
    tellTakeFailure (p);
}

void tellTakeFailure (TonvexProcessor& processor)
{
    // Only the presence of a notice matters here; the message shown has its own wording.
    if (takes::takeFailureNotice (processor).isNotEmpty())
        look::showFileFailure (takeText ("Запись остановилась: её файл не получилось записать. Записанное до этого осталось."), takes::takeMixFile());
}
} // namespace panel
