#pragma once

// The modulation planner: an overlay card over the whole main panel that names the key in effect at
// a slot, offers target keys, lists the short routes there with their chords spelled in the target
// key, plays a route chord by chord and inserts one after the slot with the key change on its last
// chord. The chain is changed only through `onEdit`, which the owner runs with its edit protocol.

#include "core/Theory.h"
#include "ui/chain/ModulationRoutes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <vector>

class TonvexProcessor;

namespace chords
{

class ModulateView : public juce::Component, private juce::Timer
{
public:
    using Route = chords::Route;
    using RouteChord = chords::RouteChord;

    struct TargetSuggestion
    {
        juce::String label; // translated
        int32_t tonic = 0; // 0..11
        int32_t mode = 0; // 0..8
    };

    static constexpr int maxSuggestions = 9;
    static constexpr int maxRouteRows = 8;
    static constexpr int listenPeriodMs = 700;

    explicit ModulateView (TonvexProcessor& processor);
    ~ModulateView() override;

    // Runs a chain edit with the owner's edit protocol (copy under the lock, edit, write back, fix
    // the selection, repaint the chain). Without it nothing is inserted.
    std::function<void (const std::function<void (theory::Progression&)>&)> onEdit;
    // Told the index of the inserted target tonic chord, to make it the current slot.
    std::function<void (int)> onInserted;

    /** Shows the planner for a slot (clamped into the chain; -1 for an empty chain). A negative
        tonic presets no target (the dominant is chosen); a negative mode with a tonic stands for
        the source mode. */
    void open (int slot, int tonic, int mode);
    /** Chooses the target key and rebuilds the route rows. */
    void buildRoutes (int tonic, int mode);
    /** Shows, enables and places the row buttons. */
    void updateLayout();
    /** Plays route i chord by chord, one every 700 ms; out-of-range rows are ignored. */
    void listen (int i);
    /** Inserts route i after the slot and hides; ignored for an out-of-range row or without `onEdit`. */
    void insert (int i);
    /** Hides the planner and ends any listening. */
    void close();

    /** The source line of the card: "Из C (Мажор) · после аккорда G" (translated). */
    juce::String sourceLine() const;
    /** The line shown instead of the rows when the target is the source key; empty otherwise. */
    juce::String noRoutesText() const;
    /** The label of chord j of route i as its chip shows it, spelled in the target key. */
    juce::String chipLabel (int route, int chord) const;
    /** The pivot note of a common-chord route ("VI в C = II в G"); empty for other routes. */
    juce::String pivotText (int route) const;
    /** Width of the route-name column for the current card. */
    int nameColumnWidth() const noexcept;
    /** Width of the "or any key" label before the key boxes: 100 px, more where the language needs it. */
    int pickerLabelWidth() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    TonvexProcessor& processor;
    int32_t afterSlot = -1;
    int32_t fromTonic = 0, fromMode = 0;
    int32_t toTonic = 7, toMode = 0;
    std::vector<Route> routes;
    std::vector<TargetSuggestion> targets;
    std::array<juce::TextButton, maxSuggestions> targetButtons;
    juce::ComboBox tonicCombo, modeCombo;
    std::array<juce::TextButton, maxRouteRows> listenButtons, insertButtons;
    juce::ToggleButton halfBarToggle, carryToggle;
    juce::TextButton closeButton;
    juce::Rectangle<int> card;
    int32_t listenRoute = -1;
    int32_t listenStep = 0;
    int32_t pickerRowY = 0;
    int32_t routesTop = 0;

    void timerCallback() override;

private:
    void stopListening();

    JUCE_DECLARE_NON_COPYABLE (ModulateView)
};

} // namespace chords
