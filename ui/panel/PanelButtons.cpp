// The main panel's command buttons, section buttons and their menus: texts, tooltips, looks and
// the actions behind them.

#include "ui/panel/MainPanel.h"

#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "processor/Preferences.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/UpdateCheck.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"

namespace panel
{
namespace
{
// Tags a component with a boolean property instead of giving it a colour or a subclass. The wiring
// below marks the record, play, clear and section buttons this way, each with a property of its
// own role.
void markLook (juce::Component& c, const juce::Identifier& property)
{
    c.getProperties().set (property, true);
}

// A parameter set by the user's hand: the host hears one complete gesture.
void setPlainAsGesture (juce::RangedAudioParameter& parameter, double plainValue)
{
    parameter.beginChangeGesture();
    // JUCE passes parameter values to the host in the range 0 to 1, so the plain value is
    // normalised first. scaleTime hands in a tempo in the parameter's own units.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) plainValue));
    parameter.endChangeGesture();
}

// Decodes the bytes as UTF-8. A juce::String built straight from a char pointer expects plain
// ASCII, so signs such as × or ▾ have to go through this conversion.
juce::String utf8Text (const char* utf8)
{
    return juce::String::fromUTF8 (utf8);
}

// Calls an action the panel leaves to its owner, when the owner has installed it.
template <typename Action, typename... Args>
void callIfSet (const Action& action, Args&&... args)
{
    // Calling an empty std::function throws std::bad_function_call, so an action that was not
    // installed is skipped here.
    if (action)
        action (std::forward<Args> (args)...);
}
} // namespace

//==============================================================================
// Construction

void MainPanel::wireTransportButtons()
{
    // The file and record buttons get their text and handlers in the application only; the play,
    // random and clear buttons below are wired in both builds.
    if (standalone)
    {
        fileButton.setButtonText (i18n::translate ("Файл  ▾"));
        fileButton.setTooltip (i18n::translate ("Пресеты, сохранение MIDI и настройки звука и MIDI-клавиатуры."));
        // The handlers capture the panel and look the action up at the moment of the click. An
        // action installed or replaced after this wiring therefore takes effect without wiring the
        // button again.
        fileButton.onClick = [this]
        { callIfSet (actions.showFileMenu, fileButton); };
        recordButton.setButtonText (i18n::translate ("●  Запись"));
        recordButton.setTooltip (i18n::translate ("Записать исполнение в MIDI: аккорды, бас, авто-мелодию и то, что играешь ты."));
        markLook (recordButton, look::buttonProperty::record);
        recordButton.onClick = [this]
        { callIfSet (actions.toggleRecording); };
    }

    playButton.setTooltip (i18n::translate ("Проиграть цепочку без запуска DAW."));
    markLook (playButton, look::buttonProperty::primary);
    playButton.onClick = [this]
    { clickPlay(); };
    // Sets the button's first text, which depends on whether the processor is already playing, so
    // no fixed text is given above.
    updatePlayButton();

    randomButton.setButtonText (i18n::translate ("Случайная цепочка"));
    randomButton.setTooltip (i18n::translate ("Сгенерировать случайную цепочку по правилам гармонии."));
    randomButton.onClick = [this]
    { callIfSet (actions.randomChain); };
    clearButton.setButtonText (i18n::translate ("Очистить"));
    clearButton.setTooltip (i18n::translate ("Удалить все аккорды из цепочки."));
    markLook (clearButton, look::buttonProperty::quiet);
    clearButton.onClick = [this]
    { callIfSet (actions.clearChain); };
}

void MainPanel::wirePresetButtons()
{
    const auto& colours = look::SkinColours;
    moodsButton.setTooltip (i18n::translate ("Готовые цепочки по настроению и жанрам в твоей тональности, и твои пресеты (раздел User). Стрелки ‹ › — листать подряд."));
    // The alpha 0x52 is 82 of 255, so the accent colour is laid on at about a third of its
    // strength.
    moodsButton.setColour (juce::TextButton::buttonColourId, colours.accent.withAlpha ((juce::uint8) 0x52));
    moodsButton.setColour (juce::TextButton::textColourOffId, look::currentSkin.styleColour (7));
    moodsButton.onClick = [this]
    { callIfSet (actions.showMoodMenu); };
    prevPresetButton.setButtonText (juce::String::fromUTF8 ("‹"));
    prevPresetButton.setTooltip (i18n::translate ("Предыдущая цепочка или пресет"));
    nextPresetButton.setButtonText (juce::String::fromUTF8 ("›"));
    nextPresetButton.setTooltip (i18n::translate ("Следующая цепочка или пресет"));
    prevPresetButton.onClick = [this]
    { callIfSet (actions.stepPreset, -1); };
    nextPresetButton.onClick = [this]
    { callIfSet (actions.stepPreset, 1); };
    savePresetButton.setButtonText (i18n::translate ("Сохранить пресет"));
    savePresetButton.setTooltip (i18n::translate ("Сохранить изменения в открытый пресет (раздел User). Если открыт не твой пресет — сохранить как новый."));
    savePresetButton.onClick = [this]
    { callIfSet (actions.savePreset); };
    saveAsPresetButton.setButtonText (i18n::translate ("Как новый…"));
    saveAsPresetButton.setTooltip (i18n::translate ("Сохранить всё (цепочку, звуки, стиль, ручки) как новый пресет."));
    saveAsPresetButton.onClick = [this]
    { callIfSet (actions.chooseSavePreset); };
}

void MainPanel::wireInstrumentAndSettingsButtons()
{
    if (standalone)
    {
        instrumentButton.setTooltip (i18n::translate ("Играть аккорды (и бас «как у аккордов») другим синтезатором: Surge XT, Vital, ZynAddSubFX, Pianoteq и любым LV2- или VST3-инструментом на этом компьютере. Мелодия и ударные остаются встроенными."));
        instrumentButton.onClick = [this]
        { callIfSet (actions.showHostMenu); };
        hostWindowButton.setButtonText (i18n::translate ("Окно"));
        hostWindowButton.setTooltip (i18n::translate ("Открыть окно синтезатора: выбрать в нём пресет, покрутить ручки."));
        hostWindowButton.onClick = [this]
        { callIfSet (actions.openHostWindow); };
        settingsButton.setTooltip (i18n::translate ("Настройки звука и MIDI (Ctrl+,)"));
        // Goes through the File menu's handler with its settings item, so the button and the menu
        // entry share one path.
        settingsButton.onClick = [this]
        { callIfSet (actions.handleFileMenu, 6); };
    }
}

void MainPanel::wireSizeHelpAndMidiOutButtons()
{
    sizeButton.setTooltip (i18n::translate ("Размер окна плагина"));
    sizeButton.onClick = [this]
    { showWindowSizeMenu (sizeButton); };
    updateWindowSizeButton();

    helpButton.setButtonText (juce::String::fromUTF8 ("?"));
    helpButton.setTooltip (i18n::translate ("Справка: за что отвечает каждая функция"));
    helpButton.onClick = [this]
    { showHelpMenu(); };
    // The arrow is appended after translation, so the key looked up is the bare label and a
    // translation need not contain the arrow.
    midiOutButton.setButtonText (i18n::translate ("MIDI-выход") + utf8Text ("  ▾"));
    midiOutButton.onClick = [this]
    { callIfSet (actions.showMidiOutMenu, midiOutButton); };
}

void MainPanel::wireChainEditButtons()
{
    undoButton.setButtonText (juce::String::fromUTF8 ("↺"));
    undoButton.setTooltip (i18n::translate ("Отменить (Ctrl+Z)"));
    redoButton.setButtonText (juce::String::fromUTF8 ("↻"));
    redoButton.setTooltip (i18n::translate ("Вернуть (Shift+Ctrl+Z)"));
    undoButton.onClick = [this]
    { undoOrRedo (false); };
    redoButton.onClick = [this]
    { undoOrRedo (true); };

    semitoneDownButton.setButtonText (juce::String::fromUTF8 ("−½"));
    semitoneDownButton.setTooltip (i18n::translate ("Всё на полтона ниже: тональность, аккорды, мелодия"));
    semitoneUpButton.setButtonText (juce::String::fromUTF8 ("+½"));
    semitoneUpButton.setTooltip (i18n::translate ("Всё на полтона выше: тональность, аккорды, мелодия"));
    semitoneDownButton.onClick = [this]
    { transpose (-1); };
    semitoneUpButton.onClick = [this]
    { transpose (1); };

    doubleButton.setButtonText (utf8Text ("×2"));
    halveButton.setButtonText (utf8Text ("÷2"));
    // The two builds need different texts because scaleTime changes the tempo along with the chord
    // lengths in the application, but the lengths alone in the plug-in.
    doubleButton.setTooltip (standalone ? i18n::translate ("Темп вдвое быстрее, аккорды вдвое длиннее в тактах — звучит так же. Когда темп песни услышан вдвое медленнее.")
                                        : i18n::translate ("Аккорды вдвое длиннее в тактах — когда темп песни услышан вдвое медленнее, чем в проекте."));
    halveButton.setTooltip (standalone ? i18n::translate ("Темп вдвое медленнее, аккорды вдвое короче в тактах — звучит так же. Когда темп песни услышан вдвое быстрее.")
                                       : i18n::translate ("Аккорды вдвое короче в тактах — когда темп песни услышан вдвое быстрее, чем в проекте."));
    doubleButton.onClick = [this]
    { scaleTime (2.0); };
    halveButton.onClick = [this]
    { scaleTime (0.5); };
}

void MainPanel::wireResultPageButtons()
{
    viewModeButton.setName ("instrument");
    viewModeButton.setTooltip (i18n::translate ("На каком инструменте показать: фортепиано, гитара, укулеле или бас-гитара"));
    viewModeButton.onClick = [this]
    { showViewModeMenu(); };
    saveScoreButton.setButtonText (utf8Text ("⇩  ") + i18n::translate ("Сохранить ноты"));
    saveScoreButton.setTooltip (i18n::translate ("Сохранить ноты картинкой (PNG), документом (PDF) или MIDI-файлом для MuseScore, Sibelius, Finale"));
    // The score page is the panel's own, so its two menus are installed here; tests may replace them.
    actions.showScoreExportMenu = [this] (juce::Component& button)
    {
        auto menu = score::ScoreView::exportMenu();
        // A popup menu is a window of its own and does not inherit the look of the button it opens
        // under, so the look is handed over explicitly.
        menu.setLookAndFeel (&button.getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                            [safe = juce::WeakReference<MainPanel> (this)] (int result)
                            {
                                // The menu answers later, when the panel may already be gone,
                                // hence the weak reference. A result of 0 means the menu was
                                // dismissed without a choice.
                                if (safe != nullptr && result > 0)
                                    safe->scoreView.saveScore (result, safe->fileChooser);
                            });
    };
    actions.showScoreLayoutMenu = [this] (juce::Component& button)
    {
        auto menu = scoreView.layoutMenu();
        menu.setLookAndFeel (&button.getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                            [safe = juce::WeakReference<MainPanel> (this)] (int result)
                            {
                                if (safe == nullptr || result <= 0)
                                    return;
                                // The layout is chosen first and the caption worked out
                                // afterwards, so that the button shows the new choice and not the
                                // one before it.
                                safe->scoreView.chooseLayout (result);
                                safe->updateScoreModeButton();
                            });
    };
    saveScoreButton.onClick = [this]
    { callIfSet (actions.showScoreExportMenu, saveScoreButton); };
    scoreModeButton.setName ("scoreView");
    scoreModeButton.setTooltip (i18n::translate ("Как показать ноты: для фортепиано, табулатурой для гитары или гитарной аранжировкой «фингерстайл»"));
    scoreModeButton.onClick = [this]
    { callIfSet (actions.showScoreLayoutMenu, scoreModeButton); };
    // Both buttons show the current choice as their text, so their first captions come from the
    // processor's state.
    updateViewModeButton();
    updateScoreModeButton();
}

void MainPanel::wireRestLanguageAndAdvancedButtons()
{
    restButton.setButtonText (i18n::translate ("+ Пауза"));
    restButton.setTooltip (i18n::translate ("Вставить пустой такт после выделенного аккорда (или в конец). Растягивается за край, как аккорд."));
    restButton.onClick = [this]
    { insertRest(); };

    languageButton.setButtonText (languageButtonText (i18n::currentLanguage()));
    languageButton.setTooltip (i18n::translate ("Язык интерфейса"));

    advancedToggle.setButtonText (i18n::translate ("Расширенный режим"));
    advancedToggle.setTooltip (i18n::translate ("Показать все настройки: круг квинт, каденции, аккорды вне лада, размер такта, свинг, живость, ритм мелодии, расположение аккордов. Выключи — останется только главное."));
    // Hands on the toggle's own state, so setAdvanced finds the toggle already in step and has
    // just the rest of the panel to adjust.
    advancedToggle.onClick = [this]
    { setAdvanced (advancedToggle.getToggleState()); };
}

void MainPanel::wireCommandButtons()
{
    wireTransportButtons();
    wirePresetButtons();
    wireInstrumentAndSettingsButtons();
    wireSizeHelpAndMidiOutButtons();
    wireChainEditButtons();
    wireResultPageButtons();
    wireRestLanguageAndAdvancedButtons();

    const auto& colours = look::SkinColours;
    // The program's own site; the timer puts the update link in its place when there is news.
    creditLink.setButtonText (i18n::translate ("Сайт Quellory"));
    // Opened by hand: JUCE 7's setURL copies the empty post data through a null pointer.
    creditLink.onClick = []
    { juce::URL (updatecheck::siteUrl()).launchInDefaultBrowser(); };
    creditLink.setTooltip (i18n::translate ("Открыть сайт программы"));
    // The false keeps the font at the given size; with true JUCE would scale it to the height of
    // the component.
    creditLink.setFont (look::skinFont (12.0f, false), false, juce::Justification::centredLeft);
    creditLink.setColour (juce::HyperlinkButton::textColourId, colours.textDim);
    // Takes the credit link's place once the update check has found a newer version.
    updateLink.setTooltip (i18n::translate ("Открыть страницу загрузки на сайте"));
    updateLink.setFont (look::skinFont (12.5f, true), false, juce::Justification::centredLeft);
    updateLink.setColour (juce::HyperlinkButton::textColourId, colours.accent);

    // In the application this installs the showHostMenu and openHostWindow actions. The instrument
    // buttons were wired earlier, which does no harm because they look their actions up when
    // clicked.
    wireHostSlot();

    // The panel takes the keys: the shortcuts, and in the application the computer keyboard.
    setWantsKeyboardFocus (true);
}

void MainPanel::wireSectionButtons()
{
    for (int k = 0; k < (int) sectionButtons.size(); ++k)
    {
        // The index is captured by value in the handlers below, so each button keeps its own
        // section number after the loop has moved on.
        auto& button = sectionButtons[(size_t) k];
        button.setButtonText (sectionLetter (k));
        button.letter = sectionLetter (k);
        button.setTooltip (i18n::translate ("Секции песни A / B / C (куплет, припев, бридж): у каждой своя цепочка, тональность и настройки. Новая начинается с копии текущей. Правый клик — скопировать из другой секции, поменять местами, тональность секции, связка в неё."));
        markLook (button, look::buttonProperty::solid);
        // The toggle state shows which section is open and is written by refreshSectionButtons
        // from the processor. If a click flipped it, the button would light up before a switch
        // that waits for the bar line has happened.
        button.setClickingTogglesState (false);
        button.onClick = [this, k]
        { clickSection (k); };
        button.onContextClick = [this, k] (const juce::MouseEvent&)
        { showSectionMenu (k); };
        addAndMakeVisible (button);
    }
    refreshSectionButtons();
    updateSectionButtons();
}

void MainPanel::wireHostSlot()
{
    // The callbacks below are stored in the processor's slot and not in the panel, so they can be
    // called after the panel has been destroyed. The weak reference turns such a call into
    // nothing.
    auto safe = juce::WeakReference<MainPanel> (this);
    if (standalone)
    {
        processor.hostSlot.onChange = [safe]
        {
            // The window shows the instance that just went.
            if (safe == nullptr)
                return;
            safe->hostWindow.reset();
            safe->hostStatusText();
        };
        // These two may capture the panel directly, since they are stored in its own actions and
        // are called from its own buttons.
        actions.showHostMenu = [this]
        { showHostMenu(); };
        actions.openHostWindow = [this]
        { openHostWindow(); };
        hostStatusText();
    }
    // A state that named an instrument outside the scanned list says so once, whenever it came.
    processor.hostSlot.onNotice = [safe] (const juce::String& text)
    {
        if (safe != nullptr && text.isNotEmpty())
            look::showMessage (text);
    };
    // Asks for a notice that was raised before the callback above was installed, for example while
    // no panel was open. An empty text means there is none.
    const auto waiting = processor.hostSlot.takeNotice();
    if (waiting.isNotEmpty())
        look::showMessage (waiting);
}

// The common path of the panel's model-based menus: the model becomes a popup under the button,
// and the chosen id goes to `apply` together with the panel. Since the menu answers later, `apply`
// receives the panel as an argument, after the check that it still exists, and callers need not
// capture it. Dismissal gives 0 and is dropped here; checking that an id is in range is left to
// `apply`.
void MainPanel::showMenu (const MenuModel& model, juce::Component& button, std::function<void (MainPanel&, int)> apply)
{
    auto menu = chords::toPopupMenu (model);
    menu.setLookAndFeel (&button.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                        [safe = juce::WeakReference<MainPanel> (this), apply = std::move (apply)] (int result)
                        {
                            if (safe != nullptr && result != 0)
                                apply (*safe, result);
                        });
}

//==============================================================================
// Sections

void MainPanel::clickSection (int section)
{
    processor.requestVariant (section);
    // While playing, the switch waits for the bar line: the buttons keep the old section until then.
    refreshSectionButtons();
}

// Brings the section buttons in line with the processor: the toggle state marks the open section,
// and dimmed text marks one that is not filled. It can be called at any time, as it works from the
// present state and not from what was clicked.
void MainPanel::refreshSectionButtons()
{
    const auto& colours = look::SkinColours;
    for (int i = 0; i < (int) sectionButtons.size(); ++i)
    {
        auto& button = sectionButtons[(size_t) i];
        const bool open = processor.activeVariant == i;
        const bool filled = processor.variantFilled (i);
        // Written only when they differ: the timer renews them every few ticks.
        if (button.getToggleState() != open)
            button.setToggleState (open, juce::dontSendNotification);
        if (button.findColour (juce::TextButton::textColourOnId) != colours.onAccent)
            button.setColour (juce::TextButton::textColourOnId, colours.onAccent);
        const auto off = filled ? colours.text : colours.textDim;
        if (button.findColour (juce::TextButton::textColourOffId) != off)
            button.setColour (juce::TextButton::textColourOffId, off);
    }
    // The captions are renewed as well, since they are built from the sections' keys and contents,
    // which can change while the same section stays open.
    updateSectionButtons();
}

// Takes a snapshot of all three sections for the menu and the captions. Both indices are limited
// to 0 to 2, so a request for section 5 is answered as section 2.
SectionMenuState MainPanel::sectionMenuState (int section)
{
    SectionMenuState state;
    state.section = juce::jlimit (0, 2, section);
    state.open = juce::jlimit (0, 2, processor.activeVariant.load());
    for (int k = 0; k < 3; ++k)
    {
        const auto kk = (size_t) k;
        state.filled[kk] = processor.variantFilled (k);
        // The key and mode places are handed to the call, and its result is kept beside them, so
        // readers of the state can tell whether that section's pair may be used.
        state.readable[kk] = processor.variantKeyMode (k, state.key[kk], state.mode[kk]);
    }
    return state;
}

void MainPanel::showSectionMenu (int section)
{
    const auto state = sectionMenuState (section);
    // From here on the limited index is used, not the argument, so that the arrays, the button and
    // the later choice all refer to the same section.
    const int k = state.section;
    const int key = state.key[(size_t) k], mode = state.mode[(size_t) k];
    // The key and mode are copied into the callback when the menu opens. A choice therefore works
    // with the values the menu was built from, even if the section changes while it is open.
    showMenu (sectionMenu (state), sectionButtons[(size_t) k], [k, key, mode] (MainPanel& panel, int id)
              { panel.applySectionChoice (k, id, key, mode); });
}

// Carries out a choice from a section's menu, with `section` as the target. Ids and sections out
// of range are refused before anything is touched, and an unknown id leaves without the refresh at
// the end.
void MainPanel::applySectionChoice (int section, int id, int key, int mode)
{
    if (id <= 0 || section < 0 || section > 2)
        return;
    auto& p = processor;
    // Copying, swapping and key changes each own a block of consecutive ids, and the offset in the
    // block is the argument. The id sectionCopyAllItem + 2 copies section 2 into `section`, and
    // sectionKeyItem + 7 sets key 7. The last argument of copyVariant separates copying the chords
    // from copying everything.
    if (id == sectionOpenItem)
        p.requestVariant (section);
    else if (id >= sectionCopyAllItem && id < sectionCopyAllItem + 3)
        p.copyVariant (id - sectionCopyAllItem, section, false);
    else if (id >= sectionCopyChordsItem && id < sectionCopyChordsItem + 3)
        p.copyVariant (id - sectionCopyChordsItem, section, true);
    else if (id >= sectionSwapItem && id < sectionSwapItem + 3)
        p.swapVariants (id - sectionSwapItem, section);
    else if (id >= sectionKeyItem && id < sectionKeyItem + 12)
        p.setVariantKey (section, id - sectionKeyItem);
    else if (id == sectionLinkItem)
    {
        // The link is planned from the chain's last chord into the section's key; nothing else changes.
        modulateView.open (chords::copyOfChain (p).count - 1, key, mode);
        return;
    }
    else if (id == sectionClearItem)
        p.clearVariant (section);
    else
        return;

    // The edit may have left the open section with a shorter chain or another key, so the
    // selection is fitted first and then the buttons are renewed.
    keepSelectionInChain();
    refreshSectionButtons();
    updateSectionButtons();
}

// Fits the selection to the chain after an edit that may have shortened it. With slot 5 selected
// and 3 chords left it moves to slot 2; an empty chain gives -1, which means no selection. The
// mask is cleared in every case, while a single selection that is still in range survives.
void MainPanel::keepSelectionInChain()
{
    const int count = chords::copyOfChain (processor).count;
    if (processor.selectedSlot >= count)
        processor.selectedSlot = count - 1;
    processor.selectedSlotsMask = 0;
    progressionView.repaint();
    repaint();
}

void MainPanel::updateSectionButtons()
{
    // The argument 0 affects just the state's `section` field. The keys, modes and filled flags
    // are gathered for all three sections whichever number is passed.
    const auto captions = sectionCaptions (sectionMenuState (0), sectionButtonKeyName);
    for (int k = 0; k < (int) sectionButtons.size(); ++k)
    {
        auto& button = sectionButtons[(size_t) k];
        const auto& caption = captions[(size_t) k];
        // This runs on every refresh, so a button whose caption has not changed is left alone and
        // not repainted.
        if (caption == button.caption)
            continue;
        // A button with a caption paints its letter and the caption itself.
        button.caption = caption;
        button.letter = sectionLetter (k);
        // With a caption the ordinary button text is emptied, otherwise the letter would be drawn
        // a second time over the button's own painting.
        button.setButtonText (caption.isEmpty() ? button.letter : juce::String());
        button.repaint();
    }
}

//==============================================================================
// Result pages and key names

void MainPanel::showViewModeMenu()
{
    showMenu (viewModeMenu (processor.resultInstr), viewModeButton, [] (MainPanel& panel, int id)
              { panel.applyViewModeChoice (id); });
}

void MainPanel::applyViewModeChoice (int id)
{
    // The menu ids 1 to 4 stand for the stored values 0 to 3, because 0 is what a dismissed menu
    // returns. Id 3 is stored as 2.
    if (id < 1 || id > 4)
        return;
    processor.resultInstr = id - 1;
    updateViewModeButton();
    repaint (pageArea);
}

void MainPanel::updateViewModeButton()
{
    const auto text = viewModeCaption (processor.resultInstr);
    if (viewModeButton.getButtonText() != text)
        viewModeButton.setButtonText (text);
}

void MainPanel::updateScoreModeButton()
{
    const auto text = scoreModeCaption (processor.scoreView);
    if (scoreModeButton.getButtonText() != text)
        scoreModeButton.setButtonText (text);
}

// Renames the twelve key items in place to suit the mode, keeping their ids and the selection. An
// item's id is its pitch plus one, since a combo box reserves id 0 for nothing selected. A mode
// out of range is limited to the nearest valid one.
void MainPanel::fillKeyNames (juce::ComboBox& box, int mode)
{
    for (int pitch = 0; pitch < 12; ++pitch)
    {
        const int index = box.indexOfItemId (pitch + 1);
        // A box that does not hold this pitch is left without it; nothing is added here.
        if (index < 0)
            continue;
        const auto name = juce::String (chords::tonicName (pitch, juce::jlimit (0, theory::numModes - 1, mode)));
        if (box.getItemText (index) == name)
            continue;
        // Asked before the change: the box counts an item as selected only while it shows its text.
        const bool selected = box.getSelectedId() == pitch + 1;
        box.changeItemText (pitch + 1, name);
        // Changing the item leaves the old name on display, so the shown text is replaced too. No
        // notification is sent, as the key itself stays the same.
        if (selected)
            box.setText (name, juce::dontSendNotification);
    }
}

//==============================================================================
// Chain length, key and history

void MainPanel::scaleTime (double factor)
{
    // Tested on a copy of the whole chain before anything is written, so a chain with an
    // unsuitable length stays entirely as it was.
    if (!lengthsScalable (chords::copyOfChain (processor), factor))
        return;

    // The host sets the plug-in's tempo; the application keeps the music sounding the same.
    auto* tempo = standalone ? processor.parameters.getParameter (params::id::tempo) : nullptr;
    std::optional<double> newTempo;
    if (tempo != nullptr)
    {
        // The parameter stores 0 to 1 and is converted to a plain tempo before scaling. With
        // factor 2 a one-bar chord at 90 becomes two bars at 180 and lasts as long as before. If
        // no tempo can be given, the method leaves before the chain is edited, so lengths and
        // tempo do not drift apart.
        newTempo = scaledTempo (tempo->convertFrom0to1 (tempo->getValue()), factor);
        if (!newTempo)
            return;
    }

    editChain ([factor] (theory::Progression& chain)
               {
                   for (int i = 0; i < chain.count; ++i)
                       chain.slots[(size_t) i].bars *= factor; });
    // A new tempo exists only when the parameter was found above, so the pointer is valid here. In
    // the plug-in this step is skipped.
    if (newTempo)
        setPlainAsGesture (*tempo, *newTempo);

    keepSelectionInChain();
}

void MainPanel::transpose (int semitones)
{
    processor.transposeKey (semitones);
    keepSelectionInChain();
    lastChainStamp = -1;
}

void MainPanel::undoOrRedo (bool redo)
{
    // A false result means there was no step to take, and the selection is then left as it is.
    if (!processor.stepHistory (redo))
        return;
    keepSelectionInChain();
}

void MainPanel::insertRest()
{
    const int count = chords::copyOfChain (processor).count;
    const int selected = processor.selectedSlot;
    // The rest goes right after the selected slot, or to the end when nothing valid is selected.
    // In a chain of 4 with slot 1 selected it lands at 2, and the old slots 2 and 3 become 3 and
    // 4.
    const int at = selected >= 0 && selected < count ? selected + 1 : count;

    editChain ([at] (theory::Progression& chain)
               {
                   // The limit is checked inside the edit, on the chain being changed, because the
                   // count above came from a separate copy. The position is limited again for the
                   // same reason.
                   if (chain.count >= theory::maxSlots)
                       return;
                   const int p = juce::jlimit (0, (int) chain.count, at);
                   // Runs from the end towards the gap, so each slot is copied onward before its
                   // own place is overwritten.
                   for (int i = chain.count; i > p; --i)
                       chain.slots[(size_t) i] = chain.slots[(size_t) i - 1];
                   theory::Slot rest;
                   rest.rest = true;
                   rest.bars = 1.0;
                   rest.bassSemi = -1;
                   rest.keyTo = -1;
                   chain.slots[(size_t) p] = rest;
                   ++chain.count; });

    // A full chain gains nothing: the selection still moves on, or to none past the end.
    processor.selectedSlotsMask = 0;
    // The count is read again after the edit. Appending to a chain of 4 gives position 4 of 5, and
    // the rest is selected; a full chain with its last slot selected has no further position,
    // which gives -1.
    processor.selectedSlot = at < chords::copyOfChain (processor).count ? at : -1;
    progressionView.repaint();
}

//==============================================================================
// Window size, help, advanced mode and play

void MainPanel::showWindowSizeMenu (juce::Component& button)
{
    showMenu (windowSizeMenuNow(), button, [] (MainPanel& panel, int id)
              { panel.applyWindowSizeChoice (id); });
}

MenuModel MainPanel::windowSizeMenuNow()
{
    // The fitting callback is optional; without it the largest scale the panel knows is used as
    // the limit.
    return windowSizeMenu (processor.uiScale, fitScale ? fitScale() : maximumScale);
}

void MainPanel::applyWindowSizeChoice (int id)
{
    const auto scale = windowSizeChoice (id);
    // An id that stands for no size gives an empty result, and the window is then left alone. The
    // caption below is renewed either way.
    if (scale && onScale)
        onScale (*scale);
    updateWindowSizeButton();
}

void MainPanel::updateWindowSizeButton()
{
    // Fitted to the screen, the scale in use is the one the editor gave the panel.
    const float kept = processor.uiScale;
    // A stored scale of 0 or less means fitting to the screen. The figure is then read from the
    // panel's transform, whose mat00 is the horizontal scale: with 0 stored and a transform of
    // 1.25 the caption is made for 1.25.
    const float scale = kept > 0.0f ? kept : getTransform().mat00;
    const auto text = windowSizeCaption (scale);
    if (sizeButton.getButtonText() != text)
        sizeButton.setButtonText (text);
}

void MainPanel::showHelpMenu()
{
    showMenu (helpMenu(), helpButton, [] (MainPanel& panel, int id)
              { panel.applyHelpChoice (id); });
}

void MainPanel::applyHelpChoice (int id)
{
    if (id == helpTourItem)
    {
        startTour();
    }
    else if (id == helpOverlayItem)
    {
        // The overlay is sized each time it opens, so it covers the panel at its present size.
        // Bringing it to the front with false leaves the keyboard focus where it is.
        helpOverlay.setBounds (getLocalBounds());
        helpOverlay.setVisible (true);
        helpOverlay.toFront (false);
    }
}

// Switches the mode whether the request comes from the toggle or from code. The toggle is
// corrected without a notification, so that this does not count as another click, and the choice
// is saved at once.
void MainPanel::setAdvanced (bool on)
{
    advanced = on;
    if (advancedToggle.getToggleState() != on)
        advancedToggle.setToggleState (on, juce::dontSendNotification);
    prefs::setAndSave ("advanced", on);
    applyPanelHeight();
}

void MainPanel::clickPlay()
{
    // During a take this button ends the recording and leaves the playing flag untouched. The
    // check for an installed action comes first, because calling an empty one would throw.
    if (actions.isRecording && actions.isRecording())
    {
        callIfSet (actions.toggleRecording);
        return;
    }
    processor.ownPlaying.store (!processor.ownPlaying.load());
    updatePlayButton();
}

// Reads the processor's flag and not the last click, so the text and the lit state are also right
// when playing was started or stopped elsewhere.
void MainPanel::updatePlayButton()
{
    const bool playing = processor.ownPlaying.load();
    const auto text = i18n::translate (playing ? "■  Стоп" : "▶  Играть");
    if (playButton.getButtonText() != text)
        playButton.setButtonText (text);
    if (playButton.getToggleState() != playing)
        playButton.setToggleState (playing, juce::dontSendNotification);
}
} // namespace panel
