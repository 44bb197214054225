/*
 * Draws one numbered cell per bar of the chain and turns a click on a cell into a toggle of that
 * bar in the processor. Painting and hit testing both take their geometry from cellBox, so a click
 * lands on the cell that is seen. Bars, locks and the automatic melody switch are read afresh from
 * the processor at each use; a timer packs them into one number and repaints when it differs from
 * the last.
 */
#include "ui/chain/BarLockStrip.h"

#include "i18n/Translate.h"
#include "processor/PlaybackRules.h"
#include "processor/TonvexProcessor.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"
#include "ui/look/TNLookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace chords
{

BarLockStrip::BarLockStrip (TonvexProcessor& p) : processor (&p) { startTimer (250); }

BarLockStrip::~BarLockStrip() { stopTimer(); }

// The count is limited first so the index stays inside the slot array. Subtracting 1e-9 keeps
// rounding noise from adding a bar: 4.0000000001 gives 4, while 4.25 gives 5.
int BarLockStrip::barCount (const theory::Progression& chain) noexcept
{
    double sum = 0.0;
    const int count = juce::jlimit (0, theory::maxSlots, (int) chain.count);
    for (int i = 0; i < count; ++i)
        sum += chain.slots[(size_t) i].bars;
    return (int) std::ceil (sum - 1.0e-9);
}

double BarLockStrip::barLength (TonvexProcessor& p) noexcept
{
    const auto metre = playback::metreFor ((int) p.param.timeSig->load(), p.hostTimeSigNumerator.load(), p.hostTimeSigDenominator.load());
    // The fallback also keeps a zero out of the division in barOfBeat.
    return metre.barLen > 0.0 ? metre.barLen : 4.0;
}

// The small addition lifts a start that fell just short of a bar line: beat 7.9999999999 with 4
// beats a bar belongs to bar 2, not bar 1.
int BarLockStrip::barOfBeat (double start, double barLength) noexcept
{
    return (int) std::floor (start / barLength + 1.0e-9);
}

bool BarLockStrip::autoMelodyOn() const noexcept { return processor->param.autoMelody->load() > 0.5f; }

int BarLockStrip::cellCount() const { return juce::jmin (barCount (copyOfChain (*processor)), maxCells); }

juce::Rectangle<float> BarLockStrip::cellBox (int i, int cells) const noexcept
{
    // A strip 400 wide with 8 cells gives (400 - 118) / 8 = 35.25 per cell, under the cap of 38.
    // The box is 4 narrower than that step, which makes the gap.
    const float c = juce::jmin (((float) getWidth() - 118.0f) / (float) juce::jmax (1, cells), 38.0f);
    return { captionWidth + (float) i * c, 2.0f, c - 4.0f, (float) getHeight() - 4.0f };
}

int BarLockStrip::cellAt (juce::Point<float> position, int cells) const noexcept
{
    if (position.y < 2.0f || position.y >= (float) getHeight() - 2.0f)
        return -1;
    for (int i = 0; i < cells && i < maxCells; ++i)
    {
        const auto box = cellBox (i, cells);
        // The right edge is excluded, so a point in a gap matches no cell and falls through to -1.
        if (position.x >= box.getX() && position.x < box.getRight())
            return i;
    }
    return -1;
}

void BarLockStrip::mouseDown (const juce::MouseEvent& e)
{
    if (!autoMelodyOn())
        return;
    const int bars = barCount (copyOfChain (*processor));
    if (bars <= 0)
        return;
    const int i = cellAt (e.position, juce::jmin (bars, maxCells));
    if (i < 0)
        return;

    // The processor keeps the notes under the lock it shares with a host's state calls.
    processor->toggleKeptBar (i);
    repaint();
}

juce::int64 BarLockStrip::currentState() const
{
    const int bars = juce::jlimit (0, maxCells, barCount (copyOfChain (*processor)));
    // The switch takes bit 0 and the bar count the bits above it, at most 2 * 32 + 1 = 65, so they
    // stay below the locks at bit 8. Locks 5 with 8 bars and the switch on give 1280 + 16 + 1 =
    // 1297. Widening before the shift keeps the top locks.
    return ((juce::int64) processor->lockedMelodyBars() << 8) + 2 * bars + (autoMelodyOn() ? 1 : 0);
}

void BarLockStrip::timerCallback()
{
    const auto state = currentState();
    if (state != lastState)
    {
        lastState = state;
        repaint();
    }
}

void BarLockStrip::paint (juce::Graphics& g)
{
    const auto& colours = look::SkinColours;
    // The texts lie on what the owner measured under the strip (look::setSurface), or on the panel.
    const auto ground = look::groundOf (*this);
    g.setColour (look::readableOn (ground, colours.textDim));
    g.setFont (look::skinFont (12.0f, false));
    look::drawFittingText (g, i18n::translate ("Закрепить такты:"), juce::Rectangle<int> (0, 0, 112, getHeight()), juce::Justification::centredLeft);

    const int bars = barCount (copyOfChain (*processor));
    if (bars <= 0)
        return;
    const bool on = autoMelodyOn();
    const float fillFactor = on ? 1.0f : 0.4f, textFactor = on ? 1.0f : 0.5f;
    auto scaled = [] (juce::Colour c, float factor)
    { return c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt ((float) c.getAlpha() * factor))); };

    const int cells = juce::jmin (bars, maxCells);
    const auto locked = processor->lockedMelodyBars();
    for (int i = 0; i < cells; ++i)
    {
        // The shifted 1 is unsigned because cell 31 uses the top bit.
        const bool isLocked = (locked & ((juce::uint32) 1 << i)) != 0;
        const auto box = cellBox (i, cells);
        const auto fill = scaled (isLocked ? colours.accent : colours.card, fillFactor);
        g.setColour (fill);
        g.fillRoundedRectangle (box, 5.0f);
        auto ink = scaled (isLocked ? colours.onAccent : colours.textDim, textFactor);
        // Without the automatic melody the cells are dimmed as a disabled control is; else a number
        // keeps 3:1 on its cell, a kept bar's giving way to the skin's text colour on a pale accent.
        if (on)
        {
            // A fill may be translucent, so contrast is judged against the colour that results on
            // the ground.
            const auto face = ground.overlaidWith (fill);
            ink = look::readableOn (face, ink, isLocked ? std::optional<juce::Colour> (look::skinTextFor (face)) : std::nullopt);
        }
        g.setColour (ink);
        g.setFont (look::skinFont (12.0f, isLocked));
        look::drawFittingText (g, juce::String (i + 1), box, juce::Justification::centred);
    }
}

} // namespace chords
