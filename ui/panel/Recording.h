#pragma once

// Recording takes from the panel (the application only) and saving them, and saving the chain as a
// MIDI file. The file work is kept apart from the dialogs, so it can be run and checked without one.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TonvexProcessor;

namespace panel
{
class MainPanel;

// Starts a take when none runs, stops it when one runs. Nothing in the plug-in, and nothing while a
// stopped take's tail is still being written (its save is offered when that ends).
void toggleRecording (MainPanel& panel);
// How a save the user was offered ended: `saved`, or not (the dialog cancelled, a replace declined,
// the write failed, nothing to save).
using SaveEnd = std::function<void (MainPanel&, bool saved)>;
// The save dialogs of the take's audio (with its MIDI and stems beside it) and of its MIDI alone.
// `ended` (may be empty) runs once the save is over, while the panel still exists.
void chooseSaveAudio (MainPanel& panel, SaveEnd ended = {});
void chooseSaveRecording (MainPanel& panel, SaveEnd ended = {});
// The save dialog of the chain's MIDI file (all parts).
void chooseSaveChain (MainPanel& panel);
// The record button's caption for the take's state ("■  Стоп 0:12" while a take runs or waits for
// its tail), and a notice about a take a failed write stopped. Called by the panel's timer.
void refreshRecordButton (MainPanel& panel);
// A take whose file could not be written has stopped: says so once, in the user's language.
void tellTakeFailure (TonvexProcessor& processor);

// How the save dialogs ask for a file and whether to replace files: the panel's file chooser and a
// question box unless something is installed here (tests answer for the user). The chooser answers
// juce::File() when the user cancels it.
using ChosenFile = std::function<void (MainPanel&, const juce::File&)>;
using PanelStep = std::function<void (MainPanel&)>;
struct SaveDialogs
{
    std::function<void (MainPanel&, const juce::String& title, const juce::File& initial, const juce::String& filter, ChosenFile)> chooseFile;
    std::function<void (MainPanel&, const juce::String& question, std::function<void (MainPanel&, bool replace)> answered)> confirm;
};
SaveDialogs& saveDialogs();

// Opens the panel's one save dialog; `onChosen` runs only when the panel still exists and a file was
// chosen, `onCancelled` (may be empty) when it exists and the dialog was cancelled. The panel counts
// as busy while it holds the chooser; it is let go after its callback.
void launchSave (MainPanel& panel, const juce::String& title, const juce::File& initial, const juce::String& filter,
                 ChosenFile onChosen, PanelStep onCancelled = {});
// Asks `question` before files are replaced; `onYes` runs when the user agrees, `onNo` (may be
// empty) when he declines. Without a display nothing is replaced, since no one can answer.
void confirmReplace (MainPanel& panel, const juce::String& question, PanelStep onYes, PanelStep onNo = {});
// The dialog asked only about the file as `chosen`; a save that writes `targets` (another extension,
// a file beside it) would replace files it did not ask about. Those that exist are named after
// `question` and `save` runs only when the user agrees (`declined`, may be empty, when not); with
// none, `save` runs at once.
void askBeforeReplacing (MainPanel& panel, const juce::File& chosen, const juce::Array<juce::File>& targets, const juce::String& question,
                         PanelStep save, PanelStep declined = {});

// Whether quitting now would throw recorded take audio away: a take runs, waits for its tail, or
// has audio that was neither saved nor discarded since. The plug-in records none.
bool takeUnsaved (const MainPanel& panel);
// A quit the user asked for (the window's close button, the Quit item, Ctrl+Q). With a take unsaved
// it first asks, in the user's language, whether to save it: "save" offers the take's save (after
// stopping a running take and writing its tail) and quits once it is saved, staying when that is
// cancelled or fails; "discard" removes the take's files and quits; "cancel" stays. The question is
// asynchronous; a request while one is being answered changes nothing. With nothing to lose, or
// without a display where no one could answer, `quit` runs at once.
void askBeforeQuitting (MainPanel& panel, std::function<void()> quit);

// Whether any of the take's writers is still open.
bool takeWritersOpen (const TonvexProcessor& processor);

// "m:ss" for a take of `frames` at `sampleRate` (0:00 when the rate is unknown).
juce::String takeDuration (juce::int64 frames, double sampleRate);

// Where saving the take's audio as `wav` puts its MIDI file and its stems: the MIDI only when notes
// were recorded, a stem only when it sounded (peak at least 0.0001) and its take file exists.
struct TakeTargets
{
    juce::File wav, midi; // midi: juce::File() when no MIDI goes with it
    juce::Array<int> stems; // the stems that are copied
    juce::Array<juce::File> stemFiles; // and where, in the same order
};
TakeTargets takeTargets (const TonvexProcessor& processor, const juce::File& chosen);
// The files of `targets` that exist already, other than `chosen` (the chooser asked only about it):
// the WAV when the extension changed the chosen name, the MIDI file and the stems beside it.
juce::Array<juce::File> existingBeside (const TakeTargets& targets, const juce::File& chosen);

// Copies the take's files to `targets`, each written beside its target first and then put in its
// place, so a failure leaves the user's file as it was. False (nothing copied) when the mix could
// not be saved; a stem or the MIDI that fails only goes missing from the summary.
struct SavedTake
{
    int stems = 0; // copied
    bool midi = false; // written
};
bool saveTakeFiles (const TonvexProcessor& processor, const TakeTargets& targets, SavedTake& saved, juce::String& error);
// The message after saving: the duration, the WAV, the stems and the MIDI.
juce::String takeSummary (const TakeTargets& targets, const SavedTake& saved, juce::int64 frames, double sampleRate);

// Writes the chain (all parts) as the MIDI file `target` (its extension made ".mid"); the user's file
// is replaced only by a complete one.
bool saveChainMidi (const TonvexProcessor& processor, const juce::File& target, juce::String& error);
} // namespace panel
