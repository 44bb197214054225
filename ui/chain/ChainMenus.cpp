/*
 * Builds the context menus of the chain editor as plain data and carries out the chosen id on a
 * progression. makeSlotMenuContext takes a snapshot of the chain with the keys around one slot;
 * slotMenu lists what can be done there, toPopupMenu turns the list into a JUCE menu, and
 * applySlotMenuChoice hands the id to one group of handlers after another until one claims it. A
 * selection of several slots has its own pair, groupMenu and applyGroupMenuChoice. Building and
 * applying share the id bases, so a change to how an id is composed has to be made on both sides.
 */
#include "ui/chain/ChainMenus.h"
#include "ui/palettes/ChordSourceView.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "ui/look/Skin.h"
#include "ui/palettes/ChordLabels.h"
#include "ui/chain/ModulationRoutes.h"
#include "ui/chain/ProgressionEdits.h"

#include <cmath>

namespace chords
{
namespace
{
using i18n::translate;

// Lengths are fractions of a bar, such as a third, that doubles hold inexactly, so they are
// compared with this margin instead of for equality.
constexpr double lengthTolerance = 1e-6;
// A key's id is keyChangeBase + 12 * mode + tonic. applyKeyChoice takes it apart with the same
// constant.
constexpr int keyItemsPerMode = 12;

MenuEntry item (int id, const juce::String& text, bool enabled = true, bool ticked = false)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::item;
    e.id = id;
    e.text = text;
    e.enabled = enabled;
    e.ticked = ticked;
    return e;
}

MenuEntry header (const juce::String& text)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::header;
    e.text = text;
    return e;
}

MenuEntry separator()
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::separator;
    return e;
}

MenuEntry submenu (const juce::String& text, std::vector<MenuEntry> children, bool enabled = true)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::submenu;
    e.text = text;
    e.enabled = enabled;
    e.children = std::move (children);
    return e;
}

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

int wrap12 (int value) noexcept { return theory::pitchClass (value); }

bool isChainSlot (const theory::Progression& chain, int i) noexcept { return i >= 0 && i < chain.count; }

// Items 1 and 2 always, 3 and 4 when a bar holds more than one beat, 5 and up with three or more.
int beatItemLimit (const Metre& metre) noexcept
{
    // This is two bars counted in beats, so 8 items in a metre of four beats.
    return 2 * metre.beatsPerBar;
}

// Ids are the row number on durationBase and the beat count on beatBase. A length that occurs both
// in the table and as a number of beats is ticked in both places. Without ticks, `ticksBars` is
// not looked at.
std::vector<MenuEntry> lengthItems (const Metre& metre, double ticksBars, bool withTicks)
{
    std::vector<MenuEntry> items;
    for (size_t row = 0; row < durationTable.size(); ++row)
        items.push_back (item (durationBase + (int) row, translate (durationTable[row].text), true,
                               withTicks && std::abs (ticksBars - durationTable[row].bars) < lengthTolerance));
    items.push_back (separator());
    for (int n = 1; n <= beatItemLimit (metre); ++n)
        items.push_back (item (beatBase + n, beatItemText (n), true,
                               withTicks && std::abs (ticksBars - (double) n / metre.beatsPerBar) < lengthTolerance));
    return items;
}

// The length a length item sets, or a negative value for an id that is no length item.
double lengthOfChoice (int id, const Metre& metre) noexcept
{
    if (id >= durationBase && id < durationBase + (int) durationTable.size())
        return durationTable[(size_t) (id - durationBase)].bars;
    // Beat counts start at 1, so beatBase itself is no length. With four beats a bar, beatBase + 3
    // gives 0.75 of a bar.
    if (id > beatBase && id < beatBase + 100)
        return (double) (id - beatBase) / metre.beatsPerBar;
    // Callers test for a result above zero, which is how other ids pass through them untouched.
    return -1.0;
}

// The position in this list is the kind number given to tonicise, so the order matters.
const char* const tonicisationLabels[] = { "Доминанта", "ii – V", "Уменьшённый вводный", "Цепочка доминант" };
} // namespace

//==============================================================================
juce::PopupMenu toPopupMenu (const MenuModel& model)
{
    // Submenus are converted by recursion, so the model may nest to any depth.
    juce::PopupMenu menu;
    for (const auto& e : model)
    {
        switch (e.kind)
        {
            case MenuEntry::Kind::item:
            {
                juce::PopupMenu::Item item (e.text);
                item.itemID = e.id;
                item.isEnabled = e.enabled;
                item.isTicked = e.ticked;
                item.shortcutKeyDescription = e.shortcut;
                // The item takes ownership of the drawable. Its fill is the skin's text colour at
                // the moment of conversion, so a menu has to be converted again to follow a change
                // of skin.
                if (!e.icon.isEmpty())
                {
                    auto picture = std::make_unique<juce::DrawablePath>();
                    picture->setPath (e.icon);
                    picture->setFill (look::SkinColours.text);
                    item.image = std::move (picture);
                }
                menu.addItem (std::move (item));
                break;
            }
            case MenuEntry::Kind::header: menu.addSectionHeader (e.text); break;
            case MenuEntry::Kind::separator: menu.addSeparator(); break;
            // The last argument gives the submenu's own row the id 0, so the row itself stands for
            // no choice.
            case MenuEntry::Kind::submenu: menu.addSubMenu (e.text, toPopupMenu (e.children), e.enabled, nullptr, e.ticked, 0); break;
        }
    }
    return menu;
}

// Searches depth first and compares ids of real items only, so the id field of a header, separator
// or submenu cannot match. The pointer refers into `model` and is valid only as long as that is
// neither changed nor destroyed.
const MenuEntry* findMenuItem (const MenuModel& model, int id) noexcept
{
    for (const auto& e : model)
    {
        if (e.kind == MenuEntry::Kind::item && e.id == id)
            return &e;
        if (e.kind == MenuEntry::Kind::submenu)
            if (const auto* found = findMenuItem (e.children, id))
                return found;
    }
    return nullptr;
}

// Unlike the search by id, this matches an entry of any kind, and a submenu's own title before its
// children. Where a text occurs twice, the first in menu order wins.
const MenuEntry* findMenuEntry (const MenuModel& model, const juce::String& text) noexcept
{
    for (const auto& e : model)
    {
        if (e.text == text)
            return &e;
        if (e.kind == MenuEntry::Kind::submenu)
            if (const auto* found = findMenuEntry (e.children, text))
                return found;
    }
    return nullptr;
}

//==============================================================================
Metre metreInEffect (int timeSig, int hostNumerator, int hostDenominator) noexcept
{
    Metre m;
    // The setting counts table rows from 1, and a number beyond the table takes the last row.
    // Below 1 the host's metre applies, and if the host gives no usable one the defaults of Metre
    // stay.
    if (timeSig >= 1)
    {
        const auto& row = theory::timeSignatureTable[(size_t) juce::jmin (timeSig, theory::numTimeSignatures) - 1];
        m.quartersPerBar = row.barLength;
        m.beatQuarters = row.beatLength;
    }
    else if (hostNumerator >= 1 && hostDenominator >= 1)
    {
        m.quartersPerBar = 4.0 * hostNumerator / hostDenominator;
        // Eighth metres divisible by three are counted in dotted quarters: 6/8 has 3 quarters and
        // beats of 1.5, so 2 beats. 7/8 has 3.5 quarters and beats of 0.5, so 7.
        m.beatQuarters = (hostDenominator == 8 && hostNumerator % 3 == 0) ? 1.5 : 4.0 / hostDenominator;
    }
    // std::round rounds halves away from zero.
    m.roundedBeats = (int) std::round (m.quartersPerBar / m.beatQuarters);
    // The length code divides by this number, so it must not be 0.
    m.beatsPerBar = juce::jmax (1, m.roundedBeats);
    return m;
}

// The order is that of Slot::type: callers index the list with the type number.
juce::StringArray chordTypeNames()
{
    juce::StringArray names;
    names.add (translate ("Трезвучие"));
    names.add ("Sus2"); // the two sus names read the same in every language
    names.add ("Sus4");
    names.add (translate ("Септаккорд"));
    names.add (translate ("Нонаккорд"));
    return names;
}

// Russian picks the noun form by the last digit, except for the teens: 1 and 21 take the first
// form, 2 to 4 and 22 the second, and 5, 11 and 12 to 14 the third.
const char* russianBarsWord (int n) noexcept
{
    const int last = n % 10, lastTwo = n % 100;
    if (last == 1 && lastTwo != 11)
        return " такт";
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return " такта";
    return " тактов";
}

// The same rule as for bars, with the forms of the word for a beat.
const char* russianBeatsWord (int n) noexcept
{
    const int last = n % 10, lastTwo = n % 100;
    if (last == 1 && lastTwo != 11)
        return " доля";
    if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        return " доли";
    return " долей";
}

juce::String lengthText (double bars, int beatsPerBar)
{
    const bool russian = i18n::currentLanguage() == 0;
    const double wholeBars = std::round (bars);
    if (std::abs (bars - wholeBars) < lengthTolerance)
    {
        const int n = (int) wholeBars;
        // Russian needs three noun forms, so it bypasses the translation, which is asked only for
        // a singular and a plural.
        if (russian)
            return juce::String (n) + utf8 (russianBarsWord (n));
        return juce::String (n) + translate (n == 1 ? " такт" : " тактов");
    }
    const double beats = bars * beatsPerBar;
    const double wholeBeats = std::round (beats);
    if (std::abs (beats - wholeBeats) < lengthTolerance)
    {
        const int n = (int) wholeBeats;
        if (russian)
            return juce::String (n) + utf8 (russianBeatsWord (n));
        return juce::String (n) + translate (n == 1 ? " доля" : " долей");
    }
    auto number = juce::String (beats, 2);
    // Zeros may be stripped only behind a decimal point; without this test a 10 would shrink to 1.
    // So "1.20" becomes "1.2".
    if (number.containsChar ('.'))
        number = number.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return number + (russian ? utf8 (" доли") : translate (" долей"));
}

juce::String beatItemText (int n)
{
    const char* word = n == 1 ? " доля" : (n <= 4 ? " доли" : " долей");
    return juce::String (n) + utf8 (word);
}

// Tells whether the scale really yields a sus chord on this degree: 2 and 7 semitones above the
// root for type 1, 5 and 7 for type 2. Other types fit everywhere. The mode is limited and the
// degree wrapped, so out-of-range arguments do not read past the tables.
bool susFits (int mode, int degree, int type) noexcept
{
    if (type != 1 && type != 2)
        return true;
    const auto& scale = theory::modeTable[(size_t) limitedMode (mode)].intervals;
    const int d = ((degree % 7) + 7) % 7;
    // Semitones from the degree up to the scale note `step` places above. Past the seventh note
    // the index wraps and an octave is added: on degree 4 of the major scale, step 3 gives k = 7,
    // so 0 + 12 - 7 = 5.
    auto interval = [&] (int step)
    {
        const int k = d + step;
        return scale[(size_t) (k % 7)] + 12 * (k / 7) - scale[(size_t) d];
    };
    const auto& steps = theory::chordTypeSteps[(size_t) type];
    const int second = interval (steps[1]), third = interval (steps[2]);
    return type == 1 ? (second == 2 && third == 7) : (second == 5 && third == 7);
}

// Chords of up to five notes count in full; larger ones lose notes by the rules below. Six notes
// with a major third and 17 at index 5 lose the fifth and the third, leaving 4. inversionItems
// offers one inversion per note counted here.
int voicedToneCount (const theory::Chord& chord) noexcept
{
    if (chord.count <= 5)
        return chord.count;
    int v = 0;
    for (int k = 0; k < chord.count; ++k)
    {
        if (k == 2)
            continue; // the fifth
        if (chord.count == 7 && chord.intervals[(size_t) k] == 17)
            continue; // the eleventh
        if (k == 1 && chord.intervals[1] == 4 && chord.count > 5 && chord.intervals[5] == 17)
            continue; // the major third under an eleventh
        ++v;
    }
    return v;
}

theory::Slot restOfLength (double bars) noexcept
{
    theory::Slot s;
    s.bars = bars;
    s.rest = true;
    return s;
}

// The length stays as well, so later slots keep their start. Setting the chord fields to fixed
// values makes rests of equal length and key change equal in sameChain, whatever chords they
// replaced.
void turnIntoRest (theory::Slot& slot) noexcept
{
    // The key change stays: taking it away would move every later chord, up to the next key change,
    // into another key.
    slot.degree = 0;
    slot.type = 0;
    slot.inversion = 0;
    slot.chromatic = false;
    slot.rootSemi = 0;
    slot.quality = 0;
    slot.bassSemi = -1;
    slot.rest = true;
}

// Compares the used slots field by field, lengths exactly and without the tolerance used
// elsewhere. A field added to Slot has to be added here too, or a change to it would go unnoticed.
bool sameChain (const theory::Progression& a, const theory::Progression& b) noexcept
{
    if (a.count != b.count)
        return false;
    for (int i = 0; i < a.count; ++i)
    {
        const auto &x = a.slots[(size_t) i], &y = b.slots[(size_t) i];
        if (x.degree != y.degree || x.type != y.type || x.inversion != y.inversion || x.bars != y.bars || x.chromatic != y.chromatic || x.rootSemi != y.rootSemi || x.quality != y.quality || x.bassSemi != y.bassSemi || x.rest != y.rest || x.keyTo != y.keyTo || x.keyMode != y.keyMode)
            return false;
    }
    return true;
}

//==============================================================================
SlotMenuContext makeSlotMenuContext (const theory::Progression& chain, int slot, int homeKey, int homeMode,
                                     const Metre& metre, bool voiceLead, bool canModulate)
{
    SlotMenuContext c;
    // The context holds its own copy of the chain, so later edits do not reach it. Its keys are
    // right only for the chain as it was when copied.
    c.chain = chain;
    c.slot = slot;
    c.homeKey = wrap12 (homeKey);
    c.homeMode = limitedMode (homeMode);
    c.key = keyInEffect (chain, slot, c.homeKey, c.homeMode);
    // The key that would hold without a change on this slot. Nothing comes before slot 0, so there
    // it is the home key.
    c.keyBefore = slot > 0 ? keyInEffect (chain, slot - 1, c.homeKey, c.homeMode)
                           : theory::KeyInEffect { c.homeKey, c.homeMode };
    c.metre = metre;
    c.voiceLead = voiceLead;
    c.canModulate = canModulate;
    return c;
}

namespace
{
// The types of a slot's chord: the quality rows for a chromatic chord, the five chord types with
// the chord each makes on a degree of the scale.
std::vector<MenuEntry> typeItems (const theory::Slot& slot, int T, int M)
{
    std::vector<MenuEntry> types;
    if (slot.chromatic)
    {
        // A chromatic root is stored in semitones above the key in effect, hence T + rootSemi.
        for (int j = 0; j < theory::numChordQualities; ++j)
            types.push_back (item (typeBase + j, theory::chordSymbol (qualityChord (T + slot.rootSemi, j), T, M), true, j == slot.quality));
        return types;
    }
    const auto names = chordTypeNames();
    for (int j = 0; j < theory::numChordTypes; ++j)
    {
        const auto scaleChord = theory::diatonicChord (T, M, slot.degree, j);
        // A sus type the scale cannot form on this degree is still listed, but disabled.
        types.push_back (item (typeBase + j, names[j] + "  (" + theory::chordSymbol (scaleChord, T, M) + ")", susFits (M, slot.degree, j),
                               j == slot.type));
    }
    return types;
}

std::vector<MenuEntry> degreeItems (const theory::Slot& slot, int T, int M)
{
    std::vector<MenuEntry> degrees;
    for (int k = 0; k < 7; ++k)
    {
        // Each degree is shown with the slot's present type, so the symbols preview what the
        // choice would produce.
        const auto degreeChord = theory::diatonicChord (T, M, k, slot.type);
        degrees.push_back (item (degreeBase + k, chordDisplayName (degreeChord, k) + "   " + theory::chordSymbol (degreeChord, T, M), true,
                                 k == slot.degree));
    }
    return degrees;
}

std::vector<MenuEntry> inversionItems (const theory::Slot& slot, const theory::Chord& chord, bool voiceLead)
{
    std::vector<MenuEntry> inversions;
    // Under voice leading this is only a note at the top: the inversions below it stay selectable.
    if (voiceLead)
        inversions.push_back (header (translate ("При плавном голосоведении — автоматически")));
    const int tones = voicedToneCount (chord);
    for (int n = 0; n < tones; ++n)
        inversions.push_back (item (inversionBase + n, n == 0 ? translate ("Основной вид") : juce::String (n) + translate ("-е обращение"), true,
                                    n == slot.inversion));
    return inversions;
}

std::vector<MenuEntry> bassItems (const theory::Slot& slot, int T, int M)
{
    std::vector<MenuEntry> basses;
    basses.push_back (item (bassBase, translate ("Как в аккорде"), true, slot.bassSemi < 0));
    // A pitch j semitones above the tonic gets bassBase + 1 + j, since bassBase itself stands for
    // no separate bass. applyChordChoice undoes this by subtracting one more than the base.
    for (int j = 0; j < 12; ++j)
        basses.push_back (item (bassBase + 1 + j, pitchNameInKey (T + j, T, M), true, slot.bassSemi == j));
    return basses;
}

// What the menu says about the slot's chord: its name, its type, degree, inversion, bass and
// length, and the way to a rest. A rest offers only its length.
void addChordPart (MenuModel& menu, const SlotMenuContext& c, const theory::Chord& chord)
{
    const auto& slot = c.chain.slots[(size_t) c.slot];
    const int T = c.key.key, M = c.key.mode;
    auto lengths = lengthItems (c.metre, slot.bars, true);
    lengths.insert (lengths.begin(), header (translate ("Или тяните аккорд за правый край")));

    if (slot.rest)
    {
        menu.push_back (header (translate ("Пауза")));
        menu.push_back (submenu (translate ("Длительность"), lengths));
        return;
    }
    menu.push_back (header (theory::chordSymbol (chord, T, M)));
    menu.push_back (submenu (translate ("Тип аккорда"), typeItems (slot, T, M)));
    // A chromatic chord is defined by its root and quality, so there is no degree to choose.
    if (!slot.chromatic)
        menu.push_back (submenu (translate ("Ступень"), degreeItems (slot, T, M)));
    menu.push_back (submenu (translate ("Обращение"), inversionItems (slot, chord, c.voiceLead)));
    menu.push_back (submenu (translate ("Бас (слэш-аккорд)"), bassItems (slot, T, M)));
    menu.push_back (submenu (translate ("Длительность"), lengths));
    menu.push_back (item (makeRestId, translate ("Заменить паузой (оставить пустое место)")));
}

// "Key from here": the usual targets seen from the key before the slot, the slot's own chord as a
// new tonic, every key by mode, and the removal of a key change the slot holds.
MenuEntry keyFromHereMenu (const SlotMenuContext& c, const theory::Chord& chord)
{
    const auto& slot = c.chain.slots[(size_t) c.slot];
    const int T = c.key.key, M = c.key.mode;
    const bool hasKeyChange = slot.keyTo >= 0;

    std::vector<MenuEntry> keys;
    keys.push_back (item (modulateId, translate ("Модулировать в… (варианты перехода, послушать)"), c.canModulate));
    keys.push_back (separator());
    keys.push_back (header (translate ("Аккорды звучат так же, меняется тональность после них")));

    auto addTarget = [&] (const char* label, int tonic, int mode)
    {
        const int t = wrap12 (tonic);
        // Disabled only when the slot itself holds this very change. A key merely inherited from
        // earlier slots can still be chosen and is then written here.
        const bool alreadyHere = hasKeyChange && t == T && mode == M;
        keys.push_back (item (keyChangeBase + keyItemsPerMode * mode + t, translate (label) + "  (" + keyDisplayName (t, mode) + ")", !alreadyHere));
    };
    // Seen from the key before the slot, the suggestions stay the same after one of them has been
    // applied here.
    for (const auto& target : usualKeyTargets (c.keyBefore.key, c.keyBefore.mode))
        addTarget (target.label, target.tonic, target.mode);
    // The second note decides: 3 semitones above the root offers a minor tonic (mode 1), 4 a major
    // one (mode 0). Chords with another second note, and rests, give no such target.
    if (!slot.rest && (chord.intervals[1] == 3 || chord.intervals[1] == 4))
    {
        const bool minorChord = chord.intervals[1] == 3;
        addTarget (minorChord ? "Сделать этот аккорд тоникой (минор)" : "Сделать этот аккорд тоникой (мажор)", chord.root, minorChord ? 1 : 0);
    }

    keys.push_back (separator());
    for (int m = 0; m < theory::numModes; ++m)
    {
        std::vector<MenuEntry> tonics;
        // The tick marks a change held by this slot, so an inherited key shows none.
        for (int t = 0; t < 12; ++t)
            tonics.push_back (item (keyChangeBase + keyItemsPerMode * m + t, keyDisplayName (t, m), true, hasKeyChange && t == T && m == M));
        keys.push_back (submenu (translate (theory::modeTable[(size_t) m].name), tonics));
    }
    if (hasKeyChange)
    {
        keys.push_back (separator());
        keys.push_back (item (removeKeyChangeId, translate ("Убрать смену тональности")));
    }

    auto title = translate ("Тональность отсюда");
    if (hasKeyChange)
        title += utf8 ("  → ") + keyDisplayName (T, M);
    return submenu (title, keys);
}

// "Tonicise this chord": each lead-in with the chords it would write, tried on a scratch copy.
MenuEntry tonicisationMenu (const SlotMenuContext& c, const theory::Chord& chord)
{
    std::vector<MenuEntry> tonicisations;
    tonicisations.push_back (header (translate ("Займут вторую половину предыдущего аккорда")));
    const auto target = theory::chordSymbol (chord, c.key.key, c.key.mode);
    for (int k = 0; k < 4; ++k)
    {
        // tonicise edits the chain it is given, so each kind starts from a fresh copy and the
        // context stays untouched.
        auto scratch = c.chain;
        const int P = tonicise (scratch, c.slot, c.homeKey, c.homeMode, k);
        // Kinds 0 and 2 list one written chord, kinds 1 and 3 two, by k % 2; the target follows. A
        // negative P means the kind does not work here: the item is disabled and names the target
        // alone.
        juce::StringArray list;
        if (P >= 0)
            for (int j = P; j <= P + (k % 2) && j < scratch.count; ++j)
            {
                // A written chord is spelt in the key in effect at its own place in the scratch
                // chain.
                const auto at = keyInEffect (scratch, j, c.homeKey, c.homeMode);
                list.add (theory::chordSymbol (theory::slotChord (scratch, j, c.homeKey, c.homeMode), at.key, at.mode));
            }
        list.add (target);
        tonicisations.push_back (item (tonicisationBase + k, translate (tonicisationLabels[k]) + ":   " + list.joinIntoString (utf8 (" → ")), P >= 0));
    }
    // Needs at least two free slots, whichever kind is picked.
    return submenu (translate ("Отклонение в этот аккорд"), tonicisations, c.chain.count < theory::maxSlots - 1);
}

// "Lift from here": everything from the slot on sounds higher, with or without a dominant before.
struct LiftRow
{
    int id;
    const char* text;
    int semitones;
    bool withDominant;
};

// The semitones here serve only the label. liftFrom takes its own from the last digit of the id,
// so ids and rows have to agree.
constexpr LiftRow liftRows[] = {
    { liftHalfId, "На полтона вверх", 1, false },
    { liftWholeId, "На тон вверх", 2, false },
    { liftHalfWithDominantId, "На полтона вверх, с доминантой перед ним", 1, true },
    { liftWholeWithDominantId, "На тон вверх, с доминантой перед ним", 2, true },
};

MenuEntry liftMenu (const SlotMenuContext& c)
{
    std::vector<MenuEntry> lifts;
    lifts.push_back (header (translate ("Всё отсюда звучит выше (последний припев)")));
    for (const auto& row : liftRows)
    {
        // A dominant needs a slot before this one; liftFrom repeats the test.
        if (row.withDominant)
            lifts.push_back (item (row.id, translate (row.text), c.slot > 0));
        else
            lifts.push_back (item (row.id, translate (row.text) + "  (" + keyDisplayName (wrap12 (c.key.key + row.semitones), c.key.mode) + ")"));
    }
    return submenu (translate ("Подъём отсюда"), lifts);
}

// The rows that move, copy and remove the slot, with whether each can act on it.
void addArrangementPart (MenuModel& menu, const SlotMenuContext& c)
{
    const int s = c.slot, count = c.chain.count;
    // The conditions mirror the guards in applyArrangementChoice, which hold even if a disabled id
    // arrives.
    const struct
    {
        int id;
        const char* text;
        bool enabled;
    } rows[] = {
        { moveLeftId, "← Сдвинуть влево", s > 0 },
        { moveRightId, "Сдвинуть вправо →", s < count - 1 },
        { duplicateId, "Дублировать", count < theory::maxSlots },
        { deleteId, "Удалить   (Delete)", true },
    };
    for (const auto& row : rows)
        menu.push_back (item (row.id, translate (row.text), row.enabled));
}
} // namespace

MenuModel slotMenu (const SlotMenuContext& c)
{
    MenuModel menu;
    // A slot outside the chain gives an empty menu, and the parts built below may index the chain
    // without checking again.
    if (!isChainSlot (c.chain, c.slot))
        return menu;

    const auto& slot = c.chain.slots[(size_t) c.slot];
    const auto chord = theory::slotChord (c.chain, c.slot, c.homeKey, c.homeMode);
    addChordPart (menu, c, chord);
    menu.push_back (item (insertRestId, translate ("Вставить паузу после")));
    menu.push_back (separator());
    menu.push_back (keyFromHereMenu (c, chord));
    // A rest has no chord to lead into.
    if (!slot.rest)
        menu.push_back (tonicisationMenu (c, chord));
    menu.push_back (liftMenu (c));
    menu.push_back (item (modulateId, translate ("Модулировать в…"), c.canModulate));
    menu.push_back (separator());
    addArrangementPart (menu, c);
    return menu;
}

namespace
{
// Each returns whether the id was one of its own.

bool applyChordChoice (theory::Slot& slot, const SlotMenuContext& c, int r, SlotEditResult& result)
{
    // The id range is wider than the rows in use, so the row is limited before it is stored. As in
    // typeItems, it means a quality for a chromatic chord and a chord type otherwise.
    if (r >= typeBase && r < typeBase + 100)
    {
        if (slot.chromatic)
            slot.quality = juce::jlimit (0, lastQualityRow, r - typeBase);
        else
            slot.type = juce::jlimit (0, theory::numChordTypes - 1, r - typeBase);
        // `heard` is set by choices that alter the notes of the chord; a new length or a rest
        // leaves it false.
        result.heard = true;
    }
    else if (r >= degreeBase && r < degreeBase + 7)
    {
        slot.degree = r - degreeBase;
        // A sus type that the new degree cannot form falls back to type 0, which fits every
        // degree.
        if ((slot.type == 1 || slot.type == 2) && !susFits (c.key.mode, slot.degree, slot.type))
            slot.type = 0;
        result.heard = true;
    }
    else if (r >= inversionBase && r < inversionBase + 100)
    {
        slot.inversion = juce::jlimit (0, 4, r - inversionBase);
        result.heard = true;
    }
    else if (r >= bassBase && r <= bassBase + 12)
    {
        // bassBase gives -1, no separate bass; bassBase + 1 gives 0, the tonic; bassBase + 12
        // gives 11.
        slot.bassSemi = r - bassBase - 1;
        result.heard = true;
    }
    else if (const double length = lengthOfChoice (r, c.metre); length > 0.0)
        slot.bars = length;
    else if (r == makeRestId)
        turnIntoRest (slot);
    else
        return false;
    return true;
}

// Puts a slot right after slot s, moving the later ones one place on; false when the chain is full.
bool insertAfter (theory::Progression& D, int s, const theory::Slot& inserted)
{
    if (D.count >= theory::maxSlots)
        return false;
    // Copying from the back keeps each slot intact until it has moved. The loop stops above s + 1,
    // so slot s itself stays where it is.
    for (int i = D.count; i > s + 1; --i)
        D.slots[(size_t) i] = D.slots[(size_t) i - 1];
    D.slots[(size_t) s + 1] = inserted;
    ++D.count;
    return true;
}

bool applyArrangementChoice (theory::Progression& D, int s, int r, SlotEditResult& result)
{
    if (r == moveLeftId)
    {
        // At the edge of the chain nothing moves, yet the id still counts as handled and is not
        // offered to the key handlers.
        if (s > 0)
        {
            moveSlot (D, s, s - 1);
            result.selectedSlot = s - 1;
        }
    }
    else if (r == moveRightId)
    {
        if (s < D.count - 1)
        {
            moveSlot (D, s, s + 2);
            result.selectedSlot = s + 1;
        }
    }
    else if (r == duplicateId || r == insertRestId)
    {
        // A duplicate copies the slot whole, with its length and any key change; a new rest lasts
        // one bar. In a full chain the selection stays on s.
        if (insertAfter (D, s, r == duplicateId ? D.slots[(size_t) s] : restOfLength (1.0)))
            result.selectedSlot = s + 1;
    }
    else if (r == deleteId)
    {
        removeSlot (D, s);
        // The selected slot is gone, and -1 stands for no selection.
        result.selectedSlot = -1;
    }
    else
        return false;
    return true;
}

// Taking a key change away respells the chords up to the next change, so they keep their sound.
void removeKeyChange (theory::Progression& D, int s, const SlotMenuContext& c)
{
    auto& slot = D.slots[(size_t) s];
    if (slot.keyTo < 0)
        return;
    // The old key must be read before the change is cleared and the new one after it, as both come
    // from the same lookup on the chain.
    const auto from = keyInEffect (D, s, c.homeKey, c.homeMode);
    slot.keyTo = -1;
    const auto to = keyInEffect (D, s, c.homeKey, c.homeMode);
    for (int i = s; i < D.count; ++i)
    {
        // The next slot with a key change of its own starts a stretch this removal does not
        // affect.
        if (i > s && D.slots[(size_t) i].keyTo >= 0)
            break;
        D.slots[(size_t) i] = respellSlot (D.slots[(size_t) i], from.key, from.mode, to.key, to.mode);
    }
}

void liftFrom (theory::Progression& D, int s, const SlotMenuContext& c, int r, SlotEditResult& result)
{
    auto& slot = D.slots[(size_t) s];
    const auto now = keyInEffect (D, s, c.homeKey, c.homeMode);
    // The last digit of the id is the lift in semitones: key 11 lifted by 2 wraps to 1.
    const int u = wrap12 (now.key + r % 10);
    // A slot stores its key as a distance from the home key: with home 2 and new key 5 it holds 3.
    // This must happen before the lead-in is inserted, because `slot` refers to a place in the
    // array, not to a chord that moves.
    slot.keyTo = wrap12 (u - c.homeKey);
    slot.keyMode = now.mode;
    const int before = D.count;
    // The dominant lies 7 semitones above the new tonic: for key 1 that is pitch 8.
    if ((r == liftHalfWithDominantId || r == liftWholeWithDominantId) && s > 0)
        insertLeadIn (D, s, c.homeKey, c.homeMode, { LeadInChord { wrap12 (u + 7), dominantSeventhRow } });
    // Shifts the selection by the number of slots added, so it stays with the lifted chord.
    result.selectedSlot = s + (D.count - before);
}

bool applyKeyChoice (theory::Progression& D, int s, const SlotMenuContext& c, int r, SlotEditResult& result)
{
    // The remainder by 12 is the tonic and the quotient the mode: an offset of 21 means tonic 9 in
    // mode 1.
    if (r >= keyChangeBase && r < keyChangeBase + keyItemsPerMode * theory::numModes)
        setKeyChange (D, s, c.homeKey, c.homeMode, (r - keyChangeBase) % keyItemsPerMode, (r - keyChangeBase) / keyItemsPerMode);
    else if (r == removeKeyChangeId)
        removeKeyChange (D, s, c);
    else if (r == liftHalfId || r == liftWholeId || r == liftHalfWithDominantId || r == liftWholeWithDominantId)
        liftFrom (D, s, c, r, result);
    else if (r >= tonicisationBase && r < tonicisationBase + 4)
    {
        // A negative result means no lead-in was written, and the selection then stays where it
        // was.
        const int P = tonicise (D, s, c.homeKey, c.homeMode, r - tonicisationBase);
        if (P >= 0)
            result.selectedSlot = P;
    }
    else
        return false;
    return true;
}
} // namespace

// `c` has to describe `D` as it is now, since the handlers take the slot, home key and metre from
// it. The result names the slot to select afterwards, s unless a handler moves it.
SlotEditResult applySlotMenuChoice (theory::Progression& D, const SlotMenuContext& c, int r)
{
    const int s = c.slot;
    SlotEditResult result { s, false };
    // modulateId changes nothing here; the unchanged slot is returned as the selection.
    if (!isChainSlot (D, s) || r == modulateId)
        return result;
    // The first handler that claims the id ends the search, so id ranges must not overlap. An id
    // that none of them claims leaves the chain as it was.
    if (!applyChordChoice (D.slots[(size_t) s], c, r, result) && !applyArrangementChoice (D, s, r, result))
        applyKeyChoice (D, s, c, r, result);
    return result;
}

//==============================================================================
MenuModel groupMenu (const GroupMenuContext& c)
{
    MenuModel menu;
    menu.push_back (header (juce::String (c.selected.size()) + translate (" аккорд(а/ов) выбрано")));
    // The slots may differ in length, so nothing is ticked and the 0.0 is unused.
    menu.push_back (submenu (translate ("Длительность для всех"), lengthItems (c.metre, 0.0, false)));
    std::vector<MenuEntry> types;
    const auto names = chordTypeNames();
    for (int j = 0; j < theory::numChordTypes; ++j)
        types.push_back (item (typeBase + j, names[j]));
    menu.push_back (submenu (translate ("Тип для всех (аккорды лада)"), types));
    menu.push_back (separator());
    menu.push_back (item (duplicateId, translate ("Дублировать выбранные")));
    menu.push_back (item (makeRestId, translate ("Заменить паузами")));
    menu.push_back (item (deleteId, translate ("Удалить выбранные   (Delete)")));
    menu.push_back (item (clearSelectionId, translate ("Снять выделение   (Esc)")));
    return menu;
}

// Returns the number of copies added, which is 0 for choices that edit slots in place. `mode` is
// one mode applied to the whole selection when sus types are tested.
int applyGroupMenuChoice (theory::Progression& D, const GroupMenuContext& c, int r, int mode)
{
    if (c.selected.isEmpty())
        return 0;
    if (r == duplicateId)
    {
        // Copies go in one after another behind the last selected slot. With ascending indices the
        // sources lie before that place and do not shift: selecting 1 and 3 puts the copies at 4
        // and 5.
        const int b = c.selected.getLast();
        int copies = 0;
        // Stops when the chain is full, so fewer slots than selected may be copied.
        for (int i = 0; i < c.selected.size() && D.count < theory::maxSlots; ++i)
        {
            const int from = c.selected[i];
            if (!isChainSlot (D, from) || b + 1 + i > D.count)
                break;
            const auto copy = D.slots[(size_t) from];
            const int at = b + 1 + i;
            for (int k = D.count; k > at; --k)
                D.slots[(size_t) k] = D.slots[(size_t) k - 1];
            D.slots[(size_t) at] = copy;
            ++D.count;
            ++copies;
        }
        return copies;
    }

    const double length = lengthOfChoice (r, c.metre);
    for (const int x : c.selected)
    {
        // Indices that no longer lie in the chain are passed over, and the rest of the selection
        // is still edited.
        if (!isChainSlot (D, x))
            continue;
        auto& slot = D.slots[(size_t) x];
        if (r == makeRestId)
            turnIntoRest (slot);
        else if (length > 0.0)
            slot.bars = length;
        else if (r >= typeBase && r < typeBase + theory::numChordTypes && !slot.chromatic)
        {
            const int j = r - typeBase;
            // Slots whose degree cannot form the chosen sus chord keep their type, so one choice
            // may change only part of the selection.
            if (susFits (mode, slot.degree, j))
                slot.type = j;
        }
    }
    return 0;
}
} // namespace chords
