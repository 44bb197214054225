/*
 * Describes the plugin's parameters in one constant table and derives both the host's layout and
 * the processor's value pointers from it. buildParameterLayout turns each row into a JUCE
 * parameter, with names and choice lists in English. Once a value tree state has been made from
 * that layout, bindValues looks up each row's raw value by id and stores its address in Values.
 * The choice lists come from functions called during the build, and a choice is stored as a
 * position, so the order of a list matters as much as its words.
 */
#include "processor/Parameters.h"

#include "core/DrumStyles.h"
#include "core/RhythmFigures.h"
#include "core/Styles.h"
#include "core/Theory.h"
#include "i18n/Translate.h"
#include "instruments/DrumKits.h"
#include "instruments/InstrumentTable.h"

namespace params
{
namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
using Member = std::atomic<float>* Values::*;
using ChoiceList = juce::StringArray (*)();

// Decides which JUCE parameter class makeParameter creates and, for the two part kinds, which
// array of Values holds the pointer.
enum class Kind
{
    choice,
    integer,
    toggle,
    level, // 0..1 in steps of 0.01
    partOutput, // a part's MIDI output on or off
    partChannel // a part's MIDI channel
};

// One parameter: everything the host sees and the value the processor reads.
struct Row
{
    const char* id;
    Kind kind;
    const char* name; // the Russian source text; hosts get its English
    // Null in the part rows, whose pointers live in arrays indexed by part; valueOf must check the
    // kind before using it.
    Member member;
    // Part channels use these limits too, as 1 to 16. Toggles and levels carry 0 and 1, but
    // makeParameter does not read them there.
    int low, high; // integer rows
    float defaultValue; // a choice row's index, an integer, 0/1 or a level
    // A function rather than a finished list: the table stays a compile-time constant and the
    // words are translated only when the layout is built.
    ChoiceList choices;
    // Passed to juce::ParameterID along with the id, as its version hint.
    int version;
    // Index into the part arrays, or -1 in a row that belongs to no part.
    int part; // the part rows
};

constexpr Row choice (const char* id, Member m, const char* name, ChoiceList list, int defaultIndex, int version = 1)
{
    // The limits stay 0 because a choice takes its range from the length of its list.
    return { id, Kind::choice, name, m, 0, 0, (float) defaultIndex, list, version, -1 };
}

constexpr Row integer (const char* id, Member m, const char* name, int low, int high, int defaultValue)
{
    return { id, Kind::integer, name, m, low, high, (float) defaultValue, nullptr, 1, -1 };
}

constexpr Row toggle (const char* id, Member m, const char* name, bool defaultValue)
{
    return { id, Kind::toggle, name, m, 0, 1, defaultValue ? 1.0f : 0.0f, nullptr, 1, -1 };
}

constexpr Row level (const char* id, Member m, const char* name, float defaultValue)
{
    return { id, Kind::level, name, m, 0, 1, defaultValue, nullptr, 1, -1 };
}

constexpr Row partOutput (int part)
{
    // The table is constexpr, so a part number beyond the id array stops the build instead of
    // reading past its end.
    return { partOutputIds[part], Kind::partOutput, nullptr, nullptr, 0, 1, 1.0f, nullptr, 1, part };
}

constexpr Row partChannel (int part)
{
    return { partChannelIds[part], Kind::partChannel, nullptr, nullptr, 1, 16, (float) defaultPartChannels[part], nullptr, 1, part };
}

// Declared ahead because the table below takes their addresses, while their bodies come after it.
juce::StringArray keyChoices();
juce::StringArray octaveChoices() { return { "-2", "-1", "0", "+1", "+2" }; }
juce::StringArray bassSoundChoices();
juce::StringArray bassFigureChoices();
juce::StringArray drumGrooveChoices();
juce::StringArray midiOutChoices();

// A style index that follows the built-in list, so a new style never moves the default.
constexpr int defaultStyleMarker = -1;

// The host's order: ids, versions and defaults are what saved projects rely on.
constexpr Row table[] {
    // A choice row's default is a position in its list: octave's 2 is "0" and timeSig's 0 is the
    // automatic entry. Inserting an entry ahead of a default makes the same number select
    // something else.
    choice (id::key, &Values::key, "Тональность", keyChoices, 0),
    choice (id::mode, &Values::mode, "Лад", modeNames, 0),
    choice (id::style, &Values::style, "Стиль", styleNames, defaultStyleMarker, 2),
    choice (id::octave, &Values::octave, "Октава", octaveChoices, 2),
    choice (id::timeSig, &Values::timeSig, "Размер", timeSignatureNames, 0),
    integer (id::velocity, &Values::velocity, "Громкость аккордов", 0, 127, 90),
    integer (id::bassVelocity, &Values::bassVelocity, "Громкость баса", 0, 127, 90),
    choice (id::melody, &Values::melody, "Мелодия", snapModeNames, 1),
    toggle (id::voiceLead, &Values::voiceLead, "Плавное голосоведение", true),
    toggle (id::sync, &Values::sync, "Играть с транспортом DAW", true),
    toggle (id::chordsOn, &Values::chordsOn, "Цепочка звучит", true),
    choice (id::chordSound, &Values::chordSound, "Звук аккордов", soundNames, 0, 2),
    choice (id::melodySound, &Values::melodySound, "Звук мелодии", soundNames, 2, 2),
    choice (id::bassSound, &Values::bassSound, "Звук баса", bassSoundChoices, 0),
    choice (id::bassStyle, &Values::bassStyle, "Рисунок баса", bassFigureChoices, 0),
    toggle (id::recordChords, &Values::recordChords, "Записывать аккорды в DAW", true),
    toggle (id::recordMelody, &Values::recordMelody, "Записывать мелодию в DAW", true),
    toggle (id::autoMelody, &Values::autoMelody, "Сочинять мелодию", false),
    integer (id::tempo, &Values::tempo, "Темп (без DAW)", 40, 240, 120),
    level (id::melIntensity, &Values::melIntensity, "Интенсивность", 0.5f),
    level (id::melComplexity, &Values::melComplexity, "Сложность", 0.35f),
    integer (id::melSeed, &Values::melSeed, "Вариант мелодии", 1, 100000, 1),
    choice (id::melRhythm, &Values::melRhythm, "Ритм мелодии", melodyRhythmNames, 0),
    choice (id::voicing, &Values::voicing, "Расположение аккорда", voicingNames, 0),
    toggle (id::underMelody, &Values::underMelody, "Аккорд под мелодией", false),
    toggle (id::drumsOn, &Values::drumsOn, "Ударные", false),
    choice (id::drumKit, &Values::drumKit, "Набор ударных", drumKitNames, 3),
    choice (id::drumStyle, &Values::drumStyle, "Ритм ударных", drumGrooveChoices, 0),
    level (id::drumComplexity, &Values::drumComplexity, "Сложность ударных", 0.4f),
    level (id::drumVolume, &Values::drumVolume, "Громкость ударных", 0.75f),
    integer (id::chordLo, &Values::chordLo, "Аккорды: нижняя нота", 24, 108, 53),
    integer (id::chordHi, &Values::chordHi, "Аккорды: верхняя нота", 24, 108, 77),
    integer (id::bassLo, &Values::bassLo, "Бас: нижняя нота", 24, 108, 31),
    integer (id::bassHi, &Values::bassHi, "Бас: верхняя нота", 24, 108, 55),
    integer (id::melLo, &Values::melLo, "Мелодия: нижняя нота", 24, 108, 55),
    integer (id::melHi, &Values::melHi, "Мелодия: верхняя нота", 24, 108, 84),
    level (id::melodyVolume, &Values::melodyVolume, "Громкость мелодии", 0.8f),
    level (id::reverb, &Values::reverb, "Реверб", 0.25f),
    level (id::swing, &Values::swing, "Свинг", 0.0f),
    level (id::humanize, &Values::humanize, "Живость (время)", 0.0f),
    choice (id::midiOut, &Values::midiOut, "MIDI-выход", midiOutChoices, 0),
    toggle (id::recordBass, &Values::recordBass, "Записывать бас в DAW", true),
    level (id::humanizeVel, &Values::humanizeVel, "Разброс силы", 0.0f),
    toggle (id::whiteChords, &Values::whiteChords, "Аккорды на белых клавишах", false),
    toggle (id::whiteChordsAdd, &Values::whiteChordsAdd, "…и добавлять в цепочку", false),
    partOutput (0),
    partChannel (0),
    partOutput (1),
    partChannel (1),
    partOutput (2),
    partChannel (2),
    partOutput (3),
    partChannel (3),
    toggle (id::dawBars, &Values::dawBars, "Цепочка по тактам проекта", true),
};

// Adding or removing a row without changing parameterCount stops the build. Repeated ids are not
// caught here.
static_assert (std::size (table) == (size_t) parameterCount);

juce::String partOutputName (int part)
{
    // The order is that of the part numbers, so it has to agree with partOutputIds, partChannelIds
    // and defaultPartChannels.
    static constexpr const char* partNames[partCount] { "Аккорды", "Бас", "Мелодия", "Ударные" };
    return i18n::translate ("MIDI-выход") + ": " + i18n::translate (partNames[part]);
}

std::unique_ptr<juce::RangedAudioParameter> makeParameter (const Row& row)
{
    const juce::ParameterID pid { row.id, row.version };

    switch (row.kind)
    {
        case Kind::choice:
        {
            const auto list = row.choices();
            // The marker is replaced by the position of "Dance 1". The search works because
            // styleNames returns the names untranslated; if the name is absent, indexOf gives -1
            // and jmax turns that into the first style.
            const int defaultIndex = row.defaultValue == (float) defaultStyleMarker ? juce::jmax (0, list.indexOf ("Dance 1"))
                                                                                    : (int) row.defaultValue;
            return std::make_unique<juce::AudioParameterChoice> (pid, i18n::translate (row.name), list, defaultIndex);
        }
        case Kind::integer:
            return std::make_unique<juce::AudioParameterInt> (pid, i18n::translate (row.name), row.low, row.high, (int) row.defaultValue);
        case Kind::toggle:
            return std::make_unique<juce::AudioParameterBool> (pid, i18n::translate (row.name), row.defaultValue > 0.5f);
        case Kind::level:
            // The interval of 0.01 gives the host 101 positions from 0 to 1.
            return std::make_unique<juce::AudioParameterFloat> (pid, i18n::translate (row.name), juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), row.defaultValue);
        case Kind::partOutput:
            return std::make_unique<juce::AudioParameterBool> (pid, partOutputName (row.part), true);
        case Kind::partChannel:
            // The channel's name is built around the output's name, so both parameters of a part
            // share the same wording.
            return std::make_unique<juce::AudioParameterInt> (pid, i18n::translate ("Канал") + " " + partOutputName (row.part), row.low, row.high, (int) row.defaultValue);
    }

    // Reached only by a value outside Kind, since the switch returns for each of its members.
    jassertfalse;
    return nullptr;
}

// Finds the slot in Values that belongs to a row and returns it by reference, so that bindValues
// can assign the pointer itself. The part kinds come first because their member is null, and
// applying a null member pointer is undefined.
std::atomic<float>*& valueOf (Values& values, const Row& row)
{
    if (row.kind == Kind::partOutput)
        return values.midiOutPart[(size_t) row.part];
    if (row.kind == Kind::partChannel)
        return values.midiChPart[(size_t) row.part];
    return values.*(row.member);
}

juce::StringArray keyChoices()
{
    // Key names go in untranslated, in table order; the position is what the chain copy reads as
    // the key, 0 to 11.
    juce::StringArray keys;
    for (auto* k : theory::keyNames)
        keys.add (k);
    return keys;
}

juce::StringArray bassSoundChoices()
{
    auto list = soundNames();
    // The extra entry in front moves each sound up by one: position 2 in the chord list is
    // position 3 here, and 0 means the same sound as the chords.
    list.insert (0, i18n::translate ("Как у аккордов"));
    return list;
}

juce::StringArray bassFigureChoices()
{
    // Position 0 leaves the bass to the style, so figure i sits at i + 1. ChainCopy takes the one
    // off again before it asks for the figure.
    juce::StringArray figures { i18n::translate ("Как в стиле") };
    for (const auto& f : theory::rhythmFigures())
        figures.add (f.name);
    return figures;
}

juce::StringArray drumGrooveChoices()
{
    // Shifted by one like the bass figures, with 0 for the style's own groove. Unlike the figure
    // names, these are translated.
    juce::StringArray grooves { i18n::translate ("Как в стиле") };
    for (const auto& g : theory::drumStyles())
        grooves.add (i18n::translate (g.name));
    return grooves;
}

juce::StringArray midiOutChoices()
{
    return { i18n::translate ("Выкл"), i18n::translate ("MIDI и звук"), i18n::translate ("Только MIDI") };
}
} // namespace

juce::StringArray modeNames()
{
    // Positions follow modeTable and are stored as the mode, so reordering that table changes what
    // a saved position selects.
    juce::StringArray out;
    for (const auto& m : theory::modeTable)
        out.add (i18n::translate (m.name));
    return out;
}

juce::StringArray styleNames()
{
    // From the rows as written: the parameter layout needs only the names, and parsing every
    // style's patterns for them would cost each process's first processor a millisecond.
    juce::StringArray out;
    // Names are decoded as UTF-8 explicitly, since juce::String's plain constructor expects ASCII.
    // They are left untranslated, which the search for the default style relies on.
    for (const auto& row : theory::builtinStyleRows())
        out.add (juce::String::fromUTF8 (row.name));
    return out;
}

juce::StringArray timeSignatureNames()
{
    // The automatic entry takes position 0, so table row 0 is choice 1; offline::metreFor undoes
    // this shift.
    juce::StringArray out { i18n::translate ("Авто (из DAW)") };
    for (const auto& t : theory::timeSignatureTable)
        out.add (t.name);
    return out;
}

juce::StringArray snapModeNames()
{
    // The position is the stored value, and the parameter's default of 1 selects the second entry.
    return juce::StringArray {
        i18n::translate ("Выкл (как есть)"),
        i18n::translate ("По ладу"),
        i18n::translate ("Только ноты аккорда"),
        i18n::translate ("Белые клавиши → лад"),
        i18n::translate ("Белые клавиши → аккорд")
    };
}

juce::StringArray soundNames()
{
    // Shared by the chord and melody sounds, and by the bass list with one entry added, so a
    // change in the instrument table's order moves all three.
    juce::StringArray out;
    for (const auto& row : synth::buildInstrumentTable())
        out.add (i18n::translate (row.name));
    return out;
}

juce::StringArray melodyRhythmNames()
{
    return juce::StringArray {
        i18n::translate ("Авто"),
        i18n::translate ("Ровно"),
        i18n::translate ("Синкопы"),
        i18n::translate ("Триоли"),
        i18n::translate ("Пунктир"),
        i18n::translate ("Долгие ноты")
    };
}

juce::StringArray voicingNames()
{
    // The chain copy casts the position straight to theory::VoicingChoice and limits it to 3. The
    // order must therefore match that enum, and a fifth entry would need the limit raised as well.
    return juce::StringArray {
        i18n::translate ("Тесное"),
        i18n::translate ("Широкое"),
        i18n::translate ("Без квинты"),
        i18n::translate ("Пустые квинты")
    };
}

juce::StringArray drumKitNames()
{
    // The kit parameter defaults to position 3, so the kit table needs at least four entries, and
    // its order decides which one that is.
    juce::StringArray out;
    for (const auto& kit : drums::buildKitTable())
        out.add (i18n::translate (kit.name));
    return out;
}

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    // Hosts see English names; the thread's override is restored however the build ends.
    const i18n::ScopedLanguageOverride english (i18n::english);
    Layout layout;
    // Both the names and the choice lists are made inside this loop, so the language override has
    // to be in place before it starts. Row order becomes the order in the layout.
    for (const auto& row : table)
        layout.add (makeParameter (row));
    return layout;
}

// Fills Values with pointers to the state's raw parameter values and returns how many were found;
// a complete binding returns parameterCount. The atomics belong to the state, so it must outlive
// any use of these pointers.
int bindValues (Values& values, juce::AudioProcessorValueTreeState& state)
{
    int bound = 0;
    for (const auto& row : table)
    {
        auto* raw = state.getRawParameterValue (row.id);
        jassert (raw != nullptr); // a row the layout did not build
        // Stored even when null, so a failed lookup replaces an earlier pointer instead of leaving
        // it in place, and the count comes out lower.
        valueOf (values, row) = raw;
        bound += raw != nullptr ? 1 : 0;
    }
    return bound;
}
} // namespace params
