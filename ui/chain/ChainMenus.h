#pragma once

// The chain editor's two context menus, built as plain data so that their order, ids, ticks and
// greying can be read and tested without showing anything, and their edits as functions on a copy
// of the chain. `ProgressionView` shows the data through juce::PopupMenu (a thin layer) and runs the
// chosen edit through its edit protocol.
//
// Also the length rules both menus and the chain's cards share: the metre in effect, the ten
// fixed lengths and the Russian plural of bars and beats.

#include "core/Theory.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <vector>

namespace chords
{
//==============================================================================
// Menus as data

struct MenuEntry
{
    enum class Kind
    {
        item,
        header,
        separator,
        submenu
    };

    Kind kind = Kind::item;
    int id = 0; // items only; 0 elsewhere
    juce::String text;
    bool enabled = true;
    bool ticked = false;
    std::vector<MenuEntry> children; // sub-menus only
    juce::String shortcut; // items only: the key's name, shown at the right (a label; the key is handled elsewhere)
    juce::Path icon; // items only: a picture in the skin's text colour before the text, in the column of the ticks
};

using MenuModel = std::vector<MenuEntry>;

/** The popup menu that shows a model, sub-menus included. */
juce::PopupMenu toPopupMenu (const MenuModel& model);

/** The first entry, at any depth, whose id is `id` (items only); nullptr when there is none. */
const MenuEntry* findMenuItem (const MenuModel& model, int id) noexcept;

/** The first entry of the top level or of a sub-menu (any depth) whose text is `text`. */
const MenuEntry* findMenuEntry (const MenuModel& model, const juce::String& text) noexcept;

//==============================================================================
// Metre and lengths

struct Metre
{
    double quartersPerBar = 4.0;
    double beatQuarters = 1.0;
    int beatsPerBar = 4; // at least 1
    int roundedBeats = 4; // the rounded quotient before it is raised to 1
};

/** The metre of the `timeSig` parameter (1..6, above 6 the last row), or the host's when it is 0. */
Metre metreInEffect (int timeSig, int hostNumerator, int hostDenominator) noexcept;

struct DurationRow
{
    double bars;
    const char* text; // Russian source text, shown through translate
};

inline constexpr std::array<DurationRow, 10> durationTable { {
    { 0.25, "1/4 такта" },
    { 1.0 / 3.0, "1/3 такта" },
    { 0.5, "1/2 такта" },
    { 2.0 / 3.0, "2/3 такта" },
    { 0.75, "3/4 такта" },
    { 1.0, "1 такт" },
    { 1.5, "1½ такта" },
    { 2.0, "2 такта" },
    { 3.0, "3 такта" },
    { 4.0, "4 такта" },
} };

/** The five chord-type names by `Slot::type`: triad, Sus2, Sus4, seventh, ninth (translated). */
juce::StringArray chordTypeNames();

/** The Russian ending of a count of bars: " такт", " такта" or " тактов". */
const char* russianBarsWord (int n) noexcept;
/** The Russian ending of a count of beats: " доля", " доли" or " долей". */
const char* russianBeatsWord (int n) noexcept;

/** A slot's length as the card shows it ("2 такта", "2 доли", "1.33 доли"), in the language in
    force (the thread's override when set, else the interface language). */
juce::String lengthText (double bars, int beatsPerBar);

/** The text of beat item n of the length sub-menus ("1 доля", "5 долей"); never translated. */
juce::String beatItemText (int n);

/** Whether the scale chord of a sus type (1 or 2) on a degree of a mode is a true sus chord, with
    the intervals 0 2 7 or 0 5 7. Every other type fits. */
bool susFits (int mode, int degree, int type) noexcept;

//==============================================================================
// Slot menu

enum SlotMenuId : int
{
    typeBase = 100,
    degreeBase = 200,
    inversionBase = 300,
    durationBase = 400,
    moveLeftId = 501,
    moveRightId = 502,
    duplicateId = 503,
    deleteId = 504,
    clearSelectionId = 505,
    makeRestId = 506,
    insertRestId = 507,
    bassBase = 600, // 600 no slash bass, 601 + j the bass j semitones above the tonic
    beatBase = 700,
    keyChangeBase = 1000, // + 12 × mode + tonic
    removeKeyChangeId = 1200,
    liftHalfId = 1301,
    liftWholeId = 1302,
    liftHalfWithDominantId = 1311,
    liftWholeWithDominantId = 1312,
    tonicisationBase = 1400,
    modulateId = 1500
};

/** What the slot menu reads when it opens; the choice is applied with the same values. */
struct SlotMenuContext
{
    theory::Progression chain; // as it stood at opening
    int slot = 0;
    int homeKey = 0, homeMode = 0;
    theory::KeyInEffect key; // in effect at the slot (its own key change counts)
    theory::KeyInEffect keyBefore; // in effect before the slot
    Metre metre;
    bool voiceLead = false;
    bool canModulate = false; // a modulation listener is installed
};

SlotMenuContext makeSlotMenuContext (const theory::Progression& chain, int slot, int homeKey, int homeMode,
                                     const Metre& metre, bool voiceLead, bool canModulate);

/** The slot menu for a context whose slot lies in its chain. */
MenuModel slotMenu (const SlotMenuContext& context);

/** How many inversions a chord offers: its note count, fewer for the six- and seven-note chords
    whose fifth (and eleventh) the voicing leaves out. */
int voicedToneCount (const theory::Chord& chord) noexcept;

struct SlotEditResult
{
    int selectedSlot = -1;
    bool heard = false; // the edited slot is to be auditioned
};

/** Applies choice `id` of the slot menu to `chain` (the chain as it stands at the choice). Changes
    nothing for a slot not below the slot count. 1500 (modulate) is not an edit: nothing changes. */
SlotEditResult applySlotMenuChoice (theory::Progression& chain, const SlotMenuContext& context, int id);

//==============================================================================
// Group menu

struct GroupMenuContext
{
    juce::Array<int> selected; // ascending
    Metre metre;
};

MenuModel groupMenu (const GroupMenuContext& context);

/** Applies a per-slot choice (rests, lengths, types) or the duplicate (503) to `chain`; `mode` is
    the home mode. Returns the number of copies made by 503, else 0. */
int applyGroupMenuChoice (theory::Progression& chain, const GroupMenuContext& context, int id, int mode);

//==============================================================================
// Shared pieces

/** A rest of the given length: no chord, no key change. */
theory::Slot restOfLength (double bars) noexcept;

/** The slot turned into a rest in place: its chord is cleared, its length and key change stay. */
void turnIntoRest (theory::Slot& slot) noexcept;

/** Whether two chains hold the same slots. */
bool sameChain (const theory::Progression& a, const theory::Progression& b) noexcept;
} // namespace chords
