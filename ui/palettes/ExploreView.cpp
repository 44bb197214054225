/*
 * Lays sixteen chords out on two ellipses, six inside and ten outside, and colours each by how
 * many of its notes fall outside a reference scale. The nodes are computed anew from the
 * processor's key and explore settings whenever they are needed, so hit testing and painting
 * follow the same state. A press plays a node through the base class and then fits a scale to it;
 * that scale is the starting point of the next fit and, with the dynamic toggle on, the reference
 * for the colours. `referenceScale`, called as the view paints, starts this walk again when the
 * key or the shift changes.
 */
#include "ui/palettes/ExploreView.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/palettes/ProcessorKey.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

#include <algorithm>
#include <cmath>

namespace chords
{
namespace
{
// Node kinds: the second number of a ring entry.
enum NodeKind : int
{
    // The ring tables below use these values as plain numbers, so renumbering a kind changes the
    // chords on the map.
    majorKind = 0,
    minorKind = 1,
    diminishedKind = 2,
    suspendedKind = 3,
    dominantKind = 4,
    halfDiminishedKind = 5,
    diminishedSeventhKind = 6,
    augmentedKind = 7,
    minorMajorKind = 8,
    flatNineKind = 9
};

// Node numbers 0 to 5 are the inner ring and 6 to 15 the outer one, in `nodeAngles`, in the joined
// ring pairs and in the node array alike.
constexpr int innerNodes = 6, nodeCount = 16;
constexpr int genreCount = 10, moodCount = 3;
constexpr int controlsWidth = 236, mapLeft = 248;
constexpr float boxWidth = 96.0f, boxHeight = 44.0f;

using Ring6 = std::array<ExploreRingEntry, 6>;
using Ring10 = std::array<ExploreRingEntry, 10>;

// Inner ring by the minor flag.
constexpr std::array<Ring6, 2> innerRing { {
    { { { 0, 0 }, { 5, 0 }, { 7, 4 }, { 9, 1 }, { 4, 1 }, { 2, 1 } } },
    { { { 0, 1 }, { 8, 0 }, { 10, 0 }, { 3, 0 }, { 7, 1 }, { 5, 1 } } },
} };

// Outer ring by the minor flag, then mood (bright, neutral, dark).
constexpr std::array<std::array<Ring10, moodCount>, 2> outerRing { {
    { {
        { { { 6, 5 }, { 9, 0 }, { 2, 0 }, { 4, 0 }, { 0, 7 }, { 7, 3 }, { 5, 3 }, { 10, 0 }, { 0, 4 }, { 11, 5 } } },
        { { { 11, 5 }, { 9, 4 }, { 2, 4 }, { 4, 4 }, { 0, 4 }, { 7, 3 }, { 5, 1 }, { 8, 0 }, { 10, 0 }, { 3, 0 } } },
        { { { 3, 0 }, { 10, 0 }, { 2, 4 }, { 7, 9 }, { 5, 1 }, { 0, 1 }, { 8, 0 }, { 1, 0 }, { 6, 6 }, { 2, 5 } } },
    } },
    { {
        { { { 2, 1 }, { 5, 0 }, { 7, 4 }, { 0, 0 }, { 10, 3 }, { 7, 3 }, { 8, 4 }, { 2, 5 }, { 11, 6 }, { 3, 7 } } },
        { { { 2, 5 }, { 5, 0 }, { 7, 4 }, { 10, 3 }, { 8, 4 }, { 0, 8 }, { 11, 6 }, { 1, 0 }, { 6, 2 }, { 10, 1 } } },
        { { { 1, 0 }, { 8, 4 }, { 7, 9 }, { 10, 1 }, { 3, 7 }, { 0, 8 }, { 2, 5 }, { 6, 2 }, { 11, 6 }, { 1, 4 } } },
    } },
} };

// Quality rows by genre for the kinds that follow the genre (major, minor, suspended, dominant,
// half-diminished), each as inner / outer.
struct InnerOuter
{
    int inner, outer;
};
// The row is the genre number, so the order has to match the names the constructor puts in the
// combo box; the column comes from `genreColumn`.
constexpr std::array<std::array<InnerOuter, 5>, genreCount> genreQualities { {
    { { { 0, 6 }, { 1, 8 }, { 5, 4 }, { 0, 7 }, { 2, 9 } } }, // pop
    { { { 0, 0 }, { 1, 1 }, { 5, 4 }, { 0, 0 }, { 2, 2 } } }, // rock
    { { { 6, 14 }, { 8, 16 }, { 11, 11 }, { 7, 15 }, { 9, 9 } } }, // R&B and neo-soul
    { { { 6, 12 }, { 8, 16 }, { 11, 11 }, { 7, 13 }, { 9, 9 } } }, // jazz
    { { { 6, 14 }, { 8, 16 }, { 4, 11 }, { 15, 15 }, { 9, 9 } } }, // lo-fi
    { { { 0, 6 }, { 1, 8 }, { 4, 5 }, { 0, 11 }, { 2, 9 } } }, // electronic
    { { { 0, 0 }, { 1, 1 }, { 4, 5 }, { 0, 0 }, { 2, 9 } } }, // film
    { { { 6, 14 }, { 8, 16 }, { 4, 4 }, { 11, 15 }, { 9, 9 } } }, // ambient
    { { { 0, 6 }, { 1, 8 }, { 4, 5 }, { 7, 13 }, { 2, 9 } } }, // hip-hop and trap
    { { { 6, 12 }, { 8, 16 }, { 11, 11 }, { 15, 13 }, { 9, 9 } } }, // gospel
} };

// Degrees, with y growing downwards: 90 lies at the bottom and -90 at the top. The inner nodes
// stand 60 degrees apart, the outer ones 36.
constexpr std::array<int, nodeCount> nodeAngles { 90, 30, -30, -90, -150, 150, -90, -54, -18, 18, 54, 90, 126, 162, -162, -126 };
// Each outer node's link to the inner node nearest in angle.
constexpr std::array<int, nodeCount - innerNodes> nearestInner { 3, 2, 2, 1, 1, 0, 5, 5, 4, 4 };
// Added per mode in `fitDynamicMode`. Swapping one scale note for another costs 20 there, so a
// penalty of 4 or 12 cannot outweigh a swapped note, while 25 can.
constexpr std::array<int, theory::numModes> modeFitPenalty { 0, 0, 4, 4, 4, 4, 12, 25, 25 };

int genreColumn (int kind) noexcept
{
    switch (kind)
    {
        case majorKind: return 0;
        case minorKind: return 1;
        case suspendedKind: return 2;
        case dominantKind: return 3;
        case halfDiminishedKind: return 4;
        default: return -1;
    }
}

std::vector<int> fallbacks (int kind)
{
    switch (kind)
    {
        case majorKind: return { 6, 4, 19, 14 };
        case minorKind: return { 8, 16 };
        case suspendedKind: return { 4, 5, 11 };
        case dominantKind: return { 7, 15, 11 };
        default: return { 7 };
    }
}

// Kinds with a genre column read the table; the others have one fixed row, except minor-major,
// which goes from 17 to 18 for genres 2, 4 and 7.
int kindQuality (int kind, int genre, bool inner) noexcept
{
    const int column = genreColumn (kind);
    if (column >= 0)
    {
        const auto& cell = genreQualities[(size_t) std::clamp (genre, 0, genreCount - 1)][(size_t) column];
        return inner ? cell.inner : cell.outer;
    }
    switch (kind)
    {
        case diminishedKind: return 2;
        case diminishedSeventhKind: return 10;
        case augmentedKind: return 3;
        case minorMajorKind: return (genre == 2 || genre == 4 || genre == 7) ? 18 : 17;
        case flatNineKind: return 13;
        default: return 0;
    }
}

// One bit per pitch class, so chords and scales can be compared with bit operations. An A minor
// triad (root 9, intervals 0, 3, 7) sets bits 9, 0 and 4: 512 + 1 + 16 = 529.
int chordMask (int root, int quality) noexcept
{
    const auto& row = theory::chordQualityTable[(size_t) std::clamp (quality, 0, lastQualityRow)];
    int mask = 0;
    for (int k = 0; k < row.count; ++k)
        mask |= 1 << theory::pitchClass (root + row.intervals[(size_t) k]);
    return mask;
}

// The mask stays below 4096, so the root sits above it untouched. Chords with the same notes on
// different roots, such as C6 and Am7, therefore stay distinct.
int chordKey (int root, int quality) noexcept { return root * 4096 + chordMask (root, quality); }

juce::Colour lightenedBy (juce::Colour c, float keep)
{
    auto up = [keep] (juce::uint8 v)
    { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * keep); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), (juce::uint8) 0xff);
}

juce::String signedShift (int shift)
{
    if (shift == 0)
        return "0";
    return (shift < 0 ? juce::String::fromUTF8 ("\xe2\x88\x92") : juce::String ("+")) + juce::String (std::abs (shift));
}
} // namespace

// Joins the two rings in node order, inner first; the mood changes only the outer ring.
ExplorePairs exploreRingPairs (bool minor, int mood) noexcept
{
    ExplorePairs pairs {};
    const auto& inner = innerRing[minor ? 1 : 0];
    const auto& outer = outerRing[minor ? 1 : 0][(size_t) std::clamp (mood, 0, moodCount - 1)];
    std::copy (inner.begin(), inner.end(), pairs.begin());
    std::copy (outer.begin(), outer.end(), pairs.begin() + innerNodes);
    return pairs;
}

int scaleMask (int tonic, int mode) noexcept
{
    int mask = 0;
    for (auto interval : theory::modeTable[(size_t) limitedMode (mode)].intervals)
        mask |= 1 << theory::pitchClass (tonic + interval);
    return mask;
}

// Tries every mode on all twelve tonics and keeps the cheapest. A chord note missing from the
// scale costs 1000, more than the other terms can reach together, so covering the chord comes
// first; the rest weighs closeness to the reference scale, the mode and the tonic.
std::pair<int, int> fitDynamicMode (int chord, int chordRoot, int reference, int preferredTonic) noexcept
{
    int bestCost = 0x7fffffff, bestTonic = 0, bestMode = 0;
    for (int j = 0; j < theory::numModes; ++j)
        for (int k = 0; k < 12; ++k)
        {
            const int scale = scaleMask (k, j);
            const int tonicCost = k == preferredTonic ? 0 : (k == chordRoot ? 1 : 3);
            // One missing chord note, one note swapped against the reference, a mode penalty of 4
            // and the chord's root as tonic make 1000 + 20 + 4 + 1 = 1025.
            const int cost = 1000 * __builtin_popcount ((unsigned) (chord & ~scale)) + 10 * __builtin_popcount ((unsigned) (scale ^ reference)) + modeFitPenalty[(size_t) j] + tonicCost;
            // Strictly less, so on equal cost the lower mode number wins, and within a mode the
            // lower tonic.
            if (cost < bestCost)
            {
                bestCost = cost;
                bestTonic = k;
                bestMode = j;
            }
        }
    return { bestTonic, bestMode };
}

juce::String scaleName (int tonic, int mode)
{
    const auto& row = theory::modeTable[(size_t) limitedMode (mode)];
    const int parent = theory::pitchClass (tonic - row.parentOffset);
    // Spelling follows the parent major key. Tonic 2 in a mode with parent offset 9 has parent 2 -
    // 9 = -7, so 5, and gets flat names.
    const bool flats = parent == 1 || parent == 3 || parent == 5 || parent == 8 || parent == 10;
    const auto& names = flats ? theory::flatNoteNames : theory::sharpNoteNames;
    return juce::String (names[(size_t) theory::pitchClass (tonic)]) + " " + look::toLowerText (i18n::translate (row.name));
}

// Nodes are settled in order: an earlier node keeps its chord, and a later one that would repeat
// it looks for another quality on the same root. The slots' roots count from the tonic and already
// contain the shift.
ExploreNodes ExploreView::layoutNodes (const ExplorePairs& pairs, int genre, int shift) noexcept
{
    ExploreNodes nodes {};
    std::array<int, nodeCount> placed {};
    int placedCount = 0;
    auto isPlaced = [&] (int key)
    { return std::find (placed.begin(), placed.begin() + placedCount, key) != placed.begin() + placedCount; };

    for (int i = 0; i < nodeCount; ++i)
    {
        const auto [semitones, kind] = pairs[(size_t) i];
        const int root = theory::pitchClass (semitones + shift);
        int quality = kindQuality (kind, genre, i < innerNodes);
        // The first fallback that is not on the map is taken; if all are there, the repeat stays.
        // With genre 1 and the neutral major ring, entry { 0, 4 } would repeat node 0's row 0 and
        // becomes row 7.
        if (isPlaced (chordKey (root, quality)))
            for (int alternative : fallbacks (kind))
                if (!isPlaced (chordKey (root, alternative)))
                {
                    quality = alternative;
                    break;
                }
        placed[(size_t) placedCount++] = chordKey (root, quality);
        nodes[(size_t) i] = chromaticChoice (root, quality);
    }
    return nodes;
}

ExploreView::ExploreView (TonvexProcessor& owner) : ChordSourceView (owner)
{
    const auto captionFont = look::skinFont (12.0f, false);
    genreCaption.setText (i18n::translate ("Жанр"), juce::dontSendNotification);
    moodCaption.setText (i18n::translate ("Настроение"), juce::dontSendNotification);
    shiftCaption.setText (i18n::translate ("Сдвиг созвездия"), juce::dontSendNotification);
    for (auto* caption : { &genreCaption, &moodCaption, &shiftCaption })
        caption->setFont (captionFont);
    shiftLabel.setJustificationType (juce::Justification::centred);
    shiftLabel.setFont (look::skinFont (14.0f, true));
    shiftLabel.setColour (juce::Label::textColourId, look::SkinColours.text);

    static constexpr std::array<const char*, genreCount> genres { "Поп", "Рок", "R&B и нео-соул", "Джаз", "Lo-fi",
                                                                  "Электроника", "Кино", "Эмбиент", "Хип-хоп и трэп", "Госпел" };
    // Item ids start at 1 because JUCE's combo box uses 0 for no selection; the genre is the id
    // less 1.
    for (int i = 0; i < genreCount; ++i)
        genreCombo.addItem (i18n::translate (genres[(size_t) i]), i + 1);
    moodCombo.addItem (i18n::translate ("Светлое"), 1);
    moodCombo.addItem (i18n::translate ("Нейтральное"), 2);
    moodCombo.addItem (i18n::translate ("Тёмное"), 3);
    dynamicToggle.setButtonText (i18n::translate ("Динамический лад"));
    shiftDownButton.setButtonText (juce::String::fromUTF8 ("\xe2\x88\x92"));
    shiftUpButton.setButtonText ("+");

    genreCombo.setTooltip (i18n::translate ("Жанр решает, какие аккорды: простые трезвучия, септаккорды или нонаккорды"));
    moodCombo.setTooltip (i18n::translate ("Настроение решает, какие смелые аккорды стоят по краю: светлые или тёмные"));
    dynamicToggle.setTooltip (i18n::translate ("Включено: цвета показывают, как аккорды ложатся в лад последнего сыгранного здесь аккорда. Выключено: в тональность песни."));
    shiftDownButton.setTooltip (i18n::translate ("Сдвинуть созвездие на полтона вниз"));
    shiftUpButton.setTooltip (i18n::translate ("Сдвинуть созвездие на полтона вверх"));

    // The settings live in the processor, not in this view. They are shown without notification
    // and before the handlers below are attached, so building the view writes nothing back.
    auto& settings = processor.exploreState;
    genreCombo.setSelectedId (std::clamp (settings.genre.load(), 0, genreCount - 1) + 1, juce::dontSendNotification);
    moodCombo.setSelectedId (std::clamp (settings.mood.load(), 0, moodCount - 1) + 1, juce::dontSendNotification);
    dynamicToggle.setToggleState (settings.dynamic, juce::dontSendNotification);

    genreCombo.onChange = [this]
    {
        const int id = genreCombo.getSelectedId();
        processor.exploreState.genre = id >= 2 ? id - 1 : 0;
        repaint();
    };
    moodCombo.onChange = [this]
    {
        const int id = moodCombo.getSelectedId();
        processor.exploreState.mood = id <= 1 ? 0 : (id == 2 ? 1 : 2);
        // An outer node's number can now stand for another chord, so the played mark is dropped.
        playedNode = -1;
        repaint();
    };
    dynamicToggle.onClick = [this]
    {
        processor.exploreState.dynamic = dynamicToggle.getToggleState();
        repaint();
    };
    shiftDownButton.onClick = [this]
    {
        auto& shift = processor.exploreState.shift;
        // The limits apply before the step, so the result lies within -11 to 11 from any stored
        // value: -11 is raised to -10 and steps back to -11.
        shift = std::max (std::min (shift.load(), 12), -10) - 1;
        playedNode = -1;
        updateShiftLabel();
        repaint();
    };
    shiftUpButton.onClick = [this]
    {
        auto& shift = processor.exploreState.shift;
        shift = std::min (std::max (shift.load(), -12), 10) + 1;
        playedNode = -1;
        updateShiftLabel();
        repaint();
    };

    for (juce::Component* child : std::initializer_list<juce::Component*> { &genreCaption, &genreCombo, &moodCaption, &moodCombo, &dynamicToggle,
                                                                            &shiftCaption, &shiftDownButton, &shiftLabel, &shiftUpButton })
        addAndMakeVisible (child);
    updateShiftLabel();
}

ExploreView::~ExploreView() = default;

void ExploreView::updateShiftLabel() { shiftLabel.setText (signedShift (processor.exploreState.shift), juce::dontSendNotification); }

// The band from 140 to 168 in the column is left without a control because `paint` writes the
// scale name there; the hint text starts at 212, under the shift row.
void ExploreView::resized()
{
    genreCaption.setBounds (0, 0, controlsWidth, 18);
    genreCombo.setBounds (0, 18, controlsWidth, 28);
    moodCaption.setBounds (0, 54, controlsWidth, 18);
    moodCombo.setBounds (0, 72, controlsWidth, 28);
    dynamicToggle.setBounds (0, 112, controlsWidth, 24);
    shiftCaption.setBounds (0, 176, 128, 28);
    shiftDownButton.setBounds (132, 176, 30, 28);
    shiftLabel.setBounds (162, 176, 44, 28);
    shiftUpButton.setBounds (206, 176, 30, 28);
}

// The ring follows the song's mode (minor or not), never the fitted scale, so playing a chord can
// recolour the nodes but does not change their chords.
ExploreNodes ExploreView::currentNodes() const
{
    const auto key = paletteKey (processor);
    const auto& settings = processor.exploreState;
    const bool minor = theory::modeTable[(size_t) limitedMode (key.mode)].minor;
    return layoutNodes (exploreRingPairs (minor, settings.mood), settings.genre, settings.shift);
}

// The ellipse fills the area right of `mapLeft`, drawn in by 54 and 24 px, a little over half a
// node box, so that outer boxes stay inside. Inner nodes stand at half the distance. At 848 by 402
// the centre is (548, 202) and node 0, at 90 degrees, lies at y = 202 + 0.5 * 176 = 290.
juce::Point<float> ExploreView::nodeCentre (int node) const noexcept
{
    const auto a = std::max ((float) getWidth() - (float) mapLeft, 0.0f) / 2.0f;
    const auto b = std::max ((float) getHeight() - 2.0f, 0.0f) / 2.0f;
    const auto cx = (float) mapLeft + a, cy = 2.0f + b;
    const auto rx = a - 54.0f, ry = b - 24.0f;
    const auto factor = node < innerNodes ? 0.5f : 1.0f;
    const auto theta = juce::degreesToRadians ((float) nodeAngles[(size_t) node]);
    return { cx + factor * rx * std::cos (theta), cy + factor * ry * std::sin (theta) };
}

juce::Rectangle<float> ExploreView::nodeBox (int node) const noexcept
{
    const auto c = nodeCentre (node);
    return { c.x - boxWidth / 2.0f, c.y - boxHeight / 2.0f, boxWidth, boxHeight };
}

namespace
{
// Left and top edges count as inside, right and bottom do not, so boxes that only touch share no
// point. The size comes from the constants, so this suits boxes made by `nodeBox`.
bool insideBox (juce::Rectangle<float> box, juce::Point<int> p) noexcept
{
    const auto px = (float) p.x, py = (float) p.y;
    return box.getX() <= px && px < box.getX() + boxWidth && box.getY() <= py && py < box.getY() + boxHeight;
}
} // namespace

bool ExploreView::chordAt (juce::Point<int> position, theory::Slot& slot, juce::Rectangle<int>& bounds)
{
    const auto nodes = currentNodes();
    for (int i = 0; i < nodeCount; ++i)
    {
        const auto box = nodeBox (i);
        if (insideBox (box, position))
        {
            slot = nodes[(size_t) i];
            bounds = { juce::roundToInt (box.getX()), juce::roundToInt (box.getY()), (int) boxWidth, (int) boxHeight };
            return true;
        }
    }
    return false;
}

// The base class's press comes first and plays the chord; the search after it finds which node was
// hit. A press beside the nodes leaves the played mark and the fitted scale as they are.
void ExploreView::mouseDown (const juce::MouseEvent& e)
{
    pressAt (e.getPosition());

    const auto nodes = currentNodes();
    for (int i = 0; i < nodeCount; ++i)
        if (insideBox (nodeBox (i), e.getPosition()))
        {
            playedNode = i;
            const auto key = paletteKey (processor);
            const auto& node = nodes[(size_t) i];
            const int root = theory::pitchClass (key.key + node.rootSemi);
            const int preferred = theory::pitchClass (key.key + processor.exploreState.shift);
            // The last fitted scale is the reference, so a run of presses moves from one scale to
            // a nearby one. This happens with the toggle off too, so turning it on shows the scale
            // reached by then.
            const auto fitted = fitDynamicMode (chordMask (root, node.quality), root, scaleMask (dynamicTonic, dynamicMode), preferred);
            dynamicTonic = fitted.first;
            dynamicMode = fitted.second;
            repaint();
            return;
        }
}

std::pair<int, int> ExploreView::referenceScale()
{
    const auto key = paletteKey (processor);
    const int mode = limitedMode (key.mode);
    const int shift = processor.exploreState.shift;
    const int shiftedTonic = theory::pitchClass (key.key + shift);
    // Without a shift the song's own mode is used; a shifted map keeps only whether that mode is
    // minor, as mode 1 or 0.
    const int modeCode = shift == 0 ? mode : (theory::modeTable[(size_t) mode].minor ? 1 : 0);
    // Tonic and mode in one number: tonic 2 with mode 1 gives 33. When it differs from the last
    // one, the fitted scale goes back to this tonic and mode, and the played mark is dropped.
    const int signature = 16 * shiftedTonic + modeCode;
    if (signature != referenceSignature)
    {
        referenceSignature = signature;
        dynamicTonic = shiftedTonic;
        dynamicMode = modeCode;
        playedNode = -1;
    }
    // With the toggle off the song's key is returned without the shift, so shifted chords are
    // coloured by how they fit the song.
    if (processor.exploreState.dynamic)
        return { dynamicTonic, dynamicMode };
    return { key.key, mode };
}

// `createDashedStroke` gives the outline of the dashes (5 px drawn, 4 px gap), so the result is
// filled, not stroked. The colour is the one the caller has set.
void ExploreView::drawLinks (juce::Graphics& g, int nodeA, int nodeB)
{
    juce::Path link;
    link.startNewSubPath (nodeCentre (nodeA));
    link.lineTo (nodeCentre (nodeB));
    juce::Path dashed;
    const float dashes[] { 5.0f, 4.0f };
    juce::PathStrokeType (1.6f).createDashedStroke (dashed, link, dashes, 2);
    g.fillPath (dashed);
}

void ExploreView::paint (juce::Graphics& g)
{
    const auto& colours = look::SkinColours;
    // Has to come before the nodes are drawn, because it may clear `playedNode`.
    const auto [referenceTonic, referenceMode] = referenceScale();
    const auto key = paletteKey (processor);
    const int mode = limitedMode (key.mode);
    const auto blue = juce::Colour (inScaleColour);
    const int w = getWidth(), h = getHeight();
    const auto under = surface();
    const auto dim = look::readableOn (under, colours.textDim);

    // The reference scale's name.
    const auto nameBox = blue.withAlpha ((juce::uint8) 0x38);
    g.setColour (nameBox);
    g.fillRoundedRectangle (0.0f, 140.0f, (float) controlsWidth, 28.0f, 8.0f);
    g.setColour (lightenedBy (blue, 5.0f / 7.0f));
    g.drawRoundedRectangle (0.5f, 140.5f, 235.0f, 27.0f, 8.0f, 1.0f);
    // The name lies on a translucent box, so its contrast is judged on the box's colour over the
    // surface.
    g.setColour (look::readableOn (under.overlaidWith (nameBox), colours.text));
    g.setFont (look::skinFont (13.0f, true));
    look::drawFittingText (g, scaleName (referenceTonic, referenceMode), juce::Rectangle<int> (8, 140, 220, 28), juce::Justification::centred, 1, 0.75f);

    g.setColour (dim);
    g.setFont (look::skinFont (11.5f, false));
    look::drawFittingText (g, i18n::translate ("Клик — послушать, двойной клик или перетаскивание — в цепочку. В центре надёжные аккорды, по краю смелые."), juce::Rectangle<int> (0, 212, controlsWidth, std::max (h - 212, 0)), juce::Justification::topLeft, 4, 0.85f);

    g.setColour (look::readableOn (under, colours.textDim.withAlpha ((juce::uint8) 0xb2)));
    g.setFont (look::skinFont (12.0f, false));
    look::drawFittingText (g, i18n::translate ("Тёмная сторона"), juce::Rectangle<int> (252, h - 20, 200, 18), juce::Justification::centredLeft);
    look::drawFittingText (g, i18n::translate ("Светлая сторона"), juce::Rectangle<int> (std::max (w - mapLeft, 0) + 44, h - 20, 200, 18), juce::Justification::centredRight);

    // Legend, right to left.
    {
        const auto font = look::skinFont (11.5f, false);
        g.setFont (font);
        const std::array<std::pair<const char*, juce::uint32>, 3> entries { { { "две и больше", moreOutsideColour },
                                                                              { "одна нота мимо", oneOutsideColour },
                                                                              { "в ладу", inScaleColour } } };
        // `edge` moves left from the map's right border. At width 800 a first text 60 px wide
        // starts at 800 - 4 - 64 = 732 and its dot at 718, from where the next entry is measured.
        float edge = (float) (std::max (w - mapLeft, 0) + mapLeft);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto text = i18n::translate (entries[i].first);
            const auto tw = look::textWidth (font, text);
            const auto x = edge - (i == 0 ? 4.0f : 12.0f) - (tw + 4.0f);
            g.setColour (dim);
            look::drawFittingText (g, text, juce::Rectangle<float> (x, 2.0f, tw + 4.0f, 16.0f), juce::Justification::centredLeft);
            edge = x - 14.0f;
            g.setColour (juce::Colour (entries[i].second));
            g.fillEllipse (edge, 6.0f, 9.0f, 9.0f);
        }
    }

    // Links go first so that the node bodies cover their ends. The loops draw the closed inner
    // ring, the closed outer ring and the spoke from each outer node to an inner one.
    g.setColour (colours.textDim.withAlpha ((juce::uint8) 0xb2));
    for (int i = 0; i < innerNodes; ++i)
        drawLinks (g, i, (i + 1) % innerNodes);
    for (int i = innerNodes; i < nodeCount; ++i)
        drawLinks (g, i, i + 1 < nodeCount ? i + 1 : innerNodes);
    for (int i = innerNodes; i < nodeCount; ++i)
        drawLinks (g, i, nearestInner[(size_t) (i - innerNodes)]);

    const int reference = scaleMask (referenceTonic, referenceMode);
    const auto nodes = currentNodes();
    const auto symbolFont = look::skinFont (14.0f, true);
    const auto labelFont = look::skinFont (11.0f, false);
    for (int i = 0; i < nodeCount; ++i)
    {
        const auto box = nodeBox (i);
        const auto& node = nodes[(size_t) i];
        const auto chord = qualityChord (key.key + node.rootSemi, node.quality);
        // Counts the chord's notes that the reference lacks: against C major a D major triad has
        // only pitch class 6 outside, so the count is 1.
        const int outside = __builtin_popcount ((unsigned) (chordMask (chord.root, node.quality) & ~reference));
        auto body = juce::Colour (outside == 0 ? inScaleColour : (outside == 1 ? oneOutsideColour : moreOutsideColour));
        if (insideBox (box, hoverPoint))
            body = lightenedBy (body, 0.8f);

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
        g.fillRoundedRectangle (box.translated (0.0f, 2.0f), 22.0f);
        g.setColour (body);
        g.fillRoundedRectangle (box, 22.0f);
        // The played mark takes the place of the accent outline on node 0, whose root is the
        // shifted tonic.
        if (i == playedNode)
        {
            g.setColour (juce::Colours::white);
            g.drawRoundedRectangle (box.reduced (1.0f), 21.0f, 2.2f);
        }
        else if (i == 0)
        {
            g.setColour (colours.accent.withAlpha ((juce::uint8) 0xd9));
            g.drawRoundedRectangle (box.reduced (1.0f), 21.0f, 1.5f);
        }

        const int x = juce::roundToInt (box.getX());
        g.setColour (look::readableOn (body, juce::Colours::white));
        g.setFont (symbolFont);
        look::drawFittingText (g, theory::chordSymbol (chord, key.key, mode), juce::Rectangle<int> (x + 6, juce::roundToInt (box.getY()) + 4, 84, 22), juce::Justification::centredBottom, 1, 0.7f);
        // The numeral is the symbol's white, faded where the node's colour leaves room for it.
        g.setColour (look::readableOn (body, juce::Colours::white.withAlpha ((juce::uint8) 0xa6), juce::Colours::white));
        g.setFont (labelFont);
        look::drawFittingText (g, chromaticNumeral (chord, node.rootSemi), juce::Rectangle<int> (x + 6, juce::roundToInt (box.getY() + 25.52f), 84, 15), juce::Justification::centredTop, 1, 0.7f);
    }
}
} // namespace chords
