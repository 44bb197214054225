/*
 * Shows the chord chain as a lane of cards as wide as their lengths in bars, and turns presses,
 * drags, keys, drops and menu choices into edits. The processor owns the chain and the selection;
 * painting and hit tests read a copy of the chain taken under its lock, and applyEdit changes a
 * copy and writes it back whole. The selection is a current slot plus a bit mask of slot
 * positions, so handlers set it after the edit, which may clear the mask. mouseDown decides
 * between button, edge stretch, slot press and band, and mouseDrag and mouseUp carry that choice
 * on.
 */
#include "ui/chain/ProgressionView.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/chain/ProgressionEdits.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"
#include "ui/look/TNLookAndFeel.h"

#include <cmath>

namespace chords
{
namespace
{
using i18n::translate;

// Lane geometry.
constexpr float laneMargin = 8.0f; // left and right of the lane
constexpr float rulerHeight = 22.0f; // the cards start below the ruler
constexpr float bottomMargin = 4.0f;
constexpr float cardInset = 1.5f; // a card is its slot narrowed by this at each side
constexpr float cardCorner = 6.0f;
constexpr float edgeGrab = 6.0f; // a press this close to a slot's right edge stretches it
// Pixels the pointer has to travel before a press turns into a drag, so an unsteady click still
// selects.
constexpr int slotDragThreshold = 5;
constexpr int minimumShownBars = 4;
// A stretched slot stops at 8 bars, the longest a saved chain keeps (and the longest the chain's
// stretch accepts): a longer one would come back shortened after saving and loading.
constexpr double maximumSlotBars = 8.0;

// Buttons of the current card: the × button on cards wider than 50 px, the ⋯ button above 78 px.
constexpr float buttonSize = 16.0f;
// Distances from the card's right edge to a button's left side: the 16 px delete button ends 8 px
// inside the card, and the menu button ends at 44 - 16 = 28, 4 px to the left of it.
constexpr float deleteButtonRight = 24.0f, menuButtonRight = 44.0f, buttonTop = 6.0f;
constexpr float deleteButtonMinCard = 50.0f, menuButtonMinCard = 78.0f;

juce::Colour atAlpha (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }

// The coats the lane and its cards are painted in. What the view's texts lie on is worked out from
// the same coats, laid over what the owner measured under the view (look::groundOf).
juce::Colour stripeCoat (int bar) { return atAlpha (look::SkinColours.card, bar % 2 == 0 ? 0x8c : 0x40); } // even bars darker
juce::Colour restCoat (bool playing) { return atAlpha (look::SkinColours.inset, playing ? 0x33 : 0x80); }
juce::Colour tintCoat (juce::Colour colour, bool playing) { return atAlpha (colour, playing ? 0x8c : 0x42); }

// The lane over the ground, with the stripe of a bar.
juce::Colour laneStripe (juce::Colour ground, int bar) { return ground.overlaidWith (look::SkinColours.inset).overlaidWith (stripeCoat (bar)); }

// A text that spans both kinds of stripe keeps its contrast on each.
juce::Colour readableOnStripes (juce::Colour ground, juce::Colour text)
{
    return look::readableOn (laneStripe (ground, 1), look::readableOn (laneStripe (ground, 0), text));
}

double totalBars (const theory::Progression& chain) { return theory::progressionBars (chain); }

bool popupClick (const juce::MouseEvent& e)
{
    // Ctrl click toggles the selection here, so only the right button opens menus.
    return e.mods.isRightButtonDown();
}

bool extendClick (const juce::MouseEvent& e) { return e.mods.isShiftDown() || e.mods.isCommandDown(); }

// Masking the index keeps the shift defined, but -1 would give bit 31 and 32 would give bit 0, so
// an index that may mean "no slot" has to be checked before its bit is asked for.
juce::uint32 bit (int i) { return (juce::uint32) 1 << (i & 31); }

int lowestBit (juce::uint32 mask, int count)
{
    for (int i = 0; i < juce::jmin (count, 32); ++i)
        if ((mask & bit (i)) != 0)
            return i;
    return -1;
}

int bitCount (juce::uint32 mask)
{
    int n = 0;
    // Each round clears the lowest set bit: 1100 becomes 1000, then 0, so the count is 2.
    for (; mask != 0; mask &= mask - 1)
        ++n;
    return n;
}

// Touching edges do not count; empty rectangles intersect nothing.
bool overlaps (juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    return a.getWidth() > 0 && a.getHeight() > 0 && b.getWidth() > 0 && b.getHeight() > 0 && a.getX() < b.getRight() && b.getX() < a.getRight() && a.getY() < b.getBottom() && b.getY() < a.getBottom();
}

juce::Rectangle<float> cardOf (juce::Rectangle<float> slot)
{
    // Neighbouring cards end up 3 px apart, while slotAt and edgeSlotAt go by the full slot. The
    // width stops at 0 for slots narrower than the two insets.
    return { slot.getX() + cardInset, slot.getY(), juce::jmax (slot.getWidth() - 2 * cardInset, 0.0f), slot.getHeight() };
}
} // namespace

ProgressionView::ProgressionView (TonvexProcessor& p) : processor (p)
{
    setWantsKeyboardFocus (true);
}

ProgressionView::~ProgressionView()
{
    onModulate = nullptr;
    setTooltip ({});
    // Open menus hold a weak reference to the view; clearing it here makes their late callbacks
    // see null instead of a view half destroyed.
    masterReference.clear();
}

juce::String ProgressionView::tooltipText()
{
    return translate ("Рамка с пустого места или Shift/Ctrl-клик — выделить несколько; край — растянуть; правый клик — настройки.");
}

//==============================================================================
theory::Progression ProgressionView::chainCopy() const
{
    theory::Progression copy;
    // Held for the one assignment. Callers then work on their copy for as long as they like
    // without keeping a thread spinning on the lock.
    const juce::SpinLock::ScopedLockType lock (processor.progressionLock);
    copy = processor.progression;
    return copy;
}

Metre ProgressionView::metre() const
{
    return metreInEffect ((int) processor.param.timeSig->load(), processor.hostTimeSigNumerator.load(),
                          processor.hostTimeSigDenominator.load());
}

double ProgressionView::shownBarCount (const theory::Progression& chain) const
{
    if (lengthDragSlot >= 0)
        return frozenBarCount;
    // One bar of free room follows the last full one: 4 bars show 5, 3.5 show 4, and short chains
    // show 4. The 1e-6 lets a sum such as 3.9999999 count as 4.
    return juce::jmax (std::floor (totalBars (chain) + 1e-6) + 1.0, (double) minimumShownBars);
}

float ProgressionView::pixelsPerBar (const theory::Progression& chain) const
{
    if (lengthDragSlot >= 0)
        return frozenPixelsPerBar;
    const float W = juce::jmax ((float) getWidth() - 2 * laneMargin, 0.0f);
    // The count is at least 4 here, so an empty chain does not divide by zero.
    return W / (float) shownBarCount (chain);
}

juce::Rectangle<float> ProgressionView::slotBounds (int slot, const theory::Progression& chain) const
{
    const float P = pixelsPerBar (chain);
    double before = 0.0;
    // An index at the count gives an empty rectangle at the chain's end, and a negative one an
    // empty rectangle at the lane's start.
    for (int k = 0; k < juce::jmin (slot, chain.count); ++k)
        before += chain.slots[(size_t) k].bars;
    const double bars = slot >= 0 && slot < chain.count ? chain.slots[(size_t) slot].bars : 0.0;
    const float H = juce::jmax (juce::jmax ((float) getHeight(), 0.0f) - rulerHeight - bottomMargin, 0.0f);
    return { laneMargin + P * (float) before, rulerHeight, P * (float) bars, H };
}

//==============================================================================
void ProgressionView::applyEdit (const std::function<void (theory::Progression&)>& edit)
{
    auto copy = chainCopy();
    const int countBefore = copy.count;
    // Runs between the two lock scopes, so an edit may allocate or take its time without holding
    // up others that wait for the chain.
    edit (copy);
    {
        const juce::SpinLock::ScopedLockType lock (processor.progressionLock);
        processor.progression = copy;
    }
    // Mask bits are positions. Once the count has changed they would point at other slots, so
    // callers that want a group selected afterwards set the mask after this call.
    if (copy.count != countBefore)
        processor.selectedSlotsMask = 0;
    if (processor.selectedSlot >= copy.count)
        processor.selectedSlot = copy.count - 1;
    repaint();
}

juce::Array<int> ProgressionView::selectedIndices()
{
    const int count = chainCopy().count;
    juce::Array<int> result;
    // The result is in ascending order; deleteSelected walks it backwards and the duplicate choice
    // takes its last entry as the group's end.
    for (int i = 0; i < count; ++i)
        if (i == processor.selectedSlot || (processor.selectedSlotsMask & bit (i)) != 0)
            result.add (i);
    return result;
}

void ProgressionView::deleteSelected()
{
    const auto selected = selectedIndices();
    if (selected.isEmpty())
        return;
    applyEdit ([&selected] (theory::Progression& chain)
               {
                   // From the highest index down, so that a removal does not shift the ones still
                   // to come: with 1 and 3 selected, slot 3 goes first and slot 1 is still slot 1.
                   for (int k = selected.size() - 1; k >= 0; --k)
                       removeSlot (chain, selected[k]); });
    const int count = chainCopy().count;
    processor.selectedSlotsMask = 0;
    // The slot that moved up into the first gap becomes current, or else the new last slot:
    // removing 3 and 4 of five leaves a count of 3 and selects 2.
    processor.selectedSlot = count == 0 ? -1 : juce::jmin (count - 1, selected[0]);
    repaint();
}

//==============================================================================
int ProgressionView::edgeSlotAt (juce::Point<float> p, const theory::Progression& chain) const
{
    // Searched from the end, so where short slots put several edges within reach the later one
    // wins. The reach extends 6 px to both sides, so it also takes in the start of the next slot.
    for (int i = chain.count - 1; i >= 0; --i)
    {
        const auto r = slotBounds (i, chain);
        if (std::abs (r.getRight() - p.x) <= edgeGrab && p.y >= r.getY() && p.y <= r.getBottom())
            return i;
    }
    return -1;
}

int ProgressionView::slotAt (juce::Point<float> p, const theory::Progression& chain) const
{
    // A rectangle contains its left edge but not its right, so a point on a shared border belongs
    // to the later slot.
    for (int i = 0; i < chain.count; ++i)
        if (slotBounds (i, chain).contains (p))
            return i;
    return -1;
}

void ProgressionView::mouseMove (const juce::MouseEvent& e)
{
    const int hover = edgeSlotAt (e.position, chainCopy());
    setMouseCursor (hover >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    if (hover != edgeHoverSlot)
    {
        edgeHoverSlot = hover;
        repaint();
    }
}

void ProgressionView::mouseExit (const juce::MouseEvent&)
{
    // The pointer may leave the view during a stretch; the grip stays lit and the cursor keeps its
    // shape until the button is released.
    if (lengthDragSlot >= 0)
        return;
    edgeHoverSlot = -1;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void ProgressionView::toggleSlot (int i)
{
    juce::uint32 mask = processor.selectedSlotsMask;
    // The current slot need not be in the mask, so it is folded in first; otherwise a Ctrl click
    // on a second card would drop the first. With 1 current and a click on 3, the mask goes 0010,
    // then 1010.
    if (processor.selectedSlot >= 0)
        mask |= bit (processor.selectedSlot);
    mask ^= bit (i);
    processor.selectedSlotsMask = mask;
    // When the click deselected slot i, the lowest slot left in the mask becomes current, or -1 if
    // none is left.
    processor.selectedSlot = (mask & bit (i)) != 0 ? i : lowestBit (mask, chainCopy().count);
    repaint();
}

bool ProgressionView::pressCardButton (const theory::Progression& chain, juce::Point<float> p)
{
    // Only the current card of a single selection has buttons; a press counts where one is drawn.
    const int current = processor.selectedSlot;
    if (current < 0 || current >= chain.count || processor.selectedSlotsMask != 0)
        return false;
    const auto card = cardOf (slotBounds (current, chain));
    const auto deleteButton = juce::Rectangle<float> (card.getRight() - deleteButtonRight, card.getY() + buttonTop, buttonSize, buttonSize);
    const auto menuButton = juce::Rectangle<float> (card.getRight() - menuButtonRight, card.getY() + buttonTop, buttonSize, buttonSize);
    if (card.getWidth() > deleteButtonMinCard && deleteButton.contains (p))
    {
        deleteSelected();
        return true;
    }
    if (card.getWidth() > menuButtonMinCard && menuButton.contains (p))
    {
        showSlotMenu (current);
        return true;
    }
    return false;
}

bool ProgressionView::pressEdge (const theory::Progression& chain, juce::Point<float> p)
{
    const int edge = edgeSlotAt (p, chain);
    if (edge < 0)
        return false;
    // The scale is held still while the slot is stretched, so the edge stays under the pointer.
    if (lengthDragSlot < 0)
    {
        frozenPixelsPerBar = pixelsPerBar (chain);
        frozenBarCount = shownBarCount (chain);
    }
    // Set after the two values above are taken: from here on pixelsPerBar and shownBarCount answer
    // with the frozen ones.
    lengthDragSlot = edge;
    processor.selectedSlotsMask = 0;
    processor.selectedSlot = edge;
    repaint();
    return true;
}

void ProgressionView::pressSlot (const theory::Progression& chain, int i, bool popup, bool extend)
{
    const bool selected = i == processor.selectedSlot || (processor.selectedSlotsMask & bit (i)) != 0;
    const int selectedCount = selected ? selectedIndices().size() : 0;
    // A right click inside a group opens the group's menu; on a slot outside it the group is
    // dropped and that slot's own menu opens.
    if (popup && selectedCount > 1)
    {
        showGroupMenu();
        return;
    }
    if (popup)
    {
        processor.selectedSlotsMask = 0;
        processor.selectedSlot = i;
        repaint();
        showSlotMenu (i);
        return;
    }
    if (extend)
    {
        toggleSlot (i);
        return;
    }
    // A plain press on a slot of a multi-selection keeps the group, so it can be dragged whole.
    if (selectedCount <= 1)
        processor.selectedSlotsMask = 0;
    processor.selectedSlot = i;
    repaint();
    processor.pushAudition (chain.slots[(size_t) i]);
    // Arms mouseDrag to start moving the slot. Right clicks and extending clicks have returned
    // above, so they do not arm it.
    pressedSlot = i;
}

void ProgressionView::mouseDown (const juce::MouseEvent& e)
{
    grabKeyboardFocus();
    const auto chain = chainCopy();
    const bool popup = popupClick (e);
    const bool extend = extendClick (e);
    const auto p = e.position;

    // Buttons come first, then edges, then the slot under the pointer. A right press skips the
    // first two, so near an edge it still opens the menu of the slot it hits.
    if (!popup && (pressCardButton (chain, p) || pressEdge (chain, p)))
        return;

    pressedSlot = -1;
    dragStarted = false;
    if (const int i = slotAt (p, chain); i >= 0)
    {
        pressSlot (chain, i, popup, extend);
        return;
    }

    if (!popup)
    {
        // With Shift or Ctrl the selection survives the press, and the band then adds slots to the
        // mask.
        if (!extend)
        {
            processor.selectedSlot = -1;
            processor.selectedSlotsMask = 0;
        }
        bandActive = true;
        bandStart = bandEnd = p;
    }
    repaint();
}

void ProgressionView::updateBandSelection (bool extend)
{
    const auto chain = chainCopy();
    const auto band = juce::Rectangle<float> (bandStart, bandEnd);
    // When extending, each move starts from the mask the previous one stored, so a group of two or
    // more stays selected even if the band shrinks again.
    juce::uint32 mask = extend ? processor.selectedSlotsMask.load() : 0u;
    for (int i = 0; i < chain.count; ++i)
        if (overlaps (slotBounds (i, chain), band))
            mask |= bit (i);
    processor.selectedSlot = lowestBit (mask, chain.count);
    // A single hit is held as the current slot with an empty mask, because the card's buttons are
    // drawn and pressed only while the mask is empty.
    processor.selectedSlotsMask = bitCount (mask) < 2 ? 0 : mask;
}

void ProgressionView::mouseDrag (const juce::MouseEvent& e)
{
    if (lengthDragSlot >= 0)
    {
        const auto chain = chainCopy();
        // If the chain has got shorter during the drag there may be nothing left to stretch, and a
        // lane without width would make the division below meaningless.
        if (lengthDragSlot >= chain.count || frozenPixelsPerBar <= 0.0f)
            return;
        // A step is one beat, 0.25 bar in a metre of four, and a quarter of that with Shift.
        double step = 1.0 / metre().beatsPerBar;
        if (e.mods.isShiftDown())
            step /= 4.0;
        const double left = slotBounds (lengthDragSlot, chain).getX();
        // With 100 px per bar and the slot starting at x = 8, a pointer at 190 gives 1.82 bars,
        // 7.28 steps of 0.25, rounded to 7 steps or 1.75 bars.
        double length = std::round ((e.position.x - left) / frozenPixelsPerBar / step) * step;
        // One step is the shortest length, so a drag past the slot's left side cannot make it
        // empty or negative.
        length = juce::jlimit (step, maximumSlotBars, length);
        // Movements that round to the length already stored skip the edit, its lock and the
        // repaint.
        if (std::abs (length - chain.slots[(size_t) lengthDragSlot].bars) > 1e-9)
        {
            const int slot = lengthDragSlot;
            applyEdit ([slot, length] (theory::Progression& c)
                       {
                           if (slot < c.count)
                               c.slots[(size_t) slot].bars = length; });
        }
        return;
    }
    if (bandActive)
    {
        bandEnd = e.position;
        updateBandSelection (extendClick (e));
        repaint();
        return;
    }
    if (pressedSlot >= 0 && !dragStarted && juce::roundToInt (e.getDistanceFromDragStart()) > slotDragThreshold)
    {
        dragStarted = true;
        startSlotDrag();
    }
}

void ProgressionView::mouseUp (const juce::MouseEvent& e)
{
    if (bandActive)
    {
        bandActive = false;
        repaint();
    }
    if (lengthDragSlot >= 0)
    {
        // Cleared before mouseMove, so the hovered edge is looked up at the lane's live scale
        // again rather than the frozen one.
        lengthDragSlot = -1;
        mouseMove (e);
        repaint();
    }
}

bool ProgressionView::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    // With a modifier held the key is left for others to handle: the method then returns false.
    if ((code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey) && !(mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown()))
    {
        deleteSelected();
        return true;
    }
    if (mods.isCommandDown() && (code == 'A' || code == 'a'))
    {
        const int count = chainCopy().count;
        // All bits below the count, without shifting by 32.
        processor.selectedSlotsMask = count >= 32 ? 0xffffffffu : (bit (count) - 1u);
        processor.selectedSlot = count > 0 ? 0 : -1;
        repaint();
        return true;
    }
    if (code == juce::KeyPress::escapeKey && !(mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()))
    {
        processor.selectedSlot = -1;
        processor.selectedSlotsMask = 0;
        repaint();
        return true;
    }
    return false;
}

//==============================================================================
DropPlace ProgressionView::dropPlaceAt (float x)
{
    const auto chain = chainCopy();
    juce::Array<juce::Range<float>> spans;
    for (int i = 0; i < chain.count; ++i)
    {
        const auto r = slotBounds (i, chain);
        spans.add ({ r.getX(), r.getRight() });
    }
    // The qualifier is needed: without it the member of the same name would hide the free
    // function, which does the choosing from the spans.
    return chords::dropPlaceAt (x, spans);
}

juce::String ProgressionView::slotDragDescription (juce::Rectangle<float>* imageArea)
{
    const auto chain = chainCopy();
    const auto selected = selectedIndices();
    juce::Rectangle<float> area;
    juce::String description;
    // The whole group travels only when the pressed slot is part of it; otherwise the pressed slot
    // goes alone.
    if (selected.size() > 1 && selected.contains (pressedSlot))
    {
        description = groupDragDescription (selected);
        for (const int i : selected)
        {
            const auto r = slotBounds (i, chain);
            // The first usable slot replaces the empty area instead of being joined to it, since a
            // union would take in the empty rectangle's corner at 0, 0.
            if (r.getWidth() > 0 && r.getHeight() > 0)
                area = area.isEmpty() ? r : area.getUnion (r);
        }
    }
    else
    {
        description = juce::String (slotDragPrefix) + juce::String (pressedSlot);
        area = slotBounds (pressedSlot, chain);
    }
    if (imageArea != nullptr)
        *imageArea = area;
    return description;
}

void ProgressionView::startSlotDrag()
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;
    juce::Rectangle<float> area;
    const auto description = slotDragDescription (&area);
    // The picture is cut to the view's own bounds; if nothing is left, the drag starts with an
    // empty image.
    const auto bounds = area.toNearestInt().getIntersection (getLocalBounds());
    juce::ScaledImage image;
    if (!bounds.isEmpty())
        image = juce::ScaledImage (createComponentSnapshot (bounds), 1.0);
    container->startDragging (description, this, image, false);
}

bool ProgressionView::isInterestedInDragSource (const SourceDetails& details)
{
    return isChainDragDescription (details.description.toString());
}

void ProgressionView::itemDragMove (const SourceDetails& details)
{
    dragHovering = true;
    const auto place = dropPlaceAt ((float) details.localPosition.x);
    if (place.index != dropIndex || place.onSlot != dropOnSlot)
    {
        dropIndex = place.index;
        dropOnSlot = place.onSlot;
        repaint();
    }
}

void ProgressionView::itemDragExit (const SourceDetails&)
{
    dragHovering = false;
    dropIndex = -1;
    dropOnSlot = false;
    repaint();
}

void ProgressionView::itemDropped (const SourceDetails& details)
{
    dropDescription (details.description.toString(), (float) details.localPosition.x);
}

void ProgressionView::dropDescription (const juce::String& description, float x)
{
    // Worked out on the chain as the user saw it, before an edit shifts the slots.
    const auto place = dropPlaceAt (x);
    dragHovering = false;
    dropIndex = -1;
    dropOnSlot = false;

    // Used after the edits, so the clamp goes by the new count; -1 stays possible for an empty
    // chain.
    auto limitSelection = [this] (int wanted)
    { processor.selectedSlot = juce::jlimit (-1, chainCopy().count - 1, wanted); };

    if (description.startsWith (groupDragPrefix))
    {
        const auto mask = readDraggedMask (description);
        GroupMove moved;
        applyEdit ([&] (theory::Progression& chain)
                   { moved = moveGroup (chain, mask, place.index); });
        if (moved.moved > 0)
        {
            juce::uint32 newMask = 0;
            // The moved slots lie side by side from first: two moved to 3 set bits 3 and 4. The
            // mask is stored after applyEdit, which may reset it.
            for (int k = 0; k < moved.moved; ++k)
                newMask |= bit (moved.first + k);
            processor.selectedSlotsMask = newMask;
            limitSelection (moved.first);
        }
    }
    else if (description.startsWith (chordDragPrefix))
    {
        const auto slot = readDroppedChord (description);
        applyEdit ([&] (theory::Progression& chain)
                   { dropChord (chain, place, slot); });
        processor.selectedSlotsMask = 0;
        limitSelection (place.index);
    }
    else if (description.startsWith (slotDragPrefix))
    {
        const int s = readDraggedSlot (description);
        if (!place.onSlot)
        {
            applyEdit ([&] (theory::Progression& chain)
                       { moveSlot (chain, s, place.index); });
            // The gap was counted with the slot still in place: slot 1 dropped at gap 4 ends up at
            // 3, the same place moveSlot works out.
            limitSelection (s < place.index ? place.index - 1 : place.index);
        }
        else
        {
            if (s != place.index)
                applyEdit ([&] (theory::Progression& chain)
                           { swapSlots (chain, s, place.index); });
            limitSelection (place.index);
        }
    }
    grabKeyboardFocus();
    repaint();
}

//==============================================================================
void ProgressionView::showMenu (const MenuModel& model, std::function<void (int)> chosen)
{
    lastShownMenu = model;
    presentMenu (toPopupMenu (model),
                 [safe = juce::WeakReference<ProgressionView> (this), chosen = std::move (chosen)] (int r)
                 {
                     // The menu is answered later, when the view may be gone, hence the weak
                     // reference; 0 means that the menu was closed without a choice.
                     if (r != 0 && safe != nullptr)
                         chosen (r);
                 });
}

void ProgressionView::presentMenu (const juce::PopupMenu& built, std::function<void (int)> chosen)
{
    auto menu = built;
    menu.setLookAndFeel (&getLookAndFeel());
    const auto at = localPointToGlobal (getMouseXYRelative());
    // The screen area has to come after the target component, which sets an area of its own; an
    // empty one at the pointer opens the menu there.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ at.x, at.y, 0, 0 }),
                        std::move (chosen));
}

SlotMenuContext ProgressionView::slotMenuContext (int slot)
{
    const auto home = homeKey (processor);
    return makeSlotMenuContext (chainCopy(), slot, home.key, home.mode, metre(), processor.param.voiceLead->load() > 0.5f,
                                onModulate != nullptr);
}

GroupMenuContext ProgressionView::groupMenuContext()
{
    return { selectedIndices(), metre() };
}

void ProgressionView::showSlotMenu (int slot)
{
    const auto context = slotMenuContext (slot);
    if (slot < 0 || slot >= context.chain.count)
        return;
    // The context is captured by value, as the callback runs after this method has returned;
    // applySlotMenu compares it with the chain found then.
    showMenu (slotMenu (context), [this, context] (int r)
              { applySlotMenu (context, r); });
}

void ProgressionView::showGroupMenu()
{
    const auto context = groupMenuContext();
    if (context.selected.size() < 2)
        return;
    const auto chain = chainCopy();
    showMenu (groupMenu (context), [this, context, chain] (int r)
              { applyGroupMenu (context, chain, r); });
}

bool ProgressionView::applySlotMenu (const SlotMenuContext& context, int id)
{
    // Handled before the check of the chain because it edits nothing here; the result tells
    // whether a handler took it.
    if (id == modulateId)
    {
        if (onModulate != nullptr)
            onModulate (context.slot);
        return onModulate != nullptr;
    }
    // The menu's slot index and keys belong to the chain and the home key it was opened on; on
    // another chain they would edit whatever slot now has that index, and under another home key
    // its key changes would be worked out from the old one.
    const auto home = homeKey (processor);
    if (!sameChain (chainCopy(), context.chain) || home.key != context.homeKey || home.mode != context.homeMode)
        return false;
    SlotEditResult result;
    applyEdit ([&] (theory::Progression& chain)
               { result = applySlotMenuChoice (chain, context, id); });
    const auto chain = chainCopy();
    // Follows the edit, whose own adjustment of the selection it overrides, and is clamped to the
    // count of the chain as it now stands.
    processor.selectedSlot = juce::jlimit (-1, chain.count - 1, result.selectedSlot);
    if (result.heard && context.slot < chain.count)
        processor.pushAudition (chain.slots[(size_t) context.slot]);
    repaint();
    return true;
}

bool ProgressionView::applyGroupMenu (const GroupMenuContext& context, const theory::Progression& chainAtOpening, int id)
{
    // Touches the selection alone, so it is allowed even when the chain has changed since the menu
    // opened.
    if (id == clearSelectionId)
    {
        processor.selectedSlot = -1;
        processor.selectedSlotsMask = 0;
        repaint();
        return true;
    }
    if (!sameChain (chainCopy(), chainAtOpening))
        return false;
    if (id == deleteId)
    {
        deleteSelected();
        return true;
    }
    const int mode = homeKey (processor).mode;
    if (id == duplicateId)
    {
        int copies = 0;
        applyEdit ([&] (theory::Progression& chain)
                   { copies = applyGroupMenuChoice (chain, context, id, mode); });
        if (copies >= 1)
        {
            // The copies follow the last selected slot: with 1 and 2 selected, b is 2 and two
            // copies get bits 3 and 4. The selection moves to them.
            const int b = context.selected.getLast();
            juce::uint32 mask = 0;
            for (int k = 1; k <= copies; ++k)
                mask |= bit (b + k);
            processor.selectedSlotsMask = mask;
            processor.selectedSlot = b + 1;
        }
        repaint();
        return true;
    }
    // Kept aside because applyEdit clears the mask when the count changes; the group stays
    // selected for the next choice.
    const int selected = processor.selectedSlot;
    const juce::uint32 mask = processor.selectedSlotsMask;
    applyEdit ([&] (theory::Progression& chain)
               { applyGroupMenuChoice (chain, context, id, mode); });
    processor.selectedSlot = selected;
    processor.selectedSlotsMask = mask;
    repaint();
    return true;
}

//==============================================================================
void ProgressionView::paintLane (juce::Graphics& g, const theory::Progression& chain, const Metre& m, juce::Colour ground) const
{
    using look::SkinColours;
    const float W = juce::jmax ((float) getWidth() - 2 * laneMargin, 0.0f);
    const float H = juce::jmax ((float) getHeight() - rulerHeight - bottomMargin, 0.0f);
    const float P = pixelsPerBar (chain);
    const float laneRight = laneMargin + W;
    // During a stretch the shown count is frozen while the chain can grow past it, so the larger
    // of the two decides.
    const int stripes = (int) std::ceil (juce::jmax (totalBars (chain), shownBarCount (chain)));

    // Lane and bar stripes.
    g.setColour (SkinColours.inset);
    g.fillRoundedRectangle (laneMargin, rulerHeight - 1, W, H + 2, cardCorner);
    for (int i = 0; i < stripes; ++i)
    {
        const float x = laneMargin + (float) i * P;
        g.setColour (stripeCoat (i));
        g.fillRect (x, rulerHeight, juce::jmin (P, laneRight - x), H);
    }

    // Ruler: bar lines and numbers, beat ticks, and half-beat lines where beats are wide.
    const float beat = P / (float) m.beatsPerBar;
    const auto barNumberColour = look::readableOn (ground, atAlpha (SkinColours.text, 0xcc));
    const auto barNumberFont = look::skinFont (11.5f, true);
    // With P at 0 the x below would never advance and the loop would not end.
    for (int bar = 0; P > 0; ++bar)
    {
        const float x = laneMargin + (float) bar * P;
        // Half a pixel of slack keeps the closing line at the lane's right edge from being lost to
        // rounding.
        if (x > laneRight + 0.5f)
            break;
        g.setColour (atAlpha (SkinColours.textDim, 0x8c));
        g.fillRect (x - 0.75f, 2.0f, 1.5f, H + 20);
        // The closing line ends the last bar and starts none, so it gets no number and no beat
        // ticks.
        if (bar >= stripes)
            continue;
        g.setColour (barNumberColour);
        g.setFont (barNumberFont);
        look::drawFittingText (g, juce::String (bar + 1), juce::Rectangle<float> (x + 5, 1, 30, 18), juce::Justification::centredLeft);
        for (int j = 1; j < m.beatsPerBar; ++j)
        {
            const float bx = x + (float) j * beat;
            if (bx > laneRight)
                break;
            g.setColour (atAlpha (SkinColours.textDim, 0x80));
            g.fillRect (bx - 0.5f, 12.0f, 1.0f, 6.0f);
            g.setColour (atAlpha (SkinColours.border, 0xe6));
            g.fillRect (bx - 0.5f, rulerHeight, 1.0f, H);
        }
        if (beat > 34.0f)
            for (int j = 0; j < m.beatsPerBar; ++j)
            {
                const float hx = x + ((float) j + 0.5f) * beat;
                if (hx > laneRight)
                    break;
                g.setColour (atAlpha (SkinColours.border, 0x59));
                g.fillRect (hx - 0.5f, rulerHeight, 1.0f, H);
            }
    }

    if (chain.count == 0)
    {
        g.setColour (readableOnStripes (ground, SkinColours.textDim));
        look::drawFittingText (g, translate ("Перетащи сюда аккорды (или дважды кликни по аккорду)"),
                               juce::Rectangle<float> (laneMargin, rulerHeight, W, H).toNearestInt(), juce::Justification::centred,
                               look::skinFont (14.0f, false));
    }
}

void ProgressionView::paintMarkers (juce::Graphics& g, const theory::Progression& chain) const
{
    using look::SkinColours;
    const float H = juce::jmax ((float) getHeight() - rulerHeight - bottomMargin, 0.0f);
    const float P = pixelsPerBar (chain);

    // The chain's end.
    if (chain.count > 0)
    {
        const float ex = laneMargin + (float) totalBars (chain) * P;
        juce::Path marker;
        marker.addTriangle (ex - 6, 2, ex, 2, ex, 10);
        g.setColour (SkinColours.highlight);
        g.fillPath (marker);
        g.fillRect (ex - 1, 2.0f, 2.0f, H + 20);
    }

    // Where a dragged chord would be inserted.
    if (dragHovering && !dropOnSlot && dropIndex >= 0)
    {
        // The marker stands at the left edge of the slot it would push along, after the last slot
        // at the chain's end, or at the lane's start when the chain is empty.
        float x = laneMargin;
        if (dropIndex < chain.count)
            x = slotBounds (dropIndex, chain).getX();
        else if (chain.count > 0)
            x = slotBounds (chain.count - 1, chain).getRight();
        g.setColour (SkinColours.highlight);
        g.fillRect (x - 1.5f, 18.0f, 3.0f, H + 8);
    }

    if (bandActive)
    {
        const auto band = juce::Rectangle<float> (bandStart, bandEnd);
        g.setColour (atAlpha (SkinColours.accent, 0x1f));
        g.fillRect (band);
        g.setColour (atAlpha (SkinColours.accent, 0xcc));
        g.drawRect (band, 1.0f);
    }

    // The position lies inside the chain that plays; after an edit that shortened the chain it can
    // lie past this copy's end until the next audio block, and then the head waits for that block.
    const double playPosition = processor.loopBarPosition.load();
    // A negative position hides the head. The 1e-6 keeps it visible when the sum of lengths comes
    // out a hair below the position at the chain's end.
    if (playPosition >= 0 && chain.count > 0 && playPosition <= totalBars (chain) + 1e-6)
    {
        const float px = laneMargin + (float) playPosition * P;
        juce::Path head;
        head.addTriangle (px - 5, 2, px + 5, 2, px, 9);
        g.setColour (SkinColours.accent);
        g.fillPath (head);
        g.fillRect (px - 1, 2.0f, 2.0f, H + 20);
    }
}

void ProgressionView::paint (juce::Graphics& g)
{
    // One copy serves the whole pass, so lane, cards and markers agree even if the chain changes
    // meanwhile. Markers come last so that they lie over the cards.
    const auto chain = chainCopy();
    const auto m = metre();
    const auto ground = look::groundOf (*this);
    paintLane (g, chain, m, ground);

    CardContext context;
    const auto home = homeKey (processor);
    context.key = home.key;
    context.mode = home.mode;
    context.playing = soundingSlot (processor);
    context.voiceLead = processor.param.voiceLead->load() > 0.5f;
    context.metre = m;
    context.pixelsPerBar = pixelsPerBar (chain);
    context.ground = ground;
    for (int i = 0; i < chain.count; ++i)
        paintCard (g, chain, i, context);

    paintMarkers (g, chain);
}

void ProgressionView::paintCardFace (juce::Graphics& g, const theory::Slot& slot, juce::Rectangle<float> card, juce::Colour colour,
                                     bool isPlaying, const CardContext& context) const
{
    using look::SkinColours;
    if (slot.rest)
    {
        g.setColour (restCoat (isPlaying));
        g.fillRoundedRectangle (card, cardCorner);
        juce::Path outline, dashed;
        outline.addRoundedRectangle (card.getX() + 1.5f, card.getY() + 1.5f, juce::jmax (card.getWidth() - 3, 0.0f),
                                     juce::jmax (card.getHeight() - 3, 0.0f), cardCorner);
        const float dashes[] = { 5.0f, 4.0f };
        // createDashedStroke yields the outline of the dashes as a shape, which is why it is
        // filled rather than stroked.
        juce::PathStrokeType (1.2f).createDashedStroke (dashed, outline, dashes, 2);
        g.setColour (atAlpha (SkinColours.textDim, 0xcc));
        g.fillPath (dashed);
    }
    else
    {
        // These coats and their order are repeated in paintCard, where the text colours are worked
        // out; a change here has to be made there too, or the contrast is computed for another
        // background.
        g.setColour (SkinColours.cardHover);
        g.fillRoundedRectangle (card, cardCorner);
        g.setColour (tintCoat (colour, isPlaying));
        g.fillRoundedRectangle (card, cardCorner);
        g.setColour (colour);
        g.fillRoundedRectangle (card.withHeight (4.0f), 2.0f);
    }

    // Faint beat lines across the card.
    juce::Graphics::ScopedSaveState state (g);
    // The clip keeps the lines on this card; the saved state lifts it again when the method ends.
    g.reduceClipRegion (card.toNearestInt());
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x1a));
    const float beat = context.pixelsPerBar / (float) context.metre.beatsPerBar;
    for (int k = 0; beat > 0; ++k)
    {
        // Counted from the lane's start, not the card's, so the lines meet the ruler's ticks even
        // when a slot begins off the beat.
        const float pos = laneMargin + (float) k * beat;
        if (pos >= card.getRight() - 1)
            break;
        if (pos > card.getX() + 1)
            g.fillRect (pos - 0.5f, card.getY() + 4, 1.0f, card.getHeight() - 4);
    }
}

void ProgressionView::paintCardTexts (juce::Graphics& g, const theory::Slot& slot, const theory::Chord& chord, theory::KeyInEffect inKey,
                                      juce::Rectangle<float> card, const CardFaces& faces, const CardContext& context) const
{
    using look::SkinColours;
    // A text keeps its colour where it stands out from the face, and gives way by the least where not.
    auto readable = [&faces] (juce::Colour text)
    { return look::readableOn (faces[1], look::readableOn (faces[0], text)); };
    // The chord's name, as large as the card allows.
    const auto text = slot.rest ? translate ("пауза") : theory::chordSymbol (chord, inKey.key, inKey.mode);
    // Grows with the card from 10 up to 20, or up to 15 for a rest: a chord card 72 wide gives 72
    // / 4.5 = 16, and 90 or more gives the full 20.
    const float size = juce::jmax (10.0f, juce::jmin (card.getWidth() / 4.5f, slot.rest ? 15.0f : 20.0f));
    const juce::Rectangle<int> box (juce::roundToInt (card.getX()) + 4, juce::roundToInt (card.getY()), juce::jmax (juce::roundToInt (card.getWidth()) - 8, 0),
                                    juce::jmax (juce::roundToInt (0.58f * card.getHeight()), 0));
    g.setColour (readable (slot.rest ? SkinColours.textDim : SkinColours.text));
    look::drawFittingText (g, text, box, juce::Justification::centredBottom, look::skinFont (size, !slot.rest), 1, 0.6f);

    // Below it the degree label and, where there is room, the length.
    juce::String sub;
    if (!slot.rest)
    {
        sub = slot.chromatic ? chromaticNumeral (chord, slot.rootSemi) : chordDisplayName (chord, slot.degree);
        if (slot.inversion > 0 && !context.voiceLead)
            sub << "/" << slot.inversion;
    }
    // Narrow chord cards leave the length out, but a rest has no degree label to show and gets its
    // length at any width.
    if (card.getWidth() > 64.0f || slot.rest)
    {
        if (sub.isNotEmpty())
            sub << juce::String::fromUTF8 (" · ");
        sub << lengthText (slot.bars, context.metre.beatsPerBar);
    }
    const auto subBox = juce::Rectangle<float> (card.getX(), card.getY() + 0.6f * card.getHeight(), card.getWidth(), 0.4f * card.getHeight());
    g.setColour (readable (atAlpha (SkinColours.text, 0x99)));
    look::drawFittingText (g, sub, subBox.toNearestInt(), juce::Justification::centredTop, look::skinFont (11.0f, false));

    // A key change starts here: a badge with the new key and a bar at the card's left edge.
    if (slot.keyTo >= 0)
    {
        const auto label = juce::String::fromUTF8 ("→ ") + keyDisplayName (inKey.key, inKey.mode);
        const auto font = look::skinFont (11.0f, true);
        const float badgeWidth = juce::jmin (look::textWidth (font, label) + 10.0f, card.getWidth() - 6.0f);
        g.setColour (SkinColours.accent);
        // On a card of 6 px or less the width is zero or negative and the badge is left out, but
        // the bar at the edge still marks the key change.
        if (badgeWidth > 0)
            g.fillRoundedRectangle (card.getX() + 3, card.getY() + 7, badgeWidth, 16.0f, 4.0f);
        g.fillRect (card.getX(), card.getY(), 2.5f, card.getHeight());
        // The badge's text gives way to the skin's text colour where the accent leaves it unreadable.
        const auto badge = faces[0].overlaidWith (SkinColours.accent);
        g.setColour (look::readableOn (badge, SkinColours.onAccent, look::skinTextFor (badge)));
        look::drawFittingText (g, label,
                               { juce::roundToInt (card.getX() + 3) + 4, juce::roundToInt (card.getY() + 7), juce::jmax (juce::roundToInt (badgeWidth) - 8, 0), 16 },
                               juce::Justification::centredLeft, font, 1, 0.7f);
    }
}

void ProgressionView::paintCardButtons (juce::Graphics& g, int i, juce::Rectangle<float> card) const
{
    using look::SkinColours;
    // The grip on the right edge, lit while the edge is hovered or dragged.
    const bool gripActive = i == edgeHoverSlot || i == lengthDragSlot;
    if (gripActive || i == processor.selectedSlot)
    {
        g.setColour (gripActive ? SkinColours.accent : atAlpha (SkinColours.text, 0x73));
        const float gx = card.getRight() - 6, gy = card.getY() + card.getHeight() / 2;
        g.fillRoundedRectangle (gx - 3, gy - 9, 2, 18, 1);
        g.fillRoundedRectangle (gx + 1, gy - 9, 2, 18, 1);
    }

    // The same conditions as in pressCardButton, so that what is drawn can be pressed; a stretch
    // hides the buttons as well.
    if (i != processor.selectedSlot || processor.selectedSlotsMask != 0 || card.getWidth() <= deleteButtonMinCard || lengthDragSlot >= 0)
        return;
    const auto square = juce::Rectangle<float> (card.getRight() - deleteButtonRight, card.getY() + buttonTop, buttonSize, buttonSize);
    g.setColour (atAlpha (SkinColours.inset, 0xa6));
    g.fillEllipse (square);
    g.setColour (SkinColours.text);
    g.drawLine (square.getX() + 5, square.getY() + 5, square.getX() + 11, square.getY() + 11, 1.6f);
    g.drawLine (square.getX() + 11, square.getY() + 5, square.getX() + 5, square.getY() + 11, 1.6f);
    if (card.getWidth() > menuButtonMinCard)
    {
        const auto dots = juce::Rectangle<float> (card.getRight() - menuButtonRight, card.getY() + buttonTop, buttonSize, buttonSize);
        g.setColour (atAlpha (SkinColours.inset, 0xa6));
        g.fillEllipse (dots);
        g.setColour (SkinColours.text);
        for (const float dx : { -3.6f, 0.0f, 3.6f })
            g.fillEllipse (dots.getX() + 8 + dx - 1.1f, dots.getY() + 8 - 1.1f, 2.2f, 2.2f);
    }
}

void ProgressionView::paintCard (juce::Graphics& g, const theory::Progression& chain, int i, const CardContext& context) const
{
    using look::SkinColours;
    const auto& slot = chain.slots[(size_t) i];
    const auto card = cardOf (slotBounds (i, chain));
    const auto inKey = keyInEffect (chain, i, context.key, context.mode);
    const auto chord = theory::slotChord (chain, i, context.key, context.mode);
    // Clamped, as it indexes the skin's colours. Rests get a colour too, which their face does not
    // use.
    const auto colour = look::currentSkin.partColours[(size_t) juce::jlimit (0, 3, chordCategory (chord))];
    const bool selected = i == processor.selectedSlot || (processor.selectedSlotsMask & bit (i)) != 0;

    const bool isPlaying = i == context.playing;
    paintCardFace (g, slot, card, colour, isPlaying, context);

    const auto outline = juce::Rectangle<float> (card.getX() + 1, card.getY() + 1, juce::jmax (card.getWidth() - 2, 0.0f),
                                                 juce::jmax (card.getHeight() - 2, 0.0f));
    // The drop target's outline wins over the selection's, so a selected card still shows that it
    // would take the drop.
    if (dragHovering && dropOnSlot && i == dropIndex)
    {
        g.setColour (SkinColours.highlight);
        g.drawRoundedRectangle (outline, cardCorner, 2.5f);
    }
    else if (selected)
    {
        g.setColour (SkinColours.accent);
        g.drawRoundedRectangle (outline, cardCorner, 2.0f);
    }

    // The face as paintCardFace lays it, over the stripe under the card or, where it spans a bar line,
    // over both kinds of stripe.
    const float bar = juce::jmax (1.0f, context.pixelsPerBar);
    // The divisor is at least 1, so a lane without width does not divide by zero. At 100 px per
    // bar a slot from bar 0.5 to 1.5 gives a card from 51.5 to 148.5 past the margin: first is 0
    // and last is 1.
    const int first = (int) std::floor ((card.getX() - laneMargin) / bar), last = (int) std::floor ((card.getRight() - laneMargin) / bar);
    CardFaces faces;
    for (size_t k = 0; k < faces.size(); ++k)
    {
        // A card across a bar line gets stripes 0 and 1, one of each kind; a card inside one bar
        // gets that bar's stripe in both entries.
        const auto stripe = laneStripe (context.ground, last > first ? (int) k : first);
        faces[k] = slot.rest ? stripe.overlaidWith (restCoat (isPlaying)) : stripe.overlaidWith (SkinColours.cardHover).overlaidWith (tintCoat (colour, isPlaying));
    }
    paintCardTexts (g, slot, chord, inKey, card, faces, context);
    paintCardButtons (g, i, card);
}

} // namespace chords
