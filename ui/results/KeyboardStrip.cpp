/*
 * Draws a piano strip with three range bars beneath it, and turns mouse input into either live
 * notes or range edits. A press that hits a bar starts a drag which writes a low and a high
 * parameter; any other press goes to the keys and sends MIDI through the processor. Ranges are not
 * kept here: painting and hit testing both read the parameters through rangeBounds, so what is
 * drawn and what can be grabbed agree. Sounding notes come from atomics in the processor, which
 * refreshFromPlayback compares with the last state shown to decide on a repaint. The mouse methods
 * rely on the order down, drag, up, because mouseDown records the start values and opens the
 * change gestures that mouseUp closes.
 */
#include "ui/results/KeyboardStrip.h"

#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/results/PlayingGuide.h"

#include <algorithm>
#include <cmath>

namespace guide
{
namespace
{
// Longest wait in milliseconds before refreshFromPlayback repaints even though no note changed.
constexpr juce::uint32 keyboardRepaintMs = 250;
// Reach of a bar's end in pixels, inwards and outwards alike, so a bar can be caught slightly
// outside its drawn edge.
constexpr float edgeGrip = 8.0f;

// The bound that matters more wins: a range that cannot fit between both keeps the upper one, so
// no value ever leaves the keys the strip draws.
int limited (int value, int lowest, int highest) noexcept { return std::min (highest, std::max (lowest, value)); }

// Counts the white keys below the given one, which is a white key's column. A black key gets the
// column of the white key to its right (C sharp gives the same result as D), so index times key
// width is the boundary on which the black key sits.
int whiteIndex (int key) noexcept
{
    int index = 0;
    for (int k = KeyboardView::lowestKey; k < key; ++k)
        index += isBlackKey (k) ? 0 : 1;
    return index;
}
} // namespace

// The position in this table is the row number used by rangeBounds, hitBar, hoverRow and dragRow,
// and it also sets the vertical order of the bars. The labels are lookup texts for
// i18n::translate.
const std::array<KeyboardView::RangeRow, 3> KeyboardView::rangeRows { {
    { params::id::bassLo, params::id::bassHi, 0xff8a8aff, "бас" },
    { params::id::chordLo, params::id::chordHi, 0xffff8a8a, "аккорды" },
    { params::id::melLo, params::id::melHi, 0xff7fe08a, "мелодия" },
} };

KeyboardView::KeyboardView (TonvexProcessor& p) : processor (p)
{
    // Paint leaves parts of the area untouched, so whatever lies behind must be drawn first.
    setOpaque (false);
}

KeyboardView::~KeyboardView()
{
    // A key still held when the view goes away would otherwise sound on without its note-off.
    pressKey (-1);
}

int KeyboardView::parameterValue (const char* id) const
{
    if (auto* value = processor.parameters.getRawParameterValue (id))
        return (int) value->load();
    // An unknown id yields a key that is on the strip, so callers need no error case.
    return lowestKey;
}

void KeyboardView::setParameterValue (const char* id, int value)
{
    // The host interface takes normalised values, hence the conversion from a key number to 0..1.
    if (auto* parameter = processor.parameters.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
}

juce::Rectangle<float> KeyboardView::keyBounds (int key) const noexcept
{
    const float kw = keyWidth(), x = (float) whiteIndex (key) * kw;
    // For a black key x is the boundary between two white keys, and the key is centred on it: with
    // a width of 10 and a boundary at 50 it spans 47 to 53.
    if (isBlackKey (key))
        return { x - 0.3f * kw, 0.0f, 0.6f * kw, blackKeyHeight };
    return { x, 0.0f, kw, whiteKeyHeight };
}

juce::Rectangle<float> KeyboardView::rangeBounds (int row) const
{
    const auto& r = rangeRows[(size_t) juce::jlimit (0, 2, row)];
    const int low = limited (parameterValue (r.lowId), lowestKey, highestKey);
    // The high end depends on the already limited low end, which keeps at least minimumSpan
    // between them unless the top of the strip cuts it short. Stored values are only limited for
    // display, not written back.
    const int high = limited (parameterValue (r.highId), low + minimumSpan, highestKey);
    const float left = keyBounds (low).getX(), right = keyBounds (high).getRight();
    return { left, barTop + barHeight * (float) row, right - left, barHeight };
}

int KeyboardView::keyAtPosition (juce::Point<float> point) const noexcept
{
    if (point.y < 0.0f || point.y > whiteKeyHeight)
        return -1;
    // Black keys lie on top of the white ones, so they are tested first; below their bottom edge
    // the same x falls through to the white key. The right edge is exclusive, so a point on a
    // border belongs to one white key only.
    for (const bool black : { true, false })
        for (int k = lowestKey; k <= highestKey; ++k)
        {
            if (isBlackKey (k) != black)
                continue;
            const auto r = keyBounds (k);
            if (point.x >= r.getX() && point.x < r.getRight() && point.y < r.getBottom())
                return k;
        }
    return -1;
}

// Unlike keyAtPosition this ignores height and always finds a key, which a drag needs while the
// pointer is over the bars or beyond the ends of the strip. With a key width of 10, white centres
// lie at 5 and 15 and the black key between them at 10: x = 7 picks the white key, x = 8 the black
// one.
int KeyboardView::nearestKey (float x) const noexcept
{
    int best = lowestKey;
    float bestDistance = 1.0e30f;
    const float kw = keyWidth();
    for (int k = lowestKey; k <= highestKey; ++k)
    {
        const float boundary = (float) whiteIndex (k) * kw;
        const float centre = isBlackKey (k) ? boundary : boundary + kw / 2.0f;
        const float distance = std::abs (centre - x);
        // Strictly smaller, so on a tie the lower key wins.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = k;
        }
    }
    return best;
}

// The one place where notes start and stop, which keeps at most one key held. The old note ends
// before the new one begins, -1 only releases, and repeating the held key sends nothing, so a drag
// within one key does not retrigger it.
void KeyboardView::pressKey (int key)
{
    if (key == heldKey)
        return;
    if (heldKey >= 0)
        processor.pushLiveMidi (juce::MidiMessage (0x80, heldKey, 0));
    heldKey = key;
    if (key >= 0)
        processor.pushLiveMidi (juce::MidiMessage (0x90, key, 100));
}

KeyboardView::BarHit KeyboardView::hitBar (juce::Point<float> p) const
{
    // Where two rows touch, the upper one wins because both vertical limits are inclusive.
    for (int row = 0; row < 3; ++row)
    {
        const auto r = rangeBounds (row);
        if (p.y < r.getY() || p.y > r.getBottom())
            continue;
        // Ends are tested before the body since their grip zones overlap it. Parts are 1 for the
        // low end, 2 for the high end and 3 for the body.
        if (std::abs (p.x - r.getX()) < edgeGrip)
            return { row, 1 };
        if (std::abs (p.x - r.getRight()) < edgeGrip)
            return { row, 2 };
        if (p.x > r.getX() && p.x < r.getRight())
            return { row, 3 };
    }
    return {};
}

void KeyboardView::mouseMove (const juce::MouseEvent& event)
{
    const auto hit = hitBar (event.position);
    // The whole bar shows the system's move cursor: on X11 the framework builds its dragging hand
    // from a GIF whose decoder reads outside its table.
    if (hit.row >= 0)
        setMouseCursor (hit.part == 3 ? juce::MouseCursor::UpDownLeftRightResizeCursor : juce::MouseCursor::LeftRightResizeCursor);
    else
        setMouseCursor (keyAtPosition (event.position) >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    // Repaints only when the hit changes, not on every pixel of movement.
    if (hit.row != hoverRow || hit.part != hoverPart)
    {
        hoverRow = hit.row;
        hoverPart = hit.part;
        repaint();
    }
}

void KeyboardView::mouseExit (const juce::MouseEvent&)
{
    hoverRow = -1;
    repaint();
}

void KeyboardView::mouseDown (const juce::MouseEvent& event)
{
    // Cleared first, because mouseDrag and mouseUp tell a range drag from playing by dragRow
    // alone.
    dragRow = -1;
    dragPart = 0;
    const auto hit = hitBar (event.position);
    if (hit.row < 0)
    {
        pressKey (keyAtPosition (event.position));
        return;
    }
    dragRow = hit.row;
    dragPart = hit.part;
    // The drag starts from the bar as drawn: stored values beyond the keys (the parameters reach 108)
    // would otherwise turn the limits of a whole-bar move upside down.
    const auto& r = rangeRows[(size_t) dragRow];
    dragStartLow = limited (parameterValue (r.lowId), lowestKey, highestKey);
    dragStartHigh = limited (parameterValue (r.highId), dragStartLow + minimumSpan, highestKey);
    dragStartKey = nearestKey (event.position.x);
    // Both parameters get a gesture even when one end is dragged, since mouseDrag writes both.
    // Each begin here is matched by an end in mouseUp.
    for (const char* id : { r.lowId, r.highId })
        if (auto* parameter = processor.parameters.getParameter (id))
            parameter->beginChangeGesture();
}

void KeyboardView::mouseDrag (const juce::MouseEvent& event)
{
    if (dragRow < 0)
    {
        // Gliding plays on only while a key is held. Once the pointer leaves the keys the note is
        // released, and coming back stays silent until the next press.
        if (heldKey >= 0)
            pressKey (keyAtPosition (event.position));
        return;
    }
    // Values are worked out from the start of the drag rather than from the previous event, so
    // limiting or rounding does not add up and the bar follows the pointer back.
    const int key = nearestKey (event.position.x);
    int low = dragStartLow, high = dragStartHigh;
    if (dragPart == 2)
        high = limited (key, dragStartLow + minimumSpan, highestKey);
    else if (dragPart == 1)
        low = limited (key, lowestKey, dragStartHigh - minimumSpan);
    else
    {
        // The shift is limited instead of the two ends, so the bar keeps its length at the
        // borders. If the low end started 5 keys above the lowest key and the pointer moves 12
        // keys left, d becomes -5 and both ends move by 5.
        const int d = limited (key - dragStartKey, lowestKey - dragStartLow, highestKey - dragStartHigh);
        low = dragStartLow + d;
        high = dragStartHigh + d;
    }
    const auto& r = rangeRows[(size_t) dragRow];
    setParameterValue (r.lowId, low);
    setParameterValue (r.highId, high);
    repaint();
}

void KeyboardView::mouseUp (const juce::MouseEvent&)
{
    pressKey (-1);
    if (dragRow >= 0)
    {
        // Must run before dragRow is reset, as it names the parameters whose gestures are open.
        const auto& r = rangeRows[(size_t) dragRow];
        for (const char* id : { r.lowId, r.highId })
            if (auto* parameter = processor.parameters.getParameter (id))
                parameter->endChangeGesture();
    }
    dragRow = -1;
    repaint();
}

// Takes a millisecond counter and returns whether it asked for a repaint.
bool KeyboardView::refreshFromPlayback (juce::uint32 now)
{
    // Two words of held notes per part, chords then bass then melody, with the chord root last.
    // The layout matters only for comparison with shownState.
    std::array<juce::uint64, 7> state {};
    for (size_t w = 0; w < 2; ++w)
    {
        state[w] = processor.heldChordNotes[w].load (std::memory_order_relaxed);
        state[2 + w] = processor.heldBassNotes[w].load (std::memory_order_relaxed);
        state[4 + w] = processor.heldMelodyNotes[w].load (std::memory_order_relaxed);
    }
    state[6] = (juce::uint64) (juce::uint32) processor.chordRoot.load (std::memory_order_relaxed);
    // The regular repaint picks up what the compared state leaves out, such as ranges changed by
    // the host. Unsigned subtraction survives the counter's wrap: from 4294967196 to 100 gives
    // 200.
    const bool periodic = !everRefreshed || now - lastPeriodicMs > keyboardRepaintMs;
    if (state == shownState && !periodic)
        return false;
    shownState = state;
    if (periodic)
    {
        lastPeriodicMs = now;
        everRefreshed = true;
    }
    repaint();
    return true;
}

void KeyboardView::paint (juce::Graphics& g)
{
    // Read once: both key passes mark the same root.
    const int root = processor.chordRoot.load (std::memory_order_relaxed);
    paintWhiteKeys (g, root);
    // Must follow the white keys, whose upper parts the black keys cover.
    paintBlackKeys (g, root);
    const auto labelFont = look::skinFont (11.0f, true);
    for (int row = 0; row < 3; ++row)
        paintRangeBar (g, row, labelFont);
}

bool KeyboardView::showsRootDot (int key, int root) const noexcept
{
    // The root is a pitch class, so root 0 marks 60 and 72 alike if they sound. Melody notes do
    // not count, and a negative root means no dot.
    return root >= 0 && key % 12 == root && (isSounding (processor.heldChordNotes, key) || isSounding (processor.heldBassNotes, key));
}

void KeyboardView::paintWhiteKeys (juce::Graphics& g, int root)
{
    const float kw = keyWidth();
    const auto nameFont = look::skinFont (11.0f, false);
    for (int k = lowestKey; k <= highestKey; ++k)
    {
        if (isBlackKey (k))
            continue;
        const float x = (float) whiteIndex (k) * kw;
        auto colour = look::SkinColours.whiteKey;
        // When parts share a key, melody takes precedence over chords and chords over bass. The
        // black keys use the same order.
        if (isSounding (processor.heldMelodyNotes, k))
            colour = partColour::melody;
        else if (isSounding (processor.heldChordNotes, k))
            colour = partColour::chords;
        else if (isSounding (processor.heldBassNotes, k))
            colour = partColour::bass;
        g.setColour (colour);
        // Half a pixel is left free on both sides, and the separator below fills the gap across
        // the boundary. The width is floored at zero for a very narrow strip.
        g.fillRect (x + 0.5f, 0.0f, std::max (0.0f, kw - 1.0f), whiteKeyHeight);
        g.setColour (juce::Colour (0x59000000));
        g.fillRect (x + kw - 0.5f, 0.0f, 1.0f, whiteKeyHeight);
        if (showsRootDot (k, root))
        {
            g.setColour (juce::Colour (0x8c000000));
            g.fillEllipse (x + kw / 2.0f - 2.5f, 47.0f, 5.0f, 5.0f);
        }
        // Only the C keys carry a name.
        if (k % 12 == 0)
        {
            // A sounding key's colour may leave the grey name unreadable: it then darkens by the least.
            g.setColour (look::readableOn (colour, juce::Colour (0xff6b7080)));
            g.setFont (nameFont);
            g.drawText (octaveName (k), juce::Rectangle<float> (x, 32.0f, kw, 12.0f), juce::Justification::centred, true);
        }
    }
}

void KeyboardView::paintBlackKeys (juce::Graphics& g, int root)
{
    for (int k = lowestKey; k <= highestKey; ++k)
    {
        if (!isBlackKey (k))
            continue;
        auto colour = look::SkinColours.blackKey;
        // Fixed shades in place of the partColour values used on white keys.
        if (isSounding (processor.heldMelodyNotes, k))
            colour = juce::Colour (0xff4cc05a);
        else if (isSounding (processor.heldChordNotes, k))
            colour = juce::Colour (0xffdd5555);
        else if (isSounding (processor.heldBassNotes, k))
            colour = juce::Colour (0xff6666cc);
        const auto r = keyBounds (k);
        g.setColour (colour);
        g.fillRoundedRectangle (r, 2.0f);
        if (showsRootDot (k, root))
        {
            g.setColour (juce::Colour (0x8c000000));
            g.fillEllipse (r.getCentreX() - 2.5f, blackKeyHeight - 11.0f, 5.0f, 5.0f);
        }
    }
}

void KeyboardView::paintRangeBar (juce::Graphics& g, int row, const juce::Font& labelFont)
{
    const auto bar = rangeBounds (row);
    auto c = juce::Colour (rangeRows[(size_t) row].colour);
    if (look::currentSkin.darkText)
    {
        auto darker = [] (juce::uint8 v)
        { return (juce::uint8) ((float) v * 0.6451613f); };
        // A channel at 255 drops to 164, which sets the bar off on skins with dark text.
        c = juce::Colour (darker (c.getRed()), darker (c.getGreen()), darker (c.getBlue()));
    }
    // Testing dragRow too keeps the bar solid during a drag even after hoverRow has been cleared.
    const bool active = row == hoverRow || row == dragRow;
    const float left = bar.getX(), right = bar.getRight(), cy = bar.getY() + 6.5f;

    juce::Path line;
    line.startNewSubPath (left + 1.0f, cy);
    line.lineTo (right - 1.0f, cy);
    if (active)
    {
        g.setColour (c);
        g.strokePath (line, juce::PathStrokeType (3.0f));
    }
    else
    {
        const float dashes[] = { 5.0f, 4.0f };
        juce::Path dashed;
        // Dashes of 5 with gaps of 4; the last argument is the length of the array.
        juce::PathStrokeType (2.0f).createDashedStroke (dashed, line, dashes, 2);
        g.setColour (c.withAlpha ((juce::uint8) 0xe6));
        g.fillPath (dashed);
    }
    g.setColour (c);
    g.fillRoundedRectangle (left, cy - 5.0f, 3.0f, 10.0f, 1.5f);
    g.fillRoundedRectangle (right - 3.0f, cy - 5.0f, 3.0f, 10.0f, 1.5f);

    const auto text = i18n::translate (rangeRows[(size_t) row].label);
    // The extra 6 pixels leave room around the text, and lw also sizes the patch or pill behind
    // it.
    const float lw = labelFont.getStringWidthFloat (text) + 6.0f;
    float start = left + 10.0f;
    // The label keeps its part's tint where it stands out from what it lies on: the panel's colour,
    // or a translucent pill over what the owner measured under the strip (look::setSurface).
    const auto ground = look::groundOf (*this);
    auto surface = ground.overlaidWith (look::SkinColours.panel);
    if (look::currentSkin.backgroundStyle == 3)
    {
        const auto pill = juce::Colour (0x8c0a1448);
        surface = ground.overlaidWith (pill);
        g.setColour (pill);
        g.fillRoundedRectangle (left + 7.0f, cy - 8.0f, lw + 4.0f, 16.0f, 8.0f);
        g.setColour (c.withAlpha ((juce::uint8) 0x8c));
        // Inset by half a pixel so the one-pixel outline stays within the filled pill.
        g.drawRoundedRectangle (left + 7.5f, cy - 7.5f, std::max (0.0f, lw + 3.0f), 15.0f, 8.0f, 1.0f);
        start = left + 12.0f;
    }
    else
    {
        g.setColour (look::SkinColours.panel);
        // Covers the line behind the label, so the text sits in a gap.
        g.fillRect (left + 8.0f, cy - 6.0f, lw, 12.0f);
    }
    g.setColour (look::readableOn (surface, c));
    g.setFont (labelFont);
    g.drawText (text, juce::Rectangle<float> (start, cy - 7.0f, lw, 14.0f), juce::Justification::centredLeft, true);
}

} // namespace guide
