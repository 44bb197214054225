#pragma once

// The chain editor: the processor's chain as cards on a bar ruler, whose widths follow the slots'
// lengths. Selection (click, Shift or Ctrl click, rubber band, Ctrl+A), deleting, stretching a
// slot by its right edge, the slot and group menus, and drag and drop of chords and slots.
//
// The view owns no chain: it copies the processor's chain under `progressionLock` and changes it
// only through `applyEdit`. The selection lives in the processor (`selectedSlot`,
// `selectedSlotsMask`), so every view sees the same one. Message thread only.

#include "core/Theory.h"
#include "ui/chain/ChainDrops.h"
#include "ui/chain/ChainMenus.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class TonvexProcessor;

namespace chords
{
class ProgressionView : public juce::Component, public juce::DragAndDropTarget, public juce::SettableTooltipClient
{
public:
    explicit ProgressionView (TonvexProcessor& processor);
    ~ProgressionView() override;

    /** Asks the owner to start a modulation from a slot; the slot menu's modulate items call it. */
    std::function<void (int)> onModulate;

    /** The text the owner sets as this view's tooltip (translated). */
    static juce::String tooltipText();

    // juce::Component
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;

    /** A slot's rectangle in this view for a copy of the chain (the owner's timer repaints the
        old and new playing slot with it). */
    juce::Rectangle<float> slotBounds (int slot, const theory::Progression& chain) const;

    /** Pixels per bar and shown bar count for a copy of the chain (held still during a length drag). */
    float pixelsPerBar (const theory::Progression& chain) const;
    double shownBarCount (const theory::Progression& chain) const;

    /** The one way this view changes the chain: copy under the lock, edit the copy, publish it,
        clear the mask when the count changed, keep `selectedSlot` below the count, repaint. */
    void applyEdit (const std::function<void (theory::Progression&)>& edit);

    /** The selected slot indices in ascending order. */
    juce::Array<int> selectedIndices();

    /** Removes the selected slots (their key changes pass on to the next slot). */
    void deleteSelected();

    void showSlotMenu (int slot);
    void showGroupMenu();

    /** The metre of the processor's parameters. */
    Metre metre() const;

    /** Where a drop at x lands on the chain as it stands. */
    DropPlace dropPlaceAt (float x);

    /** The menus as they would open now (what showSlotMenu and showGroupMenu show). */
    SlotMenuContext slotMenuContext (int slot);
    GroupMenuContext groupMenuContext();

    /** Applies a choice of a menu opened with a context. A choice made while the chain (or, for
        the slot menu, the home key) changed under the menu is dropped. Returns whether it was
        applied. */
    bool applySlotMenu (const SlotMenuContext& context, int id);
    bool applyGroupMenu (const GroupMenuContext& context, const theory::Progression& chainAtOpening, int id);

    /** What a drag from the pressed slot carries: "slots:" for a slot of a multi-selection, else
        "slot:"; and the area of the view its image shows. */
    juce::String slotDragDescription (juce::Rectangle<float>* imageArea = nullptr);

    /** Applies a drop description at x as itemDropped does. */
    void dropDescription (const juce::String& description, float x);

    /** The last menu shown (kept for the window tests). */
    MenuModel lastShownMenu;

    // Press and drag state, read by tests.
    bool bandActive = false;
    juce::Point<float> bandStart, bandEnd;
    TonvexProcessor& processor;
    int dropIndex = -1;
    bool dropOnSlot = false;
    bool dragHovering = false;
    int pressedSlot = -1;
    bool dragStarted = false;
    int lengthDragSlot = -1;
    int edgeHoverSlot = -1;
    float frozenPixelsPerBar = 0.0f;
    double frozenBarCount = 0.0;

protected:
    /** Shows a built menu at the mouse, asynchronously; the chosen id (0 when dismissed) goes to
        the callback. */
    virtual void presentMenu (const juce::PopupMenu& menu, std::function<void (int)> chosen);

private:
    theory::Progression chainCopy() const;
    int edgeSlotAt (juce::Point<float> p, const theory::Progression& chain) const;
    int slotAt (juce::Point<float> p, const theory::Progression& chain) const;
    void toggleSlot (int slot);
    void updateBandSelection (bool extend);
    void startSlotDrag();
    void showMenu (const MenuModel& model, std::function<void (int)> chosen);

    // The steps of a press: a card's delete or menu button, a slot's right edge, a slot.
    bool pressCardButton (const theory::Progression& chain, juce::Point<float> p);
    bool pressEdge (const theory::Progression& chain, juce::Point<float> p);
    void pressSlot (const theory::Progression& chain, int i, bool popup, bool extend);

    // What every card of one paint shares.
    struct CardContext
    {
        int key = 0, mode = 0; // the home key
        int playing = -1;
        bool voiceLead = false;
        Metre metre;
        float pixelsPerBar = 0.0f;
        juce::Colour ground; // what lies under the view
    };
    // What a card's texts lie on: its face over the lane's darker and lighter stripes (the same
    // colour twice where the face is opaque).
    using CardFaces = std::array<juce::Colour, 2>;
    // The steps of a paint: the lane and ruler, the cards, then the end, drop, band and play markers.
    void paintLane (juce::Graphics&, const theory::Progression& chain, const Metre& metre, juce::Colour ground) const;
    void paintCard (juce::Graphics&, const theory::Progression& chain, int i, const CardContext&) const;
    void paintCardFace (juce::Graphics&, const theory::Slot& slot, juce::Rectangle<float> card, juce::Colour colour, bool isPlaying,
                        const CardContext&) const;
    void paintCardTexts (juce::Graphics&, const theory::Slot& slot, const theory::Chord& chord, theory::KeyInEffect inKey,
                         juce::Rectangle<float> card, const CardFaces& faces, const CardContext&) const;
    void paintCardButtons (juce::Graphics&, int i, juce::Rectangle<float> card) const;
    void paintMarkers (juce::Graphics&, const theory::Progression& chain) const;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ProgressionView)
    JUCE_DECLARE_NON_COPYABLE (ProgressionView)
};
} // namespace chords
