#pragma once

// The main panel's own menus, built as data (ids, texts, ticks, greying, sub-menus) from the state
// they show, so tests read them without opening anything; the panel shows them through
// chords::toPopupMenu. Also the small rules the buttons around them share: the captions of the
// result pages' mode buttons, the language button's text and the limits of time scaling.

#include "core/Theory.h"
#include "ui/chain/ChainMenus.h"
#include "ui/panel/EditorScale.h"

#include <array>
#include <optional>

namespace panel
{
using chords::MenuModel;

//==============================================================================
// Help

enum HelpItem
{
    helpTourItem = 1,
    helpOverlayItem = 2
};
MenuModel helpMenu();

//==============================================================================
// The playing guide's instrument: items 1-4 are resultInstr 0-3.
MenuModel viewModeMenu (int resultInstr);

// "Фортепиано  ▾" and its kin: the translated name of a result instrument (clamped to 0..3) or of a
// score layout (clamped to 0..2), then two spaces and a down triangle.
juce::String viewModeCaption (int resultInstr);
juce::String scoreModeCaption (int scoreLayout);

// The language button: the language's code ("EN" outside 0..7), two spaces and a down triangle.
juce::String languageButtonText (int language);

//==============================================================================
// Window size: item 1 fits the screen, items 50..130 are percentages. A size above `fit` (the largest
// scale the window's screen takes) is greyed, since the window would only take the fit; 50% stays.
// The tick marks the size within 5 % of the scale; a window fitted to its screen at a scale that is
// none of the sizes (112 % on a wide screen, as at the first start) ticks the fit instead.
MenuModel windowSizeMenu (float uiScale, float fit = maximumScale);
// Whether a whole percentage is one of the menu's sizes.
bool isListedWindowSize (int percent) noexcept;
// The scale an item chooses: 0 (fit) for item 1, the percentage / 100 otherwise; nothing for 0.
std::optional<float> windowSizeChoice (int id);
// The window-size button's text: a scale as a whole percentage and "%".
juce::String windowSizeCaption (float scale);

//==============================================================================
// Sections

// What the section menu of one section shows, read from the processor at the moment it opens.
struct SectionMenuState
{
    int section = 0; // whose menu
    int open = 0; // the section that plays
    std::array<bool, 3> filled {}; // the section holds a state (the open one always does)
    std::array<bool, 3> readable {}; // its key and mode could be read
    std::array<int, 3> key {}, mode {};

    bool hasContent (int k) const noexcept { return readable[(size_t) k] && (k == open || filled[(size_t) k]); }
    bool isSource (int k) const noexcept { return k == open || filled[(size_t) k]; }
};

enum SectionItem
{
    sectionOpenItem = 1,
    sectionCopyAllItem = 10, // + source section
    sectionCopyChordsItem = 20, // + source section
    sectionSwapItem = 30, // + other section
    sectionLinkItem = 50,
    sectionClearItem = 60,
    sectionKeyItem = 100 // + tonic
};

MenuModel sectionMenu (const SectionMenuState& state);
// "A", "B" or "C".
juce::String sectionLetter (int section);
// The short key name of the chain's one rule ("Am", "Db", "D#m", "D dor"); a damaged mode is
// brought into range first. Never translated.
juce::String sectionKeyName (int tonic, int mode);
// The key as a section button shows it, where a 28-pixel button holds it in every language and
// skin: the tonic and the mode's mark with no space, the mark of the modes other than major and
// minor shortened to three letters at most ("Am", "Db", "Ddor", "Ahm", "Emel"); a damaged mode is
// brought into range first. Never translated, as the key names are not.
juce::String sectionButtonKeyName (int tonic, int mode);
// The captions of the three section buttons: each section's key, named by `keyName`, while at least
// two sections hold content, else all three empty.
std::array<juce::String, 3> sectionCaptions (const SectionMenuState& state, juce::String (*keyName) (int, int) = sectionKeyName);

//==============================================================================
// Time scaling

// The shortest and longest slot a chain keeps, in bars.
inline constexpr double shortestSlotBars = 0.125, longestSlotBars = 8.0;
// The tempo range of the application's tempo parameter.
inline constexpr double slowestTempo = 40.0, fastestTempo = 240.0;

// Whether every slot of the chain stays within the slot limits when its length is scaled.
bool lengthsScalable (const theory::Progression& chain, double factor) noexcept;
// The tempo that keeps the music sounding the same; nothing when it leaves the tempo range.
std::optional<double> scaledTempo (double tempo, double factor) noexcept;
} // namespace panel
