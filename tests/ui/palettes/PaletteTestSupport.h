#pragma once

// What the palette tests share: a processor in a key, the chords a palette hands out and plays,
// and mouse events with a press point apart from the current one.

#include "core/ChordSymbols.h"
#include "tests/support/ProcessorFixture.h"
#include "ui/palettes/ChordSourceView.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <ostream>
#include <vector>

namespace palettetest
{
// A chord as a palette hands it out, for comparing with tables.
struct Choice
{
    bool chromatic = true;
    int degree = 0, type = 0, rootSemi = 0, quality = 0, bassSemi = -1;

    static Choice of (const theory::Slot& s) { return { s.chromatic, s.degree, s.type, s.rootSemi, s.quality, s.bassSemi }; }
    bool operator== (const Choice& o) const
    {
        return chromatic == o.chromatic && degree == o.degree && type == o.type && rootSemi == o.rootSemi && quality == o.quality && bassSemi == o.bassSemi;
    }
};

inline Choice chromatic (int rootSemi, int quality, int bassSemi = -1) { return { true, 0, 0, rootSemi, quality, bassSemi }; }
inline Choice diatonic (int degree, int type) { return { false, degree, type, 0, 0, -1 }; }

inline std::ostream& operator<< (std::ostream& os, const Choice& c)
{
    if (c.chromatic)
        return os << "(root " << c.rootSemi << ", quality " << c.quality << ", bass " << c.bassSemi << ")";
    return os << "(degree " << c.degree << ", type " << c.type << ")";
}

// Every slot a palette hands out must be a complete chord ready for the chain.
inline ::testing::AssertionResult isReadyForTheChain (const theory::Slot& s)
{
    if (s.inversion == 0 && s.bars == 1.0 && !s.rest && s.keyTo == -1 && s.keyMode == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "slot " << theory::describeSlot (s) << " inversion " << s.inversion << " bars " << s.bars;
}

// Records what a palette adds through onChord.
struct Added
{
    std::vector<Choice> choices;
    void attach (chords::ChordSourceView& view)
    {
        view.onChord = [this] (const theory::Slot& s)
        {
            EXPECT_TRUE (isReadyForTheChain (s));
            choices.push_back (Choice::of (s));
        };
    }
};

// The chords queued for hearing since the last call.
inline std::vector<Choice> heard (TonvexProcessor& processor)
{
    std::vector<Choice> out;
    theory::Slot slot;
    while (processor.auditionFifo.pop (slot))
        out.push_back (Choice::of (slot));
    return out;
}

// A mouse event at `now` whose press was at `down`.
inline juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> down, juce::Point<float> now, int clicks = 1)
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto time = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, now, juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                             juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &c, &c, time, down, time, clicks, false);
}

inline juce::MouseEvent at (juce::Component& c, int x, int y, int clicks = 1)
{
    const juce::Point<float> p ((float) x, (float) y);
    return mouseEvent (c, p, p, clicks);
}

// A press, and for a click its release, at one point.
inline void press (juce::Component& c, int x, int y) { c.mouseDown (at (c, x, y)); }
inline void click (juce::Component& c, int x, int y)
{
    c.mouseDown (at (c, x, y));
    c.mouseUp (at (c, x, y));
}
inline void doubleClick (juce::Component& c, int x, int y)
{
    click (c, x, y);
    c.mouseDown (at (c, x, y, 2));
    c.mouseUp (at (c, x, y, 2));
    c.mouseDoubleClick (at (c, x, y, 2));
}

// The hit of a palette at a point, as a choice; `hit` false on a miss.
inline Choice choiceAt (chords::ChordSourceView& view, int x, int y, bool& hit, juce::Rectangle<int>* bounds = nullptr)
{
    auto slot = chords::emptySlot();
    juce::Rectangle<int> area;
    hit = view.chordAt ({ x, y }, slot, area);
    if (bounds != nullptr)
        *bounds = area;
    return Choice::of (slot);
}
} // namespace palettetest
