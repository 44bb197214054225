#include "tests/support/GlyphRecorder.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/ContrastTestSupport.h"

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

using testsupport::ContrastCase;
using testsupport::ContrastPanel;
using testsupport::backgroundOf;

class PanelContrast : public ::testing::TestWithParam<ContrastCase>
{
protected:
    testsupport::SkinGuard skins;
};

INSTANTIATE_TEST_SUITE_P (EverySkin, PanelContrast, ::testing::ValuesIn (testsupport::everySkinAndHostileColours()), [] (const auto& row)
                          { return std::string (row.param.name); });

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
