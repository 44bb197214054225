/*
 * Shows a grid of three-chord turns towards a tonic, each block with three chord cards and a plus
 * area that hands out the whole turn. shownTurns filters the table by minorTonic, and chordOfTurn
 * sets a turn in the current key, giving the chord to draw and the slot to hand on. Painting and
 * hit tests share cardBounds and plusBounds, so they agree. The chords read the key afresh, but
 * the tonic buttons follow it only when updateKeyButtons runs.
 */
#include "ui/palettes/CadenceView.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/look/FittingText.h"

#include <algorithm>
#include <cmath>

namespace chords
{
namespace
{
constexpr int tonicRadioGroup = 4343;
// The 16 places hold the 14 major or the 6 minor turns; a seventeenth of one kind would land below
// the view.
constexpr int columns = 4, rowsShown = 4;
constexpr int majorSixth = 9;
} // namespace

// A bass interval of 0 leaves the root in the bass. In C, { 5, 0, 2 } has root 5 (F) and bass 5 +
// 2 = 7 (G), so F/G. The names beside the minor turns are for tonic A: there { 3, 0, 0 } is C.
const std::array<CadenceTurn, 20>& cadenceTurns()
{
    // Roots above the turn's tonic, quality rows, bass intervals above the chord's root.
    static const std::array<CadenceTurn, 20> turns { {
        { false, { { { 5, 0, 0 }, { 7, 0, 0 }, { 0, 0, 0 } } } }, // F G C
        { false, { { { 7, 0, 0 }, { 7, 7, 0 }, { 0, 0, 0 } } } }, // G G7 C
        { false, { { { 5, 0, 2 }, { 7, 7, 0 }, { 0, 0, 0 } } } }, // F/G G7 C
        { false, { { { 5, 0, 0 }, { 5, 4, 0 }, { 0, 0, 0 } } } }, // F Fsus2 C
        { false, { { { 2, 8, 0 }, { 7, 7, 0 }, { 0, 0, 0 } } } }, // Dm7 G7 C
        { false, { { { 2, 7, 0 }, { 7, 7, 0 }, { 0, 0, 0 } } } }, // D7 G7 C
        { false, { { { 7, 0, 0 }, { 11, 9, 0 }, { 0, 0, 0 } } } }, // G Bm7b5 C
        { false, { { { 7, 11, 0 }, { 7, 7, 0 }, { 0, 0, 0 } } } }, // G7sus4 G7 C
        { false, { { { 9, 1, 0 }, { 7, 0, 4 }, { 0, 0, 0 } } } }, // Am G/B C
        { false, { { { 5, 0, 0 }, { 5, 1, 0 }, { 0, 0, 0 } } } }, // F Fm C
        { false, { { { 10, 0, 0 }, { 5, 0, 0 }, { 0, 0, 0 } } } }, // Bb F C
        { false, { { { 8, 0, 0 }, { 10, 0, 0 }, { 0, 0, 0 } } } }, // Ab Bb C
        { false, { { { 8, 6, 0 }, { 10, 12, 0 }, { 0, 0, 0 } } } }, // Abmaj7 Bb6/9 C
        { false, { { { 2, 9, 0 }, { 7, 13, 0 }, { 0, 0, 0 } } } }, // Dm7b5 G7b9 C
        { true, { { { 5, 1, 0 }, { 7, 1, 0 }, { 0, 1, 0 } } } }, // Dm Em Am
        { true, { { { 3, 0, 0 }, { 10, 0, 4 }, { 0, 1, 0 } } } }, // C G/B Am
        { true, { { { 8, 0, 0 }, { 10, 0, 0 }, { 0, 1, 0 } } } }, // F G Am
        { true, { { { 8, 6, 0 }, { 10, 12, 0 }, { 0, 1, 0 } } } }, // Fmaj7 G6/9 Am
        { true, { { { 7, 1, 0 }, { 7, 7, 0 }, { 0, 1, 0 } } } }, // Em E7 Am
        { true, { { { 2, 9, 0 }, { 7, 7, 0 }, { 0, 1, 0 } } } }, // Bm7b5 E7 Am
    } };
    return turns;
}

CadenceView::CadenceView (TonvexProcessor& owner) : ChordSourceView (owner)
{
    for (auto* button : { &majorButton, &minorButton })
    {
        // They name keys ("Bb", "Am"): capitals would name others.
        button->getProperties().set (look::buttonProperty::keepCase, true);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (tonicRadioGroup);
        addAndMakeVisible (button);
    }
    majorButton.onClick = [this]
    {
        minorTonic = false;
        repaint();
    };
    minorButton.onClick = [this]
    {
        minorTonic = true;
        repaint();
    };
    pedalToggle.setButtonText (i18n::translate ("Педаль в басу (тоника)"));
    pedalToggle.onClick = [this]
    { repaint(); };
    addAndMakeVisible (pedalToggle);
}

CadenceView::~CadenceView() = default;

void CadenceView::updateKeyButtons()
{
    const auto key = paletteKey (processor);
    const int mode = limitedMode (key.mode);
    const auto& row = theory::modeTable[(size_t) mode];
    // One button carries the key's own tonic, the other its relative: key 7 (G) in a major mode
    // gives 7 and 7 + 9 = 16, wrapped to 4 (E).
    const int majorTonic = row.minor ? theory::pitchClass (key.key - row.parentOffset) : key.key;
    const int minorTonicPitch = row.minor ? key.key : theory::pitchClass (key.key + majorSixth);
    majorButton.setButtonText (pitchNameInKey (majorTonic, key.key, mode));
    minorButton.setButtonText (juce::String (pitchNameInKey (minorTonicPitch, key.key, mode)) + "m");

    const int stamp = key.key * 16 + mode;
    // Only a changed key or mode resets the choice of tonic; a repeated call for the same key
    // keeps what the user picked. minorTonic is set by hand, as the silent toggle does not run
    // onClick.
    if (stamp != keyStamp)
    {
        keyStamp = stamp;
        minorTonic = row.minor;
        (minorTonic ? minorButton : majorButton).setToggleState (true, juce::dontSendNotification);
    }
    repaint();
}

// The pointers go into the static table and stay valid. Positions in this list are the turn
// numbers the other methods take, not table positions: with the minor tonic, turn 0 is table entry
// 14.
std::vector<const CadenceTurn*> CadenceView::shownTurns() const
{
    std::vector<const CadenceTurn*> shown;
    for (const auto& turn : cadenceTurns())
        if (turn.minor == minorTonic)
            shown.push_back (&turn);
    return shown;
}

CadenceView::TurnChordInKey CadenceView::chordOfTurn (const CadenceTurn& turn, int index, const theory::KeyInEffect& key) const
{
    const auto& row = theory::modeTable[(size_t) limitedMode (key.mode)];
    // The chosen tonic can be the relative of the key's own: in C major with the minor button on
    // it is 9 (A), and root offset 5 gives 14, wrapped to 2 (D).
    int tonic = key.key;
    if (minorTonic && !row.minor)
        tonic = theory::pitchClass (key.key + majorSixth);
    else if (!minorTonic && row.minor)
        tonic = theory::pitchClass (key.key - row.parentOffset);

    const auto& entry = turn.chords[(size_t) std::clamp (index, 0, 2)];
    const int root = theory::pitchClass (tonic + entry.rootOffset);
    int bass = -1;
    // The pedal takes the place of the turn's own bass, so G/B in C becomes G/C; a chord already
    // rooted on the tonic needs none.
    if (pedalToggle.getToggleState() && root != tonic)
        bass = tonic;
    else if (entry.bassInterval != 0)
        bass = theory::pitchClass (root + entry.bassInterval);

    TurnChordInKey out;
    out.chord = qualityChord (root, entry.quality);
    out.chord.bass = bass == root ? -1 : bass;
    out.slot = chromaticChoice (root - key.key, entry.quality, bass < 0 ? -1 : bass - key.key);
    return out;
}

std::array<theory::Slot, 3> CadenceView::turnSlots (int turn) const
{
    const auto shown = shownTurns();
    const auto key = paletteKey (processor);
    // The clamp needs a non-empty list, so the table must hold at least one major and one minor
    // turn.
    const auto& t = *shown[(size_t) std::clamp (turn, 0, (int) shown.size() - 1)];
    return { chordOfTurn (t, 0, key).slot, chordOfTurn (t, 1, key).slot, chordOfTurn (t, 2, key).slot };
}

theory::Chord CadenceView::chordOfShownTurn (int turn, int chord) const
{
    const auto shown = shownTurns();
    return chordOfTurn (*shown[(size_t) std::clamp (turn, 0, (int) shown.size() - 1)], chord, paletteKey (processor)).chord;
}

// Tonic and mode are the key's, not the turn's. In C major, D7 holds 2 + 4 = 6 (F sharp) and so
// leaves the scale; the chord's separate bass note is not looked at.
bool CadenceView::leavesScale (const theory::Chord& chord, int tonic, int mode) noexcept
{
    std::array<bool, 12> inScale {};
    for (auto interval : theory::modeTable[(size_t) limitedMode (mode)].intervals)
        inScale[(size_t) theory::pitchClass (tonic + interval)] = true;
    for (int n = 0; n < chord.count; ++n)
        if (!inScale[(size_t) theory::pitchClass (chord.root + chord.intervals[(size_t) n])])
            return true;
    return false;
}

juce::Rectangle<int> CadenceView::blockBounds (int turn) const noexcept
{
    // 24 is three gaps of 8; 50 is the 32 on top plus three gaps of 6. At 424 × 290 a block is 100
    // × 60, and turn 5 (column 1, row 1) starts at 108, 98.
    const auto f = ((float) getWidth() - 24.0f) / (float) columns;
    const auto v = ((float) getHeight() - 50.0f) / (float) rowsShown;
    const int column = turn % columns, row = turn / columns;
    return { juce::roundToInt ((f + 8.0f) * (float) column), juce::roundToInt ((v + 6.0f) * (float) row + 32.0f),
             juce::roundToInt (f), juce::roundToInt (v) };
}

juce::Rectangle<int> CadenceView::cardBounds (int turn, int chord) const noexcept
{
    const auto block = blockBounds (turn);
    // 26 pixels stay free for the plus: a block 100 wide gives a step of 74 / 3 = 24 and cards 22
    // wide. The max calls keep sizes from going negative in a tiny view.
    const int step = (std::max (block.getWidth(), 26) - 26) / 3;
    const int height = block.getHeight() < 3 ? 0 : block.getHeight() - 2;
    return { block.getX() + 1 + chord * step, block.getY() + 1, std::max (step, 2) - 2, height };
}

juce::Rectangle<int> CadenceView::plusBounds (int turn) const noexcept
{
    const auto block = blockBounds (turn);
    const int a = std::min (block.getWidth(), 24);
    return { block.getX() + block.getWidth() - a + 2, block.getY() + 6, std::max (a - 4, 0), std::max (block.getHeight() - 12, 0) };
}

bool CadenceView::chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds)
{
    const auto shown = shownTurns();
    for (int j = 0; j < (int) shown.size(); ++j)
        for (int k = 0; k < 3; ++k)
        {
            const auto card = cardBounds (j, k);
            if (card.contains (position))
            {
                slot = chordOfTurn (*shown[(size_t) j], k, paletteKey (processor)).slot;
                bounds = card;
                return true;
            }
        }
    return false;
}

void CadenceView::mouseUp (const juce::MouseEvent& e)
{
    // Measured from press to release and rounded: 4.4 pixels still count as a click, 4.6 as a
    // drag.
    if (juce::roundToInt (e.mouseDownPosition.getDistanceFrom (e.position)) > 4)
        return; // the gesture was a drag
    const auto shown = shownTurns();
    for (int j = 0; j < (int) shown.size(); ++j)
        if (plusBounds (j).contains (e.getPosition()))
        {
            // turnSlots works out all three slots before the first onChord call, so a callback
            // that changes the key cannot split the turn between two keys.
            if (onChord)
                for (const auto& slot : turnSlots (j))
                    onChord (slot);
            return;
        }
}

void CadenceView::resized()
{
    // Placed from the right edge leftwards, each step taking no more than is left, so nothing goes
    // negative. At width 800 the toggle starts at 590, the minor button at 524, the major one at
    // 464.
    const int w = getWidth(), h = getHeight();
    const int toggleWidth = std::min (w, 210);
    pedalToggle.setBounds (w - toggleWidth, 0, toggleWidth, std::min (h, 26));
    const int buttonHeight = std::max (std::min (h, 26) - 2, 0);
    int b = w - toggleWidth;
    b -= std::min (b, 10);
    minorButton.setBounds (b - std::min (b, 56), 1, std::min (b, 56), buttonHeight);
    int d = b - std::min (b, 56);
    d -= std::min (d, 4);
    majorButton.setBounds (d - std::min (d, 56), 1, std::min (d, 56), buttonHeight);
}

void CadenceView::paint (juce::Graphics& g)
{
    const auto& colours = look::SkinColours;
    const auto key = paletteKey (processor);
    const int mode = limitedMode (key.mode);
    const auto under = surface();
    g.setColour (look::readableOn (under, colours.textDim));
    g.setFont (look::skinFont (12.0f, false));
    // 360 covers the 336 pixels that resized gives the toggle and buttons, plus a margin of 24.
    look::drawFittingText (g, i18n::translate ("Обороты к тонике. Точка — аккорд не из лада. «+» добавляет весь оборот."), juce::Rectangle<int> (0, 0, std::max (getWidth() - 360, 0), 26), juce::Justification::centredLeft);

    const auto shown = shownTurns();
    const auto plusFont = look::skinFont (16.0f, true);
    const auto blockFace = colours.inset.withAlpha ((juce::uint8) 0x73);
    for (int j = 0; j < (int) shown.size(); ++j)
    {
        g.setColour (blockFace);
        g.fillRoundedRectangle (blockBounds (j).toFloat(), 7.0f);

        for (int k = 0; k < 3; ++k)
        {
            const auto card = cardBounds (j, k);
            const auto chord = chordOfTurn (*shown[(size_t) j], k, key).chord;
            drawChordCard (g, chord, theory::chordSymbol (chord, key.key, mode), chromaticNumeral (chord, theory::pitchClass (chord.root - key.key)),
                           hovering (card), card.toFloat(), 14.0f);

            if (leavesScale (chord, key.key, mode))
            {
                g.setColour (colours.highlight.withAlpha ((juce::uint8) 0xB2));
                g.fillEllipse ((float) card.getRight() - 9.0f, (float) card.getY() + 4.0f, 5.0f, 5.0f);
            }
        }

        const auto plus = plusBounds (j);
        // The block's face is translucent, so the colour behind the plus is that face laid over
        // the surface.
        drawAddButton (g, plus, hovering (plus), plusFont, under.overlaidWith (blockFace));
    }
}
} // namespace chords
