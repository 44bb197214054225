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

juce::String tr (const char* russian) { return i18n::translate (russian); }

juce::StringArray translated (std::initializer_list<const char*> keys)
{
    juce::StringArray out;
    for (auto* k : keys)
        out.add (tr (k));
    return out;
}

// The version hint: 2 for the parameters whose choice lists grew after the first release.
juce::ParameterID pid (const char* id) { return { id, 1 }; }
juce::ParameterID pid2 (const char* id) { return { id, 2 }; }

void addChoice (Layout& layout, juce::ParameterID id, const char* nameKey, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (id, tr (nameKey), choices, defaultIndex));
}

void addInt (Layout& layout, const char* id, const juce::String& name, int lo, int hi, int def)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (pid (id), name, lo, hi, def));
}

void addBool (Layout& layout, const char* id, const juce::String& name, bool def)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, def));
}

void addFloat (Layout& layout, const char* id, const char* nameKey, float def)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), tr (nameKey), juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), def));
}

// Restores the thread's language override however the layout build ends.
struct EnglishWhileBuilding
{
    int saved = i18n::languageOverride;
    EnglishWhileBuilding() { i18n::languageOverride = 1; }
    ~EnglishWhileBuilding() { i18n::languageOverride = saved; }
};
} // namespace

juce::StringArray modeNames()
{
    juce::StringArray out;
    for (const auto& m : theory::modeTable)
        out.add (tr (m.name));
    return out;
}

juce::StringArray styleNames()
{
    juce::StringArray out;
    for (const auto& s : theory::builtinStyles())
        out.add (s.name);
    return out;
}

juce::StringArray timeSignatureNames()
{
    juce::StringArray out { tr ("Авто (из DAW)") };
    for (const auto& t : theory::timeSignatureTable)
        out.add (t.name);
    return out;
}

juce::StringArray snapModeNames()
{
    return translated ({ "Выкл (как есть)", "По ладу", "Только ноты аккорда", "Белые клавиши → лад", "Белые клавиши → аккорд" });
}

juce::StringArray soundNames()
{
    juce::StringArray out;
    for (const auto& row : synth::buildInstrumentTable())
        out.add (tr (row.name));
    return out;
}

juce::StringArray melodyRhythmNames()
{
    return translated ({ "Авто", "Ровно", "Синкопы", "Триоли", "Пунктир", "Долгие ноты" });
}

juce::StringArray voicingNames()
{
    return translated ({ "Тесное", "Широкое", "Без квинты", "Пустые квинты" });
}

juce::StringArray drumKitNames()
{
    juce::StringArray out;
    for (const auto& kit : drums::buildKitTable())
        out.add (tr (kit.name));
    return out;
}

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout()
{
    const EnglishWhileBuilding english;
    Layout layout;

    juce::StringArray keys;
    for (auto* k : theory::keyNames)
        keys.add (k);

    addChoice (layout, pid ("key"), "Тональность", keys, 0);
    addChoice (layout, pid ("mode"), "Лад", modeNames(), 0);
    addChoice (layout, pid2 ("style"), "Стиль", styleNames(), juce::jmax (0, styleNames().indexOf ("Dance 1")));
    addChoice (layout, pid ("octave"), "Октава", { "-2", "-1", "0", "+1", "+2" }, 2);
    addChoice (layout, pid ("timeSig"), "Размер", timeSignatureNames(), 0);
    addInt (layout, "velocity", tr ("Громкость аккордов"), 0, 127, 90);
    addInt (layout, "bassVelocity", tr ("Громкость баса"), 0, 127, 90);
    addChoice (layout, pid ("melody"), "Мелодия", snapModeNames(), 1);
    addBool (layout, "voiceLead", tr ("Плавное голосоведение"), true);
    addBool (layout, "sync", tr ("Играть с транспортом DAW"), true);
    addBool (layout, "chordsOn", tr ("Цепочка звучит"), true);
    addChoice (layout, pid2 ("chordSound"), "Звук аккордов", soundNames(), 0);
    addChoice (layout, pid2 ("melodySound"), "Звук мелодии", soundNames(), 2);

    auto bassSounds = soundNames();
    bassSounds.insert (0, tr ("Как у аккордов"));
    addChoice (layout, pid ("bassSound"), "Звук баса", bassSounds, 0);

    juce::StringArray figures;
    for (const auto& f : theory::rhythmFigures())
        figures.add (f.name);
    figures.insert (0, tr ("Как в стиле"));
    addChoice (layout, pid ("bassStyle"), "Рисунок баса", figures, 0);

    addBool (layout, "recordChords", tr ("Записывать аккорды в DAW"), true);
    addBool (layout, "recordMelody", tr ("Записывать мелодию в DAW"), true);
    addBool (layout, "autoMelody", tr ("Сочинять мелодию"), false);
    addInt (layout, "tempo", tr ("Темп (без DAW)"), 40, 240, 120);
    addFloat (layout, "melIntensity", "Интенсивность", 0.5f);
    addFloat (layout, "melComplexity", "Сложность", 0.35f);
    addInt (layout, "melSeed", tr ("Вариант мелодии"), 1, 100000, 1);
    addChoice (layout, pid ("melRhythm"), "Ритм мелодии", melodyRhythmNames(), 0);
    addChoice (layout, pid ("voicing"), "Расположение аккорда", voicingNames(), 0);
    addBool (layout, "underMelody", tr ("Аккорд под мелодией"), false);
    addBool (layout, "drumsOn", tr ("Ударные"), false);
    addChoice (layout, pid ("drumKit"), "Набор ударных", drumKitNames(), 3);

    juce::StringArray grooves { tr ("Как в стиле") };
    for (const auto& g : theory::drumStyles())
        grooves.add (tr (g.name));
    addChoice (layout, pid ("drumStyle"), "Ритм ударных", grooves, 0);

    addFloat (layout, "drumComplexity", "Сложность ударных", 0.4f);
    addFloat (layout, "drumVolume", "Громкость ударных", 0.75f);
    addInt (layout, "chordLo", tr ("Аккорды: нижняя нота"), 24, 108, 53);
    addInt (layout, "chordHi", tr ("Аккорды: верхняя нота"), 24, 108, 77);
    addInt (layout, "bassLo", tr ("Бас: нижняя нота"), 24, 108, 31);
    addInt (layout, "bassHi", tr ("Бас: верхняя нота"), 24, 108, 55);
    addInt (layout, "melLo", tr ("Мелодия: нижняя нота"), 24, 108, 55);
    addInt (layout, "melHi", tr ("Мелодия: верхняя нота"), 24, 108, 84);
    addFloat (layout, "melodyVolume", "Громкость мелодии", 0.8f);
    addFloat (layout, "reverb", "Реверб", 0.25f);
    addFloat (layout, "swing", "Свинг", 0.0f);
    addFloat (layout, "humanize", "Живость (время)", 0.0f);
    addChoice (layout, pid ("midiOut"), "MIDI-выход", translated ({ "Выкл", "MIDI и звук", "Только MIDI" }), 0);
    addBool (layout, "recordBass", tr ("Записывать бас в DAW"), true);
    addFloat (layout, "humanizeVel", "Разброс силы", 0.0f);
    addBool (layout, "whiteChords", tr ("Аккорды на белых клавишах"), false);
    addBool (layout, "whiteChordsAdd", tr ("…и добавлять в цепочку"), false);

    const char* partNames[partCount] { "Аккорды", "Бас", "Мелодия", "Ударные" };
    for (int part = 0; part < partCount; ++part)
    {
        const auto suffix = juce::String (partIdSuffixes[part]);
        const auto output = tr ("MIDI-выход") + ": " + tr (partNames[part]);
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "midiOut" + suffix, 1 }, output, true));
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "midiCh" + suffix, 1 },
                                                               tr ("Канал") + " " + output, 1, 16, defaultPartChannels[part]));
    }

    addBool (layout, "dawBars", tr ("Цепочка по тактам проекта"), true);
    return layout;
}
} // namespace params
