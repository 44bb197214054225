// The two header buttons that draw a symbol instead of a text: the appearance palette and the
// settings gear. Both read the skin at paint time, so they follow a skin change.

#include "ui/panel/MainPanel.h"

#include "ui/look/Skin.h"

#include <cmath>

namespace panel
{
namespace
{
// Without hover the symbols are a little softer than the text around them.
constexpr float restingAlpha = 217.0f / 255.0f;

constexpr int gearTeeth = 8;
constexpr float toothRadius = 10.0f, gapRadius = 7.8f, holeRadius = 3.6f;

// A point at an angle measured clockwise from straight up.
juce::Point<float> polar (double angle, float radius)
{
    return { radius * (float) std::sin (angle), -radius * (float) std::cos (angle) };
}
} // namespace

MainPanel::SkinButton::SkinButton() : juce::Button ("skin") {}

void MainPanel::SkinButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, juce::Colours::transparentBlack, highlighted, down);
    const auto c = getLocalBounds().toFloat().getCentre();

    juce::Path outline;
    outline.addEllipse (c.x - 11.0f, c.y - 9.0f, 22.0f, 18.0f);
    outline.addEllipse (c.x + 3.0f, c.y + 1.5f, 5.0f, 4.5f); // the thumb hole
    outline.setUsingNonZeroWinding (false);
    const auto& skin = look::currentSkin;
    g.setColour (skin.styleColour (7).withAlpha (highlighted ? 1.0f : restingAlpha));
    g.strokePath (outline, juce::PathStrokeType (1.6f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const juce::Point<float> dots[] = { { c.x - 5.5f, c.y - 3.0f }, { c.x, c.y - 5.0f }, { c.x + 5.5f, c.y - 3.0f }, { c.x - 5.5f, c.y + 3.0f } };
    for (size_t k = 0; k < 4; ++k)
    {
        g.setColour (skin.partColours[k]);
        g.fillEllipse (dots[k].x - 2.4f, dots[k].y - 2.4f, 4.8f, 4.8f);
    }
}

MainPanel::GearButton::GearButton() : juce::Button ("settings") {}

void MainPanel::GearButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    getLookAndFeel().drawButtonBackground (g, *this, juce::Colours::transparentBlack, highlighted, down);

    // Eight teeth, the first centred straight up, and eight gaps between them, each an eighth of a
    // half turn wide with a straight top; a round hole in the middle.
    const double half = juce::MathConstants<double>::pi / 16.0;
    const double step = juce::MathConstants<double>::pi / 8.0;
    juce::Path gear;
    gear.startNewSubPath (polar (-half, toothRadius));
    gear.lineTo (polar (half, toothRadius));
    for (int k = 1; k < 2 * gearTeeth; ++k)
    {
        const float radius = k % 2 == 1 ? gapRadius : toothRadius;
        gear.lineTo (polar (k * step - half, radius));
        gear.lineTo (polar (k * step + half, radius));
    }
    gear.closeSubPath();
    gear.addEllipse (-holeRadius, -holeRadius, 2.0f * holeRadius, 2.0f * holeRadius);
    gear.setUsingNonZeroWinding (false);

    const auto ink = look::SkinColours.text;
    g.setColour (highlighted ? ink : ink.withAlpha ((juce::uint8) 0xd9));
    const auto c = getLocalBounds().toFloat().getCentre();
    g.fillPath (gear, juce::AffineTransform::translation (c.x, c.y));
}
} // namespace panel
