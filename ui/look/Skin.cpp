/*
 * Turns a skin's index into the two globals that painting reads, SkinColours and currentSkin, and
 * supplies the contrast arithmetic that keeps text readable on them. skinPalette takes the base
 * colours from skinTable or, for the custom skin, from the preferences, resolves the style colours
 * from them, then darkens the accent on light skins and publishes both results at the end. The
 * order matters, because the style colours must see the accent before it is darkened. Several
 * tables are tied together by position alone: a role or style colour that is added or moved must
 * be added or moved in all of them.
 */
#include "ui/look/Skin.h"

#include "processor/Preferences.h"

#include <cmath>

namespace look
{
// The first skin's colours with the inset and background text that skinPalette (0) would give, so
// painting has a full palette before the first call.
SkinColourRoles SkinColours {
    juce::Colour (0xff141518), juce::Colour (0xff1f2024), juce::Colour (0xff2a2b30), juce::Colour (0xff34353b),
    juce::Colour (0xff3a3c43), juce::Colour (0xfff2f2f3), juce::Colour (0xff8d8f98), juce::Colour (0xff5fd068),
    juce::Colour (0xfff5c542), juce::Colour (0xff141518), juce::Colour (0xffeeeeee), juce::Colour (0xff1c1d20),
    juce::Colour (0xff141518), juce::Colour (0xfff2f2f3)
};

// Replaced as a whole, together with SkinColours, at the end of skinPalette.
SkinStyle currentSkin;

namespace
{
// Maps a role's number to its member. The first twelve follow the Role enum and the columns of
// skinTable; inset and backgroundText come last because skinPalette computes them and the table
// does not hold them.
constexpr juce::Colour SkinColourRoles::*roleMembers[skinColourRoleCount] = {
    &SkinColourRoles::background, &SkinColourRoles::panel, &SkinColourRoles::card, &SkinColourRoles::cardHover,
    &SkinColourRoles::border, &SkinColourRoles::text, &SkinColourRoles::textDim, &SkinColourRoles::accent,
    &SkinColourRoles::highlight, &SkinColourRoles::onAccent, &SkinColourRoles::whiteKey, &SkinColourRoles::blackKey,
    &SkinColourRoles::inset, &SkinColourRoles::backgroundText
};
// The order is also that of the stored text, which parseCustomSkin and formatCustomSkin go through
// by index; changing it would mix up colours already saved.
constexpr juce::Colour CustomColours::*customMembers[6] = {
    &CustomColours::background, &CustomColours::panel, &CustomColours::card,
    &CustomColours::text, &CustomColours::accent, &CustomColours::highlight
};
// The numbering behind styleColour. It is not the row order of styleSources: controlText stands at
// 7 here and has no row there, so the colours after it are one further on.
constexpr juce::Colour SkinStyle::*styleMembers[styleColourCount] = {
    &SkinStyle::cardOutline, &SkinStyle::cardFillTop, &SkinStyle::cardFillBottom, &SkinStyle::barFill,
    &SkinStyle::barText, &SkinStyle::controlFill, &SkinStyle::controlHover, &SkinStyle::controlText,
    &SkinStyle::controlOutline, &SkinStyle::sliderTrack, &SkinStyle::sliderFill, &SkinStyle::sliderThumb,
    &SkinStyle::toggleOn, &SkinStyle::solidFill
};
} // namespace

// A number out of range is clamped, not refused: -1 gives the first role.
juce::Colour& SkinColourRoles::operator[] (int role) noexcept { return this->*roleMembers[juce::jlimit (0, skinColourRoleCount - 1, role)]; }
const juce::Colour& SkinColourRoles::operator[] (int role) const noexcept { return this->*roleMembers[juce::jlimit (0, skinColourRoleCount - 1, role)]; }
juce::Colour& CustomColours::operator[] (int role) noexcept { return this->*customMembers[juce::jlimit (0, 5, role)]; }
const juce::Colour& CustomColours::operator[] (int role) const noexcept { return this->*customMembers[juce::jlimit (0, 5, role)]; }

juce::Colour SkinStyle::styleColour (int number) const noexcept
{
    return this->*styleMembers[juce::jlimit (0, styleColourCount - 1, number)];
}

// clang-format off
const std::array<SkinRow, skinCount> skinTable { {
    //                   background  panel       card        cardHover   border      text        textDim     accent      highlight   onAccent    whiteKey    blackKey
    { "Графит",       { 0xff141518, 0xff1f2024, 0xff2a2b30, 0xff34353b, 0xff3a3c43, 0xfff2f2f3, 0xff8d8f98, 0xff5fd068, 0xfff5c542, 0xff141518, 0xffeeeeee, 0xff1c1d20 }, { 0xff6aa8ff, 0xffb592ff, 0xffff7d7d, 0xff5fd4c0 } },
    { "Тетрадь",      { 0xfff1e9dc, 0xfffbf7ee, 0xfffffdf8, 0xfff3ebdc, 0xff3a3735, 0xff1d1b1a, 0xff6b655c, 0xff2f9e2c, 0xfff2b800, 0xff1d1b1a, 0xfffffdf6, 0xff1d1b1a }, { 0xff3772e0, 0xffa53fd0, 0xffe23b30, 0xff27b3a8 } },
    { "Студия",       { 0xffe9ebef, 0xffffffff, 0xfff4f5f8, 0xffe9ebf1, 0xffd6d9e0, 0xff1c1e24, 0xff6b7080, 0xff4f46e5, 0xfff59e0b, 0xffffffff, 0xffffffff, 0xff23252c }, { 0xff3b82f6, 0xff8b5cf6, 0xffef4444, 0xff14b8a6 } },
    { "Crimson",      { 0xff08040a, 0xff130809, 0xff1d0d0e, 0xff2a1315, 0xff40171a, 0xffece9e9, 0xff9a8f90, 0xffe23b3b, 0xffff9f8a, 0xffffffff, 0xffe9e6f2, 0xff0b0b10 }, { 0xff60a5fa, 0xffa78bfa, 0xfff87171, 0xff2dd4bf } },
    { "Yams",         { 0xffefedeb, 0xffffffff, 0xfff6f4f2, 0xffece8e4, 0xffdcd7d2, 0xff1d1b19, 0xff7a736c, 0xffff8a1f, 0xffe0a800, 0xffffffff, 0xffffffff, 0xff26221f }, { 0xff60a5fa, 0xffa78bfa, 0xfff87171, 0xff2dd4bf } },
    { "Sakura",       { 0xff0d0710, 0xff170b1c, 0xff21102a, 0xff2d1739, 0xff3d1d4a, 0xffece9e9, 0xff9b8ea3, 0xfff06bb5, 0xffffc2e2, 0xff1a0a14, 0xffe9e6f2, 0xff0b0b10 }, { 0xff60a5fa, 0xffa78bfa, 0xfff87171, 0xff2dd4bf } },
    { "Deep Ocean",   { 0xff050b14, 0xff0a1624, 0xff10243a, 0xff17314f, 0xff1c3d5c, 0xffece9e9, 0xff8a9bb0, 0xff2da8f0, 0xff9fdcff, 0xff04101c, 0xffe9e6f2, 0xff0b0b10 }, { 0xff60a5fa, 0xffa78bfa, 0xfff87171, 0xff2dd4bf } },
    { "Obsidian",     { 0xff0a0a0e, 0xff121218, 0xff1a1a24, 0xff242432, 0xff2c2c40, 0xffece9e9, 0xff8f8ea3, 0xff9b7bf0, 0xffd2c3ff, 0xff0a0a12, 0xffe9e6f2, 0xff0b0b10 }, { 0xff60a5fa, 0xffa78bfa, 0xfff87171, 0xff2dd4bf } },
    { "Old School",   { 0xff1a1a19, 0xffe6e1d1, 0xfff4efdf, 0xffe9e3d0, 0xffbdb6a1, 0xff2b2a27, 0xff6c6759, 0xff2b2a27, 0xffc4372c, 0xfff1ecdc, 0xfff7f3e6, 0xff1c1b18 }, { 0xff2f63b3, 0xff7b4fa8, 0xffc4372c, 0xff2f8f7e } },
    { "Universal",    { 0xffb4bac1, 0xffb9bfc6, 0xffe4e7ea, 0xffd3d8dd, 0xff9aa2aa, 0xff24282c, 0xff4a5158, 0xfff5a31c, 0xffd9480f, 0xff24282c, 0xfff2f4f6, 0xff24282c }, { 0xff2d5da8, 0xff6a4a9a, 0xffc93a2c, 0xff1d8a96 } },
    { "Metalic",      { 0xff1d1f24, 0xffd5dde8, 0xffeef2f7, 0xffe2e8f0, 0xffb6c1d0, 0xff1b1f26, 0xff566173, 0xffe9845f, 0xffd6453a, 0xff1b1f26, 0xfffbfcfe, 0xff1b1f26 }, { 0xff2f6fd0, 0xff7c5cc4, 0xffd6453a, 0xff1f9e92 } },
    { "Liquid Glass", { 0xff101a4a, 0xff25336b, 0xff34447f, 0xff43558f, 0xff5a6ca6, 0xffffffff, 0xffc9d5f2, 0xff64b5ff, 0xffffd60a, 0xff06142e, 0xfff4f7ff, 0xff1c1d20 }, { 0xff7fb8ff, 0xffc4a2ff, 0xffff8f8f, 0xff6fe0cc } },
    // The custom skin's colours come from the preferences; this row is never read.
    { "Свой",         { 0xff141518, 0xff1f2024, 0xff2a2b30, 0xff34353b, 0xff3a3c43, 0xfff2f2f3, 0xff8d8f98, 0xff5fd068, 0xfff5c542, 0xff141518, 0xffeeeeee, 0xff1c1d20 }, { 0xff6aa8ff, 0xffb592ff, 0xffff7d7d, 0xff5fd4c0 } },
} };
// clang-format on

namespace
{
// The values index both roleMembers and the colours in a skinTable row, so the order must be the
// same in all three.
enum Role : int
{
    background,
    panel,
    card,
    cardHover,
    border,
    text,
    textDim,
    accent,
    highlight,
    onAccent,
    whiteKey,
    blackKey
};

// A style colour either names a role of the skin's base colours (before the accent's contrast pass)
// or is a fixed value.
struct Source
{
    // Negative for a fixed colour; from 0 up it is a Role and value is ignored.
    int role;
    juce::uint32 value;
};

constexpr Source from (Role r) { return { r, 0 }; }
constexpr Source fixed (juce::uint32 v) { return { -1, v }; }
constexpr Source white = fixed (0xffffffff);
// Fully transparent, so whatever is drawn with it leaves no mark.
constexpr Source none = fixed (0x00000000);

// Style colours by column; a skin's column: 0, 1, 2, {3, 5, 6, 7}, 4, 8, 9, 10, 11, 12.
constexpr int styleColumnOfSkin[skinCount] = { 0, 1, 2, 3, 4, 3, 3, 3, 5, 6, 7, 8, 9 };
// Thirteen skins need ten columns, as skins 3, 5, 6 and 7 share column 3; styleColumnOfSkin gives
// the column, and a skin's index must not be used for it directly.
constexpr int styleColumns = 10;
constexpr int sourcedStyleColours = 13; // all but controlText, which always equals barText

// clang-format off
// Rows in the order cardOutline, cardFillTop, cardFillBottom, barFill, barText, controlFill,
// controlHover, controlOutline, sliderTrack, sliderFill, sliderThumb, toggleOn, solidFill.
constexpr Source styleSources[sourcedStyleColours][styleColumns] = {
    //    0                  1                      2                      3,5,6,7                4                      8                      9                      10                     11                     12
    { from (border),    fixed (0xff232120), from (border),      from (border),      from (border),      fixed (0xffa39d89), fixed (0xff8a929a), fixed (0xff9eabbd), fixed (0x66ffffff), from (border) },
    { from (panel),     fixed (0x99fffdf6), from (panel),       from (panel),       from (panel),       fixed (0xffe9e4d4), from (panel),       fixed (0xffe0e7f0), fixed (0x30ffffff), from (panel) },
    { from (panel),     fixed (0x99fffdf6), from (panel),       from (panel),       from (panel),       fixed (0xffdfdac8), from (panel),       fixed (0xffcdd6e3), fixed (0x1cffffff), from (panel) },
    { from (panel),     fixed (0x99fffdf6), from (panel),       from (panel),       from (panel),       fixed (0xffe9e4d4), from (panel),       fixed (0xff24272d), fixed (0x30ffffff), from (panel) },
    { from (text),      from (text),        from (text),        from (text),        from (text),        from (text),        from (text),        fixed (0xfff2f4f8), from (text),        from (text) },
    { from (card),      from (card),        from (card),        from (card),        from (card),        from (card),        fixed (0xffe2e6ea), fixed (0xff0e0f12), fixed (0x26ffffff), from (card) },
    { from (cardHover), from (cardHover),   from (cardHover),   from (cardHover),   from (cardHover),   from (cardHover),   fixed (0xffeef1f3), fixed (0xff22252c), fixed (0x3cffffff), from (cardHover) },
    { none,             fixed (0xff232120), fixed (0xffd6d9e0), from (border),      from (border),      fixed (0xff8f8977), fixed (0xff7a828b), fixed (0xff0e0f12), fixed (0x40ffffff), from (border) },
    { from (cardHover), fixed (0xff8a8174), fixed (0xffd9dce6), fixed (0xff2a2a33), fixed (0xffe3ddd6), fixed (0xff26251f), fixed (0xff59606a), fixed (0xffaab6c6), fixed (0x40ffffff), from (cardHover) },
    { from (accent),    fixed (0xff3fb83a), from (accent),      from (accent),      from (accent),      from (accent),      from (accent),      fixed (0xff4a586d), from (accent),      from (accent) },
    { white,            white,              white,              from (accent),      from (accent),      white,              white,              white,              white,              white },
    { from (accent),    from (accent),      from (accent),      from (accent),      from (accent),      fixed (0xff2b2a27), fixed (0xff1d8a96), fixed (0xff4a586d), from (accent),      from (accent) },
    { from (accent),    from (accent),      from (accent),      from (accent),      from (accent),      from (accent),      from (accent),      from (accent),      from (accent),      from (accent) },
};
// clang-format on

struct StyleValues
{
    // The rows of styleValues are filled by position, so the order of these fields is the order of
    // its columns.
    float panelRadius, controlRadius, strokeWidth;
    bool capsButtons, capsCaptions, handDrawn, cardShadow;
    int tabStyle, controlStyle, headerStyle, backgroundStyle;
};

// clang-format off
constexpr StyleValues styleValues[skinCount] = {
    //  panel ctrl  stroke caps   capsCap handDr shadow  tab ctl hdr bg
    { 12, 7,    0,    false, false, false, false,   0, 0, 0, 0 }, // 0 Графит
    { 12, 9,    2,    false, false, true,  false,   0, 1, 0, 1 }, // 1 Тетрадь
    { 12, 9,    1,    false, false, false, true,    0, 0, 0, 0 }, // 2 Студия
    { 8,  6,    1,    true,  false, false, false,   1, 0, 1, 0 }, // 3 Crimson
    { 8,  6,    1,    true,  false, false, true,    1, 0, 1, 0 }, // 4 Yams
    { 8,  6,    1,    true,  false, false, false,   1, 0, 1, 0 }, // 5 Sakura
    { 8,  6,    1,    true,  false, false, false,   1, 0, 1, 0 }, // 6 Deep Ocean
    { 8,  6,    1,    true,  false, false, false,   1, 0, 1, 0 }, // 7 Obsidian
    { 3,  2.5f, 1,    true,  true,  false, false,   0, 2, 2, 0 }, // 8 Old School
    { 4,  3,    1,    false, false, false, false,   0, 3, 3, 2 }, // 9 Universal
    { 4,  3,    1,    true,  false, false, false,   2, 4, 4, 0 }, // 10 Metalic
    { 16, 10,   1,    false, false, false, true,    1, 0, 0, 3 }, // 11 Liquid Glass
    { 10, 7,    1,    false, false, false, false,   0, 0, 0, 0 }, // 12 Свой (shadow follows darkText)
};
// clang-format on

constexpr double accentContrastTarget = 3.4;
// A bound on the darkening: one round divides the channels by 1.12, so twelve leave about a
// quarter of the original values, even where the target is still not met.
constexpr int accentDarkeningRounds = 12;

// Replaces the alpha and leaves red, green and blue as they are; nothing is blended.
juce::Colour opaque (juce::Colour c) { return c.withAlpha ((juce::uint8) 0xff); }

// Base colours of the custom skin: the six stored colours and what follows from them.
void deriveCustomColours (SkinColourRoles& c, SkinStyle& s)
{
    // Sets the same twelve roles that a table row would, so that skinPalette can go on alike for
    // both.
    const auto custom = customSkinColours();
    c.background = custom.background;
    c.panel = custom.panel;
    c.card = custom.card;
    c.text = custom.text;
    c.accent = custom.accent;
    c.highlight = custom.highlight;
    // A tenth of the way from the card to the text: lighter on a dark skin, darker on a light one.
    // The border and the dim text are mixed the same way, so they follow whatever colours are
    // stored.
    c.cardHover = opaque (c.card.interpolatedWith (c.text, 0.10f));
    c.border = opaque (c.panel.interpolatedWith (c.text, 0.18f));
    c.textDim = opaque (c.text.interpolatedWith (c.panel, 0.45f));
    // Dark lettering on a bright accent, white on a dim one: the default green 5fd068 has a
    // brightness of about 0.71 and gets the dark colour.
    c.onAccent = perceivedBrightness (c.accent) > 0.55 ? juce::Colour (0xff141518) : juce::Colour (0xffffffff);
    // Light text is taken as the sign of a dark skin, which gets the paler part colours.
    const bool lightText = perceivedBrightness (c.text) > 0.5;
    c.whiteKey = lightText ? juce::Colour (0xffeeeeee) : juce::Colour (0xffffffff);
    c.blackKey = juce::Colour (0xff1c1d20);
    const std::array<juce::uint32, 4> lightParts { 0xff6aa8ff, 0xffb592ff, 0xffff7d7d, 0xff5fd4c0 };
    const std::array<juce::uint32, 4> darkParts { 0xff3772e0, 0xffa53fd0, 0xffe23b30, 0xff27b3a8 };
    for (int i = 0; i < 4; ++i)
        s.partColours[(size_t) i] = juce::Colour (lightText ? lightParts[(size_t) i] : darkParts[(size_t) i]);
}
} // namespace

// Makes a skin current; an index out of range is clamped. The stored choice is not touched here:
// saveSkinIndex does that.
void skinPalette (int index)
{
    index = juce::jlimit (0, skinCount - 1, index);
    // Works on copies and publishes them at the end. The old colours are only a starting value:
    // all the roles are set again below, so nothing of the previous skin remains.
    SkinColourRoles c = SkinColours;
    SkinStyle s;

    if (index == customSkinIndex)
        deriveCustomColours (c, s);
    else
    {
        const auto& row = skinTable[(size_t) index];
        for (int role = 0; role < 12; ++role)
            c[role] = juce::Colour (row.roles[(size_t) role]);
        for (int i = 0; i < 4; ++i)
            s.partColours[(size_t) i] = juce::Colour (row.parts[(size_t) i]);
    }

    // Judged by the text, not the background: Old School has a nearly black background but dark
    // text on light panels, and so counts as a light skin. Needed before the shadow and the accent
    // are decided.
    s.darkText = perceivedBrightness (c.text) < 0.5;

    const auto& v = styleValues[index];
    s.panelRadius = v.panelRadius;
    s.controlRadius = v.controlRadius;
    s.strokeWidth = v.strokeWidth;
    s.capsButtons = v.capsButtons;
    s.capsCaptions = v.capsCaptions;
    s.handDrawn = v.handDrawn;
    s.cardShadow = index == customSkinIndex ? s.darkText : v.cardShadow;
    s.tabStyle = v.tabStyle;
    s.controlStyle = v.controlStyle;
    s.headerStyle = v.headerStyle;
    s.backgroundStyle = v.backgroundStyle;

    // In the row order of styleSources; a pointer out of place would give its colour to another
    // element.
    juce::Colour* styleColours[sourcedStyleColours] = { &s.cardOutline, &s.cardFillTop, &s.cardFillBottom, &s.barFill,
                                                        &s.barText, &s.controlFill, &s.controlHover, &s.controlOutline,
                                                        &s.sliderTrack, &s.sliderFill, &s.sliderThumb, &s.toggleOn,
                                                        &s.solidFill };
    const int column = styleColumnOfSkin[index];
    for (int i = 0; i < sourcedStyleColours; ++i)
    {
        // For skin 2 the column is 2: sliderTrack is the fixed ffd9dce6, while sliderFill names
        // the accent and becomes ff4f46e5.
        const auto& src = styleSources[i][column];
        *styleColours[i] = src.role >= 0 ? c[src.role] : juce::Colour (src.value);
    }
    s.controlText = s.barText;

    // On light skins the accent is darkened until it stands out against the cards; the style colours
    // above keep the skin's own accent.
    if (s.darkText)
    {
        // The middle of the card's two fills, made opaque first because a skin's fills can be
        // translucent and contrastRatio does not take alpha into account.
        const auto reference = opaque (s.cardFillBottom).interpolatedWith (opaque (s.cardFillTop), 0.5f);
        // In Yams the orange ff8a1f has a contrast of about 2.4 with the white card; one round
        // brings about 2.95 and the second about 3.7, where the loop stops. An accent that already
        // reaches 3.4 is left alone.
        for (int round = 0; round < accentDarkeningRounds; ++round)
        {
            if (contrastRatio (c.accent, reference) >= accentContrastTarget)
                break;
            c.accent = c.accent.darker (0.12f);
        }
        c.inset = opaque (c.panel.interpolatedWith (c.text, 0.07f));
    }
    else
        c.inset = c.background;

    // Two skins have an inset of their own, set after the general rule so that it replaces the
    // computed one. The second is translucent and lets what is beneath show through.
    if (index == 1)
        c.inset = juce::Colour (0xffece3d3);
    else if (index == 11)
        c.inset = juce::Colour (0x48040a2c);

    // The text role is meant for the panels and may vanish on the bare background: Old School's
    // 2b2a27 would hardly show on 1a1a19, so a dark background gets a near-white text.
    c.backgroundText = perceivedBrightness (c.background) > 0.5 ? c.text : juce::Colour (0xfff2f2f3);
    s.index = index;

    SkinColours = c;
    currentSkin = s;
}

// The first skin's six colours, which parseCustomSkin also returns for text it cannot use.
CustomColours defaultCustomColours()
{
    return { juce::Colour (0xff141518), juce::Colour (0xff1f2024), juce::Colour (0xff2a2b30),
             juce::Colour (0xfff2f2f3), juce::Colour (0xff5fd068), juce::Colour (0xfff5c542) };
}

CustomColours parseCustomSkin (const juce::String& text)
{
    auto colours = defaultCustomColours();
    juce::StringArray tokens;
    tokens.addTokens (text, ",", "");
    // Anything but six parts, an empty preference included, gives the complete default set and not
    // a mixture.
    if (tokens.size() != 6)
        return colours;
    // Each part is RRGGBB in hex, and the ff put before it makes the colour opaque: " 5fd068"
    // becomes ff5fd068. Trimming allows spaces after the commas.
    for (int i = 0; i < 6; ++i)
        colours[i] = juce::Colour ((juce::uint32) ("ff" + tokens[i].trim()).getHexValue32());
    return colours;
}

juce::String formatCustomSkin (const CustomColours& colours)
{
    juce::StringArray groups;
    // Written without alpha, as parseCustomSkin expects: the default accent is saved as 5FD068.
    for (int i = 0; i < 6; ++i)
        groups.add (colours[i].toDisplayString (false));
    return groups.joinIntoString (",");
}

CustomColours customSkinColours()
{
    return parseCustomSkin (prefs::reload().getValue ("customSkin", {}));
}

void setCustomSkinColour (int role, juce::Colour colour)
{
    // Reads all six colours, changes one and writes all six back. role counts in the order of
    // CustomColours, where the accent is 4, and not in that of Role, where it is 7. SkinColours is
    // not changed here; skinPalette with the custom skin's index brings the new colour in.
    auto colours = customSkinColours();
    colours[juce::jlimit (0, 5, role)] = opaque (colour);
    saveCustomSkin (formatCustomSkin (colours));
}

void saveCustomSkin (const juce::String& text) { prefs::setAndSave ("customSkin", text); }

void saveSkinIndex (int index) { prefs::setAndSave ("skin", index); }

// A preference that was not set gives the first skin. The number is returned as stored;
// skinPalette brings it into range.
int loadSkinIndex() { return prefs::reload().getIntValue ("skin", 0); }

// Answers for any skin by its index, without making it current.
bool isHandDrawnSkin (int index) noexcept { return styleValues[juce::jlimit (0, skinCount - 1, index)].handDrawn; }

// A weighted root of squares from 0 for black to 1 for white (the weights add up to 1). It serves
// to tell light from dark, mostly at 0.5; contrast is measured with relativeLuminance instead.
// Alpha is ignored.
double perceivedBrightness (juce::Colour c) noexcept
{
    const double r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241 * r * r + 0.691 * g * g + 0.068 * b * b);
}

double relativeLuminance (juce::Colour c) noexcept
{
    // Undoes the sRGB curve, since luminance adds up only in linear light; the curve has a
    // straight part near black.
    auto linear = [] (double v)
    { return v <= 0.03928 ? v / 12.92 : std::pow ((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear (c.getFloatRed()) + 0.7152 * linear (c.getFloatGreen()) + 0.0722 * linear (c.getFloatBlue());
}

// From 1 for equal colours to 21 for black and white (1.05 / 0.05), whichever is given first.
// Alpha is ignored, so a translucent colour must be blended with what lies under it beforehand.
double contrastRatio (juce::Colour a, juce::Colour b) noexcept
{
    const double la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05) / (juce::jmin (la, lb) + 0.05);
}

namespace
{
// The colour moved towards `away` in twentieths, to the first step at which it (as if opaque) reaches
// the target against an opaque background. Alpha is kept.
juce::Colour movedTowards (juce::Colour colour, juce::Colour away, juce::Colour opaqueBackground, double target) noexcept
{
    constexpr int steps = 20;
    auto result = colour;
    // The test comes before the step, so a colour that already passes is returned unchanged. Each
    // step mixes from the original colour, not from the last result: step 5 is a quarter of the
    // way and step 20 is `away` itself, which is returned even if it misses the target.
    for (int step = 1; step <= steps && contrastRatio (result.withAlpha ((juce::uint8) 0xff), opaqueBackground) < target; ++step)
        result = colour.interpolatedWith (away, (float) step / (float) steps).withAlpha (colour.getAlpha());
    return result;
}

// The opaque colour moved towards black or towards white, whichever ends further from the surface.
juce::Colour nudgedAwayFrom (juce::Colour colour, juce::Colour surface, double target) noexcept
{
    // Measured, not guessed from brightness: the better of black and white reaches a contrast of
    // at least about 4.58 (the root of 21) with any opaque surface.
    const auto away = contrastRatio (juce::Colours::black, surface) > contrastRatio (juce::Colours::white, surface) ? juce::Colours::black
                                                                                                                    : juce::Colours::white;
    return movedTowards (colour, away, surface, target);
}
} // namespace

juce::Colour withContrastAgainst (juce::Colour colour, juce::Colour background, double target) noexcept
{
    const auto opaqueBackground = background.withAlpha ((juce::uint8) 0xff);
    // The direction follows from the background's brightness alone. Unlike readableOn, this judges
    // a translucent colour as if it were opaque and gives the result the same alpha.
    const auto away = perceivedBrightness (opaqueBackground) > 0.5 ? juce::Colours::black : juce::Colours::white;
    return movedTowards (colour, away, opaqueBackground, target);
}

// Tries the text, then the fallback, and returns the first that stands out, unchanged and with its
// own alpha. If neither does, the result is a new opaque colour.
juce::Colour readableOn (juce::Colour surface, juce::Colour text, std::optional<juce::Colour> fallback) noexcept
{
    const auto under = opaque (surface);
    // A translucent text is judged as it will look, blended over the surface: white at a low alpha
    // on a white-grey surface fails although its red, green and blue are those of white.
    auto stands = [under] (juce::Colour c)
    { return contrastRatio (under.overlaidWith (c), under) >= textContrastTarget; };
    if (stands (text))
        return text;
    if (fallback.has_value() && stands (*fallback))
        return *fallback;
    // Starts from the fallback if there is one, otherwise from the text, in the blended form, so
    // the colour keeps as much of its hue as the target allows.
    return nudgedAwayFrom (under.overlaidWith (fallback.value_or (text)), under, textContrastTarget);
}

juce::Colour skinTextFor (juce::Colour surface) noexcept
{
    const auto& c = SkinColours;
    // Picks from the current skin's two text colours, with the ordinary text winning a tie. In Old
    // School the background 1a1a19 gets backgroundText and the panel e6e1d1 gets text. No minimum
    // contrast is enforced here; readableOn does that.
    return contrastRatio (c.backgroundText, opaque (surface)) > contrastRatio (c.text, opaque (surface)) ? c.backgroundText : c.text;
}
} // namespace look
