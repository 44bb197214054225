// The preset files, the catalogue's picker list and mood menu, and the whole-chain edits as the
// panel's buttons and menus reach them.

#include "ui/panel/MainPanel.h"

#include "i18n/Translate.h"
#include "processor/Folders.h"
#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/panel/Presets.h"
#include "ui/panel/Recording.h"

namespace panel
{
namespace
{

// Reads the parameter's raw float and casts it to int, which drops any fraction. An unknown id
// gives 0, which callers cannot tell from a real value of 0.
int presetParameterInt (TonvexProcessor& p, const char* id)
{
    const auto* value = p.parameters.getRawParameterValue (id);
    return value != nullptr ? (int) value->load() : 0;
}

// Translated at each use: the language can change while the program runs.
juce::String openFailedMessage()
{
    return i18n::translate ("Не получилось открыть этот файл как пресет Quellory.");
}
} // namespace

// The callbacks hold a bare this, so they may be called only while the panel exists. The
// analyseAudio and startSideChain actions are not set here, which is why their callers test them
// first.
void MainPanel::installPresetActions()
{
    actions.showMoodMenu = [this]
    { showMoodMenu(); };
    actions.stepPreset = [this] (int direction)
    { stepPreset (direction); };
    actions.savePreset = [this]
    { saveCurrentPreset(); };
    actions.chooseSavePreset = [this]
    { chooseSavePreset(); };
    actions.chooseOpenPreset = [this]
    { chooseOpenPreset(); };
    actions.clearChain = [this]
    { clearChain(); };
    actions.randomChain = [this]
    { drawRandomChain(); };
    updatePresetButtonText();
}

//==============================================================================
// Preset files

void MainPanel::chooseSavePreset()
{
    const auto folder = userPresetsFolder();
    // Created before the dialog opens, so that there is a folder to start in. Nothing happens when
    // it already exists.
    folder.createDirectory();
    launchSave (*this, i18n::translate ("Сохранить пресет"), folders::chooserStart (folder).getChildFile (i18n::translate ("Мой пресет") + ".aupreset"), "*.aupreset",
                [] (MainPanel& owner, const juce::File& chosen)
                {
                    // Puts the name in the .aupreset form whatever was typed: "Night" and
                    // "Night.vstpreset" both become "Night.aupreset".
                    const auto file = chosen.withFileExtension ("aupreset");
                    // A preset is its pair of files: when the dialog asked about replacing this
                    // preset, its other file goes with it.
                    if (file == chosen && chosen.existsAsFile())
                    {
                        owner.savePresetAs (file);
                        return;
                    }
                    const juce::Array<juce::File> pair { file, file.withFileExtension ("vstpreset") };
                    // The file is captured by value, so the answer does not depend on this
                    // function's locals still being there.
                    askBeforeReplacing (owner, chosen, pair, i18n::translate ("Рядом уже есть файлы с этими именами. Заменить их?"), [file] (MainPanel& asked)
                                        { asked.savePresetAs (file); });
                });
}

// Leaves currentPresetFile and selectedPreset as they were, so a later saveCurrentPreset still
// writes to the preset that was opened before.
void MainPanel::savePresetAs (const juce::File& file)
{
    if (savePresetFiles (processor, file))
        look::showMessage (i18n::translate ("Пресет сохранён") + ": " + file.getFileNameWithoutExtension() + "\n" + i18n::translate ("Папка с файлами .aupreset и .vstpreset") + ": " + file.getParentDirectory().getFullPathName() + "\n" + i18n::translate ("Их открывают и приложение Quellory, и плагин Quellory MIDI: «Файл → Открыть пресет…»."));
    else
        look::showMessage (i18n::translate ("Не получилось сохранить пресет."));
}

void MainPanel::chooseOpenPreset()
{
    const auto folder = userPresetsFolder();
    folder.createDirectory();
    // launchAsync returns at once, so the chooser has to live in a member until its callback has
    // run. chooseAudioFile uses the same member, and starting one dialog replaces the chooser of
    // the other.
    fileChooser = std::make_unique<juce::FileChooser> (i18n::translate ("Открыть пресет"), folders::chooserStart (folder), "*.aupreset;*.vstpreset");
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe = juce::WeakReference<MainPanel> (this)] (const juce::FileChooser& chooser)
                              {
                                  const auto file = chooser.getResult();
                                  // The panel can be closed while the dialog is open, hence the
                                  // weak reference. A cancelled dialog gives an empty File.
                                  if (safe != nullptr && file != juce::File())
                                      safe->openPresetFromDialog (file);
                              });
}

void MainPanel::openPresetFromDialog (const juce::File& file)
{
    // The load comes first, so on failure the current file, the position and the button text still
    // describe the previous preset.
    if (!loadPresetFile (processor, file))
    {
        look::showMessage (openFailedMessage());
        return;
    }
    currentPresetFile = file;
    // Assigned without a test, unlike in openUserPreset: a file from outside the list gives a
    // negative position, and the button text then has currentPresetFile to go by.
    selectedPreset = positionOf (presetEntries(), file);
    updatePresetButtonText();
    repaint();
}

void MainPanel::saveCurrentPreset()
{
    // There is no file to write to after a catalogue mood, since applyMood empties
    // currentPresetFile, or once the file has been deleted. Both cases go to the dialog; otherwise
    // the file is overwritten without a question.
    if (currentPresetFile == juce::File() || !currentPresetFile.existsAsFile())
    {
        chooseSavePreset();
        return;
    }
    if (savePresetFiles (processor, currentPresetFile))
        look::showMessage (i18n::translate ("Пресет обновлён") + ": " + currentPresetFile.getFileNameWithoutExtension());
    else
        look::showMessage (i18n::translate ("Не получилось сохранить пресет."));
}

//==============================================================================
// The picker list

void MainPanel::updatePresetButtonText()
{
    // The text is derived from selectedPreset and currentPresetFile, so both must be up to date
    // before this is called.
    const auto text = presetButtonText (presetEntries(), selectedPreset, currentPresetFile);
    if (moodsButton.getButtonText() != text)
    {
        moodsButton.setButtonText (text);
        moodsButton.repaint();
    }
}

void MainPanel::stepPreset (int direction)
{
    const auto entries = presetEntries();
    // Must come before the step, because the resulting position is used as an index into the list.
    if (entries.empty())
        return;
    const int position = steppedPosition (selectedPreset, direction, (int) entries.size());
    const auto& entry = entries[(size_t) position];
    if (entry.isUserPreset())
        openUserPreset (entry.file);
    else
        applyMood (entry.category, entry.index);
    // Even a preset that failed to open is where the next step continues from.
    selectedPreset = position;
    // Needed even though both branches refresh the text on success: the position has been set
    // again since, and a failed openUserPreset returns before its own refresh.
    updatePresetButtonText();
}

void MainPanel::applyMood (int category, int index)
{
    const auto& categories = catalogue::progressionCategories();
    // A category or index out of range leaves everything untouched, as no state has been changed
    // yet.
    if (category < 0 || category >= (int) categories.size() || index < 0 || index >= (int) categories[(size_t) category].entries.size())
        return;

    // A catalogue entry has no file behind it, so the next save asks for a name instead of
    // overwriting the preset opened earlier.
    currentPresetFile = juce::File();
    const auto& entry = categories[(size_t) category].entries[(size_t) index];
    const int key = presetParameterInt (processor, params::id::key);
    const int mode = presetParameterInt (processor, params::id::mode);
    const auto [tonic, chainMode] = catalogue::catalogueTonicAndMode (entry, key, mode, processor.moodSetsMode);

    // The parameter changes only if moods may set the mode and this one differs, so the host gets
    // no needless notification. setValueNotifyingHost takes a value from 0 to 1, hence the
    // conversion.
    if (chainMode != mode && processor.moodSetsMode)
        if (auto* parameter = processor.parameters.getParameter (params::id::mode))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) chainMode));

    theory::Progression applied;
    // Uses chainMode, not mode, which still holds the value read before the parameter was changed.
    catalogue::parseRomanProgression (applied, entry.text, tonic, key, chainMode);
    // The lambda holds a reference to a local, so editChain has to run it before returning.
    editChain ([&applied] (theory::Progression& chain)
               { chain = applied; });
    processor.selectedSlot = -1;
    // Only the first chord is sounded, and none if the parsed text gave no slots.
    if (applied.count > 0)
        processor.pushAudition (applied.slots[0]);

    // An entry missing from the list keeps the old position, so stepping goes on from there.
    if (const int position = positionOf (presetEntries(), category, index); position >= 0)
        selectedPreset = position;
    updatePresetButtonText();
}

bool MainPanel::openUserPreset (const juce::File& file)
{
    if (!loadPresetFile (processor, file))
    {
        look::showMessage (openFailedMessage());
        return false;
    }
    if (const int position = positionOf (presetEntries(), file); position >= 0)
        selectedPreset = position;
    currentPresetFile = file;

    // The selected slot is not reset as in applyMood. It is adjusted after the load, when the new
    // chain is in place.
    keepSelectionInChain();
    updatePresetButtonText();
    return true;
}

//==============================================================================
// The mood menu

MoodMenuState MainPanel::moodMenuState() const
{
    auto& p = processor;
    MoodMenuState state;
    state.key = presetParameterInt (p, params::id::key);
    state.mode = presetParameterInt (p, params::id::mode);
    state.moodSetsMode = p.moodSetsMode;
    state.favourites = look::loadFavourites();
    // The order matters: applyMoodChoice turns a menu id back into an index into this same
    // listing.
    for (const auto& file : listUserPresets())
        state.userPresetNames.add (file.getFileNameWithoutExtension());
    // Only the existence of an input bus is tested. A bus that is switched off still gets the
    // item, and startSideChainCapture then explains how to turn it on.
    state.offerSideChain = !standalone && p.getBusCount (true) > 0;
    return state;
}

void MainPanel::showMoodMenu()
{
    showMenu (moodMenu (moodMenuState()), moodsButton, [] (MainPanel& panel, int id)
              { panel.applyMoodChoice (id); });
}

void MainPanel::applyMoodChoice (int id)
{
    switch (id)
    {
        // JUCE menus return 0 when dismissed without a choice.
        case 0:
        case moodHintItem:
            return;
        case moodKeepsModeOffItem:
        case moodKeepsModeOnItem:
            // Each item is named after the state it leaves: choosing the Off item sets the flag to
            // true, the On item to false. The menu is then rebuilt and shown again with the new
            // state.
            processor.moodSetsMode = id == moodKeepsModeOffItem;
            showMoodMenu();
            return;
        case moodSearchItem:
            showMoodSearch();
            return;
        case moodSavePresetItem:
            chooseSavePreset();
            return;
        case moodAudioFileItem:
            chooseAudioFile();
            return;
        case moodSideChainItem:
            startSideChainCapture();
            return;
        default:
            break;
    }

    // Ids from moodUserPresetBase up are positions in the preset folder: base + 2 means files[2],
    // and with only two files left nothing is opened. This range must be handled before the id is
    // tried as a catalogue entry.
    if (id >= moodUserPresetBase)
    {
        // The folder is listed again: a file that is no longer at its place is not opened.
        const auto files = listUserPresets();
        if (id - moodUserPresetBase < files.size())
            openUserPreset (files[id - moodUserPresetBase]);
        return;
    }
    // An id that matches no catalogue entry is ignored.
    if (const auto entry = catalogueEntryOf (id))
        applyMood (entry->first, entry->second);
}

void MainPanel::showMoodSearch()
{
    const int key = presetParameterInt (processor, params::id::key);
    const int mode = presetParameterInt (processor, params::id::mode);
    // The picker belongs to the callout, not to the panel, so its callback checks that the panel
    // is still there. Its ids are decoded just like those of the mood menu.
    auto picker = std::make_unique<look::SearchPicker> (moodSearchEntries (key, mode, processor.moodSetsMode), -1,
                                                        [safe = juce::WeakReference<MainPanel> (this)] (int id)
                                                        {
                                                            if (safe == nullptr)
                                                                return;
                                                            if (const auto entry = catalogueEntryOf (id))
                                                                safe->applyMood (entry->first, entry->second);
                                                        });
    // The size is set before the move, which leaves picker null.
    picker->setSize (460, 520);
    look::showPickerCallout (std::move (picker), moodsButton);
}

void MainPanel::chooseAudioFile()
{
    fileChooser = std::make_unique<juce::FileChooser> (i18n::translate ("Аудиофайл с аккордами"),
                                                       folders::chooserStart (juce::File::getSpecialLocation (juce::File::userMusicDirectory)),
                                                       "*.wav;*.aif;*.aiff;*.mp3;*.m4a;*.aac;*.flac;*.ogg;*.caf;*.mid;*.midi");
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [safe = juce::WeakReference<MainPanel> (this)] (const juce::FileChooser& chooser)
                              {
                                  const auto file = chooser.getResult();
                                  // A cancelled dialog fails the existsAsFile test. The action is
                                  // tested too, because calling an empty one would fail.
                                  if (safe != nullptr && file.existsAsFile() && safe->actions.analyseAudio)
                                      safe->actions.analyseAudio (file);
                              });
}

void MainPanel::startSideChainCapture()
{
    // The count is checked before asking for bus 0. A bus the host has disabled still exists but
    // has no channels, so both cases lead to the message.
    auto* input = processor.getBusCount (true) > 0 ? processor.getBus (true, 0) : nullptr;
    if (input == nullptr || input->getNumberOfChannels() == 0)
    {
        look::showMessage (i18n::translate ("Сайдчейн-вход плагина выключен в DAW. Включи в DAW аудиовход Quellory MIDI (сайдчейн) и подай на него дорожку, которую нужно послушать, — посылом или соединением её выхода со входом плагина. Потом снова выбери этот пункт."));
        return;
    }
    if (actions.startSideChain)
        actions.startSideChain();
}

//==============================================================================
// Whole-chain edits

void MainPanel::clearChain()
{
    // Replaces the whole chain and leaves currentPresetFile alone, so a save after clearing writes
    // the cleared chain to the open preset.
    editChain ([] (theory::Progression& chain)
               { chain = clearedChain(); });
    processor.selectedSlot = -1;
}

void MainPanel::drawRandomChain()
{
    // Drawn once before the edit, so the edit itself only copies a finished chain. Unlike
    // applyMood, nothing is sounded afterwards.
    const auto drawn = randomChain (random);
    editChain ([&drawn] (theory::Progression& chain)
               { chain = drawn; });
    processor.selectedSlot = -1;
}
} // namespace panel
