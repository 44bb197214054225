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
constexpr float keyboardHeight = 58.0f, blackKeyHeight = 34.8f;

// The framework's brighter (0.25): each channel moves a fifth of the way to white.
juce::Colour brightened (juce::Colour c) noexcept
{
    auto up = [] (juce::uint8 v)
    { return (juce::uint8) (255 - (int) (0.8f * (float) (255 - v))); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()));
}

void drawSlotLabel (juce::Graphics& g, const juce::String& text, float x, float y, bool rest)
{
    const auto font = look::skinFont (13.0f, true);
    g.setFont (font);
    const juce::Rectangle<float> box (x, y, std::ceil (font.getStringWidthFloat (text)) + 14.0f, 18.0f);
    g.setColour (look::SkinColours.panel.withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (box, 4.0f);
    g.setColour (rest ? look::SkinColours.textDim : look::SkinColours.highlight);
    g.drawText (text, box, juce::Justification::centred, false);
}
} // namespace

KeyRange pianoKeyRange (const std::vector<offline::ArrangementNote>& timeline) noexcept
{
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
    int low = std::max (24, (lo / 12) * 12);
    int high = std::min (97, (hi / 12) * 12) + 11;
    while (high - low < 35)
    {
        if (low >= 36)
            low -= 12;
        else if (high > 107)
            break;
        else
            high += 12;
    }
    return { low, std::min (107, high) + 1 };
}

int beatsPerBar (float timeSigChoice, int hostNumerator, int hostDenominator) noexcept
{
    const auto metre = offline::metreFor (timeSigChoice, hostNumerator, hostDenominator);
    const double beats = metre.beatLen > 0.0 ? metre.barLen / metre.beatLen : 1.0;
    return std::max (1, (int) std::lround (beats));
}

PianoKeys::PianoKeys (KeyRange r, float w) noexcept : range (r)
{
    int whites = 0;
    for (int k = r.low; k <= r.high; ++k)
        whites += isBlackKey (k) ? 0 : 1;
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
    const int nBars = (int) std::ceil (total - 1.0e-6);
    const int beats = beatsPerBar (processor.param.timeSig->load(), processor.hostTimeSigNumerator.load(), processor.hostTimeSigDenominator.load());

    const auto range = pianoKeyRange (timeline);
    lowKey = range.low;
    highKey = range.high;
    const PianoKeys keys (range, w);
    // Key positions, once per paint: the notes look them up by pitch.
    std::array<float, 128> keyLeft {}, keyWidth {};
    for (int k = lowKey; k <= highKey; ++k)
    {
        keyLeft[(size_t) k] = keys.left (k);
        keyWidth[(size_t) k] = keys.width (k);
    }

    const double playPosition = processor.loopBarPosition.load();
    const bool playing = playPosition >= 0.0;
    const double pos = std::max (0.0, playPosition);
    const float nowY = h - 61.0f;
    const double pixelsPerBar = std::max (40.0, (double) (h - 78.0f) * 0.5);
    auto yAt = [&] (double t)
    { return (float) (nowY - (t - pos) * pixelsPerBar); };
    const auto border = look::SkinColours.border;

    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (0, 0, juce::roundToInt (w), juce::roundToInt (h - 59.0f));

        g.setColour (border.withAlpha ((juce::uint8) 0x80));
        for (int k = lowKey; k <= highKey; ++k)
            if (k % 12 == 0)
                g.fillRect ((float) keys.whiteIndex (k) * keys.keyWidth, 0.0f, 1.0f, h - 60.0f);

        // Labels of the slots, made once: every pass shows the same.
        std::vector<juce::String> labels ((size_t) std::max (0, chain.count));
        std::vector<double> starts ((size_t) std::max (0, chain.count));
        double before = 0.0;
        for (int i = 0; i < chain.count; ++i)
        {
            const auto& slot = chain.slots[(size_t) i];
            labels[(size_t) i] = slot.rest ? i18n::translate ("пауза") : chords::chordLabelInKey (chain, i, home.key, home.mode);
            starts[(size_t) i] = before;
            before += slot.bars;
        }

        const auto noteFont = look::skinFont (11.0f, true);
        for (int p = -1; total > 0.0 && p <= 3; ++p)
        {
            const double offset = p * total;
            if (!(yAt (offset + total) <= h && yAt (offset) >= 0.0f))
                continue;

            for (int b = 0; b < nBars; ++b)
            {
                const double t = offset + b;
                if (t >= offset + total - 1.0e-6)
                    break;
                g.setColour (border);
                g.fillRect (0.0f, yAt (t), w, 1.2f);
                g.setColour (border.withAlpha ((juce::uint8) 0x59));
                for (int i = 1; i < beats; ++i)
                {
                    const double tb = t + (double) i / beats;
                    if (tb >= offset + total - 1.0e-6)
                        break;
                    g.fillRect (0.0f, yAt (tb), w, 1.0f);
                }
            }

            g.setFont (noteFont);
            for (const auto& n : timeline)
            {
                if (n.pitch < lowKey || n.pitch > highKey)
                    continue;
                const float yBottom = yAt (n.start + offset), yTop = yAt (n.end + offset);
                if (yBottom < 0.0f || yTop > h)
                    continue;
                const bool sounding = playing && n.start + offset <= pos + 1.0e-6 && n.end + offset > pos;
                const bool past = playing && n.end + offset <= pos;
                const auto base = n.part != 0 ? partColour::bass : (n.melody ? partColour::melody : partColour::chords);
                const auto colour = sounding ? brightened (base) : base.withAlpha ((juce::uint8) (past ? 0x4c : 0xcc));
                const float x = keyLeft[(size_t) n.pitch], kw = keyWidth[(size_t) n.pitch];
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

            for (int i = 0; i < chain.count; ++i)
            {
                const float y = yAt (starts[(size_t) i] + offset);
                if (y < 0.0f || y > nowY + 22.0f)
                    continue;
                g.setColour (look::SkinColours.highlight.withAlpha ((juce::uint8) 0x8c));
                g.fillRect (0.0f, y, w, 1.5f);
                drawSlotLabel (g, labels[(size_t) i], 4.0f, y - 20.0f, chain.slots[(size_t) i].rest);
            }
        }

        g.setColour (look::SkinColours.accent.withAlpha ((juce::uint8) (playing ? 0xf2 : 0x66)));
        g.fillRect (0.0f, nowY - 1.0f, w, 2.0f);

        // Once the slot's own boundary has moved below the now line, its name stays just above it.
        if (total > 0.0 && chain.count > 0)
        {
            const double q = pos - std::floor (pos / total) * total;
            const int current = theory::slotAtBar (chain, q);
            const double elapsed = q - starts[(size_t) current];
            if (pixelsPerBar * elapsed > 4.0)
                drawSlotLabel (g, labels[(size_t) current], 4.0f, nowY - 22.0f, chain.slots[(size_t) current].rest);
        }
    }

    const float top = h - keyboardHeight;
    const auto nameFont = look::skinFont (10.5f, false);
    for (const bool black : { false, true })
        for (int k = lowKey; k <= highKey; ++k)
        {
            if (isBlackKey (k) != black)
                continue;
            juce::Colour colour = black ? look::SkinColours.blackKey : look::SkinColours.whiteKey;
            if (isSounding (processor.heldMelodyNotes, k))
                colour = black ? juce::Colour (0xff4cc05a) : partColour::melody;
            else if (isSounding (processor.heldChordNotes, k))
                colour = black ? juce::Colour (0xffdd5555) : partColour::chords;
            else if (isSounding (processor.heldBassNotes, k))
                colour = black ? juce::Colour (0xff6a6ae0) : partColour::bass;
            const float x = keyLeft[(size_t) k];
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

    if (chain.count <= 0)
    {
        g.setColour (look::SkinColours.textDim);
        g.setFont (look::skinFont (14.0f, false));
        g.drawText (i18n::translate ("Добавь аккорды в цепочку — здесь появятся их ноты"), juce::Rectangle<float> (0.0f, 0.0f, w, std::max (0.0f, h - 60.0f)),
                    juce::Justification::centred, false);
    }
}

} // namespace guide
