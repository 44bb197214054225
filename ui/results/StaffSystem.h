#pragma once

// Engraving of one voice on one staff within one system of the score: rests, noteheads with displaced
// seconds, ledger lines, dots, accidentals that follow the bar's accidental state, stems, flags, beams
// with slope and secondary beams, ties and triplet numbers with brackets, all in music-font glyphs and
// a few filled shapes. Sizes are multiples of the staff space sp (pixels) that the caller passes in.
//
// While drawing, the call widens the vertical extent of what it drew, so the score can size a system
// by drawing it once into a tiny image; it can also report the geometry of every event it placed.

#include "ui/results/ScoreVoices.h"

#include <juce_graphics/juce_graphics.h>

#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace score
{

/** One line of the score: its bars and where its onsets stand. */
struct ScoreSystem
{
    int32_t firstBar = 0;
    int32_t endBar = 0; // one past the last bar
    float top = 0.0f;
    float height = 0.0f;
    float staffTop = 0.0f;
    float pianoGap = 0.0f;
    float tabGap = 0.0f;
    float startX = 0.0f; // where the first bar begins
    float endX = 0.0f; // where the last bar ends
    std::vector<float> barXs; // every bar start, then endX
    std::vector<std::pair<int32_t, float>> onsetXs; // (tick, x) in tick order, then the end entry
    std::map<int32_t, float> onsetXMap; // tick -> x of the onsets

    /** The x of a tick: its onset, else interpolated between the onsets around it. */
    float onsetX (int32_t tick) const;
};

/** One voice on one staff. */
struct StaffVoice
{
    std::vector<ScoreEvent> events; // the whole chain's events of the voice
    bool treble = true; // treble (or guitar) staff; false for the bass staff
    int32_t stemDirection = 0; // 0 automatic, +1 all up, -1 all down
    float restOffset = 0.0f; // pixels added to the y of the voice's rests
};

//==============================================================================
// What an engraved event looks like, in pixels, for the caller and for tests.

struct PlacedNotehead
{
    int32_t step = 0;
    float x = 0.0f; // left edge (the glyph's origin)
    float centreX = 0.0f;
    float y = 0.0f; // centre
    bool displaced = false; // moved beside the stem for a second
};

struct PlacedAccidental
{
    int32_t step = 0;
    int32_t alteration = 0; // -2 .. +2
    int column = 0; // 0 is nearest the notes
    float rightX = 0.0f; // the column's right edge
    float x = 0.0f; // the glyph's left edge
    float y = 0.0f;
};

struct PlacedTie
{
    int32_t step = 0;
    int direction = 0; // +1 below the note, -1 above
    float startX = 0.0f;
    float endX = 0.0f;
    float y0 = 0.0f;
};

struct EventGeometry
{
    bool isRest = false;
    int restGlyph = 0;
    float restCentreX = 0.0f, restY = 0.0f;
    std::vector<PlacedNotehead> heads; // in step order, lowest first
    std::vector<PlacedAccidental> accidentals;
    std::vector<float> ledgerYs;
    std::vector<PlacedTie> ties;
    float noteLeft = 0.0f; // the undisplaced notehead's left edge
    float leftEdge = 0.0f, rightEdge = 0.0f; // over every notehead
    bool stemUp = false;
    bool hasStem = false;
    float stemX = 0.0f, stemBaseY = 0.0f, stemTipY = 0.0f;
    int beamGroup = -1; // -1 when unbeamed
    int flagGlyph = 0; // 0 when it has none
    float dotX = 0.0f; // 0 when undotted
    float dotRight = 0.0f;
};

struct BeamSegment
{
    int level = 0; // 0 the primary beam
    float x1 = 0.0f, x2 = 0.0f;
};

struct BeamGeometry
{
    int firstEvent = 0, lastEvent = 0; // indices into the call's events
    int direction = 0; // +1 stems up, -1 down
    float x0 = 0.0f, x1 = 0.0f; // first and last stem x
    float y0 = 0.0f; // the beam line (the primary beam's outer edge) at x0
    float slope = 0.0f;
    int beams = 1;
    std::vector<BeamSegment> segments;

    float lineY (float x) const noexcept { return y0 + (x - x0) * slope; }
};

struct TupletGeometry
{
    int firstEvent = 0, lastEvent = 0;
    bool above = true;
    float numberX = 0.0f, numberY = 0.0f; // centre of the number
    bool bracket = false;
    float left = 0.0f, right = 0.0f; // the bracket's ends
};

struct StaffGeometry
{
    std::vector<EventGeometry> events;
    std::vector<BeamGeometry> beams;
    std::vector<TupletGeometry> tuplets;
};

//==============================================================================

/** What the score hands in for a whole paint. */
struct StaffContext
{
    float trebleBottomY = 0.0f, trebleTopY = 0.0f; // y of the treble staff's bottom and top lines
    float bassBottomY = 0.0f, bassTopY = 0.0f;
    float sp = 9.0f; // staff space in pixels
    int32_t ticksPerBar = 96, beatTicks = 24;
    const std::vector<ChordSpan>* chordSpans = nullptr; // spelling by the chords; may be null
    KeySignature keySignature {};
    bool preferFlats = false;
    juce::Colour highlight { 0xff1f9d45 }, ink { 0xff000000 }, staffLine { 0xff000000 };
    const ScoreSystem* system = nullptr; // the current system; must be set
    float extentMin = std::numeric_limits<float>::max(); // widened by every call
    float extentMax = std::numeric_limits<float>::lowest();
    float noteheadWidth = 0.0f; // xMax of the black notehead x sp
    StaffGeometry* geometry = nullptr; // when set, receives the last call's geometry

    void widen (float y) noexcept
    {
        extentMin = std::min (extentMin, y);
        extentMax = std::max (extentMax, y);
    }
};

/** One beam's drawing state. */
struct BeamContext
{
    int direction = 1; // +1 stems up, -1 down
    float sp = 9.0f;
    float x0 = 0.0f, y0 = 0.0f, slope = 0.0f;
    juce::Graphics* g = nullptr;
    StaffContext* staff = nullptr; // its vertical extent grows
    BeamGeometry* geometry = nullptr;
};

/** Fills one beam of `level` (0 the primary) from x1 to x2; the beams grow towards the noteheads. */
void addBeam (BeamContext& beam, int level, float x1, float x2);

/** Engraves the events of one voice that start inside the context's current system, in time order. */
void drawStaffSystem (StaffContext& context, juce::Graphics& g, const ScoreEvent* events, size_t count,
                      bool treble, int stemDirection, float restOffset);

inline void drawStaffSystem (StaffContext& context, juce::Graphics& g, const std::vector<ScoreEvent>& events,
                             bool treble, int stemDirection, float restOffset)
{
    drawStaffSystem (context, g, events.data(), events.size(), treble, stemDirection, restOffset);
}

} // namespace score
