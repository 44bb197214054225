/*
 * Builds the parameter layout in a bare processor and compares what a host would read from it with
 * values written out here: IDs, names, defaults, version hints, choice lists and ranges. Each
 * layout is built inside the holder's constructor, so the interface language, a global that
 * several tests switch through a restoring guard, has to be set before a holder is created. Other
 * tests read the name lists directly, follow each Russian text through the translation tables, and
 * check that the struct of raw value pointers covers the whole layout without sharing.
 */
#include "core/DrumStyles.h"
#include "core/Styles.h"
#include "i18n/Translate.h"
#include "processor/Parameters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>

namespace parameterstests
{
namespace
{
// One row holds what a host can read of one parameter. Rows are matched by position, not by ID, so
// a parameter inserted in the layout needs its row at the same index.
struct Row
{
    const char* id;
    const char* hostName;
    float defaultValue; // unnormalised: index, integer, 0/1 or float
    // Compared with the parameter's version hint, which is part of its identity for some plugin
    // formats.
    int version;
};

// The host's view, in creation order.
const Row expectedRows[] = {
    { "key", "Key", 0, 1 },
    { "mode", "Mode", 0, 1 },
    { "style", "Style", 9, 2 },
    { "octave", "Octave", 2, 1 },
    { "timeSig", "Time signature", 0, 1 },
    { "velocity", "Chord volume", 90, 1 },
    { "bassVelocity", "Bass volume", 90, 1 },
    { "melody", "Melody", 1, 1 },
    { "voiceLead", "Smooth voice leading", 1, 1 },
    { "sync", "Play with DAW transport", 1, 1 },
    { "chordsOn", "Progression plays", 1, 1 },
    { "chordSound", "Chord sound", 0, 2 },
    { "melodySound", "Melody sound", 2, 2 },
    { "bassSound", "Bass sound", 0, 1 },
    { "bassStyle", "Bass pattern", 0, 1 },
    { "recordChords", "Record chords in the DAW", 1, 1 },
    { "recordMelody", "Record melody in DAW", 1, 1 },
    { "autoMelody", "Compose melody", 0, 1 },
    { "tempo", "Tempo (without a DAW)", 120, 1 },
    { "melIntensity", "Intensity", 0.5f, 1 },
    { "melComplexity", "Complexity", 0.35f, 1 },
    { "melSeed", "Melody take", 1, 1 },
    { "melRhythm", "Melody rhythm", 0, 1 },
    { "voicing", "Chord spread", 0, 1 },
    { "underMelody", "Chord under the melody", 0, 1 },
    { "drumsOn", "Drums", 0, 1 },
    { "drumKit", "Drum kit", 3, 1 },
    { "drumStyle", "Drum groove", 0, 1 },
    { "drumComplexity", "Drum complexity", 0.4f, 1 },
    { "drumVolume", "Drum volume", 0.75f, 1 },
    { "chordLo", "Chords: lowest note", 53, 1 },
    { "chordHi", "Chords: highest note", 77, 1 },
    { "bassLo", "Bass: lowest note", 31, 1 },
    { "bassHi", "Bass: highest note", 55, 1 },
    { "melLo", "Melody: lowest note", 55, 1 },
    { "melHi", "Melody: highest note", 84, 1 },
    { "melodyVolume", "Melody volume", 0.8f, 1 },
    { "reverb", "Reverb", 0.25f, 1 },
    { "swing", "Swing", 0, 1 },
    { "humanize", "Humanize (timing)", 0, 1 },
    { "midiOut", "MIDI output", 0, 1 },
    { "recordBass", "Record bass in the DAW", 1, 1 },
    { "humanizeVel", "Velocity spread", 0, 1 },
    { "whiteChords", "Chords on the white keys", 0, 1 },
    { "whiteChordsAdd", "…and add them to the chain", 0, 1 },
    { "midiOutChords", "MIDI output: Chords", 1, 1 },
    { "midiChChords", "Channel MIDI output: Chords", 1, 1 },
    { "midiOutBass", "MIDI output: Bass", 1, 1 },
    { "midiChBass", "Channel MIDI output: Bass", 2, 1 },
    { "midiOutMelody", "MIDI output: Melody", 1, 1 },
    { "midiChMelody", "Channel MIDI output: Melody", 3, 1 },
    { "midiOutDrums", "MIDI output: Drums", 1, 1 },
    { "midiChDrums", "Channel MIDI output: Drums", 10, 1 },
    { "dawBars", "Progression follows the project's bars", 1, 1 },
};

// A processor-less holder of the layout, the way a host sees the parameters.
struct LayoutHolder : juce::AudioProcessor
{
    // The state adds the layout's parameters to this processor while it is constructed, so
    // getParameters() already lists them in layout order once the holder exists.
    LayoutHolder() : state (*this, nullptr, "PARAMS", params::buildParameterLayout()) {}
    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    juce::AudioProcessorValueTreeState state;
};

// Sets the global interface language for a scope and puts the former one back at the end, also
// when a failed assertion leaves the test early. Without that, the tests that follow would run in
// the wrong language.
struct UiLanguage
{
    // The member initialiser reads the old language before the body overwrites it.
    explicit UiLanguage (int l) : saved (i18n::uiLanguage.load()) { i18n::uiLanguage = l; }
    ~UiLanguage() { i18n::uiLanguage = saved; }
    int saved;
};
} // namespace

TEST (Parameters, HostSeesTheEnglishTableInOrderWhateverTheInterfaceLanguage)
{
    for (int language : { 0, 1, 3, 6 })
    {
        // Declared before the holder, because the names are fixed while the layout is being built.
        const UiLanguage ui (language);
        LayoutHolder holder;
        const auto& list = holder.getParameters();
        // Both sizes are asserted before the loop, which uses one index for the parameter list and
        // the table.
        ASSERT_EQ (list.size(), params::parameterCount);
        ASSERT_EQ ((int) std::size (expectedRows), params::parameterCount);

        for (int i = 0; i < list.size(); ++i)
        {
            const auto& row = expectedRows[i];
            // The list holds base class pointers; the ID, the version hint and the conversion from
            // 0..1 are reached through the ranged type.
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (list[i]);
            ASSERT_NE (p, nullptr);
            SCOPED_TRACE (row.id);
            EXPECT_EQ (p->getParameterID(), row.id);
            // The name is read as UTF-8 since one row begins with an ellipsis character.
            EXPECT_EQ (p->getName (100), juce::String::fromUTF8 (row.hostName));
            EXPECT_EQ (p->getVersionHint(), row.version);
            // The host's default is normalised to 0..1, so it is converted back before comparing.
            // The drum kit has 7 choices: index 3 is stored as 3/6 = 0.5 and comes back as 3.
            EXPECT_NEAR (p->convertFrom0to1 (p->getDefaultValue()), row.defaultValue, 1e-6);
        }
        EXPECT_EQ (i18n::languageOverride, -1) << "the override is put back after building";
    }
}

TEST (Parameters, ChoiceListsAndRanges)
{
    LayoutHolder holder;
    // The ID has to name a choice parameter, as the result of the cast is used at once.
    auto choices = [&] (const char* id)
    { return dynamic_cast<juce::AudioParameterChoice*> (holder.state.getParameter (id))->choices; };
    auto range = [&] (const char* id)
    { return holder.state.getParameter (id)->getNormalisableRange(); };

    // A choice's value is its index, so an entry that moves changes the meaning of values already
    // stored. The fixed positions below also tie in with the defaults in the table: style 9 is
    // "Dance 1", octave 2 is "0" and drum kit 3 is "Drum machine 909".
    EXPECT_EQ (choices ("key").joinIntoString (","), "C,C#,D,Eb,E,F,F#,G,Ab,A,Bb,B");
    EXPECT_EQ (choices ("mode")[8], "Melodic minor");
    EXPECT_EQ (choices ("style").size(), 62);
    EXPECT_EQ (choices ("style")[9], "Dance 1");
    EXPECT_EQ (choices ("octave").joinIntoString (","), "-2,-1,0,+1,+2");
    EXPECT_EQ (choices ("timeSig").joinIntoString (","), "Auto (from DAW),4/4,3/4,2/4,5/4,6/8,12/8");
    EXPECT_EQ (choices ("melody")[3], juce::String::fromUTF8 ("White keys → scale"));
    EXPECT_EQ (choices ("chordSound")[0], "Grand piano");
    EXPECT_EQ (choices ("chordSound")[2], "Electric piano");
    EXPECT_EQ (choices ("bassSound")[0], "Same as chords");
    // The bass list is one entry longer than the chord list: its index 0 refers to the chords'
    // sound instead of naming an instrument.
    EXPECT_EQ (choices ("bassSound").size(), choices ("chordSound").size() + 1);
    EXPECT_EQ (choices ("bassStyle").size(), 37);
    EXPECT_EQ (choices ("bassStyle")[0], "As in the style");
    EXPECT_EQ (choices ("bassStyle")[1], "None");
    EXPECT_EQ (choices ("bassStyle")[36], "House octave offbeat");
    EXPECT_EQ (choices ("drumKit").size(), 7);
    EXPECT_EQ (choices ("drumKit")[3], "Drum machine 909");
    EXPECT_EQ (choices ("drumKit")[4], "Pop") << "untranslatable names reach the host unchanged";
    EXPECT_EQ (choices ("drumStyle").size(), 29);
    EXPECT_EQ (choices ("drumStyle")[1], "Pop");
    EXPECT_EQ (choices ("drumStyle")[24], "6/8");
    EXPECT_EQ (choices ("drumStyle")[28], "IDM");
    EXPECT_EQ (choices ("midiOut").joinIntoString (","), "Off,MIDI and sound,MIDI only");
    EXPECT_EQ (choices ("voicing")[3], "Power (no third)");
    EXPECT_EQ (choices ("melRhythm")[5], "Long notes");

    // Limits are in the parameter's own units, not 0..1. Exact comparison works because the limits
    // are whole numbers and the interval is compared with the same float literal.
    EXPECT_EQ (range ("melSeed").start, 1.0f);
    EXPECT_EQ (range ("melSeed").end, 100000.0f);
    EXPECT_EQ (range ("midiChDrums").end, 16.0f);
    EXPECT_EQ (range ("chordLo").start, 24.0f);
    EXPECT_EQ (range ("melHi").end, 108.0f);
    EXPECT_EQ (range ("swing").interval, 0.01f);
}

TEST (Parameters, StyleChoicesAreTheParsedStylesNamesInRowOrder)
{
    // The choices are read from the rows as written, without parsing them: a parsed style whose
    // name or place differed would make the host's choice play another style.
    const auto choices = params::styleNames();
    const auto& styles = theory::builtinStyles();
    // Equal sizes come first, so that the loop's index is valid in both lists.
    ASSERT_EQ ((size_t) choices.size(), styles.size());
    for (size_t i = 0; i < styles.size(); ++i)
        EXPECT_EQ (choices[(int) i], styles[i].name) << "row " << i;
}

TEST (Parameters, EditorListsSpeakTheInterfaceLanguage)
{
    // Language 0 gives the Russian source texts. The direct write to the global further down needs
    // no guard of its own, since this one restores the value saved before the test.
    const UiLanguage ui (0);
    EXPECT_EQ (params::modeNames()[0], juce::String::fromUTF8 ("Мажор (ионийский)"));
    EXPECT_EQ (params::voicingNames()[1], juce::String::fromUTF8 ("Широкое"));
    // The lists are asked for again after the switch: they have to follow the current language at
    // each call.
    i18n::uiLanguage = 1;
    EXPECT_EQ (params::modeNames()[0], "Major (Ionian)");
    EXPECT_EQ (params::timeSignatureNames()[0], "Auto (from DAW)");
    EXPECT_EQ (params::timeSignatureNames()[1], "4/4");
}

TEST (Parameters, EveryRussianTextBehindTheParametersIsTranslatedInEveryLanguage)
{
    // In Russian the lists give their source texts, table-driven ones included (modes, instruments,
    // kits, drum grooves), which a scan of the code's literals cannot see.
    const UiLanguage ui (0);
    juce::StringArray sources;
    // Groove names are taken from their table directly, the other texts through the list
    // functions.
    for (const auto& groove : theory::drumStyles())
        sources.add (juce::String::fromUTF8 (groove.name));
    for (const auto& list : { params::modeNames(), params::soundNames(), params::drumKitNames(), params::snapModeNames(),
                              params::melodyRhythmNames(), params::voicingNames(), params::timeSignatureNames() })
        sources.addArray (list);
    // The false keeps the comparison case-sensitive, so two texts that differ only in capitals are
    // both checked.
    sources.removeDuplicates (false);

    int checked = 0;
    for (const auto& text : sources)
    {
        // A text without a Cyrillic letter has nothing to translate and is skipped.
        if (!text.containsAnyOf (juce::String::fromUTF8 ("абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ")))
            continue;
        ++checked;
        // Translation takes two steps: the Russian text finds the English one, and the English
        // text is then the key into the other tables. A missing English text therefore has to end
        // the test here.
        const auto* english = i18n::lookup (i18n::englishTable(), text.toRawUTF8());
        ASSERT_NE (english, nullptr) << text;
        // Starts at 2, because 0 is the Russian source and 1 is the English just looked up.
        for (int language = 2; language < i18n::languageCount; ++language)
            EXPECT_NE (i18n::lookup (i18n::languageTable (language), english), nullptr) << text << " in language " << language;
    }
    // Guards against a pass in which the filter let almost nothing through.
    EXPECT_GT (checked, 80);
}

TEST (Parameters, EveryValueTheProcessorReadsIsBoundToItsOwnParameter)
{
    LayoutHolder host;

    params::Values values;
    // The return value counts the bound parameters, but a count alone would not show two members
    // bound to the same one.
    EXPECT_EQ (params::bindValues (values, host.state), params::parameterCount);

    // Values is nothing but the 54 pointers: each must be set, and no two may share a parameter.
    static_assert (sizeof (params::Values) == params::parameterCount * sizeof (std::atomic<float>*));
    // The size check above allows the struct to be copied into an array and walked as plain
    // pointers, so a member added later is covered without naming it here.
    std::array<std::atomic<float>*, params::parameterCount> pointers {};
    std::memcpy (pointers.data(), &values, sizeof (values));
    // The set merges equal pointers: if two members shared a parameter, 53 would remain instead of
    // 54.
    std::set<std::atomic<float>*> distinct (pointers.begin(), pointers.end());
    EXPECT_EQ (distinct.count (nullptr), 0u);
    EXPECT_EQ ((int) distinct.size(), params::parameterCount);

    // Distinct pointers could still be swapped among themselves, so a few members are compared
    // with the parameter they belong to, including the last of the four MIDI channel parts.
    EXPECT_EQ (values.tempo, host.state.getRawParameterValue ("tempo"));
    EXPECT_EQ (values.midiChPart[3], host.state.getRawParameterValue ("midiChDrums"));
    EXPECT_EQ (values.whiteChordsAdd, host.state.getRawParameterValue ("whiteChordsAdd"));
}
} // namespace parameterstests
