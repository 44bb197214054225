#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace look
{
// Names of the text-button properties (juce::Component::getProperties) that choose a button's look.
// An absent property reads as false.
namespace buttonProperty
{
inline const juce::Identifier tab { "tab" }; // a page tab, drawn by the skin's tab style
inline const juce::Identifier waiting { "waiting" }; // blinks in the highlight colour while set
inline const juce::Identifier solid { "solid" }; // filled with the solid colour when on
inline const juce::Identifier record { "record" }; // red when on, red text when off
inline const juce::Identifier primary { "primary" }; // always filled with the solid colour
inline const juce::Identifier quiet { "quiet" }; // subdued: no face until hovered, dim text
inline const juce::Identifier keepCase { "keepCase" }; // never upper-cased, whatever the skin does
// A chord or key name inside the text ("Am" in "To the relative minor  Am"): it keeps its case
// where the skin sets the rest in capitals, as "AM" or "DB" would name other chords.
inline const juce::Identifier namePart { "namePart" };
} // namespace buttonProperty

// What lies under a component where it draws no face of its own, as the owner that paints it measured
// it: the look-and-feel keeps the component's texts readable on it. A slider's or combo box's own
// text box takes its control's. Absent: unknown, and those texts are drawn as their colours say.
void setSurface (juce::Component&, juce::Colour);
std::optional<juce::Colour> surfaceOf (const juce::Component&);
// What a view that paints its own faces lays them on: what the owner measured under it, or the skin's
// panel where nobody did, opaque as the screen shows it.
juce::Colour groundOf (const juce::Component&);

// The program's look-and-feel: a colour table from the skin current at construction, and its own
// drawing of buttons, tabs, toggles, popup menus, combo boxes and linear sliders, which reads the
// skin afresh at every paint. A skin change takes effect by building a new one.
class TNLookAndFeel : public juce::LookAndFeel_V4
{
public:
    TNLookAndFeel();
    ~TNLookAndFeel() override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void preparePopupMenuWindow (juce::Component&) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    // A caret that blinks only while its editor has the keyboard focus (see FocusedCaret).
    juce::CaretComponent* createCaretComponent (juce::Component* keyFocusOwner) override;

    // The colours texts are drawn in, each kept readable on what it is drawn on where that is known
    // (exposed for tests).
    juce::Colour buttonTextColour (juce::TextButton&, bool highlighted) const;
    juce::Colour labelTextColour (juce::Label&) const;
    juce::Colour toggleTextColour (juce::ToggleButton&) const;
    // What a button's text is drawn on: its face as drawButtonBackground draws it, over the surface
    // under the button where the face lets it through; nothing when that surface is not known.
    std::optional<juce::Colour> buttonTextBackground (juce::Button&, bool highlighted, bool down = false) const;
    // Its text as drawn: upper-cased on skins with capital buttons, except where it keeps its case.
    static juce::String buttonText (const juce::Button&);
    // The width of that text in the button's font at full size, for a row that sizes its buttons
    // to their texts.
    float buttonTextWidth (juce::TextButton&);

private:
    juce::Font buttonTextFont (juce::TextButton&);

    JUCE_DECLARE_NON_COPYABLE (TNLookAndFeel)
};

// Each colour channel multiplied by a factor and truncated; alpha kept.
juce::Colour scaledChannels (juce::Colour c, float factor) noexcept;
} // namespace look
