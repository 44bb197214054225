// The result views painted in states that reach every pass of their paint (cursor, tinted slot,
// swing mark, repeat sign, scrolled lines, tablature and fretboard strip, falling notes, lit keys,
// hovered and dragged range bars, light and glass skins), compared pixel for pixel with golden
// images: a change to how they are drawn, meant or not, shows here. QL_UPDATE_GOLDEN=1 writes the
// images afresh (tests/support/Golden.h).

#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "tests/support/Golden.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/Snapshot.h"
#include "ui/look/Skin.h"
#include "ui/results/KeyboardStrip.h"
#include "ui/results/PlayingGuide.h"
#include "ui/results/ScoreView.h"

#include <gtest/gtest.h>

#include <functional>

namespace goldenpicturestest
{
namespace
{
using namespace testsupport;

constexpr int pageW = 1120, pageH = 284; // the results page's place in the panel
constexpr int stripW = 1116, stripH = 105; // the keyboard strip's place in its card

// Given to the score view in place of a running clock, so that whatever its paint works out from
// the time comes out the same on every run.
juce::uint32 fixedClock() { return 100000; }

// Takes the value in the parameter's own units and converts it to the 0 to 1 scale that
// setValueNotifyingHost expects; a plain 28 passed straight on would be out of range. The id must
// name one of the processor's parameters, because the pointer is used unchecked.
void setPlain (TonvexProcessor& p, const char* id, float value)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Six slots with a chromatic chord, a seventh and a half-bar rest, in D major.
void richChain (ProcessorFixture& f)
{
    f.chain ({ degreeSlot (0), degreeSlot (5), degreeSlot (3), chromaticSlot (10, 0), degreeSlot (4, 1), restSlot (0.5) }).key (2, 0);
    // The sounding notes are D, F sharp and A with a D below and one above: 62, 38 and 74 all
    // leave 2 when divided by 12, the same 2 that is given as the key.
    f.sounding ({ 62, 66, 69 }, { 38 }, { 74 }, 2);
}

// Walks the seven degrees round and round and gives every third slot a 3 as its second argument.
// Slot 8, for example, has degree 8 % 7 = 1 and, as 8 % 3 = 2, the 3. Since 7 and 3 share no
// factor, the pattern repeats only after 21 slots. The count must fit the progression's slot
// array, which is indexed without a check.
void longChain (ProcessorFixture& f, int bars)
{
    theory::Progression chain;
    chain.count = bars;
    for (int i = 0; i < bars; ++i)
        chain.slots[(size_t) i] = degreeSlot (i % 7, i % 3 == 2 ? 3 : 0);
    f.chain (chain);
}

// What is done to the view besides its processor's state.
enum class Variant
{
    plain,
    // Read by the score test alone; the two pointer variants below are read by the keyboard test
    // alone, and the guide test looks at none of them.
    exportPicture, // the score's off-screen export view
    hoveredChordBar, // the pointer rests on the keyboard strip's chord bar
    draggedMelodyBar, // the melody bar is held down
};

// One row of a test table. The last two members have defaults, so a scene in the first skin can
// leave them out, but one that names a variant must spell out the skin before it.
struct Scene
{
    // Names the test case, the saved picture and the golden image, so renaming a scene parts it
    // from its image. The three suites save into the same folder, so a name must be unique across
    // all of them.
    const char* name;
    // Run in SetUp, before the test body builds its view, so the view meets the processor already
    // in this state.
    std::function<void (ProcessorFixture&)> set;
    // The number handed to look::skinPalette; the scenes below use 1 for the light skin and 11 for
    // the glass one.
    int skin = 0;
    Variant variant = Variant::plain;
};

// GoogleTest finds this through the namespace of Scene and prints the name when a case fails;
// without it the report would show the raw bytes of the struct.
void PrintTo (const Scene& scene, std::ostream* os) { *os << scene.name; }

// GoogleTest accepts only letters, digits and underscores in a case name, while the scene names
// hold hyphens, so they pass through goldenCaseName.
std::string sceneName (const ::testing::TestParamInfo<Scene>& info) { return goldenCaseName (info.param.name); }

class GoldenFixture : public ::testing::TestWithParam<Scene>
{
protected:
    void SetUp() override
    {
        GetParam().set (f);
        look::skinPalette (GetParam().skin);
    }
    // The skin is set for the whole process, not for one view, so it is put back here even after a
    // failed check; otherwise the tests that run next would be painted in this scene's skin.
    void TearDown() override { look::skinPalette (0); }

    ::testing::AssertionResult matchesGolden (const juce::Image& image)
    {
        // Saved before the comparison, so the painted picture is there to look at when the two
        // differ.
        savePng (image, juce::String ("golden-") + GetParam().name);
        return matchesGoldenImage (image, juce::String ("ui/results/golden/") + GetParam().name);
    }

    // Made anew for each case. The views are locals of the test bodies and so are destroyed before
    // this fixture, whose processor they refer to.
    ProcessorFixture f;
};

//==============================================================================
// The score

class GoldenScore : public GoldenFixture
{
};

TEST_P (GoldenScore, PaintsAsTheGoldenImage)
{
    const bool exportMode = GetParam().variant == Variant::exportPicture;
    score::ScoreView view (f.processor(), exportMode);
    view.setClock (&fixedClock);
    // The export picture gets a taller area than the page's 284, so more of its lines fit in the
    // image.
    const int height = exportMode ? 560 : pageH;
    view.setBounds (0, 0, pageW, height);
    // Cleared to transparent. The view's paint is called directly, with no parent behind it, so
    // pixels it leaves alone stay transparent in the golden image as well.
    juce::Image image (juce::Image::ARGB, pageW, height, true);
    {
        // The braces end the Graphics before the image is read, so no drawing is still pending
        // when the pixels are compared.
        juce::Graphics g (image);
        view.paint (g);
    }
    EXPECT_TRUE (matchesGolden (image));
}

INSTANTIATE_TEST_SUITE_P (
    Views, GoldenScore,
    ::testing::Values (
        Scene { "score-piano-playing", [] (ProcessorFixture& f)
                {
                    richChain (f);
                    // Positions count in bars from the start of the chain: 1.4 lies in the second
                    // slot, which covers 1.0 to 2.0.
                    f.playing (1.4);
                    // Selects the notation: 0 in the piano scenes, 1 in the tablature ones and 2
                    // in the fingerstyle ones.
                    f->scoreView = 0;
                } },
        Scene { "score-piano-flats-in-three-four-stopped", [] (ProcessorFixture& f)
                {
                    // The slot of 0.5 and the one of 1.5 after it fill two bars together, so the
                    // chord between them changes in the middle of a bar.
                    f.chain ({ degreeSlot (0), degreeSlot (3, 3), chromaticSlot (1, 0, 0.5), degreeSlot (4, 1, 1.5), degreeSlot (5) }).key (5, 1).metre (2).stopped();
                    f->scoreView = 0;
                } },
        Scene { "score-piano-long-chain-scrolled-to-the-playing-line", [] (ProcessorFixture& f)
                {
                    longChain (f, 24);
                    // Bar 22.5 is close to the end of the 24 slots, so the playing line is well
                    // below the first one and the view has to scroll to show it.
                    f.key (0, 0).metre (1).playing (22.5);
                    f->scoreView = 0;
                } },
        Scene { "score-tablature-playing", [] (ProcessorFixture& f)
                {
                    richChain (f);
                    f.playing (1.4);
                    f->scoreView = 1;
                } },
        Scene { "score-tablature-sharps-in-six-eight", [] (ProcessorFixture& f)
                {
                    longChain (f, 10);
                    f.key (4, 0).metre (5).playing (7.2);
                    f->scoreView = 1;
                } },
        Scene { "score-fingerstyle-stopped", [] (ProcessorFixture& f)
                {
                    richChain (f);
                    f.stopped();
                    f->scoreView = 2;
                } },
        Scene { "score-export-swung-piano", [] (ProcessorFixture& f)
                {
                    longChain (f, 12);
                    f.key (9, 1).metre (1).playing (3.0);
                    // Swing is a parameter of the processor and not part of the chain, so it is
                    // set separately; no other scene in this table touches it.
                    setPlain (f.processor(), params::id::swing, 0.6f);
                    f->scoreView = 0;
                },
                0, Variant::exportPicture },
        Scene { "score-export-fingerstyle", [] (ProcessorFixture& f)
                {
                    longChain (f, 8);
                    f.key (7, 0).metre (1).stopped();
                    f->scoreView = 2;
                },
                0, Variant::exportPicture },
        Scene { "score-export-piano-with-rests", [] (ProcessorFixture& f)
                {
                    f.chain ({ degreeSlot (0), restSlot(), degreeSlot (4), restSlot (0.5), degreeSlot (5, 3, 1.5) }).key (0, 0).metre (1).stopped();
                    f->scoreView = 0;
                },
                0, Variant::exportPicture },
        Scene { "score-empty-chain", [] (ProcessorFixture& f)
                { f.chain (theory::Progression {}).stopped(); } }),
    sceneName);

//==============================================================================
// The playing guide: piano and bass guitar

// The guide on the panel's background, as the page shows it.
struct GuidePage : juce::Component
{
    explicit GuidePage (TonvexProcessor& p) : view (p)
    {
        addAndMakeVisible (view);
        // Comes after the view has been added: setSize calls resized, which gives the view its
        // bounds. Without a size the guide would paint nothing.
        setSize (pageW, pageH);
    }
    void resized() override { view.setBounds (getLocalBounds()); }
    // The colour is read while painting, so it is that of the skin SetUp has chosen.
    void paint (juce::Graphics& g) override { g.fillAll (look::SkinColours.background); }

    guide::ResultView view;
};

class GoldenGuide : public GoldenFixture
{
};

TEST_P (GoldenGuide, PaintsAsTheGoldenImage)
{
    GuidePage page (f.processor());
    // Goes through paintToImage on the page, not through the view's own paint as in the score
    // test, because the background is drawn by the parent and has to lie under the view.
    EXPECT_TRUE (matchesGolden (paintToImage (page, pageW, pageH)));
}

INSTANTIATE_TEST_SUITE_P (
    Views, GoldenGuide,
    ::testing::Values (
        Scene { "guide-piano-playing", [] (ProcessorFixture& f)
                {
                    richChain (f);
                    f.playing (1.4);
                    // Selects the instrument of the guide: 0 in the piano scenes and 3 in the bass
                    // ones.
                    f->resultInstr = 0;
                } },
        Scene { "guide-piano-playing-light-skin", [] (ProcessorFixture& f)
                {
                    richChain (f);
                    // Falls in the fourth slot of the chain, the chromatic chord, so the light
                    // skin is checked on notes outside the key.
                    f.playing (3.6);
                    f->resultInstr = 0;
                },
                1 },
        Scene { "guide-piano-short-chain-stopped-in-three-four", [] (ProcessorFixture& f)
                {
                    f.chain ({ degreeSlot (0), degreeSlot (4, 0, 0.5) }).key (9, 1).metre (2).stopped();
                    f->resultInstr = 0;
                } },
        Scene { "guide-piano-empty-chain", [] (ProcessorFixture& f)
                {
                    f.chain (theory::Progression {}).stopped();
                    f->resultInstr = 0;
                } },
        Scene { "guide-bass-playing", [] (ProcessorFixture& f)
                {
                    richChain (f);
                    f.playing (1.4);
                    f->resultInstr = 3;
                } },
        Scene { "guide-bass-playing-glass-skin", [] (ProcessorFixture& f)
                {
                    richChain (f);
                    // Just after the start of the fifth slot, which runs from 4.0 to 5.0 and holds
                    // the seventh chord.
                    f.playing (4.1);
                    f->resultInstr = 3;
                },
                11 },
        Scene { "guide-bass-long-chain-stopped", [] (ProcessorFixture& f)
                {
                    longChain (f, 14);
                    f.key (7, 0).stopped();
                    f->resultInstr = 3;
                } },
        Scene { "guide-bass-empty-chain", [] (ProcessorFixture& f)
                {
                    f.chain (theory::Progression {}).stopped();
                    f->resultInstr = 3;
                } }),
    sceneName);

//==============================================================================
// The keyboard strip

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> at)
{
    // Builds an event by hand from the desktop's first mouse source. The press position and time
    // equal the current ones, with one click and no drag, so the same event serves as a move, a
    // press or a release; which it is depends on the handler it is passed to.
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto time = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, time, at, time, 1, false);
}

// Gives each part two octaves and lets neighbours overlap: bass and chords share notes 48 to 52,
// chords and melody share 60 to 72. The scenes' pictures therefore depend on these numbers and not
// on the parameters' defaults.
void setRanges (ProcessorFixture& f)
{
    setPlain (f.processor(), params::id::bassLo, 28.0f);
    setPlain (f.processor(), params::id::bassHi, 52.0f);
    setPlain (f.processor(), params::id::chordLo, 48.0f);
    setPlain (f.processor(), params::id::chordHi, 72.0f);
    setPlain (f.processor(), params::id::melLo, 60.0f);
    setPlain (f.processor(), params::id::melHi, 84.0f);
}

class GoldenKeyboard : public GoldenFixture
{
};

TEST_P (GoldenKeyboard, PaintsAsTheGoldenImage)
{
    struct Card : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (look::SkinColours.panel); }
    } card;
    // Declared after the card, so it is destroyed first and leaves its parent while that still
    // exists.
    guide::KeyboardView view (f.processor());
    card.addAndMakeVisible (view);
    card.setSize (stripW, stripH);
    view.setBounds (0, 0, stripW, stripH);

    const auto variant = GetParam().variant;
    // Sent after the view has its bounds, since the centre of a bar is asked of the laid-out
    // strip. Index 1 is the chord bar and 2 the melody bar.
    if (variant == Variant::hoveredChordBar)
        view.mouseMove (mouseAt (view, view.rangeBounds (1).getCentre()));
    if (variant == Variant::draggedMelodyBar)
        view.mouseDown (mouseAt (view, view.rangeBounds (2).getCentre()));
    const auto image = paintToImage (card, stripW, stripH);
    // The button is released only once the picture is taken, so the bar is painted as held. Press
    // and release happen at the bar's centre with no move between them.
    if (variant == Variant::draggedMelodyBar)
        view.mouseUp (mouseAt (view, view.rangeBounds (2).getCentre()));
    EXPECT_TRUE (matchesGolden (image));
}

INSTANTIATE_TEST_SUITE_P (
    Views, GoldenKeyboard,
    ::testing::Values (
        Scene { "keyboard-sounding-with-the-roots-dot", [] (ProcessorFixture& f)
                {
                    setRanges (f);
                    // The chord's 73 lies one semitone above the chord range's top of 72, so a
                    // sounding key outside its part's range is painted too.
                    f.sounding ({ 62, 66, 69, 73 }, { 38, 50 }, { 74, 78 }, 2);
                } },
        Scene { "keyboard-hovered-bar-light-skin", [] (ProcessorFixture& f)
                {
                    setRanges (f);
                    f.sounding ({ 61, 65, 68 }, { 37 }, { 80 }, 1);
                },
                1, Variant::hoveredChordBar },
        Scene { "keyboard-dragged-bar-glass-skin", [] (ProcessorFixture& f)
                {
                    setRanges (f);
                    f.sounding ({ 60, 64, 67 }, { 36 }, {}, 0);
                },
                11, Variant::draggedMelodyBar },
        Scene { "keyboard-default-ranges-silent", [] (ProcessorFixture&) {} }),
    sceneName);
} // namespace
} // namespace goldenpicturestest
