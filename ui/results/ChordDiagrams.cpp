// The guitar and ukulele modes of the playing guide: a card per slot with the chord's diagram. The
// card under the play position is lit and shows how far the slot has played; arrows under a
// diagram step through the chord's fingerings, and the choice holds for every slot with that chord.

#include "ui/results/PlayingGuide.h"

#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace guide
{
namespace
{
// On each paint, paintShapes copies the chain, lets cardGrid choose the columns that make the
// cards largest, and draws the cards in order while adding up the slots' starts. For each chord it
// takes a list of fingerings and the stored choice for that chord's key, and passes the shape to
// drawDiagram. It also refills arrowHits with the rectangles and key of every pair of arrows it
// draws, so these match the latest paint. Ukulele lists are searched once per chord and then kept
// in a static map.
constexpr float maxCardWidth = 170.0f, cardGap = 10.0f;

// The widest card that n slots allow in c columns, the least of three limits: the fixed maximum,
// the width after c + 1 gaps, and the height, which solves cardGrid's formula for cellH backwards.
// For 8 cards in 4 columns on 800 × 400 these are 170, 187.5 and about 131, so the height decides.
float cardWidth (int n, int c, float w, float h) noexcept
{
    const int r = (n + c - 1) / c;
    return std::min ({ maxCardWidth, (w - cardGap * (float) (c + 1)) / (float) c,
                       ((h - cardGap * (float) (r + 1)) / (float) r - 54.0f) / 1.18f + 20.0f });
}

void drawDiagram (juce::Graphics& g, const guitar::GuitarShape& shape, float x, float y, float cellW, float diagH, bool current)
{
    const auto& text = look::SkinColours.text;
    const int s = std::clamp ((int) shape.stringCount, 2, 6);
    // Both spacings are a fifth of the room whatever the number of strings, so a four-string grid
    // is narrower, not stretched, and x0 centres it.
    const float strSp = (cellW - 52.0f) / 5.0f, fretSp = (diagH - 18.0f) / 5.0f;
    const float gridW = (float) (s - 1) * strSp;
    const float x0 = x + 26.0f + (cellW - 52.0f - gridW) / 2.0f, y0 = y + 40.0f;
    const float r = 0.36f * std::min (strSp, fretSp);

    g.setColour (text.withAlpha ((juce::uint8) 0x8c));
    for (int j = 0; j < s; ++j)
        g.fillRect (x0 + (float) j * strSp - 0.5f, y0, 1.0f, diagH - 18.0f);
    for (int k = 0; k <= 5; ++k)
        g.fillRect (x0, y0 + (float) k * fretSp - 0.5f, gridW, 1.0f);

    // A shape at the first fret shows the nut as a thick line; one higher up shows the number of
    // its top fret instead.
    if (shape.baseFret == 1)
    {
        g.setColour (text);
        g.fillRect (x0 - 0.5f, y0 - 3.0f, gridW + 1.0f, 3.5f);
    }
    else
    {
        g.setColour (text.withAlpha ((juce::uint8) 0xcc));
        g.setFont (look::skinFont (11.0f, true));
        g.drawText (juce::String (shape.baseFret), juce::Rectangle<float> (x0 - 18.0f, y0, 16.0f, fretSp), juce::Justification::centred, false);
    }

    const auto dot = current ? look::SkinColours.accent : look::SkinColours.highlight;
    if (shape.barreFret > 0)
    {
        g.setColour (dot);
        // Rows count from baseFret: a barre at fret 5 with base 5 lies at 0.5 spacings, the middle
        // of the first row. The bar reaches a dot's radius past its outer strings.
        g.fillRoundedRectangle (x0 + (float) shape.barreFrom * strSp - r, y0 + ((float) (shape.barreFret - shape.baseFret) + 0.5f) * fretSp - r,
                                (float) (shape.barreTo - shape.barreFrom) * strSp + 2.0f * r, 2.0f * r, r);
    }
    g.setFont (look::skinFont (13.0f, true));
    for (int j = 0; j < s; ++j)
    {
        const int f = shape.frets[(size_t) j];
        const juce::Rectangle<float> mark (x0 + (float) j * strSp - 7.0f, y0 - 16.0f, 14.0f, 14.0f);
        // Strings stopped at the barre's fret get no dot of their own, as the bar stands for them;
        // 0 is an open string and a negative fret a muted one.
        if (f > 0 && f != shape.barreFret)
        {
            g.setColour (dot);
            g.fillEllipse (x0 + (float) j * strSp - r, y0 + ((float) (f - shape.baseFret) + 0.5f) * fretSp - r, 2.0f * r, 2.0f * r);
        }
        else if (f == 0)
        {
            g.setColour (text);
            g.drawText ("o", mark, juce::Justification::centred, false);
        }
        else if (f < 0)
        {
            g.setColour (text.withAlpha ((juce::uint8) 0x99));
            g.drawText ("x", mark, juce::Justification::centred, false);
        }
    }
}
} // namespace

// Counts the slots row by row. The last row moves right by half the width of its empty places to
// stay centred: 7 cards in 4 columns leave one place, so it moves by half a card and gap. The
// floor of 1 avoids dividing by zero in an empty grid.
juce::Rectangle<float> CardGrid::card (int slot) const noexcept
{
    const int row = slot / std::max (1, cols), column = slot % std::max (1, cols);
    float x = x0 + (float) column * (cellW + cardGap);
    if (row == rows - 1)
        x += (float) (rows * cols - count) * (cellW + cardGap) / 2.0f;
    return { x, y0 + (float) row * (cellH + cardGap), cellW, cellH };
}

// Tries every number of columns from 1 to n. Another column must win more than half a pixel of
// card width, so among equals the fewest columns stay; two cards on 800 × 600 reach the 170
// maximum either way and are stacked. With no cards only the count is set.
CardGrid cardGrid (int n, float w, float h) noexcept
{
    CardGrid grid;
    grid.count = std::max (0, n);
    if (grid.count == 0)
        return grid;
    int best = 1;
    for (int c = 1; c <= grid.count; ++c)
        if (cardWidth (grid.count, c, w, h) > cardWidth (grid.count, best, w, h) + 0.5f)
            best = c;
    grid.cols = best;
    grid.rows = (grid.count + best - 1) / best;
    grid.cellW = cardWidth (grid.count, best, w, h);
    // Must stay the inverse of the height limit in cardWidth, or the rows would no longer fit the
    // view. A card 170 wide is 150 * 1.18 + 54 = 231 high.
    grid.cellH = (grid.cellW - 20.0f) * 1.18f + 54.0f;
    grid.x0 = (w - ((float) grid.cols * grid.cellW + (float) (grid.cols - 1) * cardGap)) / 2.0f;
    grid.y0 = (h - ((float) grid.rows * grid.cellH + (float) (grid.rows - 1) * cardGap)) / 2.0f;
    return grid;
}

// The index counts from 0, so index 2 of 5 reads "3 / 5".
juce::String variantCounter (int index, int count)
{
    return juce::String (index + 1) + " / " + juce::String (count);
}

// The prefix keeps a chord's ukulele choice apart from its guitar choice, since both are looked up
// through the same function.
juce::String choiceKey (const theory::Chord& chord, bool ukulele)
{
    const auto key = guitar::shapeCacheKey (chord);
    return ukulele ? "u:" + key : key;
}

// The returned reference stays valid, because entries are never removed and a std::map does not
// move them when others are added. Nothing locks the map, so calls must not overlap on different
// threads.
const std::vector<guitar::GuitarShape>& ukuleleVariants (const theory::Chord& chord)
{
    // Keyed like the ukulele's own shapes: the slash bass plays no part on four high strings.
    static std::map<std::string, std::vector<guitar::GuitarShape>> cache;
    // Only the root's pitch class counts, so octaves share an entry: pitch class 0 with intervals
    // 0, 4 and 7 gives "0,0,4,7". The clamp keeps the loop inside the interval array.
    std::string key = std::to_string (theory::pitchClass (chord.root));
    for (int i = 0; i < std::clamp ((int) chord.count, 0, (int) theory::maxChordTones); ++i)
        key += "," + std::to_string (chord.intervals[(size_t) i]);
    if (const auto found = cache.find (key); found != cache.end())
        return found->second;

    std::vector<guitar::GuitarShape> list;
    // The standard shape goes in first, so it has index 0 whenever it is valid.
    if (const auto& standard = guitar::findUkulele (chord); standard.valid)
        list.push_back (standard);
    // Stops at eight fingerings; a chord without tones is not searched.
    for (int window = 0; window <= 12 && list.size() < 8 && chord.count > 0; ++window)
    {
        // Cost and shape start afresh for each window, so a cheap find in one does not shut out
        // the next.
        float cost = 1.0e9f;
        guitar::GuitarShape best = guitar::emptyShape (4);
        guitar::searchUkulele (chord, window, cost, best);
        if (!best.valid || cost > 6.0f)
            continue;
        // Different windows can find the same fingering, and a repeat would make an arrow step
        // that changes nothing.
        const bool known = std::any_of (list.begin(), list.end(), [&best] (const guitar::GuitarShape& s)
                                        { return std::equal (s.frets.begin(), s.frets.begin() + 4, best.frets.begin()); });
        if (!known)
            list.push_back (best);
    }
    // An empty list is stored as well, so a chord without fingerings is not searched again at
    // every paint.
    return cache.emplace (key, std::move (list)).first->second;
}

void ResultView::paintShapes (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const bool ukulele = processor.resultInstr == 2;
    const auto chain = chords::copyOfChain (processor);
    const auto home = chords::homeKeyOf (processor.param.key->load(), processor.param.mode->load());
    const int n = std::max (0, chain.count);
    // Cleared before the early return, so that an emptied chain leaves no arrows from the last
    // paint behind.
    arrowHits.clear();

    if (n == 0)
    {
        g.setColour (look::SkinColours.textDim);
        g.setFont (look::skinFont (14.0f, false));
        g.drawText (i18n::translate ("Добавь аккорды в цепочку — здесь появятся их аппликатуры"), getLocalBounds(), juce::Justification::centred, false);
        return;
    }

    const auto grid = cardGrid (n, w, h);
    const double total = theory::progressionBars (chain);
    const double playPosition = processor.loopBarPosition.load();
    // Stays -1 while stopped, so no card is lit.
    int current = -1;
    double q = 0.0;
    if (playPosition >= 0.0 && total > 0.0)
    {
        q = playPosition - std::floor (playPosition / total) * total;
        current = theory::slotAtBar (chain, q);
    }

    const float diagH = grid.diagramHeight();
    double start = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const auto& slot = chain.slots[(size_t) i];
        const auto cell = grid.card (i);
        const float x = cell.getX(), y = cell.getY(), cellW = grid.cellW, cellH = grid.cellH;
        const bool isCurrent = i == current;
        const double slotStart = start;
        // Advanced before the loop can skip a rest, so the starts of later slots stay right.
        start += slot.bars;

        g.setColour (isCurrent ? look::SkinColours.cardHover : look::SkinColours.card);
        g.fillRoundedRectangle (cell, 7.0f);
        if (isCurrent)
        {
            g.setColour (look::SkinColours.accent);
            g.drawRoundedRectangle (x + 0.6f, y + 0.6f, std::max (0.0f, cellW - 1.2f), std::max (0.0f, cellH - 1.2f), 7.0f, 1.6f);
            // A slot from bar 2 that lasts 2 bars is at (2.5 - 2) / 2 = 0.25 when q is 2.5; one
            // without length shows no progress and is not divided by.
            const double frac = slot.bars > 0.0 ? std::clamp ((q - slotStart) / slot.bars, 0.0, 1.0) : 0.0;
            g.fillRoundedRectangle (x + 6.0f, y + cellH - 5.0f, (float) frac * (cellW - 12.0f), 3.0f, 1.5f);
        }

        const auto chord = theory::slotChord (chain, i, home.key, home.mode);
        const auto label = slot.rest ? i18n::translate ("пауза") : chords::chordLabelInKey (chain, i, home.key, home.mode);
        g.setColour (slot.rest ? look::SkinColours.textDim : (isCurrent ? look::SkinColours.accent : look::SkinColours.text));
        g.setFont (look::skinFont (std::min (16.0f, 0.1f * cellW + 5.0f), true));
        g.drawFittedText (label, juce::Rectangle<float> (x + 4.0f, y, std::max (0.0f, cellW - 8.0f), 26.0f).toNearestInt(), juce::Justification::centred, 1);

        // Rests and cards too small for a readable diagram keep just their label, and so get no
        // arrows.
        if (slot.rest || diagH < 30.0f)
            continue;

        const auto& list = ukulele ? ukuleleVariants (chord) : guitar::variants (chord);
        const auto name = choiceKey (chord, ukulele);
        int idx = 0;
        const guitar::GuitarShape* shape = nullptr;
        // Without a list the single found shape is used, which may be invalid and then shows as a
        // question mark.
        if (list.empty())
            shape = ukulele ? &guitar::findUkulele (chord) : &guitar::find (chord);
        else
        {
            // The stored index may lie outside this chord's list, so it is clamped before use.
            idx = std::clamp (guitar::chosenGuitarVariant (processor, name), 0, (int) list.size() - 1);
            shape = &list[(size_t) idx];
        }

        if (shape->valid)
            drawDiagram (g, *shape, x, y, cellW, diagH, isCurrent);
        else
        {
            g.setColour (look::SkinColours.text.withAlpha ((juce::uint8) 0x80));
            g.setFont (look::skinFont (11.0f, false));
            g.drawText ("?", juce::Rectangle<float> (x + 10.0f, y + 26.0f, cellW - 28.0f, diagH), juce::Justification::centred, false);
        }

        // Arrows are drawn and recorded only where there is another fingering to step to; the key
        // and the count go along with their rectangles.
        if (list.size() >= 2)
        {
            g.setColour (look::SkinColours.textDim);
            g.setFont (look::skinFont (12.0f, true));
            g.drawText (variantCounter (idx, (int) list.size()), juce::Rectangle<float> (x + 6.0f, y + cellH - 24.0f, cellW - 12.0f, 18.0f),
                        juce::Justification::centred, false);
            VariantArrows arrows;
            arrows.previous = { x + 6.0f, y + cellH - 24.0f, 26.0f, 18.0f };
            arrows.next = { x + cellW - 32.0f, y + cellH - 24.0f, 26.0f, 18.0f };
            arrows.chordName = name;
            arrows.count = (int) list.size();
            g.setColour (look::SkinColours.text.withAlpha ((juce::uint8) 0xcc));
            g.setFont (look::skinFont (18.0f, true));
            g.drawText (juce::String::fromUTF8 ("‹"), arrows.previous, juce::Justification::centred, false);
            g.drawText (juce::String::fromUTF8 ("›"), arrows.next, juce::Justification::centred, false);
            arrowHits.push_back (std::move (arrows));
        }
    }
}

} // namespace guide
