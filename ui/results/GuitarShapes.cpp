/*
 * Finds playable fingerings for a chord on guitar and ukulele. Chords whose intervals match a
 * known quality are looked up in shape tables first; the rest are searched by sliding a window of
 * up to four frets along the neck, trying combinations of chord tones in it and keeping the
 * cheapest that a hand can hold. The guitar's variants put the standard shape first and add others
 * by position, and chosenShape picks from that list by the stored choice. Results go into static
 * maps that have no lock, so calls must stay on one thread; entries are not removed, so returned
 * references stay valid.
 */
#include "ui/results/GuitarShapes.h"

#include "processor/TonvexProcessor.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>

namespace guitar
{
namespace
{
// It has to differ from -1 and -2, which are real offsets below the root fret in the movable rows.
constexpr int muted = -99; // a muted string in the movable table

// A row applies when both the root's pitch class and the quality's suffix match. Each string has
// one character, so frets go up to 9.
struct OpenShape
{
    int root;
    const char* suffix;
    const char* frets; // string 0 first, x = muted
};

// The shapes every guitarist learns first, played in the lowest position.
constexpr std::array<OpenShape, 32> openGuitarShapes { {
    { 0, "", "x32010" },
    { 9, "", "x02220" },
    { 7, "", "320003" },
    { 4, "", "022100" },
    { 2, "", "xx0232" },
    { 9, "m", "x02210" },
    { 4, "m", "022000" },
    { 2, "m", "xx0231" },
    { 0, "7", "x32310" },
    { 9, "7", "x02020" },
    { 7, "7", "320001" },
    { 7, "maj7", "320002" },
    { 9, "sus4", "x02230" },
    { 2, "sus4", "xx0233" },
    { 0, "6", "x32210" },
    { 4, "m9", "020002" },
    { 4, "7", "020100" },
    { 2, "7", "xx0212" },
    { 11, "7", "x21202" },
    { 9, "m7", "x02010" },
    { 4, "m7", "020000" },
    { 2, "m7", "xx0211" },
    { 0, "maj7", "x32000" },
    { 5, "maj7", "xx3210" },
    { 9, "maj7", "x02120" },
    { 2, "maj7", "xx0222" },
    { 4, "maj7", "021100" },
    { 9, "sus2", "x02200" },
    { 2, "sus2", "xx0230" },
    { 4, "sus4", "022200" },
    { 9, "6", "x02222" },
    { 0, "maj9", "x3243x" },
} };

// Offsets may be negative, so the root fret is not always the lowest fret of the shape.
struct MovableShape
{
    const char* suffix;
    int rootString; // 0 the low E string, 1 the A string
    std::array<int, 6> relative; // frets above the root fret; `muted` for a string not played
};

// Barre and partial shapes that slide along the neck, tried in this order.
constexpr std::array<MovableShape, 26> movableGuitarShapes { {
    { "", 0, { 0, 2, 2, 1, 0, 0 } },
    { "", 1, { muted, 0, 2, 2, 2, 0 } },
    { "m", 0, { 0, 2, 2, 0, 0, 0 } },
    { "m", 1, { muted, 0, 2, 2, 1, 0 } },
    { "7", 0, { 0, 2, 0, 1, 0, 0 } },
    { "7", 1, { muted, 0, 2, 0, 2, 0 } },
    { "m7", 0, { 0, 2, 0, 0, 0, 0 } },
    { "m7", 1, { muted, 0, 2, 0, 1, 0 } },
    { "maj7", 1, { muted, 0, 2, 1, 2, 0 } },
    { "maj7", 0, { 0, muted, 1, 1, 0, muted } },
    { "m7b5", 1, { muted, 0, 1, 0, 1, muted } },
    { "m7b5", 0, { 0, muted, 0, 0, -1, muted } },
    { "dim", 1, { muted, 0, 1, 2, 1, muted } },
    { "dim7", 1, { muted, 0, 1, -1, 1, muted } },
    { "sus2", 1, { muted, 0, 2, 2, 0, 0 } },
    { "sus4", 1, { muted, 0, 2, 2, 3, 0 } },
    { "sus4", 0, { 0, 2, 2, 2, 0, 0 } },
    { "7sus4", 1, { muted, 0, 2, 0, 3, 0 } },
    { "6", 1, { muted, 0, 2, 2, 2, 2 } },
    { "6/9", 1, { muted, 0, -1, -1, 0, 0 } },
    { "9", 1, { muted, 0, -1, 0, 0, 0 } },
    { "m9", 1, { muted, 0, -2, 0, 0, muted } },
    { "maj9", 1, { muted, 0, -1, 1, 0, muted } },
    { "7b9", 1, { muted, 0, -1, 0, -1, muted } },
    { "mMaj7", 1, { muted, 0, 2, 1, 1, 0 } },
    { "aug", 1, { muted, 0, -1, -2, -2, muted } },
} };

struct UkuleleShape
{
    int root;
    const char* suffix;
    const char* frets; // strings G C E A
};

constexpr std::array<UkuleleShape, 33> openUkuleleShapes { {
    { 0, "", "0003" },
    { 0, "m", "0333" },
    { 0, "maj7", "0002" },
    { 0, "7", "0001" },
    { 0, "m7", "3333" },
    { 2, "", "2220" },
    { 2, "m", "2210" },
    { 2, "maj7", "2224" },
    { 2, "7", "2223" },
    { 2, "m7", "2213" },
    { 4, "", "1402" },
    { 4, "m", "0432" },
    { 4, "7", "1202" },
    { 4, "m7", "0202" },
    { 5, "", "2010" },
    { 5, "m", "1013" },
    { 5, "maj7", "2413" },
    { 5, "7", "2313" },
    { 7, "", "0232" },
    { 7, "m", "0231" },
    { 7, "maj7", "0222" },
    { 7, "7", "0212" },
    { 7, "m7", "0211" },
    { 9, "", "2100" },
    { 9, "m", "2000" },
    { 9, "maj7", "1100" },
    { 9, "7", "0100" },
    { 9, "m7", "0000" },
    { 10, "", "3211" },
    { 11, "", "4322" },
    { 11, "m", "4222" },
    { 11, "7", "2322" },
    { 11, "m7", "2222" },
} };

// A quality of -1, meaning no match, is turned away before it can index the table.
bool hasSuffix (int quality, const char* suffix) noexcept
{
    return quality >= 0 && std::strcmp (theory::chordQualityTable[(size_t) quality].suffix, suffix) == 0;
}

// Reading x32010 gives -1, 3, 2, 0, 1, 0. A four-character ukulele text ends early and leaves the
// last two entries at -1.
std::array<int32_t, 6> parseFrets (const char* text) noexcept
{
    std::array<int32_t, 6> frets { -1, -1, -1, -1, -1, -1 };
    for (size_t s = 0; s < 6 && text[s] != 0; ++s)
        frets[s] = text[s] == 'x' ? -1 : text[s] - '0';
    return frets;
}

int intervalOf (const theory::Chord& chord, int k) noexcept { return chord.intervals[(size_t) k]; }

// Wraps into one octave: root 9 with an interval of 4 gives pitch class 1.
int toneOf (const theory::Chord& chord, int k) noexcept { return theory::pitchClass (chord.root + intervalOf (chord, k)); }

int chordCount (const theory::Chord& chord) noexcept { return std::clamp ((int) chord.count, 0, theory::maxChordTones); }

/** Which tones a shape may and must hold: shared by the guitar searches and the ukulele's. */
struct ToneRules
{
    int root = 0;
    int count = 0;
    int bass = -1; // the chord's own bass, -1 when none
    int wantedBass = 0;
    unsigned allowed = 0; // bit per pitch class
    // t1 to t4 are the pitch classes of the chord's second to fifth tones, and tlast is the last
    // tone of a chord with six or more. Since sounds() takes -1 as satisfied, setting a tone to -1
    // lifts the demand for it.
    int t1 = -1, t2 = -1, t3 = -1, t4 = -1, tlast = -1; // -1 when not defined or not required
};

// The eleventh chord on a major third: the third clashes with the eleventh, so guitarists leave it out.
bool dropsThird (const theory::Chord& chord) noexcept
{
    // The count is tested first, so the sixth interval is read only from a chord that has one.
    return chordCount (chord) >= 6 && intervalOf (chord, 1) == 4 && intervalOf (chord, 5) == 17;
}

// The tones a shape may hold and the ones it must, before any bass: the eleventh chord on a major
// third leaves its third out.
ToneRules chordToneRules (const theory::Chord& chord) noexcept
{
    ToneRules rules;
    rules.count = chordCount (chord);
    rules.root = theory::pitchClass (chord.root);
    // C major sets bits 0, 4 and 7, giving 145. The searches test a fret by the single bit of its
    // pitch class.
    for (int k = 0; k < rules.count; ++k)
        rules.allowed |= 1u << toneOf (chord, k);
    if (rules.count > 1)
        rules.t1 = toneOf (chord, 1);
    if (rules.count > 2)
        rules.t2 = toneOf (chord, 2);
    if (rules.count > 3)
        rules.t3 = toneOf (chord, 3);
    if (rules.count > 4)
        rules.t4 = toneOf (chord, 4);
    // The top tone of a large chord is required, while other tones may have to give way on so few
    // strings.
    if (rules.count >= 6)
        rules.tlast = toneOf (chord, rules.count - 1);
    if (dropsThird (chord))
    {
        // Both steps are needed: clearing the bit keeps the third off the strings, and the -1
        // keeps the tone test from demanding it. The bit goes first because the shift needs the
        // old value of t1.
        rules.allowed &= ~(1u << rules.t1);
        rules.t1 = -1;
    }
    return rules;
}

// Adds the lowest note to the tone rules. A chord with its own bass wants that note on the lowest
// sounding string, and any other chord wants its root there.
ToneRules guitarRules (const theory::Chord& chord) noexcept
{
    auto rules = chordToneRules (chord);
    rules.bass = chord.bass < 0 ? -1 : theory::pitchClass (chord.bass);
    rules.wantedBass = rules.bass >= 0 ? rules.bass : rules.root;
    // The bass is added after the third is dropped, so an eleventh chord over its third still finds
    // its bass note.
    if (rules.bass >= 0)
        rules.allowed |= 1u << rules.bass;
    return rules;
}

// The test for a negative tone comes first, since shifting by a negative amount is undefined.
bool sounds (unsigned pcs, int tone) noexcept { return tone < 0 || (pcs & (1u << tone)) != 0; }

/** What the guitar searches measure of one combination. */
struct Measures
{
    // t and h are the lowest and highest sounding strings, and gaps counts the muted strings
    // between them.
    int sounding = 0, t = -1, h = -1, gaps = 0;
    // L and H are the lowest and highest fretted frets; open strings do not count towards them or
    // the span.
    int fretted = 0, L = 0, H = 0, span = 0;
    // N is the number of strings held at fret L, with f and l the first and last of them.
    int N = 0, f = -1, l = -1, fingers = 0, open = 0;
    bool barre = false;
    unsigned pcs = 0;
    int bassPc = -1; // pitch class of string t
};

// For x32010 this gives five sounding strings, t 1, h 5, no gaps, two open strings, L 1, H 3, span
// 2 and three fingers. With nothing fretted, L, H and the span stay 0 and there is no barre.
Measures measure (const std::array<int32_t, 6>& frets) noexcept
{
    Measures m;
    int lo = 99;
    for (int s = 0; s < 6; ++s)
    {
        const int fret = frets[(size_t) s];
        if (fret < 0)
            continue;
        ++m.sounding;
        if (m.t < 0)
        {
            m.t = s;
            m.bassPc = theory::pitchClass (guitarTuning[(size_t) s] + fret);
        }
        m.h = s;
        m.pcs |= 1u << theory::pitchClass (guitarTuning[(size_t) s] + fret);
        if (fret == 0)
            ++m.open;
        else
        {
            ++m.fretted;
            lo = std::min (lo, fret);
            m.H = std::max (m.H, fret);
        }
    }
    for (int s = m.t + 1; s < m.h; ++s)
        if (frets[(size_t) s] < 0)
            ++m.gaps;
    if (m.fretted > 0)
    {
        m.L = lo;
        m.span = m.H - m.L;
        for (int s = 0; s < 6; ++s)
            if (frets[(size_t) s] == m.L)
            {
                ++m.N;
                if (m.f < 0)
                    m.f = s;
                m.l = s;
            }
        // Two or more strings at the lowest fret count as a barre unless an open or muted string
        // lies between them. Higher frets in between do no harm, as other fingers press them.
        if (m.N >= 2)
        {
            m.barre = true;
            for (int s = m.f; s <= m.l; ++s)
                if (frets[(size_t) s] == 0 || (s > m.f && s < m.l && frets[(size_t) s] < 0))
                    m.barre = false;
        }
    }
    // The barre finger counts once however many strings it holds. 133211 has six fretted strings,
    // three of them at fret 1, so it needs 6 - 2 = 4 fingers.
    m.fingers = m.fretted - (m.barre ? m.N - 1 : 0);
    return m;
}

/** The candidate frets of each string in one window, in the order the searches walk them. */
struct Window
{
    // Six places suffice: muted, open and up to four frets. Entries at or beyond a string's size
    // are not candidates.
    std::array<std::array<int32_t, 6>, 6> choices {};
    std::array<int, 6> sizes {};
};

// Offers each string the frets from lo to lo + 3 that sound an allowed tone; lo 0 means frets 1 to
// 3. The order is part of the result, because the searches keep the first of several combinations
// with equal cost.
Window guitarWindow (const ToneRules& rules, int lo, bool offerOpen) noexcept
{
    Window w;
    for (size_t s = 0; s < 6; ++s)
    {
        int n = 0;
        // Muting is offered on every string, so no string can run out of choices.
        w.choices[s][(size_t) n++] = -1;
        if (offerOpen && (rules.allowed & (1u << theory::pitchClass (guitarTuning[s]))) != 0)
            w.choices[s][(size_t) n++] = 0;
        for (int fret = std::max (lo, 1); fret <= lo + 3; ++fret)
            if ((rules.allowed & (1u << theory::pitchClass (guitarTuning[s] + fret))) != 0)
                w.choices[s][(size_t) n++] = fret;
        w.sizes[s] = n;
    }
    return w;
}

/** Calls visit with every combination of one candidate per string, string 0 varying slowest. A
    prefix that `viable` turns down (given the frets so far and the last string set) is not walked
    further: it only skips combinations that the full tests would reject, so the result is the same. */
template <size_t Strings, typename Choices, typename Viable, typename Visit>
void forEachCombination (const Choices& choices, const std::array<int, Strings>& sizes, std::array<int32_t, 6>& frets, size_t s,
                         Viable&& viable, Visit&& visit)
{
    // The frets array is shared by all levels of the recursion and holds the full combination only
    // during this call, so a visitor that wants to keep it must copy it.
    if (s == Strings)
    {
        visit();
        return;
    }
    for (int i = 0; i < sizes[s]; ++i)
    {
        frets[s] = choices[s][(size_t) i];
        if (viable (s))
            forEachCombination<Strings> (choices, sizes, frets, s + 1, viable, visit);
    }
}

/** Whether a combination that starts with the frets of strings 0..last can still pass the tests that
    a prefix already decides: the bass on one of the lowest strings with the wanted pitch class, at
    most one muted string inside, a span of four frets and no high fret beside an open string. */
bool prefixViable (const std::array<int32_t, 6>& frets, size_t last, int highestBassString, int wantedBass, int openHighFret) noexcept
{
    int t = -1, lastSounding = -1, gaps = 0, lo = 99, hi = 0;
    bool anyOpen = false;
    for (int s = 0; s <= (int) last; ++s)
    {
        const int fret = frets[(size_t) s];
        if (fret < 0)
        {
            if (t >= 0)
                ++gaps;
            continue;
        }
        if (t < 0)
            t = s;
        lastSounding = s;
        if (fret == 0)
            anyOpen = true;
        else
        {
            lo = std::min (lo, fret);
            hi = std::max (hi, fret);
        }
    }
    // While nothing sounds, the prefix can be saved only if a string allowed to carry the bass is
    // still to come. With a limit of 2, two muted strings pass and three fail.
    if (t < 0)
        return (int) last < highestBassString;
    // The bass is fixed by the first sounding string, so a wrong one cannot be mended by later
    // strings.
    if (t > highestBassString || theory::pitchClass (guitarTuning[(size_t) t] + frets[(size_t) t]) != wantedBass)
        return false;
    // Muted strings after the last sounding one are not (yet) inside the shape.
    gaps -= (int) last - lastSounding;
    // With no fretted string lo is still 99, so the span is tested only once hi is above 0.
    if (gaps > 1 || (hi > 0 && hi - lo > 3))
        return false;
    return !(anyOpen && hi >= openHighFret);
}

// The root may be left out only when the chord names its own bass. The third tone t2 and the fifth
// tone t4 are not required here; leaving them out can only raise the cost.
bool passesToneRules (const ToneRules& rules, const Measures& m) noexcept
{
    if (rules.bass < 0 && !sounds (m.pcs, rules.root))
        return false;
    return sounds (m.pcs, rules.t1) && sounds (m.pcs, rules.t3) && sounds (m.pcs, rules.tlast);
}

// Slides the window from the nut to fret 10 and keeps the cheapest combination of all. Windows
// overlap, so a shape can turn up more than once; the strict comparison of costs then keeps the
// first find.
GuitarShape searchStandardShape (const theory::Chord& chord)
{
    const auto rules = guitarRules (chord);
    float bestCost = 1.0e9f;
    std::array<int32_t, 6> bestFrets {};
    Measures bestMeasures;
    bool found = false;

    for (int lo = 0; lo <= 10; ++lo)
    {
        const auto window = guitarWindow (rules, lo, lo < 3);
        std::array<int32_t, 6> frets {};
        // The limits 2 and 4 must agree with the tests on m.t and m.H below. Stricter limits here
        // would lose shapes that those tests accept.
        const auto viable = [&] (size_t last)
        { return prefixViable (frets, last, 2, rules.wantedBass, 4); };
        forEachCombination<6> (window.choices, window.sizes, frets, 0, viable, [&]
                               {
            const auto m = measure (frets);
            // Asks for at least three strings, the wanted bass on one of the lowest three, no more
            // than one muted string inside, and a grip of four fingers over four frets.
            if (m.sounding < 3 || m.t > 2 || m.bassPc != rules.wantedBass || m.gaps > 1 || m.fingers > 4 || m.span > 3)
                return;
            if (m.H >= 4 && m.open > 0)
                return;
            if (! passesToneRules (rules, m))
                return;

            // Each term prices something that makes a shape thin or awkward, and open strings earn
            // some of it back. x32010 costs 0.8 for its muted low string, 0.35 for position, 0.5
            // for span and 0.45 for fingers, less 0.7 for two open strings: 1.4 in all.
            float cost = 2.5f * (float) m.gaps;
            cost += 0.8f * (float) m.t;
            cost += 0.9f * (float) (5 - m.h);
            cost += 0.35f * (float) m.L;
            cost += 0.25f * (float) m.span;
            cost += 0.15f * (float) m.fingers;
            cost -= 0.35f * (float) m.open;
            if (! sounds (m.pcs, rules.t2))
                cost += 0.6f;
            // A missing fifth tone is costly in a five-tone chord, where it is the top tone, and
            // cheap in a larger one, whose last tone is required anyway. Chords with fewer tones
            // pay nothing, as t4 is -1.
            if (! sounds (m.pcs, rules.t4))
                cost += rules.count >= 6 ? 0.5f : 2.0f;
            if (m.barre)
                cost += 0.8f;
            if (cost < bestCost)
            {
                bestCost = cost;
                bestFrets = frets;
                bestMeasures = m;
                found = true;
            } });
    }

    if (!found)
        return emptyShape();
    GuitarShape shape;
    shape.frets = bestFrets;
    shape.valid = true;
    shape.stringCount = 6;
    // A shape that reaches fret 5 or higher is drawn from its lowest fretted fret; a lower one is
    // drawn from the nut.
    shape.baseFret = bestMeasures.fretted > 0 && bestMeasures.H >= 5 ? bestMeasures.L : 1;
    shape.barreFret = bestMeasures.barre ? bestMeasures.L : 0;
    // The two ends are filled in even without a barre; barreFret is then 0.
    shape.barreFrom = bestMeasures.f;
    shape.barreTo = bestMeasures.l;
    return shape;
}

// Tries the open table, then the movable rows, then the search. A bass equal to the root counts as
// no bass; any other bass skips the tables, whose rows are chosen by root and quality alone.
GuitarShape tableOrSearch (const theory::Chord& chord)
{
    if (chordCount (chord) == 0)
        return emptyShape();
    const int quality = matchQuality (chord);
    const int root = theory::pitchClass (chord.root);
    if (quality >= 0 && (chord.bass < 0 || theory::pitchClass (chord.bass) == root))
    {
        for (const auto& open : openGuitarShapes)
            if (open.root == root && hasSuffix (quality, open.suffix))
                return finishShape (parseFrets (open.frets));

        // The row that puts the root on the lowest fret wins, and the earlier row wins a tie. F
        // sharp major lies at fret 2 on the low E string and at fret 9 on the A string, so it
        // becomes 244322.
        int bestRootFret = 99;
        const MovableShape* best = nullptr;
        for (const auto& row : movableGuitarShapes)
        {
            if (!hasSuffix (quality, row.suffix))
                continue;
            // Counts the frets from the open string, pitch class 4 or 9, up to the root.
            int r = theory::pitchClass (root - (row.rootString == 0 ? 4 : 9));
            int w = 0;
            for (int rel : row.relative)
                if (rel != muted)
                    w = std::min (w, rel);
            // w is the lowest offset, or 0. If it would put a string at the nut or below, the
            // shape moves up an octave: an m9 with root 11 has r = 2 and w = -2, so r becomes 14.
            // That lies beyond fret 12, so the row is passed over.
            if (r + w <= 0)
                r += 12;
            if (r >= 1 && r <= 12 && r < bestRootFret)
            {
                bestRootFret = r;
                best = &row;
            }
        }
        if (best != nullptr)
        {
            std::array<int32_t, 6> frets {};
            for (size_t s = 0; s < 6; ++s)
                frets[s] = best->relative[s] == muted ? -1 : best->relative[s] + bestRootFret;
            return finishShape (frets);
        }
    }
    return searchStandardShape (chord);
}

// Builds the key from sounding content: C major without a bass gives 0:-1,0,4,7. Roots an octave
// apart share an entry. The ukulele leaves the bass out because its shapes ignore it.
std::string cacheKey (const theory::Chord& chord, bool withBass)
{
    std::string key = std::to_string (theory::pitchClass (chord.root));
    if (withBass)
        key += ":" + std::to_string (chord.bass < 0 ? -1 : theory::pitchClass (chord.bass));
    for (int k = 0; k < chordCount (chord); ++k)
    {
        key += ",";
        key += std::to_string (intervalOf (chord, k));
    }
    return key;
}

// Carries the two values the list is ordered by, the lowest fretted fret and then the cost.
struct Candidate
{
    GuitarShape shape;
    float cost = 0.0f;
    int lowest = 0;
};

// Open and muted strings are ignored; 0 means that nothing is fretted.
int lowestFret (const std::array<int32_t, 6>& frets) noexcept
{
    int lowest = 0;
    for (int fret : frets)
        if (fret > 0 && (lowest == 0 || fret < lowest))
            lowest = fret;
    return lowest;
}

// Collects up to two shapes per window, one with a wide barre and one without, so the list offers
// different places on the neck and not just the cheapest grips. It calls find for the standard
// shape, so find must not in turn depend on the variants.
std::vector<GuitarShape> searchVariants (const theory::Chord& chord)
{
    std::vector<GuitarShape> list;
    if (chordCount (chord) == 0)
        return list;

    auto rules = guitarRules (chord);
    rules.t4 = -1;
    std::vector<Candidate> candidates;

    for (int i = 0; i <= 12; ++i)
    {
        const auto window = guitarWindow (rules, i, i <= 2);
        float plainCost = 1.0e9f, wideCost = 1.0e9f;
        std::array<int32_t, 6> plainFrets {}, wideFrets {};
        bool plainFound = false, wideFound = false;
        std::array<int32_t, 6> frets {};
        // The looser limits 3 and 5 match this search's own tests on m.t and m.H.
        const auto viable = [&] (size_t last)
        { return prefixViable (frets, last, 3, rules.wantedBass, 5); };
        forEachCombination<6> (window.choices, window.sizes, frets, 0, viable, [&]
                               {
            const auto m = measure (frets);
            if (m.sounding < 3 || m.t > 3 || m.bassPc != rules.wantedBass || m.gaps > 1)
                return;
            // From window 1 on, the lowest fretted string must sit at the window's first fret, so
            // that a shape belongs to one position. Window 0 is exempt and may repeat a shape from
            // a later window; the comparison of frets below removes it.
            if (m.fretted > 0 && i >= 1 && m.L != i)
                return;
            if (m.fingers > 4 || m.span > 3 || (m.H >= 5 && m.open > 0))
                return;
            if (! passesToneRules (rules, m))
                return;

            // Position has no price here, unlike in the standard search, because combinations
            // compete only within their own window.
            float cost = 2.5f * (float) m.gaps;
            cost += 0.5f * (float) m.t;
            cost += 0.6f * (float) (5 - m.h);
            cost += 0.25f * (float) m.span;
            cost += 0.15f * (float) m.fingers;
            cost -= 0.3f * (float) m.open;
            if (! sounds (m.pcs, rules.t2))
                cost += 0.6f;
            if (m.sounding < 4)
                cost += 0.8f;

            // Wide means that the barre reaches across three or more strings. Two neighbouring
            // strings at the same fret count as a plain shape.
            const bool wide = m.barre && m.l - m.f >= 2;
            if (wide && cost < wideCost)
            {
                wideCost = cost;
                wideFrets = frets;
                wideFound = true;
            }
            else if (! wide && cost < plainCost)
            {
                plainCost = cost;
                plainFrets = frets;
                plainFound = true;
            } });
        if (plainFound)
        {
            auto shape = finishShape (plainFrets);
            // finishShape judges a barre from frets alone and may mark one where measure found
            // none, such as across a muted string, so the mark is taken off again.
            shape.barreFret = 0;
            candidates.push_back ({ shape, plainCost, lowestFret (plainFrets) });
        }
        if (wideFound)
            candidates.push_back ({ finishShape (wideFrets), wideCost, lowestFret (wideFrets) });
    }

    // The standard shape goes first because index 0 is the choice used when none is stored.
    const auto& standard = find (chord);
    if (standard.valid)
        list.push_back (standard);
    // Orders by position along the neck and uses the cost only between shapes with the same lowest
    // fret.
    std::stable_sort (candidates.begin(), candidates.end(), [] (const Candidate& a, const Candidate& b)
                      { return a.lowest != b.lowest ? a.lowest < b.lowest : a.cost < b.cost; });
    for (const auto& candidate : candidates)
    {
        if (list.size() >= 10)
            break;
        // The list is not sorted by cost alone, so a cheaper candidate may follow and the loop has
        // to go on.
        if (candidate.cost > 6.0f)
            continue;
        // Shapes are compared by frets only, so the standard shape is not listed twice even if its
        // barre marks differ.
        const bool known = std::any_of (list.begin(), list.end(), [&] (const GuitarShape& s)
                                        { return s.frets == candidate.shape.frets; });
        if (!known)
            list.push_back (candidate.shape);
    }
    return list;
}

//==============================================================================
// Ukulele

GuitarShape finishUkulele (const std::array<int32_t, 4>& strings) noexcept
{
    GuitarShape shape = emptyShape (4);
    // With every string open L stays 99, which no string matches, so no barre is found.
    int L = 99, H = 0;
    for (int fret : strings)
        if (fret > 0)
        {
            L = std::min (L, fret);
            H = std::max (H, fret);
        }
    shape.baseFret = H >= 5 ? L : 1;
    int count = 0, f = -1, l = -1;
    for (int s = 0; s < 4; ++s)
        if (strings[(size_t) s] == L)
        {
            ++count;
            if (f < 0)
                f = s;
            l = s;
        }
    // A barre is marked when it spans at least three strings and none between its ends lies below
    // it. 2220 gets one at fret 2 from string 0 to string 2; the open string outside it does not
    // matter, whereas finishShape allows no open string at all.
    if (count >= 2 && l - f >= 2)
    {
        bool held = true;
        for (int s = f; s <= l; ++s)
            held = held && strings[(size_t) s] >= L;
        if (held)
        {
            shape.barreFret = L;
            shape.barreFrom = f;
            shape.barreTo = l;
        }
    }
    for (size_t s = 0; s < 4; ++s)
        shape.frets[s] = strings[s];
    shape.valid = true;
    return shape;
}

/** Which tones a ukulele shape may and must hold: the guitar's rules without a bass, and the ninth
    of a five-tone chord only. */
ToneRules ukuleleRules (const theory::Chord& chord) noexcept
{
    auto rules = chordToneRules (chord);
    if (rules.count != 5)
        rules.t4 = -1;
    return rules;
}

/** The candidate frets of each ukulele string in one window; not playable when a string has none. */
struct UkuleleWindow
{
    // Holds the open string and up to four frets. Muting is not among the choices, so every
    // ukulele shape sounds all four strings.
    std::array<std::array<int32_t, 5>, 4> choices {};
    std::array<int, 4> sizes {};
    bool playable = true;
};

UkuleleWindow ukuleleWindow (const ToneRules& rules, int window) noexcept
{
    UkuleleWindow w;
    for (size_t s = 0; s < 4; ++s)
    {
        int n = 0;
        if (window <= 1 && (rules.allowed & (1u << theory::pitchClass (ukuleleTuning[s]))) != 0)
            w.choices[s][(size_t) n++] = 0;
        for (int fret = std::max (window, 1); fret <= window + 3; ++fret)
            if ((rules.allowed & (1u << theory::pitchClass (ukuleleTuning[s] + fret))) != 0)
                w.choices[s][(size_t) n++] = fret;
        // One string without a candidate rules out the whole window. The sizes are then
        // incomplete, so callers must check playable before walking the choices.
        if (n == 0)
        {
            w.playable = false;
            return w;
        }
        w.sizes[s] = n;
    }
    return w;
}

/** What the ukulele's search measures of one combination of four frets. */
struct UkuleleMeasures
{
    unsigned pcs = 0;
    int fretted = 0, open = 0, L = 99, H = 0, span = 0;
    int C = 0; // strings at the lowest fret
    bool handBarre = false; // the finger at the lowest fret can lie across from its first string to its last
    int fingers = 0;
};

// Reads the first four entries only; the array has six because the combination walker is shared
// with the guitar.
UkuleleMeasures measureUkulele (const std::array<int32_t, 6>& frets) noexcept
{
    UkuleleMeasures m;
    for (size_t s = 0; s < 4; ++s)
    {
        const int fret = frets[s];
        m.pcs |= 1u << theory::pitchClass (ukuleleTuning[s] + fret);
        if (fret == 0)
            ++m.open;
        else
        {
            ++m.fretted;
            m.L = std::min (m.L, fret);
            m.H = std::max (m.H, fret);
        }
    }
    // Clears the starting value of 99, so that a shape of open strings has span 0 and pays nothing
    // for position.
    if (m.fretted == 0)
        m.L = 0;
    m.span = m.H - m.L;
    int f = -1, l = -1;
    if (m.fretted > 0)
        for (int s = 0; s < 4; ++s)
            if (frets[(size_t) s] == m.L)
            {
                ++m.C;
                if (f < 0)
                    f = s;
                l = s;
            }
    // Neighbouring strings count here, since this decides how many fingers are needed and not what
    // is drawn. 0232 holds strings 1 and 3 at fret 2 with a higher fret between them, so its three
    // fretted strings take two fingers.
    m.handBarre = m.C >= 2;
    for (int s = f; m.handBarre && s <= l; ++s)
        m.handBarre = frets[(size_t) s] >= m.L;
    m.fingers = m.fretted - (m.handBarre ? m.C - 1 : 0);
    return m;
}

/** The cost of a ukulele combination in a window, or none when the hand cannot hold it or it leaves
    out a tone it must sound. */
std::optional<float> ukuleleCost (const UkuleleMeasures& m, const ToneRules& rules, int window) noexcept
{
    if (m.fretted > 0 && m.span > 3)
        return std::nullopt;
    if (m.open > 0 && m.H > 4)
        return std::nullopt;
    // Ties a fretted shape to the window that starts at its lowest fret, so later windows do not
    // judge it again.
    if (window >= 1 && m.fretted > 0 && m.L != window)
        return std::nullopt;
    if (!sounds (m.pcs, rules.t1) || !sounds (m.pcs, rules.t3) || !sounds (m.pcs, rules.tlast))
        return std::nullopt;
    const bool rootSounds = sounds (m.pcs, rules.root);
    // Four strings cannot hold five tones, so a five-tone chord may drop its root as long as its
    // fifth tone sounds. Other chords must sound the root.
    if (rules.count == 5 ? (!rootSounds && !sounds (m.pcs, rules.t4)) : !rootSounds)
        return std::nullopt;

    // Low, compact shapes with few fingers and many open strings are cheapest. 0003 costs 1.05 for
    // position and 0.2 for one finger, less 0.9 for three open strings: 0.35.
    float cost = 0.35f * (float) m.L;
    cost += 0.3f * (float) m.span;
    cost += 0.2f * (float) m.fingers;
    cost -= 0.3f * (float) m.open;
    if (!sounds (m.pcs, rules.t2))
        cost += 0.4f;
    if (!rootSounds)
        cost += 1.0f;
    if (!sounds (m.pcs, rules.t4))
        cost += 1.5f;
    if (m.handBarre && m.C >= 3)
        cost += 0.3f;
    return cost;
}

} // namespace

//==============================================================================

GuitarShape emptyShape (int32_t stringCount) noexcept
{
    GuitarShape shape;
    shape.stringCount = stringCount;
    return shape;
}

// The count and every interval must match in order, and the first matching row wins. A result of
// -1 keeps the chord out of the shape tables.
int matchQuality (const theory::Chord& chord) noexcept
{
    const int count = chordCount (chord);
    for (size_t q = 0; q < theory::chordQualityTable.size(); ++q)
    {
        const auto& row = theory::chordQualityTable[q];
        if (row.count != count)
            continue;
        bool same = true;
        for (int k = 0; k < count && same; ++k)
            same = row.intervals[(size_t) k] == intervalOf (chord, k);
        if (same)
            return (int) q;
    }
    return -1;
}

// Stored fingering choices are looked up by this text, so a change to its format would lose the
// link to them.
juce::String shapeCacheKey (const theory::Chord& chord) { return juce::String (cacheKey (chord, true)); }

// Adds the drawing data to bare frets. 244322 is drawn from the nut, since its highest fret is 4,
// with a barre at fret 2 across all six strings.
GuitarShape finishShape (const std::array<int32_t, 6>& frets) noexcept
{
    GuitarShape shape;
    shape.frets = frets;
    int L = 99, H = 0;
    bool anyOpen = false;
    for (int fret : frets)
    {
        if (fret > 0)
        {
            L = std::min (L, fret);
            H = std::max (H, fret);
        }
        anyOpen = anyOpen || fret == 0;
    }
    shape.baseFret = H >= 5 ? L : 1;
    int count = 0, f = -1, l = -1;
    for (int s = 0; s < 6; ++s)
        if (frets[(size_t) s] == L)
        {
            ++count;
            if (f < 0)
                f = s;
            l = s;
        }
    // A barre is marked only when its ends are at least two strings apart and no string of the
    // shape is open.
    if (count >= 2 && l - f >= 2 && !anyOpen)
    {
        shape.barreFret = L;
        shape.barreFrom = f;
        shape.barreTo = l;
    }
    shape.valid = true;
    shape.stringCount = 6;
    return shape;
}

// A chord without a playable shape is cached as an empty one, so the costly search is not repeated
// for it.
const GuitarShape& find (const theory::Chord& chord)
{
    static std::map<std::string, GuitarShape> cache;
    const auto key = cacheKey (chord, true);
    if (const auto it = cache.find (key); it != cache.end())
        return it->second;
    return cache.emplace (key, tableOrSearch (chord)).first->second;
}

// Keeps its lists apart from the cache in find, though both use the same key. An empty list is
// cached as well.
const std::vector<GuitarShape>& variants (const theory::Chord& chord)
{
    static std::map<std::string, std::vector<GuitarShape>> cache;
    const auto key = cacheKey (chord, true);
    if (const auto it = cache.find (key); it != cache.end())
        return it->second;
    auto list = searchVariants (chord);
    return cache.emplace (key, std::move (list)).first->second;
}

// Searches one window and replaces the result only when it beats the cost passed in. The caller
// carries both across windows and must start with a high cost; on a tie the earlier window keeps
// its shape.
void searchUkulele (const theory::Chord& chord, int window, float& bestCost, GuitarShape& best)
{
    if (chordCount (chord) == 0)
        return;
    const auto rules = ukuleleRules (chord);
    const auto candidates = ukuleleWindow (rules, window);
    if (!candidates.playable)
        return;

    std::array<int32_t, 6> frets { -1, -1, -1, -1, -1, -1 };
    // Nothing is pruned here, as four strings with up to five choices make at most 625
    // combinations.
    forEachCombination<4> (
        candidates.choices, candidates.sizes, frets, 0, [] (size_t)
        { return true; },
        [&]
        {
        const auto cost = ukuleleCost (measureUkulele (frets), rules, window);
        if (cost && *cost < bestCost)
        {
            bestCost = *cost;
            best = finishUkulele ({ frets[0], frets[1], frets[2], frets[3] });
        } });
}

const GuitarShape& findUkulele (const theory::Chord& chord)
{
    static std::map<std::string, GuitarShape> cache;
    const auto key = cacheKey (chord, false);
    if (const auto it = cache.find (key); it != cache.end())
        return it->second;

    // Stays as the answer when the chord has no tones or no window holds a playable shape.
    auto result = emptyShape (4);
    bool fromTable = false;
    if (chordCount (chord) > 0)
    {
        const int quality = matchQuality (chord);
        const int root = theory::pitchClass (chord.root);
        for (const auto& cell : openUkuleleShapes)
            if (cell.root == root && hasSuffix (quality, cell.suffix))
            {
                const auto frets = parseFrets (cell.frets);
                result = finishUkulele ({ frets[0], frets[1], frets[2], frets[3] });
                fromTable = true;
                break;
            }
    }
    // The search runs only for chords the table does not list, so a table shape wins even if a
    // search would find a cheaper one.
    if (!fromTable)
    {
        float bestCost = 1.0e9f;
        for (int window = 0; window <= 10; ++window)
            searchUkulele (chord, window, bestCost, result);
    }
    return cache.emplace (key, result).first->second;
}

// Returns 0, the first variant, when no choice is stored for the chord. The lock covers the lookup
// and the copy of the number.
int chosenGuitarVariant (const TonvexProcessor& processor, const juce::String& chordName)
{
    const juce::ScopedLock sl (processor.guitarShapesLock);
    const auto it = processor.guitarShapes.find (chordName);
    return it != processor.guitarShapes.end() ? it->second : 0;
}

const GuitarShape& chosenShape (const TonvexProcessor& processor, const theory::Chord& chord)
{
    const auto& list = variants (chord);
    // There is no entry to index in an empty list, and find still supplies a reference to return,
    // here to its empty shape.
    if (list.empty())
        return find (chord);
    const int chosen = chosenGuitarVariant (processor, shapeCacheKey (chord));
    // A stored number may exceed the length of the list, in which case the last variant is used.
    return list[(size_t) std::clamp (chosen, 0, (int) list.size() - 1)];
}

// Writes one mark per string, from string 0 up. Frets above 9 get brackets so their digits are not
// read as two strings: -1, 10, 12, 12, 12, 10 becomes x(10)(12)(12)(12)(10).
std::string fretText (const GuitarShape& shape)
{
    std::string text;
    for (int s = 0; s < std::clamp ((int) shape.stringCount, 0, 6); ++s)
    {
        const int fret = shape.frets[(size_t) s];
        if (fret < 0)
            text += "x";
        else if (fret <= 9)
            text += std::to_string (fret);
        else
            text += "(" + std::to_string (fret) + ")";
    }
    return text;
}

} // namespace guitar
