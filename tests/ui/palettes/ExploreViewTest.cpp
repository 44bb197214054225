/*
 * Checks the map of sixteen chords in ExploreView: which chord each node holds for a mode, mood,
 * genre and shift, where the nodes lie, and how presses, controls and repaints change the view's
 * state. The layout and fit-cost tests call free or static functions directly. The others build a
 * view on a ProcessorFixture and read its public fields. Both tests that press the map paint it
 * first, because the paint sets the reference scale against which a click then fits dynamicTonic
 * and dynamicMode. Pixel positions hold only for the map size set here, so the tests that use them
 * size the view first.
 */
#include "tests/i18n/LanguageGuard.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/palettes/PaletteTestSupport.h"
#include "ui/look/FittingText.h"
#include "ui/palettes/ExploreView.h"

#include <gtest/gtest.h>

namespace exploreviewtest
{
using namespace palettetest;

namespace
{
using NodeList = std::vector<Choice>;

// Turns the laid-out slots into comparable choices, keeping their order so that the position in
// the list is the node's number. A slot that is not ready for the chain is reported but still
// added, so later nodes keep their index.
NodeList nodesOf (const chords::ExploreNodes& nodes)
{
    NodeList out;
    for (const auto& n : nodes)
    {
        EXPECT_TRUE (isReadyForTheChain (n));
        out.push_back (Choice::of (n));
    }
    return out;
}

// Quality rows by suffix, to keep the tables readable.
enum : int
{
    // The enum is unscoped so that its names pass straight into the int quality parameter of
    // chromatic().
    maj = 0,
    m = 1,
    dim = 2,
    aug = 3,
    sus2 = 4,
    sus4 = 5,
    maj7 = 6,
    dom7 = 7,
    m7 = 8,
    m7b5 = 9,
    dim7 = 10,
    // The jump from 10 to 17 is deliberate: these are row numbers, not a running count.
    // Renumbering them would make the tables expect other chords.
    mMaj7 = 17
};

// One setting of the map and the nodes to check in it. Nodes left out of `expected` are not
// compared, so a case can pin just the chords that its setting changes.
struct LayoutCase
{
    const char* name;
    bool minor;
    int mood, genre, shift;
    std::vector<std::pair<int, Choice>> expected; // node index and its chord
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failures instead of the raw bytes of the struct.
inline void PrintTo (const LayoutCase& c, std::ostream* os) { *os << c.name; }

class ExploreLayout : public ::testing::TestWithParam<LayoutCase>
{
};

// The chords come in two stages: exploreRingPairs picks them from mode and mood, then layoutNodes
// applies genre and shift and puts them in node order.
TEST_P (ExploreLayout, PlacesTheRingsChords)
{
    const auto& c = GetParam();
    const auto nodes = nodesOf (chords::ExploreView::layoutNodes (chords::exploreRingPairs (c.minor, c.mood), c.genre, c.shift));
    for (const auto& [index, chord] : c.expected)
        EXPECT_EQ (nodes[(size_t) index], chord) << "node " << index;
}

// Builds a case that covers the whole map, so a chord's place in the list is the node it must
// appear on. Swapping two entries changes the expectation.
LayoutCase allSixteen (const char* name, bool minor, std::vector<Choice> chords)
{
    // Mood 1, genre 0 and shift 0 are the baseline; the single cases below depart from it in mood,
    // genre or shift.
    LayoutCase c { name, minor, 1, 0, 0, {} };
    for (size_t i = 0; i < chords.size(); ++i)
        c.expected.push_back ({ (int) i, chords[i] });
    return c;
}

// Roots are semitones from C and wrap at twelve. With shift 2, node 3 goes from 9 to 11, and node
// 6 from 11 to 13, which becomes 1. Genre 14 lies past the ten entries of the genre box and must
// still give proper chords. The case names become test names, so they have to be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (
    Palettes, ExploreLayout,
    ::testing::Values (
        allSixteen ("MajorPopNeutral", false,
                    { chromatic (0, maj), chromatic (5, maj), chromatic (7, maj), chromatic (9, m), chromatic (4, m), chromatic (2, m),
                      chromatic (11, m7b5), chromatic (9, dom7), chromatic (2, dom7), chromatic (4, dom7), chromatic (0, dom7),
                      chromatic (7, sus2), chromatic (5, m7), chromatic (8, maj7), chromatic (10, maj7), chromatic (3, maj7) }),
        allSixteen ("MinorPopNeutral", true,
                    { chromatic (0, m), chromatic (8, maj), chromatic (10, maj), chromatic (3, maj), chromatic (7, m), chromatic (5, m),
                      chromatic (2, m7b5), chromatic (5, maj7), chromatic (7, dom7), chromatic (10, sus2), chromatic (8, dom7),
                      chromatic (0, mMaj7), chromatic (11, dim7), chromatic (1, maj7), chromatic (6, dim), chromatic (10, m7) }),
        LayoutCase { "MajorRockBrightAvoidsARepeatedTonic", false, 0, 1, 0, { { 14, chromatic (0, dom7) } } },
        LayoutCase { "MajorFilmBrightAvoidsARepeatedTonic", false, 0, 6, 0, { { 14, chromatic (0, dom7) } } },
        LayoutCase { "MinorRockDarkAvoidsRepeats", true, 2, 1, 0, { { 7, chromatic (8, dom7) }, { 15, chromatic (1, dom7) } } },
        LayoutCase { "ShiftTwoMovesEveryRoot", false, 1, 0, 2, { { 0, chromatic (2, maj) }, { 3, chromatic (11, m) }, { 6, chromatic (1, m7b5) } } },
        LayoutCase { "MinorMajorNinthInLofi", true, 1, 4, 0, { { 11, chromatic (0, 18) } } },
        LayoutCase { "GenreAboveNineIsGospel", false, 1, 14, 0, { { 0, chromatic (0, maj7) }, { 6, chromatic (11, m7b5) } } }),
    [] (const auto& c)
    { return std::string (c.param.name); });

// The fixed points used below, such as (600, 300) and (624, 211), are tied to this size; another
// size moves the nodes away from them.
constexpr int mapWidth = 1000, mapHeight = 420;

// Rounds the centre to whole pixels because press() takes integers. The view needs its size before
// this is called.
juce::Point<int> nodeCentre (const chords::ExploreView& view, int node) { return view.nodeBox (node).getCentre().roundToInt(); }

TEST (ExploreView, NodeBoxesAtAThousandByFourHundredTwenty)
{
    testsupport::ProcessorFixture f;
    chords::ExploreView view (f.processor());
    view.setSize (mapWidth, mapHeight);
    // The box spans x 576 to 672 and y 281.5 to 325.5, so the point (600, 300) probed below falls
    // inside it.
    EXPECT_EQ (view.nodeBox (0), juce::Rectangle<float> (576.0f, 281.5f, 96.0f, 44.0f));
    bool hit = false;
    juce::Rectangle<int> bounds;
    EXPECT_EQ (choiceAt (view, 600, 300, hit, &bounds), chromatic (0, maj));
    EXPECT_TRUE (hit);
    // The hit area is in whole pixels: the top edge at 281.5 becomes 282 while the height stays
    // 44.
    EXPECT_EQ (bounds, juce::Rectangle<int> (576, 282, 96, 44));
    // Node 6 sits at the top of the outer ring: (624, 26).
    EXPECT_EQ (nodeCentre (view, 6), juce::Point<int> (624, 26));
    choiceAt (view, 624, 211, hit); // the centre lies between the inner nodes
    EXPECT_FALSE (hit);
}

// A node to press and the scale the view must settle on, given as a pitch class and a mode number;
// 9 and 7 stand for A harmonic minor.
struct FitCase
{
    const char* name;
    int node; // in C major with the default settings
    int tonic, mode;
};

inline void PrintTo (const FitCase& c, std::ostream* os) { *os << c.name; }

class DynamicFit : public ::testing::TestWithParam<FitCase>
{
};

// Only a mouse-down is sent, so choosing the node, fitting the scale and queuing the sound must
// all happen on the press, without waiting for a release.
TEST_P (DynamicFit, AClickFitsTheScaleToTheNodesChord)
{
    testsupport::ProcessorFixture f;
    chords::ExploreView view (f.processor());
    view.setSize (mapWidth, mapHeight);
    testsupport::paintToImage (view, mapWidth, mapHeight); // the first paint sets the reference: C major
    const auto p = nodeCentre (view, GetParam().node);
    press (view, p.x, p.y);
    EXPECT_EQ (view.playedNode, GetParam().node);
    EXPECT_EQ (view.dynamicTonic, GetParam().tonic);
    EXPECT_EQ (view.dynamicMode, GetParam().mode);
    // heard() empties the queue as it reads, so this also shows that the press queued exactly one
    // chord.
    EXPECT_EQ (heard (f.processor()).size(), 1u);
}

// E7 contains G sharp, which C major lacks and A harmonic minor has, hence tonic 9 and mode 7. D7
// brings F sharp and leads to G major, and the B flat chord leads to F major. A minor lies wholly
// inside C major, so the reference stays.
INSTANTIATE_TEST_SUITE_P (Palettes, DynamicFit,
                          ::testing::Values (FitCase { "BFlatMajorSeventhFitsFMajor", 14, 5, 0 }, FitCase { "D7FitsGMajor", 8, 7, 0 },
                                             FitCase { "E7FitsAHarmonicMinor", 9, 9, 7 }, FitCase { "AmKeepsCMajor", 3, 0, 0 }),
                          [] (const auto& c)
                          { return std::string (c.param.name); });

TEST (ExploreView, FitCostsPreferTheEarlierModeOnATie)
{
    const int cMajor = chords::scaleMask (0, 0);
    // Builds a chord as a bit mask in which bit n is pitch class n. The remainder keeps notes
    // within the octave: triad (10, 4) sets bits 10, 2 and 5, since 10 + 7 = 17 wraps to 5.
    auto triad = [] (int root, int third)
    { return (1 << root) | (1 << ((root + third) % 12)) | (1 << ((root + 7) % 12)); };
    // B flat: F major and D minor both cost 23; F major comes first.
    EXPECT_EQ (chords::fitDynamicMode (triad (10, 4), 10, cMajor, 0), std::make_pair (5, 0));
    // A chord inside the reference keeps it.
    EXPECT_EQ (chords::fitDynamicMode (triad (7, 4), 7, cMajor, 0), std::make_pair (0, 0));
}

// The counterpart of the click test: the point lies in the gap between the inner nodes, so the
// press must play nothing and leave the tonic that the paint set.
TEST (ExploreView, APressBetweenNodesKeepsTheReference)
{
    testsupport::ProcessorFixture f;
    chords::ExploreView view (f.processor());
    view.setSize (mapWidth, mapHeight);
    testsupport::paintToImage (view, mapWidth, mapHeight);
    press (view, 624, 211);
    EXPECT_EQ (view.playedNode, -1);
    EXPECT_EQ (view.dynamicTonic, 0);
    EXPECT_TRUE (heard (f.processor()).empty());
}

// Covers a step in each direction, both ends of the range and the return to zero, where the label
// carries no sign.
TEST (ExploreView, ShiftButtonsStepWithinElevenAndLabelTheShift)
{
    testsupport::ProcessorFixture f;
    chords::ExploreView view (f.processor());
    EXPECT_EQ (view.shiftLabel.getText(), "0");
    EXPECT_EQ (view.shiftDownButton.getButtonText(), juce::String::fromUTF8 ("\xe2\x88\x92"));

    struct Step
    {
        int from;
        bool up;
        int to;
        const char* label;
    };
    // The minus sign is written as UTF-8 bytes and the digits as a separate literal, because a hex
    // escape would otherwise swallow the digits that follow it.
    const std::vector<Step> steps { { 0, false, -1, "\xe2\x88\x92"
                                                    "1" },
                                    { -2, false, -3, "\xe2\x88\x92"
                                                     "3" },
                                    { 10, true, 11, "+11" },
                                    { 11, true, 11, "+11" },
                                    { -11, false, -11, "\xe2\x88\x92"
                                                       "11" },
                                    { -1, true, 0, "0" } };
    for (const auto& s : steps)
    {
        f->exploreState.shift = s.from;
        // Marks a node as played so that the reset to -1 can be seen. It is expected at the limits
        // too, where the shift itself does not move.
        view.playedNode = 4;
        (s.up ? view.shiftUpButton : view.shiftDownButton).triggerClick();
        // triggerClick() only posts a message, so the loop has to run before the effect can be
        // read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_EQ (f->exploreState.shift, s.to) << s.from;
        EXPECT_EQ (view.shiftLabel.getText(), juce::String::fromUTF8 (s.label)) << s.from;
        EXPECT_EQ (view.playedNode, -1);
    }
}

TEST (ExploreView, ControlsWriteTheSettingsAndStartFromThem)
{
    testsupport::ProcessorFixture f;
    f->exploreState = { 12, 7, -3, false }; // out of range, as an old state may hold
    chords::ExploreView view (f.processor());
    // Item ids are the setting plus one, as JUCE keeps id 0 for "nothing selected". Genre 12 is
    // limited to 9 and shows id 10; mood 7 is limited to 2 and shows id 3.
    EXPECT_EQ (view.genreCombo.getSelectedId(), 10);
    EXPECT_EQ (view.moodCombo.getSelectedId(), 3);
    EXPECT_FALSE (view.dynamicToggle.getToggleState());
    EXPECT_EQ (view.shiftLabel.getText(), juce::String::fromUTF8 ("\xe2\x88\x92"
                                                                  "3"));
    EXPECT_EQ (view.genreCombo.getNumItems(), 10);

    view.playedNode = 2;
    // The synchronous notification runs the handler before the call returns, so the setting can be
    // read at once: id 4 stores genre 3.
    view.genreCombo.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (f->exploreState.genre, 3);
    EXPECT_EQ (view.playedNode, 2); // a genre change keeps the played node
    // Unlike a genre change, a new mood must forget the played node.
    view.moodCombo.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (f->exploreState.mood, 0);
    EXPECT_EQ (view.playedNode, -1);
    view.dynamicToggle.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_TRUE (f->exploreState.dynamic);
}

struct ScaleNameCase
{
    int tonic, mode, language;
    const char* shown;
};

TEST (ExploreView, TheModeBoxNamesTheScaleInLowerCase)
{
    testsupport::LanguageGuard guard;
    // Modes 0 and 1 show "major" or "minor" with the mode name in brackets, while mode 3 shows its
    // mode name alone. Tonic 10 is spelt with a flat and tonic 6 with a sharp.
    const std::vector<ScaleNameCase> cases { { 0, 0, i18n::russian, "C мажор (ионийский)" }, { 0, 0, i18n::english, "C major (ionian)" }, { 10, 1, i18n::russian, "Bb минор (эолийский)" }, { 6, 0, i18n::english, "F# major (ionian)" }, { 4, 3, i18n::russian, "E фригийский" } };
    for (const auto& c : cases)
    {
        i18n::uiLanguage.store (c.language);
        EXPECT_EQ (chords::scaleName (c.tonic, c.mode), juce::String::fromUTF8 (c.shown));
    }
}

TEST (ExploreView, TheFirstPaintAfterAKeyChangeResetsTheReference)
{
    testsupport::ProcessorFixture f;
    f.key (2, 2); // D Dorian
    chords::ExploreView view (f.processor());
    view.setSize (mapWidth, mapHeight);
    testsupport::paintToImage (view, mapWidth, mapHeight);
    EXPECT_EQ (view.dynamicTonic, 2);
    EXPECT_EQ (view.dynamicMode, 2);

    // Set by hand so that the second paint has a played node to clear.
    view.playedNode = 5;
    f->exploreState.shift = 2; // a shifted Dorian key refers to the natural minor of E
    testsupport::paintToImage (view, mapWidth, mapHeight);
    EXPECT_EQ (view.dynamicTonic, 4);
    EXPECT_EQ (view.dynamicMode, 1);
    EXPECT_EQ (view.playedNode, -1);
    // The signature packs the reference into one number, sixteen times the tonic plus the mode: E
    // with mode 1 gives 65.
    EXPECT_EQ (view.referenceSignature, 16 * 4 + 1);
}
} // namespace

namespace
{
TEST (ExploreView, ChordNamesFitTheirNodesAtEveryWindowScale)
{
    // The window shows the map at 0.7 to 1.5 of its size; every chord name and numeral keeps to its
    // node (the pictures show that the dots of i and j stay clear of their stems).
    testsupport::LanguageGuard languages;
    i18n::languageOverride = i18n::english;
    testsupport::ProcessorFixture f;
    f.key (6, 1); // F# minor: "F#dim7", "#iv°" and "maj7" chords among the nodes
    chords::ExploreView view (f.processor());
    for (float scale : { 0.7f, 0.85f, 1.0f, 1.2f, 1.5f })
    {
        // Made anew for each scale and before the paint, so that it holds only the texts drawn at
        // this scale.
        look::TextWatch watch;
        const auto image = testsupport::paintToImage (view, mapWidth, mapHeight, scale);
        testsupport::savePng (image, "explore-map-scale-" + juce::String (juce::roundToInt (scale * 100)));
        // Counts the texts with an i or j. Without the check after the loop, a paint that recorded
        // no text would pass, as there would be nothing to fail the fit test.
        int names = 0;
        for (const auto& drawn : watch.texts)
        {
            EXPECT_TRUE (drawn.fits) << drawn.text << " at " << scale;
            names += drawn.text.containsAnyOf ("ij") ? 1 : 0;
        }
        EXPECT_GT (names, 0) << "some names with i or j are drawn";
    }
}
} // namespace
} // namespace exploreviewtest
