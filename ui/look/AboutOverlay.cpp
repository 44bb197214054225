/*
 * Draws the logo and runs the about box, a full-size layer with a centred panel. Layout, painting
 * and the test for outside clicks all take the panel's place from panelBounds, so they agree at
 * any size of the component. Texts are painted directly, while the two links and the close button
 * are child components placed in gaps that the painting leaves free. Hiding the layer is all that
 * closing does.
 */
#include "ui/look/AboutOverlay.h"

#include "i18n/Translate.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/UpdateCheck.h"
#include "ui/look/FittingText.h"

namespace look
{
const char* const programVersion = "1.3.2";

namespace
{
// The maker's page; like the site it is a fixed address of the build, never outside input.
constexpr const char* authorPage = "https://social.example/@kestrane";
constexpr const char* authorPageText = "@kestrane";
constexpr const char* noticeLine = "\xc2\xa9 2026 Kestrane";

const juce::Colour logoYellow (0xfff5c542);
const juce::Colour logoInk (0xff141518);
const juce::Colour logoRed (0xffe0463c);
} // namespace

void drawLogo (juce::Graphics& g, juce::Rectangle<float> area)
{
    const float u = area.getWidth() / 46.0f;
    // Scales first and then moves, so the shapes below can be given in logo units. An area 72 wide
    // gives a scale of 72 / 46, about 1.57.
    const auto place = juce::AffineTransform::scale (u).translated (area.getX(), area.getY());

    g.setColour (logoYellow);
    // The square is drawn in the coordinates of the area, without the transform, so its corner
    // radius has to be scaled by hand.
    g.fillRoundedRectangle (area, 10.0f * u);

    juce::Path note;
    juce::Path head;
    // The head is centred on the origin so that the tilt turns it around its own middle; the same
    // matrix then moves it to (19.6, 29.6).
    head.addEllipse (-4.6f, -3.4f, 9.2f, 6.8f);
    // x' = 0.927174 x + 0.374632 y, y' = -0.374632 x + 0.927174 y: the head tilts up to the right.
    head.applyTransform (juce::AffineTransform (0.927174f, 0.374632f, 19.6f, -0.374632f, 0.927174f, 29.6f));
    note.addPath (head);
    note.addRectangle (22.6f, 12.5f, 1.9f, 17.2f);
    note.startNewSubPath (24.5f, 12.5f);
    note.cubicTo (25.4f, 15.8f, 30.2f, 17.2f, 29.4f, 23.4f);
    note.cubicTo (28.9f, 20.2f, 26.9f, 18.9f, 24.5f, 18.4f);
    note.closeSubPath();
    g.setColour (logoInk);
    g.fillPath (note, place);

    juce::Path ring;
    ring.addEllipse (8.0f, 8.0f, 30.0f, 30.0f);
    g.setColour (logoRed);
    g.strokePath (ring, juce::PathStrokeType (3.2f), place);

    // The order matters: this wide yellow stroke cuts through the note, and the red slash goes on
    // top. With widths of 5.6 and 3.2, a yellow edge of 1.2 units remains on each side. The stroke
    // ends just inside the ring and leaves it whole, while the longer slash reaches into it.
    juce::Path gap;
    gap.startNewSubPath (13.9f, 13.9f);
    gap.lineTo (32.1f, 32.1f);
    g.setColour (logoYellow);
    g.strokePath (gap, juce::PathStrokeType (5.6f), place);
    juce::Path slash;
    slash.startNewSubPath (12.4f, 12.4f);
    slash.lineTo (33.6f, 33.6f);
    g.setColour (logoRed);
    g.strokePath (slash, juce::PathStrokeType (3.2f), place);
}

// The links get their addresses at construction: JUCE 7's URL assignment (setURL) copies an empty
// block through memcpy with a null pointer, which the sanitiser stops on.
AboutOverlay::AboutOverlay()
    : authorLink (authorPageText, juce::URL (authorPage)),
      siteLink (updatecheck::siteUrl().fromFirstOccurrenceOf ("://", false, false), juce::URL (updatecheck::siteUrl()))
{
    closeButton.setButtonText (i18n::translate ("Закрыть"));
    closeButton.onClick = [this]
    { setVisible (false); };
    addAndMakeVisible (closeButton);

    for (auto* link : { &authorLink, &siteLink })
    {
        // The false keeps the font at 13.5; otherwise the button would fit the text size to its
        // own height.
        link->setFont (skinFont (13.5f, false), false, juce::Justification::centredLeft);
        link->setColour (juce::HyperlinkButton::textColourId, SkinColours.accent);
        addAndMakeVisible (link);
    }
}

juce::Rectangle<int> AboutOverlay::panelBounds() const noexcept
{
    // Worked out from the current size on each call: a layer of 1000 × 700 puts the panel at (200,
    // 130). A layer smaller than the panel gives a negative corner, and the panel is cut off
    // evenly on both sides.
    return { (getWidth() - panelWidth) / 2, (getHeight() - panelHeight) / 2, panelWidth, panelHeight };
}

juce::String AboutOverlay::soundCredits()
{
    juce::StringArray lines;
    // Each line is looked up on its own, so the translations need an entry per line and not one
    // for the joined text.
    for (const char* line : { "Рояль — FluidR3_GM, Frank Wen (MIT).", "Часть инструментов — FluidR3_GM, Frank Wen (MIT).",
                              "Остальные звуки — собственный синтез Quellory.", "Нотный шрифт Bravura — SIL Open Font License 1.1." })
        lines.add (i18n::translate (line));
    return lines.joinIntoString ("\n");
}

void AboutOverlay::resized()
{
    // The offsets must match those in paint: the links fill the space between the author line,
    // which ends at 108, and the sounds heading at 170. The button ends at 572, which leaves the
    // same margin of 28 as on the left.
    const auto p = panelBounds().getPosition();
    closeButton.setBounds (p.x + 462, p.y + 384, 110, 32);
    authorLink.setBounds (p.x + 124, p.y + 118, 300, 22);
    siteLink.setBounds (p.x + 124, p.y + 142, 300, 22);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    const auto& c = SkinColours;
    // The cast selects the 0 to 255 form of withAlpha; 0x99 is 153, so the layer covers what lies
    // below by 60 percent.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x99));

    const auto panel = panelBounds();
    const int px = panel.getX(), py = panel.getY();
    g.setColour (c.panel);
    g.fillRoundedRectangle (panel.toFloat(), 14);
    g.setColour (c.border);
    // Half a pixel inwards puts the one-pixel line fully inside the panel instead of across its
    // edge.
    g.drawRoundedRectangle (panel.toFloat().reduced (0.5f), 14, 1);

    drawLogo (g, juce::Rectangle<float> ((float) px + 28, (float) py + 24, 72, 72));

    g.setColour (c.text);
    g.setFont (skinFont (26, true));
    drawFittingText (g, "Quellory", juce::Rectangle<int> (px + 124, py + 26, 400, 32), juce::Justification::centredLeft);

    g.setColour (c.textDim);
    g.setFont (skinFont (14, false));
    drawFittingText (g, i18n::translate ("Версия") + " " + programVersion, juce::Rectangle<int> (px + 124, py + 60, 400, 20), juce::Justification::centredLeft);

    g.setColour (c.text);
    g.setFont (skinFont (15, false));
    drawFittingText (g, i18n::translate ("Автор — Kestrane"), juce::Rectangle<int> (px + 124, py + 86, 400, 22), juce::Justification::centredLeft);

    g.setColour (c.accent);
    g.setFont (skinFont (15, true));
    drawFittingText (g, i18n::translate ("Звуки"), juce::Rectangle<int> (px + 28, py + 170, 544, 24), juce::Justification::centredLeft);

    g.setColour (c.text);
    g.setFont (skinFont (13.5f, false));
    drawFittingText (g, soundCredits(), juce::Rectangle<int> (px + 28, py + 194, 544, 130), juce::Justification::topLeft, 7, 1.0f);

    g.setColour (c.textDim);
    g.setFont (skinFont (12.5f, false));
    // The notice holds a non-ASCII sign as UTF-8 bytes, and a juce::String made from a plain char
    // pointer expects ASCII, hence the explicit wrapper.
    drawFittingText (g, juce::String (juce::CharPointer_UTF8 (noticeLine)), juce::Rectangle<int> (px + 28, py + 384, 300, 32), juce::Justification::centredLeft);
}

void AboutOverlay::mouseDown (const juce::MouseEvent& e)
{
    // Clicks on the links and the button go to those components, so they do not arrive here; a
    // click on the bare panel does nothing.
    if (!panelBounds().contains (e.getPosition()))
        setVisible (false);
}
} // namespace look
