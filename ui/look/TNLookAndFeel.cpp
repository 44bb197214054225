/*
 * Draws the program's buttons, labels, toggles, menus, combo boxes and horizontal sliders from two
 * shared globals, currentSkin and SkinColours. The constructor copies skin colours into the
 * framework's colour ids, while the drawing code also reads the globals at each paint. Text
 * colours depend on what lies behind the text: setSurface records a component's background, the
 * text colour methods combine it with the control's own face, and readableOn adjusts the colour
 * against the result. Button faces are therefore described twice, once for painting and once for
 * contrast, and the two must agree.
 */
#include "ui/look/TNLookAndFeel.h"

#include "ui/look/Drawing.h"
#include "ui/look/MenuTooltips.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/StepCombo.h"
#include "ui/look/FittingText.h"

namespace look
{
namespace
{
const juce::Colour recordRed (0xffe5484d);
const juce::Colour recordText (0xffff6b6f);
const juce::Colour transparent (0x00000000);
constexpr float lightSkinRecordTextFactor = 0.7407407f;

// A property that was not set reads as false, so a button without flags takes the ordinary look.
bool flag (const juce::Component& c, const juce::Identifier& name) { return (bool) c.getProperties().getWithDefault (name, false); }

juce::Colour alpha (juce::Colour c, int a) { return c.withAlpha ((juce::uint8) a); }

// The plain face of a control, flat or raised by the skin.
void drawControlFace (juce::Graphics& g, juce::Rectangle<float> area, juce::Colour face, juce::Colour top, juce::Colour bottom)
{
    const auto& s = currentSkin;
    if (s.raisedControls())
    {
        // The gradient runs straight down, from the top edge to the bottom edge, and replaces the
        // flat face colour, which a raised skin does not use here.
        g.setGradientFill (juce::ColourGradient (top, 0, area.getY(), bottom, 0, area.getBottom(), false));
        g.fillRoundedRectangle (area, s.controlRadius);
        // The fill is transparent so that the gradient painted just before stays visible and only
        // the outline is added.
        drawSketchBox (g, transparent, s.controlOutline, area, s.controlRadius, s.strokeWidth);
    }
    else
        drawSketchBox (g, face, s.controlOutline, area, s.controlRadius, s.controlOutline.getAlpha() != 0 ? s.strokeWidth : 0.0f);
}

void strokeChevron (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, juce::Point<float> c)
{
    // The path is left open, with b as the tip of the arrow and a and c as its two ends.
    juce::Path p;
    p.startNewSubPath (a);
    p.lineTo (b);
    p.lineTo (c);
    g.strokePath (p, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace

namespace
{
const juce::Identifier surfaceProperty { "surface" };

// An empty result means no surface was recorded, which differs from a recorded colour that happens
// to be transparent. The property holds the ARGB value in 64 bits, and the narrowing cast brings
// back the 32 bits of the colour.
std::optional<juce::Colour> ownSurface (const juce::Component* c)
{
    if (c != nullptr)
        if (const auto* value = c->getProperties().getVarPointer (surfaceProperty))
            return juce::Colour ((juce::uint32) (juce::int64) *value);
    return std::nullopt;
}

bool isTextBoxOwner (const juce::Component* c)
{
    // The text labels inside sliders and combo boxes are child components, so surfaceOf lets them
    // borrow the surface recorded on their parent.
    return dynamic_cast<const juce::Slider*> (c) != nullptr || dynamic_cast<const juce::ComboBox*> (c) != nullptr;
}

// A face over what lies under it: the face alone when it is opaque, nothing when it lets through a
// surface that is not known.
std::optional<juce::Colour> faceOver (juce::Colour face, std::optional<juce::Colour> under)
{
    if (face.isOpaque())
        return face;
    if (!under.has_value())
        return std::nullopt;
    // The surface is treated as opaque whatever alpha was recorded, so the mixed colour is opaque
    // too and can serve as a definite background for readableOn.
    const auto below = under->withAlpha ((juce::uint8) 0xff);
    return face.isTransparent() ? below : below.overlaidWith (face);
}
} // namespace

void setSurface (juce::Component& component, juce::Colour colour)
{
    // An ARGB value with a high alpha, such as 0xffe5484d, does not fit a signed 32-bit integer,
    // hence the 64-bit one.
    const juce::var value ((juce::int64) colour.getARGB());
    // Setting the same colour again changes nothing and causes no repaint, so callers may repeat
    // the call freely.
    if (component.getProperties()[surfaceProperty] == value)
        return;
    component.getProperties().set (surfaceProperty, value);
    component.repaint();
}

std::optional<juce::Colour> surfaceOf (const juce::Component& component)
{
    if (auto own = ownSurface (&component))
        return own;
    // The search goes up one level at most, and only to a slider or combo box. Other components
    // need their own setSurface call, otherwise their surface counts as unknown.
    const auto* parent = component.getParentComponent();
    return isTextBoxOwner (parent) ? ownSurface (parent) : std::nullopt;
}

juce::Colour groundOf (const juce::Component& component)
{
    // Unlike surfaceOf this always gives a colour: the panel colour stands in for an unknown
    // surface, and the alpha is forced to opaque.
    return surfaceOf (component).value_or (SkinColours.panel).withAlpha ((juce::uint8) 0xff);
}

juce::Colour scaledChannels (juce::Colour c, float factor) noexcept
{
    // Each channel is cut down to a whole number and alpha is kept. The factor should lie between
    // 0 and 1, since a product above 255 does not fit the channel. With 0.7407407, recordText
    // (255, 107, 111) becomes (188, 79, 82).
    return juce::Colour ((juce::uint8) (c.getRed() * factor), (juce::uint8) (c.getGreen() * factor), (juce::uint8) (c.getBlue() * factor),
                         c.getAlpha());
}

TNLookAndFeel::TNLookAndFeel()
{
    const auto& c = SkinColours;
    const auto& s = currentSkin;
    // On a skin with dark text whose control text is itself dark, the accent is reduced to 80 %
    // for the text of buttons that are on. Other skins use it unchanged.
    const auto textOn = s.darkText && perceivedBrightness (s.controlText) < 0.5 ? scaledChannels (c.accent, 0.8f) : c.accent;

    // These are copies of the present skin's colours. A later change to the globals does not alter
    // them, so after a skin change they stay as they are until they are set again.
    setColour (juce::ResizableWindow::backgroundColourId, c.background);
    setColour (juce::ComboBox::backgroundColourId, s.controlFill);
    setColour (juce::ComboBox::outlineColourId, transparent);
    setColour (juce::ComboBox::textColourId, s.controlText);
    setColour (juce::ComboBox::arrowColourId, alpha (s.controlText, 0x8c));
    // Menus, tooltips and lists force full alpha, because the skin's panel and hover colours may
    // be translucent and would let the content below show through.
    setColour (juce::PopupMenu::backgroundColourId, c.panel.withAlpha ((juce::uint8) 0xff));
    setColour (juce::PopupMenu::textColourId, c.text);
    setColour (juce::PopupMenu::headerTextColourId, c.accent);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, alpha (c.accent, 0x38));
    setColour (juce::PopupMenu::highlightedTextColourId, s.darkText ? c.text : juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, s.controlFill);
    setColour (juce::TextButton::buttonOnColourId, c.accent);
    setColour (juce::TextButton::textColourOffId, s.controlText);
    setColour (juce::TextButton::textColourOnId, textOn);
    setColour (juce::ToggleButton::textColourId, c.text);
    setColour (juce::Slider::textBoxTextColourId, c.accent);
    setColour (juce::Slider::textBoxOutlineColourId, transparent);
    setColour (juce::Slider::textBoxBackgroundColourId, transparent);
    setColour (juce::Slider::textBoxHighlightColourId, alpha (c.accent, 0x4c));
    setColour (juce::Label::textColourId, c.textDim);
    setColour (juce::TooltipWindow::backgroundColourId, c.cardHover.withAlpha ((juce::uint8) 0xff));
    setColour (juce::TooltipWindow::textColourId, c.text);
    setColour (juce::TextEditor::backgroundColourId, s.controlFill);
    setColour (juce::TextEditor::textColourId, s.controlText);
    setColour (juce::TextEditor::outlineColourId, c.border);
    setColour (juce::TextEditor::focusedOutlineColourId, c.accent);
    setColour (juce::ListBox::backgroundColourId, c.panel.withAlpha ((juce::uint8) 0xff));
    setColour (juce::ScrollBar::thumbColourId, alpha (c.textDim, 0x80));
}

TNLookAndFeel::~TNLookAndFeel() = default;

void TNLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool highlighted, bool down)
{
    const auto& c = SkinColours;
    const auto& s = currentSkin;
    const float W = (float) button.getWidth(), H = (float) button.getHeight();
    const juce::Rectangle<float> whole (0, 0, W, H);
    const bool on = button.getToggleState();
    // Filled buttons get an outline only on hand-drawn skins; elsewhere a stroke of 0 leaves the
    // plain fill.
    const float solidStroke = s.handDrawn ? s.strokeWidth : 0.0f;

    // The cases from here on are ordered by priority and the first match returns. A waiting button
    // shows the highlight even when it is also solid and on. buttonTextBackground repeats this
    // order, so a case added, moved or recoloured here has to change there as well.
    if (flag (button, buttonProperty::tab))
    {
        if (s.tabStyle == 1)
        {
            // The box keeps 2 px free at the sides and 3 px above and below, so a 100 x 30 tab
            // gets a 96 x 24 box. The lower limit of 0 keeps very small tabs from giving a
            // negative size.
            const juce::Rectangle<float> box (2, 3, juce::jmax (W - 4, 0.0f), juce::jmax (H - 6, 0.0f));
            if (on)
                drawSketchBox (g, s.solidFill, s.solidFill, box, s.controlRadius, 1);
            else
                drawSketchBox (g, highlighted ? s.controlHover : transparent, c.border, box, s.controlRadius, 1);
        }
        else if (on)
        {
            const float bar = juce::jmin (H, s.handDrawn ? 4.0f : 3.0f);
            // The underline is centred by equal insets. On a tab 100 px wide it is 84 px long on a
            // hand-drawn skin (inset 8) and 60 px on the others (inset 20).
            const float inset = W * (s.handDrawn ? 0.08f : 0.2f);
            g.setColour (s.handDrawn ? c.highlight : c.accent);
            g.fillRoundedRectangle (inset, H - bar, juce::jmax (W - 2 * inset, 0.0f), bar, 1.5f);
        }
        return;
    }
    if (flag (button, buttonProperty::waiting))
        return drawSketchBox (g, c.highlight, s.controlOutline, whole, s.controlRadius, s.strokeWidth);
    if (flag (button, buttonProperty::solid) && on)
        return drawSketchBox (g, s.solidFill, s.controlOutline, whole, s.controlRadius, solidStroke);
    if (flag (button, buttonProperty::record) && on)
        return drawSketchBox (g, recordRed, s.controlOutline, whole, s.controlRadius, solidStroke);
    if (flag (button, buttonProperty::primary))
    {
        // A pressed button is 217/255, about 85 %, opaque and a hovered one 242/255, about 95 %.
        // Pressed is tested first because a pressed button is usually hovered too.
        const int a = down ? 0xd9 : highlighted ? 0xf2
                                                : 0xff;
        return drawSketchBox (g, alpha (s.solidFill, a), s.controlOutline, whole, s.controlRadius, solidStroke);
    }
    // The accent fill is about 16 % opaque, so the surface shows through and the text has to be
    // judged against the mixture. The stroke is at least 1.2 px, which keeps the outline visible
    // on skins with a thinner stroke or none.
    if (on)
        return drawSketchBox (g, alpha (c.accent, 0x29), alpha (c.accent, 0xcc), whole, s.controlRadius, juce::jmax (s.strokeWidth, 1.2f));

    const auto face = down ? s.controlHover.darker (0.08f) : highlighted ? s.controlHover
                                                                         : s.controlFill;
    if (flag (button, buttonProperty::quiet) && !highlighted && !down)
        return; // a quiet button shows its face only under the mouse

    if (s.raisedControls())
    {
        // The shadow is shifted down by 1 px and has to be painted before the face that covers
        // most of it.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
        g.fillRoundedRectangle (0, 1, W, H, s.controlRadius);
    }
    drawControlFace (g, whole, face, face.brighter (0.06f), face.darker (0.07f));
}

juce::Font TNLookAndFeel::getTextButtonFont (juce::TextButton& button, int)
{
    // Skins with capital letters use smaller sizes, as capitals take more room. A button marked
    // keepCase keeps the ordinary size, matching buttonText, which leaves its text alone. The
    // height passed in plays no part.
    const bool tab = flag (button, buttonProperty::tab);
    if (currentSkin.capsButtons && !flag (button, buttonProperty::keepCase))
        return skinFont (tab ? 13.0f : 12.8f, true);
    return tab ? skinFont (15.0f, true) : skinFont (14.0f, false);
}

std::optional<juce::Colour> TNLookAndFeel::buttonTextBackground (juce::Button& button, bool highlighted, bool down) const
{
    // The faces of drawButtonBackground, rule for rule.
    const auto& c = SkinColours;
    const auto& s = currentSkin;
    const bool on = button.getToggleState();
    // The surface matters when the face is translucent or absent, as for an underlined tab or a
    // quiet button at rest.
    const auto under = surfaceOf (button);
    juce::Colour face = transparent;

    if (flag (button, buttonProperty::tab))
    {
        if (s.tabStyle == 1)
            face = on ? s.solidFill : (highlighted ? s.controlHover : transparent);
    }
    else if (flag (button, buttonProperty::waiting))
        face = c.highlight;
    else if (flag (button, buttonProperty::solid) && on)
        face = s.solidFill;
    else if (flag (button, buttonProperty::record) && on)
        face = recordRed;
    else if (flag (button, buttonProperty::primary))
        face = alpha (s.solidFill, down ? 0xd9 : highlighted ? 0xf2
                                                             : 0xff);
    else if (on)
        face = alpha (c.accent, 0x29);
    else if (!flag (button, buttonProperty::quiet) || highlighted || down)
        face = down ? s.controlHover.darker (0.08f) : highlighted ? s.controlHover
                                                                  : s.controlFill;
    // The result is empty when the face lets through an unknown surface; buttonTextColour then
    // leaves its colour unadjusted.
    return faceOver (face, under);
}

juce::Colour TNLookAndFeel::buttonTextColour (juce::TextButton& button, bool highlighted) const
{
    const auto& c = SkinColours;
    const auto& s = currentSkin;
    const bool on = button.getToggleState();
    const bool tab = flag (button, buttonProperty::tab);
    juce::Colour colour;
    // Texts in the accent's colours give way to the skin's text colour where they cannot be read;
    // the others keep their tint and only move towards black or white.
    bool accentColoured = false;

    // This picks a first colour from the on and tab states. The flag checks further down may
    // replace it, and a later one wins: solid overrides record, and primary overrides both. Each
    // also sets accentColoured again, because that decides how readableOn may correct the colour.
    if (on)
    {
        colour = button.findColour (juce::TextButton::textColourOnId);
        if (tab)
            colour = s.tabStyle == 1 ? c.onAccent : s.tabStyle == 2 ? c.accent
                                                                    : (s.darkText ? c.text : c.accent);
        accentColoured = true;
    }
    else if (tab)
    {
        colour = s.tabStyle == 2 ? s.barText : c.text;
        // Tabs that are off are dimmed to roughly 60 % opacity until the mouse is over them.
        if (!highlighted)
            colour = alpha (colour, s.tabStyle != 2 && s.darkText ? 0x9e : 0x99);
    }
    else
        colour = button.findColour (juce::TextButton::textColourOffId);

    if (flag (button, buttonProperty::record))
    {
        colour = on ? juce::Colours::white : (s.darkText ? scaledChannels (recordText, lightSkinRecordTextFactor) : recordText);
        accentColoured = false;
    }
    if (flag (button, buttonProperty::solid))
    {
        // A solid button that is off but waiting is painted in the highlight colour, so it takes
        // the same text colour as one that is on.
        accentColoured = on || flag (button, buttonProperty::waiting);
        colour = accentColoured ? c.onAccent : button.findColour (juce::TextButton::textColourOffId);
    }
    if (flag (button, buttonProperty::primary))
    {
        colour = c.onAccent;
        accentColoured = true;
    }
    // At rest a quiet button has no face, so its text is dimmed; under the mouse it returns to the
    // normal colour together with the face.
    if (flag (button, buttonProperty::quiet) && !on && !highlighted)
    {
        colour = c.textDim;
        accentColoured = false;
    }

    // A disabled button returns before the contrast correction, which would work against the
    // fading. Half of alpha 255 is 127.5, rounded to 128.
    if (!button.isEnabled())
        return colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.5f)));
    if (const auto behind = buttonTextBackground (button, highlighted))
        colour = readableOn (*behind, colour, accentColoured ? std::optional<juce::Colour> (skinTextFor (*behind)) : std::nullopt);
    return colour;
}

juce::Colour TNLookAndFeel::labelTextColour (juce::Label& label) const
{
    const auto colour = label.findColour (juce::Label::textColourId);
    auto* parent = label.getParentComponent();
    std::optional<juce::Colour> behind;
    // A combo box's text lies on the control face, not directly on the recorded surface. The
    // resting fill is used here even while the mouse is over the box.
    if (auto* combo = dynamic_cast<juce::ComboBox*> (parent))
        behind = faceOver (currentSkin.controlFill, surfaceOf (*combo));
    else
        behind = surfaceOf (label);
    // A disabled label keeps its plain colour here, and drawLabel halves its opacity afterwards.
    if (!label.isEnabled() || !behind.has_value())
        return colour;
    // A slider's value takes the accent: it gives way to the skin's text colour where that cannot be read.
    const bool value = dynamic_cast<juce::Slider*> (parent) != nullptr;
    return readableOn (*behind, colour, value ? std::optional<juce::Colour> (skinTextFor (*behind)) : std::nullopt);
}

juce::Colour TNLookAndFeel::toggleTextColour (juce::ToggleButton& button) const
{
    const auto colour = button.findColour (juce::ToggleButton::textColourId);
    if (!button.isEnabled())
        return colour.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (colour.getAlpha() * 0.5f)));
    // The toggle's text stands beside the switch, directly on the surface, so no face has to be
    // mixed in.
    const auto behind = surfaceOf (button);
    return behind.has_value() ? readableOn (*behind, colour) : colour;
}

juce::String TNLookAndFeel::buttonText (const juce::Button& button)
{
    const auto text = button.getButtonText();
    if (!currentSkin.capsButtons || flag (button, buttonProperty::keepCase))
        return text;
    const auto name = button.getProperties()[buttonProperty::namePart].toString();
    // The name part keeps its own case. With the text "Save as Mix 2" and the name "Mix 2", the
    // index is 8 and the result "SAVE AS Mix 2". The last occurrence counts if the name appears
    // more than once; an empty or absent name gives -1, and the whole text is converted.
    const int at = name.isEmpty() ? -1 : text.lastIndexOf (name);
    if (at < 0)
        return toUpperText (text);
    return toUpperText (text.substring (0, at)) + name + toUpperText (text.substring (at + name.length()));
}

juce::Font TNLookAndFeel::buttonTextFont (juce::TextButton& button)
{
    auto font = getTextButtonFont (button, button.getHeight());
    // Capitals get a little extra letter spacing. It is added here rather than in
    // getTextButtonFont, so code that measures button text should start from this font.
    if (currentSkin.capsButtons && !flag (button, buttonProperty::keepCase))
        font = font.withExtraKerningFactor (0.05f);
    return font;
}

// This measures the same font and converted text that drawButtonText paints. The drawing keeps 4
// px free on each side, so a button needs 8 px more than this width to give the text its full
// room.
float TNLookAndFeel::buttonTextWidth (juce::TextButton& button) { return textWidth (buttonTextFont (button), buttonText (button)); }

void TNLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool highlighted, bool)
{
    const auto& s = currentSkin;
    g.setColour (buttonTextColour (button, highlighted));

    const auto font = buttonTextFont (button);
    g.setFont (font);

    const int W = button.getWidth(), H = button.getHeight();
    const bool barBelow = flag (button, buttonProperty::tab) && s.tabStyle != 1;
    // Tabs with an underline give up 3 px of height, which centres the text slightly higher, clear
    // of the bar.
    const int h = barBelow ? juce::jmax (H - 3, 0) : H;
    drawFittingText (g, buttonText (button), juce::Rectangle<int> (4, 0, juce::jmax (W - 8, 0), h), juce::Justification::centred, font, 1, 0.75f);
}

void TNLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The framework's label drawing, with the text fitted the program's way.
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;
    // While the label is edited its text is not drawn, because the editor lies on top and shows
    // it.
    if (!label.isBeingEdited())
    {
        const auto font = getLabelFont (label);
        g.setColour (labelTextColour (label).withMultipliedAlpha (alpha));
        const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds());
        // The number of lines is how many whole font heights fit, but at least one: an area 40 px
        // high with a 15 px font gives 2.
        drawFittingText (g, label.getText(), area, label.getJustificationType(), font,
                         juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())), label.getMinimumHorizontalScale());
        // The colour set last is the one drawRect uses for the outline, so this has to follow the
        // text.
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
        g.setColour (label.findColour (juce::Label::outlineColourId));
    g.drawRect (label.getLocalBounds());
}

void TNLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool)
{
    const auto& c = SkinColours;
    const auto& s = currentSkin;
    const float W = (float) button.getWidth(), H = (float) button.getHeight();
    const bool on = button.getToggleState();
    // The track covers x from 1 to 31. The 13 px knob starts at 3 when off and at 16 when on,
    // leaving a 2 px margin at either end as well as above and below.
    const juce::Rectangle<float> track (1, H / 2 - 8.5f, 30, 17);

    if (s.handDrawn)
        drawSketchBox (g, on ? s.toggleOn : juce::Colours::white.withAlpha ((juce::uint8) 0x99), c.text, track, 8.5f, 2);
    else
    {
        juce::Colour off;
        if (s.darkText)
            off = alpha (c.border, highlighted ? 0xbf : 0x8c);
        else
            off = highlighted ? c.border.brighter (0.15f) : c.cardHover;
        g.setColour (on ? s.toggleOn : off);
        g.fillRoundedRectangle (track, 8.5f);
    }

    const juce::Rectangle<float> knob (on ? 16.0f : 3.0f, H / 2 - 6.5f, 13, 13);
    g.setColour (on || s.darkText ? juce::Colours::white : c.textDim.brighter (0.3f));
    g.fillEllipse (knob);
    // On a skin with dark text the knob is white in both states, so when off it gets a faint
    // outline to stand out from the pale track.
    if (!on && s.darkText)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x2e));
        g.drawEllipse (knob, 1);
    }

    g.setColour (toggleTextColour (button));
    // The text starts 8 px to the right of the track, and its width is kept from going below 0 on
    // a narrow button.
    drawFittedLabel (g, button.getButtonText(), juce::Rectangle<int> (39, 0, juce::roundToInt (juce::jmax (W - 39, 0.0f)), juce::roundToInt (H)),
                     false, 13.5f, 10.0f);
}

void TNLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The fill is made opaque to match the menu background colour set in the constructor.
    g.fillAll (SkinColours.panel.withAlpha ((juce::uint8) 0xff));
    g.setColour (SkinColours.border);
    g.drawRect (0, 0, width, height, 1);
}

void TNLookAndFeel::preparePopupMenuWindow (juce::Component& window)
{
    // A tip under an open menu would hide part of it and speak of what the menu now covers.
    menuWindowOpened (window);
}

juce::Font TNLookAndFeel::getPopupMenuFont() { return skinFont (14.5f, false); }
juce::Font TNLookAndFeel::getComboBoxFont (juce::ComboBox&) { return skinFont (14.5f, false); }

void TNLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // A StepCombo reserves 48 px for its two arrows and other combos 30 px for one. With the 8 px
    // left margin, a box 200 px wide leaves 144 or 162 px for the text.
    const int arrows = dynamic_cast<StepCombo*> (&box) != nullptr ? StepCombo::arrowsWidth : 30;
    label.setBounds (8, 1, box.getWidth() - 8 - arrows, box.getHeight() - 2);
    const auto font = getComboBoxFont (box);
    if (label.getFont() != font)
        label.setFont (font);
}

void TNLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto& s = currentSkin;
    // Children count too, because the text label covers much of the box and would otherwise end
    // the hover.
    const bool hover = box.isMouseOver (true);
    const float W = (float) width, H = (float) height, cy = H / 2;
    const juce::Rectangle<float> whole (0, 0, W, H);

    drawControlFace (g, whole, hover ? s.controlHover : s.controlFill, s.controlFill.brighter (hover ? 0.08f : 0.04f), s.controlFill.darker (0.06f));

    if (dynamic_cast<StepCombo*> (&box) != nullptr)
    {
        // The separator keeps 5 px free at both ends, so it is left out unless the box is higher
        // than 10 px.
        if (height - 5 > 5)
        {
            g.setColour (alpha (s.controlText, 0x2e));
            g.fillRect (W - 44, 5.0f, 1.0f, H - 10);
        }
        g.setColour (alpha (s.controlText, box.isEnabled() ? 0xbf : 0x59));
        // The chevrons are centred in the two 22 px zones StepCombo tests for presses: 33 px from
        // the right edge for the previous item and 11 px for the next. These offsets and the
        // separator at 44 px are literals, so they must follow a change of arrowZoneWidth.
        strokeChevron (g, { W - 31, cy - 4.5f }, { W - 35, cy }, { W - 31, cy + 4.5f });
        strokeChevron (g, { W - 13, cy - 4.5f }, { W - 9, cy }, { W - 13, cy + 4.5f });
    }
    else
    {
        g.setColour (alpha (s.controlText, 0x8c));
        strokeChevron (g, { W - 19, cy - 2 }, { W - 15, cy + 2 }, { W - 11, cy - 2 });
    }
}

namespace
{
struct BallLook
{
    // The sizes are in pixels. The colours are kept as packed ARGB numbers and become juce::Colour
    // objects when the ball is drawn.
    float diameter, shadowOffset;
    int shadowAlpha;
    juce::uint32 centre, edge, rim;
};

constexpr BallLook goldenBall { 18, 2, 0x59, 0xffffd079, 0xffe0900b, 0xff8a5a07 };
constexpr BallLook steelBall { 15, 1.5f, 0x4c, 0xffffffff, 0xffd6dde8, 0xff6a778a };

// A slider's track and value colours: the skin's, unless the slider was given its own (a slider on
// a background of another colour than the cards needs others to be seen).
struct SliderColours
{
    juce::Colour track, fill;
};

SliderColours sliderColours (const juce::Slider& slider)
{
    // Only a colour set on the slider itself counts as its own. Otherwise the skin's colour is
    // read at each paint, so these two follow a skin change.
    return { slider.isColourSpecified (juce::Slider::backgroundColourId) ? slider.findColour (juce::Slider::backgroundColourId) : currentSkin.sliderTrack,
             slider.isColourSpecified (juce::Slider::trackColourId) ? slider.findColour (juce::Slider::trackColourId) : currentSkin.sliderFill };
}

void drawTrackAndValue (juce::Graphics& g, const SliderColours& colours, float x0, float width, float cy, float pos)
{
    g.setColour (colours.track);
    g.fillRoundedRectangle (x0, cy - 2, width, 4, 2);
    g.setColour (colours.fill);
    // The value is filled from the left end to the thumb. When pos is at or before x0 the width
    // becomes 0, never negative.
    g.fillRoundedRectangle (juce::jmin (pos, x0), cy - 2, juce::jmax (pos - x0, 0.0f), 4, 2);
}

void drawDashedSlider (juce::Graphics& g, const SliderColours& colours, float x0, float x1, float cy, float pos)
{
    g.setColour (colours.track);
    // Track dashes are 4 px long and start every 7 px; the last is cut at the track's end. On a 37
    // px track the sixth dash starts at 35 and is 2 px long.
    for (float u = x0; u < x1; u += 7)
        g.fillRect (u, cy + 1.5f, juce::jmin (x1 - u, 4.0f), 1.6f);
    g.setColour (colours.fill);
    // Value dashes are 9 px long and start every 12 px. They end 2 px before the thumb's centre,
    // and the loop condition keeps each width above 0.
    for (float u = x0; u < pos - 2; u += 12)
        g.fillRoundedRectangle (u, cy - 2.5f, juce::jmin (pos - 2 - u, 9.0f), 5, 1.5f);
    drawSketchBox (g, juce::Colours::white, SkinColours.text, { pos - 7, cy - 7, 14, 14 }, 7, 2);
}

void drawFaderSlider (juce::Graphics& g, const SliderColours& colours, float x0, float x1, float width, float cy, float pos)
{
    const auto track = colours.track;
    g.setColour (track);
    g.fillRoundedRectangle (x0, cy - 6, width, 12, 2);
    g.setColour (track.brighter (0.25f));
    for (float u = x0 + 2; u < x1 - 1; u += 5)
        g.fillRect (u, cy - 5, 2.0f, 10.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (x0, cy - 6, width, 12, 2, 1);

    // The cap is 12 x 20 px, centred on the value, and is painted after the track in layers:
    // shadow, body, ridges and outline.
    const float tx = pos - 6, ty = cy - 10;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x59));
    g.fillRoundedRectangle (tx, ty + 1.5f, 12, 20, 2);
    g.setColour (juce::Colour (0xffe8e3d3));
    g.fillRoundedRectangle (tx, ty, 12, 20, 2);
    g.setColour (juce::Colour (0xff8f8977));
    // This draws three ridges, at 2.5, 5.5 and 8.5 px from the cap's left edge.
    for (float u = tx + 2.5f; u < tx + 10.5f; u += 3)
        g.fillRect (u, ty + 3, 1.0f, 14.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (tx, ty, 12, 20, 2, 1);
}

void drawBallSlider (juce::Graphics& g, const SliderColours& colours, const BallLook& ball, float x0, float width, float cy, float pos)
{
    drawTrackAndValue (g, colours, x0, width, cy, pos);
    const float d = ball.diameter, tx = pos - d / 2, ty = cy - d / 2;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) ball.shadowAlpha));
    g.fillEllipse (tx, ty + ball.shadowOffset, d, d);
    // A radial gradient whose centre lies up and to the left makes the ball look lit from there.
    // For the 18 px ball that point is 6.3 px from the left and 5.4 px from the top.
    g.setGradientFill (juce::ColourGradient (juce::Colour (ball.centre), tx + 0.35f * d, ty + 0.3f * d, juce::Colour (ball.edge), tx + d, ty + d, true));
    g.fillEllipse (tx, ty, d, d);
    g.setColour (juce::Colour (ball.rim));
    // The rim is inset by half its 1 px stroke, so its outer edge matches the ball's.
    g.drawEllipse (tx + 0.5f, ty + 0.5f, d - 1, d - 1, 1);
}

void drawPlainSlider (juce::Graphics& g, const SliderColours& colours, float x0, float width, float cy, float pos)
{
    drawTrackAndValue (g, colours, x0, width, cy, pos);
    const auto& s = currentSkin;
    // An exactly white, opaque thumb is drawn 14 px wide with a wider shadow; other colours give
    // 12 px. On skins with dark text the white thumb also gets a border, as it could vanish
    // against a light background.
    const bool whiteThumb = s.sliderThumb == juce::Colours::white;
    const float d = whiteThumb ? 14.0f : 12.0f, tx = pos - d / 2, ty = cy - d / 2;
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (s.darkText ? 0x2e : 0x59)));
    if (whiteThumb)
        g.fillEllipse (tx - 1, ty + 1, 16, 14);
    else
        g.fillEllipse (tx, ty + 1, 12, 12);
    g.setColour (s.sliderThumb);
    g.fillEllipse (tx, ty, d, d);
    if (whiteThumb && s.darkText)
    {
        g.setColour (SkinColours.border);
        g.drawEllipse (tx + 0.5f, ty + 0.5f, d - 1, d - 1, 1);
    }
}
} // namespace

void TNLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float pos, float minPos, float maxPos,
                                      juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Vertical, rotary-like and range styles are left to the framework; the skinned drawing
    // handles a single horizontal thumb.
    if (style != juce::Slider::LinearHorizontal)
        return juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, pos, minPos, maxPos, style, slider);

    const float x0 = (float) x, x1 = (float) (x + width), w = (float) width, cy = (float) y + (float) height / 2;
    const auto trackColours = sliderColours (slider);
    // The positions are already in pixels. A control style without a case of its own falls back to
    // the plain slider.
    switch (currentSkin.controlStyle)
    {
        case 1: drawDashedSlider (g, trackColours, x0, x1, cy, pos); break;
        case 2: drawFaderSlider (g, trackColours, x0, x1, w, cy, pos); break;
        case 3: drawBallSlider (g, trackColours, goldenBall, x0, w, cy, pos); break;
        case 4: drawBallSlider (g, trackColours, steelBall, x0, w, cy, pos); break;
        default: drawPlainSlider (g, trackColours, x0, w, cy, pos); break;
    }
}

namespace
{
// The framework's caret runs its blink timer from its editor's first caret placement for as long
// as the editor lives, focused or not, so every text field of a window woke the message thread
// twice and a half a second. This one stops blinking when its editor has lost the focus; the
// editor places its caret again when it regains it, which starts the blink anew. While focused it
// blinks as the framework's does.
class FocusedCaret final : public juce::CaretComponent
{
public:
    explicit FocusedCaret (juce::Component* keyFocusOwner) : juce::CaretComponent (keyFocusOwner), owner (keyFocusOwner) {}

    void setCaretPosition (const juce::Rectangle<int>& characterArea) override
    {
        // The framework's method starts the blink timer, so the focus check has to come after it.
        juce::CaretComponent::setCaretPosition (characterArea);
        if (!focused())
            blink().stopTimer();
    }

private:
    // The blink timer is the framework caret's private base.
    juce::Timer& blink() noexcept { return (juce::Timer&) *this; }
    // A caret without an owner counts as focused and keeps blinking. Focus in a child of the owner
    // does not count.
    bool focused() const { return owner == nullptr || owner->hasKeyboardFocus (false); }

    void timerCallback() override
    {
        if (!focused())
        {
            // The caret is hidden before the timer stops; otherwise it could stay visible in a
            // field without the focus.
            setVisible (false);
            blink().stopTimer();
            return;
        }
        // While another modal component blocks the owner the caret stays hidden, but the timer
        // runs on, so blinking resumes once the block ends.
        const bool blocked = owner != nullptr && owner->isCurrentlyBlockedByAnotherModalComponent();
        setVisible (!blocked && !isVisible());
    }

    juce::Component* owner;
};
} // namespace

juce::CaretComponent* TNLookAndFeel::createCaretComponent (juce::Component* keyFocusOwner)
{
    // The caller takes ownership of the new caret.
    return new FocusedCaret (keyFocusOwner);
}

juce::Label* TNLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    const auto& c = SkinColours;
    label->setFont (skinFont (14.5f, true));
    label->setJustificationType (juce::Justification::centredRight);
    // On a skin with dark text an accent brighter than 0.6 is darkened to about 74 %. This is the
    // label's starting colour; labelTextColour may still adjust it against the actual surface.
    const bool tooBright = currentSkin.darkText && perceivedBrightness (c.accent) > 0.6;
    label->setColour (juce::Label::textColourId, tooBright ? scaledChannels (c.accent, 0.7407407f) : c.accent);
    label->setColour (juce::Label::outlineColourId, transparent);
    label->setColour (juce::Label::backgroundColourId, transparent);
    // The editor colours apply while a value is typed in, because a label passes the colours set
    // on it to its editor. Being set on the label itself, they outrank those of the look and feel,
    // and a box created earlier keeps its old ones.
    label->setColour (juce::TextEditor::outlineColourId, transparent);
    label->setColour (juce::TextEditor::focusedOutlineColourId, c.accent);
    label->setColour (juce::TextEditor::backgroundColourId, c.card);
    return label;
}
} // namespace look
