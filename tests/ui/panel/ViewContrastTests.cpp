#include "tests/support/GlyphRecorder.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/palettes/PaletteTestSupport.h"
#include "tests/ui/panel/ContrastTestSupport.h"

#include "ui/look/FittingText.h"
#include "ui/look/Skin.h"
#include "ui/panel/MainPanel.h"

#include <typeinfo>

// The texts the views inside the main window draw (the chord palettes, the chain editor, the bar-lock
// strip and the keyboard strip's labels) keep 3:1 against what they lie on, painted as the panel shows
// them, in every skin and with hostile custom colours.
namespace viewcontrasttests
{
using namespace panel;
using namespace testsupport;

namespace
{
// One text a view draws: where, in what colour, on what, and whether it belongs to a disabled part.
struct SeenText
{
    juce::String what;
    juce::Rectangle<int> area; // in the view's coordinates
    juce::Colour text, under;
    bool disabled = false;
};

// The view's component tree painted as the framework paints it, each component's glyphs recorded
// and named from the texts it drew (a text drawn outside drawFittingText is named by its component).
class TreeRecorder
{
public:
    TreeRecorder (GlyphRecorder& r) : recorder (r) {}

    void paint (juce::Component& c, juce::Graphics& g, juce::Point<int> offset, bool disabled)
    {
        disabled = disabled || !c.isEnabled();
        record (c, offset, disabled, [&]
                { c.paint (g); });
        for (auto* child : c.getChildren())
        {
            if (!child->isVisible())
                continue;
            juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (child->getPosition());
            g.reduceClipRegion (child->getLocalBounds());
            paint (*child, g, offset + child->getPosition(), disabled);
        }
        record (c, offset, disabled, [&]
                { c.paintOverChildren (g); });
    }

    std::vector<std::pair<juce::String, bool>> owners; // per run: who drew it, disabled

private:
    template <typename Paint>
    void record (juce::Component& c, juce::Point<int> offset, bool disabled, Paint&& paintIt)
    {
        const auto runsBefore = recorder.runs.size();
        const auto textsBefore = watch.texts.size();
        paintIt();
        for (auto i = runsBefore; i < recorder.runs.size(); ++i)
        {
            juce::String what = juce::String (typeid (c).name()) + " text";
            for (auto t = textsBefore; t < watch.texts.size(); ++t)
                if ((watch.texts[t].box + offset).expanded (4).contains (recorder.runs[i].area.getCentre()))
                    what = juce::String (typeid (c).name()) + " \"" + watch.texts[t].text + "\"";
            owners.resize (i + 1);
            owners[i] = { what, disabled };
        }
    }

    GlyphRecorder& recorder;
    look::TextWatch watch;
};

// Paints one view on the panel's own painting under it, as the window shows it, with every glyph of
// the view and its children left out and recorded; saves the picture the window shows.
void recordView (MainPanel& panel, juce::Component& view, const juce::String& state, const juce::String& caseName, std::vector<SeenText>& texts)
{
    const auto bounds = view.getBounds();
    juce::Image image (juce::Image::RGB, juce::jmax (1, bounds.getWidth()), juce::jmax (1, bounds.getHeight()), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setOrigin (-bounds.getPosition());
        panel.paint (g);
    }
    GlyphRecorder recorder (image);
    TreeRecorder tree (recorder);
    {
        juce::Graphics g (recorder);
        tree.paint (view, g, {}, false);
    }
    savePng (panel.createComponentSnapshot (bounds, true, 1.0f), "view-contrast-" + caseName + "-" + state.replaceCharacter (' ', '-'));
    for (size_t i = 0; i < recorder.runs.size(); ++i)
    {
        const auto& run = recorder.runs[i];
        const auto& [what, disabled] = tree.owners[i];
        texts.push_back ({ state + ": " + what, run.area, run.colour, backgroundOf (image, run.area), disabled });
    }
}

// The first point of a view, on a grid of 4 px, that holds a chord.
juce::Point<int> firstChordIn (chords::ChordSourceView& view)
{
    for (int y = 2; y < view.getHeight(); y += 4)
        for (int x = 2; x < view.getWidth(); x += 4)
        {
            theory::Slot slot;
            juce::Rectangle<int> bounds;
            if (view.chordAt ({ x, y }, slot, bounds))
                return bounds.getCentre();
        }
    return { -1, -1 };
}

// A view works out the colour of a face it lays in translucent coats; the renderer's blending may
// land a unit of a channel from that, which moves a ratio by a hundredth or two.
constexpr double blendingSlack = 0.03;

void expectReadable (const std::vector<SeenText>& texts, size_t least)
{
    size_t checked = 0;
    for (const auto& t : texts)
    {
        if (t.disabled)
            continue;
        ++checked;
        const auto seen = t.under.overlaidWith (t.text);
        EXPECT_GE (look::contrastRatio (seen, t.under), look::textContrastTarget - blendingSlack)
            << t.what << " in " << seen.toDisplayString (false) << " on " << t.under.toDisplayString (false) << " at " << t.area.toString();
    }
    EXPECT_GE (checked, least) << "the texts were seen";
}

// The panel of a case with a chain that shows every kind of card: diatonic and chromatic chords, an
// inversion, a key change, a rest and a long chord; the second card selected and the third playing,
// the second bar kept, and notes sounding on C keys in all three parts.
struct ViewPanel : ContrastPanel
{
    explicit ViewPanel (const ContrastCase& c) : ContrastPanel (c)
    {
        auto inverted = degreeSlot (4, 1);
        inverted.inversion = 1;
        f.fixture.chain ({ degreeSlot (0), chromaticSlot (10, 0), withKeyChange (degreeSlot (3), 7, 0), inverted, restSlot(),
                           degreeSlot (5, 0, 2.0) })
            .selection (1)
            .playing (2.5)
            .sounding ({ 60, 64, 67 }, { 48 }, { 72, 76 }, 0);
        pumpMessages (100);
        const auto cell = panel.barLocks.cellBox (1, panel.barLocks.cellCount()).getCentre();
        panel.barLocks.mouseDown (palettetest::mouseEvent (panel.barLocks, cell, cell));
        pumpMessages (50);
    }
};

class ViewContrast : public ::testing::TestWithParam<ContrastCase>
{
protected:
    SkinGuard skins;
};

INSTANTIATE_TEST_SUITE_P (EverySkin, ViewContrast, ::testing::ValuesIn (everySkinAndHostileColours()), [] (const auto& row)
                          { return std::string (row.param.name); });

// A palette on its page, still and with the mouse over its first chord.
void expectPaletteReadable (const ContrastCase& c, int page, chords::ChordSourceView& (*viewOf) (MainPanel&), const char* name, size_t least)
{
    ViewPanel shown (c);
    auto& panel = shown.panel;
    panel.setPage (page);
    auto& view = viewOf (panel);
    ASSERT_TRUE (view.isVisible());
    std::vector<SeenText> texts;
    recordView (panel, view, juce::String (name) + " still", c.name, texts);
    const auto chord = firstChordIn (view);
    ASSERT_GE (chord.x, 0);
    view.mouseMove (palettetest::mouseEvent (view, chord.toFloat(), chord.toFloat()));
    recordView (panel, view, juce::String (name) + " hovered", c.name, texts);
    expectReadable (texts, least);
}

TEST_P (ViewContrast, ThePaletteOfTheModeIsReadable)
{
    expectPaletteReadable (
        GetParam(), 0, [] (MainPanel& p) -> chords::ChordSourceView&
        { return p.paletteView; },
        "palette", 60);
}

TEST_P (ViewContrast, TheCircleOfFifthsIsReadable)
{
    expectPaletteReadable (
        GetParam(), 1, [] (MainPanel& p) -> chords::ChordSourceView&
        { return p.circleView; },
        "circle", 30);
}

TEST_P (ViewContrast, TheCadencesAreReadable)
{
    expectPaletteReadable (
        GetParam(), 2, [] (MainPanel& p) -> chords::ChordSourceView&
        { return p.cadenceView; },
        "cadences", 20);
}

TEST_P (ViewContrast, TheChordsOutsideTheKeyAreReadable)
{
    expectPaletteReadable (
        GetParam(), 3, [] (MainPanel& p) -> chords::ChordSourceView&
        { return p.outsideView; },
        "outside", 40);
}

TEST_P (ViewContrast, TheExploreMapIsReadable)
{
    expectPaletteReadable (
        GetParam(), 6, [] (MainPanel& p) -> chords::ChordSourceView&
        { return p.exploreView; },
        "explore", 40);
}

// The chain with every kind of card, a selected and a playing one.
TEST_P (ViewContrast, TheChainsCardsAndBarNumbersAreReadable)
{
    const auto& c = GetParam();
    ViewPanel shown (c);
    auto& panel = shown.panel;
    std::vector<SeenText> texts;
    recordView (panel, panel.progressionView, "chain", c.name, texts);
    expectReadable (texts, 15);
}

TEST_P (ViewContrast, TheBarLockStripIsReadable)
{
    const auto& c = GetParam();
    ViewPanel shown (c);
    auto& panel = shown.panel;
    ASSERT_NE (shown.f.fixture->lockedMelodyBars(), 0u) << "a bar is kept";
    std::vector<SeenText> texts;
    recordView (panel, panel.barLocks, "bar locks", c.name, texts);
    expectReadable (texts, 6);
}

TEST_P (ViewContrast, TheKeyboardsLabelsAreReadable)
{
    const auto& c = GetParam();
    ViewPanel shown (c);
    auto& panel = shown.panel;
    std::vector<SeenText> texts;
    recordView (panel, panel.keyboardView, "keyboard", c.name, texts);
    expectReadable (texts, 6);
}
} // namespace
} // namespace viewcontrasttests
