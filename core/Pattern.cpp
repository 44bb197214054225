/*
 * Turns a short text notation into a list of steps with the timing and voice data that go with it.
 * The kind is looked up in a table of built-in patterns that supplies both text and steps per bar;
 * without a match the caller's own text is used. The text is split at spaces, and a fresh
 * TokenReader walks each token once from left to right, filling one step. Voice count, hold
 * distances and volumes come last, because they look across the finished steps.
 */
#include "core/Pattern.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace theory
{

namespace
{

struct MeterGrid
{
    // In quarter notes, whatever the metre's own beat: 6/8 has 3 quarters but 2 beats, so a beat
    // there lasts 1.5.
    double barLength;
    int beatsInBar;
    int defaultStepsInBar;
};

// Exact, case-sensitive: a metre we do not know is four quarter notes.
MeterGrid meterGrid (const char* meter)
{
    if (std::strcmp (meter, "3/4") == 0)
        return { 3.0, 3, 6 };
    if (std::strcmp (meter, "6/8") == 0)
        return { 3.0, 2, 6 };
    return { 4.0, 4, 8 };
}

// How a named kind gets its steps per bar. In 6/8, beats gives 2 steps of 1.5 quarters and
// twiceBeats gives 4 steps of 0.75, while fixed ignores the metre.
enum class StepsInBar
{
    fixed,
    defaultGrid,
    beats,
    twiceBeats
};

struct NamedKind
{
    const char* kind;
    const char* text;
    StepsInBar rule;
    // Read under the fixed rule alone. It must be above 0 there, since the bar length may be
    // divided by it; the other rows leave it at 0.
    int fixedSteps;
};

// Checked in this order; the first match wins.
constexpr NamedKind namedKinds[] = {
    { "once", "xs", StepsInBar::fixed, 1 },
    { "none", "", StepsInBar::defaultGrid, 0 },
    { "beat", "x", StepsInBar::beats, 0 },
    { "offbeat", ". x", StepsInBar::twiceBeats, 0 },
    { "backbeat", ". x", StepsInBar::fixed, 4 },
    { "pulse", "x", StepsInBar::defaultGrid, 0 },
    { "split-23-1", "23 1", StepsInBar::defaultGrid, 0 },
    { "arp-1-2-3-2", "1 2 3 2", StepsInBar::defaultGrid, 0 },
    { "arp-1-3-2-3", "1 3 2 3", StepsInBar::defaultGrid, 0 },
    { "arp-1-2-3-1-2-4", "1 2 3 1 2 4", StepsInBar::defaultGrid, 0 },
    { "arp-1-2", "1 2", StepsInBar::defaultGrid, 0 },
    { "bass-octave-1", "1 1+", StepsInBar::defaultGrid, 0 },
    { "bass-5th-up", "1s 1fs#", StepsInBar::fixed, 4 },
    { "straddle-run-1", "13 2 24 3 35 4 46 5 57 6 46 5 35 4 24 3", StepsInBar::fixed, 8 },
    { "bass-boogie-2", "1 1+ 1>> 1+ 1>>>> 1+ 1>>>>> 1>>>>", StepsInBar::fixed, 8 },
    { "modulation-1", "0s#(volume=1) 0(volume=0.5)", StepsInBar::fixed, 16 },
    { "modulation-2", "0s#(volume=1) 0(volume=0.5)", StepsInBar::fixed, 32 },
    { "modulation-3", "0s#(volume=0.5) 0(volume=0) 0(volume=1) 0(volume=0)", StepsInBar::fixed, 16 },
};

bool isDigit (char c) { return c >= '0' && c <= '9'; }

// strchr also finds the closing zero of its list, so without the test on c the zero that at()
// returns past the end would count as a mark.
bool isFirstGroupMark (char c) { return std::strchr ("+-></\\ft&*%", c) != nullptr && c != 0; }
bool isSecondGroupMark (char c) { return std::strchr (",!'ms#?", c) != nullptr && c != 0; }

// Reads one token (no spaces inside, not empty) into a step: a run of notes, each a prefix, an
// optional sign, a tone, a suspension, two groups of marks and options.
class TokenReader
{
public:
    TokenReader (const char* tokenText, size_t tokenLength) noexcept : token (tokenText), length (tokenLength) {}

    // Meant for one call per reader: position, running delay and step are carried in members and
    // not reset.
    PatternStep read()
    {
        if (length == 1 && token[0] == '.')
            return step;

        while (pos < length)
        {
            // Delays add up over the token but shift just the notes that have their own
            // underscore: 1_2_34 gives offsets 0, 0.125, 0.25 and 0.
            const bool delayed = readPrefix();
            // Prefix marks with no tone after them make no note, though an anticipation mark has
            // already set its flag on the step.
            if (pos >= length)
                break;

            PatternNote note;
            note.offset = delayed ? runningDelay : 0.0f;

            const bool negative = readSign();
            const char toneChar = at (pos);
            int digit = 0;
            if (!readTone (toneChar, digit))
                continue; // anything else is skipped on its own, and reading starts over
            // Written tones count from 1, stored ones from 0: 1 becomes 0 and 3 becomes 2. Written
            // 0 becomes -1, and with a minus 1 becomes -2, so every negative value stands apart
            // from the plain tones; store() relies on that.
            note.tone = negative ? -1 - digit : digit - 1;

            readSuspension (note);
            const bool star = readPitchMarks (note);
            readTimingMarks (note);
            const bool tokenEnds = readOptions();
            // Stored before the end test, so a note followed by an unclosed bracket still counts.
            store (note, toneChar, star);

            if (tokenEnds)
                break;
        }

        return step;
    }

private:
    const char* token;
    size_t length;
    size_t pos = 0;
    float runningDelay = 0.0f;
    PatternStep step;

    // Reading past the end gives a zero, which matches no mark or tone, so looking one character
    // ahead needs no length check.
    char at (size_t i) const noexcept { return i < length ? token[i] : '\0'; }

    // Anticipation marks and delays; returns whether this note is delayed.
    bool readPrefix() noexcept
    {
        bool delayed = false;
        for (;; ++pos)
        {
            const char c = at (pos);
            if (c == '@' || c == '^')
                step.anticipate = true;
            else if (c == '_')
            {
                runningDelay += 0.125f;
                delayed = true;
            }
            else if (c != '`')
                break;
        }
        return delayed;
    }

    // Only a "-" that directly precedes a tone is a sign.
    bool readSign() noexcept
    {
        // A minus straight after a tone is taken by readPitchMarks instead: 1-2 is tone 1 an
        // octave down, then tone 2.
        if (at (pos) == '-' && (isDigit (at (pos + 1)) || at (pos + 1) == 'x'))
        {
            ++pos;
            return true;
        }
        return false;
    }

    bool readTone (char toneChar, int& digit) noexcept
    {
        if (isDigit (toneChar))
            digit = toneChar - '0';
        else if (toneChar == 'x')
            digit = 1;
        else
        {
            // The unknown character has to be consumed here, or the loop in read() would never
            // move on.
            ++pos;
            return false;
        }
        ++pos;
        return true;
    }

    void readSuspension (PatternNote& note) noexcept
    {
        // An S without 2 or 4 behind it is left in place and later skipped as unknown, so 1S3
        // reads as tone 1 and then tone 3.
        if (at (pos) == 'S' && at (pos + 1) == '2')
        {
            note.suspension = Suspension::sus2;
            pos += 2;
        }
        else if (at (pos) == 'S' && at (pos + 1) == '4')
        {
            note.suspension = Suspension::sus4;
            pos += 2;
        }
        else if (at (pos) == 'T')
        {
            note.suspension = Suspension::thirdOnly;
            ++pos;
        }
    }

    // Marks that shape the pitch; returns whether a "*" asked for the whole chord.
    bool readPitchMarks (PatternNote& note) noexcept
    {
        // Counted marks add up: 1>>>> moves four scale steps. They must stand before the timing
        // marks, for in 1s+ the plus comes too late and is skipped.
        bool star = false;
        for (; pos < length && isFirstGroupMark (at (pos)); ++pos)
        {
            switch (at (pos))
            {
                case '+': ++note.octave; break;
                case '-': --note.octave; break;
                case '>': ++note.scaleSteps; break;
                case '<': --note.scaleSteps; break;
                case '/': ++note.semitones; break;
                case '\\': --note.semitones; break;
                case 'f': note.fifth = true; break;
                case 't': note.third = true; break;
                case '&': note.below = true; break;
                case '*': star = true; break;
                default: break; // '%' has no effect
            }
        }
        return star;
    }

    // Marks that shape length, loudness, holding and when the note plays.
    void readTimingMarks (PatternNote& note) noexcept
    {
        // Length marks replace each other instead of combining, so the last one wins; the same
        // holds for # and ?.
        for (; pos < length && isSecondGroupMark (at (pos)); ++pos)
        {
            switch (at (pos))
            {
                case ',': note.lengthScale = 0.0f; break;
                case '!': note.lengthScale = 0.5f; break;
                case '\'': note.lengthScale = 0.1f; break;
                case 'm': note.velocityScale = 0.75f; break;
                case 's': note.hold = true; break;
                case '#': note.condition = NoteCondition::chordStart; break;
                case '?': note.condition = NoteCondition::lastBeat; break;
                default: break;
            }
        }
    }

    // Options in parentheses; returns true when an unclosed "(" ends the token.
    bool readOptions()
    {
        while (at (pos) == '(')
        {
            // The search is bounded by the token, which has no closing zero of its own. Since
            // tokens are cut at every space, an option containing a space looks unclosed here.
            const void* found = std::memchr (token + pos + 1, ')', length - pos - 1);
            if (found == nullptr)
                return true;

            const size_t close = (size_t) (static_cast<const char*> (found) - token);
            const char* option = token + pos + 1;
            const size_t optionLength = close - pos - 1;
            static constexpr char volumeKey[] = "volume=";
            constexpr size_t volumeKeyLength = sizeof (volumeKey) - 1;

            if (optionLength >= volumeKeyLength && std::memcmp (option, volumeKey, volumeKeyLength) == 0)
            {
                const std::string number (option + volumeKeyLength, optionLength - volumeKeyLength);
                // The volume belongs to the step, not the note, so a later option in the same
                // token replaces it. A negative number counts as no volume when the steps are
                // combined.
                step.volume = (float) juce::CharacterFunctions::getDoubleValue (juce::CharPointer_UTF8 (number.c_str()));
            }

            pos = close + 1;
        }
        return false;
    }

    // Decides what one written note becomes: nothing, one entry or two. A tone below 0 without x,
    // star or # adds no note, so the token 0(volume=0.5) is a silent step that still sets a
    // volume.
    void store (PatternNote note, char toneChar, bool star)
    {
        if (toneChar == 'x' || star)
        {
            note.chordUp = true;
            // The whole chord is already being played by this note, so # adds nothing and the note
            // sounds every time.
            if (note.condition == NoteCondition::chordStart)
                note.condition = NoteCondition::always;
            step.notes.push_back (note);
        }
        else if (note.condition == NoteCondition::chordStart)
        {
            // Written 0 has no tone of its own; with # it becomes the chord itself, sounded where
            // the chord begins.
            if (note.tone == -1)
            {
                note.tone = 0;
                note.chordUp = true;
                step.notes.push_back (note);
            }
            else
            {
                // A "#" on a single tone also sounds the whole chord where the chord begins.
                PatternNote chordAtStart;
                chordAtStart.tone = 0;
                chordAtStart.chordUp = true;
                chordAtStart.condition = NoteCondition::chordStart;
                // Holding is the one mark passed on; the extra chord ignores the note's octave,
                // delay and length.
                chordAtStart.hold = note.hold;
                step.notes.push_back (chordAtStart);

                // With f the tone gives way to the chord at its start: 1fs# stores a held chord
                // for the chord start and a held fifth for the other times. Without f both sound
                // together at the start.
                note.condition = note.fifth ? NoteCondition::notChordStart : NoteCondition::always;
                if (note.tone >= 0)
                    step.notes.push_back (note);
            }
        }
        else if (note.tone >= 0)
        {
            step.notes.push_back (note);
        }
    }
};

PatternStep readToken (const char* token, size_t length)
{
    return TokenReader (token, length).read();
}

} // namespace

Pattern parsePattern (const PatternSpec& spec, const char* meter)
{
    const MeterGrid grid = meterGrid (meter != nullptr ? meter : "");
    const char* kind = spec.kind != nullptr ? spec.kind : "";

    const char* text = spec.text != nullptr ? spec.text : "";
    int stepsInBar = grid.defaultStepsInBar;
    bool once = false;

    for (const auto& named : namedKinds)
    {
        if (std::strcmp (kind, named.kind) != 0)
            continue;

        // A matching kind overrides the caller's text, even when its own text is empty.
        text = named.text;
        switch (named.rule)
        {
            case StepsInBar::fixed: stepsInBar = named.fixedSteps; break;
            case StepsInBar::defaultGrid: stepsInBar = grid.defaultStepsInBar; break;
            case StepsInBar::beats: stepsInBar = grid.beatsInBar; break;
            case StepsInBar::twiceBeats: stepsInBar = 2 * grid.beatsInBar; break;
        }
        once = std::strcmp (kind, "once") == 0;
        break;
    }

    Pattern pattern;
    pattern.once = once;
    pattern.fromTop = spec.fromTop;
    pattern.swung = -1;
    pattern.sustainMode = SustainMode::asStyle;
    // Bars and step count from the spec take precedence over the kind's rule: 2 bars of 4/4 in 16
    // steps give 8 / 16 = 0.5 quarters. Multiplying by the bar length first keeps the division in
    // floating point.
    pattern.stepLength = (spec.bars > 0 && spec.stepCount > 0)
        ? grid.barLength * spec.bars / spec.stepCount
        : grid.barLength / stepsInBar;

    // Tokens: split at single spaces only; empty tokens make no step.
    const size_t textLength = std::strlen (text);
    for (size_t start = 0; start < textLength;)
    {
        size_t end = start;
        while (end < textLength && text[end] != ' ')
            ++end;

        // Doubled spaces are passed over, so a rest has to be written as a dot.
        if (end > start)
            pattern.steps.push_back (readToken (text + start, end - start));

        start = end + 1;
    }

    const size_t n = pattern.steps.size();

    // Voices
    if (spec.voices != 0)
        pattern.voices = spec.voices;
    else if (once)
        pattern.voices = 0;
    else if (n == 0)
        pattern.voices = 3;
    else
    {
        bool anyChordUp = false;
        int highestTone = -1;
        for (const auto& step : pattern.steps)
            for (const auto& note : step.notes)
            {
                anyChordUp = anyChordUp || note.chordUp;
                highestTone = std::max (highestTone, (int) note.tone);
            }
        // Tones count from 0, hence the 1 added: 1 2 3 1 2 4 has highest tone 3 and gets 4 voices,
        // while 1 2 gets the minimum of 3. One chord note anywhere sets 4, whatever the highest
        // tone.
        pattern.voices = anyChordUp ? 4 : std::max (3, highestTone + 1);
    }

    // Distance to the next sounding step, so the players never search
    pattern.holdSteps.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        // The search wraps round the pattern's end: in 1 . . 2 the first step gets 3 and the last
        // gets 1. If no other step sounds, the distance stays at the full pattern length.
        int32_t distance = (int32_t) n;
        for (size_t d = 1; d < n; ++d)
            if (!pattern.steps[(i + d) % n].notes.empty())
            {
                distance = (int32_t) d;
                break;
            }
        pattern.holdSteps[i] = distance;
    }

    // Per-step volumes, each step without its own value carrying the one before
    const bool anyVolume = std::any_of (pattern.steps.begin(), pattern.steps.end(),
                                        [] (const PatternStep& s)
                                        { return s.volume >= 0.0f; });
    // Without a single volume in the text the list stays empty; otherwise it has one entry per
    // step.
    if (anyVolume)
    {
        pattern.volumes.reserve (n);
        // Steps before the first written volume play at 1; nothing wraps back from the end. With
        // just the second of three steps set to 0.5, the list is 1, 0.5, 0.5.
        float previous = 1.0f;
        for (const auto& step : pattern.steps)
        {
            const float v = step.volume >= 0.0f ? step.volume : previous;
            pattern.volumes.push_back (v);
            previous = v;
        }
    }

    return pattern;
}

} // namespace theory
