/*
 * Lays out, draws and runs the update notice. offerVersion opens it for one version; the close
 * button, the download button and a click beside the buttons leave through dismiss, where the skip
 * toggle takes effect. Child components and painted texts are both placed by offsets from
 * panelBounds, so the numbers in resized and paint have to be changed together.
 */
#include "ui/look/UpdateOverlay.h"

#include "i18n/Translate.h"
#include "processor/Preferences.h"
#include "ui/look/AboutOverlay.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/look/UpdateCheck.h"
#include "ui/look/FittingText.h"

namespace look
{
UpdateOverlay::UpdateOverlay()
{
    closeButton.setButtonText (juce::String (juce::CharPointer_UTF8 ("\xe2\x9c\x95")));
    closeButton.setTooltip (i18n::translate ("Закрыть"));
    closeButton.onClick = [this]
    { dismiss(); };

    downloadButton.setButtonText (i18n::translate ("Перейти на сайт"));
    downloadButton.getProperties().set (buttonProperty::primary, true);
    downloadButton.onClick = [this]
    {
        // An empty openInBrowser is allowed: no page opens then, but the notice still closes.
        if (openInBrowser)
            openInBrowser (juce::URL (updatecheck::siteUrl() + "/#download"));
        dismiss();
    };

    whatsNewButton.setButtonText (i18n::translate ("Что нового"));
    whatsNewButton.onClick = [this]
    {
        // Does not dismiss, so the user can read the notes and still choose the download.
        if (openInBrowser)
            openInBrowser (juce::URL (updatecheck::siteUrl() + "/whatsnew"));
    };

    skipToggle.setButtonText (i18n::translate ("Больше не показывать"));

    for (juce::Component* c : { (juce::Component*) &closeButton, (juce::Component*) &downloadButton,
                                (juce::Component*) &whatsNewButton, (juce::Component*) &skipToggle })
        addAndMakeVisible (c);
}

void UpdateOverlay::offerVersion (const juce::String& version)
{
    offeredVersion = version;
    updatecheck::updateNoticeShown.store (true);
    // Switched off silently at each offer, so a tick left from an earlier notice does not count
    // for this version.
    skipToggle.setToggleState (false, juce::dontSendNotification);
    setVisible (true);
    toFront (false);
    repaint();
}

void UpdateOverlay::skipVersion (const juce::String& version)
{
    auto& file = prefs::appPreferences();
    // One value is kept, so skipping a version replaces the one skipped before; an equal value
    // needs no write.
    if (file.getValue ("updateSkipped") == version)
        return;
    file.setValue ("updateSkipped", version);
    file.saveIfNeeded();
}

void UpdateOverlay::dismiss()
{
    if (skipToggle.getToggleState())
        skipVersion (offeredVersion);
    setVisible (false);
}

juce::Rectangle<int> UpdateOverlay::panelBounds() const noexcept
{
    // Centred: in an 800 × 600 overlay the panel starts at 150, 169. An overlay narrower than 500
    // gives a negative x, and both sides are cut off.
    return { (getWidth() - panelWidth) / 2, (getHeight() - panelHeight) / 2, panelWidth, panelHeight };
}

void UpdateOverlay::resized()
{
    const auto p = panelBounds().getPosition();
    closeButton.setBounds (p.x + 456, p.y + 12, 32, 30);
    downloadButton.setBounds (p.x + 26, p.y + 204, 190, 36);
    whatsNewButton.setBounds (p.x + 228, p.y + 204, 130, 36);
    skipToggle.setBounds (p.x + 24, p.y + 160, 448, 30);
}

void UpdateOverlay::paint (juce::Graphics& g)
{
    const auto& c = SkinColours;
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));

    const auto panel = panelBounds();
    const int px = panel.getX(), py = panel.getY();
    g.setColour (c.panel);
    g.fillRoundedRectangle (panel.toFloat(), 14);
    g.setColour (c.accent.withAlpha ((juce::uint8) 0xcc));
    g.drawRoundedRectangle (panel.toFloat().reduced (0.5f), 14, 1.5f);

    drawLogo (g, juce::Rectangle<float> ((float) px + 26, (float) py + 22, 56, 56));

    // The offered version came from outside: it is only ever drawn as text.
    g.setColour (c.text);
    // The text ends at 100 + 344 = 444, which is 12 short of the close button at 456.
    drawFittedLabel (g, i18n::translate ("Вышла новая версия") + " " + offeredVersion, { px + 100, py + 24, 344, 30 }, true, 22, 14);
    g.setColour (c.textDim);
    drawFittedLabel (g, i18n::translate ("У вас") + " " + programVersion, { px + 100, py + 54, 344, 20 }, false, 14, 11);

    g.setColour (c.text);
    g.setFont (skinFont (14.5f, false));
    drawFittingText (g, i18n::translate ("Скачайте новую версию на сайте и установите её командой make install (или менеджером пакетов): она встанет поверх старой."), juce::Rectangle<int> (px + 26, py + 94, 448, 44), juce::Justification::topLeft, 2, 1.0f);
}

// Clicks on the buttons and the toggle go to those children; what arrives here fell on the dimmed
// layer or on the panel's bare face, and both close the notice.
void UpdateOverlay::mouseDown (const juce::MouseEvent&)
{
    dismiss();
}
} // namespace look
