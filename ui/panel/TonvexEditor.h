#pragma once

#include "ui/panel/EditorScale.h"
#include "ui/panel/MainPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

class TonvexProcessor;

namespace panel
{
// The window content of a processor: it owns one MainPanel and replaces it whole when the language or
// the skin changes, shows it through one scale transform of its fixed logical layout, remembers the
// scale per deliverable and keeps itself on its screen.
class TonvexEditor : public juce::AudioProcessorEditor
{
public:
    explicit TonvexEditor (TonvexProcessor&);
    ~TonvexEditor() override;

    void paint (juce::Graphics&) override;
    // While an overlay dims the panel, the window around the panel is dimmed alike.
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    // Builds a new panel in the processor's language (the old one goes first) and wires it.
    void rebuild();

    // Applies a chosen scale; 0 or less fits the screen.
    void setScale (float scale);
    // The largest scale at which the editor fits its display, 0.5..1.3 (1.0 without any display).
    float fitScale() const;
    // Resizes after a change of the panel's height or of full screen.
    void refitWindow();

    // Opens the selector of one custom colour beside an area given in screen coordinates.
    void editCustomColour (int role, juce::Rectangle<int> screenArea);

    // What the posted callbacks of the panel run.
    void switchLanguage (int language);
    void switchSkin (int skinIndex);

    // 1680 × this is the editor's logical size.
    int logicalHeightNow() const noexcept;
    bool isStandalone() const noexcept { return standalone; }
    bool isInFullScreen() const;

    MainPanel* getPanel() const noexcept { return panel.get(); }

    // Makes, once per process and only where a display is, what the first window would otherwise make
    // while the user waits for it: the framework's desktop (which, without a desktop settings
    // service, asks a child process for the theme), its default look-and-feel and the saved skin's
    // typefaces in a language. The processor calls it when the message thread is next idle; it does
    // nothing once a window exists. Message thread only. Returns whether it made anything.
    static bool prepareFirstEditor (int language);

    // Every constructed editor of the process that is not yet destroyed, oldest first.
    static const std::vector<TonvexEditor*>& liveEditors();

    // Where the displays come from; tests put invented ones in place of the desktop's.
    using DisplaySource = std::function<std::vector<DisplayArea>()>;
    static void setDisplaySource (DisplaySource source);

    TonvexProcessor& processor;

private:
    static std::vector<TonvexEditor*>& editors();
    static std::vector<DisplayArea> currentDisplays();
    void applySizeLimits();
    void showMissingSamplesAlertOnce();

    std::unique_ptr<MainPanel> panel;
    bool initialised = false;
    int logicalHeight = 0;
    bool wasFullScreen = false;
    const bool standalone;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TonvexEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TonvexEditor)
};
} // namespace panel
