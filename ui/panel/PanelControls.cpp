// The main panel's parameter-bound controls: how each is built, captioned and bound to the
// processor's parameters, what its list holds, how its value reads as text, and the melody and
// DAW-sync actions that go with them.

#include "ui/panel/PanelControls.h"

#include "core/DrumStyles.h"
#include "core/RhythmFigures.h"
#include "core/Styles.h"
#include "core/Theory.h"
#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/panel/MainPanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace panel
{
namespace
{
constexpr int sliderTextWidth = 46, sliderTextHeight = 22;
constexpr int tempoTextWidth = 70, tempoTextHeight = 32;
constexpr double defaultTempo = 120.0;
// Long translated captions may be squeezed to 60% of their width before the label cuts them off.
constexpr float captionMinimumScale = 0.6f;
constexpr float capsCaptionKerning = 0.07f;
// 0x99 is 153 of 255, so 60% opacity. The type matters: withAlpha takes a uint8 as 0..255 but a
// float as 0..1.
constexpr juce::uint8 dimCaptionAlpha = 0x99;
// An id below this is an entry, an id from here up is an action. The boxes also use it as the
// limit for stepping with their arrows.
constexpr int listActionsFrom = 9000; // the style and rhythm lists' actions come after the entries

// Joins a list prefix and a zero-based table index, so "sound:" and 7 give "sound:7". The index is
// the table's, not the item id, which differs between lists.
juce::String keyWithIndex (const char* prefix, int index)
{
    return juce::String (prefix) + juce::String (index);
}

// Sets a parameter the way a control does: one complete gesture, so a host records it as the user's.
void setAsGesture (juce::RangedAudioParameter& parameter, float value)
{
    // The value has to change between begin and end: listeners that act on the end of a gesture,
    // such as MelodySwitchWatch, read the new value at that moment. The argument is in the
    // parameter's own units and is normalised here, because setValueNotifyingHost takes 0..1.
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
    parameter.endChangeGesture();
}

// On/off parameters are stored as floats, so anything above 0.5 counts as on. A null pointer reads
// as off, so callers need no check of their own.
bool isOn (const std::atomic<float>* raw) noexcept
{
    return raw != nullptr && raw->load() > 0.5f;
}

// Switching the composed melody on from the interface also switches its recording into the host
// on. A user's switch comes as a change gesture (the toggle's binding makes one); a host's
// automation or a restored state changes the value without one and leaves the recording alone.
class MelodySwitchWatch final : public juce::AudioProcessorParameter::Listener
{
public:
    // Keeps references to both parameters and registers with the first, so both must outlive this
    // object. Only auto-melody is listened to; the gesture made on the recording parameter
    // therefore never comes back here.
    MelodySwitchWatch (juce::RangedAudioParameter& autoMelodyParameter, juce::RangedAudioParameter& recordParameter)
        : autoMelody (autoMelodyParameter), recordMelody (recordParameter)
    {
        autoMelody.addListener (this);
    }

    // Unregisters, so the parameter is not left calling a destroyed listener.
    ~MelodySwitchWatch() override { autoMelody.removeListener (this); }

    // Deliberately empty: a value change alone does not tell a user's switch from automation. The
    // interface requires the method.
    void parameterValueChanged (int, float) override {}

    // Acts at the end of a gesture, when the new value is already in place. Gestures reported off
    // the message thread are ignored, since only the interface's own thread counts as the user
    // here.
    void parameterGestureChanged (int, bool starting) override
    {
        if (starting || !juce::MessageManager::existsAndIsCurrentThread())
            return;
        // Switching the melody off leaves recording as it is, and a recording switch that is
        // already on gets no second gesture.
        if (autoMelody.getValue() > 0.5f && recordMelody.getValue() <= 0.5f)
            setAsGesture (recordMelody, 1.0f);
    }

private:
    juce::RangedAudioParameter& autoMelody;
    juce::RangedAudioParameter& recordMelody;
};
} // namespace

//==============================================================================
// Lists, keys and texts

const std::vector<InstrumentGroup>& instrumentGroups()
{
    // The numbers are indexes into params::soundNames(), which are also the chord and melody sound
    // parameters' values; their order here is only the order on screen. An index left out, such as
    // 17, gets no item, and a box bound to that value shows no selection. Because the lists are
    // out of index order, the boxes must be bound by id. Renumbering the sounds means renumbering
    // this table.
    static const std::vector<InstrumentGroup> groups {
        { "Клавишные", { 0, 1, 2, 3, 4, 8, 55, 51, 11, 12 } },
        { "Гитары", { 5, 6, 48, 49, 54 } },
        { "Струнные", { 7, 41, 42, 43, 44, 45, 16, 46, 13 } },
        { "Аккордеон и духовые", { 9, 50, 10, 61 } },
        { "Медные духовые", { 56, 57, 58, 59 } },
        { "Хор и пэды", { 14, 15 } },
        { "Синтезаторы", { 19, 20, 21, 22, 23 } },
        { "Винтажные синтезаторы", { 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40 } },
    };
    return groups;
}

// Item ids start at 1 because a combo box uses 0 for "nothing selected". Id 8 gives "sound:7", and
// id 0 gives an empty string, meaning no key.
juce::String soundFavouriteKey (int itemId)
{
    return itemId >= 1 ? keyWithIndex ("sound:", itemId - 1) : juce::String();
}

// The bass list has an extra first item, so its ids are one higher: id 9 gives "sound:7", the same
// key that id 8 gives in the chord and melody lists. Id 1, the follow-the-chords choice, has no
// key.
juce::String bassSoundFavouriteKey (int itemId)
{
    return itemId >= 2 ? keyWithIndex ("sound:", itemId - 2) : juce::String();
}

// Only built-in styles get a key. With 20 of them, id 20 gives "style:19" and id 21 gives an empty
// string, as do the action ids at the end of the list.
juce::String styleFavouriteKey (int itemId, int builtinStyleCount)
{
    return itemId >= 1 && itemId <= builtinStyleCount ? keyWithIndex ("style:", itemId - 1) : juce::String();
}

// Id 1 follows the style and has no key; id 2 is the first figure in the table, "bass:0".
juce::String bassRhythmFavouriteKey (int itemId)
{
    return itemId >= 2 ? keyWithIndex ("bass:", itemId - 2) : juce::String();
}

// Same id layout as the bass rhythms, but with its own prefix, so equal indexes in the two tables
// do not share a key.
juce::String drumRhythmFavouriteKey (int itemId)
{
    return itemId >= 2 ? keyWithIndex ("drums:", itemId - 2) : juce::String();
}

// Rounds to the nearest whole number, with exact halves going to the even neighbour: 2.5 gives 2
// and 3.5 gives 4. Working from floor makes it hold below zero too: -1.5 has floor -2 and fraction
// 0.5, and -2 is even, so the result is -2.
double roundHalfEven (double value) noexcept
{
    const double below = std::floor (value);
    const double fraction = value - below;
    if (fraction < 0.5)
        return below;
    if (fraction > 0.5)
        return below + 1.0;
    return std::fmod (below, 2.0) == 0.0 ? below : below + 1.0;
}

juce::String percentText (double value)
{
    return juce::String ((juce::int64) roundHalfEven (value * 100.0)) + "%";
}

// Inverse of percentText. getDoubleValue reads the leading number and ignores what follows, so
// "45%" and "45" both give 0.45, and text without a number gives 0.
double percentValue (const juce::String& text)
{
    return text.getDoubleValue() / 100.0;
}

// With a maximum of 127, the value 100 is 78.7 and shows as "79%". A maximum of zero or less shows
// "0%" instead of dividing by it.
juce::String percentOfMaximumText (double value, double maximum)
{
    return juce::String ((juce::int64) roundHalfEven (maximum > 0.0 ? value * 100.0 / maximum : 0.0)) + "%";
}

// Turns a typed percent back into a whole step: "79%" of 127 is 100.33, so 100. There are more
// steps than percents, so neighbours can share a text: 63 and 64 both show "50%", which reads back
// as 64.
double percentOfMaximumValue (const juce::String& text, double maximum)
{
    return std::round (text.getDoubleValue() * maximum / 100.0);
}

// Only the text is rounded; the slider keeps its exact tempo.
juce::String tempoText (double bpm)
{
    return juce::String ((juce::int64) roundHalfEven (bpm)) + " BPM";
}

// Reads the leading whole number, so "128 BPM" gives 128 and a typed "128.6" also gives 128. Text
// without a number gives 0, which the slider then limits to its range.
double tempoValue (const juce::String& text)
{
    return (double) text.getIntValue();
}

// The Russian text is the lookup key for the translation, so capitals are applied only after
// translating. The skin is read at the time of the call; a label already filled keeps the text it
// was given.
juce::String captionText (const char* russianText)
{
    const auto text = i18n::translate (russianText);
    return look::currentSkin.capsCaptions ? look::toUpperText (text) : text;
}

// Captions in capitals use a smaller font with extra spacing. The kerning factor is a share of the
// font height, so 0.07 at size 11 adds about 0.8 of a pixel between letters.
juce::Font captionFont()
{
    if (!look::currentSkin.capsCaptions)
        return look::skinFont (12.0f, false);
    auto font = look::skinFont (11.0f, false);
    font.setExtraKerningFactor (capsCaptionKerning);
    return font;
}

//==============================================================================
// Id-based combo binding

MainPanel::IdComboAttachment::IdComboAttachment (juce::RangedAudioParameter& parameter, juce::ComboBox& box)
    : combo (box),
      attachment (
          parameter, [this] (float value)
          { combo.setSelectedId (itemIdFor (value), juce::dontSendNotification); },
          nullptr)
{
    // The initial update selects the item for the parameter's current value without notification,
    // so nothing is written back. The box must already hold its items, because the selected text
    // is looked up at that moment; callers fill first and bind second.
    combo.addListener (this);
    attachment.sendInitialUpdate();
}

MainPanel::IdComboAttachment::~IdComboAttachment()
{
    // The box is held by reference and used here, so it must still exist when the attachment is
    // destroyed.
    combo.removeListener (this);
}

// Choice values count from 0 and item ids from 1, so choice 6 is id 7. Rounding absorbs float
// error: 5.9999995 still gives 7, where a plain cast would give 6.
int MainPanel::IdComboAttachment::itemIdFor (float choiceValue) noexcept
{
    return (int) roundHalfEven ((double) choiceValue) + 1;
}

void MainPanel::IdComboAttachment::comboBoxChanged (juce::ComboBox*)
{
    // Nothing selected (a choice the box does not list) changes nothing.
    const int id = combo.getSelectedId();
    // Reverses itemIdFor: id 7 writes choice 6, as one complete gesture. The parameter's answer
    // selects the same id without notification, so the two do not keep calling each other.
    if (id >= 1)
        attachment.setValueAsCompleteGesture ((float) (id - 1));
}

//==============================================================================
// Builders

void MainPanel::addCaptionedControl (juce::Component& control, juce::Label& label, const juce::String& caption)
{
    // The caption must already be translated, unlike the one captionText takes. The control is
    // added first because the attached label joins its control's parent; false places the label
    // above the control, where it then follows its moves.
    addAndMakeVisible (control);
    label.setText (look::currentSkin.capsCaptions ? look::toUpperText (caption) : caption, juce::dontSendNotification);
    label.setFont (captionFont());
    label.setMinimumHorizontalScale (captionMinimumScale);
    label.attachToComponent (&control, false);
}

// Links the parameter to the item's position in the list, not to its id. The list must therefore
// be filled beforehand and hold every choice once, in parameter order; section headings do not
// count as positions. An unknown parameter leaves the box unbound.
void MainPanel::bindByPosition (juce::ComboBox& combo, const char* parameterId)
{
    if (processor.parameters.getParameter (parameterId) != nullptr)
        comboAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (processor.parameters, parameterId, combo));
}

// For lists that reorder the choices or leave some out. Here every item id must be the choice
// value plus one, and the items must be in place before the call.
void MainPanel::bindById (juce::ComboBox& combo, const char* parameterId)
{
    if (auto* parameter = processor.parameters.getParameter (parameterId))
        idComboAttachments.push_back (std::make_unique<IdComboAttachment> (*parameter, combo));
}

// Gives each sound an id from its table index, whatever its place on screen. Sound 7 is id 8 in
// the chord and melody lists, hence value 7; in the bass list it is id 9, hence value 8, because
// value 0 there means the chords' sound.
void MainPanel::fillSoundCombo (juce::ComboBox& combo, bool bass)
{
    const auto names = params::soundNames();
    const int idOffset = bass ? 2 : 1; // the bass list's first choice is "Как у аккордов"
    if (bass)
        combo.addItem (i18n::translate ("Как у аккордов"), 1);
    for (const auto& group : instrumentGroups())
    {
        combo.addSectionHeading (i18n::translate (group.heading));
        for (int sound : group.sounds)
            combo.addItem (names[sound], sound + idOffset);
    }
}

// Fills the list for the given parameter, then binds it by whichever method suits that list. The
// id is compared as a juce::String so that the characters are compared, not the addresses of two
// literals. An id not named below gets the plain list of sounds.
void MainPanel::addParamCombo (juce::ComboBox& combo, juce::Label& label, const char* caption, const char* parameterId)
{
    addCaptionedControl (combo, label, i18n::translate (caption));
    const juce::String id (parameterId);

    if (id == params::id::chordSound || id == params::id::melodySound || id == params::id::bassSound)
    {
        // The grouped order differs from the parameter's order, so binding by position would
        // select the wrong sound.
        fillSoundCombo (combo, id == params::id::bassSound);
        bindById (combo, parameterId);
        return;
    }

    juce::StringArray texts;
    if (id == params::id::key)
        for (auto* name : theory::keyNames)
            texts.add (name);
    else if (id == params::id::mode)
        texts = params::modeNames();
    else if (id == params::id::timeSig)
        texts = params::timeSignatureNames();
    else if (id == params::id::melody)
        texts = params::snapModeNames();
    else
        texts = params::soundNames();

    if (id == params::id::timeSig && standalone)
    {
        // "Авто (из DAW)" needs a host: the application lists the metres alone and leaves Auto for
        // the first metre.
        for (int i = 1; i < texts.size(); ++i)
            combo.addItem (texts[i], i + 1);
        // A stored Auto, choice 0, has no item here. It is moved to choice 1 before binding, so
        // that the first update finds an item: choice 1 is id 2, the first metre listed.
        if (auto* parameter = processor.parameters.getParameter (parameterId))
            if (juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())) == 0)
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
        // With Auto missing, positions are one behind the choices, but the ids still match: the
        // first item has id 2 and stands for choice 1.
        bindById (combo, parameterId);
        return;
    }

    // The full list in parameter order, so position and choice agree.
    combo.addItemList (texts, 1);
    bindByPosition (combo, parameterId);
}

// unitRange marks parameters running from 0 to 1, which show as percents in both builds. The other
// sliders show percents of their maximum in the application and the parameter's own text in the
// plug-in.
void MainPanel::addParamSlider (juce::Slider& slider, juce::Label& label, const char* caption, const char* parameterId, bool unitRange)
{
    addAndMakeVisible (slider);
    slider.setSliderStyle (juce::Slider::LinearHorizontal);
    slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, sliderTextWidth, sliderTextHeight);

    label.setText (captionText (caption), juce::dontSendNotification);
    label.setFont (captionFont());
    label.attachToComponent (&slider, false);

    if (auto* parameter = processor.parameters.getParameter (parameterId))
    {
        // The attachment sets the slider's range and installs its own text functions, so it must
        // be made before the functions below; in the reverse order it would replace them.
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, parameterId, slider));
        // The default comes normalised as 0..1, while the slider expects its own units.
        slider.setDoubleClickReturnValue (true, parameter->convertFrom0to1 (parameter->getDefaultValue()));
    }

    if (unitRange)
    {
        slider.textFromValueFunction = [] (double value)
        { return percentText (value); };
        slider.valueFromTextFunction = [] (const juce::String& text)
        { return percentValue (text); };
    }
    else if (standalone)
    {
        // The plug-in's note velocities show their own 0..127; the application's are levels.
        slider.textFromValueFunction = [&slider] (double value)
        { return percentOfMaximumText (value, slider.getMaximum()); };
        // Both functions are stored inside the slider they refer to, so the reference stays valid
        // while they exist. The maximum is read at each call and so follows the slider's range.
        slider.valueFromTextFunction = [&slider] (const juce::String& text)
        { return percentOfMaximumValue (text, slider.getMaximum()); };
    }
    // Replacing the text functions does not redraw the box; without this it would keep the text
    // made by the attachment until the next change.
    slider.updateText();
}

// The button carries its own translated text, so there is no label. If the parameter does not
// exist, the toggle is still shown but stays unbound.
void MainPanel::addParamToggle (juce::ToggleButton& toggle, const char* text, const char* parameterId)
{
    const auto translated = i18n::translate (text);
    if (toggle.getButtonText() != translated)
        toggle.setButtonText (translated);
    addAndMakeVisible (toggle);
    if (processor.parameters.getParameter (parameterId) != nullptr)
        buttonAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (processor.parameters, parameterId, toggle));
}

void MainPanel::addTempoSlider()
{
    // Added first, so that its text box is made by the panel's look-and-feel.
    addAndMakeVisible (tempoSlider);
    tempoSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    tempoSlider.setTextBoxStyle (juce::Slider::TextBoxLeft, false, tempoTextWidth, tempoTextHeight);
    if (processor.parameters.getParameter (params::id::tempo) != nullptr)
        sliderAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (processor.parameters, params::id::tempo, tempoSlider));
    // Set after the attachment, which would otherwise put the parameter's own default here. The
    // text functions below follow it for the same reason.
    tempoSlider.setDoubleClickReturnValue (true, defaultTempo);
    tempoSlider.textFromValueFunction = [] (double value)
    { return tempoText (value); };
    tempoSlider.valueFromTextFunction = [] (const juce::String& text)
    { return tempoValue (text); };
    tempoSlider.updateText();
    tempoSlider.setTooltip (i18n::translate ("Темп: тяни ползунок, двойной клик — 120 BPM, по числу можно ввести своё."));
}

//==============================================================================
// The controls, in the order the panel builds them

void MainPanel::buildKeyAndSoundControls()
{
    addParamCombo (keyBox, keyLabel, "Тональность", params::id::key);
    keyBox.setTooltip (i18n::translate ("Тональность: главная нота. При смене вся цепочка транспонируется."));
    addParamCombo (modeBox, modeLabel, "Лад", params::id::mode);
    modeBox.setTooltip (i18n::translate ("Лад: какие аккорды в палитре и в какие ноты попадает мелодия."));
    addParamCombo (timeSigBox, timeSigLabel, "Размер", params::id::timeSig);
    timeSigBox.setTooltip (i18n::translate ("Размер такта. «Авто» — как в проекте DAW."));
    addParamCombo (melodyModeBox, melodyModeLabel, "Мелодия с клавиатуры", params::id::melody);
    melodyModeBox.setTooltip (i18n::translate ("Как подстраивается мелодия: под лад, под аккорд или только белыми клавишами."));

    // Each list needs the key function that fits its id layout: the bass functions skip one more
    // id than the chord and melody ones. One sound shares its key across all three sound lists.
    chordSoundBox.favouriteKeyFor = soundFavouriteKey;
    melodySoundBox.favouriteKeyFor = soundFavouriteKey;
    bassSoundBox.favouriteKeyFor = bassSoundFavouriteKey;
    // The number of built-in styles is taken once, here, and kept in the function, so entries
    // added to the list later get no key.
    styleBox.favouriteKeyFor = [builtins = (int) theory::builtinStyles().size()] (int id)
    { return styleFavouriteKey (id, builtins); };
    bassStyleBox.favouriteKeyFor = bassRhythmFavouriteKey;
    drumStyleBox.favouriteKeyFor = drumRhythmFavouriteKey;

    addParamCombo (chordSoundBox, chordSoundLabel, "Звук аккордов", params::id::chordSound);
    chordSoundBox.setTooltip (i18n::translate ("Инструмент аккордов."));
    addParamCombo (melodySoundBox, melodySoundLabel, "Звук мелодии", params::id::melodySound);
    melodySoundBox.setTooltip (i18n::translate ("Инструмент, которым звучит твоя игра на клавиатуре."));
    addParamCombo (bassSoundBox, bassSoundLabel, "Звук баса", params::id::bassSound);
    bassSoundBox.setTooltip (i18n::translate ("Инструмент баса или «как у аккордов»."));

    // The bass figures under a heading at every change of group, in table order, names as written.
    addCaptionedControl (bassStyleBox, bassStyleLabel, i18n::translate ("Ритм баса"));
    // Id 1 is parameter choice 0, which follows the style; figure i is therefore choice i + 1 and
    // id i + 2.
    bassStyleBox.addItem (i18n::translate ("Как в стиле"), 1);
    const char* previousGroup = nullptr;
    const auto& figures = theory::rhythmFigures();
    for (int i = 0; i < (int) figures.size(); ++i)
    {
        const auto& figure = figures[(size_t) i];
        // Group names are compared by content, since equal literals may have different addresses.
        // A group that returned later in the table would get its heading again.
        if (previousGroup == nullptr || std::strcmp (previousGroup, figure.group) != 0)
            bassStyleBox.addSectionHeading (i18n::translate (figure.group));
        previousGroup = figure.group;
        bassStyleBox.addItem (juce::String::fromUTF8 (figure.name), i + 2);
    }
    // Position binding works because the figures keep their table order and headings are not
    // counted: figure 0 stands at position 1 and is choice 1.
    bindByPosition (bassStyleBox, params::id::bassStyle);
    bassStyleBox.setTooltip (i18n::translate ("Какой ритм играет бас. «Как в стиле» — рисунок выбранного стиля."));

    // The timer fills the style list; its arrows skip the create and edit items at its end.
    addCaptionedControl (styleBox, styleLabel, i18n::translate ("Стиль"));
    styleBox.maxStepId = listActionsFrom;
    styleBox.setTooltip (i18n::translate ("Стиль: ритмический рисунок аккордов и баса."));
    // The box has no parameter attachment here; chooseStyle receives the entries' ids and the
    // action ids alike.
    styleBox.onChange = [this]
    { chooseStyle (styleBox.getSelectedId()); };
}

void MainPanel::buildLevelControls()
{
    // The caption changes with the build but the parameter does not. These two sliders are not on
    // a 0..1 scale, hence the false.
    addParamSlider (chordVolumeSlider, chordVolumeLabel, standalone ? "Громкость аккордов" : "Сила нажатия аккордов", params::id::velocity, false);
    addParamSlider (bassVolumeSlider, bassVolumeLabel, standalone ? "Громкость баса" : "Сила нажатия баса", params::id::bassVelocity, false);
    addParamSlider (melodyVolumeSlider, melodyVolumeLabel, "Громкость мелодии", params::id::melodyVolume, true);
    addParamSlider (reverbSlider, reverbLabel, "Реверб", params::id::reverb, true);
    addParamSlider (swingSlider, swingLabel, "Свинг", params::id::swing, true);
    swingSlider.setTooltip (i18n::translate ("Сдвигает слабые доли; 100% — триольный свинг."));
    addParamSlider (humanizeSlider, humanizeLabel, "Живость: время", params::id::humanize, true);
    humanizeSlider.setTooltip (i18n::translate ("Ноты чуть раньше или позже, каждая по-своему, как у живого музыканта. До упора — разброс около 1/16."));
    addParamSlider (humanizeVelSlider, humanizeVelLabel, "Живость: сила", params::id::humanizeVel, true);
    humanizeVelSlider.setTooltip (i18n::translate ("Каждая нота чуть сильнее или слабее (velocity), как у живого музыканта."));

    addParamToggle (voiceLeadToggle, "Плавное голосоведение", params::id::voiceLead);
    voiceLeadToggle.setTooltip (i18n::translate ("Аккорды переходят друг в друга без скачков."));
    addParamToggle (syncToggle, "Играть вместе с DAW", params::id::sync);
    syncToggle.setTooltip (i18n::translate ("Цепочка играет вместе с воспроизведением проекта."));

    // The arrow is outside ASCII, so the literal must be read explicitly as UTF-8.
    dawSyncButton.setButtonText (juce::String::fromUTF8 ("▾"));
    dawSyncButton.getProperties().set (look::buttonProperty::keepCase, true);
    dawSyncButton.setTooltip (i18n::translate ("Как цепочка совпадает с тактами DAW"));
    dawSyncButton.onClick = [this]
    { showDawSyncMenu(); };
    addAndMakeVisible (dawSyncButton);

    addParamToggle (chordsOnToggle, "Цепочка звучит", params::id::chordsOn);
    chordsOnToggle.setTooltip (i18n::translate ("Выключи, чтобы звучала только мелодия."));
    addParamToggle (recordChordsToggle, "Записывать аккорды в DAW", params::id::recordChords);
    recordChordsToggle.setTooltip (i18n::translate ("При записи в DAW аккорды попадут на трек (канал 15)."));
    addParamToggle (recordBassToggle, "Записывать бас в DAW", params::id::recordBass);
    recordBassToggle.setTooltip (i18n::translate ("При записи в DAW бас попадёт на трек (канал 16). Выключи аккорды и мелодию — запишется только бас."));
    addParamToggle (autoMelodyToggle, "Сочинять мелодию", params::id::autoMelody);
    autoMelodyToggle.setTooltip (i18n::translate ("Плагин сам сочиняет мелодию под цепочку: в ладу, по звукам аккордов, в диапазоне мелодии."));
    addParamToggle (recordMelodyToggle, "Записывать мелодию в DAW", params::id::recordMelody);
    recordMelodyToggle.setTooltip (i18n::translate ("При записи в DAW сочинённая мелодия попадёт на трек (канал 14)."));

    auto* autoMelody = processor.parameters.getParameter (params::id::autoMelody);
    auto* recordMelody = processor.parameters.getParameter (params::id::recordMelody);
    // Made after the toggles are bound. It needs both parameters; if either is missing there is no
    // watch and the switches stay independent.
    if (autoMelody != nullptr && recordMelody != nullptr)
        melodySwitchWatch = std::make_unique<MelodySwitchWatch> (*autoMelody, *recordMelody);

    // Recording a composed melody is offered only while one is being composed. This has to stay
    // before the application's block below, which hides the toggle whatever the state.
    recordMelodyToggle.setVisible (isOn (processor.param.autoMelody));

    if (standalone)
    {
        // The application has no host to follow or to record into.
        for (juce::Component* c : { (juce::Component*) &syncToggle, (juce::Component*) &dawSyncButton, (juce::Component*) &recordChordsToggle,
                                    (juce::Component*) &recordBassToggle, (juce::Component*) &recordMelodyToggle })
            c->setVisible (false);
        // Only the application adds these three; the plug-in takes its tempo and recording from
        // the host.
        addAndMakeVisible (fileButton);
        addTempoSlider();
        addAndMakeVisible (recordButton);
    }
}

void MainPanel::buildMelodyDrumsAndKeyboardControls()
{
    // Every slider built in this method is on the 0..1 scale and shows percents. The plug-in
    // builds the drum controls too, and applyBuildVisibility hides them afterwards.
    addParamSlider (melIntensitySlider, melIntensityLabel, "Интенсивность", params::id::melIntensity, true);
    melIntensitySlider.setTooltip (i18n::translate ("Сколько нот: от редких долгих до потока восьмых и шестнадцатых."));
    addParamSlider (melComplexitySlider, melComplexityLabel, "Сложность", params::id::melComplexity, true);
    melComplexitySlider.setTooltip (i18n::translate ("От простых ходов по звукам аккорда до скачков, синкоп и хроматики."));

    newMelodyButton.setButtonText (i18n::translate ("Новая мелодия"));
    newMelodyButton.setTooltip (i18n::translate ("Сочинить другую мелодию с теми же настройками."));
    newMelodyButton.onClick = [this]
    { newMelody(); };
    addAndMakeVisible (newMelodyButton);

    // The timer fills the melody rhythms; its arrows skip the create and edit items at its end.
    addCaptionedControl (melRhythmBox, melRhythmLabel, i18n::translate ("Ритм мелодии"));
    melRhythmBox.maxStepId = listActionsFrom;
    melRhythmBox.setTooltip (i18n::translate ("Ритм авто-мелодии: ровные доли, синкопы, триоли, пунктир (долгая-короткая) или долгие ноты."));
    melRhythmBox.onChange = [this]
    { chooseRhythm (melRhythmBox.getSelectedId()); };

    addParamToggle (drumsOnToggle, "Играть ударные", params::id::drumsOn);
    drumsOnToggle.setTooltip (i18n::translate ("Барабанщик под цепочку. Ноты ударных идут на канал 10 — в перетаскиваемый MIDI и в запись."));

    addCaptionedControl (drumKitBox, drumKitLabel, i18n::translate ("Набор"));
    // Ids run from 1 in parameter order with nothing left out, so position binding is enough.
    drumKitBox.addItemList (params::drumKitNames(), 1);
    bindByPosition (drumKitBox, params::id::drumKit);
    drumKitBox.setTooltip (i18n::translate ("Живые и лоу-фай барабаны — записи настоящей установки; 808 и 909 — классические драм-машины."));

    // Every groove of a group under one heading, groups in the order the table first names them;
    // ids follow the table, so the binding goes by id.
    addCaptionedControl (drumStyleBox, drumStyleLabel, i18n::translate ("Ритм ударных"));
    drumStyleBox.addItem (i18n::translate ("Как в стиле"), 1);
    const auto& grooves = theory::drumStyles();
    std::vector<const char*> groups;
    // Collects each group name once, at its first appearance, comparing characters rather than
    // addresses.
    for (const auto& groove : grooves)
        if (std::none_of (groups.begin(), groups.end(), [&groove] (const char* g)
                          { return std::strcmp (g, groove.group) == 0; }))
            groups.push_back (groove.group);
    for (const char* group : groups)
    {
        drumStyleBox.addSectionHeading (i18n::translate (group));
        // Walks the whole table for each group, so grooves that are apart in the table come
        // together under one heading, each keeping the id of its table row.
        for (int i = 0; i < (int) grooves.size(); ++i)
            if (std::strcmp (grooves[(size_t) i].group, group) == 0)
                drumStyleBox.addItem (i18n::translate (grooves[(size_t) i].name), i + 2);
    }
    // Suppose the groups run A, B, A. The list then shows rows 0, 2, 1 with ids 2, 4, 3. Row 2 has
    // id 4 and writes choice 3, as it should, while its position would have given 2.
    bindById (drumStyleBox, params::id::drumStyle);
    drumStyleBox.setTooltip (i18n::translate ("«Как в стиле» подбирает ритм под выбранный стиль аккордов."));

    addParamSlider (drumComplexitySlider, drumComplexityLabel, "Сложность ударных", params::id::drumComplexity, true);
    drumComplexitySlider.setTooltip (i18n::translate ("Больше сложности — больше нот: призрачные удары, перкуссия, тарелка в начале круга и сбивки в конце."));
    addParamSlider (drumVolumeSlider, drumVolumeLabel, "Громкость ударных", params::id::drumVolume, true);

    addCaptionedControl (voicingBox, voicingLabel, i18n::translate ("Расположение аккорда"));
    voicingBox.addItemList (params::voicingNames(), 1);
    bindByPosition (voicingBox, params::id::voicing);
    voicingBox.setTooltip (i18n::translate ("Тесное — звуки рядом; широкое — раздвинуто (drop 2); без квинты — у септ- и нонаккордов; пустые квинты — без терции, как пауэр-аккорд."));

    addParamToggle (underMelodyToggle, "Аккорд под мелодией", params::id::underMelody);
    underMelodyToggle.setTooltip (i18n::translate ("Верхний голос аккорда не поднимается выше авто-мелодии, чтобы аккорд не перекрывал её."));
    addParamToggle (whiteChordsToggle, "Аккорды на белых клавишах", params::id::whiteChords);
    whiteChordsToggle.setTooltip (i18n::translate ("Белые клавиши в любой октаве играют аккорды лада: до — I, ре — II, ми — III … си — VII. Аккорд звучит, пока держишь клавишу; чёрные клавиши — мелодия. Быстрый способ перебрать аккорды на MIDI-клавиатуре."));
    addParamToggle (whiteChordsAddToggle, "Добавлять их в цепочку", params::id::whiteChordsAdd);
    whiteChordsAddToggle.setTooltip (i18n::translate ("Каждый аккорд, сыгранный белой клавишей, встаёт в конец цепочки (отмена — ↺)."));
}

void MainPanel::addCommandButtons()
{
    // The command buttons at their places; what they say and do is wired with the panel's actions.
    for (juce::Component* c : { (juce::Component*) &playButton, (juce::Component*) &randomButton, (juce::Component*) &clearButton,
                                (juce::Component*) &moodsButton, (juce::Component*) &prevPresetButton, (juce::Component*) &nextPresetButton,
                                (juce::Component*) &savePresetButton, (juce::Component*) &saveAsPresetButton, (juce::Component*) &helpButton, (juce::Component*) &sizeButton,
                                (juce::Component*) &midiOutButton, (juce::Component*) &undoButton, (juce::Component*) &redoButton,
                                (juce::Component*) &semitoneDownButton, (juce::Component*) &semitoneUpButton, (juce::Component*) &halveButton,
                                (juce::Component*) &restButton, (juce::Component*) &advancedToggle, (juce::Component*) &creditLink })
        addAndMakeVisible (c);
    // The length caption is attached to this button, so it is added here and not in the loop
    // above.
    addCaptionedControl (doubleButton, lengthLabel, i18n::translate ("Длина аккордов"));

    if (standalone)
        for (juce::Component* c : { (juce::Component*) &instrumentButton, (juce::Component*) &hostWindowButton, (juce::Component*) &settingsButton })
            addAndMakeVisible (c);

    // addChildComponent leaves these hidden until something shows them. The casts, here and in the
    // other loops, give the braced list one common element type.
    for (juce::Component* c : { (juce::Component*) &viewModeButton, (juce::Component*) &saveScoreButton, (juce::Component*) &scoreModeButton,
                                (juce::Component*) &updateLink, (juce::Component*) &keyContextLabel })
        addChildComponent (c);
}

// Must run after the build methods, because their addAndMakeVisible calls would show these
// controls again. Hidden controls remain children and stay bound, so they still follow their
// parameters. The chord and bass strength sliders are not in the list, as note velocities matter
// in the plug-in too.
void MainPanel::applyBuildVisibility()
{
    if (standalone)
        return;
    // The plug-in makes no sound of its own: its sounds, levels and drums never show.
    for (juce::Component* c : { (juce::Component*) &chordSoundBox, (juce::Component*) &melodySoundBox, (juce::Component*) &bassSoundBox,
                                (juce::Component*) &melodyVolumeSlider, (juce::Component*) &reverbSlider, (juce::Component*) &drumsOnToggle,
                                (juce::Component*) &drumKitBox, (juce::Component*) &drumStyleBox, (juce::Component*) &drumComplexitySlider,
                                (juce::Component*) &drumVolumeSlider, (juce::Component*) &chordSoundLabel, (juce::Component*) &melodySoundLabel,
                                (juce::Component*) &bassSoundLabel, (juce::Component*) &melodyVolumeLabel, (juce::Component*) &reverbLabel,
                                (juce::Component*) &drumKitLabel, (juce::Component*) &drumStyleLabel, (juce::Component*) &drumComplexityLabel,
                                (juce::Component*) &drumVolumeLabel })
        c->setVisible (false);
}

void MainPanel::applyCaptionColours()
{
    const auto& colours = look::SkinColours;
    // Set for every skin, before the early return below.
    syncToggle.setColour (juce::ToggleButton::textColourId, colours.backgroundText);

    // Skins whose header text differs from the body text tint the header captions with it.
    const auto header = look::currentSkin.styleColour (4);
    // With equal colours the captions need no tint, so the labels, the advanced toggle and the
    // credit link are left as they are.
    if (header == colours.text)
        return;
    for (auto* label : { &keyLabel, &modeLabel, &styleLabel, &timeSigLabel, &lengthLabel })
        label->setColour (juce::Label::textColourId, header.withAlpha (dimCaptionAlpha));
    // The toggle takes the header colour at full strength, while the captions and the credit link
    // are dimmed to 60%.
    advancedToggle.setColour (juce::ToggleButton::textColourId, header);
    creditLink.setColour (juce::HyperlinkButton::textColourId, header.withAlpha (dimCaptionAlpha));
}

//==============================================================================
// Melody and DAW-sync actions

void MainPanel::newMelody()
{
    // Asking for a new melody while none is composed switches composing and recording on. If
    // composing is already on, the recording switch stays as the user left it. The order is
    // harmless: the first gesture may already turn recording on through MelodySwitchWatch, and the
    // second then only repeats the value.
    if (!isOn (processor.param.autoMelody))
    {
        for (const char* id : { params::id::autoMelody, params::id::recordMelody })
            if (auto* parameter = processor.parameters.getParameter (id))
                setAsGesture (*parameter, 1.0f);
    }
    // Runs in both cases, so the first press also moves to another seed.
    processor.stepMelodySeed();
}

// Only describes the menu, without showing it or changing anything. Ids 1 and 2 are the ones
// applyDawSyncChoice understands; the header has 0, which is also what a dismissed menu returns.
chords::MenuModel MainPanel::dawSyncMenu() const
{
    using Entry = chords::MenuEntry;
    // The two items get opposite flags from this one value, so exactly one is marked as current. A
    // missing parameter reads as off and marks the second.
    const bool projectBars = isOn (processor.param.dawBars);
    chords::MenuModel menu;
    menu.push_back ({ Entry::Kind::header, 0, i18n::translate ("Где начинается цепочка, когда играет DAW") });
    menu.push_back ({ Entry::Kind::item, 1, i18n::translate ("По тактам проекта: 1-й такт DAW — первый аккорд"), true, projectBars });
    menu.push_back ({ Entry::Kind::item, 2, i18n::translate ("С первого аккорда при каждом запуске DAW"), true, !projectBars });
    return menu;
}

void MainPanel::applyDawSyncChoice (int id)
{
    // The menu was closed without a choice, so the parameter and the host are left alone.
    if (id == 0)
        return;
    // Id 1 turns alignment with the project's bars on; any other choice turns it off.
    if (auto* parameter = processor.parameters.getParameter (params::id::dawBars))
        setAsGesture (*parameter, id == 1 ? 1.0f : 0.0f);
}

void MainPanel::showDawSyncMenu()
{
    auto menu = chords::toPopupMenu (dawSyncMenu());
    // A popup opens in its own window and would otherwise use the default look instead of the
    // button's.
    menu.setLookAndFeel (&dawSyncButton.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&dawSyncButton),
                        [safe = juce::WeakReference<MainPanel> (this)] (int result)
                        {
                            // The call returns at once and the answer comes later, by which time
                            // the panel may have been closed. The weak reference is then null and
                            // the choice is dropped.
                            if (safe != nullptr)
                                safe->applyDawSyncChoice (result);
                        });
}
} // namespace panel
