#include "ui/panel/SectionButton.h"

#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"

namespace panel
{
namespace
{
constexpr float letterFontSize = 14.0f;
constexpr float captionFontSize = 10.0f;
constexpr int captionHeight = 11;
} // namespace

SectionButton::~SectionButton() = default;

bool SectionButton::isContextClick (const juce::MouseEvent& e) noexcept
{
    return e.mods.isPopupMenu() || e.mods.isCtrlDown();
}

void SectionButton::mouseDown (const juce::MouseEvent& e)
{
    if (isContextClick (e))
    {
        if (onContextClick)
            onContextClick (e);
        return;
    }
    juce::TextButton::mouseDown (e);
}

void SectionButton::mouseUp (const juce::MouseEvent& e)
{
    if (isContextClick (e))
        return;
    juce::TextButton::mouseUp (e);
}

void SectionButton::paintOverChildren (juce::Graphics& g)
{
    if (caption.isEmpty())
        return;

    const int w = getWidth(), h = getHeight();
    const bool on = getToggleState();

    g.setFont (look::skinFont (letterFontSize, false));
    g.setColour (findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.drawText (letter, juce::Rectangle<int> (2, 0, juce::jmax (2, 11 * w / 20) - 2, h), juce::Justification::centred, true);

    g.setFont (look::skinFont (captionFontSize, true));
    g.setColour (on ? look::SkinColours.onAccent : look::SkinColours.highlight);
    g.drawText (caption, juce::Rectangle<int> (0, h - captionHeight, juce::jmax (2, w) - 2, captionHeight),
                juce::Justification::centredRight, true);
}
} // namespace panel
