/*
 * Draws twelve sectors in two concentric rings beside a column of chord-type buttons, and turns a
 * point on the rings into a chord slot. Painting and hit testing share one geometry, one angle
 * convention (sector 0 centred at the top, then clockwise) and one root formula, so a press hands
 * out the chord that is drawn there. The key is read from the processor for each hit test and
 * paint, while the chosen type stays in `chordType` and picks a quality row per ring.
 */
#include "ui/palettes/CircleView.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

#include <algorithm>
#include <cmath>

namespace chords
{
namespace
{
constexpr int typeRadioGroup = 4242;
constexpr float sectorAngle = juce::MathConstants<float>::twoPi / 12.0f;
constexpr float innerEdge = 0.36f, ringSplit = 0.66f;
constexpr float outerLabelRadius = 0.83f, innerLabelRadius = 0.51f;

// The row index is the chord type, so the order here sets both the order of the buttons and the
// meaning of `chordType`. Both numbers are rows of the quality table.
struct TypeRow
{
    const char* text;
    int outer, inner;
};
constexpr std::array<TypeRow, 5> typeRows { {
    { "Трезвучие", 0, 1 }, // major / m
    { "7", 7, 8 }, // 7 / m7
    { "Maj7", 6, 17 }, // maj7 / mMaj7
    { "9", 15, 16 }, // 9 / m9
    { "Maj9", 14, 18 }, // maj9 / mMaj9
} };

// The parent tonic and its neighbours a fifth up and down. With parent 0 these sectors hold roots
// 0, 7 and 5 outside and 9, 4 and 2 inside, six different notes of the parent major scale.
bool isTopSector (int sector) noexcept { return sector == 0 || sector == 1 || sector == 11; }

// Modes that share a parent major tonic get the same circle. Each sector adds a fifth and the
// inner ring nine semitones: with parent 0, sector 1 gives 7 outside and 7 + 9 = 16, so 4, inside.
int sectorRoot (const theory::KeyInEffect& key, int sector, bool inner) noexcept
{
    const auto& mode = theory::modeTable[(size_t) limitedMode (key.mode)];
    const int parent = key.key - mode.parentOffset;
    return theory::pitchClass (parent + 7 * sector + (inner ? 9 : 0));
}

// The scale degree whose triad stands on this root (with a minor third on the inner ring), or -1.
int sectorDegree (const theory::KeyInEffect& key, int root, bool inner) noexcept
{
    const auto& v = theory::modeTable[(size_t) limitedMode (key.mode)].intervals;
    for (int d = 0; d < 7; ++d)
    {
        if (theory::pitchClass (key.key + v[(size_t) d]) != root)
            continue;
        // Steps that pass the seventh degree wrap to the start of the scale and need an octave
        // added. On the last degree of a major scale the fifth is 5 - 11 + 12 = 6, so that degree
        // is refused.
        const int fifth = v[(size_t) ((d + 4) % 7)] - v[(size_t) d] + (d + 4 >= 7 ? 12 : 0);
        const int third = v[(size_t) ((d + 2) % 7)] - v[(size_t) d] + (d + 2 >= 7 ? 12 : 0);
        if (fifth == 7 && (!inner || third == 3))
            return d;
    }
    return -1;
}
} // namespace

int CircleView::ringQuality (int type, bool innerRing) noexcept
{
    const auto& row = typeRows[(size_t) std::clamp (type, 0, 4)];
    return innerRing ? row.inner : row.outer;
}

CircleView::CircleView (TonvexProcessor& owner) : ChordSourceView (owner)
{
    for (size_t i = 0; i < typeButtons.size(); ++i)
    {
        auto& button = typeButtons[i];
        button.setButtonText (i18n::translate (typeRows[i].text));
        button.setClickingTogglesState (true);
        button.setRadioGroupId (typeRadioGroup);
        button.onClick = [this, i]
        {
            chordType = (int) i;
            repaint();
        };
        addAndMakeVisible (button);
    }
    typeButtons[0].setToggleState (true, juce::dontSendNotification);
}

CircleView::~CircleView() = default;

// The height alone sets the radius, and the button column is taken off before centring: 530 by 308
// gives centre (200, 154) and radius 150.
CircleView::Geometry CircleView::geometry() const noexcept
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    return { (w - (float) buttonColumnWidth) / 2.0f, h / 2.0f, h / 2.0f - 4.0f };
}

bool CircleView::sectorAt (juce::Point<int> position, bool& inner, int& sector) const noexcept
{
    const auto g = geometry();
    const auto dx = (float) position.x - g.cx, dy = (float) position.y - g.cy;
    const auto d = std::sqrt (dx * dx + dy * dy);
    if (d < innerEdge * g.radius || d > g.radius)
        return false;
    // With the arguments in this order the angle is 0 at the top and grows clockwise. Half a
    // sector is added to centre each sector on its multiple of 30 degrees: a point straight right
    // gives (90 + 15) / 30 = 3.5, sector 3. From 345 degrees on the quotient reaches 12, which the
    // modulo brings back to 0.
    auto angle = std::atan2 (dx, -dy);
    if (angle < 0.0f)
        angle += juce::MathConstants<float>::twoPi;
    const int m = (int) std::floor ((angle + sectorAngle / 2.0f) / sectorAngle);
    sector = m % 12;
    inner = d < ringSplit * g.radius;
    return true;
}

bool CircleView::chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds)
{
    bool inner = false;
    int sector = 0;
    if (!sectorAt (position, inner, sector))
        return false;

    const auto key = paletteKey (processor);
    const int root = sectorRoot (key, sector, inner);
    // The slot holds the root as a distance from the tonic, so the tonic is taken off the absolute
    // pitch class.
    slot = chromaticChoice (root - key.key, ringQuality (chordType, inner));

    const auto g = geometry();
    const auto r = (inner ? innerLabelRadius : outerLabelRadius) * g.radius;
    const auto a = (float) sector * sectorAngle;
    bounds = { juce::roundToInt (g.cx + std::sin (a) * r - 35.0f), juce::roundToInt (g.cy - std::cos (a) * r - 17.0f), 70, 34 };
    return true;
}

void CircleView::resized()
{
    const int w = getWidth(), h = getHeight();
    const int column = std::min (w, buttonColumnWidth);
    const int x = w - column + 8;
    const int width = std::max (column - 16, 0);
    int remaining = std::max (h - 40, 0);
    int y = 20;
    for (auto& button : typeButtons)
    {
        // Height runs out from the top down: a view 120 px high has 80 to share, so two buttons
        // get 30 with gaps of 6, the third gets the last 8 and the other two get none.
        const int height = std::min (remaining, 30);
        remaining -= height;
        const int gap = std::min (remaining, 6);
        remaining -= gap;
        button.setBounds (x, y, width, height);
        y += height + gap;
    }
}

void CircleView::paint (juce::Graphics& g)
{
    const auto& colours = look::SkinColours;
    const auto& skin = look::currentSkin;
    g.setColour (colours.panel);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);
    // The type buttons, the sectors and the centre's caption lie on this face.
    const auto background = surface().overlaidWith (colours.panel);
    lendSurface (background);

    const auto key = paletteKey (processor);
    const auto geo = geometry();

    bool hoverInner = false;
    int hoverSector = -1;
    if (hoverPoint.x >= 0 && !sectorAt (hoverPoint, hoverInner, hoverSector))
        hoverSector = -1;

    static const std::vector<int> none;
    const auto& suggestions = selectedDegree >= 0 ? goodNextDegrees (selectedDegree) : none;

    const auto card = colours.card;
    const auto hoverFace = juce::Colour ((juce::uint8) (255 - (255 - card.getRed()) * 0.8f), (juce::uint8) (255 - (255 - card.getGreen()) * 0.8f),
                                         (juce::uint8) (255 - (255 - card.getBlue()) * 0.8f), card.getAlpha());

    // Outlines are collected here and stroked after both rings, since the fills and borders of
    // sectors drawn later would cover parts of them.
    juce::Path suggestionOutlines, soundingOutline;
    bool sounding = false;

    for (int ring = 0; ring < 2; ++ring)
    {
        const bool inner = ring == 1;
        const auto outerRadius = inner ? ringSplit * geo.radius : geo.radius;
        // `addPieSegment` takes the hole as a share of the segment's own outer radius, hence 0.36
        // / 0.66 on the inner ring.
        const auto innerProportion = inner ? innerEdge / ringSplit : ringSplit;
        const auto labelRadius = (inner ? innerLabelRadius : outerLabelRadius) * geo.radius;
        const int quality = ringQuality (chordType, inner);

        for (int i = 0; i < 12; ++i)
        {
            const auto chord = qualityChord (sectorRoot (key, i, inner), quality);
            juce::Path shape;
            shape.addPieSegment (geo.cx - outerRadius, geo.cy - outerRadius, 2.0f * outerRadius, 2.0f * outerRadius,
                                 ((float) i - 0.5f) * sectorAngle, ((float) i + 0.5f) * sectorAngle, innerProportion);

            const bool hovered = hoverSector == i && hoverInner == inner;
            // Follows the colours laid over each other in this sector, because the label's
            // contrast is judged against the result.
            auto face = background.overlaidWith (hovered ? hoverFace : card);
            g.setColour (hovered ? hoverFace : card);
            g.fillPath (shape);

            const bool top = isTopSector (i);
            if (top)
            {
                const auto tint = skin.partColours[(size_t) std::clamp (chordCategory (chord), 0, 3)].withAlpha ((juce::uint8) 0x59);
                g.setColour (tint);
                g.fillPath (shape);
                face = face.overlaidWith (tint);
            }
            g.setColour (colours.panel);
            g.strokePath (shape, juce::PathStrokeType (2.0f));

            if (top)
            {
                const int degree = sectorDegree (key, chord.root, inner);
                // The test for 0 or more keeps a sector without a degree (-1) from matching a
                // `soundingDegree` of -1. The sounding sector gets no suggestion outline.
                if (degree >= 0 && degree == soundingDegree)
                {
                    soundingOutline = shape;
                    sounding = true;
                }
                else if (degree >= 0 && std::find (suggestions.begin(), suggestions.end(), degree) != suggestions.end())
                {
                    suggestionOutlines.addPath (shape);
                }
            }

            g.setColour (look::readableOn (face, top ? colours.text : colours.text.withAlpha ((juce::uint8) 0xbf)));
            g.setFont (look::skinFont (inner ? 11.0f : 13.0f, top));
            // The label takes 94 % of the arc at its radius, at most 64 px: a circle of radius 150
            // allows 61 px outside and 38 inside.
            const int boxWidth = juce::roundToInt (std::min (labelRadius * juce::MathConstants<float>::twoPi / 12.0f * 0.94f, 64.0f));
            const auto a = (float) i * sectorAngle;
            look::drawFittingText (g, theory::chordSymbol (chord, key.key, limitedMode (key.mode)), juce::Rectangle<int> (juce::roundToInt (geo.cx + std::sin (a) * labelRadius - (float) boxWidth / 2.0f), juce::roundToInt (geo.cy - std::cos (a) * labelRadius - 9.0f), boxWidth, 18), juce::Justification::centred, 1, 0.5f);
        }
    }

    g.setColour (suggestionColour());
    g.strokePath (suggestionOutlines, juce::PathStrokeType (1.8f));
    if (sounding)
    {
        g.setColour (colours.accent);
        g.strokePath (soundingOutline, juce::PathStrokeType (2.5f));
    }

    g.setColour (look::readableOn (background, colours.textDim));
    g.setFont (look::skinFont (11.0f, false));
    look::drawFittingText (g, i18n::translate ("круг\nквинт"), juce::Rectangle<float> (geo.cx - 0.3f * geo.radius, geo.cy - 0.25f * geo.radius, 0.6f * geo.radius, 0.5f * geo.radius).toNearestInt(), juce::Justification::centred, 2);
}
} // namespace chords
