/*
 * Holds the built-in grooves as text patterns and picks the one to play for a choice, a style name
 * and a meter. Two tables are built once, on first use: the hand-written grooves, and a plain
 * groove generated for each row of the time signature table. A request becomes an index into the
 * first table, either from a number or by searching the style name for key words, and is kept only
 * if that groove fits the meter. Otherwise a waltz, the 6/8 or a generated groove takes its place.
 * Callers get references into these static tables.
 */
#include "core/DrumStyles.h"

#include "core/Theory.h"

#include <cmath>
#include <cstring>

namespace theory
{

namespace
{

const char* const popRock = "Поп и рок";
const char* const electronic = "Электроника";
const char* const hipHop = "Хип-хоп и R&B";
const char* const funkLatin = "Фанк, латина, регги";
const char* const jazzWaltz = "Джаз и 3/4";

// A row's position is its number: choices count from 1 through this list, so 1 is "Поп" and 28 is
// "IDM", and inserting or reordering rows changes what existing numbers select. Row 0 is also the
// fallback for unknown names. A pattern has one character per step, and 32 characters in a 16-step
// style run over two bars. The two numbers in a lane bound the complexity it plays at: in "Рок"
// the closed hat stops at 0.6, exactly where the ride starts.
std::vector<DrumStyle> buildDrumStyles()
{
    // clang-format off
    return {
        { "Поп", popRock, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.......x......." },
            { drumKick,       0.45f, 2.0f, "..........x....." },
            { drumSnare,      0.0f,  2.0f, "....X.......X..." },
            { drumSnare,      0.55f, 2.0f, ".......g......g." },
            { drumClosedHat,  0.0f,  2.0f, "X.x.X.x.X.x.X.x." },
            { drumOpenHat,    0.7f,  2.0f, "..............o." },
            { drumTambourine, 0.8f,  2.0f, "....x.......x..." } } },
        { "Поп: плотный", popRock, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X..x..x.x..x...." },
            { drumSnare,      0.0f,  2.0f, "....X.......X..." },
            { drumClap,       0.5f,  2.0f, "....x.......x..." },
            { drumClosedHat,  0.0f,  2.0f, "xgxgxgxgxgxgxgxg" },
            { drumOpenHat,    0.6f,  2.0f, "......o.......o." } } },
        { "Рок", popRock, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.......x.x....." },
            { drumKick,       0.5f,  2.0f, "......x........." },
            { drumSnare,      0.0f,  2.0f, "....X.......X..." },
            { drumSnare,      0.7f,  2.0f, "...............g" },
            { drumClosedHat,  0.0f,  0.6f, "x.x.x.x.x.x.x.x." },
            { drumRide,       0.6f,  2.0f, "x.x.x.x.x.x.x.x." } } },
        { "Баллада", popRock, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.......x......." },
            { drumKick,       0.55f, 2.0f, "..........o....." },
            { drumRim,        0.0f,  0.5f, "....x.......x..." },
            { drumSnare,      0.5f,  2.0f, "....x.......x..." },
            { drumClosedHat,  0.0f,  2.0f, "o.o.o.o.o.o.o.o." },
            { drumPedalHat,   0.7f,  2.0f, "....o.......o..." } } },
        { "Халф-тайм", popRock, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.........x....." },
            { drumSnare,      0.0f,  2.0f, "........X......." },
            { drumClosedHat,  0.0f,  0.5f, "x.x.x.x.x.x.x.x." },
            { drumClosedHat,  0.5f,  2.0f, "xgxgxgxgxgxgxgxg" },
            { drumKick,       0.6f,  2.0f, "...............o" } } },
        { "Хаус", electronic, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X...X...X...X..." },
            { drumClap,       0.0f,  2.0f, "....x.......x..." },
            { drumOpenHat,    0.0f,  2.0f, "..x...x...x...x." },
            { drumClosedHat,  0.35f, 2.0f, "g...g...g...g..." },
            { drumShaker,     0.6f,  2.0f, "gogogogogogogogo" },
            { drumTambourine, 0.8f,  2.0f, "....x.......x..." } } },
        { "Диско", electronic, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X...X...X...X..." },
            { drumSnare,      0.0f,  2.0f, "....X.......X..." },
            { drumOpenHat,    0.0f,  2.0f, "..x...x...x...x." },
            { drumClosedHat,  0.0f,  2.0f, "x...x...x...x..." },
            { drumClosedHat,  0.55f, 2.0f, ".g.g.g.g.g.g.g.g" },
            { drumClap,       0.7f,  2.0f, "....x.......x..." } } },
        { "Техно", electronic, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X...X...X...X..." },
            { drumOpenHat,    0.0f,  2.0f, "..x...x...x...x." },
            { drumClap,       0.3f,  2.0f, "....x.......x..." },
            { drumClosedHat,  0.5f,  2.0f, "gggggggggggggggg" },
            { drumRim,        0.65f, 2.0f, "...x..x....x..x." } } },
        { "Брейкбит", electronic, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.x.......xx......x.......x....." },
            { drumSnare,      0.0f,  2.0f, "....X..g.g..X..g.g..X..g.g..X..." },
            { drumClosedHat,  0.0f,  2.0f, "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x." },
            { drumOpenHat,    0.6f,  2.0f, "..............o................." } } },
        { "Boom bap", hipHop, 4.0, 16, true, {
            { drumKick,       0.0f,  2.0f, "X.....x...x....." },
            { drumKick,       0.5f,  2.0f, ".........x......" },
            { drumSnare,      0.0f,  2.0f, "....X.......X..." },
            { drumSnare,      0.5f,  2.0f, "..........g....g" },
            { drumClosedHat,  0.0f,  2.0f, "x.x.x.x.x.x.x.x." },
            { drumOpenHat,    0.75f, 2.0f, "..............o." } } },
        { "Лоу-фай", hipHop, 4.0, 16, true, {
            { drumKick,       0.0f,  2.0f, "X......x..x.....X.........x..x.." },
            { drumKick,       0.6f,  2.0f, "...............................o" },
            { drumSnare,      0.0f,  2.0f, "....X.......X.......X.......X..." },
            { drumSnare,      0.5f,  2.0f, "..............................g." },
            { drumClosedHat,  0.0f,  2.0f, "x.o.x.o.x.o.x.o.x.o.x.o.x.o.x.og" },
            { drumClosedHat,  0.45f, 2.0f, "...g.......g.......g...g........" },
            { drumOpenHat,    0.7f,  2.0f, "..........................o....." },
            { drumRim,        0.55f, 2.0f, "..........g...........g........." } } },
        { "Трэп", hipHop, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.....x...x....." },
            { drumKick,       0.5f,  2.0f, "..............x." },
            { drumSnare,      0.0f,  2.0f, "........X......." },
            { drumClap,       0.4f,  2.0f, "........x......." },
            { drumClosedHat,  0.0f,  0.5f, "XxxxXxxxXxxxXxxx" },
            { drumClosedHat,  0.5f,  2.0f, "XxxxXxxxXxxxXrtx" },
            { drumOpenHat,    0.7f,  2.0f, "......o........." } } },
        { "R&B / нео-соул", hipHop, 4.0, 16, true, {
            { drumKick,       0.0f,  2.0f, "X......x..x....." },
            { drumKick,       0.6f,  2.0f, ".............x.." },
            { drumSnare,      0.0f,  2.0f, "....X.......X..." },
            { drumClap,       0.5f,  2.0f, "....x.......x..." },
            { drumClosedHat,  0.0f,  2.0f, "x.xgx.xgx.xgx.xg" },
            { drumRim,        0.7f,  2.0f, ".......g........" } } },
        { "Фанк", funkLatin, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.x.......x..x.." },
            { drumSnare,      0.0f,  2.0f, "....X.......X..." },
            { drumSnare,      0.45f, 2.0f, ".......g.g.....g" },
            { drumClosedHat,  0.0f,  2.0f, "xgxgxgxgxgxgxgxg" },
            { drumOpenHat,    0.6f,  2.0f, "......o........." } } },
        { "Босса-нова", funkLatin, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X..xX..xX..xX..xX..xX..xX..xX..x" },
            { drumRim,        0.0f,  2.0f, "x..x..x...x..x....x..x...x..x..." },
            { drumClosedHat,  0.0f,  2.0f, "o.o.o.o.o.o.o.o.o.o.o.o.o.o.o.o." },
            { drumShaker,     0.5f,  2.0f, "gogogogogogogogogogogogogogogogo" } } },
        { "Самба", funkLatin, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "x..xx..xx..xx..x" },
            { drumRim,        0.4f,  2.0f, "gxggxgxggxgxggxg" },
            { drumShaker,     0.0f,  2.0f, "xoxoxoxoxoxoxoxo" },
            { drumTambourine, 0.6f,  2.0f, "..x...x...x...x." },
            { drumConga,      0.75f, 2.0f, "...x..x....x..x." } } },
        { "Реггетон", funkLatin, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X...X...X...X..." },
            { drumSnare,      0.0f,  2.0f, "...X..x....X..x." },
            { drumClosedHat,  0.4f,  2.0f, "x.x.x.x.x.x.x.x." },
            { drumShaker,     0.7f,  2.0f, "gogogogogogogogo" } } },
        { "Регги (one drop)", funkLatin, 4.0, 16, true, {
            { drumKick,       0.0f,  2.0f, "........X......." },
            { drumRim,        0.0f,  2.0f, "........x......." },
            { drumClosedHat,  0.0f,  2.0f, "x.x.x.x.x.x.x.x." },
            { drumOpenHat,    0.5f,  2.0f, "......o.......o." } } },
        { "Шаффл / блюз", funkLatin, 4.0, 12, false, {
            { drumKick,       0.0f,  2.0f, "x.....x....." },
            { drumSnare,      0.0f,  2.0f, "...X.....X.." },
            { drumSnare,      0.6f,  2.0f, "........g..g" },
            { drumClosedHat,  0.0f,  2.0f, "x.xx.xx.xx.x" } } },
        { "Кантри", funkLatin, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.......X......." },
            { drumSnare,      0.0f,  2.0f, "gxgxXxgxgxgxXxgx" },
            { drumClosedHat,  0.5f,  2.0f, "x.x.x.x.x.x.x.x." } } },
        { "Джаз-свинг", jazzWaltz, 4.0, 12, false, {
            { drumRide,       0.0f,  2.0f, "x..x.xx..x.x" },
            { drumPedalHat,   0.0f,  2.0f, "...x.....x.." },
            { drumKick,       0.4f,  2.0f, "g..g..g..g.." },
            { drumSnare,      0.6f,  2.0f, ".....g.....g" } } },
        { "Вальс", jazzWaltz, 3.0, 12, false, {
            { drumKick,       0.0f,  2.0f, "X..........." },
            { drumSnare,      0.0f,  2.0f, "....x...x..." },
            { drumClosedHat,  0.0f,  2.0f, "x...x...x..." },
            { drumClosedHat,  0.5f,  2.0f, "..g...g...g." } } },
        { "Джаз-вальс", jazzWaltz, 3.0, 9, false, {
            { drumRide,       0.0f,  2.0f, "x..x.xx.." },
            { drumPedalHat,   0.0f,  2.0f, "...x..x.." },
            { drumKick,       0.4f,  2.0f, "g........" } } },
        { "6/8", jazzWaltz, 3.0, 12, false, {
            { drumKick,       0.0f,  2.0f, "X..........." },
            { drumKick,       0.4f,  2.0f, "......x....." },
            { drumSnare,      0.0f,  2.0f, "......X....." },
            { drumClosedHat,  0.0f,  2.0f, "x.x.x.x.x.x." },
            { drumSnare,      0.65f, 2.0f, "..........g." } } },
        { "Baile funk", electronic, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.........x....." },
            { drumLowTom,     0.0f,  2.0f, "..........X....." },
            { drumClap,       0.0f,  2.0f, "...X..X.....X..." },
            { drumSnare,      0.0f,  2.0f, "...o..o.....o..." },
            { drumConga,      0.35f, 2.0f, "........g.....g." },
            { drumShaker,     0.7f,  2.0f, "g.g.g.g.g.g.g.g." } } },
        { "2-step garage", electronic, 4.0, 16, true, {
            { drumKick,       0.0f,  2.0f, "X.........x....." },
            { drumKick,       0.4f,  2.0f, ".......x........" },
            { drumSnare,      0.0f,  2.0f, "....X.......X..." },
            { drumRim,        0.35f, 2.0f, "..g.......g...g." },
            { drumClosedHat,  0.0f,  2.0f, "x.x.x.x.x.x.x.x." },
            { drumOpenHat,    0.5f,  2.0f, "..o...o...o...o." },
            { drumShaker,     0.7f,  2.0f, "gogogogogogogogo" } } },
        { "Дабстеп", electronic, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.........x....." },
            { drumKick,       0.6f,  2.0f, "..............x." },
            { drumSnare,      0.0f,  2.0f, "........X......." },
            { drumClap,       0.3f,  2.0f, "........x......." },
            { drumClosedHat,  0.0f,  0.5f, "x.x.x.x.x.x.x.x." },
            { drumClosedHat,  0.5f,  2.0f, "x.x.x.xtx.x.x.rx" } } },
        { "IDM", electronic, 4.0, 16, false, {
            { drumKick,       0.0f,  2.0f, "X.....x...x..x..X..x......x.x..." },
            { drumSnare,      0.0f,  2.0f, "....X..g..g.X..g....X..g.g..X..." },
            { drumSnare,      0.4f,  2.0f, ".........r....t.......r.....t.rr" },
            { drumClosedHat,  0.0f,  0.45f, "x.x.x.x.x.x.x.x.x.x.x.x.x.x.x.x." },
            { drumClosedHat,  0.45f, 2.0f, "xxtxxxrxxtxxxxrxxtxxrxxxtxxrxxtr" },
            { drumRim,        0.5f,  2.0f, "..g...g.g...g.....g.g...g...g.g." },
            { drumHighTom,    0.75f, 2.0f, "..............rr..........r....." } } },
    };
    // clang-format on
}

// Puts a kick or snare on each beat, with a hat on the beat and a softer one halfway to the next.
// A bar of 4 with a beat of 1 gives 16 steps: kick "X.......x.......", snare "....x.......x...",
// hat "x.o.x.o.x.o.x.o.". The beat length must not be zero, as it divides the bar.
std::unique_ptr<MeterGroove> buildMeterGroove (double barBeats, double beatLength)
{
    // Allocated on the heap because the lanes will point into the groove's own strings; moving a
    // short string can move its characters and would leave those pointers behind.
    auto groove = std::make_unique<MeterGroove>();
    groove->barBeats = barBeats;
    groove->beatLength = beatLength;

    const bool compound = std::abs (beatLength - 1.5) < 1e-6;
    int beats = (int) std::round (barBeats / beatLength);
    // Anything under two beats counts as one, which also guarantees enough steps for the writes at
    // index 0 and `half` below.
    if (beats < 2)
        beats = 1;

    // Six steps to a beat of 1.5 and four to a beat of 1 both make a step of 0.25 quarter notes.
    const int stepsPerBeat = compound ? 6 : 4;
    const int steps = beats * stepsPerBeat;
    const int half = stepsPerBeat / 2;

    groove->kick.assign ((size_t) steps, '.');
    groove->snare.assign ((size_t) steps, '.');
    groove->hat.assign ((size_t) steps, '.');

    groove->kick[0] = 'X';
    groove->hat[0] = 'x';
    groove->hat[(size_t) half] = 'o';

    for (int i = 1; i < beats; ++i)
    {
        const auto s = (size_t) (i * stepsPerBeat);
        groove->hat[s] = 'x';
        groove->hat[s + (size_t) half] = 'o';

        // Four beats get their second kick on the third beat, and five on the fourth, leaving the
        // snare on the second, third and fifth. In other meters the kick has only the downbeat and
        // the snare takes the rest.
        if ((i == 2 && beats == 4) || (i == 3 && beats == 5))
            groove->kick[s] = 'x';
        else
            groove->snare[s] = 'x';
    }

    auto& style = groove->style;
    style.name = "meter";
    style.group = "";
    style.barBeats = barBeats;
    style.steps = steps;
    style.swing = false;
    // The pointers are taken only now that the strings are complete. Changing a string after this
    // could move its buffer and leave the lane dangling.
    style.lanes = {
        { drumKick, 0.0f, 2.0f, groove->kick.c_str() },
        { drumSnare, 0.0f, 2.0f, groove->snare.c_str() },
        { drumClosedHat, 0.0f, 2.0f, groove->hat.c_str() },
    };
    return groove;
}

// Grooves keep the order of timeSignatureTable, so the front one belongs to its first row. When
// the vector grows it moves the owning pointers and not the grooves, so the lanes' pointers stay
// valid.
std::vector<std::unique_ptr<MeterGroove>> buildMeterTable()
{
    std::vector<std::unique_ptr<MeterGroove>> table;
    for (const auto& row : timeSignatureTable)
        table.push_back (buildMeterGroove (row.barLength, row.beatLength));
    return table;
}

// Case counts, and the part may sit inside a longer word: "Dance" is found in "Dancehall". Neither
// argument may be null.
bool contains (const char* text, const char* part) noexcept
{
    return std::strstr (text, part) != nullptr;
}

// Compares bytes, so a Cyrillic name matches only when both sides use the same encoding.
bool sameText (const char* a, const char* b) noexcept
{
    return std::strcmp (a, b) == 0;
}

// A beat of 1.5 quarter notes is the dotted quarter that 6/8 is counted in.
bool isCompound (double beatLength) noexcept
{
    return std::abs (beatLength - 1.5) < 1e-6;
}

} // namespace

// The local static is built by the first call while other threads wait for it, and is const from
// then on, so references and indices into it stay valid.
const std::vector<DrumStyle>& drumStyles()
{
    static const std::vector<DrumStyle> styles = buildDrumStyles();
    return styles;
}

// Kept apart from the named styles, so that the generated grooves take no part in lookups by name
// or number.
const std::vector<std::unique_ptr<MeterGroove>>& meterTable()
{
    static const std::vector<std::unique_ptr<MeterGroove>> table = buildMeterTable();
    return table;
}

// Calling this early moves the building and its allocations out of the first lookup. Repeated
// calls find the tables ready and do nothing more.
void initDrumTables()
{
    drumStyles();
    meterTable();
}

// A null or unknown name gives 0, the same result as a match on the first row, so a caller cannot
// tell a miss from "Поп".
int drumStyleByName (const char* name) noexcept
{
    if (name == nullptr)
        return 0;

    const auto& styles = drumStyles();
    for (size_t i = 0; i < styles.size(); ++i)
        if (sameText (styles[i].name, name))
            return (int) i;

    return 0;
}

// Outside bars of 3 the name alone decides, so the result may not fit the meter: "Rock" in a bar
// of 5 still gives "Рок". resolveDrumStyle makes that check.
int findDrumStyle (const char* styleName, double barBeats, double beatLength) noexcept
{
    const char* name = styleName != nullptr ? styleName : "";

    // 3/4 and 6/8 both last 3 quarter notes, so the beat length has to tell them apart.
    if (std::abs (barBeats - 3.0) < 1e-6)
    {
        if (isCompound (beatLength) || contains (name, "Flamenco") || contains (name, "Polyrhythm"))
            return drumStyleByName ("6/8");
        if (contains (name, "Jazz"))
            return drumStyleByName ("Джаз-вальс");
        return drumStyleByName ("Вальс");
    }

    struct Rule
    {
        // Slots a rule leaves out are null pointers, hence the null test in the search below.
        const char* words[4];
        const char* drumStyle;
    };

    // Order matters because the first match wins: "Reggaeton" contains "Reggae" and must stand
    // before it. Each style name on the right has to equal a name in the styles table byte for
    // byte, or the lookup silently falls back to row 0.
    static constexpr Rule rules[] = {
        { { "Lo-fi" }, "Лоу-фай" },
        { { "House", "Dance" }, "Хаус" },
        { { "Funk" }, "Фанк" },
        { { "Rock" }, "Рок" },
        { { "Bossa" }, "Босса-нова" },
        { { "Samba", "Salsa", "Cumbia", "Merengue" }, "Самба" },
        { { "Reggaeton" }, "Реггетон" },
        { { "Reggae" }, "Регги (one drop)" },
        { { "Swing" }, "Джаз-свинг" },
        { { "Country" }, "Кантри" },
        { { "Boogie", "Ragtime" }, "Шаффл / блюз" },
        { { "Melodic", "Once", "Tango" }, "Баллада" },
    };

    // Rules are the outer loop, so an earlier rule wins wherever its word stands in the name:
    // "Rock Funk" gives "Фанк".
    for (const auto& rule : rules)
        for (const char* word : rule.words)
            if (word != nullptr && contains (name, word))
                return drumStyleByName (rule.drumStyle);

    // A name with "Jazz" but no listed word also ends here, since "Jazz" is looked for only in
    // bars of 3.
    return drumStyleByName ("Поп");
}

// A choice of 1 or more is a row number; 0 or less asks for a match by name and meter. Even an
// explicit choice gives way when its groove does not fit, because a pattern of another bar length
// would overlap the next bar or leave a gap before it.
const DrumStyle& resolveDrumStyle (int choice, const char* styleName, double barBeats, double beatLength) noexcept
{
    const auto& styles = drumStyles();
    const bool compound = isCompound (beatLength);

    // With 28 rows the last index is 27, so a choice of 99 gives "IDM". The limit has to grow with
    // the list for added rows to be reachable by number.
    int index = choice >= 1 ? (choice - 1 < 27 ? choice - 1 : 27)
                            : findDrumStyle (styleName, barBeats, beatLength);
    if (index < 0)
        index = 0;

    const auto& candidate = styles[(size_t) index];
    // Bar length cannot separate 3/4 from 6/8, so the "6/8" groove is accepted only with a
    // compound beat, and others only without one. Choice 24 is "6/8": with a bar of 3 and a beat
    // of 1 it passes the first test, fails the second and yields to "Вальс".
    if (std::abs (candidate.barBeats - barBeats) <= 1e-6 && sameText (candidate.name, "6/8") == compound)
        return candidate;

    if (std::abs (barBeats - 3.0) < 1e-6)
        return styles[(size_t) drumStyleByName (compound ? "6/8" : "Вальс")];

    const auto& grooves = meterTable();
    // Both lengths must agree, since equal bars can be counted differently: a bar of 6 may hold
    // four beats of 1.5 or six of 1.
    for (const auto& groove : grooves)
        if (std::abs (groove->barBeats - barBeats) < 1e-6 && std::abs (groove->beatLength - beatLength) < 1e-6)
            return groove->style;

    // The last resort for a meter that is not in the table; it relies on timeSignatureTable having
    // at least one row.
    return grooves.front()->style;
}

} // namespace theory
