/*
 * Supplies what chord palettes share: ready-made slots and chords, the painted chord card, and the
 * mouse path from hover through press and audition to drag or double-click. A press asks the
 * view's chordAt what lies under the pointer and stores the slot and its bounds; a later drag uses
 * that stored hit, while a double-click asks afresh. Cards go through drawChordCard, which paints
 * directly or copies a kept picture. The text key of such a picture has to name whatever paintCard
 * reads, or a stale picture would be shown after a change of look.
 */
#include "ui/palettes/ChordSourceView.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/PictureCache.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/look/FittingText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace chords
{
// Every field is written out, so callers get the same start whatever defaults a slot has. The two
// -1 values stand for "none": 0 would be a real bass note in bassSemi and a real key change in
// keyTo.
theory::Slot emptySlot() noexcept
{
    theory::Slot slot;
    slot.degree = 0;
    slot.type = 0;
    slot.inversion = 0;
    slot.bars = 1.0;
    slot.chromatic = false;
    slot.rootSemi = 0;
    slot.quality = 0;
    slot.bassSemi = -1;
    slot.rest = false;
    slot.keyTo = -1;
    slot.keyMode = 0;
    return slot;
}

// Root 14 becomes 2 and a quality past the table becomes its last row. A negative bass has to be
// caught before folding, since pitchClass would turn -1 into 11, a sounding bass note.
theory::Slot chromaticChoice (int rootSemi, int quality, int bassSemi) noexcept
{
    auto slot = emptySlot();
    slot.chromatic = true;
    slot.rootSemi = theory::pitchClass (rootSemi);
    slot.quality = std::clamp (quality, 0, lastQualityRow);
    slot.bassSemi = bassSemi < 0 ? -1 : theory::pitchClass (bassSemi);
    return slot;
}

theory::Chord qualityChord (int rootPitchClass, int quality) noexcept
{
    const auto row = std::clamp (quality, 0, lastQualityRow);
    const auto& entry = theory::chordQualityTable[(size_t) row];
    theory::Chord chord;
    chord.root = theory::pitchClass (rootPitchClass);
    chord.count = entry.count;
    chord.intervals = entry.intervals;
    // Stores the clamped row rather than the argument, so the quality always matches the intervals
    // copied above.
    chord.quality = row;
    chord.bass = -1;
    return chord;
}

// Entries count degrees from 0, so the first row reads IV, V, vi, ii. The table is static, which
// keeps the returned reference valid after the call. Degrees outside 0..6 wrap, so 7 reads the row
// of I.
const std::vector<int>& goodNextDegrees (int degree)
{
    // What usually follows each degree of the scale, most usual first.
    static const std::array<std::vector<int>, 7> table {
        std::vector<int> { 3, 4, 5, 1 }, // I
        std::vector<int> { 4, 6, 3 }, // ii
        std::vector<int> { 5, 3, 1 }, // iii
        std::vector<int> { 4, 0, 1 }, // IV
        std::vector<int> { 0, 5, 3 }, // V
        std::vector<int> { 1, 3, 4 }, // vi
        std::vector<int> { 0, 2 }, // vii
    };
    return table[(size_t) (((degree % 7) + 7) % 7)];
}

juce::Colour suggestionColour()
{
    const auto card = look::SkinColours.card;
    // The largest channel serves as the card's brightness. A value of 200 gives 0.78 and picks the
    // deeper amber for a light card; 153 gives 0.6, which is not above the limit, and picks the
    // paler one.
    const auto largest = std::max ({ card.getRed(), card.getGreen(), card.getBlue() });
    return juce::Colour (largest / 255.0 > 0.6 ? 0xF2E0A000u : 0xF2F5C542u);
}

namespace
{
// Each channel moved towards white by a factor (the raised face's top edge).
juce::Colour brightenedFace (juce::Colour c, float factor)
{
    // Divides the distance to white, so a factor above 1 brightens: 200 with 1.05 leaves 52.4 of
    // the 55 steps to 255 and gives 202.
    auto up = [factor] (juce::uint8 v)
    { return (juce::uint8) juce::jlimit (0, 255, (int) (255.0f - (255.0f - (float) v) / factor)); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

juce::Colour darkenedFace (juce::Colour c, float factor)
{
    // Divides the value itself: 200 with 1.06 gives 188.
    auto down = [factor] (juce::uint8 v)
    { return (juce::uint8) juce::jlimit (0, 255, (int) ((float) v / factor)); };
    return juce::Colour (down (c.getRed()), down (c.getGreen()), down (c.getBlue()), c.getAlpha());
}
// Everything a card can touch: its box grown by the lean, the wobble and the outline, and the name
// and label where their fonts are taller than the parts of the card given to them.
juce::Rectangle<float> cardReach (juce::Rectangle<float> area, float nameFontSize)
{
    constexpr float margin = 6.0f;
    // The name sits on the bottom of the upper 64 percent, so a tall font spills upwards. On a
    // card 20 high that line is at 12.8, and a font 18 high starts 5.2 above the card. The label
    // hangs from its top edge and spills downwards instead.
    const float nameTop = area.getY() + std::max (0.64f * area.getHeight(), 0.0f) - look::skinFont (nameFontSize, true).getHeight();
    const float labelBottom = area.getY() + 0.62f * area.getHeight() + look::skinFont (11.0f, false).getHeight();
    return area.withTop (std::min (area.getY(), nameTop)).withBottom (std::max (area.getBottom(), labelBottom)).expanded (margin);
}

void paintCard (juce::Graphics& g, const theory::Chord& chord, const juce::String& name, const juce::String& label, bool hovered,
                juce::Rectangle<float> area, float nameFontSize, juce::Rectangle<int> reach)
{
    const auto& skin = look::currentSkin;
    const auto& colours = look::SkinColours;
    juce::Graphics::ScopedSaveState saved (g);

    // The renderer sizes the working tables of every curved or leaning shape to the clip (and a
    // leaning card's nearly level edges give it many crossings per scanline); a clip around just
    // this card, and any text spilling out of a small one, keeps them small without cutting anything
    // the card draws.
    g.reduceClipRegion (reach);

    if (skin.handDrawn)
    {
        // Each card leans by its own small angle, as if drawn by hand.
        const auto angle = std::sin (0.37f * area.getX() + 0.91f * area.getY()) * 0.009f;
        // Comes after the clip, so the clip stays level and matches the untilted reach.
        g.addTransform (juce::AffineTransform::rotation (angle, area.getCentreX(), area.getCentreY()));
    }

    const auto part = skin.partColours[(size_t) std::clamp (chordCategory (chord), 0, 3)];
    const auto face = hovered ? colours.cardHover : colours.card;
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (skin.strokeWidth <= 0.0f)
    {
        g.setColour (face);
        g.fillRoundedRectangle (area, 7.0f);
        g.setColour (part);
        g.fillRoundedRectangle (x + 10.0f, y + 4.0f, w - 20.0f, 3.0f, 1.5f);
    }
    else
    {
        const auto corner = std::min (skin.controlRadius, 8.0f);
        const bool raised = skin.controlStyle == 3 || skin.controlStyle == 4 || skin.index == 8;

        if (skin.cardShadow || raised)
        {
            // Drawn before the face, which then covers it except for a one-pixel rim at the
            // bottom.
            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (skin.darkText ? 0x14 : 0x40)));
            g.fillRoundedRectangle (x, y + 1.0f, w, h, corner);
        }

        if (raised)
        {
            g.setGradientFill (juce::ColourGradient::vertical (brightenedFace (face, 1.05f), y, darkenedFace (face, 1.06f), y + h));
            g.fillRoundedRectangle (area, corner);
        }
        else
        {
            // The outline is left transparent here and drawn last, because the coloured band would
            // otherwise cover its top edge.
            look::drawSketchBox (g, face, juce::Colours::transparentBlack, area, corner, 0.0f);
        }

        {
            // The band is a plain rectangle, so the rounded clip trims its corners. The inner
            // scope ends that clip before the outline, which would lose its outer half to it.
            juce::Graphics::ScopedSaveState clip (g);
            juce::Path shape;
            shape.addRoundedRectangle (area, corner);
            g.reduceClipRegion (shape);
            g.setColour (part);
            g.fillRect (juce::Rectangle<float> (x, y, w, skin.handDrawn ? 4.5f : 3.5f));
        }

        look::drawSketchBox (g, juce::Colours::transparentBlack, skin.cardOutline, area, corner, skin.handDrawn ? 2.0f : 1.0f);
    }

    // The names lie on the face (a raised face's gradient turns about it).
    g.setColour (look::readableOn (face, colours.text));
    g.setFont (look::skinFont (nameFontSize, true));
    // Leaves two pixels free on either side; a card narrower than that gets width 0 instead of a
    // negative one.
    const auto nameWidth = juce::roundToInt (w) - 4;
    look::drawFittingText (g, name, juce::Rectangle<int> (juce::roundToInt (x) + 2, juce::roundToInt (y), nameWidth < 1 ? 0 : nameWidth, std::max (juce::roundToInt (0.64f * h), 0)), juce::Justification::centredBottom, 1, 0.7f);

    g.setColour (look::readableOn (face, colours.textDim));
    g.setFont (look::skinFont (11.0f, false));
    look::drawFittingText (g, label, juce::Rectangle<float> (x, y + 0.62f * h, w, std::max (0.38f * h, 0.0f)), juce::Justification::centredTop);
}

// Writes the bit pattern in hex, so two floats that differ only slightly still give different
// keys, where rounded decimals could make them equal.
juce::String exactNumber (float value)
{
    juce::uint32 bits = 0;
    std::memcpy (&bits, &value, sizeof bits);
    return juce::String::toHexString ((int) bits);
}

// Everything a card's picture depends on besides its place.
juce::String cardKey (const theory::Chord& chord, const juce::String& name, const juce::String& label, bool hovered,
                      juce::Rectangle<float> area, float nameFontSize)
{
    const auto& skin = look::currentSkin;
    const auto& colours = look::SkinColours;
    // The chord shapes the picture only through this colour, as name and label arrive as finished
    // text. Chords of one category with equal texts can therefore share a picture at the same
    // place.
    const auto part = skin.partColours[(size_t) std::clamp (chordCategory (chord), 0, 3)];
    juce::String key;
    key << skin.index << '|' << (int) skin.darkText << (int) skin.cardShadow << (int) skin.handDrawn << skin.controlStyle << skin.backgroundStyle << '|' << exactNumber (skin.controlRadius)
        << '|' << exactNumber (skin.strokeWidth) << '|' << i18n::currentLanguage() << '|' << (int) hovered << '|' << (int) part.getARGB() << '|'
        << (int) colours.card.getARGB() << '|' << (int) colours.cardHover.getARGB() << '|' << (int) skin.cardOutline.getARGB() << '|'
        << (int) colours.text.getARGB() << '|' << (int) colours.textDim.getARGB() << '|' << exactNumber (area.getX()) << ','
        << exactNumber (area.getY()) << ',' << exactNumber (area.getWidth()) << ',' << exactNumber (area.getHeight()) << '|'
        << exactNumber (nameFontSize) << '|' << name << '|' << label;
    return key;
}

// The outlined cards, painted once per look and place. Freed with JUCE's other shutdown objects.
struct CardPictures : juce::DeletedAtShutdown
{
    // Resets the singleton's pointer, which would otherwise still point at the deleted object.
    ~CardPictures() override { clearSingletonInstance(); }

    look::PictureCache cache { cardPictureCapacity };

    // The true forbids making a second instance after deletion. getInstance then returns null, and
    // drawChordCard falls back to painting directly.
    JUCE_DECLARE_SINGLETON_SINGLETHREADED (CardPictures, true)
};
JUCE_IMPLEMENT_SINGLETON (CardPictures)
} // namespace

void dropCardPictures()
{
    // Asks without creating, so that clearing does not build a store merely to empty it.
    if (auto* pictures = CardPictures::getInstanceWithoutCreating())
        pictures->cache.clear();
}

std::size_t cardPictureCount()
{
    auto* pictures = CardPictures::getInstanceWithoutCreating();
    return pictures != nullptr ? pictures->cache.size() : 0;
}

void drawChordCard (juce::Graphics& g, const theory::Chord& chord, const juce::String& name, const juce::String& label,
                    bool hovered, juce::Rectangle<float> area, float nameFontSize)
{
    // One rectangle serves both as the clip in paintCard and as the area of the kept picture, so
    // the two cannot disagree about where a card ends.
    const auto reach = cardReach (area, nameFontSize).getSmallestIntegerContainer();
    auto paint = [&] (juce::Graphics& into)
    { paintCard (into, chord, name, label, hovered, area, nameFontSize, reach); };

    // An outlined card is painted in layers (shadow, face, band, outline, texts), and a leaning,
    // wobbly one costs the renderer many times what a level one does; its picture is kept and
    // copied in one pass instead. A flat card is as quick to paint as to copy.
    const bool layered = look::currentSkin.strokeWidth > 0.0f || look::currentSkin.handDrawn;
    // The singleton has no locking, so it is touched on the message thread alone; a paint on
    // another thread goes straight to the target.
    auto* pictures = layered && juce::MessageManager::existsAndIsCurrentThread() ? CardPictures::getInstance() : nullptr;
    if (pictures == nullptr)
        paint (g);
    else
        pictures->cache.draw (g, cardKey (chord, name, label, hovered, area, nameFontSize), reach, paint);
}

void drawAddButton (juce::Graphics& g, juce::Rectangle<int> box, bool hovered, const juce::Font& font, juce::Colour surface)
{
    const auto& colours = look::SkinColours;
    // At rest the accent is drawn at alpha 140 of 255, about 55 percent.
    const auto colour = hovered ? colours.accent : colours.accent.withAlpha ((juce::uint8) 0x8C);
    g.setColour (colour);
    g.drawRoundedRectangle (box.toFloat(), 5.0f, 1.2f);
    g.setColour (look::readableOn (surface, colour, look::skinTextFor (surface)));
    g.setFont (font);
    look::drawFittingText (g, "+", box, juce::Justification::centred);
}

//==============================================================================
ChordSourceView::ChordSourceView (TonvexProcessor& owner) : processor (owner) {}

ChordSourceView::~ChordSourceView() { onChord = nullptr; }

void ChordSourceView::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    if (p != hoverPoint)
    {
        hoverPoint = p;
        repaint();
    }
}

void ChordSourceView::mouseExit (const juce::MouseEvent&)
{
    // No point inside the view has negative coordinates, so this stands for "nothing hovered".
    hoverPoint = { -1, -1 };
    repaint();
}

juce::Colour ChordSourceView::surface() const { return look::groundOf (*this); }

void ChordSourceView::lendSurface (juce::Colour under)
{
    for (auto* child : getChildren())
        look::setSurface (*child, under);
}

void ChordSourceView::audition (const theory::Slot& slot) { processor.pushAudition (slot); }

// Slot and bounds are reset first, so a miss leaves no trace of the previous hit. Clearing
// dragging gives the new press its own try at a drag. The chord sounds at once, before it is known
// whether a drag follows.
void ChordSourceView::pressAt (juce::Point<int> position)
{
    hitSlot = emptySlot();
    hitBounds = {};
    pressed = chordAt (position, hitSlot, hitBounds);
    dragging = false;
    if (pressed)
        audition (hitSlot);
}

void ChordSourceView::mouseDown (const juce::MouseEvent& e) { pressAt (e.getPosition()); }

void ChordSourceView::mouseDrag (const juce::MouseEvent& e)
{
    if (!pressed || dragging)
        return;
    // Measures from the point of the press, not from the last event, so a slow drag made of tiny
    // steps still reaches the threshold.
    if (juce::roundToInt (e.mouseDownPosition.getDistanceFrom (e.position)) < dragThreshold)
        return;

    // One try per press, whether or not a container takes it.
    dragging = true;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;

    // A card partly outside the view is pictured only where it shows. With no overlap the image
    // stays null and the drag starts all the same.
    const auto visible = hitBounds.getIntersection (getLocalBounds());
    const auto picture = visible.isEmpty() ? juce::Image() : createComponentSnapshot (visible, true, 1.0f);
    // Carries the chord stored at the press, so a pointer that has since moved over another card
    // does not change what is dragged.
    startChordDrag (*container, juce::var ("chord:" + theory::describeSlot (hitSlot)), picture);
}

void ChordSourceView::startChordDrag (juce::DragAndDropContainer& container, const juce::var& description, const juce::Image& picture)
{
    // The false keeps the drag from leaving for other windows; the two nulls leave the image
    // offset and the input source to JUCE.
    container.startDragging (description, this, juce::ScaledImage (picture, 1.0), false, nullptr, nullptr);
}

void ChordSourceView::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Uses a local slot and bounds, so the hit stored by the press stays as it was. A miss or an
    // unset onChord does nothing.
    auto slot = emptySlot();
    juce::Rectangle<int> bounds;
    if (chordAt (e.getPosition(), slot, bounds) && onChord)
        onChord (slot);
}
} // namespace chords
