#include "tests/processor/PlaybackHarness.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "ui/look/Skin.h"
#include "ui/palettes/ChordLabels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

// An undo or redo while playing shows the restored chain at once, while the chain that played goes on
// to the next bar line. The chain view and the palettes show the restored chain's bar and beat, where
// it takes over at the line: the playhead never stands past its lanes, and no card or palette chord is
// marked as sounding while another chord sounds. Driven block by block through processBlock, with the
// panel's timer and the painted chain view after every block.
namespace playheadacrossundotests
{
using deliverable::Kind;
using panel::MainPanel;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512; // a bar line falls in the middle of a block
constexpr double barSamples = 4.0 * 60.0 / 120.0 * rate; // 4/4 at 120 BPM
constexpr double stepBar = 4.3; // the step comes a third of the way into bar 5
constexpr double lineBar = 5.0;
constexpr double playedBars = 7.0;

// Eight chords with D minor in bar 5; four others that wrap to E minor there and to F at the line;
// the eight with only the last chord changed, so that a step changes nothing near bar 5.
const auto eight = testsupport::chainOfDegrees ({ 0, 3, 4, 5, 1, 4, 5, 3 });
const auto four = testsupport::chainOfDegrees ({ 2, 3, 4, 5 });
const auto eightNewEnd = testsupport::chainOfDegrees ({ 0, 3, 4, 5, 1, 4, 5, 6 });

// What the user sees after a block: the playhead's place in bars (none when not drawn), the card
// drawn as playing (-1 none) and the chord the palette marks as sounding (-1 none).
struct Seen
{
    std::optional<double> head;
    int playingCard = -1;
    int paletteDegree = -1;
};

struct Fixture
{
    Fixture() : harness (Kind::plugin, blockSize, rate), panel (harness.processor())
    {
        harness.set ("sync", 0.0f);
        harness.set ("tempo", 120.0f);
        harness.set ("timeSig", 1.0f);
        harness.set ("key", 0.0f);
        harness.set ("mode", 0.0f);
        harness.set ("autoMelody", 0.0f);
        harness.record = false;
    }

    TonvexProcessor& processor() { return harness.processor(); }

    void setChain (const theory::Progression& chain)
    {
        const juce::SpinLock::ScopedLockType sl (processor().progressionLock);
        processor().progression = chain;
    }

    // The history holds the older chain, then the newer one, which plays.
    void history (const theory::Progression& older, const theory::Progression& newer)
    {
        auto& p = processor();
        setChain (older);
        p.undoTick();
        setChain (newer);
        p.undoTick();
        p.undoTick();
        ASSERT_EQ (p.undoIndex, 1);
    }

    void playBlock()
    {
        harness.block (blockSize);
        panel.timerCallback();
    }

    Seen look()
    {
        auto& view = panel.progressionView;
        EXPECT_FALSE (view.getLocalBounds().isEmpty());
        const auto image = testsupport::paintToImage (view, view.getWidth(), view.getHeight());
        const auto chain = chords::copyOfChain (processor());
        const float perBar = view.pixelsPerBar (chain);
        Seen seen;

        // The playhead's triangle is the only thing in the skin's accent colour at the ruler's top.
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, 4) == look::SkinColours.accent)
            {
                first = first < 0 ? x : first;
                last = x;
            }
        if (first >= 0)
            seen.head = ((first + last + 1) / 2.0 - 8.0) / perBar;

        // A card drawn as playing takes its colour at a stronger alpha.
        for (int i = 0; i < chain.count; ++i)
        {
            const auto card = view.slotBounds (i, chain);
            // Near the left or the right end of the card, whichever lies farther from the playhead.
            const int left = (int) card.getX() + 10, right = (int) card.getRight() - 10;
            const double headX = first >= 0 ? (first + last + 1) / 2.0 : -100.0;
            const auto at = juce::Point<int> (std::abs (left - headX) > std::abs (right - headX) ? left : right, (int) card.getBottom() - 8);
            const auto chord = theory::slotChord (chain, i, 0, 0);
            const auto colour = look::currentSkin.partColours[(size_t) juce::jlimit (0, 3, chords::chordCategory (chord))];
            const auto playing = look::SkinColours.cardHover.overlaidWith (colour.withAlpha ((juce::uint8) 0x8c));
            const auto idle = look::SkinColours.cardHover.overlaidWith (colour.withAlpha ((juce::uint8) 0x42));
            const auto pixel = image.getPixelAt (at.x, at.y);
            const auto distance = [&pixel] (juce::Colour c)
            { return std::abs (pixel.getRed() - c.getRed()) + std::abs (pixel.getGreen() - c.getGreen()) + std::abs (pixel.getBlue() - c.getBlue()); };
            if (distance (playing) < distance (idle))
            {
                EXPECT_EQ (seen.playingCard, -1) << "two cards drawn as playing";
                seen.playingCard = i;
            }
        }
        seen.paletteDegree = panel.paletteView.soundingDegree;
        return seen;
    }

    testsupport::UpdateAnswersAtOnce updateAnswersAtOnce;
    playtest::Harness harness;
    MainPanel panel;
};

} // namespace

struct StepCase
{
    const char* name;
    const theory::Progression* older;
    const theory::Progression* newer; // plays when the undo comes
    bool undo; // false: no step at all
    bool otherChord; // the restored chain has another chord at the step's bar and beat
};

inline void PrintTo (const StepCase& c, std::ostream* os) { *os << c.name; }

class PlayheadAcrossUndo : public ::testing::TestWithParam<StepCase>
{
};

TEST_P (PlayheadAcrossUndo, ShowsTheRestoredChainsBarAndBeatAndMarksOnlyAChordThatSounds)
{
    const auto& c = GetParam();
    Fixture f;
    auto& p = f.processor();
    f.history (*c.older, *c.newer);
    p.ownPlaying = true;
    while ((double) f.harness.clock < stepBar * barSamples)
        f.playBlock();
    if (c.undo)
    {
        ASSERT_TRUE (p.stepHistory (false));
    }

    const auto& shown = c.undo ? *c.older : *c.newer;
    const double shownBars = theory::progressionBars (shown);
    const float perBar = f.panel.progressionView.pixelsPerBar (shown);
    const double pixel = 1.5 / perBar; // in bars
    if (c.undo)
    {
        // Painted before the next block, the position is still the one of the longer chain.
        const auto seen = f.look();
        EXPECT_TRUE (!seen.head.has_value() || *seen.head <= shownBars + pixel) << "past the last lane";
    }

    bool resumed = false, saved = false;
    while ((double) f.harness.clock < playedBars * barSamples)
    {
        f.playBlock();
        const auto seen = f.look();
        const double bar = p.barPosition.load(); // where the transport stands, step or not
        const bool beforeLine = (double) f.harness.clock <= lineBar * barSamples;
        const auto at = "at bar " + std::to_string (bar + 1.0);
        if (c.undo && !saved)
        {
            saved = true; // the first block after the step, for a person to look at
            auto& view = f.panel.progressionView;
            testsupport::savePng (testsupport::paintToImage (view, view.getWidth(), view.getHeight()), juce::String ("chain-after-undo-") + c.name);
        }

        // The playhead runs on through the chain on show, at the transport's bar and beat.
        ASSERT_TRUE (seen.head.has_value()) << at;
        EXPECT_LE (*seen.head, shownBars + pixel) << "past the last lane " << at;
        const double expected = bar - std::floor (bar / shownBars) * shownBars;
        ASSERT_NEAR (*seen.head, expected, pixel) << at;

        // The card under it, and its chord in the palette, are marked while their chord sounds.
        const bool otherSounds = c.undo && beforeLine && c.otherChord;
        const int under = theory::slotAtBar (shown, expected + 1e-7);
        EXPECT_EQ (seen.playingCard, otherSounds ? -1 : under) << at;
        EXPECT_EQ (seen.paletteDegree, otherSounds ? -1 : shown.slots[(size_t) under].degree) << at;

        // The first block past the line publishes the line itself: the restored chain sounds from
        // there, and the playhead stands on it.
        if (c.undo && !beforeLine && !resumed)
        {
            resumed = true;
            EXPECT_NEAR (bar, lineBar, 1e-6) << "the block that holds the line is played in two parts";
            EXPECT_NEAR (*seen.head, std::fmod (lineBar, shownBars), pixel);
        }
    }
    EXPECT_EQ (resumed, c.undo);
}

INSTANTIATE_TEST_SUITE_P (
    Steps, PlayheadAcrossUndo,
    ::testing::Values (StepCase { "UndoToFourChordsDuringBarFiveOfEight", &four, &eight, true, true },
                       StepCase { "UndoOfAChangeElsewhereInTheChain", &eight, &eightNewEnd, true, false },
                       StepCase { "NoUndoWhileEightChordsPlay", &four, &eight, false, false }),
    [] (const auto& row)
    { return std::string (row.param.name); });
} // namespace playheadacrossundotests
