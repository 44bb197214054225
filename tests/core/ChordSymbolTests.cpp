/*
 * Checks chord naming and the text form of slots. The naming tests build a chord, either through
 * diatonicChord or by hand with chordOf, turn it into text with symbol, and compare that with a
 * literal for a given key and mode. The slot tests write a Slot with describeSlot and read it back
 * with readSlotDescription, covering exact text, round trips, limited values and refused input.
 * Most tests loop over a local table of cases and share no state, so a new case is normally one
 * more row.
 */
#include "core/ChordSymbols.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace chordsymboltests
{
using namespace theory;

namespace
{
// The intervals are semitones above the root, so 14 is a ninth. With quality left at -1 the name
// must come from the intervals; a quality of 0 or more picks the suffix by table row instead. A
// bass of -1 means no slash bass.
Chord chordOf (int root, std::initializer_list<int> intervals, int quality = -1, int bass = -1)
{
    Chord c;
    c.root = root;
    c.quality = quality;
    c.bass = bass;

    // count is both the write index and the final number of tones, so it relies on starting at
    // zero, and the list must fit the chord's interval storage.
    for (int i : intervals)
        c.intervals[(size_t) c.count++] = i;

    return c;
}

std::string symbol (const Chord& chord, int key, int mode)
{
    return chordSymbol (chord, key, mode).toStdString();
}

bool isAscii (const std::string& s)
{
    // The unsigned type matters: where plain char is signed, bytes from 0x80 up would be negative
    // and the comparison could not catch them.
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;

    return true;
}
} // namespace

//==============================================================================

TEST (ChordSymbolSpelling, NoteNameTablesAgreeWithKeyNames)
{
    for (size_t pc = 0; pc < 12; ++pc)
    {
        const std::string key = keyNames[pc];
        EXPECT_TRUE (key == sharpNoteNames[pc] || key == flatNoteNames[pc]) << pc;

        // A one-letter sharp name marks a natural note, which both tables must spell alike. A
        // two-character one such as C# must have a different flat spelling.
        const bool natural = std::string (sharpNoteNames[pc]).size() == 1;
        EXPECT_EQ (natural, std::string (sharpNoteNames[pc]) == flatNoteNames[pc]) << pc;
    }
}

TEST (ChordSymbolSpelling, ScaleTriads)
{
    struct Case
    {
        int key, mode;
        std::vector<std::string> triads;
    };
    // Each row lists seven triads, one per degree, because the loop below indexes all seven. The
    // minor rows repeat their relative major's names in rotation: 3 minor goes with 3 + 3 = 6, so
    // F#'s sharps apply, while 10 minor goes with 1 and takes Db's flats. Pitch class 5 stays "F"
    // even in F#, since a natural has only one name in the tables.
    const Case cases[] {
        { 6, 0, { "F#", "G#m", "A#m", "B", "C#", "D#m", "Fdim" } },
        { 1, 0, { "Db", "Ebm", "Fm", "Gb", "Ab", "Bbm", "Cdim" } },
        { 10, 0, { "Bb", "Cm", "Dm", "Eb", "F", "Gm", "Adim" } },
        { 3, 1, { "D#m", "Fdim", "F#", "G#m", "A#m", "B", "C#" } },
        { 10, 1, { "Bbm", "Cdim", "Db", "Ebm", "Fm", "Gb", "Ab" } },
    };

    for (const auto& c : cases)
        for (int degree = 0; degree < 7; ++degree)
            EXPECT_EQ (symbol (diatonicChord (c.key, c.mode, degree, 0), c.key, c.mode), c.triads[(size_t) degree])
                << "key " << c.key << " mode " << c.mode << " degree " << degree;
}

TEST (ChordSymbolSpelling, SeventhsAndNinths)
{
    struct Case
    {
        int key, mode, degree, type;
        const char* expected;
    };
    // Type 3 gives sevenths, 4 ninths, 1 and 2 the sus chords. The ninth's distance from the root
    // decides the ending. In key 9 mode 7, degree 1 is B D F A C, whose C lies 13 semitones up,
    // hence "(b9)"; degree 5 is F A C E G#, with G# 15 up, hence "(#9)". A ninth of 14 merges into
    // the number, as in "F#m9b5".
    const Case cases[] {
        { 9, 7, 0, 4, "AmMaj9" },
        { 9, 7, 1, 4, "Bm7b5(b9)" },
        { 9, 7, 2, 4, "Cmaj9#5" },
        { 9, 7, 3, 4, "Dm9" },
        { 9, 7, 4, 4, "E7(b9)" },
        { 9, 7, 5, 4, "Fmaj7(#9)" },
        { 9, 7, 6, 4, "G#dim7(b9)" },
        { 9, 7, 2, 3, "Cmaj7#5" },
        { 9, 8, 5, 4, "F#m9b5" },
        { 3, 0, 4, 3, "Bb7" },
        { 0, 0, 0, 4, "Cmaj9" },
        { 0, 0, 4, 4, "G9" },
        { 0, 0, 1, 1, "Dsus2" },
        { 0, 0, 1, 2, "Dsus4" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (symbol (diatonicChord (c.key, c.mode, c.degree, c.type), c.key, c.mode), c.expected);
}

TEST (ChordSymbolSpelling, ChordsOutsideTheKey)
{
    struct Case
    {
        Chord chord;
        int key, mode;
        const char* expected;
        const char* what;
    };
    // The root and the slash bass are spelled separately. A minor root on 3 looks to 3 + 3 = 6 and
    // becomes D#, while a major root on 3 is Eb. The bass skips that step: under Dm, bass 8 is
    // written Ab, although 8 + 3 = 11 would point to B and its sharps. In the quality 40 row the
    // intervals are a plain triad, yet the suffix is "maj7#11", so a given quality outranks the
    // intervals.
    const Case cases[] {
        { chordOf (3, { 0, 4, 7 }), 0, 0, "Eb", "major on 3 in C" },
        { chordOf (3, { 0, 3, 7 }), 0, 0, "D#m", "minor on 3 in C: relative major F# decides" },
        { chordOf (10, { 0, 4, 7 }), 0, 0, "Bb", "major on 10 in C" },
        { chordOf (0, { 0, 4, 7, 9, 14 }, 12), 0, 0, "C6/9", "chromatic quality 12" },
        { chordOf (2, { 0, 4, 7 }, 0), 0, 0, "D", "chromatic quality 0" },
        { chordOf (1, { 0, 4, 7 }, 40), 0, 0, "Dbmaj7#11", "quality above 26 takes row 26's suffix" },
        { chordOf (10, { 0, 4, 7, 10 }, -1, 2), 3, 0, "Bb7/D", "slash bass" },
        { chordOf (10, { 0, 4, 7, 10 }, -1, 10), 3, 0, "Bb7", "bass on the root writes no slash" },
        { chordOf (0, { 0, 4, 7 }, -1, 10), 0, 0, "C/Bb", "the bass decides its own spelling" },
        { chordOf (0, { 0, 4, 7 }, -1, 6), 0, 0, "C/F#", "the bass decides its own spelling (2)" },
        { chordOf (2, { 0, 3, 7 }, -1, 8), 0, 0, "Dm/Ab", "a minor chord's bass is not spelled by a relative major" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (symbol (c.chord, c.key, c.mode), c.expected) << c.what;
}

TEST (ChordSymbolSpelling, ChordsFromTheScaleNamedByShape)
{
    struct Case
    {
        Chord chord;
        const char* expected;
    };
    // A question mark stands for a shape without a name: "?" for three tones, "7?" for four. A
    // fifth tone of 14 turns "7?" into "9?", while 15 keeps it and appends "(#9)".
    const Case cases[] {
        { chordOf (0, { 0, 4, 7, 10, 14, 17 }), "C11" },
        { chordOf (0, { 0, 3, 7, 10, 14, 17 }), "Cm11" },
        { chordOf (0, { 0, 4, 7, 10, 14, 21 }), "C13" },
        { chordOf (0, { 0, 4, 7, 11, 14, 21 }), "Cmaj13" },
        { chordOf (0, { 0, 4, 7, 10, 14, 18 }), "C7#11" },
        { chordOf (0, { 0, 4, 7, 11, 14, 18 }), "Cmaj7#11" },
        { chordOf (0, { 0, 3, 7, 10, 14, 17, 21 }), "Cm13" },
        { chordOf (0, { 0, 3, 7, 10, 13, 17 }), "Cm7" }, // six tones, no row: no ninth rule
        { chordOf (0, { 0, 4, 8 }), "Caug" },
        { chordOf (0, { 0, 4, 8, 10 }), "C7#5" },
        { chordOf (0, { 0, 4, 8, 10, 14 }), "C9#5" },
        { chordOf (0, { 0, 3, 6, 9, 14 }), "Cdim9" },
        { chordOf (0, { 0, 4, 7, 10, 16 }), "C7" }, // unusual ninth: suffix unchanged
        { chordOf (0, { 0, 1, 7 }), "C?" },
        { chordOf (0, { 0, 3, 6, 11 }), "C7?" },
        { chordOf (0, { 0, 4, 7, 9 }), "C7?" },
        { chordOf (0, { 0, 3, 6, 11, 14 }), "C9?" },
        { chordOf (0, { 0, 3, 6, 11, 15 }), "C7?(#9)" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (symbol (c.chord, 0, 0), c.expected);
}

TEST (ChordSymbolSpelling, EveryChordOfEveryModeHasARealName)
{
    for (int key = 0; key < 12; ++key)
        for (int mode = 0; mode < numModes; ++mode)
            for (int degree = 0; degree < 7; ++degree)
                for (int type = 0; type < numChordTypes; ++type)
                {
                    // A question mark in the result would mean that a chord the scales can produce
                    // has fallen through to the unnamed shapes.
                    const auto s = symbol (diatonicChord (key, mode, degree, type), key, mode);
                    EXPECT_EQ (s.find ('?'), std::string::npos) << s << " key " << key << " mode " << mode
                                                                << " degree " << degree << " type " << type;
                    EXPECT_TRUE (isAscii (s)) << s;
                }

    // A chromatic chord is its root name followed by its row's suffix, in any key.
    for (int q = 0; q < numChordQualities; ++q)
        for (int root = 0; root < 12; ++root)
            for (int key = 0; key < 12; ++key)
            {
                // Intervals and count are copied from the same row as the quality, so the chord's
                // tones agree with the suffix expected for it.
                const auto& row = chordQualityTable[(size_t) q];
                Chord c;
                c.root = root;
                c.count = row.count;
                c.intervals = row.intervals;
                c.quality = q;

                const auto s = symbol (c, key, 0);
                // Either spelling of the root passes, because this loop is about the suffix; the
                // tables above pin down the choice between sharp and flat.
                EXPECT_TRUE (s == sharpNoteNames[(size_t) root] + std::string (row.suffix) || s == flatNoteNames[(size_t) root] + std::string (row.suffix)) << s;
            }
}

//==============================================================================
// Slot text

TEST (ChordSymbolSlotText, DescribesTheChordFields)
{
    Slot keyChange;
    keyChange.keyTo = 5;
    keyChange.keyMode = 1;

    Slot bFlat7;
    bFlat7.chromatic = true;
    bFlat7.rootSemi = 10;
    bFlat7.quality = 7;

    Slot busy;
    busy.degree = 4;
    busy.type = 3;
    busy.bassSemi = 11;
    busy.rest = true;
    busy.keyTo = 0;
    busy.keyMode = 8;

    struct Case
    {
        Slot slot;
        const char* expected;
    };
    // The fields run chromatic, degree, type, rootSemi, quality, bassSemi, rest, and then keyTo
    // and keyMode only when the key changes. The last row shows that keyTo 0 is a real change, so
    // the test for "none" has to be negative rather than zero.
    const Case cases[] {
        { Slot {}, "0,0,0,0,0,-1,0" },
        { keyChange, "0,0,0,0,0,-1,0,5,1" },
        { bFlat7, "1,0,0,10,7,-1,0" },
        { busy, "0,4,3,0,0,11,1,0,8" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (describeSlot (c.slot).toStdString(), c.expected);
}

TEST (ChordSymbolSlotText, InversionLengthAndUnusedKeyModeDoNotMatter)
{
    Slot a;
    Slot b;
    b.inversion = 3;
    b.bars = 0.5;
    b.keyMode = 4; // no key change, so the mode is not part of the text
    EXPECT_EQ (describeSlot (a), describeSlot (b));

    // With a key change on both sides the mode enters the text, so b's mode 4 now sets it apart
    // from a's default.
    a.keyTo = b.keyTo = 2;
    EXPECT_NE (describeSlot (a), describeSlot (b));
}

TEST (ChordSymbolSlotText, WrittenAndReadBackGivesTheSameSlot)
{
    int checked = 0;

    for (int chromatic = 0; chromatic < 2; ++chromatic)
        for (int degree = 0; degree < 7; ++degree)
            for (int type = 0; type < numChordTypes; ++type)
                for (int rootSemi : { 0, 5, 11 })
                    for (int quality : { 0, 13, 26 })
                        for (int bassSemi : { -1, 0, 7, 11 })
                            for (int rest = 0; rest < 2; ++rest)
                                for (int keyTo : { -1, 0, 6, 11 })
                                {
                                    Slot s;
                                    s.chromatic = chromatic != 0;
                                    s.degree = degree;
                                    s.type = type;
                                    s.rootSemi = rootSemi;
                                    s.quality = quality;
                                    s.bassSemi = bassSemi;
                                    s.rest = rest != 0;
                                    s.keyTo = keyTo;
                                    // Without a key change the mode is not written and reads back
                                    // as 0, so any other value here would fail the comparison
                                    // below.
                                    s.keyMode = keyTo < 0 ? 0 : (degree + type) % numModes;
                                    s.inversion = type % 5;
                                    s.bars = 0.25 * (1 + degree);

                                    // Inversion and bars are not in the text. Setting them
                                    // beforehand lets the checks below show that reading leaves
                                    // them untouched.
                                    Slot read;
                                    read.inversion = s.inversion;
                                    read.bars = s.bars;
                                    ASSERT_TRUE (readSlotDescription (describeSlot (s), read)) << describeSlot (s);

                                    EXPECT_EQ (read.chromatic, s.chromatic);
                                    EXPECT_EQ (read.degree, s.degree);
                                    EXPECT_EQ (read.type, s.type);
                                    EXPECT_EQ (read.inversion, s.inversion);
                                    EXPECT_EQ (read.bars, s.bars);
                                    EXPECT_EQ (read.rootSemi, s.rootSemi);
                                    EXPECT_EQ (read.quality, s.quality);
                                    EXPECT_EQ (read.bassSemi, s.bassSemi);
                                    EXPECT_EQ (read.rest, s.rest);
                                    EXPECT_EQ (read.keyTo, s.keyTo);
                                    EXPECT_EQ (read.keyMode, s.keyMode);
                                    ++checked;
                                }

    // The loops make 4032 slots for each chord type, so this guards against a pass in which hardly
    // anything was compared.
    EXPECT_GT (checked, 1000);
}

TEST (ChordSymbolSlotText, ValuesOutOfRangeAreLimited)
{
    struct Expected
    {
        bool chromatic;
        int degree, type, rootSemi, quality, bassSemi;
        bool rest;
        int keyTo, keyMode;
    };
    struct Case
    {
        const char* text;
        Expected e;
    };

    // Scale-like fields are clamped and pitch classes wrapped. In the first row degree 9 becomes
    // 6, type 7 becomes 4 and quality 30 becomes 26, while root 15 becomes 3, bass 14 becomes 2
    // and key 13 becomes 1. Root -3 wraps to 9, but a negative bass or key means none and becomes
    // -1, which also drops the mode. For the two flags any nonzero number counts as true. Numbers
    // too long for an int are still accepted.
    const Case cases[] {
        { "0,9,7,15,30,14,1,13,12", { false, 6, 4, 3, 26, 2, true, 1, 8 } },
        { "-1,-5,-2,-3,-4,-7,2", { true, 0, 0, 9, 0, -1, true, -1, 0 } },
        { "1,99999999999999999999,0,0,0,-1,0", { true, 6, 0, 0, 0, -1, false, -1, 0 } },
        { "0,0,0,-99999999999999999999,0,-1,0", { false, 0, 0, 8, 0, -1, false, -1, 0 } },
        { "0,0,0,0,0,-1,0,-3,5", { false, 0, 0, 0, 0, -1, false, -1, 0 } },
        { " 0, 1 ,2,3,4,5,0 ", { false, 1, 2, 3, 4, 5, false, -1, 0 } },
        { "+1,2,0,0,0,-1,0", { true, 2, 0, 0, 0, -1, false, -1, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Slot s;
        s.inversion = 2;
        s.bars = 3.0;
        ASSERT_TRUE (readSlotDescription (juce::String (c.text), s));
        EXPECT_EQ (s.chromatic, c.e.chromatic);
        EXPECT_EQ (s.degree, c.e.degree);
        EXPECT_EQ (s.type, c.e.type);
        EXPECT_EQ (s.rootSemi, c.e.rootSemi);
        EXPECT_EQ (s.quality, c.e.quality);
        EXPECT_EQ (s.bassSemi, c.e.bassSemi);
        EXPECT_EQ (s.rest, c.e.rest);
        EXPECT_EQ (s.keyTo, c.e.keyTo);
        EXPECT_EQ (s.keyMode, c.e.keyMode);
        EXPECT_EQ (s.inversion, 2);
        EXPECT_EQ (s.bars, 3.0);
    }
}

TEST (ChordSymbolSlotText, TextThatIsNoSlotLeavesTheSlotAlone)
{
    // Only seven or nine whole numbers form a slot, so eight fields, ten fields, a trailing comma
    // or an empty field are refused.
    const char* texts[] {
        "",
        ",",
        "1,2,3",
        "0,0,0,0,0,-1",
        "0,0,0,0,0,-1,0,5",
        "0,0,0,0,0,-1,0,5,1,7",
        "0,0,0,0,0,-1,0,",
        "0,,0,0,0,-1,0",
        "a,0,0,0,0,-1,0",
        "0,0,0,0,0,-1,0x",
        "0.5,0,0,0,0,-1,0",
        "0,0,0,0,0,--1,0",
        "chord:0,0,0,0,0,-1,0",
        "0;0;0;0;0;-1;0",
    };

    for (const char* text : texts)
    {
        // Values unlike those in the texts expose a partial write: "0,0,0,0,0,-1,0x" fails only at
        // its last field, by which time a reader that stored as it went would have set degree to
        // 0.
        Slot s;
        s.degree = 3;
        s.keyTo = 7;
        s.keyMode = 2;
        EXPECT_FALSE (readSlotDescription (juce::String (text), s)) << text;
        EXPECT_EQ (s.degree, 3) << text;
        EXPECT_EQ (s.keyTo, 7) << text;
        EXPECT_EQ (s.keyMode, 2) << text;
    }
}
} // namespace chordsymboltests
