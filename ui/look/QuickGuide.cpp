/*
 * Runs a guided tour that darkens everything around one area, draws a card near it and moves on by
 * the card's buttons. The button handlers change currentStep and call layoutStep, which works out
 * the highlight, the card and the buttons' places and asks for a repaint; paint then draws from
 * those stored rectangles. After steps or currentStep are changed from outside, layoutStep has to
 * be called for the card to follow. Skip and the last step's Next both end in finish, which
 * records the tour as seen and hides it.
 */
#include "ui/look/QuickGuide.h"

#include "i18n/Translate.h"
#include "processor/Preferences.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

namespace look
{
QuickGuide::QuickGuide()
{
    backButton.setButtonText (i18n::translate ("Назад"));
    nextButton.setButtonText (i18n::translate ("Далее"));
    skipButton.setButtonText (i18n::translate ("Пропустить"));

    backButton.onClick = [this]
    {
        currentStep = juce::jmax (currentStep - 1, 0);
        layoutStep();
    };
    nextButton.onClick = [this]
    {
        if (currentStep + 1 < (int) steps.size())
        {
            ++currentStep;
            layoutStep();
        }
        else
        {
            finish();
        }
    };
    skipButton.onClick = [this]
    { finish(); };

    for (auto* b : { &backButton, &nextButton, &skipButton })
        addAndMakeVisible (b);
    backButton.setVisible (false);
}

void QuickGuide::finish()
{
    markGuideSeen();
    setVisible (false);
}

void QuickGuide::markGuideSeen()
{
    auto& file = prefs::appPreferences();
    if (file.getBoolValue ("guideSeen", false))
        return;
    file.setValue ("guideSeen", true);
    file.saveIfNeeded();
}

void QuickGuide::resized()
{
    layoutStep();
}

void QuickGuide::layoutStep()
{
    const int w = getWidth(), h = getHeight();
    // Without steps or a width there is nothing to place; resized comes back here once the size is
    // known.
    if (steps.empty() || w == 0)
        return;
    // steps can be replaced from outside by a shorter list, so the index is brought back into
    // range before it is used.
    currentStep = juce::jlimit (0, (int) steps.size() - 1, currentStep);

    // An empty area from the provider means no highlight: tested before the 6 px margin is added,
    // which would otherwise turn it into a 12 × 12 cut-out in the corner.
    highlight = {};
    if (const auto& provider = steps[(size_t) currentStep].highlight)
    {
        const auto r = provider();
        if (!r.isEmpty())
            highlight = r.expanded (6);
    }

    if (!highlight.isEmpty())
    {
        const int centre = highlight.getCentreX();
        // Centres the 470 px card on the highlight (235 is half of it), 20 px from either edge at
        // the least: with w = 1000 and a centre at 900, x is 510, not 665, and the card ends at
        // 980.
        const int x = centre < 255 ? 20 : juce::jmin (w - 490, centre - 235);
        // Below is tried first: a gap of 14 plus the card's 184 makes 198, and 204 leaves some
        // room under it. Above needs the same 198; failing both, the card is centred and may cover
        // the highlight.
        if (highlight.getBottom() + 204 < h)
            card = { x, highlight.getBottom() + 14, cardWidth, cardHeight };
        else if (highlight.getY() >= 199)
            card = { x, highlight.getY() - 198, cardWidth, cardHeight };
        else
            card = { (w - cardWidth) / 2, (h - cardHeight) / 2, cardWidth, cardHeight };
    }
    else
    {
        card = { (w - cardWidth) / 2, (h - cardHeight) / 2, cardWidth, cardHeight };
    }

    const int y = card.getY() + 138;
    skipButton.setBounds (card.getX() + 18, y, 120, 32);
    nextButton.setBounds (card.getX() + 332, y, 120, 32);
    backButton.setBounds (nextButton.getX() - 108, y, 100, 32);
    backButton.setVisible (currentStep > 0);

    const bool last = currentStep == (int) steps.size() - 1;
    // Set at each layout, so that going back from the last step restores the ordinary caption.
    nextButton.setButtonText (i18n::translate (last ? "Начать" : "Далее"));
    repaint();
}

void QuickGuide::paint (juce::Graphics& g)
{
    const auto& c = SkinColours;
    juce::Path dim;
    dim.addRectangle (getLocalBounds().toFloat());
    if (!highlight.isEmpty())
    {
        dim.addRoundedRectangle (highlight.toFloat(), 12);
        // With the even-odd rule the highlight, covered by both shapes, counts as outside and
        // stays undarkened.
        dim.setUsingNonZeroWinding (false);
    }
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xa8));
    g.fillPath (dim);

    if (!highlight.isEmpty())
    {
        g.setColour (c.accent);
        g.drawRoundedRectangle (highlight.toFloat(), 12, 2.5f);
    }

    g.setColour (c.panel);
    g.fillRoundedRectangle (card.toFloat(), 14);
    g.setColour (c.accent.withAlpha ((juce::uint8) 0xb2));
    g.drawRoundedRectangle (card.toFloat().reduced (0.5f), 14, 1.5f);

    if (steps.empty())
        return;
    const auto& step = steps[(size_t) juce::jlimit (0, (int) steps.size() - 1, currentStep)];
    auto inside = juce::Rectangle<int> (card.getX() + 20, card.getY() + 16, 430, 152);

    g.setColour (c.textDim);
    g.setFont (skinFont (12, false));
    drawFittingText (g, juce::String (currentStep + 1) + " / " + juce::String ((int) steps.size()), inside.removeFromTop (16), juce::Justification::centredRight);

    g.setColour (c.accent);
    g.setFont (skinFont (20, true));
    drawFittingText (g, i18n::translate (step.title), inside.removeFromTop (28), juce::Justification::centredLeft);

    g.setColour (c.text);
    g.setFont (skinFont (14.5f, false));
    drawFittingText (g, i18n::translate (step.text), inside.withTrimmedBottom (50), juce::Justification::topLeft, 6, 0.9f);
}
} // namespace look
