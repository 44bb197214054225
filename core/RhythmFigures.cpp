/*
 * Holds the table of bass rhythm figures and parses it into one pattern list per metre: 4/4, 3/4
 * and 6/8. The first call of rhythmForMeter builds all three lists inside a function-local static,
 * which allocates; later calls only choose a list and index it. Each row yields one pattern in
 * table order, so an index means the same figure in the table and in each list.
 */
#include "core/RhythmFigures.h"

#include "core/Styles.h"

#include <algorithm>

namespace theory
{

namespace
{

// name, group, kind, text, bars, stepCount, swung, sustainMode
constexpr std::array<RhythmFigure, numRhythmFigures> figureRows { {
    /*  0 */ { "None", "Базовые", "none", "", 0, 0, -1, -1 },
    /*  1 */ { "Once", "Базовые", "once", "", 0, 0, -1, -1 },
    /*  2 */ { "Whole bar", "Базовые", "arpeggio", "xs", 1, 1, -1, -1 },
    /*  3 */ { "Half bar", "Базовые", "arpeggio", "xs", 1, 2, -1, -1 },
    /*  4 */ { "Backbeat", "Пульс", "backbeat", "", 0, 0, -1, -1 },
    /*  5 */ { "Beat", "Пульс", "beat", "", 0, 0, -1, -1 },
    /*  6 */ { "Offbeat", "Пульс", "offbeat", "", 0, 0, -1, -1 },
    /*  7 */ { "Tresillo", "Ритмы", "arpeggio", "x . . x . . x! .", 1, 16, 0, -1 },
    /*  8 */ { "Tresillo slow", "Ритмы", "arpeggio", "x . . @x . . x! .", 1, 8, 0, -1 },
    /*  9 */ { "Cinquillo", "Ритмы", "arpeggio", "x . x! @x . x! x .", 1, 8, 0, -1 },
    /* 10 */ { "Habanera", "Ритмы", "arpeggio", "x . . x! x . x .", 1, 8, 0, -1 },
    /* 11 */ { "Son clave 3-2", "Ритмы", "arpeggio", "x . . x . . @x . . . x . x . . .", 1, 16, 0, -1 },
    /* 12 */ { "Son clave 2-3", "Ритмы", "arpeggio", ". . x . x . . . x . . x . . x .", 1, 16, 0, -1 },
    /* 13 */ { "Bossa Nova clave 3-2", "Ритмы", "arpeggio", "x . . x . . @x . . . x . . x . .", 1, 16, 0, -1 },
    /* 14 */ { "Bossa Nova clave 2-3", "Ритмы", "arpeggio", ". . x . . x . . x . . x . . x .", 1, 16, 0, -1 },
    /* 15 */ { "3/16", "Ритмы", "arpeggio", "x . . x . . @x . . x . . x . . x", 1, 16, 0, -1 },
    /* 16 */ { "Bass octave 1", "Октавы", "arpeggio", "1 1+", 0, 0, -1, -1 },
    /* 17 */ { "Bass octave 2", "Октавы", "arpeggio", "1 . 1+ 1+", 1, 16, -1, -1 },
    /* 18 */ { "Bass octave 3", "Октавы", "arpeggio", "1 . 1+ . 1 . 1+ . 1 . 1+ . 1 . 1<+ 1+ 1 . 1+ . 1 . 1+ . 1 . 1+ . 1 . 1<+ 1+ 1 . 1+ . 1 . 1+ . 1 . 1+ . 1 . 1<+ 1+ 1 . 1+ . 1 . 1+ . 1 . 1+ . 1 . 1>+ 1+", 1, 16, -1, -1 },
    /* 19 */ { "Bass octave 4", "Октавы", "arpeggio", "1 1+ 1+ 1 1+ 1+ 1 1+", 1, 8, -1, -1 },
    /* 20 */ { "Bass octave 5", "Октавы", "arpeggio", "1s . . . . 1+ 1 .", 1, 8, -1, -1 },
    /* 21 */ { "Bass 5th up", "Квинты", "arpeggio", "1s 1fs#", 1, 4, -1, 0 },
    /* 22 */ { "Bass 5th down", "Квинты", "arpeggio", "1s 1f-s#", 1, 4, -1, 0 },
    /* 23 */ { "Bass 5th pong", "Квинты", "arpeggio", "1s 1fs# 1+s# 1fs#", 1, 4, -1, 0 },
    /* 24 */ { "Bass 5th tresillo", "Квинты", "arpeggio", "1 . . 1f!# . . 1f!# .", 1, 16, 0, 0 },
    /* 25 */ { "Mod 1", "Модуляция", "arpeggio", "0s#(volume=1) 0(volume=0.5)", 1, 16, -1, -1 },
    /* 26 */ { "Mod 2", "Модуляция", "arpeggio", "0s#(volume=1) 0(volume=0.5)", 1, 32, -1, -1 },
    /* 27 */ { "Mod 3", "Модуляция", "arpeggio", "0s#(volume=0.5) 0(volume=0) 0(volume=1) 0(volume=0)", 1, 16, -1, -1 },
    /* 28 */ { "Bass boogie 1", "Буги", "arpeggio", "1 1 1>> 1>> 1>>>> 1>>>> 1>>>>> 1>>>>", 1, 8, 1, 0 },
    /* 29 */ { "Bass boogie 2", "Буги", "arpeggio", "1 1+ 1>> 1+ 1>>>> 1+ 1>>>>> 1>>>>", 1, 8, 1, 0 },
    /* 30 */ { "Bass boogie 3", "Буги", "arpeggio", "11f 11f 11f> 11f>", 1, 8, 1, 0 },
    /* 31 */ { "Bass boogie 4", "Буги", "arpeggio", R"(11f 11f 1>>\ 1>>)", 1, 8, 1, 0 },
    /* 32 */ { "Bass boogie 5", "Буги", "arpeggio", R"(1 1 1>>\ 1>> 1>>>> 1 1>>>>> 1>>>>)", 1, 8, 1, 0 },
    /* 33 */ { "Bass boogie 6", "Буги", "arpeggio", "1 1f 11f> 1f 11f>> 1f 11f> 1f", 1, 8, 1, 0 },
    /* 34 */ { "House offbeat", "Хаус", "arpeggio", ". 1 . 1 . 1 . 1", 1, 8, 0, 0 },
    /* 35 */ { "House octave offbeat", "Хаус", "arpeggio", ". 1 . 1+ . 1 . 1+", 1, 8, 0, 0 },
} };

// One parsed copy of the whole table per metre. All three have the same length, so one clamped
// index suits whichever is chosen.
struct RhythmLists
{
    std::vector<Pattern> fourFour, threeFour, sixEight;
};

RhythmLists buildRhythmLists()
{
    RhythmLists lists;
    lists.fourFour = buildRhythmTables ("4/4");
    lists.threeFour = buildRhythmTables ("3/4");
    lists.sixEight = buildRhythmTables ("6/8");
    // Counts once for the three lists together, in the same counter that the built-in style list
    // uses.
    detail::countStyleTableBuild();
    return lists;
}

// The lists are const once built, so references to their patterns stay valid and threads can read
// them without a lock.
const RhythmLists& rhythmLists()
{
    // Concurrent first callers wait for the one build; afterwards this is a plain read.
    static const RhythmLists lists = buildRhythmLists();
    return lists;
}

} // namespace

// The table is a compile-time constant, so this builds nothing and works before any list exists.
const std::array<RhythmFigure, numRhythmFigures>& rhythmFigures() noexcept
{
    return figureRows;
}

// Makes a fresh vector on each call and does not touch the shared lists or the build counter.
std::vector<Pattern> buildRhythmTables (const char* meter)
{
    std::vector<Pattern> patterns;
    patterns.reserve (figureRows.size());

    for (const auto& figure : figureRows)
    {
        // Only kind and text are filled in; the row's bars and stepCount are applied to the parsed
        // pattern afterwards.
        PatternSpec spec;
        spec.kind = figure.kind;
        spec.text = figure.text;

        // Parsing comes first because the lines below overwrite parts of its result. Tresillo, 1
        // bar in 16 steps, gets 4.0 * 1 / 16 = 0.25 of a quarter note; "Whole bar" gets 4.0 even
        // in 3/4, where a bar lasts 3.0. Rows with 0 and 0, such as "Beat" or "Bass octave 1",
        // keep the parser's step length, and the test also keeps a zero stepCount out of the
        // division.
        Pattern pattern = parsePattern (spec, meter);

        // A figure's grid counts whole notes, so its steps last the same in every metre.
        if (figure.bars > 0 && figure.stepCount > 0)
            pattern.stepLength = 4.0 * figure.bars / figure.stepCount;

        // Both fields carry -1 through unchanged when the figure leaves the choice to the style.
        pattern.swung = figure.swung;
        pattern.sustainMode = static_cast<SustainMode> (figure.sustainMode);
        patterns.push_back (std::move (pattern));
    }

    return patterns;
}

const Pattern& rhythmForMeter (int index, double barLength, double beatLength)
{
    const RhythmLists& lists = rhythmLists();
    // The beat is tested before the bar because 6/8 and 3/4 bars both last 3.0 quarters. A 6/8
    // style has a beat of 1.5 and is caught by the first test; 3/4 has a beat of 1.0 and falls
    // through to the second.
    const std::vector<Pattern>& list = beatLength > 1.2 ? lists.sixEight
        : barLength < 3.5                               ? lists.threeFour
                                                        : lists.fourFour;
    // An index outside the table plays the nearest end: -1 gives figure 0 and 40 gives figure 35.
    return list[(size_t) std::clamp (index, 0, numRhythmFigures - 1)];
}

} // namespace theory
