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


// The version hint: 2 for the parameters whose choice lists grew after the first release.
juce::ParameterID pid (const char* id) { return { id, 1 }; }
juce::ParameterID pid2 (const char* id) { return { id, 2 }; }

void addChoice (Layout& layout, juce::ParameterID id, const juce::String& name, const juce::StringArray& choices, int defaultIndex)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (id, name, choices, defaultIndex));
}

void addInt (Layout& layout, const char* id, const juce::String& name, int lo, int hi, int def)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (pid (id), name, lo, hi, def));
}

void addBool (Layout& layout, const char* id, const juce::String& name, bool def)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (pid (id), name, def));
}

void addFloat (Layout& layout, const char* id, const juce::String& name, float def)
{
    layout.add (std::make_unique<juce::AudioParameterFloat> (pid (id), name, juce::NormalisableRange<float> (0.0f, 1.0f, 0.01f), def));
}
} // namespace

juce::StringArray modeNames()
{
    juce::StringArray out;
    for (const auto& m : theory::modeTable)
        out.add (i18n::translate (m.name));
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
    juce::StringArray out { i18n::translate ("Авто (из DAW)") };
    for (const auto& t : theory::timeSignatureTable)
        out.add (t.name);
    return out;
}

juce::StringArray snapModeNames()
{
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
    return juce::StringArray {
        i18n::translate ("Тесное"),
        i18n::translate ("Широкое"),
        i18n::translate ("Без квинты"),
        i18n::translate ("Пустые квинты")
    };
}

juce::StringArray drumKitNames()
{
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

    juce::StringArray keys;
    for (auto* k : theory::keyNames)
        keys.add (k);

    addChoice (layout, pid ("key"), i18n::translate ("Тональность"), keys, 0);
    addChoice (layout, pid ("mode"), i18n::translate ("Лад"), modeNames(), 0);
    addChoice (layout, pid2 ("style"), i18n::translate ("Стиль"), styleNames(), juce::jmax (0, styleNames().indexOf ("Dance 1")));
    addChoice (layout, pid ("octave"), i18n::translate ("Октава"), { "-2", "-1", "0", "+1", "+2" }, 2);
    addChoice (layout, pid ("timeSig"), i18n::translate ("Размер"), timeSignatureNames(), 0);
    addInt (layout, "velocity", i18n::translate ("Громкость аккордов"), 0, 127, 90);
    addInt (layout, "bassVelocity", i18n::translate ("Громкость баса"), 0, 127, 90);
    addChoice (layout, pid ("melody"), i18n::translate ("Мелодия"), snapModeNames(), 1);
    addBool (layout, "voiceLead", i18n::translate ("Плавное голосоведение"), true);
    addBool (layout, "sync", i18n::translate ("Играть с транспортом DAW"), true);
    addBool (layout, "chordsOn", i18n::translate ("Цепочка звучит"), true);
    addChoice (layout, pid2 ("chordSound"), i18n::translate ("Звук аккордов"), soundNames(), 0);
    addChoice (layout, pid2 ("melodySound"), i18n::translate ("Звук мелодии"), soundNames(), 2);

    auto bassSounds = soundNames();
    bassSounds.insert (0, i18n::translate ("Как у аккордов"));
    addChoice (layout, pid ("bassSound"), i18n::translate ("Звук баса"), bassSounds, 0);

    juce::StringArray figures;
    for (const auto& f : theory::rhythmFigures())
        figures.add (f.name);
    figures.insert (0, i18n::translate ("Как в стиле"));
    addChoice (layout, pid ("bassStyle"), i18n::translate ("Рисунок баса"), figures, 0);

    addBool (layout, "recordChords", i18n::translate ("Записывать аккорды в DAW"), true);
    addBool (layout, "recordMelody", i18n::translate ("Записывать мелодию в DAW"), true);
    addBool (layout, "autoMelody", i18n::translate ("Сочинять мелодию"), false);
    addInt (layout, "tempo", i18n::translate ("Темп (без DAW)"), 40, 240, 120);
    addFloat (layout, "melIntensity", i18n::translate ("Интенсивность"), 0.5f);
    addFloat (layout, "melComplexity", i18n::translate ("Сложность"), 0.35f);
    addInt (layout, "melSeed", i18n::translate ("Вариант мелодии"), 1, 100000, 1);
    addChoice (layout, pid ("melRhythm"), i18n::translate ("Ритм мелодии"), melodyRhythmNames(), 0);
    addChoice (layout, pid ("voicing"), i18n::translate ("Расположение аккорда"), voicingNames(), 0);
    addBool (layout, "underMelody", i18n::translate ("Аккорд под мелодией"), false);
    addBool (layout, "drumsOn", i18n::translate ("Ударные"), false);
    addChoice (layout, pid ("drumKit"), i18n::translate ("Набор ударных"), drumKitNames(), 3);

    juce::StringArray grooves { i18n::translate ("Как в стиле") };
    for (const auto& g : theory::drumStyles())
        grooves.add (i18n::translate (g.name));
    addChoice (layout, pid ("drumStyle"), i18n::translate ("Ритм ударных"), grooves, 0);

    addFloat (layout, "drumComplexity", i18n::translate ("Сложность ударных"), 0.4f);
    addFloat (layout, "drumVolume", i18n::translate ("Громкость ударных"), 0.75f);
    addInt (layout, "chordLo", i18n::translate ("Аккорды: нижняя нота"), 24, 108, 53);
    addInt (layout, "chordHi", i18n::translate ("Аккорды: верхняя нота"), 24, 108, 77);
    addInt (layout, "bassLo", i18n::translate ("Бас: нижняя нота"), 24, 108, 31);
    addInt (layout, "bassHi", i18n::translate ("Бас: верхняя нота"), 24, 108, 55);
    addInt (layout, "melLo", i18n::translate ("Мелодия: нижняя нота"), 24, 108, 55);
    addInt (layout, "melHi", i18n::translate ("Мелодия: верхняя нота"), 24, 108, 84);
    addFloat (layout, "melodyVolume", i18n::translate ("Громкость мелодии"), 0.8f);
    addFloat (layout, "reverb", i18n::translate ("Реверб"), 0.25f);
    addFloat (layout, "swing", i18n::translate ("Свинг"), 0.0f);
    addFloat (layout, "humanize", i18n::translate ("Живость (время)"), 0.0f);
    addChoice (layout, pid ("midiOut"), i18n::translate ("MIDI-выход"), juce::StringArray { i18n::translate ("Выкл"), i18n::translate ("MIDI и звук"), i18n::translate ("Только MIDI") }, 0);
    addBool (layout, "recordBass", i18n::translate ("Записывать бас в DAW"), true);
    addFloat (layout, "humanizeVel", i18n::translate ("Разброс силы"), 0.0f);
    addBool (layout, "whiteChords", i18n::translate ("Аккорды на белых клавишах"), false);
    addBool (layout, "whiteChordsAdd", i18n::translate ("…и добавлять в цепочку"), false);

    const char* partNames[partCount] { "Аккорды", "Бас", "Мелодия", "Ударные" };
    for (int part = 0; part < partCount; ++part)
    {
        const auto suffix = juce::String (partIdSuffixes[part]);
        const auto output = i18n::translate ("MIDI-выход") + ": " + i18n::translate (partNames[part]);
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "midiOut" + suffix, 1 }, output, true));
        layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { "midiCh" + suffix, 1 },
                                                               i18n::translate ("Канал") + " " + output, 1, 16, defaultPartChannels[part]));
    }

    addBool (layout, "dawBars", i18n::translate ("Цепочка по тактам проекта"), true);
    return layout;
}
} // namespace params
