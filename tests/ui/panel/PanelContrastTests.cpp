#include "tests/support/GlyphRecorder.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/FittingText.h"
#include "ui/look/MidiDragButton.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/SectionButton.h"

#include <algorithm>
#include <typeinfo>

namespace panelcontrasttests
{
using namespace panel;
using testsupport::ProcessorFixture;

namespace
{
// One text of the panel: where it is drawn and the colour it is drawn in.
struct DrawnPair
{
    juce::String what;
    juce::Rectangle<int> area; // in the panel's coordinates
    juce::Colour text;
};

juce::String describe (juce::Component& c, const juce::String& text)
{
    return juce::String (typeid (c).name()) + " \"" + text + "\"";
}

// Shown when it and every parent up to the panel are visible.
bool shownIn (juce::Component& c, juce::Component& panel)
{
    for (auto* p = &c; p != nullptr && p != &panel; p = p->getParentComponent())
        if (!p->isVisible())
            return false;
    return true;
}

void collectTexts (juce::Component& c, juce::Component& panel, std::vector<DrawnPair>& pairs)
{
    if (!shownIn (c, panel) || !c.isEnabled())
        return; // disabled controls are drawn faint on purpose
    const auto area = panel.getLocalArea (&c, c.getLocalBounds());
    auto* lf = dynamic_cast<look::TNLookAndFeel*> (&c.getLookAndFeel());
    if (auto* section = dynamic_cast<SectionButton*> (&c); section != nullptr && section->caption.isNotEmpty())
    {
        pairs.push_back ({ describe (c, section->letter), area, section->letterColour() });
        pairs.push_back ({ describe (c, section->caption), area, section->captionColour() });
    }
    else if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c); toggle != nullptr && toggle->getButtonText().isNotEmpty() && lf != nullptr)
        pairs.push_back ({ describe (c, toggle->getButtonText()), area.withTrimmedLeft (39), lf->toggleTextColour (*toggle) });
    else if (auto* button = dynamic_cast<juce::TextButton*> (&c); button != nullptr && button->getButtonText().isNotEmpty() && lf != nullptr)
        pairs.push_back ({ describe (c, button->getButtonText()), area, lf->buttonTextColour (*button, false) });
    else if (auto* drag = dynamic_cast<look::MidiDragButton*> (&c); drag != nullptr && drag->captionProvider != nullptr)
        pairs.push_back ({ describe (c, drag->captionProvider()), area, drag->textColour() });
    else if (auto* link = dynamic_cast<juce::HyperlinkButton*> (&c); link != nullptr && link->getButtonText().isNotEmpty())
        pairs.push_back ({ describe (c, link->getButtonText()), area, link->findColour (juce::HyperlinkButton::textColourId) });
    else if (auto* label = dynamic_cast<juce::Label*> (&c); label != nullptr && label->getText().isNotEmpty() && !label->isBeingEdited() && lf != nullptr)
        pairs.push_back ({ describe (c, label->getText()), area, lf->labelTextColour (*label) });

    for (auto* child : c.getChildren())
        collectTexts (*child, panel, pairs);
}

// What a text is drawn on: the middle value of each channel over its area, where the text's ink is
// the smaller part. It holds on a gradient, where no two rows are alike, and on a face with an outline.
juce::Colour backgroundOf (const juce::Image& image, juce::Rectangle<int> area)
{
    std::vector<int> channels[3];
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            channels[0].push_back (p.getRed());
            channels[1].push_back (p.getGreen());
            channels[2].push_back (p.getBlue());
        }
    juce::uint8 middle[3] {};
    for (int i = 0; i < 3; ++i)
    {
        auto& values = channels[i];
        if (values.empty())
            continue;
        std::nth_element (values.begin(), values.begin() + (long) values.size() / 2, values.end());
        middle[i] = (juce::uint8) values[values.size() / 2];
    }
    return juce::Colour (middle[0], middle[1], middle[2]);
}

struct ContrastCase
{
    const char* name;
    ProcessorFixture::Build build;
    int skin;
    const char* customColours = nullptr; // the custom skin's six colours as stored, for skin 12
};

std::ostream& operator<< (std::ostream& os, const ContrastCase& c) { return os << c.name; }

class PanelContrast : public ::testing::TestWithParam<ContrastCase>
{
protected:
    testsupport::SkinGuard skins;
};

std::vector<ContrastCase> everySkin()
{
    std::vector<ContrastCase> cases;
    static std::vector<std::string> names;
    names.reserve (2 * look::skinCount + 10);
    for (auto build : { ProcessorFixture::Build::application, ProcessorFixture::Build::plugin })
        for (int skin = 0; skin < look::skinCount; ++skin)
        {
            names.push_back (std::string (testsupport::buildName (build)) + testsupport::skinTestName (skin));
            cases.push_back ({ names.back().c_str(), build, skin });
        }
    // Custom colours a user might pick that leave a text unreadable as they stand: background,
    // panel, card, text, accent, highlight.
    for (auto build : { ProcessorFixture::Build::application, ProcessorFixture::Build::plugin })
        for (const auto& [name, colours] : { std::pair { "DarkAccentOnDark", "101010,181818,202020,E0E0E0,2A2A2A,303030" },
                                             std::pair { "PaleAccentOnWhite", "F8F8F8,FFFFFF,FAFAFA,202020,FFF59D,FFFFCC" },
                                             std::pair { "GreyOnGrey", "777777,808080,888888,999999,7A7A7A,858585" },
                                             std::pair { "LightPageDarkCards", "F0F0F0,303030,404040,F0F0F0,FFD400,00FF00" },
                                             std::pair { "SaturatedClash", "0000FF,FF0000,00FF00,FF00FF,FFFF00,00FFFF" } })
        {
            names.push_back (std::string (testsupport::buildName (build)) + "Custom" + name);
            cases.push_back ({ names.back().c_str(), build, look::customSkinIndex, colours });
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P (EverySkin, PanelContrast, ::testing::ValuesIn (everySkin()), [] (const auto& row)
                          { return std::string (row.param.name); });

// The panel of a case in advanced mode, with drums and melody on and two sections that hold chains
// (the section buttons show their keys).
struct ContrastPanel
{
    explicit ContrastPanel (const ContrastCase& c) : f (applied (c))
    {
        for (const char* id : { params::id::drumsOn, params::id::autoMelody })
            f.fixture->parameters.getParameter (id)->setValueNotifyingHost (1.0f);
        f.fixture.chain ({ testsupport::degreeSlot (0), testsupport::degreeSlot (4) });
        f.fixture->copyVariant (0, 1, false);
        testsupport::pumpMessages (100);
    }

    // Stores the case's skin and modes for the editor to read, and gives its build.
    static ProcessorFixture::Build applied (const ContrastCase& c)
    {
        look::saveSkinIndex (c.skin);
        if (c.customColours != nullptr)
            look::saveCustomSkin (c.customColours);
        prefs::setAndSave ("advanced", true);
        prefs::setAndSave ("guideSeen", true);
        return c.build;
    }

    testsupport::EditorFixture f;
    MainPanel& panel = *f.editor->getPanel();
};

TEST_P (PanelContrast, EveryTextStandsOutFromWhatItIsDrawnOn)
{
    const auto& c = GetParam();
    ContrastPanel shown (c);
    auto& panel = shown.panel;
    panel.refreshSectionButtons();
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    testsupport::savePng (image, juce::String ("panel-contrast-") + c.name);

    std::vector<DrawnPair> pairs;
    collectTexts (panel, panel, pairs);
    EXPECT_GT (pairs.size(), 40u);
    EXPECT_TRUE (std::any_of (pairs.begin(), pairs.end(), [&panel] (const auto& pair)
                              { return pair.what.contains (panel.sectionButtons[1].caption) && panel.sectionButtons[1].caption.isNotEmpty(); }))
        << "the section buttons show their keys";
    for (const auto& pair : pairs)
    {
        const auto behind = backgroundOf (image, pair.area);
        const auto seen = behind.overlaidWith (pair.text);
        const double ratio = look::contrastRatio (seen, behind);
        EXPECT_GE (ratio, look::controlContrastTarget) << pair.what << " in " << seen.toDisplayString (false) << " on "
                                                       << behind.toDisplayString (false) << " at " << pair.area.toString();
    }
}

// One text the panel paints itself, in one of its states.
struct PaintedText
{
    juce::String what;
    juce::Rectangle<int> area;
    juce::Colour text, under;
};

// Paints the panel's own surface (or, over a picture of the whole panel, what it paints over its
// children) with every glyph left out and recorded: each text with the colour it is drawn in and the
// colour of what lies under it, in an opaque picture as the window shows it. A text drawn through
// drawFittingText is named from the text watch.
void recordPaintedTexts (MainPanel& panel, const juce::String& state, bool overChildren, std::vector<PaintedText>& texts)
{
    auto image = overChildren ? panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::RGB)
                              : juce::Image (juce::Image::RGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
    look::TextWatch watch;
    testsupport::GlyphRecorder recorder (image);
    {
        juce::Graphics g (recorder);
        if (overChildren)
            panel.paintOverChildren (g);
        else
            panel.paint (g);
    }
    for (const auto& run : recorder.runs)
    {
        juce::String what = "a text";
        for (const auto& drawn : watch.texts)
            if (drawn.box.expanded (4).contains (run.area.getCentre()))
                what = "\"" + drawn.text + "\"";
        texts.push_back ({ state + ": " + what, run.area, run.colour, backgroundOf (image, run.area) });
    }
}

// The texts of the panel's own painting (captions, legend, status lines, the preset caption, the
// wordmark, the host's metre and the notice over the chain) keep 3:1 against what they lie on, in
// every state that changes them.
TEST_P (PanelContrast, EveryTextThePanelPaintsStandsOutFromWhatItLiesOn)
{
    const auto& c = GetParam();
    ContrastPanel shown (c);
    auto& panel = shown.panel;
    auto& processor = shown.f.fixture.processor();

    std::vector<PaintedText> texts;
    recordPaintedTexts (panel, "advanced", false, texts);
    panel.fileHover = true;
    recordPaintedTexts (panel, "file dragged over", true, texts);
    panel.fileHover = false;
    if (c.build == ProcessorFixture::Build::plugin)
    {
        processor.portLive.store (true);
        recordPaintedTexts (panel, "notes go to the host", false, texts);
        processor.hostRecording.store (true);
        recordPaintedTexts (panel, "the host records", false, texts);
        processor.hostRecording.store (false);
        processor.portLive.store (false);
    }
    panel.setAdvanced (false);
    recordPaintedTexts (panel, "basic", false, texts);

    const auto sections = juce::Rectangle<int>::leftTopRightBottom (panel.redoButton.getRight(), panel.redoButton.getY(), panel.sectionButtons[0].getX(),
                                                                    panel.redoButton.getBottom());
    EXPECT_TRUE (std::any_of (texts.begin(), texts.end(), [&sections] (const auto& t)
                              { return sections.contains (t.area.getCentre()); }))
        << "\"" << i18n::translate ("Секции") << "\" is among the texts";
    EXPECT_TRUE (std::any_of (texts.begin(), texts.end(), [] (const auto& t)
                              { return t.what.startsWith ("file dragged over"); }))
        << "the notice over the chain is among the texts";
    EXPECT_GT (texts.size(), 20u);
    for (const auto& t : texts)
    {
        const auto seen = t.under.overlaidWith (t.text);
        EXPECT_GE (look::contrastRatio (seen, t.under), look::textContrastTarget)
            << t.what << " in " << seen.toDisplayString (false) << " on " << t.under.toDisplayString (false) << " at " << t.area.toString();
    }
}
} // namespace
} // namespace panelcontrasttests
