/*
 * Offers chords from outside the key in two parts of one panel: three rows of cards on the left 60
 * per cent and six three-chord bridges on the right. Free functions build both as tables of
 * semitones above the tonic plus a quality number; displayChord adds the tonic for drawing, while
 * outsideSlot turns the same entry into the slot handed out. Painting and hit testing rebuild
 * these tables on each call and take their rectangles from the same bounds methods, so what is
 * drawn and what is hit agree. No table is kept between calls, so a key change leaves nothing
 * stale here.
 */
#include "ui/palettes/OutsideView.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

#include <algorithm>
#include <array>

namespace chords
{
namespace
{
// Card rows start at y 30, 92 and 154 with 6 pixels between them. chordAt and paint also compute y
// from these values directly, so a change must suit them as well as cardBounds.
constexpr int rowTop = 30, rowPitch = 62, rowHeight = 56;
constexpr int titleWidth = 98, firstCardX = 104;
// One pixel parts the bridge lines; the sixth runs from 50 + 5 * 27 = 185 to 211, about level with
// the end of the third card row at 210.
constexpr int bridgeTop = 50, bridgePitch = 27, bridgeHeight = 26;
// Semitones from a root up to the root of its dominant. colourChordsFor adds it, and paint
// subtracts it to find the target again.
constexpr int dominantAbove = 7;

// Same order as the vectors in rowsOf, since paint pairs the two by index.
const std::array<const char*, 3> rowTitles { "Вторичные доминанты", "Из одноимённого лада", "Особые краски" };

OutsideChord chordOf (const juce::String& label, int rootSemi, int quality) { return { label, rootSemi, quality }; }

bool isMinor (int mode) noexcept { return theory::modeTable[(size_t) limitedMode (mode)].minor; }

// Returns pointers into the set, so the rows can be walked by index without copying. The set has
// to outlive the result, so callers hold it in a named local.
std::vector<const std::vector<OutsideChord>*> rowsOf (const ColourChordSet& set)
{
    return { &set.secondaryDominants, &set.borrowedChords, &set.specialColours };
}

// The sum is not reduced here: with tonic 11 and rootSemi 16 it is 27, which is pitch class 3.
theory::Chord displayChord (const OutsideChord& c, int tonic) { return qualityChord (tonic + c.rootSemi, c.quality); }
} // namespace

// Builds the first row from the mode's own intervals and picks the other two from fixed lists by
// the minor flag alone. The tonic affects only the chord name inside the "V7/" labels; the stored
// semitones do not depend on it.
ColourChordSet colourChordsFor (int tonic, int mode)
{
    ColourChordSet set;
    const auto& v = theory::modeTable[(size_t) limitedMode (mode)].intervals;
    // Starts at 1 because the dominant of degree 0 is the key's own V7.
    for (int i = 1; i < 7; ++i)
    {
        // Stacks scale thirds on degree i; past the seventh degree the index wraps and an octave
        // is added. On the seventh degree of a major scale the third is 2 - 11 + 12 = 3 and the
        // fifth 5 - 11 + 12 = 6, the diminished case dropped below.
        const int third = v[(size_t) ((i + 2) % 7)] - v[(size_t) i] + (i + 2 >= 7 ? 12 : 0);
        const int fifth = v[(size_t) ((i + 4) % 7)] - v[(size_t) i] + (i + 4 >= 7 ? 12 : 0);
        if (third == 3 && fifth == 6)
            continue; // a diminished triad has no dominant of its own
        theory::Chord triad;
        triad.root = theory::pitchClass (tonic + v[(size_t) i]);
        triad.count = 3;
        triad.intervals = { 0, third, fifth };
        // The root may pass the octave: the dominant of vi in major is 9 + 7 = 16, an E in C
        // major. It is stored unreduced.
        set.secondaryDominants.push_back (chordOf ("V7/" + chordDisplayName (triad, i), v[(size_t) i] + dominantAbove, dominantSeventhRow));
    }

    // Seven chords either way, so the cards of this row keep their width when the mode changes.
    // Without the minor flag they come from the parallel minor, such as iv on 5 and bVI on 8; with
    // it, V7, III+ and vii°7 bring in the raised leading tone.
    if (!isMinor (mode))
        set.borrowedChords = { chordOf ("iv", 5, 1), chordOf (juce::String ("ii") + juce::String::fromUTF8 ("ø7"), 2, 9),
                               chordOf ("bIII", 3, 0), chordOf ("v", 7, 1), chordOf ("bVI", 8, 0), chordOf ("bVII", 10, 0),
                               chordOf ("i", 0, 1) };
    else
        set.borrowedChords = { chordOf ("IV", 5, 0), chordOf ("V7", 7, 7), chordOf ("ii", 2, 1),
                               chordOf (juce::String ("vi") + juce::String::fromUTF8 ("ø7"), 9, 9), chordOf ("I", 0, 0),
                               chordOf ("III+", 3, 3), chordOf (juce::String ("vii") + juce::String::fromUTF8 ("°7"), 11, 10) };

    // These four serve both kinds of mode. bII7 stands a tritone from V7 and shares its third and
    // seventh: in C, Db7 and G7 both contain F and B.
    set.specialColours = { chordOf ("bII", 1, 0), chordOf ("bII7", 1, 7), chordOf (juce::String ("#iv") + juce::String::fromUTF8 ("°7"), 6, 10),
                           chordOf ("bVI7", 8, 7) };
    // Two more follow the minor flag, which makes six cards in either case.
    if (!isMinor (mode))
    {
        set.specialColours.push_back (chordOf ("I+", 0, 3));
        set.specialColours.push_back (chordOf ("IV7", 5, 7));
    }
    else
    {
        set.specialColours.push_back (chordOf ("V7b9", 7, 13));
        set.specialColours.push_back (chordOf ("i(maj7)", 0, 17));
    }
    return set;
}

// Each bridge ends on the new key's tonic chord, and its middle chord is the dominant of that:
// towards vi the target is 9 and the dominant 9 + 7 = 16, written as 4. Keep exactly three chords
// in each, because chordAt and paint index 0 to 2 without checking the size.
std::vector<KeyBridge> bridgesFor (int mode)
{
    const auto half = juce::String::fromUTF8 ("ø7");
    if (!isMinor (mode))
        return {
            { "В доминанту (V)", { chordOf ("ii7/V", 9, 8), chordOf ("V7/V", 2, 7), chordOf ("V", 7, 6) } },
            { "В субдоминанту (IV)", { chordOf ("v7", 7, 8), chordOf ("I7", 0, 7), chordOf ("IV", 5, 6) } },
            { "В параллельный минор (vi)", { chordOf ("vii" + half, 11, 9), chordOf ("V7/vi", 4, 7), chordOf ("vi", 9, 1) } },
            { "В одноимённый минор (i)", { chordOf ("ii" + half, 2, 9), chordOf ("V7b9", 7, 13), chordOf ("i", 0, 1) } },
            { "На полтона вверх", { chordOf ("V", 7, 0), chordOf ("V7/bII", 8, 7), chordOf ("bII", 1, 0) } },
            { "На тон вверх", { chordOf ("IV", 5, 0), chordOf ("V7/II", 9, 7), chordOf ("II", 2, 0) } },
        };
    return {
        { "В параллельный мажор (III)", { chordOf ("iv7", 5, 8), chordOf ("VII7", 10, 7), chordOf ("III", 3, 6) } },
        { "В доминанту (v)", { chordOf ("ii" + half + "/v", 9, 9), chordOf ("V7/v", 2, 7), chordOf ("v", 7, 1) } },
        { "В субдоминанту (iv)", { chordOf ("i", 0, 1), chordOf ("I7", 0, 7), chordOf ("iv", 5, 1) } },
        { "В одноимённый мажор (I)", { chordOf ("ii7", 2, 8), chordOf ("V7", 7, 7), chordOf ("I", 0, 0) } },
        { "На полтона вверх", { chordOf ("v", 7, 1), chordOf ("V7/bii", 8, 7), chordOf ("bii", 1, 1) } },
        { "На тон вверх", { chordOf ("VI", 8, 0), chordOf ("V7/ii", 9, 7), chordOf ("ii", 2, 1) } },
    };
}

// The root is passed on relative to the tonic; nextChordRoot reads chromatic slots the same way,
// adding the key's tonic to rootSemi.
theory::Slot outsideSlot (const OutsideChord& chord) noexcept { return chromaticChoice (chord.rootSemi, chord.quality); }

//==============================================================================
OutsideView::OutsideView (TonvexProcessor& owner) : ChordSourceView (owner) {}

OutsideView::~OutsideView() = default;

ColourChordSet OutsideView::buildColourChords()
{
    const auto key = paletteKey (processor);
    return colourChordsFor (key.key, key.mode);
}

std::vector<KeyBridge> OutsideView::buildBridges (TonvexProcessor& owner) { return bridgesFor (paletteKey (owner).mode); }

// Shares the left part evenly among the row's cards. With leftWidth 600 and six cards the step is
// 484 / 6 = 80.67, each card is 77 wide and the last spans 507 to 584. Each position is rounded
// from the float step, so rounding errors do not add up along the row.
juce::Rectangle<int> OutsideView::cardBounds (int row, int index, int countInRow) const noexcept
{
    const auto step = (float) (leftWidth() - 116) / (float) std::max (countInRow, 1);
    return { juce::roundToInt ((float) firstCardX + (float) index * step), rowTop + rowPitch * row, juce::roundToInt (step - 4.0f), rowHeight };
}

// In a view 1000 wide, leftWidth is 600 and bridgeStep (400 - 180) / 3 = 73, so cells start at
// 750, 823 and 896 and are 70 wide. The 150 in front holds the name drawn by paint.
juce::Rectangle<int> OutsideView::bridgeCellBounds (int bridge, int chord) const noexcept
{
    const int b = bridgeStep();
    return { leftWidth() + 150 + chord * b, bridgeTop + bridgePitch * bridge, b - 3, bridgeHeight };
}

// In the same 1000-wide view this spans 970 to 992. The 180 held back by bridgeStep pays for the
// name column and this button.
juce::Rectangle<int> OutsideView::bridgePlusBounds (int bridge) const noexcept
{
    return { leftWidth() + 151 + 3 * bridgeStep(), bridgeTop + bridgePitch * bridge + 1, 22, 24 };
}

// Writes slot and bounds only on a hit. A "+" square is no chord and gives false here; mouseUp
// handles it.
bool OutsideView::chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds)
{
    const auto set = buildColourChords();
    const auto rows = rowsOf (set);
    for (int r = 0; r < 3; ++r)
    {
        const auto& row = *rows[(size_t) r];
        const int y = rowTop + rowPitch * r;
        // A miss inside a row's band must fall through to the bridges instead of returning,
        // because they share the same heights: y 60 lies in the first row and in the first bridge.
        if (row.empty() || position.y < y || position.y >= y + rowHeight)
            continue;
        for (int k = 0; k < (int) row.size(); ++k)
        {
            const auto card = cardBounds (r, k, (int) row.size());
            if (position.x >= card.getX() && position.x < card.getRight())
            {
                slot = outsideSlot (row[(size_t) k]);
                bounds = card;
                return true;
            }
        }
    }

    const auto bridges = buildBridges (processor);
    for (int i = 0; i < (int) bridges.size(); ++i)
        for (int j = 0; j < 3; ++j)
        {
            const auto cell = bridgeCellBounds (i, j);
            if (cell.contains (position))
            {
                slot = outsideSlot (bridges[(size_t) i].chords[(size_t) j]);
                bounds = cell;
                return true;
            }
        }
    return false;
}

// Adds a whole bridge on release, provided the pointer ended less than dragThreshold from the
// press, so a drag that ends over a "+" adds nothing.
void OutsideView::mouseUp (const juce::MouseEvent& e)
{
    if (juce::roundToInt (e.mouseDownPosition.getDistanceFrom (e.position)) >= dragThreshold || !onChord)
        return;
    const auto bridges = buildBridges (processor);
    for (int i = 0; i < (int) bridges.size(); ++i)
        if (bridgePlusBounds (i).contains (e.getPosition()))
        {
            // The chords go out one by one in playing order, from a local copy that a callback
            // changing the processor cannot disturb.
            for (const auto& chord : bridges[(size_t) i].chords)
                onChord (outsideSlot (chord));
            return;
        }
}

int OutsideView::nextChordRoot() const
{
    const auto chain = copyOfChain (processor);
    const int n = chain.count;
    if (n <= 0)
        return -1;
    // The selection is read apart from the copied chain, so it is checked against that copy's
    // count. In a chain of four, slot 3 wraps to (3 + 1) % 4 = 0; a missing or out-of-range
    // selection also gives slot 0.
    const int selected = processor.selectedSlot;
    const int next = (selected >= 0 && selected < n ? selected + 1 : 0) % n;
    const auto& slot = chain.slots[(size_t) next];
    if (slot.rest)
        return -1;
    const auto key = paletteKey (processor);
    if (slot.chromatic)
        return theory::pitchClass (key.key + slot.rootSemi);
    return theory::diatonicChord (key.key, limitedMode (key.mode), slot.degree, slot.type).root;
}

void OutsideView::paint (juce::Graphics& g)
{
    const auto& colours = look::SkinColours;
    const auto& skin = look::currentSkin;
    const auto key = paletteKey (processor);
    const int mode = limitedMode (key.mode);
    const int next = nextChordRoot();
    const int left = leftWidth();
    const auto under = surface();
    const auto dim = look::readableOn (under, colours.textDim);

    g.setColour (dim);
    g.setFont (look::skinFont (12.0f, false));
    look::drawFittingText (g, i18n::translate ("Аккорды не из лада: яркие краски и переходы. Всё звучит в текущей тональности."), juce::Rectangle<int> (0, 0, left, 24), juce::Justification::centredLeft);

    const auto set = colourChordsFor (key.key, mode);
    const auto rows = rowsOf (set);
    for (int r = 0; r < 3; ++r)
    {
        const int y = rowTop + rowPitch * r;
        g.setColour (dim);
        g.setFont (look::skinFont (12.0f, true));
        look::drawFittingText (g, i18n::translate (rowTitles[(size_t) r]), juce::Rectangle<int> (0, y, titleWidth, rowHeight), juce::Justification::centredLeft, 2);

        const auto& row = *rows[(size_t) r];
        for (int k = 0; k < (int) row.size(); ++k)
        {
            const auto card = cardBounds (r, k, (int) row.size());
            const auto chord = displayChord (row[(size_t) k], key.key);
            drawChordCard (g, chord, theory::chordSymbol (chord, key.key, mode), row[(size_t) k].label, hovering (card), card.toFloat(), 15.0f);
            // Marks the secondary dominants that lead to the next chord in the chain. For a root
            // of 4, 4 - 7 = -3 wraps to 9, so E7 is outlined when the next root is A.
            if (r == 0 && next >= 0 && theory::pitchClass (chord.root - dominantAbove) == next)
            {
                g.setColour (colours.highlight);
                // The height 55 is rowHeight less one, to match the half-pixel inset, and has to
                // follow it if it changes.
                g.drawRoundedRectangle ((float) card.getX() + 0.5f, (float) card.getY() + 0.5f, std::max ((float) card.getWidth() - 1.0f, 0.0f),
                                        55.0f, 7.0f, 1.6f);
            }
        }
    }

    g.setColour (dim);
    g.setFont (look::skinFont (12.0f, true));
    look::drawFittingText (g, i18n::translate ("Мостики в другую тональность"), juce::Rectangle<int> (left + 16, 24, getWidth() - left - 16, 22), juce::Justification::centredLeft);

    const auto bridges = bridgesFor (mode);
    const auto nameFont = look::skinFont (12.0f, false);
    const auto chordFont = look::skinFont (13.0f, true);
    const auto plusFont = look::skinFont (15.0f, true);
    for (int i = 0; i < (int) bridges.size(); ++i)
    {
        const int y = bridgeTop + bridgePitch * i;
        g.setColour (look::readableOn (under, colours.text.withAlpha ((juce::uint8) 0xd9)));
        g.setFont (nameFont);
        // A long name takes a second line rather than shrinking out of sight.
        look::drawFittingText (g, i18n::translate (bridges[(size_t) i].name), juce::Rectangle<int> (left + 16, y, 128, bridgeHeight), juce::Justification::centredLeft, 2, 0.8f);

        for (int j = 0; j < 3; ++j)
        {
            const auto cell = bridgeCellBounds (i, j);
            const auto area = cell.toFloat();
            const auto chord = displayChord (bridges[(size_t) i].chords[(size_t) j], key.key);
            const auto face = hovering (cell) ? colours.cardHover : colours.card;
            g.setColour (face);
            g.fillRoundedRectangle (area, 5.0f);
            g.setColour (skin.partColours[(size_t) std::clamp (chordCategory (chord), 0, 3)]);
            g.fillRoundedRectangle (area.getX() + 3.0f, area.getY() + 5.0f, 3.0f, 16.0f, 1.5f);
            // Text contrast is measured against the face laid over the surface, since a
            // translucent face lets the surface show through.
            g.setColour (look::readableOn (under.overlaidWith (face), colours.text));
            g.setFont (chordFont);
            look::drawFittingText (g, theory::chordSymbol (chord, key.key, mode), juce::Rectangle<int> (juce::roundToInt (area.getX() + 8.0f), y, juce::roundToInt (std::max (area.getWidth() - 8.0f, 0.0f)), bridgeHeight), juce::Justification::centred, 1, 0.7f);
        }

        const auto plus = bridgePlusBounds (i);
        drawAddButton (g, plus, hovering (plus), plusFont, under);
    }
}
} // namespace chords
