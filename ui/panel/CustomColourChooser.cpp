#include "ui/panel/CustomColourChooser.h"

#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"

namespace panel
{
namespace
{
constexpr int chooserWidth = 300;
constexpr int chooserHeight = 320;
constexpr int selectorEdgeGap = 4;

class CustomColourChooser : public juce::ColourSelector, private juce::ChangeListener, private juce::Timer
{
public:
    CustomColourChooser (int colourRole, juce::Colour start, std::function<void()> applied)
        : juce::ColourSelector (showColourAtTop | showSliders | showColourspace, selectorEdgeGap, selectorEdgeGap),
          role (colourRole),
          onApplied (std::move (applied))
    {
        applySkin();
        setCurrentColour (start.withAlpha ((juce::uint8) 0xff), juce::dontSendNotification);
        addChangeListener (this);
        setSize (chooserWidth, chooserHeight);
    }

    ~CustomColourChooser() override
    {
        setLookAndFeel (nullptr);
        removeChangeListener (this);
        stopTimer();
        // A change made just before the box closed is still shown.
        if (pending && onApplied)
            onApplied();
    }

private:
    // The chooser is drawn in the skin it edits, on the skin's panel colour, and its red, green and
    // blue tracks follow the skin's contrast rule against that background: the skin's own track
    // colour is made for its cards and all but vanished here in the dark skins.
    void applySkin()
    {
        setLookAndFeel (&lookAndFeel);
        const auto background = look::SkinColours.panel.withAlpha ((juce::uint8) 0xff);
        setColour (backgroundColourId, background);
        setColour (labelTextColourId, look::SkinColours.text);
        for (auto* child : getChildren())
            if (auto* slider = dynamic_cast<juce::Slider*> (child))
            {
                slider->setColour (juce::Slider::backgroundColourId, look::withContrastAgainst (look::currentSkin.sliderTrack, background));
                slider->setColour (juce::Slider::trackColourId, look::withContrastAgainst (look::currentSkin.sliderFill, background));
            }
    }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        look::setCustomSkinColour (role, getCurrentColour().withAlpha ((juce::uint8) 0xff));
        pending = true;
        startTimer (colourApplyDelayMs);
    }

    void timerCallback() override
    {
        stopTimer();
        pending = false;
        if (onApplied)
            onApplied();
    }

    look::TNLookAndFeel lookAndFeel;
    int role;
    std::function<void()> onApplied;
    bool pending = false;
};
} // namespace

std::unique_ptr<juce::ColourSelector> makeCustomColourChooser (int role, juce::Colour start, std::function<void()> onApplied)
{
    return std::make_unique<CustomColourChooser> (role, start, std::move (onApplied));
}
} // namespace panel
