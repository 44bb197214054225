#include "ui/panel/CustomColourChooser.h"

#include "ui/look/Skin.h"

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
        setCurrentColour (start.withAlpha ((juce::uint8) 0xff), juce::dontSendNotification);
        addChangeListener (this);
        setSize (chooserWidth, chooserHeight);
    }

    ~CustomColourChooser() override
    {
        removeChangeListener (this);
        stopTimer();
        // A change made just before the box closed is still shown.
        if (pending && onApplied)
            onApplied();
    }

private:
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
