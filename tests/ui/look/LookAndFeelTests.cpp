/*
 * Draws buttons, toggles, combo boxes and a slider through TNLookAndFeel and compares sampled
 * pixels, text colours, fonts and label bounds with the values of a chosen skin. The skin is
 * global state: skinPalette selects it, and both the drawing code and the expected values then
 * read SkinColours and currentSkin, so it has to be selected before a control is painted or a
 * colour is compared. Canvas carries the pixel checks that run once per skin, while the smaller
 * tests call single look-and-feel methods for one property or size. The caret tests use TwoFields
 * and watch the blink timer instead of pixels.
 */
#include "tests/support/DisplayLock.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/StepCombo.h"
#include "ui/look/TNLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>

namespace lookandfeeltests
{
using namespace look;
namespace bp = look::buttonProperty;

namespace
{
// Every control kind the look-and-feel draws, laid out on the skin's background.
struct Canvas : juce::Component
{
    // The positions set here are repeated as plain numbers in PaintsWithTheSkinColours, so moving
    // or resizing a control means moving its sample points too.
    Canvas()
    {
        // The property is passed by pointer so that null can mean a button without a special role.
        // Setting it to true is what tells the look-and-feel to draw the button as a tab, solid,
        // record, primary or waiting one.
        auto button = [this] (juce::TextButton& b, const char* text, juce::Rectangle<int> r, const juce::Identifier* property, bool on)
        {
            b.setButtonText (testsupport::utf8 (text));
            if (property != nullptr)
                b.getProperties().set (*property, true);
            b.setToggleState (on, juce::dontSendNotification);
            b.setBounds (r);
            addAndMakeVisible (b);
        };
        button (plain, "Plain", { 10, 10, 120, 32 }, nullptr, false);
        button (toggled, "On", { 140, 10, 120, 32 }, nullptr, true);
        button (tabOn, "Tab", { 270, 10, 120, 32 }, &bp::tab, true);
        button (tabOff, "Tab", { 400, 10, 120, 32 }, &bp::tab, false);
        button (solid, "Вставить", { 10, 52, 120, 32 }, &bp::solid, true);
        button (record, "●  Запись", { 140, 52, 120, 32 }, &bp::record, true);
        button (primary, "Go", { 270, 52, 120, 32 }, &bp::primary, false);
        button (waiting, "Wait", { 400, 52, 120, 32 }, &bp::waiting, false);

        toggleOn.setButtonText ("Play along");
        toggleOn.setToggleState (true, juce::dontSendNotification);
        toggleOn.setBounds (10, 94, 150, 30);
        toggleOff.setButtonText ("Play along");
        toggleOff.setBounds (170, 94, 150, 30);
        addAndMakeVisible (toggleOn);
        addAndMakeVisible (toggleOff);

        // The cast gives both list elements the type juce::ComboBox*, without which the braced
        // list has no single type to deduce. Both boxes get the same items, so they differ only in
        // what StepCombo adds.
        for (auto* c : { &combo, static_cast<juce::ComboBox*> (&stepper) })
        {
            c->addItem ("Dorian", 1);
            c->addItem ("Lydian", 2);
            c->setSelectedId (1, juce::dontSendNotification);
            addAndMakeVisible (c);
        }
        combo.setBounds (10, 136, 160, 30);
        stepper.setBounds (180, 136, 200, 30);

        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (0, 1);
        slider.setValue (0.5, juce::dontSendNotification);
        slider.setBounds (10, 178, 300, 30);
        addAndMakeVisible (slider);
        setSize (540, 220);
        // Set on the parent only: the children have no look-and-feel of their own and find this
        // one through their parent.
        setLookAndFeel (&lookAndFeel);
    }

    // The lookAndFeel member is destroyed before the juce::Component base, so the base must let go
    // of it here or it would hold a pointer to a dead object.
    ~Canvas() override { setLookAndFeel (nullptr); }

    void paint (juce::Graphics& g) override { g.fillAll (SkinColours.background); }

    TNLookAndFeel lookAndFeel;
    juce::TextButton plain, toggled, tabOn, tabOff, solid, record, primary, waiting;
    juce::ToggleButton toggleOn, toggleOff;
    juce::ComboBox combo;
    StepCombo stepper;
    juce::Slider slider;
};

// Skin colours may be translucent, while a snapshot pixel is the blend with what lies below. This
// gives the colour to expect where a control is painted straight on the canvas background.
juce::Colour over (juce::Colour colour) { return SkinColours.background.overlaidWith (colour); }

// Runs its body once per skin. The body overwrites the global skin and language, and the two
// guards, being fixture members, live from before the body starts until after it ends.
class EveryControlInEverySkin : public ::testing::TestWithParam<int>
{
protected:
    testsupport::SkinGuard guard;
    testsupport::LanguageGuard languageGuard;
};

// Range leaves out its end, so the parameters are the skin numbers 0 to skinCount - 1.
INSTANTIATE_TEST_SUITE_P (AllSkins, EveryControlInEverySkin, ::testing::Range (0, skinCount),
                          [] (const auto& row)
                          { return testsupport::skinTestName (row.param); });

// Sample points lie near a control's edge at mid height, away from the centred text. For example,
// the plain button spans x 10 to 130 and y 10 to 42, so (16, 26) is 6 pixels inside its left edge
// and halfway down. The snapshot has scale 1, so image pixels equal canvas coordinates.
TEST_P (EveryControlInEverySkin, PaintsWithTheSkinColours)
{
    i18n::languageOverride = 0;
    // Must come before Canvas is built, because its look-and-feel member is constructed with it
    // and takes colours from the current skin.
    skinPalette (GetParam());
    Canvas canvas;
    const auto image = canvas.createComponentSnapshot (canvas.getLocalBounds(), true, 1.0f);
    // Written before the checks, so the picture exists for a failing skin as well.
    testsupport::savePng (image, "look-controls-" + juce::String (testsupport::skinTestName (GetParam())));
    const auto& c = SkinColours;
    const auto& s = currentSkin;
    auto at = [&image] (int x, int y)
    { return image.getPixelAt (x, y); };
    // On skins with raised controls the face may stray further from the flat fill colour, so the
    // plain button and the combo box are compared more loosely there.
    const int faceTolerance = s.raisedControls() ? 14 : 4;

    EXPECT_TRUE (testsupport::coloursNear (at (16, 26), over (s.controlFill), faceTolerance)) << "plain face";
    EXPECT_TRUE (testsupport::coloursNear (at (146, 26), over (c.accent.withAlpha ((juce::uint8) 0x29)))) << "toggled face";
    // Tab style 1 fills the whole face of the chosen tab. The other styles leave the face empty
    // and draw a bar along the bottom: the tabs end at y 42, so the bar is sampled at y 40, in the
    // middle of each tab (270 + 60 = 330 and 400 + 60 = 460).
    if (s.tabStyle == 1)
    {
        EXPECT_TRUE (testsupport::coloursNear (at (276, 26), over (s.solidFill))) << "boxed tab";
        EXPECT_TRUE (testsupport::coloursNear (at (406, 26), c.background)) << "boxed tab off has no face";
    }
    else
    {
        EXPECT_TRUE (testsupport::coloursNear (at (330, 40), over (s.handDrawn ? c.highlight : c.accent))) << "tab bar";
        EXPECT_TRUE (testsupport::coloursNear (at (276, 26), c.background)) << "tab has no face";
        EXPECT_TRUE (testsupport::coloursNear (at (460, 40), c.background)) << "tab off has no bar";
    }
    EXPECT_TRUE (testsupport::coloursNear (at (16, 68), over (s.solidFill))) << "solid on";
    // The one button face compared with a fixed colour: a running record button looks the same in
    // each skin.
    EXPECT_TRUE (testsupport::coloursNear (at (146, 68), juce::Colour (0xffe5484d))) << "record on";
    EXPECT_TRUE (testsupport::coloursNear (at (276, 68), over (s.solidFill))) << "primary";
    EXPECT_TRUE (testsupport::coloursNear (at (406, 68), over (c.highlight))) << "waiting";

    // The "on" toggle starts at x 10, so the track is sampled 5 pixels in and the knob 22 pixels
    // in, at the right end. The "off" toggle starts at x 170 and has its knob at the left, 9
    // pixels in (179), which leaves the track free 25 pixels in (195).
    EXPECT_TRUE (testsupport::coloursNear (at (15, 109), over (s.toggleOn))) << "toggle track on";
    EXPECT_TRUE (testsupport::coloursNear (at (32, 109), juce::Colours::white)) << "toggle knob on";
    // Hand-drawn is asked first, so a hand-drawn skin gets the white track whether or not it also
    // has dark text.
    juce::Colour offTrack = s.handDrawn ? juce::Colours::white.withAlpha ((juce::uint8) 0x99)
        : s.darkText                    ? c.border.withAlpha ((juce::uint8) 0x8c)
                                        : c.cardHover;
    EXPECT_TRUE (testsupport::coloursNear (at (195, 109), over (offTrack))) << "toggle track off";
    EXPECT_TRUE (testsupport::coloursNear (at (179, 109), s.darkText ? juce::Colours::white : c.textDim.brighter (0.3f))) << "knob off";

    EXPECT_TRUE (testsupport::coloursNear (at (14, 151), over (s.controlFill), faceTolerance)) << "combo face";
    // The divider is translucent and lies on the stepper's face, so it is blended with the pixel
    // really painted there. That keeps the check valid on raised skins, where the face is not
    // exactly the fill colour. The stepper starts at x 180 and is 200 wide, so x 336 is 44 pixels
    // from its right edge.
    const auto stepFace = at (186, 151);
    EXPECT_TRUE (testsupport::coloursNear (at (336, 151), stepFace.overlaidWith (s.controlText.withAlpha ((juce::uint8) 0x2e)), 6))
        << "step divider";
    // Only asks that something was drawn over the face, since the exact colour of an arrow pixel
    // depends on edge smoothing.
    EXPECT_FALSE (testsupport::coloursNear (at (371, 151), stepFace, 10)) << "right arrow";

    // getPositionOfValue counts from the slider's own left edge; adding the slider's x of 10 turns
    // it into a canvas coordinate. The vertical centre is 178 + 30 / 2 = 193.
    const float pos = canvas.slider.getPositionOfValue (0.5) + 10;
    const int cx = juce::roundToInt (pos), cy = 193;
    const auto thumb = at (cx, cy);
    switch (s.controlStyle)
    {
        case 1: EXPECT_TRUE (testsupport::coloursNear (thumb, juce::Colours::white)) << "dashed thumb"; break;
        // Sampled 2.5 pixels left of the centre and rounded up to a whole pixel: a centre at 160
        // gives 157.5 and so x 158.
        case 2: EXPECT_TRUE (testsupport::coloursNear (at ((int) std::ceil (pos - 6 + 3.5f), cy), juce::Colour (0xffe8e3d3))) << "fader cap"; break;
        // The metal balls are shaded, so they are told apart by tint rather than by one exact
        // colour: gold has far more red than blue, steel has nearly equal amounts and is bright.
        case 3: EXPECT_GT (thumb.getRed() - thumb.getBlue(), 60) << "golden ball"; break;
        case 4:
            EXPECT_LT (std::abs (thumb.getRed() - thumb.getBlue()), 40) << "steel ball";
            EXPECT_GT (thumb.getBrightness(), 0.7f);
            break;
        default: EXPECT_TRUE (testsupport::coloursNear (thumb, over (s.sliderThumb))) << "thumb"; break;
    }
    // Four pixels right of the position of value 0. With the slider at 0.5 this lies between the
    // start of the track and the thumb, in the filled part.
    const int valueX = (int) (canvas.slider.getPositionOfValue (0.0) + 10) + 4;
    if (s.controlStyle != 2) // the fader draws no value part
    {
        EXPECT_TRUE (testsupport::coloursNear (at (valueX, cy), over (s.sliderFill))) << "value part";
    }
}

// Checks the colour ids that stock JUCE components look up by themselves. Each half builds a new
// TNLookAndFeel after skinPalette, so its table is filled from the skin under test.
TEST (LookAndFeelColours, TableFollowsTheSkin)
{
    testsupport::SkinGuard guard;
    skinPalette (2); // light, dark control text: the "on" text is a darker accent
    {
        TNLookAndFeel laf;
        EXPECT_EQ (laf.findColour (juce::TextButton::textColourOnId), scaledChannels (SkinColours.accent, 0.8f));
        EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedTextColourId), SkinColours.text);
        EXPECT_EQ (laf.findColour (juce::ComboBox::arrowColourId), currentSkin.controlText.withAlpha ((juce::uint8) 0x8c));
        EXPECT_EQ (laf.findColour (juce::ComboBox::outlineColourId).getAlpha(), 0);
        EXPECT_EQ (laf.findColour (juce::ScrollBar::thumbColourId), SkinColours.textDim.withAlpha ((juce::uint8) 0x80));
    }
    skinPalette (0);
    {
        TNLookAndFeel laf;
        EXPECT_EQ (laf.findColour (juce::TextButton::textColourOnId), SkinColours.accent);
        EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedTextColourId), juce::Colours::white);
        EXPECT_EQ (laf.findColour (juce::ResizableWindow::backgroundColourId), SkinColours.background);
        EXPECT_EQ (laf.findColour (juce::TooltipWindow::backgroundColourId), SkinColours.cardHover);
    }
}

// One button state and the text colour it must give. The property pointer must not be null,
// because the test dereferences it unchecked; second may be null and adds another role to the same
// button.
struct TextColourCase
{
    const char* name;
    int skin;
    const juce::Identifier* property;
    const juce::Identifier* second;
    bool on;
    bool enabled;
    juce::uint32 expected; // 0: see below
};

// GoogleTest uses this to print the parameter in its messages; without it a failing case would
// show up as raw bytes.
std::ostream& operator<< (std::ostream& os, const TextColourCase& c) { return os << c.name; }

class ButtonTextColour : public ::testing::TestWithParam<TextColourCase>
{
protected:
    testsupport::SkinGuard guard;
};

// RecordOffDisabled is RecordOffDark with its alpha halved from 0xff to 0x80. RecordOffLight is
// the same red darkened to about 0.74 in each channel: 255 becomes 188, 107 becomes 79 and 111
// becomes 82. SolidWaiting sets two properties on a button that is off.
INSTANTIATE_TEST_SUITE_P (
    Cases, ButtonTextColour,
    ::testing::Values (TextColourCase { "RecordOnDark", 0, &bp::record, nullptr, true, true, 0xffffffff },
                       TextColourCase { "RecordOffDark", 0, &bp::record, nullptr, false, true, 0xffff6b6f },
                       TextColourCase { "RecordOffLight", 2, &bp::record, nullptr, false, true, 0xffbc4f52 },
                       TextColourCase { "RecordOffDisabled", 0, &bp::record, nullptr, false, false, 0x80ff6b6f },
                       TextColourCase { "SolidWaiting", 0, &bp::solid, &bp::waiting, false, true, 0xff141518 },
                       TextColourCase { "SolidOn", 2, &bp::solid, nullptr, true, true, 0xffffffff },
                       // Yams' white on its orange accent stands out 2.3:1 only: the skin's text colour takes its place.
                       TextColourCase { "PrimaryLight", 4, &bp::primary, nullptr, false, true, 0xff1d1b19 }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (ButtonTextColour, FollowsTheProperties)
{
    const auto& c = GetParam();
    skinPalette (c.skin);
    TNLookAndFeel laf;
    juce::TextButton button ("x");
    button.setLookAndFeel (&laf);
    button.getProperties().set (*c.property, true);
    if (c.second != nullptr)
        button.getProperties().set (*c.second, true);
    button.setToggleState (c.on, juce::dontSendNotification);
    button.setEnabled (c.enabled);
    // The expected values are full ARGB numbers, so a wrong alpha fails as well as a wrong hue.
    EXPECT_EQ (laf.buttonTextColour (button, false).getARGB(), c.expected);
    button.setLookAndFeel (nullptr);
}

// A tab that is off shows the skin's text colour at alpha 0x9e, about 62 percent. It reaches full
// strength either when the second argument is true or when the tab is toggled on.
TEST (ButtonText, PlainButtonKeepsItsOffColourAndTabsDim)
{
    testsupport::SkinGuard guard;
    skinPalette (1);
    TNLookAndFeel laf;
    juce::TextButton plainButton ("x"), tab ("t");
    plainButton.setLookAndFeel (&laf);
    tab.setLookAndFeel (&laf);
    tab.getProperties().set (bp::tab, true);
    EXPECT_EQ (laf.buttonTextColour (plainButton, false), currentSkin.controlText);
    EXPECT_EQ (laf.buttonTextColour (tab, false), SkinColours.text.withAlpha ((juce::uint8) 0x9e));
    EXPECT_EQ (laf.buttonTextColour (tab, true), SkinColours.text);
    tab.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (laf.buttonTextColour (tab, false), SkinColours.text); // light skin, tab style 0
    plainButton.setLookAndFeel (nullptr);
    tab.setLookAndFeel (nullptr);
}

// Skin 3 shows button texts in capitals and skin 0 does not. The Cyrillic label makes sure that
// the conversion is not limited to ASCII letters.
TEST (ButtonText, CapitalSkinsUpperCaseUnlessKeepCase)
{
    testsupport::SkinGuard guard;
    skinPalette (3);
    TNLookAndFeel laf;
    juce::TextButton button (testsupport::utf8 ("Запись"));
    EXPECT_EQ (TNLookAndFeel::buttonText (button), testsupport::utf8 ("ЗАПИСЬ"));
    EXPECT_FLOAT_EQ (laf.getTextButtonFont (button, 30).getHeight(), skinFont (12.8f, true).getHeight());
    button.getProperties().set (bp::tab, true);
    EXPECT_FLOAT_EQ (laf.getTextButtonFont (button, 30).getHeight(), skinFont (13, true).getHeight());
    button.getProperties().set (bp::keepCase, true);
    EXPECT_EQ (TNLookAndFeel::buttonText (button), testsupport::utf8 ("Запись"));
    // The look-and-feel built under skin 3 stays in use: the text and fonts must follow the skin
    // that is current at the time of the call, not the one it was built with.
    skinPalette (0);
    juce::TextButton plainButton ("Plain");
    EXPECT_EQ (TNLookAndFeel::buttonText (plainButton), "Plain");
    EXPECT_FLOAT_EQ (laf.getTextButtonFont (plainButton, 30).getHeight(), skinFont (14, false).getHeight());
    EXPECT_FALSE (laf.getTextButtonFont (plainButton, 30).isBold());
    // This button still carries the tab property from above, hence the larger bold font; the plain
    // button beside it gets 14 and no bold.
    EXPECT_FLOAT_EQ (laf.getTextButtonFont (button, 30).getHeight(), skinFont (15, true).getHeight());
}

// The namePart property holds the piece of the label that keeps its case. For "Em then more" with
// the part "Em" the result is "Em THEN MORE". A part that does not occur in the label, or an empty
// one, leaves nothing to protect, so the whole label goes to capitals.
TEST (ButtonText, CapitalSkinsKeepTheCaseOfANamePart)
{
    // "AM", "CM" and "DB" would name other chords: only the words go to capitals.
    testsupport::SkinGuard guard;
    skinPalette (3);
    struct Case
    {
        const char* name;
        const char* text;
        const char* part;
        const char* shown;
    };
    for (const auto& c : { Case { "keyAtTheEnd", "To the relative minor  Am", "Am", "TO THE RELATIVE MINOR  Am" },
                           Case { "flatKey", "A half step up  Db", "Db", "A HALF STEP UP  Db" },
                           Case { "modeSuffix", "As in section B  D dor", "D dor", "AS IN SECTION B  D dor" },
                           Case { "nameInTheMiddle", "Em then more", "Em", "Em THEN MORE" },
                           Case { "nameNotInTheText", "Plain words", "Bbm", "PLAIN WORDS" },
                           Case { "noName", "Plain words", "", "PLAIN WORDS" } })
    {
        juce::TextButton button (c.text);
        button.getProperties().set (bp::namePart, juce::String (c.part));
        EXPECT_EQ (TNLookAndFeel::buttonText (button), juce::String (c.shown)) << c.name;
    }
    skinPalette (0);
    juce::TextButton lower ("To the relative minor  Am");
    lower.getProperties().set (bp::namePart, "Am");
    EXPECT_EQ (TNLookAndFeel::buttonText (lower), "To the relative minor  Am") << "a skin without capitals shows the text as it is";
}

// Draws on a cleared transparent image instead of a canvas, so a single painted pixel shows up and
// a colour can be compared without blending it with a background.
TEST (QuietButton, ShowsNoFaceUntilHovered)
{
    testsupport::SkinGuard guard;
    skinPalette (2);
    TNLookAndFeel laf;
    juce::TextButton button ("");
    button.setSize (80, 30);
    button.getProperties().set (bp::quiet, true);
    // The image is used for both draws. That works because the first one must leave it untouched,
    // so the hover colour lands on empty pixels.
    juce::Image image (juce::Image::ARGB, 80, 30, true);
    {
        // Each Graphics object ends with its block, so drawing is finished before the pixels are
        // read.
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, {}, false, false);
    }
    EXPECT_EQ (testsupport::countPixelsDifferentFrom (image, juce::Colours::transparentBlack), 0);
    {
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, {}, true, false);
    }
    EXPECT_EQ (image.getPixelAt (40, 15), currentSkin.controlHover);
    EXPECT_EQ (laf.buttonTextColour (button, false), SkinColours.textDim);
}

// Disabling takes the text alpha from 0xff to 0x80, but the face must still equal controlFill
// exactly.
TEST (DisabledButton, HalvesTheTextButNotTheFace)
{
    testsupport::SkinGuard guard;
    skinPalette (0);
    TNLookAndFeel laf;
    juce::TextButton button ("x");
    button.setSize (80, 30);
    button.setEnabled (false);
    EXPECT_EQ (laf.buttonTextColour (button, false).getAlpha(), 0x80);
    juce::Image image (juce::Image::ARGB, 80, 30, true);
    {
        juce::Graphics g (image);
        laf.drawButtonBackground (g, button, {}, false, false);
    }
    EXPECT_EQ (image.getPixelAt (40, 15), currentSkin.controlFill);
}

// Both boxes are 200 wide and their text starts at x 8. The stepper keeps 48 pixels free on the
// right (200 - 8 - 48 = 144), which ends the text at x 152, just before the divider at 156. The
// plain combo keeps 30 free (200 - 8 - 30 = 162).
TEST (ComboText, LeavesRoomForTheArrows)
{
    testsupport::SkinGuard guard;
    TNLookAndFeel laf;
    StepCombo stepper;
    juce::ComboBox plainCombo;
    juce::Label label;
    stepper.setSize (200, 30);
    plainCombo.setSize (200, 30);
    laf.positionComboBoxText (stepper, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, 144, 28));
    laf.positionComboBoxText (plainCombo, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (8, 1, 162, 28));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), skinFont (14.5f, false).getHeight());
}

// Tests the two heights on either side of the limit: 10 must have no divider and 11 must have one.
// The divider is at x 156, 44 pixels from the right edge, and is compared with the face 6 pixels
// to its left. Both heights sample row 5, as the division rounds down.
TEST (StepComboLook, DividerOnlyWhenTallEnough)
{
    testsupport::SkinGuard guard;
    skinPalette (0);
    TNLookAndFeel laf;
    StepCombo stepper;
    for (int height : { 10, 11 })
    {
        stepper.setSize (200, height);
        juce::Image image (juce::Image::ARGB, 200, height, true);
        {
            juce::Graphics g (image);
            laf.drawComboBox (g, 200, height, false, 0, 0, 0, 0, stepper);
        }
        const auto divider = image.getPixelAt (156, height / 2);
        const auto face = image.getPixelAt (150, height / 2);
        EXPECT_EQ (divider != face, height == 11) << height;
    }
}
} // namespace

namespace
{
// Two text fields in a window of their own, drawn by the program's look-and-feel.
struct TwoFields : juce::Component
{
    TwoFields()
    {
        setLookAndFeel (&lookAndFeel);
        for (auto* field : { &first, &second })
        {
            // The false keeps the editor from sending a text change message.
            field->setText ("Моя мелодия", false);
            addAndMakeVisible (*field);
        }
        first.setBounds (10, 10, 200, 26);
        second.setBounds (10, 50, 200, 26);
        setSize (220, 90);
    }
    ~TwoFields() override { setLookAndFeel (nullptr); }

    // Whether a field's caret runs its blink timer (the framework caret's private base).
    static bool blinking (juce::TextEditor& field)
    {
        // The caret is not a direct child of the editor but sits deeper in its component tree, so
        // the search goes down level by level. A lambda cannot name itself, hence the
        // std::function captured by reference, which is valid as it is only called inside this
        // method.
        std::function<juce::CaretComponent*(juce::Component&)> find = [&find] (juce::Component& c) -> juce::CaretComponent*
        {
            for (auto* child : c.getChildren())
            {
                if (auto* caret = dynamic_cast<juce::CaretComponent*> (child))
                    return caret;
                if (auto* inner = find (*child))
                    return inner;
            }
            return nullptr;
        };
        auto* caret = find (field);
        // The Timer base is private, so static_cast would not compile; the C-style cast is allowed
        // to ignore access. A field in which no caret is found counts as not blinking.
        return caret != nullptr && ((juce::Timer*) caret)->isTimerRunning();
    }

    TNLookAndFeel lookAndFeel;
    juce::TextEditor first, second;
};
} // namespace

// Needs no window. Moving the caret must not start its blink timer while the field is without the
// keyboard focus.
TEST (Caret, RestsInFieldsWithoutTheFocus)
{
    TwoFields fields;
    fields.first.setCaretPosition (2);
    fields.second.setCaretPosition (4);
    EXPECT_FALSE (TwoFields::blinking (fields.first)) << "no field has the focus yet";
    EXPECT_FALSE (TwoFields::blinking (fields.second));
}

// Real keyboard focus needs a window on a display, so the test is skipped before anything is
// created where there is none.
TEST (Caret, FollowsTheFocusInAWindow)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs a display";
    testsupport::DisplayLock lock;
    TwoFields fields;
    fields.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    // The window must be on the desktop and visible before it is brought to the front, and the
    // message loop has to run for the window system's events to arrive.
    fields.setVisible (true);
    fields.getPeer()->toFront (true);
    testsupport::runMessageLoop (300);

    fields.first.grabKeyboardFocus();
    // The focus may arrive late, so this polls in steps of 50 ms for up to 3 seconds and goes on
    // as soon as it is there.
    for (int waited = 0; waited < 3000 && !fields.first.hasKeyboardFocus (false); waited += 50)
        testsupport::runMessageLoop (50);
    // An ASSERT ends the test here, since the blink checks below mean nothing without the focus.
    ASSERT_TRUE (fields.first.hasKeyboardFocus (false));
    EXPECT_TRUE (TwoFields::blinking (fields.first));
    EXPECT_FALSE (TwoFields::blinking (fields.second));

    fields.second.grabKeyboardFocus();
    testsupport::runMessageLoop (100);
    EXPECT_FALSE (TwoFields::blinking (fields.first)) << "the field that lost the focus rests";
    EXPECT_TRUE (TwoFields::blinking (fields.second));
    fields.removeFromDesktop();
}
} // namespace lookandfeeltests
