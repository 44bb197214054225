/*
 * Turns a copied capture state into the overlay's text, its click action and its picture.
 * paintSideChain() gets its words from sideChainText(), while sideChainClick() looks at the state
 * alone; nothing is kept between calls.
 */
#include "ui/panel/SideChainStatus.h"

#include "i18n/Translate.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"

namespace panel
{
namespace
{
// Below this peak the side chain counts as silent.
constexpr float silentLevel = 0.001f;
} // namespace

juce::String sideChainText (const SideChainStatus& s)
{
    if (s.state == SideChainStatus::waiting)
        return i18n::translate ("Сайдчейн: запусти воспроизведение в DAW — начну слушать с ближайшего такта");
    // `bar` counts finished bars, so the one being heard is bar + 1: 2 of 8 done shows 3. With all
    // 8 done the limit keeps it at 8 instead of 9.
    auto text = i18n::translate ("Слушаю сайдчейн: такт") + " " + juce::String (juce::jmin (s.bar + 1, s.bars)) + " " + i18n::translate ("из") + " " + juce::String (s.bars);
    if (s.state == SideChainStatus::recording && s.level < silentLevel)
        text << "\n"
             << i18n::translate ("сигнала нет — проверь, что дорожка отправлена в сайдчейн Quellory");
    return text;
}

SideChainClick sideChainClick (int state) noexcept
{
    if (state == SideChainStatus::recording)
        return SideChainClick::stopRecording;
    if (state == SideChainStatus::waiting)
        return SideChainClick::cancelWaiting;
    return SideChainClick::nothing;
}

void paintSideChain (juce::Graphics& g, juce::Rectangle<int> bounds, const SideChainStatus& status)
{
    const auto& colours = look::SkinColours;
    const auto b = bounds.toFloat();
    g.setColour (colours.panel.withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (b.getX() + 2.0f, b.getY() + 2.0f, juce::jmax (0.0f, b.getWidth() - 4.0f), juce::jmax (0.0f, b.getHeight() - 4.0f), 12.0f);
    g.setColour (colours.accent);
    g.drawRoundedRectangle (b.getX() + 3.0f, b.getY() + 3.0f, juce::jmax (0.0f, b.getWidth() - 6.0f), juce::jmax (0.0f, b.getHeight() - 6.0f), 12.0f, 2.0f);
    g.setFont (look::skinFont (18.0f, true));
    g.setColour (colours.text);
    // The text box is 40 px shorter than the overlay but starts at its top, so the centred text
    // sits 20 px above the middle. Two lines leave room for the no-signal warning.
    g.drawFittedText (sideChainText (status), bounds.getX() + 20, bounds.getY(), juce::jmax (0, bounds.getWidth() - 40),
                      juce::jmax (0, bounds.getHeight() - 40), juce::Justification::centred, 2);
}
} // namespace panel
