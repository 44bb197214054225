/*
 * Turns chords into printed symbols, and slots into a compact comma-separated text and back. A
 * chord symbol is a root name plus a suffix plus an optional slash bass; the suffix comes from the
 * quality table when the chord carries a quality index, and is otherwise worked out from its
 * intervals. Slot text is written with seven fields, or nine when the slot has a key change, and
 * the reader accepts just those two counts. Reading fills a copy, limits it to the slot ranges and
 * assigns it at the end, so a rejected text leaves the caller's slot untouched.
 */
#include "core/ChordSymbols.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace theory
{

namespace
{
// Counts the terminating zero, so 15 characters fit and longer text is cut. The longest suffix
// built from intervals, such as "maj7#5(b9)", takes 10.
constexpr int maxSuffixLength = 16;

/** A small fixed buffer for a suffix, so that the symbol is built without intermediate strings. */
struct Suffix
{
    char text[maxSuffixLength] {};

    void set (const char* s) noexcept { std::snprintf (text, sizeof (text), "%s", s); }
    void append (const char* s) noexcept
    {
        const auto n = std::strlen (text);
        std::snprintf (text + n, sizeof (text) - n, "%s", s);
    }

    // Turns a seventh suffix into its ninth form in place: "maj7" becomes "maj9" and "m7b5"
    // becomes "m9b5".
    void replaceSevensWithNines() noexcept
    {
        for (char& c : text)
            if (c == '7')
                c = '9';
    }
};

bool intervalsMatch (const Chord& chord, const ChordQuality& row) noexcept
{
    for (int k = 0; k < row.count; ++k)
        if (chord.intervals[(size_t) k] != row.intervals[(size_t) k])
            return false;

    return true;
}

// Six- and seven-tone chords from the scale are named after the quality row they equal.
bool extendedSuffix (const Chord& chord, Suffix& suffix) noexcept
{
    // These are indices into chordQualityTable, so reordering that table means changing them too.
    static constexpr int sixToneRows[] { 20, 21, 22, 23, 25, 26 };
    static constexpr int sevenToneRows[] { 24 };

    auto tryRows = [&] (const auto& rows)
    {
        for (int row : rows)
        {
            if (intervalsMatch (chord, chordQualityTable[(size_t) row]))
            {
                suffix.set (chordQualityTable[(size_t) row].suffix);
                return true;
            }
        }

        return false;
    };

    if (chord.count == 6)
        return tryRows (sixToneRows);
    if (chord.count == 7)
        return tryRows (sevenToneRows);
    return false;
}

// Intervals are semitones above the root. Any other pair, such as 4 and 6, gives "?".
const char* triadSuffix (const Chord& chord) noexcept
{
    const int third = chord.intervals[1], fifth = chord.intervals[2];

    if (third == 2 && fifth == 7)
        return "sus2";
    if (third == 5 && fifth == 7)
        return "sus4";
    if (third == 4 && fifth == 7)
        return "";
    if (third == 3 && fifth == 7)
        return "m";
    if (third == 3 && fifth == 6)
        return "dim";
    if (third == 4 && fifth == 8)
        return "aug";
    return "?";
}

const char* seventhSuffix (const Chord& chord) noexcept
{
    const int third = chord.intervals[1], fifth = chord.intervals[2], seventh = chord.intervals[3];

    const bool major = third == 4 && fifth == 7;
    const bool minor = third == 3 && fifth == 7;
    const bool diminished = third == 3 && fifth == 6;
    const bool augmented = third == 4 && fifth == 8;

    if (major && seventh == 11)
        return "maj7";
    if (major && seventh == 10)
        return "7";
    if (minor && seventh == 11)
        return "mMaj7";
    if (minor && seventh == 10)
        return "m7";
    if (diminished && seventh == 10)
        return "m7b5";
    if (diminished && seventh == 9)
        return "dim7";
    if (augmented && seventh == 11)
        return "maj7#5";
    if (augmented && seventh == 10)
        return "7#5";
    // Suspended chords with a seventh end here too, since only thirds of 3 or 4 are recognised
    // above.
    return "7?";
}

void scaleChordSuffix (const Chord& chord, Suffix& suffix) noexcept
{
    if (extendedSuffix (chord, suffix))
        return;

    if (chord.count == 3)
    {
        suffix.set (triadSuffix (chord));
        return;
    }

    // Six- and seven-tone chords that equal no listed row also reach this point and are named by
    // their first four tones alone.
    suffix.set (seventhSuffix (chord));

    if (chord.count == 5)
    {
        // The fifth tone is the ninth, counted past the octave: 0 4 7 10 14 turns "7" into "9",
        // while 13 in its place gives "7(b9)". Any other value leaves the plain seventh name.
        switch (chord.intervals[4])
        {
            case 13: suffix.append ("(b9)"); break;
            case 15: suffix.append ("(#9)"); break;
            case 14: suffix.replaceSevensWithNines(); break;
            default: break;
        }
    }
}

//==============================================================================
// Slot text reading

constexpr int slotFieldsWithoutKeyChange = 7;
constexpr int slotFieldsWithKeyChange = 9;

// Far beyond every field's range, small enough never to overflow while reading digits.
constexpr long long readLimit = 1000000000LL;

bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

/** Reads one integer field ending at ',' or the end of the text; saturates huge values. */
bool readField (const char*& p, int& value) noexcept
{
    while (isSpace (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
        negative = (*p++ == '-');

    if (*p < '0' || *p > '9')
        return false;

    long long magnitude = 0;

    // Clamping after every digit keeps the next multiplication within long long and the result
    // within int, however many digits follow.
    for (; *p >= '0' && *p <= '9'; ++p)
        magnitude = std::min (magnitude * 10 + (*p - '0'), readLimit);

    while (isSpace (*p))
        ++p;

    // p stays on the comma or the final zero, which the caller inspects to continue or stop.
    if (*p != ',' && *p != 0)
        return false;

    value = (int) (negative ? -magnitude : magnitude);
    return true;
}
} // namespace

const char* noteName (int pc, int key, int mode) noexcept
{
    const auto index = (size_t) pitchClass (pc);
    return prefersFlat (pc, key, mode) ? flatNoteNames[index] : sharpNoteNames[index];
}

juce::String chordSymbol (const Chord& chord, int key, int mode)
{
    // A minor chord is spelled like its relative major.
    const int spellingPc = chord.intervals[1] == 3 ? chord.root + 3 : chord.root;
    // spellingPc only chooses between flats and sharps; the name itself still comes from the root.
    // For C minor the choice is made for 3 (E flat), yet the letter printed is C.
    const auto rootIndex = (size_t) pitchClass (chord.root);
    const char* rootName = prefersFlat (spellingPc, key, mode) ? flatNoteNames[rootIndex]
                                                               : sharpNoteNames[rootIndex];

    Suffix suffix;

    // A negative quality means the chord has no table row of its own, so its intervals decide. An
    // index past the table is held to the last row.
    if (chord.quality >= 0)
        suffix.set (chordQualityTable[(size_t) std::min (chord.quality, numChordQualities - 1)].suffix);
    else
        scaleChordSuffix (chord, suffix);

    juce::String symbol (rootName);
    symbol << suffix.text;

    // A negative bass means no slash. The bass is spelled by its own pitch class, independently of
    // the root's spelling.
    if (chord.bass >= 0 && chord.bass != chord.root)
        symbol << "/" << noteName (chord.bass, key, mode);

    return symbol;
}

juce::String describeSlot (const Slot& slot)
{
    char text[160];
    int length = std::snprintf (text, sizeof (text), "%d,%d,%d,%d,%d,%d,%d",
                                slot.chromatic ? 1 : 0, (int) slot.degree, (int) slot.type,
                                (int) slot.rootSemi, (int) slot.quality, (int) slot.bassSemi,
                                slot.rest ? 1 : 0);

    if (slot.keyTo >= 0 && length > 0 && length < (int) sizeof (text))
        std::snprintf (text + length, sizeof (text) - (size_t) length, ",%d,%d",
                       (int) slot.keyTo, (int) slot.keyMode);

    return juce::String (text);
}

bool readSlotDescription (const juce::String& text, Slot& slot) noexcept
{
    int fields[slotFieldsWithKeyChange] {};
    int fieldCount = 0;
    const char* p = text.toRawUTF8();

    for (;;)
    {
        // The count is tested before readField writes, so a tenth field is refused without running
        // past the array. Empty text and a trailing comma fail because a field needs at least one
        // digit.
        if (fieldCount == slotFieldsWithKeyChange || !readField (p, fields[fieldCount]))
            return false;

        ++fieldCount;

        if (*p == 0)
            break;

        ++p; // the comma
    }

    if (fieldCount != slotFieldsWithoutKeyChange && fieldCount != slotFieldsWithKeyChange)
        return false;

    Slot read = slot;
    read.chromatic = fields[0] != 0;
    read.degree = fields[1];
    read.type = fields[2];
    read.rootSemi = fields[3];
    read.quality = fields[4];
    read.bassSemi = fields[5];
    read.rest = fields[6] != 0;
    read.keyTo = fieldCount == slotFieldsWithKeyChange ? fields[7] : -1;
    read.keyMode = fieldCount == slotFieldsWithKeyChange ? fields[8] : 0;

    read = limitedToRanges (read);

    // Done after limiting, so a nine-field text with a negative keyTo ends up the same as a
    // seven-field one.
    if (read.keyTo < 0)
        read.keyMode = 0;

    // Inversion and length are not part of the text: they stay as the caller had them.
    read.inversion = slot.inversion;
    read.bars = slot.bars;

    slot = read;
    return true;
}

} // namespace theory
