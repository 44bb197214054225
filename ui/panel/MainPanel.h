#pragma once

#include "core/Theory.h"
#include "ui/chain/BarLockStrip.h"
#include "ui/chain/ChainMenus.h"
#include "ui/palettes/CadenceView.h"
#include "ui/palettes/CircleView.h"
#include "ui/palettes/ExploreView.h"
#include "ui/chain/ModulateView.h"
#include "ui/palettes/OutsideView.h"
#include "ui/palettes/PaletteView.h"
#include "ui/chain/ProgressionView.h"
#include "ui/editors/RhythmEditor.h"
#include "ui/editors/StyleEditor.h"
#include "ui/look/AboutOverlay.h"
#include "ui/look/HelpOverlay.h"
#include "ui/look/MenuTooltips.h"
#include "ui/look/MidiDragButton.h"
#include "ui/look/OneShotTimer.h"
#include "ui/look/QuickGuide.h"
#include "ui/look/SkinPicker.h"
#include "ui/look/StepCombo.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/look/UpdateOverlay.h"
#include "ui/panel/AnalysisFlow.h"
#include "ui/panel/FileMenu.h"
#include "ui/panel/PanelActions.h"
#include "ui/panel/Moods.h"
#include "ui/panel/PanelKeys.h"
#include "ui/panel/PanelMenus.h"
#include "ui/panel/SectionButton.h"
#include "ui/results/KeyboardStrip.h"
#include "ui/results/PlayingGuide.h"
#include "ui/results/ScoreView.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

class TonvexProcessor;

namespace panel
{
struct HostScanSettings;

// The editor's one content component: a fixed logical layout 1680 wide and panelHeight high that the
// editor scales. It owns every control, view and overlay by value, builds them in declaration order
// and is rebuilt whole when the language or the skin changes, so whatever must survive a rebuild
// lives in the processor or in the preferences. Members are public: the actions of the panel and the
// editor read and write them by name.
class MainPanel : public juce::Component,
                  public juce::DragAndDropContainer,
                  public juce::FileDragAndDropTarget,
                  public juce::TextDragAndDropTarget,
                  private juce::Timer
{
public:
    // The scan for instrument plug-ins (the application only, HostScan.h).
    class HostScan;

    // The appearance button: a painter's palette whose four dots take the skin's part colours.
    class SkinButton : public juce::Button
    {
    public:
        SkinButton();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // The audio and MIDI settings button: an eight-toothed gear in the skin's text colour.
    class GearButton : public juce::Button
    {
    public:
        GearButton();
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    };

    // A bare component whose whole painting is a function its owner supplies.
    class PaintedPanel : public juce::Component
    {
    public:
        ~PaintedPanel() override;
        std::function<void (juce::Graphics&, juce::Rectangle<int>)> paintFunction;
        void paint (juce::Graphics&) override;
    };

    // Binds a combo box to a choice parameter through item ids (choice index + 1) rather than item
    // positions, so the box may list a subset of the choices in any order under headings. A choice
    // the box does not list leaves it with nothing selected; a user's choice is one complete gesture.
    class IdComboAttachment : private juce::ComboBox::Listener
    {
    public:
        IdComboAttachment (juce::RangedAudioParameter& parameter, juce::ComboBox& combo);
        ~IdComboAttachment() override;

        // The item id a parameter value selects: the value rounded (halves to even) plus 1.
        static int itemIdFor (float choiceValue) noexcept;

    private:
        void comboBoxChanged (juce::ComboBox*) override;

        juce::ComboBox& combo;
        juce::ParameterAttachment attachment;

        JUCE_DECLARE_NON_COPYABLE (IdComboAttachment)
    };

    explicit MainPanel (TonvexProcessor&);
    ~MainPanel() override;

    // Installed by the editor after construction; each is called only when set.
    std::function<void (int)> onLanguage; // a language 0..7 was chosen
    std::function<void (float)> onScale; // a window scale was chosen, 0 = fit to the screen
    std::function<void()> onRefit; // panelHeight changed
    std::function<float()> fitScale; // the largest window scale the screen takes (see EditorScale.h)

    bool advanced = false;
    int folded = 0; // folded card bits: 1 sound, 2 drums, 4 melody, 8 keyboard
    int panelHeight = 860;
    int pageRowEnd = 0; // the x just after the last visible page button

    TonvexProcessor& processor;
    look::TNLookAndFeel lookAndFeel;
    const bool standalone;

    //==============================================================================
    // Header card: language, key, mode, style, metre and length; the top-right buttons.
    juce::TextButton languageButton;
    juce::HyperlinkButton creditLink, updateLink;
    juce::ComboBox keyBox, modeBox, timeSigBox;
    look::SearchableCombo styleBox;
    juce::Label keyLabel, modeLabel, styleLabel, timeSigLabel;
    juce::TextButton semitoneDownButton, semitoneUpButton, doubleButton, halveButton;
    juce::Label lengthLabel; // the caption above doubleButton
    juce::ToggleButton advancedToggle;
    juce::TextButton helpButton;
    juce::TextButton sizeButton; // the window's scale; opens the window-size menu
    GearButton settingsButton; // the application only
    SkinButton skinButton;
    look::SkinPicker skinPicker;
    std::function<void (int)> onSkin; // a skin 0..12 was chosen
    std::function<void (int, juce::Rectangle<int>)> onEditColour; // a custom colour role and its row on screen

    //==============================================================================
    // Page card: the page row, the key hint and the buttons of the result pages.
    static constexpr int pageCount = 7;
    std::array<juce::TextButton, pageCount> pageButtons;
    juce::Label keyContextLabel;
    juce::TextButton viewModeButton, saveScoreButton, scoreModeButton;

    //==============================================================================
    // Transport row, between the page card and the chain card.
    juce::TextButton playButton, randomButton, restButton, clearButton, midiOutButton;
    juce::TextButton fileButton, recordButton; // the application only
    juce::Slider tempoSlider; // the application only
    juce::ToggleButton syncToggle; // the plug-in only
    juce::TextButton dawSyncButton; // the plug-in only, right of syncToggle's text
    bool dawSyncFits = true; // whether dawSyncButton fits left of clearButton (set by the layout)
    look::MidiDragButton midiDrag;
    int midiDragPart = -1; // the part the MIDI drag button carries: -1 all, 0 chords, 1 bass, 2 melody, 3 drums

    //==============================================================================
    // Chain card: undo, sections, the preset strip.
    juce::TextButton undoButton, redoButton;
    std::array<SectionButton, 3> sectionButtons;
    juce::TextButton moodsButton, prevPresetButton, nextPresetButton, savePresetButton, saveAsPresetButton;
    PaintedPanel sideChainPanel;
    juce::TextButton sideChainButton; // on sideChainPanel: cancel the wait, or end the recording
    juce::String analysisBusyName; // the file whose chords are being found, empty when none
    bool fileHover = false; // an audio or MIDI file is dragged over the panel
    std::unique_ptr<juce::FileChooser> fileChooser; // the open file dialog, if any
    juce::File currentPresetFile; // the user preset opened last, which the save button writes into
    int selectedPreset = -1; // the picker list's position applied or opened last; -1 none
    juce::Random random; // draws the random chains
    bool recordStopPending = false; // a stopped take still waits to be offered for saving
    chords::OneShotTimer takeFinish; // offers a stopped take's save once its tail is written
    bool quitQuestionOpen = false; // asks whether to save an unsaved take before quitting
    std::function<void()> quitAfterSave; // a quit the user asked for, waiting for the take's save
    FileMenuMemory fileMenuShown; // the presets and devices the File and MIDI output menus showed last

    //==============================================================================
    // Sound card ("Звук"; in the plug-in "Исполнение").
    juce::TextButton instrumentButton, hostWindowButton; // the application only
    look::SearchableCombo chordSoundBox, melodySoundBox, bassSoundBox, bassStyleBox;
    juce::Label chordSoundLabel, melodySoundLabel, bassSoundLabel, bassStyleLabel;
    juce::Slider chordVolumeSlider, bassVolumeSlider, melodyVolumeSlider, reverbSlider, swingSlider, humanizeSlider, humanizeVelSlider;
    juce::Label chordVolumeLabel, bassVolumeLabel, melodyVolumeLabel, reverbLabel, swingLabel, humanizeLabel, humanizeVelLabel;

    //==============================================================================
    // Drums card, the application only.
    juce::ToggleButton drumsOnToggle; // in the card's caption row
    look::StepCombo drumKitBox;
    look::SearchableCombo drumStyleBox;
    juce::Slider drumComplexitySlider, drumVolumeSlider;
    juce::Label drumKitLabel, drumStyleLabel, drumComplexityLabel, drumVolumeLabel;

    //==============================================================================
    // Melody card ("Авто-мелодия").
    juce::ToggleButton autoMelodyToggle; // in the card's caption row
    look::StepCombo melRhythmBox;
    juce::Label melRhythmLabel;
    juce::TextButton newMelodyButton;
    juce::Slider melIntensitySlider, melComplexitySlider;
    juce::Label melIntensityLabel, melComplexityLabel;
    chords::BarLockStrip barLocks;
    juce::ToggleButton recordMelodyToggle; // the plug-in only

    //==============================================================================
    // Keyboard card ("Игра с клавиатуры").
    juce::ComboBox melodyModeBox;
    juce::Label melodyModeLabel;
    look::StepCombo voicingBox;
    juce::Label voicingLabel;
    juce::ToggleButton voiceLeadToggle, chordsOnToggle, underMelodyToggle, whiteChordsToggle, whiteChordsAddToggle;
    juce::ToggleButton recordChordsToggle, recordBassToggle; // the plug-in only

    //==============================================================================
    // Views, editors and overlays.
    chords::ModulateView modulateView;

    int tickCount = 0;

    look::HelpOverlay helpOverlay;
    look::AboutOverlay aboutOverlay;
    look::UpdateOverlay updateOverlay;
    chords::StyleEditor styleEditor;
    chords::RhythmEditor rhythmEditor;
    look::QuickGuide guide;

    look::MenuAwareTooltipWindow tooltipWindow;

    chords::PaletteView paletteView;
    chords::CircleView circleView;
    chords::CadenceView cadenceView;
    chords::OutsideView outsideView;
    chords::ExploreView exploreView;
    chords::ProgressionView progressionView;
    score::ScoreView scoreView; // page 5; the score-mode and save-score buttons show its menus
    guide::ResultView resultView; // page 4; the instrument button chooses what it shows
    guide::KeyboardView keyboardView; // in the keyboard card; the housekeeping timer repaints it

    //==============================================================================
    // Every parameter binding of the controls above. Declared after them, so the bindings go first.
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> comboAttachments;
    std::vector<std::unique_ptr<IdComboAttachment>> idComboAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorParameter::Listener> melodySwitchWatch;

    // The hosted instrument's window and a running scan (the application only). Last, so they go
    // first: the window shows an editor of the hosted instance.
    std::unique_ptr<juce::DocumentWindow> hostWindow;
    std::unique_ptr<HostScan> hostScan;

    // The cards, in panel coordinates (empty where a build has no such card), and the box of the
    // preset controls in the chain card.
    juce::Rectangle<int> headerArea, pageArea, chainArea, soundArea, drumsArea, melodyArea, keyboardArea;
    juce::Rectangle<int> presetStrip, presetCaption;

    // The right-hand column's cards for a build, a mode, the folded bits, the panel's height and
    // whether the skin keeps its cards at their own heights (the notebook background).
    struct RightColumn
    {
        juce::Rectangle<int> sound, drums, melody;
        int extra = 0; // the height each open card gained
    };
    static RightColumn rightColumnFor (bool standalone, bool advanced, int folded, int panelHeight, bool fixedHeights) noexcept;

    // Runs an edit on a copy of the chain and publishes the result, holding the chain's lock only
    // to copy; a changed length clears the multi-selection and the selection stays inside the chain.
    void editChain (const std::function<void (theory::Progression&)>& edit);
    // Appends a chosen chord to the chain (nothing when it is full) and selects it.
    void addSlot (const theory::Slot& slot);

    //==============================================================================
    // The command buttons' actions (in PanelButtons.cpp).

    // What the presets, catalogue, recording, File menu, hosted instrument and score provide.
    PanelActions actions;

    // The presets, the catalogue's picker and mood menu, and the whole-chain edits (in PresetActions.cpp).
    void installPresetActions();
    // The save and open dialogs, and what their callbacks do with a chosen file.
    void chooseSavePreset();
    void chooseOpenPreset();
    void savePresetAs (const juce::File& file);
    void openPresetFromDialog (const juce::File& file);
    // The save button: into the open user preset, or as a new one through the dialog.
    void saveCurrentPreset();
    // ‹ and ›: the previous or next position of the picker list; wraps.
    void stepPreset (int direction);
    // Replaces the chain with a catalogue entry in the current key, sounding its first chord.
    void applyMood (int category, int index);
    // Opens a user preset and shows its position; false (with a message) when it does not load.
    bool openUserPreset (const juce::File& file);
    void updatePresetButtonText();
    MoodMenuState moodMenuState() const;
    void showMoodMenu();
    void applyMoodChoice (int id);
    void showMoodSearch();
    void chooseAudioFile();
    void startSideChainCapture();
    void clearChain();
    void drawRandomChain();

    // Sections: a click opens section k (the toggles follow the processor), a context click its menu.
    void clickSection (int section);
    SectionMenuState sectionMenuState (int section);
    void showSectionMenu (int section);
    // Runs a section menu's choice for section k, whose key and mode were read when the menu opened.
    void applySectionChoice (int section, int id, int key, int mode);
    // The three toggles follow the open section; an empty section's letter is dimmed.
    void refreshSectionButtons();
    // The section buttons' captions: each section's key, once at least two sections hold a chain.
    void updateSectionButtons();
    // After the chain changed length under the selection: the selected slot stays inside it, the
    // multiple selection goes, and the chain is drawn again.
    void keepSelectionInChain();
    // The play button's caption and toggle follow the panel's own playback.
    void updatePlayButton();
    // The window-size button shows the window's scale as a whole percentage.
    void updateWindowSizeButton();

    // The playing guide's instrument menu and the two result pages' captions.
    void showViewModeMenu();
    void applyViewModeChoice (int id);
    void updateViewModeButton();
    void updateScoreModeButton();
    // Relabels items 1-12 of a key box in the spelling of a mode; the shown text follows its item.
    static void fillKeyNames (juce::ComboBox& box, int mode);

    // ×2 and ÷2: every slot's length (and in the application the tempo, so the music sounds the
    // same); nothing at all when a slot or the tempo would leave its range.
    void scaleTime (double factor);
    // +½ and −½: the key and the chain with it.
    void transpose (int semitones);
    // One step back or forward through the processor's history.
    void undoOrRedo (bool redo);
    // The window-size menu under a button, as it stands now, and what choosing one of its items does.
    void showWindowSizeMenu (juce::Component& button);
    MenuModel windowSizeMenuNow();
    void applyWindowSizeChoice (int id);
    // The help menu: the tour or the help overlay.
    void showHelpMenu();
    void applyHelpChoice (int id);
    // The advanced-mode switch: stored in the settings, then the one visibility path.
    void setAdvanced (bool on);
    // "+ Пауза": a one-bar rest after the selected slot, or at the end.
    void insertRest();
    // The play button: stops a running recording, else starts or stops the panel's own playback.
    void clickPlay();
    // The hosted instrument (the application only; HostMenu.cpp, HostScan.cpp). The caption of
    // instrumentButton (scan progress, the instrument's name or the built-in sound), its colour, the
    // chord-sound box and the window button follow the slot.
    void hostStatusText();
    // The instrument menu under instrumentButton, and what choosing one of its ids does with the
    // entries it was built from.
    void showHostMenu();
    void applyHostChoice (int id, const std::vector<juce::PluginDescription>& entries);
    // Starts a scan for plug-ins unless one runs.
    void startHostScan();
    void startHostScan (const HostScanSettings& settings);
    // Shows the hosted instrument's own editor in a window of its own, or brings it to the front.
    void openHostWindow();

    // The panel's logical height for a mode and a set of folded cards: 860 with the keyboard card
    // open, lower with it folded.
    static int panelHeightFor (bool standalone, bool advanced, int folded) noexcept;
    // Takes the height that `advanced` and `folded` call for, lays the panel out again and tells the
    // editor to refit its window.
    void applyPanelHeight();

    // Shows one page of the page card (clamped to 0..6) and stores it in the processor.
    void setPage (int page);
    // The one visibility path: shows and hides what advanced mode, the folded cards, the build and
    // the composed melody's switch decide, touching only controls whose visibility changes.
    void updateViewVisibility();

    // The DAW-sync menu as it stands now, and what choosing one of its ids does.
    chords::MenuModel dawSyncMenu() const;
    void applyDawSyncChoice (int id);
    // "Новая мелодия": switches the composed melody and its recording on when it is off, then
    // composes another melody from the next seed.
    void newMelody();
    // What the style list's "create" and "edit" items do: the style editor opens on a new style, or on
    // a copy of the user style the processor plays.
    void editStyle (bool styleInUse);
    // What the melody-rhythm list's "create" and "edit" items do.
    void editRhythm (bool rhythmInUse);
    // Lays the appearance panel over the whole panel, marking the window's scale.
    void openSkinPicker();
    // Starts the first-run tour on the first page.
    void startTour();
    // Whether a position of the panel lies on the logo.
    static bool isOnLogo (juce::Point<int> position) noexcept;

    //==============================================================================
    // Files in: drops, the analysis on the panel's worker and placing its result (PanelDrops.cpp,
    // PanelPlacing.cpp).

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    // A dragged text counts when it is the path or file URL of an analysable file.
    bool isInterestedInTextDrag (const juce::String& text) override;
    void textDragEnter (const juce::String& text, int x, int y) override;
    void textDragExit (const juce::String& text) override;
    void textDropped (const juce::String& text, int x, int y) override;
    // A drop's files: the first analysable one is analysed, none gives the message.
    void dropFiles (const juce::StringArray& files);

    // Starts the analysis of an audio or MIDI file on the worker; false (nothing starts) while one runs.
    bool analyseAudio (const juce::File& file);
    void finishFileAnalysis (const audiochords::Result& result, const juce::File& file);

    // A result lands: asks first when its parts would overwrite filled sections.
    void applyAudioResult (const audiochords::Result& result, const juce::String& title);
    // Writes key, mode, chains (and in the application the tempo), then shows the summary.
    void placeAudioResult (const audiochords::Result& result, const juce::String& title, bool split);

    // The capture overlay follows the capture; a finished capture is analysed once no analysis runs.
    void updateSideChain();
    void finishSideChainAnalysis (const audiochords::Result& result);
    juce::Rectangle<int> sideChainArea() const;

    // Whether rebuilding this panel now would lose nothing: no dialog, editor or overlay holds work
    // that only this panel knows, no analysis is running and no stopped take waits for its save.
    bool isIdle() const;

    // The language menu: English first, each language by its own name, the current one ticked; the
    // item ids are the languages + 1.
    static juce::PopupMenu languageMenu (int currentLanguage);

    // The typeface the interface language needs as the default sans face ("" = the framework's own).
    static juce::String defaultTypefaceFor (int language);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    // The colour the topmost overlay lays over the panel's edge (transparent when none is open), so
    // the window around the panel can be dimmed alike.
    juce::Colour overlayShade() const;
    // The whole panel's background in the skin's style (plain, notebook, wood or glass). A painting
    // for measuring (`forScreen` false) draws it afresh, clipped to what it needs, and leaves the
    // screen's kept picture of it alone.
    void paintBackground (juce::Graphics&, bool forScreen = true);
    // The colour for a text the panel paints itself into a box: look::readableOn against what the
    // panel paints under its glyphs (with `cover` laid over it), an accent-coloured text falling back
    // to the skin's text colour there.
    juce::Colour readableText (const juce::String& text, const juce::Font& font, juce::Rectangle<int> box, juce::Justification justification,
                               juce::Colour colour, bool accentColoured, juce::Colour cover = juce::Colours::transparentBlack);
    void resized() override;

    //==============================================================================
    // Clicks on the logo and the card headers, shortcuts and the computer keyboard (in PanelKeys.cpp).
    int keyboardOctave = 0; // the computer keyboard's octave shift, -3..3
    std::set<int> heldKeyNotes; // the notes the computer keyboard holds now
    KeyboardState keyboardState = frameworkKeyboardState(); // where held keys are read (tests put their own)
    // The folded-card bit whose header strip holds a position; 0 for none.
    int foldBitAt (juce::Point<int> position) const noexcept;
    // Folds or opens a card, stores the folded cards and lays the panel out again.
    void toggleFolded (int bit);
    void mouseMove (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    // Sends note-offs for the held notes not in `now` and note-ons for the new ones; true when it
    // sent any.
    bool playComputerKeys (const std::set<int>& now);
    // Note-offs for every held note, as when the application goes to the background.
    void releaseComputerKeys();
    // Whether a text field has the keyboard focus: then letters and shortcuts are the field's.
    static bool textFieldHasFocus();
    // The panel ends the held notes when the keyboard focus leaves it: the keys' releases go elsewhere.
    void focusOfChildComponentChanged (FocusChangeType) override;

    // The housekeeping tick: every 33 ms, and once from the constructor. Public so that a test can
    // run a tick by hand.
    void timerCallback() override;

    //==============================================================================
    // What the housekeeping tick keeps between ticks (in PanelTimer.cpp).
    int whiteKeyDegree = -1; // the scale degree last played on the white keys, -1 when none
    juce::String timeSigNote; // the host's metre while the metre box says Auto, else ""
    bool hostRecordState = false; // last seen: notes are going into the host's MIDI input
    bool focusGrabbed = false; // the application's panel has taken the keyboard focus once
    juce::String userStylesKey, userRhythmsKey; // what the two lists were last built for; "" rebuilds
    juce::Array<juce::File> userStyles, userRhythms; // the user files the lists show, in list order

    // The style and melody-rhythm lists' choices by item id (in PanelLists.cpp).
    void chooseStyle (int id);
    void chooseRhythm (int id);
    void rebuildStyleList();
    void rebuildRhythmList();

    // The record button's caption while a take runs this many seconds: "■  Стоп  1:05".
    static juce::String recordingCaption (double seconds);
    // The page row's hint of the key in force at the selected slot: "" at the home key.
    static juce::String keyContextText (theory::KeyInEffect inEffect, theory::KeyInEffect home);

    // How often a waiting section blinks: on and off for this long each.
    static constexpr int waitingBlinkMs = 250;
    // Whether the section button k shows "waiting" at a moment, given the section that waits.
    static bool sectionWaitingShown (int section, int pendingSection, juce::uint32 milliseconds) noexcept;

private:
    void showLanguageMenu();
    void updateSectionBlink();

    // The parameter-bound controls and their captions (in PanelControls.cpp).
    void buildKeyAndSoundControls();
    void buildLevelControls();
    void buildMelodyDrumsAndKeyboardControls();
    void addCommandButtons();
    void applyBuildVisibility();
    void applyCaptionColours();
    void addCaptionedControl (juce::Component& control, juce::Label& label, const juce::String& caption);
    void addParamCombo (juce::ComboBox& combo, juce::Label& label, const char* caption, const char* parameterId);
    void addParamSlider (juce::Slider& slider, juce::Label& label, const char* caption, const char* parameterId, bool unitRange);
    void addParamToggle (juce::ToggleButton& toggle, const char* text, const char* parameterId);
    void addTempoSlider();
    void fillSoundCombo (juce::ComboBox& combo, bool bass);
    void bindById (juce::ComboBox& combo, const char* parameterId);
    void bindByPosition (juce::ComboBox& combo, const char* parameterId);
    void showDawSyncMenu();
    void wireCommandButtons();
    // The groups of wireCommandButtons, in the order it calls them (in PanelButtons.cpp).
    void wireTransportButtons();
    void wirePresetButtons();
    void wireInstrumentAndSettingsButtons();
    void wireSizeHelpAndMidiOutButtons();
    void wireChainEditButtons();
    void wireResultPageButtons();
    void wireRestLanguageAndAdvancedButtons();
    void wireSectionButtons();
    void wireHostSlot();
    void showMenu (const MenuModel& menu, juce::Component& button, std::function<void (MainPanel&, int)> apply);

    // The fixed places of the controls (in PanelLayout.cpp).
    void layoutHeader();
    void layoutTransport();
    void layoutChainCard();
    void layoutSoundCard (int extra);
    void layoutDrumsCard (int extra);
    void layoutMelodyCard (int extra);
    void layoutKeyboardCard();

    // The construction steps of the views, overlays and tour (in PanelViews.cpp).
    void wireEditors();
    void wireChordViews();
    void wireMidiDrag();
    void wireAppearance();
    void buildTour();
    // The first run's tour is due from the construction on: it opens at the next turn of the message
    // loop or, when another layer is open then, on a later tick once that has closed. Until it opens
    // it holds the update notice back as an open layer would.
    void postFirstRunTour();
    void startDueTour();
    enum class DueTour
    {
        none,
        posted, // its first try waits in the message loop
        waiting // a layer was open at the first try; the housekeeping timer tries again
    };
    DueTour dueTour = DueTour::none;
    void layoutViews();
    void refreshViews();
    void showMidiDragMenu();
    void offerUpdateNotice();
    // The layers that cover the whole panel while they are open.
    std::array<juce::Component*, 8> overlays() noexcept;
    bool layerOpen() noexcept;
    void wireSideChain();
    void applyAudioChain (const audiochords::Result& result, const theory::Progression& chain);

    int sideChainSeenState = -1, sideChainSeenBar = -1; // what the overlay last showed

    // The parts of paint (in PanelPaint.cpp).
    void paintDecoratedBackground (juce::Graphics&);
    juce::Image backgroundImage; // the decorated background as last drawn, at the screen's resolution
    juce::String backgroundKey; // what it was drawn for: skin, size, layout and pixel scale
    void paintHeaderText (juce::Graphics&);
    void paintLegend (juce::Graphics&, juce::Colour separator);
    void paintPresetStrip (juce::Graphics&, bool withCaption);
    // The panel's painting, or without its texts only what its controls stand on.
    void paintOwnSurface (juce::Graphics&, bool withTexts);
    void paintKeyboardStatus (juce::Graphics&);
    // Tells each control what the panel paints under it, so that its texts stay readable there
    // (look::setSurface); measured again when the skin or the layout changed.
    void measureTextSurfaces();
    juce::String surfacesKey; // the skin and layout the controls were last told about
    std::map<juce::String, std::vector<std::pair<juce::Component*, juce::Colour>>> measuredSurfaces; // by skin and layout
    // What the panel paints under each of its own texts (by box, size and text), read once per skin
    // and layout.
    std::vector<std::pair<juce::String, juce::Colour>> textSurfaces;

    // The housekeeping tick's steps (in PanelTimer.cpp).
    void followExploreSettings();
    void drainWhiteKeyChords();
    void followHeldComputerKeys();
    void takeBackTheKeys();
    void showUpdateLink();
    void followSectionSwitch();
    void dimSwitchedOffGroups();
    void everyEighthTick();
    void updateTimeSigNote();
    void updateRecordButton();
    void updateHostRecordStatus();

    // What the timer last saw of the playback and of the chain, to repaint only on a change.
    int lastPlayingSlot = -1;
    double lastPlayPosition = -1.0;
    juce::int64 lastChainStamp = -1;
    int lastSelectedSlot = -9;
    juce::uint32 lastFullChainRepaint = 0;
    int lastVariantSwitches = 0;
    juce::String skippedNoticeSeen; // a found version the user skipped: the setting is read again only now and then

    // Last, so that it is destroyed first: the running analysis is cancelled and waited for.
    AnalysisWorker analysisWorker;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainPanel)
    JUCE_DECLARE_NON_COPYABLE (MainPanel)
};
} // namespace panel
