#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <optional>

// The current skin: two process-wide records that every painter reads directly at paint time. They
// change only through skinPalette, on the message thread; nothing else writes them.
namespace look
{
constexpr int skinCount = 13;
constexpr int customSkinIndex = 12;
constexpr int skinColourRoleCount = 14;
constexpr int styleColourCount = 14;

// The fourteen colours of the current skin, one per role, in role order (0 background ... 13
// backgroundText); operator[] reads a role by its number.
struct SkinColourRoles
{
    juce::Colour background, panel, card, cardHover, border, text, textDim, accent, highlight, onAccent,
        whiteKey, blackKey, inset, backgroundText;

    juce::Colour& operator[] (int role) noexcept;
    const juce::Colour& operator[] (int role) const noexcept;
};

// The skin's index and its style values.
struct SkinStyle
{
    int index = 0;
    std::array<juce::Colour, 4> partColours { juce::Colour (0xff6aa8ff), juce::Colour (0xffb592ff),
                                              juce::Colour (0xffff7d7d), juce::Colour (0xff5fd4c0) };
    bool darkText = false; // the text is dark, so the skin is a light one
    float panelRadius = 12.0f;
    float controlRadius = 7.0f;
    float strokeWidth = 0.0f;

    juce::Colour cardOutline, cardFillTop, cardFillBottom, barFill, barText, controlFill, controlHover,
        controlText, controlOutline, sliderTrack, sliderFill, sliderThumb, toggleOn, solidFill;

    bool capsButtons = false, capsCaptions = false, handDrawn = false, cardShadow = false;

    int tabStyle = 0; // 0 accent bar, 1 boxed, 2 accent bar on a header band
    int controlStyle = 0; // linear slider family: 0 plain, 1 dashed, 2 fader, 3 golden ball, 4 steel ball
    int headerStyle = 0; // section headers of the main panel, 0..4
    int backgroundStyle = 0; // main panel background, 0..3 (3 adds a glass rim to boxes)

    // The fourteen style colours by number, cardOutline (0) to solidFill (13).
    juce::Colour styleColour (int number) const noexcept;
    // Buttons, combo boxes and cards get raised faces.
    bool raisedControls() const noexcept { return controlStyle == 3 || index == 8; }
};

extern SkinColourRoles SkinColours;
extern SkinStyle currentSkin;

// One row of the fixed skin table: the name as the skin picker shows it (through translate), the
// colours of roles 0..11 and the four part colours.
struct SkinRow
{
    const char* name;
    std::array<juce::uint32, 12> roles;
    std::array<juce::uint32, 4> parts;
};

extern const std::array<SkinRow, skinCount> skinTable;

// The user's six base colours of the custom skin.
struct CustomColours
{
    juce::Colour background, panel, card, text, accent, highlight;

    juce::Colour& operator[] (int role) noexcept;
    const juce::Colour& operator[] (int role) const noexcept;
};

CustomColours defaultCustomColours();

// Applies a skin (index clamped to 0..12) to SkinColours and currentSkin. Only the custom skin reads
// the preferences file.
void skinPalette (int index);

// The custom colours stored in the preferences (reloaded from disk), or the defaults when the stored
// text does not hold exactly six colours.
CustomColours customSkinColours();
// Reads the stored text form: six groups joined by ","; anything else gives the defaults.
CustomColours parseCustomSkin (const juce::String& text);
// The stored text form: six upper-case RRGGBB groups joined by ",".
juce::String formatCustomSkin (const CustomColours& colours);

// Replaces one custom colour (role clamped to 0..5, stored opaque) and stores all six. Does not apply.
void setCustomSkinColour (int role, juce::Colour colour);
void saveCustomSkin (const juce::String& text);
// Stores the chosen skin (not clamped). Does not apply it.
void saveSkinIndex (int index);
// The stored skin index (default 0), for whoever builds an editor.
int loadSkinIndex();

// Whether a skin (index clamped as skinPalette clamps it) draws by hand, without applying it.
bool isHandDrawnSkin (int index) noexcept;

double perceivedBrightness (juce::Colour c) noexcept;
double relativeLuminance (juce::Colour c) noexcept;
double contrastRatio (juce::Colour a, juce::Colour b) noexcept;

// What a control's parts need against what lies behind them to be seen at a glance.
constexpr double controlContrastTarget = 3.0;
// A colour moved towards black on a light background, or towards white on a dark one, in small
// steps until its contrast with the background reaches the target (or it cannot move further).
// Alpha is kept.
juce::Colour withContrastAgainst (juce::Colour colour, juce::Colour background, double target = controlContrastTarget) noexcept;

// What a text needs against what it is drawn on to be read at a glance.
constexpr double textContrastTarget = 3.0;
// The colour to draw a text in on a surface: its own colour when, drawn as it is (translucent or
// not), it stands out from the surface by textContrastTarget; else the fallback when that does; else
// the fallback, or without one the text as it shows, moved towards black or white by the least that
// does. A text that keeps its tint (a dim caption, a highlight) is given no fallback.
juce::Colour readableOn (juce::Colour surface, juce::Colour text, std::optional<juce::Colour> fallback = std::nullopt) noexcept;
// The skin's own text colour that stands out more from a surface: `text`, or `backgroundText` where
// the skin's background is dark under light cards.
juce::Colour skinTextFor (juce::Colour surface) noexcept;
} // namespace look
