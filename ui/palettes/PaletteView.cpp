/*
 * Draws a grid of the key's own chords, seven scale degrees across and five chord types down, and
 * hands out a slot for the one under the pointer. cellBounds places the cells, while cellChord
 * builds each chord from the mode's intervals and decides whether the cell is usable; paint and
 * chordAt both ask these two, so an unusable cell is drawn blank and cannot be picked. A press on
 * a cell's "+" adds the chord at once, and any other press goes to pressAt. Slots carry degree and
 * type, not notes.
 */
#include "ui/palettes/PaletteView.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace chords
{
namespace
{
struct Row
{
    const char* label;
    int type;
};
// Top to bottom as shown, which is not the order of the type numbers: row 0 is type 1 and row 1 is
// type 0. Go through rowType wherever a row becomes a type.
constexpr std::array<Row, PaletteView::rowCount> rows { {
    { "Sus2", 1 },
    { "Трезвучия", 0 },
    { "Sus4", 2 },
    { "Септаккорды", 3 },
    { "Нонаккорды", 4 },
} };

// The first cell starts 3 pixels after the label column, half of cellGap, so the gaps around the
// grid match those inside it.
constexpr int labelColumn = 92, firstCellX = 95, cellGap = 6;
// Type numbers, not row numbers; they are compared with rowType results and with soundingType.
constexpr int paletteTriad = 0, paletteSus2 = 1, paletteSus4 = 2, paletteSeventh = 3;
} // namespace

int PaletteView::rowType (int row) noexcept { return rows[(size_t) std::clamp (row, 0, rowCount - 1)].type; }

// Stacks scale steps on a degree, which must be 0 to 6 as it is not clamped. The chord is filled
// in even when valid comes back false, so callers have to check the flag.
theory::Chord PaletteView::cellChord (int tonic, int mode, int degree, int row, bool& valid) noexcept
{
    const int type = rowType (row);
    const auto& v = theory::modeTable[(size_t) limitedMode (mode)].intervals;
    const auto& steps = theory::chordTypeSteps[(size_t) type];
    theory::Chord chord;
    chord.root = theory::pitchClass (tonic + v[(size_t) degree]);
    chord.count = theory::chordTypeCounts[(size_t) type];
    for (int k = 0; k < chord.count; ++k)
    {
        // Steps past the seventh degree wrap and gain an octave. From degree 6 of a major scale, a
        // step of 2 gives n = 8, so the interval is 2 + 12 - 11 = 3.
        const int n = degree + steps[(size_t) k];
        chord.intervals[(size_t) k] = v[(size_t) (n % 7)] + 12 * (n / 7) - v[(size_t) degree];
    }
    chord.quality = -1;
    chord.bass = -1;

    const auto& i = chord.intervals;
    // A sus chord counts only with a whole-tone second or perfect fourth, and a perfect fifth. In
    // major, sus2 on the third degree fails because its second is 5 - 4 = 1, and sus4 on the
    // fourth because 11 - 5 = 6. The other types are accepted on every degree.
    if (type == paletteSus2)
        valid = i[0] == 0 && i[1] == 2 && i[2] == 7;
    else if (type == paletteSus4)
        valid = i[0] == 0 && i[1] == 5 && i[2] == 7;
    else
        valid = true;
    return chord;
}

PaletteView::PaletteView (TonvexProcessor& owner) : ChordSourceView (owner) {}

PaletteView::~PaletteView() = default;

// A view 792 wide gives columns of 100: cells start at 95, 195 and so on, and are 94 wide. Sizes
// stop at zero, so a very small view yields empty cells instead of negative ones.
juce::Rectangle<int> PaletteView::cellBounds (int degree, int row) const noexcept
{
    const auto column = (float) (getWidth() - labelColumn) / 7.0f;
    const auto height = (float) getHeight() / (float) rowCount;
    return { juce::roundToInt ((float) degree * column + (float) firstCellX), juce::roundToInt ((float) row * height + 3.0f),
             juce::roundToInt (std::max (column - (float) cellGap, 0.0f)), juce::roundToInt (std::max (height - (float) cellGap, 0.0f)) };
}

// Ends 6 pixels short of the cell's right edge. paint draws the disc and cross from the same
// numbers written out again, so move both together.
juce::Rectangle<int> PaletteView::plusSquare (juce::Rectangle<int> cell) noexcept
{
    return { cell.getRight() - 24, cell.getY() + 7, 18, 18 };
}

// Cells do not overlap, so the first one containing the point settles the answer. On an unusable
// cell it returns false with slot and bounds untouched.
bool PaletteView::chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds)
{
    const auto key = paletteKey (processor);
    for (int r = 0; r < rowCount; ++r)
        for (int d = 0; d < 7; ++d)
        {
            const auto cell = cellBounds (d, r);
            if (!cell.contains (position))
                continue;
            bool valid = true;
            cellChord (key.key, key.mode, d, r, valid);
            if (!valid)
                return false;
            slot = emptySlot();
            slot.degree = d;
            slot.type = rowType (r);
            bounds = cell;
            return true;
        }
    return false;
}

// Writes onPlus only when a chord is hit, so callers set it to false beforehand. The slot is reset
// first and stays empty on a miss.
bool PaletteView::hitWithPlus (juce::Point<int> position, theory::Slot& slot, bool& onPlus)
{
    slot = emptySlot();
    juce::Rectangle<int> cell;
    if (!chordAt (position, slot, cell))
        return false;
    onPlus = plusSquare (cell).contains (position);
    return true;
}

void PaletteView::mouseDown (const juce::MouseEvent& e)
{
    theory::Slot slot;
    bool onPlus = false;
    if (hitWithPlus (e.getPosition(), slot, onPlus) && onPlus)
    {
        // The "+" adds at once; no drag follows from it.
        pressed = false;
        // The chord is auditioned even when no onChord callback is set.
        audition (slot);
        if (onChord)
            onChord (slot);
        return;
    }
    pressAt (e.getPosition());
}

// JUCE delivers a mouseDown for both presses of a double click, so two chords are already in by
// now; the base handler runs only away from the "+".
void PaletteView::mouseDoubleClick (const juce::MouseEvent& e)
{
    theory::Slot slot;
    bool onPlus = false;
    if (hitWithPlus (e.getPosition(), slot, onPlus) && onPlus)
        return; // each press on the "+" has already added the chord
    ChordSourceView::mouseDoubleClick (e);
}

void PaletteView::paint (juce::Graphics& g)
{
    const auto& colours = look::SkinColours;
    const auto key = paletteKey (processor);
    const int mode = limitedMode (key.mode);
    const auto& suggestions = goodNextDegrees (selectedDegree);
    // Suggestions are outlined in a single row: sevenths while a seventh chord sounds, triads in
    // every other case, including sus and ninth chords.
    const int suggestionType = soundingType == paletteSeventh ? paletteSeventh : paletteTriad;
    const auto labelFont = look::skinFont (12.5f, false);
    const auto labelColour = look::readableOn (surface(), colours.textDim);

    for (int r = 0; r < rowCount; ++r)
    {
        const int type = rowType (r);
        const auto first = cellBounds (0, r);
        g.setColour (labelColour);
        g.setFont (labelFont);
        look::drawFittingText (g, i18n::translate (rows[(size_t) r].label), juce::Rectangle<int> (0, first.getY(), 84, first.getHeight()), juce::Justification::centredRight);

        for (int d = 0; d < 7; ++d)
        {
            const auto cell = cellBounds (d, r);
            const auto area = cell.toFloat();
            bool valid = true;
            const auto chord = cellChord (key.key, mode, d, r, valid);
            // An unusable cell gets only a faint plate; skipping the rest keeps hover, "+" and
            // outlines off it.
            if (!valid)
            {
                g.setColour (colours.inset.withAlpha ((juce::uint8) 0x59));
                g.fillRoundedRectangle (area, 7.0f);
                continue;
            }

            const bool hovered = hovering (cell);
            drawChordCard (g, chord, theory::chordSymbol (chord, key.key, mode), chordDisplayName (chord, d), hovered, area, 16.0f);

            if (hovered)
            {
                const bool inside = hovering (plusSquare (cell));
                g.setColour (inside ? colours.accent : colours.inset.withAlpha ((juce::uint8) 0xBF));
                g.fillEllipse ((float) cell.getRight() - 24.0f, (float) cell.getY() + 7.0f, 18.0f, 18.0f);
                // The disc's centre: 24 - 9 = 15 in from the right and 7 + 9 = 16 down. Both bars
                // of the cross are centred on it.
                const auto cx = (float) cell.getRight() - 15.0f, cy = (float) cell.getY() + 16.0f;
                g.setColour (inside ? colours.onAccent : colours.text);
                g.fillRect (cx - 4.5f, cy - 0.9f, 9.0f, 1.8f);
                g.fillRect (cx - 0.9f, cy - 4.5f, 1.8f, 9.0f);
            }

            // The sounding chord wins over a suggestion, so a cell that is both gets just the
            // accent outline.
            if (d == soundingDegree && type == soundingType)
            {
                g.setColour (colours.accent);
                g.drawRoundedRectangle (area.getX() + 1.0f, area.getY() + 1.0f, std::max (area.getWidth() - 2.0f, 0.0f),
                                        std::max (area.getHeight() - 2.0f, 0.0f), 6.0f, 2.5f);
            }
            else if (type == suggestionType && std::find (suggestions.begin(), suggestions.end(), d) != suggestions.end())
            {
                g.setColour (suggestionColour());
                g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, std::max (area.getWidth() - 1.0f, 0.0f),
                                        std::max (area.getHeight() - 1.0f, 0.0f), 6.0f, 1.8f);
            }
        }
    }
}
} // namespace chords
