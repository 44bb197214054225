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

namespace panel
{
namespace
{
constexpr float loudStem = 0.0001f; // a stem quieter than this throughout did not sound
constexpr int settleMs = 30; // lets the audio block that saw the stop finish before the notes are collected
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
    const juce::MemoryMappedFile mapped (source, juce::MemoryMappedFile::readOnly);
    if (mapped.getData() == nullptr)
    {
        error = source.getFullPathName() + " could not be read";
        return false;
    }
    return safefile::replaceFile (target, mapped.getData(), mapped.getSize(), error);
}

void saveAudioTo (MainPanel& panel, const TakeTargets& targets)
{
    auto& p = panel.processor;
    SavedTake saved;
    juce::String error;
    if (takeWritersOpen (p) || !saveTakeFiles (p, targets, saved, error))
    {
        // The copy needs at least the room of the take's mix.
        look::showFileFailure (takeText ("Не получилось сохранить аудиофайл."), targets.wav, takes::takeMixFile().getSize());
        return;
    }
    const auto summary = takeSummary (targets, saved, p.takeWriters.mixFramesWritten.load(), p.sampleRate);
    // The take lives on in the user's files; its own (1.4 MB a second) would otherwise stay for good.
    takes::discardTakeFiles (p);
    look::showMessage (summary);
}

// The finishing step, the tail's time after a stop: the files are complete, the save is offered.
void finishTake (MainPanel& panel)
{
    auto& p = panel.processor;
    p.takeWritersCloseDueMs = 0.0;
    p.stopTakeWriters();
    panel.recordStopPending = false;
    if (p.takeWriters.mixFramesWritten.load() > 0)
    {
        chooseSaveAudio (panel);
        return;
    }
    // No audio reached the files (no device ran): they hold nothing to save.
    takes::discardTakeFiles (p);
    if (p.recordedEventCount > 0)
        chooseSaveRecording (panel);
}
} // namespace

SaveDialogs& saveDialogs()
{
    static SaveDialogs dialogs;
    return dialogs;
}

void launchSave (MainPanel& panel, const juce::String& title, const juce::File& initial, const juce::String& filter,
                 ChosenFile onChosen)
{
    if (saveDialogs().chooseFile)
    {
        saveDialogs().chooseFile (panel, title, initial, filter, std::move (onChosen));
        return;
    }
    panel.fileChooser.reset();
    panel.fileChooser = std::make_unique<juce::FileChooser> (title, initial, filter);
    auto* opened = panel.fileChooser.get();
    const int flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles | juce::FileBrowserComponent::warnAboutOverwriting;
    opened->launchAsync (flags, [safe = juce::WeakReference<MainPanel> (&panel), opened, onChosen = std::move (onChosen)] (const juce::FileChooser& dialog)
                         {
                             const auto chosen = dialog.getResult();
                             juce::MessageManager::callAsync ([safe, opened]
                                                              {
                                                                  if (safe != nullptr && safe->fileChooser.get() == opened)
                                                                      safe->fileChooser.reset(); });
                             if (safe != nullptr && chosen != juce::File())
                                 onChosen (*safe, chosen); });
}

void confirmReplace (MainPanel& panel, const juce::String& question, std::function<void (MainPanel&)> onYes)
{
    if (saveDialogs().confirm)
    {
        saveDialogs().confirm (panel, question, std::move (onYes));
        return;
    }
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return;
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::QuestionIcon)
                             .withTitle ("Quellory")
                             .withMessage (question)
                             .withButton (takeText ("Заменить"))
                             .withButton (takeText ("Отмена"));
    look::showMessageBox (options, [safe = juce::WeakReference<MainPanel> (&panel), onYes = std::move (onYes)] (int button)
                          {
                                      if (safe != nullptr && button == 1)
                                          onYes (*safe); });
}

void askBeforeReplacing (MainPanel& panel, const juce::File& chosen, const juce::Array<juce::File>& targets, const juce::String& question,
                         std::function<void (MainPanel&)> save)
{
    juce::StringArray names;
    for (const auto& f : targets)
        if (f != chosen && f.exists())
            names.add (f.getFileName());
    if (names.isEmpty())
    {
        save (panel);
        return;
    }
    confirmReplace (panel, question + "\n\n" + names.joinIntoString ("\n"), std::move (save));
}

bool takeWritersOpen (const TonvexProcessor& p)
{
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
    const juce::int64 seconds = sampleRate > 0.0 ? (juce::int64) std::llround ((double) frames / sampleRate) : 0;
    return juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
}

TakeTargets takeTargets (const TonvexProcessor& p, const juce::File& chosen)
{
    TakeTargets t;
    t.wav = chosen.withFileExtension ("wav");
    if (p.recordedEventCount > 0)
        t.midi = t.wav.withFileExtension ("mid");
    for (int stem = 0; stem < takes::stemCount; ++stem)
    {
        if (p.takeWriters.stemPeaks[(size_t) stem].load() >= loudStem && takes::takeWavFile (stem).existsAsFile())
        {
            t.stems.add (stem);
            t.stemFiles.add (t.wav.getSiblingFile (t.wav.getFileNameWithoutExtension() + juce::String::fromUTF8 (" — ") + takeText (stemNames[stem]) + ".wav"));
        }
    }
    return t;
}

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
    if (!copySafely (takes::takeMixFile(), t.wav, error))
        return false;
    if (t.midi != juce::File())
        saved.midi = takes::writeTakeMidi (p, t.midi);
    for (int i = 0; i < t.stems.size(); ++i)
    {
        juce::String stemError;
        if (copySafely (takes::takeWavFile (t.stems[i]), t.stemFiles[i], stemError))
            ++saved.stems;
    }
    return true;
}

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
    if (!panel.standalone || panel.recordStopPending)
        return;
    auto& p = panel.processor;

    if (!p.recordingArmed.load())
    {
        juce::String error;
        if (!takes::startTake (p, error))
            look::showFileFailure (takeText ("Не получилось начать запись."), takes::takeMixFile(), takes::bytesPerMinute (p.sampleRate));
        refreshRecordButton (panel);
        return;
    }

    takes::stopTake (p);
    juce::Thread::sleep (settleMs);
    takes::collectTake (p);
    panel.recordStopPending = true;
    // The processor closes the files after the tail even when this panel is gone by then.
    takes::scheduleWritersClose (p);
    panel.takeFinish.callAfter (takes::tailMs, [&panel]
                                { finishTake (panel); });
    refreshRecordButton (panel);
}

void chooseSaveAudio (MainPanel& panel)
{
    const auto& p = panel.processor;
    if (p.takeWriters.mixFramesWritten.load() < 1 || takeWritersOpen (p))
        return;
    const auto initial = desktop().getNonexistentChildFile (takeText ("Запись Quellory"), ".wav", true);
    launchSave (panel, takeText ("Сохранить запись (аудио WAV и MIDI рядом)"), initial, "*.wav", [] (MainPanel& owner, const juce::File& chosen)
                {
                    const auto targets = takeTargets (owner.processor, chosen);
                    const auto existing = existingBeside (targets, chosen);
                    if (existing.isEmpty())
                    {
                        saveAudioTo (owner, targets);
                        return;
                    }
                    // The chooser asked only about the name as chosen: the WAV it becomes and the files
                    // beside it are the user's too.
                    juce::StringArray names;
                    for (const auto& f : existing)
                        names.add (f.getFileName());
                    confirmReplace (owner, takeText ("Рядом уже есть файлы с этими именами. Заменить их?") + "\n\n" + names.joinIntoString ("\n"),
                                    [targets] (MainPanel& asked)
                                    { saveAudioTo (asked, targets); }); });
}

void chooseSaveRecording (MainPanel& panel)
{
    if (panel.processor.recordedEventCount < 1)
        return;
    launchSave (panel, takeText ("Сохранить запись как MIDI"), desktop().getChildFile (takeText ("Запись Quellory") + ".mid"), "*.mid",
                [] (MainPanel& owner, const juce::File& chosen)
                {
                    const auto target = chosen.withFileExtension ("mid");
                    askBeforeReplacing (owner, chosen, { target }, takeText ("Заменить файл?"), [target] (MainPanel& asked)
                                        {
                                            if (!takes::writeTakeMidi (asked.processor, target))
                                                look::showFileFailure (takeText ("Не получилось сохранить MIDI-файл."), target); });
                });
}

void chooseSaveChain (MainPanel& panel)
{
    launchSave (panel, takeText ("Сохранить цепочку как MIDI"), desktop().getChildFile ("Quellory.mid"), "*.mid",
                [] (MainPanel& owner, const juce::File& chosen)
                {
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
    const bool running = p.recordingArmed.load() || panel.recordStopPending;
    const auto caption = running ? MainPanel::recordingCaption (p.sampleRate > 0.0 ? (double) p.takeWriters.mixFramesWritten.load() / p.sampleRate : 0.0)
                                 : takeText ("●  Запись");
    if (panel.recordButton.getButtonText() != caption)
        panel.recordButton.setButtonText (caption);

    tellTakeFailure (p);
}

void tellTakeFailure (TonvexProcessor& processor)
{
    if (takes::takeFailureNotice (processor).isNotEmpty())
        look::showFileFailure (takeText ("Запись остановилась: её файл не получилось записать. Записанное до этого осталось."), takes::takeMixFile());
}
} // namespace panel
