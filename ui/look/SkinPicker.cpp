/*
 * Draws a modal-looking panel over its whole area, with a miniature of each skin, six custom
 * colour rows and a row of window sizes, and turns clicks on them into callbacks. The constructor
 * applies the skins one after another to the shared records and keeps a copy of what each one
 * gives; painting then mixes those copies, for the miniatures, with the live records, for the
 * panel itself. The same bounds functions serve painting and hit testing, so what is drawn and
 * what is clickable move together. Choosing a skin or colour changes nothing here: the owner acts
 * on the callback.
 */
#include "ui/look/SkinPicker.h"

#include "i18n/Translate.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

#include <cmath>

namespace look
{
namespace
{
// The grid that swatches and custom colour rows share: slot 7, say, is column 2 of row 1, so it
// lies 344 px right of and 132 px below the first slot.
constexpr int columns = 5;
constexpr int rowPitch = 132;
constexpr int columnPitch = 172;

// Labels of the six custom colours, in role order.
const char* const colourLabels[] = { "Фон", "Карточки", "Поля", "Текст", "Акцент", "Подсказка" };

// The rows show the colours of the skin in use, whichever it is, rather than the stored custom
// ones. The panel colour is made opaque so that a translucent one still fills its row, and role 4
// shows the solid fill that selected controls are painted with.
juce::Colour customRowColour (int role)
{
    switch (role)
    {
        case 0: return SkinColours.background;
        case 1: return SkinColours.panel.withAlpha ((juce::uint8) 0xff);
        case 2: return SkinColours.card;
        case 3: return SkinColours.text;
        case 4: return currentSkin.solidFill;
        default: return SkinColours.highlight;
    }
}

juce::Colour atAlpha (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }
} // namespace

// Runs skinPalette for each index, which overwrites the two global records each time, so it has to
// run on the message thread and must not return before both are restored. Swatches are appended in
// index order, which is what lets a position in swatches serve as a skin index everywhere else.
SkinPicker::SkinPicker()
{
    // Clicks come to this component and not to children; the handlers below find the target from
    // rectangles.
    setInterceptsMouseClicks (true, false);
    const auto savedColours = SkinColours;
    const auto savedStyle = currentSkin;
    for (int i = 0; i < skinCount; ++i)
    {
        names[(size_t) i] = i18n::translate (skinTable[(size_t) i].name);
        skinPalette (i);
        swatches.push_back (swatchOfCurrentSkin());
    }
    // The records are put back whole, so the editor keeps exactly the skin it had (and the custom
    // skin's file is not read a second time).
    SkinColours = savedColours;
    currentSkin = savedStyle;
}

// Copies values out of the global records, so it must be called right after skinPalette and before
// the next skin is applied.
SkinSwatch SkinPicker::swatchOfCurrentSkin()
{
    SkinSwatch s;
    s.background = SkinColours.background;
    s.cardFillTop = currentSkin.cardFillTop;
    s.cardFillBottom = currentSkin.cardFillBottom;
    s.barFill = currentSkin.barFill;
    s.card = SkinColours.card;
    s.text = SkinColours.text;
    s.border = SkinColours.border;
    s.cardOutline = currentSkin.cardOutline;
    s.accent = SkinColours.accent;
    s.solidFill = currentSkin.solidFill;
    s.partColours = currentSkin.partColours;
    s.strokeWidth = currentSkin.strokeWidth;
    s.backgroundStyle = currentSkin.backgroundStyle;
    return s;
}

// Size 0 is the fit to the screen and gives the scale 0 as its mark; the others rise in steps of a
// tenth from size 1, which is 0.7, so size 5 is 1.1.
float SkinPicker::scaleOfSize (int j) noexcept
{
    return j <= 0 ? 0.0f : 0.6f + 0.1f * (float) j;
}

// The row count is rounded up: 13 skins give (13 + 4) / 5 = 3 rows and a height of 132 * 3 + 174 =
// 570. The 174 covers the 78 px of heading above the swatches and 96 px below them, which hold the
// size buttons.
int SkinPicker::panelHeight() const noexcept
{
    const int n = (int) swatches.size();
    const int rows = (n + columns - 1) / columns;
    return rowPitch * rows + 174;
}

juce::Rectangle<int> SkinPicker::panelBounds() const noexcept
{
    const int cx = getWidth() / 2, cy = getHeight() / 2;
    const int p = panelHeight();
    return { cx - panelWidth / 2, cy - p / 2, panelWidth, p };
}

// Does not check the index against the number of skins; paintCustomColours relies on that to get
// the first free slot after the last swatch.
juce::Rectangle<int> SkinPicker::swatchBounds (int index) const noexcept
{
    const auto panel = panelBounds();
    const int cx = getWidth() / 2;
    const int c = index % columns, r = index / columns;
    return { cx - 422 + columnPitch * c, panel.getY() + 78 + rowPitch * r, swatchWidth, swatchHeight };
}

// Fills the free end of the last swatch row, two columns by three lines. With 13 skins that is
// columns 3 and 4 of row 2, so role 5 lands in column 4, on the third line. The layout needs
// exactly this room: with 14 skins the second column would fall outside the grid, and with 15 the
// rows would start below the last row that panelHeight counts.
juce::Rectangle<int> SkinPicker::colourRowBounds (int role) const noexcept
{
    const auto panel = panelBounds();
    const int cx = getWidth() / 2;
    const int n = (int) swatches.size();
    const int c = n % columns, r = n / columns;
    return { cx - 422 + columnPitch * (c + role % 2), panel.getY() + rowPitch * r + 98 + 32 * (role / 2), swatchWidth, 26 };
}

// The step equals the width, so the buttons touch and read as one segmented bar; paintSizes rounds
// just its outer corners.
juce::Rectangle<int> SkinPicker::sizeButtonBounds (int j) const noexcept
{
    const auto panel = panelBounds();
    const int cx = getWidth() / 2;
    return { cx - 180 + 86 * j, panel.getBottom() - 66, 86, 36 };
}

// The right edge, 422 px from the centre, mirrors the left edge of the first swatch column.
juce::Rectangle<int> SkinPicker::closeBounds() const noexcept
{
    return { getWidth() / 2 + 392, panelBounds().getY() + 24, 30, 30 };
}

// Gives the skin index under the point, or -1 in the gaps between tiles.
int SkinPicker::swatchAt (juce::Point<int> p) const noexcept
{
    for (int i = 0; i < (int) swatches.size(); ++i)
        if (swatchBounds (i).contains (p))
            return i;
    return -1;
}

int SkinPicker::colourRowAt (juce::Point<int> p) const noexcept
{
    for (int k = 0; k < 6; ++k)
        if (colourRowBounds (k).contains (p))
            return k;
    return -1;
}

int SkinPicker::sizeButtonAt (juce::Point<int> p) const noexcept
{
    for (int j = 0; j < sizeCount; ++j)
        if (sizeButtonBounds (j).contains (p))
            return j;
    return -1;
}

// At most one button is marked. With a largest scale of 1.119, a current scale of 1.119 rounds to
// 112 %, which is no listed size, so the fit is marked; under a largest scale of 1.5 the same
// 1.119 rounds to 11 tenths and marks 110 %. A scale of 0 marks nothing.
bool SkinPicker::isSizeSelected (int j) const noexcept
{
    // As the size menu marks it: a window fitted to its screen at a scale that is none of the sizes
    // marks the fit, and a scale near a size that size.
    const long percent = std::lround (100.0f * currentScale);
    // Size 0 is left out, since its scale is a mark and not a percentage.
    bool listed = false;
    for (int k = 1; k < sizeCount; ++k)
        listed = listed || std::lround (100.0f * scaleOfSize (k)) == percent;
    const bool fitted = currentScale > 0.0f && percent == std::lround (100.0f * largestScale) && !listed;
    if (j == 0)
        return fitted;
    // A fitted window returns here, or the nearest tenth would be marked along with the fit.
    if (j < 0 || j >= sizeCount || fitted)
        return false;
    return std::lround (10.0f * scaleOfSize (j)) == std::lround (10.0f * currentScale);
}

// The fit is offered whatever the screen takes.
bool SkinPicker::isSizeOffered (int j) const noexcept
{
    // Whole percents, as the size menu counts them: a screen that takes 111.9 % takes 110 %.
    const auto largest = (long) std::floor ((double) largestScale * 100.0 + 1.0e-3);
    return j == 0 || std::lround (100.0f * scaleOfSize (j)) <= largest;
}

// The tests run from the outside in: the close button and the dimmed area around the panel hide
// the picker, then swatches, colour rows and sizes are tried, and the first hit ends the search. A
// click on an empty part of the panel or on a size that is not offered does nothing.
void SkinPicker::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (closeBounds().contains (p) || !panelBounds().contains (p))
    {
        setVisible (false);
        return;
    }
    if (const int i = swatchAt (p); i >= 0)
    {
        // The skin already in use is not reported again.
        if (i != currentSkin.index && onSkinChosen)
            onSkinChosen (i);
        return;
    }
    if (const int k = colourRowAt (p); k >= 0)
    {
        // The owner gets the role and the row's rectangle in screen coordinates, not in those of
        // this component.
        if (onCustomColour)
            onCustomColour (k, localAreaToGlobal (colourRowBounds (k)));
        return;
    }
    if (const int j = sizeButtonAt (p); j >= 0 && isSizeOffered (j))
    {
        // The owner may mark the scale the window takes in the end.
        currentScale = scaleOfSize (j);
        if (onScaleChosen)
            onScaleChosen (currentScale);
        repaint();
    }
}

// Runs for each pointer move, so it repaints and sets the cursor just when the target under the
// pointer changes. A size that is not offered counts as no target and gets neither highlight nor
// hand cursor.
void SkinPicker::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const int swatch = swatchAt (p);
    int size = sizeButtonAt (p);
    if (size >= 0 && !isSizeOffered (size))
        size = -1;
    const bool close = closeBounds().contains (p);
    const int colour = colourRowAt (p);
    if (swatch == hoveredSwatch && size == hoveredSize && close == closeHovered && colour == hoveredColour)
        return;
    hoveredSwatch = swatch;
    hoveredSize = size;
    closeHovered = close;
    hoveredColour = colour;
    const bool any = swatch >= 0 || size >= 0 || close || colour >= 0;
    setMouseCursor (any ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void SkinPicker::mouseExit (const juce::MouseEvent&)
{
    hoveredSwatch = hoveredSize = hoveredColour = -1;
    closeHovered = false;
    repaint();
}

void SkinPicker::visibilityChanged()
{
    hoveredSwatch = hoveredSize = -1;
    closeHovered = false;
}

// Paints from back to front: the veil over the window, the shadow, the panel, then its contents.
// Panel colours come from the live records, so a repaint after a skin change shows the new skin.
void SkinPicker::paint (juce::Graphics& g)
{
    const auto& c = SkinColours;
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));

    const auto panel = panelBounds();
    const int cx = getWidth() / 2;
    const int x0 = panel.getX(), y0 = panel.getY(), p = panel.getHeight();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    // The panel drawn next covers most of this, leaving a rim at the sides and 8 px below it.
    g.fillRoundedRectangle (juce::Rectangle<float> ((float) x0 - 2, (float) y0 + 4, 912, (float) p + 4), 14);
    drawSketchBox (g, c.panel.withAlpha ((juce::uint8) 0xff), c.border, panel.toFloat(), 14, currentSkin.handDrawn ? 2.0f : 1.0f);

    g.setColour (c.text);
    g.setFont (skinFont (24, true));
    drawFittingText (g, i18n::translate ("Оформление"), juce::Rectangle<int> (x0 + 32, y0 + 22, 400, 34), juce::Justification::centredLeft);

    g.setColour (closeHovered ? c.text : c.textDim);
    // The cross is 14 px wide, centred in the 30 px square of closeBounds with 8 px around it;
    // moving one means moving the other.
    const float left = (float) cx + 400, right = (float) cx + 414, top = (float) y0 + 32, bottom = (float) y0 + 46;
    g.drawLine (left, top, right, bottom, 2.2f);
    g.drawLine (right, top, left, bottom, 2.2f);

    paintCustomColours (g);
    for (int i = 0; i < (int) swatches.size(); ++i)
        paintSwatch (g, i);
    paintSizes (g);
}

void SkinPicker::paintCustomColours (juce::Graphics& g)
{
    const auto& c = SkinColours;
    const int n = (int) swatches.size();
    // An index one past the last skin gives the first free slot; the caption takes its top 18 px
    // and the colour rows start 20 px down.
    const auto slot = swatchBounds (n);
    g.setColour (c.textDim);
    g.setFont (skinFont (13, true));
    drawFittingText (g, i18n::translate ("Свои цвета"), juce::Rectangle<int> (slot.getX(), slot.getY(), 300, 18), juce::Justification::centredLeft);

    for (int k = 0; k < 6; ++k)
    {
        const auto row = colourRowBounds (k);
        const auto colour = customRowColour (k);
        g.setColour (colour);
        g.fillRoundedRectangle (row.toFloat(), 7);
        const bool hovered = k == hoveredColour;
        g.setColour (hovered ? c.text : c.border);
        // The half pixel puts the centre of the line inside the pixel, so a 1 px outline stays
        // sharp.
        g.drawRoundedRectangle (juce::Rectangle<float> ((float) row.getX() + 0.5f, (float) row.getY() + 0.5f, 155, 25), 7, hovered ? 2.0f : 1.0f);
        // The label lies on a colour the user may pick freely, so its own colour follows the
        // brightness of the fill and not the skin's text colour.
        g.setColour (perceivedBrightness (colour) > 0.55 ? juce::Colour (0xff141518) : juce::Colours::white);
        g.setFont (skinFont (12.5f, true));
        drawFittingText (g, i18n::translate (colourLabels[k]), juce::Rectangle<int> (row.getX() + 6, row.getY(), 144, 26), juce::Justification::centred, 1, 0.8f);
    }
}

namespace
{
// The preview's steps: the window's background (glass, graph paper or wooden sides), the header
// bar, and a card with four chords and a slider, each in the skin's own colours.
void paintPreviewBackground (juce::Graphics& g, const SkinSwatch& s, juce::Rectangle<float> preview)
{
    const float sx = preview.getX(), sy = preview.getY();
    g.setColour (s.background);
    g.fillRect (preview);

    if (s.backgroundStyle == 3)
    {
        // An opaque diagonal gradient replaces the background fill, then two radial glows fade to
        // nothing, one from the top left corner and one from the bottom right. The second point of
        // each sets its radius, about 108 px for the first.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xff0f1f6b), preview.getTopLeft(), juce::Colour (0xff0a5a78), preview.getBottomRight(), false));
        g.fillRect (preview);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xaaff5fa8), preview.getTopLeft(), juce::Colour (0x00ff5fa8), { sx + 90, sy + 60 }, true));
        g.fillRect (preview);
        const auto corner = preview.getBottomRight();
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x99ffa13d), corner, juce::Colour (0x00ffa13d), corner.translated (-90, -50), true));
        g.fillRect (preview);
    }
    else if (s.backgroundStyle == 1)
    {
        g.setColour (juce::Colour (0x30466aaa));
        for (float x = sx; x < preview.getRight(); x += 7)
            g.fillRect (x, sy, 0.6f, preview.getHeight());
        for (float y = sy; y < preview.getBottom(); y += 7)
            g.fillRect (sx, y, preview.getWidth(), 0.6f);
    }
    else if (s.backgroundStyle == 2)
    {
        g.setColour (juce::Colour (0xff9a5a36));
        g.fillRect (sx, sy, 7.0f, preview.getHeight());
        g.fillRect (preview.getRight() - 7, sy, 7.0f, preview.getHeight());
    }
}

void paintPreviewBar (juce::Graphics& g, const SkinSwatch& s, juce::Rectangle<float> band)
{
    g.setColour (s.barFill);
    g.fillRoundedRectangle (band, 3);
    g.setColour (juce::Colour (0xfff5c542));
    g.fillRoundedRectangle (band.getX() + 3, band.getY() + 3, 8, 8, 2);
    g.setColour (s.accent);
    g.fillRoundedRectangle (band.getX() + 15, band.getY() + 5, 30, 4, 2);
}

// Works from the card's own rectangle, so it adapts to the narrower card between wooden sides. The
// vertical offsets are fixed and assume the 42 px height that paintSwatch passes.
void paintPreviewCard (juce::Graphics& g, const SkinSwatch& s, juce::Rectangle<float> card)
{
    if (s.cardFillTop == s.cardFillBottom)
    {
        auto fill = s.cardFillTop;
        // A flat fill is raised to at least 0.85 opacity, so 0.5 becomes 0.85, except on the glass
        // background, which is meant to show through.
        if (s.backgroundStyle != 3)
            fill = fill.withAlpha (juce::jmax (0.85f, fill.getFloatAlpha()));
        g.setColour (fill);
    }
    else
    {
        g.setGradientFill (juce::ColourGradient (s.cardFillTop, card.getX(), card.getY(), s.cardFillBottom, card.getX(), card.getBottom(), false));
    }
    g.fillRoundedRectangle (card, 4);
    if (s.strokeWidth > 0)
    {
        g.setColour (s.cardOutline);
        // Thick skin outlines are capped at 1.5 px, in keeping with the small scale.
        g.drawRoundedRectangle (card.reduced (0.5f), 4, juce::jmin (s.strokeWidth, 1.5f));
    }

    // Four chord cards, each with its category stripe and a line of text.
    const float w = card.getWidth();
    // The 28 is two side margins of 8 and three gaps of 4. A card 128 px wide gives chords of 25
    // px, the last one ending at 120, 8 px from the edge.
    const float t = (w - 28) / 4;
    // Indexes into partColours; the last two are swapped, so the third chord shows colour 3 and
    // the fourth colour 2.
    const int stripes[] = { 0, 1, 3, 2 };
    for (int k = 0; k < 4; ++k)
    {
        const juce::Rectangle<float> chord (card.getX() + 8 + (float) k * (t + 4), card.getY() + 7, t, 16);
        g.setColour (s.card);
        g.fillRoundedRectangle (chord, 2.5f);
        g.setColour (s.partColours[(size_t) stripes[k]]);
        g.fillRoundedRectangle (chord.withHeight (2.5f), 1);
        g.setColour (atAlpha (s.text, 0x8c));
        g.fillRoundedRectangle (chord.getCentreX() - 0.22f * t, chord.getY() + 8, 0.44f * t, 3, 1.5f);
    }

    // A rule and a slider below them.
    g.setColour (s.border);
    g.fillRect (card.getX() + 8, card.getY() + 30, w - 16, 1.0f);
    // The track keeps the border colour set for the rule above it. It spans 31.5 to 34.5 px down,
    // so the thumb centred at 33 sits on its middle, at the 62 % point where the fill ends.
    const juce::Rectangle<float> track (card.getX() + 8, card.getY() + 31.5f, w - 16, 3);
    g.fillRoundedRectangle (track, 1.5f);
    g.setColour (s.solidFill);
    g.fillRoundedRectangle (track.withWidth (0.62f * track.getWidth()), 1.5f);
    g.fillEllipse (juce::Rectangle<float> (8, 8).withCentre ({ track.getX() + 0.62f * (w - 16), card.getY() + 33 }));
}
} // namespace

// The miniature uses the colours saved for its skin, while the halo, outline and name use those of
// the skin in use, so the tiles match the panel around them.
void SkinPicker::paintSwatch (juce::Graphics& g, int index)
{
    const auto& c = SkinColours;
    const auto& s = swatches[(size_t) index];
    const auto tile = swatchBounds (index);
    const float sx = (float) tile.getX(), sy = (float) tile.getY();
    const bool current = index == currentSkin.index;
    const bool hovered = index == hoveredSwatch;
    const juce::Rectangle<float> preview (sx, sy, (float) swatchWidth, (float) previewHeight);

    if (current)
    {
        g.setColour (atAlpha (c.accent, 0x40));
        // Drawn before the preview, which hides its middle and leaves a 4 px glow around the tile.
        g.fillRoundedRectangle (juce::Rectangle<float> (sx - 4, sy - 4, 164, 82), 12);
    }

    {
        // The clip lasts until the end of this block; the outline and the name that follow must be
        // drawn without it, as the name lies below the preview.
        juce::Graphics::ScopedSaveState clip (g);
        juce::Path shape;
        shape.addRoundedRectangle (preview, 9);
        g.reduceClipRegion (shape);
        paintPreviewBackground (g, s, preview);
        // The sides are 7 px wide, so a margin of 11 leaves 4 px of background between them and
        // the card.
        const float m = s.backgroundStyle == 2 ? 11.0f : 7.0f; // inside the wooden sides
        const float w = juce::jmax (0.0f, (float) swatchWidth - 2 * m);
        paintPreviewBar (g, s, { sx + m, sy + 7, w, 14 });
        paintPreviewCard (g, s, { sx + m, sy + 25, w, 42 });
    }

    const juce::Rectangle<float> outline (sx + 0.5f, sy + 0.5f, 155, 73);
    if (current)
        g.setColour (c.accent);
    else if (hovered)
        g.setColour (atAlpha (c.text, 0x99));
    else
        g.setColour (c.border);
    g.drawRoundedRectangle (outline, 9, current ? 2.2f : 1.0f);

    g.setColour (current || hovered ? c.text : c.textDim);
    g.setFont (skinFont (13, current));
    drawFittingText (g, names[(size_t) index], juce::Rectangle<int> (tile.getX(), tile.getY() + 77, swatchWidth, 19), juce::Justification::centredTop, 1, 0.8f);
}

void SkinPicker::paintSizes (juce::Graphics& g)
{
    const auto& c = SkinColours;
    const auto panel = panelBounds();
    g.setColour (c.text);
    g.setFont (skinFont (15, true));
    drawFittingText (g, i18n::translate ("Размер окна"), juce::Rectangle<int> (panel.getX() + 32, panel.getBottom() - 66, 260, 36), juce::Justification::centredLeft);

    for (int j = 0; j < sizeCount; ++j)
    {
        const auto button = sizeButtonBounds (j);
        const bool selected = isSizeSelected (j);
        const bool hovered = j == hoveredSize;
        const bool first = j == 0, last = j == sizeCount - 1;
        juce::Path shape;
        // The four flags are top left, top right, bottom left and bottom right: the first button
        // curves on its left, the last on its right, and those between stay square.
        shape.addRoundedRectangle ((float) button.getX(), (float) button.getY(), (float) button.getWidth(), (float) button.getHeight(), 7, 7, first, last, first, last);
        // Selection wins over hover, here and in the text colour below, where a selected size
        // keeps its full strength even if it is not offered.
        g.setColour (selected ? currentSkin.solidFill : hovered ? currentSkin.controlHover
                                                                : currentSkin.controlFill);
        g.fillPath (shape);
        g.setColour (c.border);
        g.strokePath (shape, juce::PathStrokeType (1.0f));

        const juce::String text = j == 0 ? i18n::translate ("По экрану")
                                         : juce::String ((int) std::lround (100.0f * scaleOfSize (j))) + "%";
        g.setColour (selected ? c.onAccent : isSizeOffered (j) ? currentSkin.controlText
                                                               : currentSkin.controlText.withMultipliedAlpha (0.4f));
        g.setFont (skinFont (13, selected));
        // "Fit to screen" runs long in some languages: it may take a second line in the tall button.
        drawFittingText (g, text, juce::Rectangle<int> (button.getX() + 4, button.getY(), 78, 36), juce::Justification::centred, 2, 0.75f);
    }
}
} // namespace look
