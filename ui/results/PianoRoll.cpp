// The piano mode of the playing guide: the chain's notes fall onto a keyboard along the bottom edge
// and reach it as they sound; bar, beat and slot lines scroll with them, five passes of the loop
// deep, so that a short chain keeps the view filled.

#include "ui/results/PlayingGuide.h"

#include "i18n/Translate.h"
#include "processor/OfflineChain.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace guide
{
namespace
{
// Each paint rebuilds the picture from the current chain, the note timeline and the play position.
// paintPiano turns the timeline's pitches into a key range and that range into key places, while
// the view's height and the play position make a Roll, whose yAt sets the height of bar lines,
// notes and slot starts. The layers go on from back to front, first line by line within a pass and
// then pass by pass, under a clip that ends just above the keys. The keyboard is drawn once that
// clip is lifted.
constexpr float keyboardHeight = 58.0f, blackKeyHeight = 34.8f;

// The framework's brighter (0.25): each channel moves a fifth of the way to white.
juce::Colour brightened (juce::Colour c) noexcept
{
    // With v at 100 the distance to white is 155; four fifths of it is 124, so the channel becomes
    // 131. White stays at 255.
    auto up = [] (juce::uint8 v)
    { return (juce::uint8) (255 - (int) (0.8f * (float) (255 - v))); };
    // Only the three channels are passed on, so the result is opaque whatever alpha c had.
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()));
}

void drawSlotLabel (juce::Graphics& g, const juce::String& text, float x, float y, bool rest)
{
    const auto font = look::skinFont (13.0f, true);
    g.setFont (font);
    // The width is rounded up and padded by 14, about 7 pixels a side, because drawText is told
    // not to shorten text with an ellipsis.
    const juce::Rectangle<float> box (x, y, std::ceil (font.getStringWidthFloat (text)) + 14.0f, 18.0f);
    g.setColour (look::SkinColours.panel.withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (rest ? look::SkinColours.textDim : look::SkinColours.highlight);
    g.drawText (text, box, juce::Justification::centred, false);
}

// Key positions, once per paint: the notes look them up by pitch.
struct KeyPlaces
{
    // Indexed by MIDI pitch. Entries outside the key range stay 0, so check a pitch against the
    // range before looking it up.
    std::array<float, 128> left {}, width {};
};

// PianoKeys::left counts white keys from the bottom of the range on each call; filling the table
// here spares that walk for each note in each pass.
KeyPlaces keyPlaces (const PianoKeys& keys) noexcept
{
    KeyPlaces places;
    for (int k = keys.range.low; k <= keys.range.high; ++k)
    {
        places.left[(size_t) k] = keys.left (k);
        places.width[(size_t) k] = keys.width (k);
    }
    return places;
}

// The roll above the keys: the now line, and where a moment of the loop falls on the way down to it.
struct Roll
{
    float w = 0.0f, h = 0.0f;
    double total = 0.0; // the chain's length in bars
    bool playing = false;
    double pos = 0.0; // the play position in bars, 0 while stopped
    float nowY = 0.0f;
    double pixelsPerBar = 0.0;

    // Later moments lie higher up. With nowY 317, pos 1 and 150 pixels per bar, bar 2 is at y 167,
    // and bar 0.8, already played, is at 347 below the line.
    float yAt (double t) const noexcept { return (float) (nowY - (t - pos) * pixelsPerBar); }
};

Roll rollOf (float w, float h, double total, double playPosition) noexcept
{
    Roll roll;
    roll.w = w;
    roll.h = h;
    roll.total = total;
    // A negative position means stopped. The clamp below then shows the chain from its first bar.
    roll.playing = playPosition >= 0.0;
    roll.pos = std::max (0.0, playPosition);
    roll.nowY = h - 61.0f;
    // A height of 378 gives 150 pixels per bar, so two bars fit above the now line. The floor of
    // 40 keeps the scale positive in a very low view, where h - 78 may be negative.
    roll.pixelsPerBar = std::max (40.0, (double) (h - 78.0f) * 0.5);
    return roll;
}

// Labels of the slots and where they start, made once: every pass shows the same.
struct SlotTexts
{
    std::vector<juce::String> labels;
    std::vector<double> starts;
};

SlotTexts slotTexts (const theory::Progression& chain, const theory::KeyInEffect& home)
{
    SlotTexts texts;
    // A negative count cast to size_t would ask for an enormous vector, hence the limit at 0.
    texts.labels.resize ((size_t) std::max (0, chain.count));
    texts.starts.resize ((size_t) std::max (0, chain.count));
    double before = 0.0;
    for (int i = 0; i < chain.count; ++i)
    {
        const auto& slot = chain.slots[(size_t) i];
        texts.labels[(size_t) i] = slot.rest ? i18n::translate ("пауза") : chords::chordLabelInKey (chain, i, home.key, home.mode);
        // Each start is the sum of the lengths before it: slots of 1, 0.5 and 2 bars start at 0, 1
        // and 1.5.
        texts.starts[(size_t) i] = before;
        before += slot.bars;
    }
    return texts;
}

// A faint line up from every C.
void drawOctaveLines (juce::Graphics& g, const PianoKeys& keys, float h)
{
    g.setColour (look::SkinColours.border.withAlpha ((juce::uint8) 0x80));
    for (int k = keys.range.low; k <= keys.range.high; ++k)
        if (k % 12 == 0)
            g.fillRect ((float) keys.whiteIndex (k) * keys.keyWidth, 0.0f, 1.0f, h - 60.0f);
}

// One pass of the loop, `offset` bars on: its bar lines and, fainter, its beat lines.
void drawBarAndBeatLines (juce::Graphics& g, const Roll& roll, double offset, int nBars, int beats)
{
    const auto border = look::SkinColours.border;
    for (int b = 0; b < nBars; ++b)
    {
        const double t = offset + b;
        // The end of a pass is the start of the next, which draws that line itself. The tolerance
        // stops rounding from drawing it twice.
        if (t >= offset + roll.total - 1.0e-6)
            break;
        g.setColour (border);
        g.fillRect (0.0f, roll.yAt (t), roll.w, 1.2f);
        g.setColour (border.withAlpha ((juce::uint8) 0x59));
        for (int i = 1; i < beats; ++i)
        {
            const double tb = t + (double) i / beats;
            if (tb >= offset + roll.total - 1.0e-6)
                break;
            g.fillRect (0.0f, roll.yAt (tb), roll.w, 1.0f);
        }
    }
}

// One pass's notes above their keys in their part's colour: brightened while they sound, faint once
// played, named where the bar has room.
void drawFallingNotes (juce::Graphics& g, const Roll& roll, double offset, const std::vector<offline::ArrangementNote>& timeline,
                       KeyRange range, const KeyPlaces& places, const theory::KeyInEffect& home, const juce::Font& noteFont)
{
    g.setFont (noteFont);
    for (const auto& n : timeline)
    {
        // Besides hiding notes beyond the keyboard, whose range is limited to 24..108, this keeps
        // the pitch a valid index into places.
        if (n.pitch < range.low || n.pitch > range.high)
            continue;
        // A note's start is its lower edge on screen and its end the upper one, since time runs
        // upwards.
        const float yBottom = roll.yAt (n.start + offset), yTop = roll.yAt (n.end + offset);
        if (yBottom < 0.0f || yTop > roll.h)
            continue;
        // A note sounds from its start up to, but not including, its end, so sounding and past are
        // never both true. While stopped neither is, and notes keep the plain 0xcc alpha.
        const bool sounding = roll.playing && n.start + offset <= roll.pos + 1.0e-6 && n.end + offset > roll.pos;
        const bool past = roll.playing && n.end + offset <= roll.pos;
        const auto base = n.part != 0 ? partColour::bass : (n.melody ? partColour::melody : partColour::chords);
        const auto colour = sounding ? brightened (base) : base.withAlpha ((juce::uint8) (past ? 0x4c : 0xcc));
        const float x = places.left[(size_t) n.pitch], kw = places.width[(size_t) n.pitch];
        // One pixel is taken off the height so that repeated notes on a key stay apart; very short
        // notes still get 3 pixels.
        const juce::Rectangle<float> bar (x + 1.0f, yTop + 0.5f, kw - 2.0f, std::max (3.0f, yBottom - yTop - 1.0f));
        g.setColour (colour);
        g.fillRoundedRectangle (bar, 3.0f);
        if (bar.getHeight() >= 12.0f && kw - 2.0f >= 11.0f)
        {
            const char* name = pitchName (n.pitch, home.key, home.mode);
            g.setColour (juce::Colour (past ? 0x80141518u : 0xe6141518u));
            g.drawText (name, juce::Rectangle<float> (x + 1.0f, yTop + 0.5f, kw - 2.0f, 13.0f), juce::Justification::centred, false);
        }
    }
}

// One pass's slot boundaries, each with its chord's name above it.
void drawSlotStarts (juce::Graphics& g, const Roll& roll, double offset, const theory::Progression& chain, const SlotTexts& texts)
{
    for (int i = 0; i < chain.count; ++i)
    {
        const float y = roll.yAt (texts.starts[(size_t) i] + offset);
        // The label sits 20 pixels above its boundary, so it can still show after the line has
        // passed. At nowY + 22 its top reaches nowY + 2, where the clip ends, and nothing of it is
        // left.
        if (y < 0.0f || y > roll.nowY + 22.0f)
            continue;
        g.setColour (look::SkinColours.highlight.withAlpha ((juce::uint8) 0x8c));
        g.fillRect (0.0f, y, roll.w, 1.5f);
        drawSlotLabel (g, texts.labels[(size_t) i], 4.0f, y - 20.0f, chain.slots[(size_t) i].rest);
    }
}

void drawNowLine (juce::Graphics& g, const Roll& roll)
{
    g.setColour (look::SkinColours.accent.withAlpha ((juce::uint8) (roll.playing ? 0xf2 : 0x66)));
    g.fillRect (0.0f, roll.nowY - 1.0f, roll.w, 2.0f);
}

// Once the slot's own boundary has moved below the now line, its name stays just above it.
void drawCurrentSlotLabel (juce::Graphics& g, const Roll& roll, const theory::Progression& chain, const SlotTexts& texts)
{
    if (roll.total > 0.0 && chain.count > 0)
    {
        // Wraps the position into one pass: 9 bars into a chain of 4 gives 1.
        const double q = roll.pos - std::floor (roll.pos / roll.total) * roll.total;
        const int current = theory::slotAtBar (chain, q);
        const double elapsed = q - texts.starts[(size_t) current];
        // The fixed label waits until the boundary is more than 4 pixels past the now line, then
        // covers the moving one as that slides out.
        if (roll.pixelsPerBar * elapsed > 4.0)
            drawSlotLabel (g, texts.labels[(size_t) current], 4.0f, roll.nowY - 22.0f, chain.slots[(size_t) current].rest);
    }
}

// The keys along the bottom edge, lit in the colour of the part that sounds them, white keys first;
// every C named.
void drawKeyboard (juce::Graphics& g, const TonvexProcessor& processor, const PianoKeys& keys, const KeyPlaces& places, float h)
{
    const float top = h - keyboardHeight;
    const auto nameFont = look::skinFont (10.5f, false);
    // Black keys overlap their white neighbours, so they need a second round after all the white
    // ones.
    for (const bool black : { false, true })
        for (int k = keys.range.low; k <= keys.range.high; ++k)
        {
            if (isBlackKey (k) != black)
                continue;
            juce::Colour colour = black ? look::SkinColours.blackKey : look::SkinColours.whiteKey;
            // A key held by several parts takes the first match: melody, then chords, then bass.
            if (isSounding (processor.heldMelodyNotes, k))
                colour = black ? juce::Colour (0xff4cc05a) : partColour::melody;
            else if (isSounding (processor.heldChordNotes, k))
                colour = black ? juce::Colour (0xffdd5555) : partColour::chords;
            else if (isSounding (processor.heldBassNotes, k))
                colour = black ? juce::Colour (0xff6a6ae0) : partColour::bass;
            const float x = places.left[(size_t) k];
            g.setColour (colour);
            if (black)
                g.fillRoundedRectangle (x, top, 0.62f * keys.keyWidth, blackKeyHeight, 2.0f);
            else
            {
                g.fillRoundedRectangle (x, top, keys.keyWidth - 1.0f, keyboardHeight, 2.0f);
                if (k % 12 == 0)
                {
                    g.setColour (juce::Colour (0xff6d6f78));
                    g.setFont (nameFont);
                    g.drawText (octaveName (k), juce::Rectangle<float> (x, h - 13.0f, keys.keyWidth - 1.0f, 13.0f), juce::Justification::centred, false);
                }
            }
        }
}
} // namespace

KeyRange pianoKeyRange (const std::vector<offline::ArrangementNote>& timeline) noexcept
{
    // These start values cross over, so lo > hi below means that the timeline was empty.
    int lo = 128, hi = -1;
    for (const auto& n : timeline)
    {
        lo = std::min (lo, n.pitch);
        hi = std::max (hi, n.pitch);
    }
    if (lo > hi)
    {
        lo = 48;
        hi = 83;
    }
    // Both ends snap to whole octaves: notes from 50 to 60 give 48 and 71.
    int low = std::max (24, (lo / 12) * 12);
    int high = std::min (97, (hi / 12) * 12) + 11;
    // At least three octaves are shown, widened downwards first and upwards once low is below 36.
    // The span 48..71 becomes 36..71.
    while (high - low < 35)
    {
        if (low >= 36)
            low -= 12;
        else if (high > 107)
            break;
        else
            high += 12;
    }
    // The extra key closes the keyboard on a C, so 36..71 is returned as 36..72 and both edges are
    // white keys.
    return { low, std::min (107, high) + 1 };
}

int beatsPerBar (float timeSigChoice, int hostNumerator, int hostDenominator) noexcept
{
    const auto metre = offline::metreFor (timeSigChoice, hostNumerator, hostDenominator);
    const double beats = metre.beatLen > 0.0 ? metre.barLen / metre.beatLen : 1.0;
    // At least 1, since the beat lines divide by this number; with 1 a bar has no inner lines.
    return std::max (1, (int) std::lround (beats));
}

PianoKeys::PianoKeys (KeyRange r, float w) noexcept : range (r)
{
    int whites = 0;
    for (int k = r.low; k <= r.high; ++k)
        whites += isBlackKey (k) ? 0 : 1;
    // The range 36..72 has 22 white keys, so a width of 660 makes each 30 wide.
    keyWidth = w / (float) std::max (1, whites);
}

int PianoKeys::whiteIndex (int note) const noexcept
{
    int index = 0;
    for (int k = range.low; k < note; ++k)
        index += isBlackKey (k) ? 0 : 1;
    return index;
}

float PianoKeys::left (int note) const noexcept
{
    // For a black key this is the seam between its white neighbours, and the key is centred on it.
    // With white keys 30 wide, key 37 in a range from 36 has its seam at 30 and spans 20.7 to
    // 39.3.
    const float boundary = (float) whiteIndex (note) * keyWidth;
    return isBlackKey (note) ? boundary - 0.31f * keyWidth : boundary;
}

float PianoKeys::width (int note) const noexcept { return isBlackKey (note) ? 0.62f * keyWidth : keyWidth; }

void ResultView::paintPiano (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto chain = chords::copyOfChain (processor);
    const auto home = chords::homeKeyOf (processor.param.key->load(), processor.param.mode->load());
    const double total = theory::progressionBars (chain);
    // Rounded up so that a chain of 2.5 bars still gets its third bar line; the tolerance keeps a
    // sum slightly above 4 from counting as 5.
    const int nBars = (int) std::ceil (total - 1.0e-6);
    const int beats = beatsPerBar (processor.param.timeSig->load(), processor.hostTimeSigNumerator.load(), processor.hostTimeSigDenominator.load());

    const auto range = pianoKeyRange (timeline);
    lowKey = range.low;
    highKey = range.high;
    const PianoKeys keys (range, w);
    const auto places = keyPlaces (keys);
    const auto roll = rollOf (w, h, total, processor.loopBarPosition.load());

    {
        juce::Graphics::ScopedSaveState saved (g);
        // The clip ends one pixel above the keys, and closing this scope restores the full area
        // for drawKeyboard.
        g.reduceClipRegion (0, 0, juce::roundToInt (w), juce::roundToInt (h - 59.0f));
        drawOctaveLines (g, keys, h);
        const auto texts = slotTexts (chain, home);
        const auto noteFont = look::skinFont (11.0f, true);
        // Pass -1 supplies what has just slid under the now line when the position is near 0. An
        // empty chain draws no pass.
        for (int p = -1; total > 0.0 && p <= 3; ++p)
        {
            const double offset = p * total;
            // Skips a pass that has wholly left at the bottom or not yet entered at the top. With
            // height 378, position 0 and a chain of 1 bar, pass 2 starts at y 17 and is drawn,
            // while pass 3 would start at -133.
            if (!(roll.yAt (offset + total) <= h && roll.yAt (offset) >= 0.0f))
                continue;
            drawBarAndBeatLines (g, roll, offset, nBars, beats);
            drawFallingNotes (g, roll, offset, timeline, keys.range, places, home, noteFont);
            drawSlotStarts (g, roll, offset, chain, texts);
        }
        drawNowLine (g, roll);
        drawCurrentSlotLabel (g, roll, chain, texts);
    }

    drawKeyboard (g, processor, keys, places, h);

    if (chain.count <= 0)
    {
        g.setColour (look::SkinColours.textDim);
        g.setFont (look::skinFont (14.0f, false));
        g.drawText (i18n::translate ("Добавь аккорды в цепочку — здесь появятся их ноты"), juce::Rectangle<float> (0.0f, 0.0f, w, std::max (0.0f, h - 60.0f)),
                    juce::Justification::centred, false);
    }
}

} // namespace guide
