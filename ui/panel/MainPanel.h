#pragma once

#include "core/Theory.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/panel/SectionButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

class TonvexProcessor;

namespace panel
{
// The editor's one content component: a fixed logical layout 1680 wide and panelHeight high that the
// editor scales. It owns every control, view and overlay by value, builds them in declaration order
// and is rebuilt whole when the language or the skin changes, so whatever must survive a rebuild
// lives in the processor or in the preferences. Members are public: the actions of the panel and the
// editor read and write them by name.
class MainPanel : public juce::Component, public juce::DragAndDropContainer, private juce::Timer
{
public:
    // A bare component whose whole painting is a function its owner supplies.
    class PaintedPanel : public juce::Component
    {
    public:
        ~PaintedPanel() override;
        std::function<void (juce::Graphics&, juce::Rectangle<int>)> paintFunction;
        void paint (juce::Graphics&) override;
    };

    explicit MainPanel (TonvexProcessor&);
    ~MainPanel() override;

    // Installed by the editor after construction; each is called only when set.
    std::function<void (int)> onLanguage; // a language 0..7 was chosen
    std::function<void (float)> onScale; // a window scale was chosen, 0 = fit to the screen
    std::function<void()> onRefit; // panelHeight changed

    bool advanced = false;
    int folded = 0; // folded card bits: 1 sound, 2 drums, 4 melody, 8 keyboard
    int panelHeight = 860;

    TonvexProcessor& processor;
    look::TNLookAndFeel lookAndFeel;

    juce::TextButton languageButton;

    PaintedPanel sideChainPanel;
    juce::String analysisBusyName; // the file whose chords are being found, empty when none

    const bool standalone;

    std::unique_ptr<juce::FileChooser> fileChooser; // the open file dialog, if any
    bool recordStopPending = false; // a stopped take still waits to be offered for saving

    std::function<void (int)> onSkin; // a skin 0..12 was chosen
    std::function<void (int, juce::Rectangle<int>)> onEditColour; // a custom colour role and its row on screen

    std::array<SectionButton, 3> sectionButtons;

    int tickCount = 0;

    juce::TooltipWindow tooltipWindow;

    // The cards, in panel coordinates (empty where a build has no such card).
    juce::Rectangle<int> headerArea, pageArea, chainArea, soundArea, drumsArea, melodyArea, keyboardArea;

    // Runs an edit on a copy of the chain and publishes the result, holding the chain's lock only
    // to copy; a changed length clears the multi-selection and the selection stays inside the chain.
    void editChain (const std::function<void (theory::Progression&)>& edit);
    // Appends a chosen chord to the chain (nothing when it is full) and selects it.
    void addSlot (const theory::Slot& slot);

    // The panel's logical height for a mode and a set of folded cards: 860 with the keyboard card
    // open, lower with it folded.
    static int panelHeightFor (bool standalone, bool advanced, int folded) noexcept;
    // Takes the height that `advanced` and `folded` call for, lays the panel out again and tells the
    // editor to refit its window.
    void applyPanelHeight();

    // Whether rebuilding this panel now would lose nothing: no dialog, editor or overlay holds work
    // that only this panel knows, no analysis is running and no stopped take waits for its save.
    bool isIdle() const;

    // The typeface the interface language needs as the default sans face ("" = the framework's own).
    static juce::String defaultTypefaceFor (int language);

    void paint (juce::Graphics&) override;
    void resized() override;

    // How often a waiting section blinks: on and off for this long each.
    static constexpr int waitingBlinkMs = 250;
    // Whether the section button k shows "waiting" at a moment, given the section that waits.
    static bool sectionWaitingShown (int section, int pendingSection, juce::uint32 milliseconds) noexcept;

private:
    void timerCallback() override;
    void showLanguageMenu();
    void updateSectionBlink();

    JUCE_DECLARE_WEAK_REFERENCEABLE (MainPanel)
    JUCE_DECLARE_NON_COPYABLE (MainPanel)
};
} // namespace panel
