// The main panel's housekeeping tick: every 33 ms it compares what the panel shows with the
// processor, the preferences and the update check, and writes only what differs, so an idle panel
// does almost nothing.

#include "ui/panel/MainPanel.h"

#include "i18n/Translate.h"
#include "processor/Takes.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/look/Skin.h"
#include "ui/look/UpdateCheck.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/panel/Recording.h"
#include "ui/panel/UpdateNotice.h"

#include <cmath>

namespace panel
{
namespace
{
constexpr int eighthTick = 8;
constexpr int sectionTextsEveryTicks = 32;
constexpr float dimmedAlpha = 0.45f;
constexpr int timeSigNoteWidth = 120;

bool parameterOn (const std::atomic<float>* raw) noexcept
{
    return raw != nullptr && raw->load() > 0.5f;
}

void setAlphaIfChanged (juce::Component& c, float alpha)
{
    if (std::abs (c.getAlpha() - alpha) > 0.01f)
        c.setAlpha (alpha);
}

void setTextIfChanged (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

void setToggleIfChanged (juce::Button& button, bool on)
{
    if (button.getToggleState() != on)
        button.setToggleState (on, juce::dontSendNotification);
}

void setVisibleIfChanged (juce::Component& c, bool visible)
{
    if (c.isVisible() != visible)
        c.setVisible (visible);
}
} // namespace

juce::String MainPanel::recordingCaption (double seconds)
{
    const auto whole = (juce::int64) juce::jmax (0.0, seconds);
    return i18n::translate ("■  Стоп") + "  " + juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String MainPanel::keyContextText (theory::KeyInEffect inEffect, theory::KeyInEffect home)
{
    if (inEffect.key == home.key && inEffect.mode == home.mode)
        return {};
    return i18n::translate ("Здесь тональность:") + " " + chords::keyDisplayName (inEffect.key, inEffect.mode);
}

void MainPanel::timerCallback()
{
    followHeldComputerKeys();
    takeBackTheKeys();
    updateSideChain();
    followExploreSettings();
    updateViewModeButton();
    updateScoreModeButton();
    fillKeyNames (keyBox, (int) processor.param.mode->load());
    drainWhiteKeyChords();
    updatePlayButton();
    updateWindowSizeButton();
    refreshViews();
    showUpdateLink();
    if (dueTour == DueTour::waiting)
        startDueTour();
    offerUpdateNotice();
    rebuildStyleList();
    rebuildRhythmList();
    followSectionSwitch();
    updateSectionBlink();
    dimSwitchedOffGroups();
    everyEighthTick();
    updateTimeSigNote();
    setVisibleIfChanged (recordMelodyToggle, advanced && (folded & 4) == 0 && parameterOn (processor.param.autoMelody) && !standalone);
    updateRecordButton();
    updateHostRecordStatus();
    if (keyboardView.isVisible())
        keyboardView.refreshFromPlayback (juce::Time::getMillisecondCounter());
}

void MainPanel::followExploreSettings()
{
    const auto& settings = processor.exploreState;
    bool changed = false;
    auto select = [&changed] (juce::ComboBox& box, int id)
    {
        if (box.getSelectedId() != id)
        {
            box.setSelectedId (id, juce::dontSendNotification);
            changed = true;
        }
    };
    select (exploreView.genreCombo, juce::jlimit (0, 9, settings.genre.load()) + 1);
    select (exploreView.moodCombo, juce::jlimit (0, 2, settings.mood.load()) + 1);
    if (const bool dynamic = settings.dynamic; exploreView.dynamicToggle.getToggleState() != dynamic)
    {
        exploreView.dynamicToggle.setToggleState (dynamic, juce::dontSendNotification);
        changed = true;
    }
    const auto shiftBefore = exploreView.shiftLabel.getText();
    exploreView.updateShiftLabel();
    if (changed || exploreView.shiftLabel.getText() != shiftBefore)
    {
        exploreView.playedNode = -1;
        exploreView.repaint();
    }
}

void MainPanel::drainWhiteKeyChords()
{
    // Every chord waiting is taken, so none is left to arrive late; with "add" on each joins the
    // chain in the order played.
    const bool addToChain = parameterOn (processor.param.whiteChordsAdd);
    theory::Slot slot;
    while (processor.whiteChordFifo.pop (slot))
    {
        whiteKeyDegree = slot.degree;
        if (addToChain)
            addSlot (slot);
    }
    const bool whiteChordsOn = whiteChordsToggle.getToggleState();
    if (!whiteChordsOn)
        whiteKeyDegree = -1;
    if (whiteChordsAddToggle.isEnabled() != whiteChordsOn)
        whiteChordsAddToggle.setEnabled (whiteChordsOn);
}

void MainPanel::followHeldComputerKeys()
{
    // A key released while another program, window or text field had the keyboard sends the panel
    // no event: while the panel has the keys, ask the key state again; otherwise end every held note.
    if (heldKeyNotes.empty())
        return;
    if (juce::Process::isForegroundProcess() && hasKeyboardFocus (true) && !textFieldHasFocus())
        keyStateChanged (false);
    else
        releaseComputerKeys();
}

void MainPanel::takeBackTheKeys()
{
    // A text field that closed (the tempo's box after Return) leaves the keys to no component or to
    // the window: while the window is in front and nothing modal is open, the computer keyboard
    // takes them back.
    if (!standalone || !focusGrabbed || !isShowing() || !juce::Process::isForegroundProcess() || isCurrentlyBlockedByAnotherModalComponent())
        return;
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && !focused->isParentOf (this))
        return;
    if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
        grabKeyboardFocus();
}

void MainPanel::showUpdateLink()
{
    // Once shown the link stays as it is for the life of the panel.
    if (updateLink.isVisible())
        return;
    const auto version = newerVersion();
    if (version.isEmpty())
        return;
    setTextIfChanged (updateLink, juce::String::fromUTF8 ("⬆ ") + i18n::translate ("Обновить до") + " " + version);
    creditLink.setVisible (false);
    updateLink.setVisible (true);
}

void MainPanel::followSectionSwitch()
{
    const int switches = processor.variantSwitchCount.load();
    const int active = juce::jlimit (0, 2, processor.activeVariant.load());
    if (switches == lastVariantSwitches)
    {
        // A section opened without a counted switch (a restored state) still moves the toggles.
        if (!sectionButtons[(size_t) active].getToggleState())
            refreshSectionButtons();
        return;
    }
    lastVariantSwitches = switches;
    keepSelectionInChain();
    lastChainStamp = -1;
    for (int k = 0; k < (int) sectionButtons.size(); ++k)
        setToggleIfChanged (sectionButtons[(size_t) k], active == k);
}

void MainPanel::dimSwitchedOffGroups()
{
    const float drums = drumsOnToggle.getToggleState() ? 1.0f : dimmedAlpha;
    for (juce::Component* c : { (juce::Component*) &drumKitBox, (juce::Component*) &drumStyleBox, (juce::Component*) &drumComplexitySlider,
                                (juce::Component*) &drumVolumeSlider, (juce::Component*) &drumKitLabel, (juce::Component*) &drumStyleLabel,
                                (juce::Component*) &drumComplexityLabel, (juce::Component*) &drumVolumeLabel })
        setAlphaIfChanged (*c, drums);
    const float melody = parameterOn (processor.param.autoMelody) ? 1.0f : dimmedAlpha;
    for (juce::Component* c : { (juce::Component*) &melRhythmBox, (juce::Component*) &melIntensitySlider, (juce::Component*) &melComplexitySlider,
                                (juce::Component*) &melRhythmLabel, (juce::Component*) &melIntensityLabel, (juce::Component*) &melComplexityLabel })
        setAlphaIfChanged (*c, melody);
}

void MainPanel::everyEighthTick()
{
    ++tickCount;
    if (tickCount % eighthTick != 0)
        return;

    // An application has no host to follow: an Auto metre (from a preset or an old state) becomes
    // the first fixed one.
    if (standalone && (int) processor.param.timeSig->load() == 0)
        if (auto* metre = processor.parameters.getParameter (params::id::timeSig))
            metre->setValueNotifyingHost (metre->convertTo0to1 (1.0f));

    processor.undoTick();
    int index = 0, entries = 0;
    {
        const juce::ScopedLock lock (processor.stateLock);
        index = processor.undoIndex;
        entries = (int) processor.undoHistory.size();
    }
    if (undoButton.isEnabled() != (index > 0))
        undoButton.setEnabled (index > 0);
    if (redoButton.isEnabled() != (index + 1 < entries))
        redoButton.setEnabled (index + 1 < entries);

    refreshSectionButtons();
    if (tickCount % sectionTextsEveryTicks == 0)
        updateSectionButtons();
}

void MainPanel::updateTimeSigNote()
{
    juce::String note;
    if ((int) processor.param.timeSig->load() == 0)
        note << processor.hostTimeSigNumerator.load() << "/" << processor.hostTimeSigDenominator.load();
    if (note == timeSigNote)
        return;
    timeSigNote = note;
    repaint (juce::Rectangle<int> (timeSigBox.getRight(), timeSigBox.getY(), timeSigNoteWidth, timeSigBox.getHeight()).getIntersection (getLocalBounds()));
}

void MainPanel::updateRecordButton()
{
    if (!standalone)
        return;
    const bool running = processor.recordingArmed.load() || recordStopPending;
    if (running)
    {
        const double rate = processor.getSampleRate();
        const double seconds = rate > 0.0 ? (double) processor.takeWriters.mixFramesWritten.load() / rate : 0.0;
        setTextIfChanged (recordButton, recordingCaption (seconds));
    }
    else
        setTextIfChanged (recordButton, i18n::translate ("●  Запись"));
    setToggleIfChanged (recordButton, running);
    tellTakeFailure (processor);

    // The computer keyboard plays at once in a new window.
    if (!focusGrabbed && isShowing())
    {
        focusGrabbed = true;
        grabKeyboardFocus();
    }
}

void MainPanel::updateHostRecordStatus()
{
    const bool live = processor.portLive.load();
    if (live == hostRecordState)
        return;
    hostRecordState = live;
    repaint (keyboardArea.withHeight (juce::jmin (keyboardArea.getHeight(), 44)));
}
} // namespace panel
