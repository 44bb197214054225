/*
 * Draws a button that can be dragged out of the window as a file, clicked, or pressed on its
 * right-hand strip for a menu. mouseDrag fetches the file and starts the system's drag, marking
 * the gesture as used so that further moves and the final mouseUp do nothing more; mouseUp sorts
 * the remaining presses into menu and click. available() gates the drag and the colours but not
 * the clicks. The caption and the state are asked for at each paint, so a change in them shows
 * only after a repaint.
 */
#include "ui/look/MidiDragButton.h"

#include "i18n/Translate.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"
#include "ui/look/TNLookAndFeel.h"

namespace look
{
namespace
{
constexpr int dragThreshold = 4; // pixels, after rounding
constexpr int graphiteSkin = 0;
constexpr float flatCorner = 7.0f;
constexpr juce::uint8 restingTint = 0x21, hoveredTint = 0x3d;
} // namespace

MidiDragButton::MidiDragButton()
    : available ([]
                 { return true; })
{
    // JUCE 7.0.5 builds its dragging-hand cursor on Linux by decoding an embedded GIF, and that
    // decoder indexes before its own table (undefined behaviour that the sanitised builds stop on).
    // X11's own hand cursor says "grab this" just as well.
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

MidiDragButton::~MidiDragButton() = default;

juce::String MidiDragButton::pluginTooltip()
{
    return i18n::translate ("Перетащи на дорожку DAW — получишь MIDI-регион цепочки. «▾» справа — тащить всё или одну партию: только аккорды, только бас, мелодию, ударные.");
}

juce::String MidiDragButton::applicationTooltip()
{
    return i18n::translate ("Перетащи в DAW или в файловый менеджер — получишь MIDI-файл цепочки. «▾» справа — тащить всё или одну партию: только аккорды, только бас, мелодию, ударные.");
}

// paint reads the hover state itself, so entering and leaving need only ask for a repaint.
void MidiDragButton::mouseEnter (const juce::MouseEvent&) { repaint(); }
void MidiDragButton::mouseExit (const juce::MouseEvent&) { repaint(); }

bool MidiDragButton::startFileDrag (const juce::File& file)
{
    // The false lets the receiver copy the file but not move it away.
    return juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
}

void MidiDragButton::mouseDrag (const juce::MouseEvent& e)
{
    if (dragStarted)
        return;
    // A distance of 3.4 rounds to 3 and is still a click in the making; 3.6 rounds to 4 and starts
    // the drag.
    if (juce::roundToInt (e.getDistanceFromDragStart()) < dragThreshold)
        return;
    if (!available() || fileProvider == nullptr)
        return;
    // Set before the file is asked for, so fileProvider runs at most once per gesture, even when
    // it yields no file; otherwise each further mouse move would ask again.
    dragStarted = true;
    const auto file = fileProvider();
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;
    // If the system refuses the drag, the gesture acts as a click instead.
    if (!startFileDrag (file) && onClick != nullptr)
        onClick();
}

void MidiDragButton::mouseUp (const juce::MouseEvent& e)
{
    if (dragStarted)
    {
        dragStarted = false;
        return;
    }
    // A Ctrl click opens the menu as a right click does: the framework counts it as a popup click
    // only on macOS, and a user who learned it there (or has no right button) expects it here too.
    const bool popup = e.mods.isPopupMenu() || e.mods.isCtrlDown();
    const bool moved = e.mouseWasDraggedSinceMouseDown();
    // The strip at the right edge counts as the menu only when onMenu is set; without it a plain
    // press there is an ordinary click. A popup click without onMenu does nothing.
    if (onMenu != nullptr && !moved && (popup || e.x >= getWidth() - arrowWidth))
        onMenu();
    else if (onClick != nullptr && !moved && !popup)
        onClick();
}

juce::Colour MidiDragButton::textColour() const
{
    const bool isAvailable = available();
    const bool graphite = currentSkin.index == graphiteSkin;
    const auto ink = isAvailable ? (graphite ? SkinColours.accent : SkinColours.onAccent) : SkinColours.textDim;
    // The graphite face is only a tint, 0x21 or 33 of 255, about 13% accent, so what lies under
    // the button decides most of the colour the text is read against.
    const auto face = !isAvailable ? SkinColours.card : graphite ? SkinColours.accent.withAlpha (restingTint)
                                                                 : currentSkin.solidFill;
    std::optional<juce::Colour> behind;
    if (face.isOpaque())
        behind = face;
    else if (const auto under = surfaceOf (*this))
        behind = under->withAlpha ((juce::uint8) 0xff).overlaidWith (face);
    if (!behind.has_value())
        return ink;
    // Text on the accent gives way to the skin's text colour; the dim caption keeps its tint.
    return readableOn (*behind, ink, isAvailable ? std::optional<juce::Colour> (skinTextFor (*behind)) : std::nullopt);
}

void MidiDragButton::paint (juce::Graphics& g)
{
    // One pixel is left free on each side: a button of 100 by 24 draws in 98 by 22. The floor of 0
    // covers a button not yet given a size.
    const auto a = juce::Rectangle<float> (1.0f, 1.0f, juce::jmax (0.0f, (float) getWidth() - 2), juce::jmax (0.0f, (float) getHeight() - 2));
    const bool isAvailable = available();
    const bool hovered = isMouseOver();
    const bool graphite = currentSkin.index == graphiteSkin;

    if (isAvailable && !graphite)
        drawSketchBox (g, hovered ? currentSkin.solidFill.withAlpha ((juce::uint8) 0xe6) : currentSkin.solidFill,
                       currentSkin.controlOutline, a, currentSkin.controlRadius,
                       currentSkin.handDrawn ? currentSkin.strokeWidth : 0.0f);
    else
    {
        g.setColour (isAvailable ? SkinColours.accent.withAlpha (hovered ? hoveredTint : restingTint) : SkinColours.card);
        g.fillRoundedRectangle (a, flatCorner);
    }

    const auto ink = textColour();
    auto font = skinFont (13.5f, true);
    if (currentSkin.capsButtons)
        font = font.withExtraKerningFactor (font.getExtraKerningFactor() + 0.05f);
    g.setFont (font);

    const int W = juce::roundToInt (a.getWidth()), H = juce::roundToInt (a.getHeight());
    int r = W;
    if (onMenu != nullptr)
    {
        const int w = juce::jmin (W, arrowWidth);
        // From here r is where the caption's room ends: the strip's left edge with a menu, the
        // full width without one.
        r = W - w;
        // At H = 22 the divider runs from 6 to 18; at 10 or less its height would be zero or
        // negative.
        if (H > 10)
        {
            g.setColour (ink.withAlpha ((juce::uint8) 0x59));
            g.fillRect ((float) r + 1, 6.0f, 1.0f, (float) H - 10);
        }
        g.setColour (ink);
        drawFittingText (g, juce::String::fromUTF8 ("▾"), juce::Rectangle<int> (r + 1, 1, w, H), juce::Justification::centred);
    }

    auto caption = captionProvider != nullptr ? captionProvider() : juce::String();
    if (currentSkin.capsButtons)
        caption = toUpperText (caption);
    g.setColour (ink);
    // Without a menu, a button 100 wide has r = 98, so the caption spans 7 to 93, with equal
    // margins on both sides.
    drawFittingText (g, caption, juce::Rectangle<int> { 7, 1, juce::jmax (0, r - 12), juce::jmax (0, H) }, juce::Justification::centred, 1, 0.75f);
}
} // namespace look
