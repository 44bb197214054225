/*
 * Checks the panel's controls against the parameters and tables they show: which rows a list has,
 * which choice an item id stands for, how sliders print and read numbers, and what captions, menus
 * and melody switches do. Most tests build an EditorFixture, take the panel from it, then change
 * either the control, as a user would, or the parameter through setFromHost(), and look at the
 * other side. Item ids are the common thread: they start at 1, and many lists put an "as the
 * chords" or "as the style" entry there, which shifts the table behind it by two. Skin and
 * language are saved before the editor is built, so that its captions are made under them.
 */
#include "tests/ui/panel/PanelControlTable.h"

#include "core/DrumStyles.h"
#include "core/RhythmFigures.h"
#include "core/Styles.h"
#include "i18n/Translate.h"
#include "ui/look/Drawing.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/panel/PanelControls.h"

#include <cstring>
#include <set>

namespace panelcontrolstests
{
using namespace panel;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;

namespace
{
// A list as the user sees it: headings and items in order.
struct Row
{
    bool heading;
    int id;
    juce::String text;
};

// Reads the popup menu behind the box, because ComboBox's own item count and indexes pass over
// headings, and the tests need headings and items in one order.
std::vector<Row> rowsOf (juce::ComboBox& box)
{
    std::vector<Row> rows;
    // The false keeps the iterator out of submenus, so the rows are those of the top level.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu(), false); it.next();)
    {
        const auto& item = it.getItem();
        rows.push_back ({ item.isSectionHeader, item.itemID, item.text });
    }
    return rows;
}

juce::RangedAudioParameter& parameter (ProcessorFixture& f, const char* id)
{
    // getParameter() gives null for an unknown id, so the id must be one the processor has
    // registered.
    return *f->parameters.getParameter (id);
}

//==============================================================================
// Lists

TEST (PanelSoundLists, GroupTheSoundsUnderTheirHeadingsAndLeaveTheUngroupedOut)
{
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    const auto names = params::soundNames();
    // Sound indexes that stand under no heading. With 62 sounds in the loop below, these six leave
    // the 56 that must be listed.
    const std::set<int> ungrouped { 17, 18, 47, 52, 53, 60 };

    for (auto* box : { &panel.chordSoundBox, &panel.melodySoundBox, &panel.bassSoundBox })
    {
        const bool bass = box == &panel.bassSoundBox;
        const auto rows = rowsOf (*box);
        std::vector<juce::String> headings;
        std::set<int> listed;
        size_t first = 0;
        // The bass list alone opens with an entry that is no sound of its own, before its first
        // heading; the walk over the groups then starts one row later.
        if (bass)
        {
            EXPECT_FALSE (rows[0].heading);
            EXPECT_EQ (rows[0].id, 1);
            EXPECT_EQ (rows[0].text, i18n::translate ("Как у аккордов"));
            first = 1;
        }
        for (size_t i = first; i < rows.size(); ++i)
        {
            if (rows[i].heading)
            {
                headings.push_back (rows[i].text);
                continue;
            }
            // Undoes the id shift: sound 0 is id 1 for chords and melody, but id 2 for the bass,
            // where id 1 is taken by the entry above.
            const int sound = rows[i].id - (bass ? 2 : 1);
            EXPECT_EQ (rows[i].text, names[sound]);
            listed.insert (sound);
        }
        std::vector<juce::String> expected;
        for (auto* heading : { "Клавишные", "Гитары", "Струнные", "Аккордеон и духовые", "Медные духовые", "Хор и пэды", "Синтезаторы",
                               "Винтажные синтезаторы" })
            expected.push_back (i18n::translate (heading));
        EXPECT_EQ (headings, expected);
        EXPECT_EQ (listed.size(), 56u);
        // Each sound must be either listed or in the ungrouped set, never both and never neither.
        for (int sound = 0; sound < 62; ++sound)
            EXPECT_EQ (listed.count (sound) == 1, ungrouped.count (sound) == 0) << sound;
    }

    // The first keyboard group in its order: the piano first, then what sounds like one.
    const auto chords = rowsOf (panel.chordSoundBox);
    // Row 0 is the heading, so the walk starts at row 1 and ends at the next heading. Ids are
    // turned back into sound indexes, so id 9 gives sound 8.
    std::vector<int> keyboards;
    for (size_t i = 1; i < chords.size() && !chords[i].heading; ++i)
        keyboards.push_back (chords[i].id - 1);
    EXPECT_EQ (keyboards, (std::vector<int> { 0, 1, 2, 3, 4, 8, 55, 51, 11, 12 }));
}

// An item's id and the parameter value it must set. In all three lists the choice is the id less
// one; for the bass, choice 0 means "like the chords", so its sound 0 is choice 1.
struct SoundChoiceCase
{
    const char* name;
    const char* parameterId;
    int itemId, choice;
};

// GoogleTest prints a failing case with this; without it the case would appear as raw bytes.
std::ostream& operator<< (std::ostream& os, const SoundChoiceCase& c) { return os << c.name; }

class PanelSoundChoice : public ::testing::TestWithParam<SoundChoiceCase>
{
};

// The lambda turns each case's name into the test's suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P (
    Items, PanelSoundChoice,
    ::testing::Values (SoundChoiceCase { "BassLikeTheChords", params::id::bassSound, 1, 0 },
                       SoundChoiceCase { "BassGrandPiano", params::id::bassSound, 2, 1 },
                       SoundChoiceCase { "ChordsGrandPiano", params::id::chordSound, 1, 0 },
                       SoundChoiceCase { "MelodyAltoSax", params::id::melodySound, 62, 61 }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (PanelSoundChoice, AnItemSetsItsChoice)
{
    const auto& c = GetParam();
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    // The std::string makes this a comparison of the text; two const char pointers would be
    // compared by address.
    auto& box = c.parameterId == std::string (params::id::bassSound) ? panel.bassSoundBox
        : c.parameterId == std::string (params::id::chordSound)
        ? panel.chordSoundBox
        : panel.melodySoundBox;
    // Starts from a value that no case expects. Otherwise an expected 0 might already be there,
    // and selecting the item already shown would send no change.
    testsupport::setFromHost (parameter (f.fixture, c.parameterId), 40.0f);
    // The synchronous notification runs the binding before the call returns, so the parameter can
    // be read on the next line.
    box.setSelectedId (c.itemId, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (testsupport::plainValue (parameter (f.fixture, c.parameterId)), (float) c.choice);
}

TEST (PanelRhythmLists, TheBassFiguresTakeAHeadingAtEveryChangeOfGroup)
{
    EditorFixture f;
    const auto rows = rowsOf (f.editor->getPanel()->bassStyleBox);
    // Stops the test here on an empty list, since the next lines index row 0.
    ASSERT_FALSE (rows.empty());
    EXPECT_FALSE (rows[0].heading);
    EXPECT_EQ (rows[0].id, 1);
    EXPECT_EQ (rows[0].text, i18n::translate ("Как в стиле"));

    // Walk the table: each figure under the heading of its own group, a new heading exactly where the
    // group changes, ids in table order.
    const auto& figures = theory::rhythmFigures();
    // The row that must come next. It starts behind the "as the style" entry and moves once for
    // each heading and once for each figure.
    size_t row = 1;
    // Null until the first figure, which therefore has to bring a heading with it.
    const char* group = nullptr;
    for (int i = 0; i < (int) figures.size(); ++i)
    {
        // Compares with the figure just before, not with all groups seen so far: a group that came
        // back later in the table would need a second heading.
        if (group == nullptr || std::strcmp (group, figures[(size_t) i].group) != 0)
        {
            // Checked before each access, so a list that is too short ends the test instead of
            // reading past the rows.
            ASSERT_LT (row, rows.size());
            EXPECT_TRUE (rows[row].heading) << i;
            EXPECT_EQ (rows[row].text, i18n::translate (figures[(size_t) i].group));
            ++row;
            group = figures[(size_t) i].group;
        }
        ASSERT_LT (row, rows.size());
        EXPECT_FALSE (rows[row].heading) << i;
        // Id 1 is the "as the style" entry, so figure 0 has id 2.
        EXPECT_EQ (rows[row].id, i + 2);
        EXPECT_EQ (rows[row].text, juce::String::fromUTF8 (figures[(size_t) i].name)) << "figure names stay as written";
        ++row;
    }
    // The walk must end exactly at the end of the list, which rules out extra rows after the last
    // figure.
    EXPECT_EQ (row, rows.size());
}

// Unlike the bass figures, the grooves are gathered, so list order may differ from table order.
// The test therefore starts from each row and finds its groove by id.
TEST (PanelRhythmLists, TheDrumGroovesGatherUnderOneHeadingPerGroup)
{
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    const auto rows = rowsOf (panel.drumStyleBox);
    const auto& grooves = theory::drumStyles();
    EXPECT_EQ (rows[0].id, 1);

    std::set<juce::String> headingsSeen;
    juce::String heading;
    int items = 0;
    for (size_t i = 1; i < rows.size(); ++i)
    {
        if (rows[i].heading)
        {
            // insert() reports false in its second member when the text is already in the set,
            // which is how a repeated heading shows.
            EXPECT_TRUE (headingsSeen.insert (rows[i].text).second) << "one heading per group: " << rows[i].text;
            heading = rows[i].text;
            continue;
        }
        // The id keeps the groove's place in the table wherever the row stands: id 2 is groove 0
        // and id 7 is groove 5.
        const auto& groove = grooves[(size_t) (rows[i].id - 2)];
        EXPECT_EQ (heading, i18n::translate (groove.group));
        EXPECT_EQ (rows[i].text, i18n::translate (groove.name));
        ++items;
    }
    // Together with the lookups above, the count shows that gathering the grooves has neither
    // dropped nor added a row.
    EXPECT_EQ (items, (int) grooves.size());

    // An item sets the groove's table index + 1; the host's choice selects id = choice + 1.
    auto& drumStyle = parameter (f.fixture, params::id::drumStyle);
    // Id 7 is groove 5, stored as choice 6 because choice 0 means "as the style". The other way
    // round, the host's 12 must show id 13.
    panel.drumStyleBox.setSelectedId (7, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (testsupport::plainValue (drumStyle), 6.0f);
    testsupport::setFromHost (drumStyle, 12.0f);
    EXPECT_EQ (panel.drumStyleBox.getSelectedId(), 13);
    panel.drumStyleBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (testsupport::plainValue (drumStyle), 0.0f) << "«Как в стиле»";
}

TEST (PanelFixedLists, KitsVoicingsKeysAndSnapModesListTheirChoicesInOrder)
{
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    // Collects a list's texts and checks on the way that ids run 1, 2, 3 without a gap, so that id
    // less one is the choice index.
    auto texts = [] (juce::ComboBox& box)
    {
        juce::StringArray out;
        for (int i = 0; i < box.getNumItems(); ++i)
        {
            // EXPECT and not ASSERT: a failed ASSERT returns without a value, which a lambda that
            // returns a StringArray cannot do.
            EXPECT_EQ (box.getItemId (i), i + 1);
            out.add (box.getItemText (i));
        }
        return out;
    };
    EXPECT_EQ (texts (panel.drumKitBox), params::drumKitNames());
    EXPECT_EQ (texts (panel.voicingBox), params::voicingNames());
    EXPECT_EQ (texts (panel.modeBox), params::modeNames());
    EXPECT_EQ (texts (panel.melodyModeBox), params::snapModeNames());
    EXPECT_EQ (texts (panel.keyBox), (juce::StringArray { "C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" }))
        << "spelled as the keys of the default major mode";
    // The first tick, run by the constructor, fills the style and rhythm lists.
    EXPECT_GT (panel.styleBox.getNumItems(), 0);
    EXPECT_GT (panel.melRhythmBox.getNumItems(), 0);
    EXPECT_EQ (panel.styleBox.maxStepId, 9000);
    EXPECT_EQ (panel.melRhythmBox.maxStepId, 9000);
}

// "Авто (из DAW)" needs a host: the application lists the metres alone and moves an Auto metre to
// the first one when its panel opens; the plug-in keeps Auto.
TEST (PanelMetreList, TheApplicationListsNoAutoAndLeavesItForTheFirstMetre)
{
    ProcessorFixture::Build builds[] = { ProcessorFixture::Build::application, ProcessorFixture::Build::plugin };
    for (auto build : builds)
    {
        EditorFixture f (build);
        // Choice 0 is Auto. It is set before the rebuild, because the move to the first metre
        // happens when a panel opens.
        testsupport::setFromHost (parameter (f.fixture, params::id::timeSig), 0.0f);
        f.editor->rebuild();
        // Taken after the rebuild, so that the box belongs to the panel that opened with Auto set.
        auto& box = f.editor->getPanel()->timeSigBox;
        const auto all = params::timeSignatureNames();
        if (build == ProcessorFixture::Build::application)
        {
            EXPECT_EQ (box.getNumItems(), all.size() - 1);
            // Leaving Auto out does not renumber the rest: the first metre is still choice 1 and
            // so id 2, now at index 0.
            EXPECT_EQ (box.getItemId (0), 2);
            EXPECT_EQ (box.getItemText (0), all[1]);
            EXPECT_EQ (f.fixture.metreParameter(), 1);
            EXPECT_EQ (box.getSelectedId(), 2);
        }
        else
        {
            EXPECT_EQ (box.getNumItems(), all.size());
            EXPECT_EQ (box.getItemText (0), all[0]);
            EXPECT_EQ (f.fixture.metreParameter(), 0);
            EXPECT_EQ (box.getSelectedItemIndex(), 0);
        }
    }
}

//==============================================================================
// Id-based binding

struct RoundingCase
{
    float value;
    // The value rounded with halves to even, plus one: 2.5 goes to choice 2 and id 3, while 3.5
    // and 4.5 both go to choice 4 and id 5.
    int itemId;
};

std::ostream& operator<< (std::ostream& os, const RoundingCase& c) { return os << c.value; }

class PanelIdCombo : public ::testing::TestWithParam<RoundingCase>
{
};

// A test name cannot hold a decimal point, so the value is written in tenths: 2.5 becomes
// "Value25Tenths".
INSTANTIATE_TEST_SUITE_P (HalvesToEven, PanelIdCombo,
                          ::testing::Values (RoundingCase { 0.0f, 1 }, RoundingCase { 2.4f, 3 }, RoundingCase { 2.5f, 3 },
                                             RoundingCase { 2.6f, 4 }, RoundingCase { 3.5f, 5 }, RoundingCase { 4.5f, 5 }),
                          [] (const auto& row)
                          { return "Value" + std::to_string (juce::roundToInt (row.param.value * 10.0f)) + "Tenths"; });

// A value between two choices (a host may send one) selects the nearest, halves to the even choice.
TEST_P (PanelIdCombo, AValueBetweenChoicesSelectsTheNearestEvenOne)
{
    ProcessorFixture f;
    juce::ComboBox box;
    for (int id = 1; id <= 30; ++id)
        box.addItem (juce::String (id), id);
    auto& drumStyle = parameter (f, params::id::drumStyle);
    // Made after the items are in, because it selects the current choice at once. Being declared
    // last, it is also destroyed first, while the box and the parameter still exist.
    MainPanel::IdComboAttachment attachment (drumStyle, box);
    testsupport::setFromHost (drumStyle, GetParam().value);
    EXPECT_EQ (box.getSelectedId(), GetParam().itemId);
    // Checks the rounding function by itself too, apart from the way through the parameter and the
    // box.
    EXPECT_EQ (MainPanel::IdComboAttachment::itemIdFor (GetParam().value), GetParam().itemId);
}

TEST (PanelIdComboBinding, AChoiceIsOneGestureAndAHostChangeCallsNoListener)
{
    ProcessorFixture f;
    juce::ComboBox box;
    // The ids have gaps and a heading stands between them, so id and position differ: id 5 is the
    // third item but stands for choice 4. A binding by position would fail here.
    box.addItem ("first", 1);
    box.addSectionHeading ("later ones");
    box.addItem ("third", 3);
    box.addItem ("fifth", 5);
    auto& drumStyle = parameter (f, params::id::drumStyle);
    testsupport::setFromHost (drumStyle, 4.0f);
    MainPanel::IdComboAttachment attachment (drumStyle, box);
    EXPECT_EQ (box.getSelectedId(), 5) << "the current choice shows at once";

    // Counts the changes the box announces, to show that a host's change moves the selection
    // silently.
    struct Changes : juce::ComboBox::Listener
    {
        int count = 0;
        void comboBoxChanged (juce::ComboBox*) override { ++count; }
    } changes;
    box.addListener (&changes);

    testsupport::GestureLog log (drumStyle);
    box.setSelectedId (3, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (testsupport::plainValue (drumStyle), 2.0f);
    EXPECT_EQ (log.events, (std::vector<std::string> { "begin", "value", "end" }));

    // The user's choice above has filled the log and the counter, so both are emptied before the
    // host's turn.
    log.events.clear();
    changes.count = 0;
    testsupport::setFromHost (drumStyle, 0.0f);
    EXPECT_EQ (box.getSelectedId(), 1);
    EXPECT_EQ (changes.count, 0);
    // A lone "value" means the box took the change without writing it back; an echo would add a
    // second value or a gesture.
    EXPECT_EQ (log.events, (std::vector<std::string> { "value" }));

    // A choice the box does not list shows nothing, and nothing selected changes nothing.
    testsupport::setFromHost (drumStyle, 1.0f);
    // Choice 1 would be id 2, which this box lacks, so the selection becomes 0, JUCE's id for
    // nothing selected.
    EXPECT_EQ (box.getSelectedId(), 0);
    log.events.clear();
    // Text that matches no item sends a change while the selected id is 0. The binding has to
    // ignore it, since id less one would be choice -1.
    box.setText ("typed", juce::sendNotificationSync);
    EXPECT_TRUE (log.events.empty());
    EXPECT_FLOAT_EQ (testsupport::plainValue (drumStyle), 1.0f);
    // The listener is declared after the box and so is destroyed before it; it has to be taken off
    // while both exist.
    box.removeListener (&changes);
}

//==============================================================================
// Favourite keys

struct KeyCase
{
    const char* name;
    // Takes an item id, not a sound or figure index; each function undoes the shift of its own
    // list.
    juce::String (*key) (int);
    int itemId;
    const char* expected;
};

std::ostream& operator<< (std::ostream& os, const KeyCase& c) { return os << c.name; }

class PanelFavouriteKey : public ::testing::TestWithParam<KeyCase>
{
};

// Worked through: id 62 in the melody list is sound 61, id 2 in the bass rhythms is figure 0, and
// id 4 in the drum rhythms is groove 2. Chord id 1 and bass id 2 give the same key because they
// are the same sound.
INSTANTIATE_TEST_SUITE_P (
    Lists, PanelFavouriteKey,
    ::testing::Values (KeyCase { "ChordSoundGrandPiano", soundFavouriteKey, 1, "sound:0" },
                       KeyCase { "BassSoundGrandPiano", bassSoundFavouriteKey, 2, "sound:0" },
                       KeyCase { "BassSoundLikeTheChords", bassSoundFavouriteKey, 1, "" },
                       KeyCase { "MelodySoundAltoSax", soundFavouriteKey, 62, "sound:61" },
                       KeyCase { "BassRhythmAsTheStyle", bassRhythmFavouriteKey, 1, "" },
                       KeyCase { "BassRhythmFirstFigure", bassRhythmFavouriteKey, 2, "bass:0" },
                       KeyCase { "DrumRhythmAsTheStyle", drumRhythmFavouriteKey, 1, "" },
                       KeyCase { "DrumRhythmThirdGroove", drumRhythmFavouriteKey, 4, "drums:2" }),
    [] (const auto& row)
    { return std::string (row.param.name); });

TEST_P (PanelFavouriteKey, IsTheKindAndTheIndexOrNone)
{
    EXPECT_EQ (GetParam().key (GetParam().itemId), juce::String (GetParam().expected));
}

// The cases above call the key functions directly; this test asks the panel's own boxes, so it
// also shows that each box was given the right function.
TEST (PanelFavouriteKeys, TheSearchableListsUseThemAndOnlyBuiltInStylesCanBeFavourites)
{
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    EXPECT_EQ (panel.bassSoundBox.favouriteKeyFor (2), panel.chordSoundBox.favouriteKeyFor (1)) << "one sound, one favourite";
    EXPECT_EQ (panel.melodySoundBox.favouriteKeyFor (1), "sound:0");
    EXPECT_EQ (panel.bassSoundBox.favouriteKeyFor (1), "");
    EXPECT_EQ (panel.bassStyleBox.favouriteKeyFor (1), "");
    EXPECT_EQ (panel.bassStyleBox.favouriteKeyFor (3), "bass:1");
    EXPECT_EQ (panel.drumStyleBox.favouriteKeyFor (1), "");
    EXPECT_EQ (panel.drumStyleBox.favouriteKeyFor (2), "drums:0");

    // Built-in styles take ids 1 up to their number, so the last id belongs to the style at that
    // number less one.
    const int builtins = (int) theory::builtinStyles().size();
    EXPECT_EQ (panel.styleBox.favouriteKeyFor (1), "style:0");
    EXPECT_EQ (panel.styleBox.favouriteKeyFor (builtins), "style:" + juce::String (builtins - 1));
    // The first id past the built-in styles and three ids far above them must not yield a
    // favourite key.
    for (int userOrAction : { builtins + 1, 5001, 9001, 9002 })
        EXPECT_EQ (panel.styleBox.favouriteKeyFor (userOrAction), "") << userOrAction;
}

//==============================================================================
// Slider texts

struct TextCase
{
    const char* name;
    double value;
    const char* text;
};

std::ostream& operator<< (std::ostream& os, const TextCase& c) { return os << c.name; }

class PanelPercentText : public ::testing::TestWithParam<TextCase>
{
};

// The last two cases fix how halves round: 12.5 goes down to 12 and 13.5 goes up to 14, the even
// neighbour each time.
INSTANTIATE_TEST_SUITE_P (Levels, PanelPercentText,
                          ::testing::Values (TextCase { "Forty", 0.4, "40%" }, TextCase { "Quarter", 0.25, "25%" },
                                             TextCase { "Zero", 0.0, "0%" }, TextCase { "Full", 1.0, "100%" },
                                             TextCase { "HalfUpToEven", 0.125, "12%" }, TextCase { "HalfDownToEven", 0.135, "14%" }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (PanelPercentText, ALevelReadsAsAPercentage)
{
    EXPECT_EQ (percentText (GetParam().value), GetParam().text);
}

TEST (PanelSliderTexts, TypedPercentagesAndTemposReadTheirLeadingNumber)
{
    // Reading stops at the first character that does not belong to the number, so "35%" and "7.5
    // %" work with their sign, and a text without a leading number gives 0.
    EXPECT_DOUBLE_EQ (percentValue ("25"), 0.25);
    EXPECT_DOUBLE_EQ (percentValue ("7"), 0.07);
    EXPECT_DOUBLE_EQ (percentValue ("35%"), 0.35);
    EXPECT_DOUBLE_EQ (percentValue ("7.5 %"), 0.075);
    EXPECT_DOUBLE_EQ (percentValue ("loud"), 0.0);
    // 90 / 127 is 0.7087, which reads as 71%.
    EXPECT_EQ (percentOfMaximumText (90.0, 127.0), "71%");
    EXPECT_EQ (percentOfMaximumText (127.0, 127.0), "100%");
    EXPECT_DOUBLE_EQ (percentOfMaximumValue ("50", 127.0), 64.0) << "63.5 goes away from zero";
    EXPECT_DOUBLE_EQ (percentOfMaximumValue ("100%", 127.0), 127.0);
    // Halves go to the even number here as well, so 119.5 and 120.5 both read as 120.
    EXPECT_EQ (tempoText (119.5), "120 BPM");
    EXPECT_EQ (tempoText (120.5), "120 BPM");
    EXPECT_EQ (tempoText (96.0), "96 BPM");
    EXPECT_DOUBLE_EQ (tempoValue ("96abc"), 96.0);
}

// The panel's sliders use those texts: the application shows its two velocities as levels, the
// plug-in as the plain note velocity the host records.
TEST (PanelSliderTexts, TheVelocitiesReadAsLevelsInTheApplicationAndAsVelocitiesInThePlugin)
{
    {
        // Each build has its own scope, so the first editor is gone before the second one is made.
        EditorFixture f (ProcessorFixture::Build::application);
        auto& panel = *f.editor->getPanel();
        testsupport::setFromHost (parameter (f.fixture, params::id::velocity), 90.0f);
        EXPECT_EQ (panel.chordVolumeSlider.getTextFromValue (panel.chordVolumeSlider.getValue()), "71%");
        // Half of 127 is 63.5, and the typed level becomes the whole velocity 64. The plug-in
        // below takes the same "50" as velocity 50.
        EXPECT_DOUBLE_EQ (panel.bassVolumeSlider.getValueFromText ("50"), 64.0);
        testsupport::setFromHost (parameter (f.fixture, params::id::reverb), 0.25f);
        EXPECT_EQ (panel.reverbSlider.getTextFromValue (panel.reverbSlider.getValue()), "25%");
        EXPECT_NEAR (panel.reverbSlider.getValueFromText ("7"), 0.07, 1.0e-9);
        EXPECT_EQ (panel.tempoSlider.getTextFromValue (119.5), "120 BPM");
        EXPECT_TRUE (panel.tempoSlider.isDoubleClickReturnEnabled());
        EXPECT_DOUBLE_EQ (panel.tempoSlider.getDoubleClickReturnValue(), 120.0);
        EXPECT_EQ (panel.tempoSlider.getTextBoxPosition(), juce::Slider::TextBoxLeft);
        EXPECT_TRUE (panel.tempoSlider.isTextBoxEditable());
    }
    {
        EditorFixture f (ProcessorFixture::Build::plugin);
        auto& panel = *f.editor->getPanel();
        testsupport::setFromHost (parameter (f.fixture, params::id::velocity), 90.0f);
        EXPECT_EQ (panel.chordVolumeSlider.getTextFromValue (panel.chordVolumeSlider.getValue()), "90");
        EXPECT_DOUBLE_EQ (panel.bassVolumeSlider.getValueFromText ("50"), 50.0);
        // The captions change with the meaning: in the plug-in they speak of how hard the notes
        // are struck.
        EXPECT_EQ (panel.chordVolumeLabel.getText(), i18n::translate ("Сила нажатия аккордов"));
        EXPECT_EQ (panel.bassVolumeLabel.getText(), i18n::translate ("Сила нажатия баса"));
    }
}

// A double click takes a slider back to its parameter's default.
TEST (PanelSliderTexts, ADoubleClickReturnsEverySliderToItsDefault)
{
    // Uses the application build, because the table's tempo row is marked applicationOnly and is
    // checked along with the others.
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    for (const auto& control : testsupport::boundControls())
    {
        if (control.kind != testsupport::BoundControl::Kind::slider)
            continue;
        // The cast relies on the kind test just above, since get returns a plain Component.
        auto& slider = static_cast<juce::Slider&> (control.get (panel));
        auto& p = parameter (f.fixture, control.parameterId);
        EXPECT_TRUE (slider.isDoubleClickReturnEnabled()) << control.name;
        // getDefaultValue() is normalised to 0 to 1, while the slider works in plain units, so the
        // default is converted before the comparison.
        EXPECT_NEAR (slider.getDoubleClickReturnValue(), p.convertFrom0to1 (p.getDefaultValue()), 1.0e-6) << control.name;
        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::LinearHorizontal) << control.name;
    }
}

//==============================================================================
// Captions

struct CaptionCase
{
    const char* name;
    int skin;
    int language;
};

std::ostream& operator<< (std::ostream& os, const CaptionCase& c) { return os << c.name; }

class PanelCaptions : public ::testing::TestWithParam<CaptionCase>
{
};

// Skin 8 stands for the capital captions, skins 0 and 2 for the plain ones; both styles are tried
// in both languages.
INSTANTIATE_TEST_SUITE_P (Skins, PanelCaptions,
                          ::testing::Values (CaptionCase { "PlainRussian", 0, i18n::russian }, CaptionCase { "CapitalsRussian", 8, i18n::russian },
                                             CaptionCase { "CapitalsEnglish", 8, i18n::english }, CaptionCase { "PlainEnglish", 2, i18n::english }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

// Skins with capital captions show every caption in capitals, smaller and wider spaced.
TEST_P (PanelCaptions, FollowTheSkinsCaptionStyle)
{
    look::saveSkinIndex (GetParam().skin);
    prefs::setAndSave ("language", GetParam().language);
    EditorFixture f (ProcessorFixture::Build::application);
    auto& panel = *f.editor->getPanel();
    const bool capitals = look::currentSkin.capsCaptions;
    // Confirms that the skin still has the caption style the case was written for. Without it, a
    // changed skin would quietly move the checks below to the other branch.
    ASSERT_EQ (capitals, GetParam().skin == 8);

    struct Caption
    {
        juce::Label* label;
        const char* source;
    };
    // A sample of labels with their untranslated source texts, so the expected caption is worked
    // out in the language of the case.
    const Caption captions[] = { { &panel.keyLabel, "Тональность" }, { &panel.chordSoundLabel, "Звук аккордов" }, { &panel.bassStyleLabel, "Ритм баса" }, { &panel.reverbLabel, "Реверб" }, { &panel.humanizeLabel, "Живость: время" }, { &panel.drumStyleLabel, "Ритм ударных" }, { &panel.voicingLabel, "Расположение аккорда" }, { &panel.lengthLabel, "Длина аккордов" } };
    for (const auto& c : captions)
    {
        const auto written = i18n::translate (c.source);
        // Translated first and put in capitals afterwards: the translation is looked up by the
        // source text as written.
        EXPECT_EQ (c.label->getText(), capitals ? look::toUpperText (written) : written) << c.source;
        EXPECT_FLOAT_EQ (c.label->getFont().getHeight(), look::skinFont (capitals ? 11.0f : 12.0f, false).getHeight()) << c.source;
        EXPECT_FLOAT_EQ (c.label->getFont().getExtraKerningFactor(), capitals ? 0.07f : 0.0f) << c.source;
        EXPECT_NE (c.label->getAttachedComponent(), nullptr);
    }
    EXPECT_FLOAT_EQ (panel.chordSoundLabel.getMinimumHorizontalScale(), 0.6f);
    // Tooltips and toggle texts are compared as translated in every case, so the capitals of skin
    // 8 must not reach them.
    EXPECT_EQ (panel.keyBox.getTooltip(), i18n::translate ("Тональность: главная нота. При смене вся цепочка транспонируется."));
    EXPECT_EQ (panel.whiteChordsToggle.getButtonText(), i18n::translate ("Аккорды на белых клавишах"));
}

// Where the skin's header text differs from its body text, the header captions take it, dimmed.
TEST (PanelCaptionColours, TheHeaderCaptionsTakeTheHeaderTextWhereItDiffers)
{
    // Walks the skin indexes from 0 and leaves out the last one.
    for (int skin = 0; skin < look::skinCount - 1; ++skin)
    {
        look::saveSkinIndex (skin);
        EditorFixture f (ProcessorFixture::Build::plugin);
        auto& panel = *f.editor->getPanel();
        // Read after the skin is saved and the editor built, because the expected colours come
        // from the same shared skin state that the panel uses.
        const auto header = look::currentSkin.styleColour (4);
        const bool differs = header != look::SkinColours.text;
        const auto keyColour = panel.keyLabel.findColour (juce::Label::textColourId);
        if (differs)
            EXPECT_EQ (keyColour, header.withAlpha ((juce::uint8) 0x99)) << skin;
        else
            EXPECT_EQ (keyColour, look::SkinColours.textDim) << skin;
        // These two are held to the same rule whether or not the header differs: the toggle takes
        // the background text colour, the volume label the dimmed body text.
        EXPECT_EQ (panel.syncToggle.findColour (juce::ToggleButton::textColourId), look::SkinColours.backgroundText) << skin;
        EXPECT_EQ (panel.chordVolumeLabel.findColour (juce::Label::textColourId), look::SkinColours.textDim) << skin;
    }
}

//==============================================================================
// The DAW-sync menu and the melody switches

TEST (PanelDawSyncMenu, TicksExactlyTheWayTheChainMeetsTheProjectsBars)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    auto& dawBars = parameter (f.fixture, params::id::dawBars);
    // Ends on 0, so that choosing entry 1 further down is a real change.
    for (float bars : { 1.0f, 0.0f })
    {
        testsupport::setFromHost (dawBars, bars);
        const auto menu = panel.dawSyncMenu();
        // An ASSERT, because the lines below index three entries.
        ASSERT_EQ (menu.size(), 3u);
        EXPECT_EQ (menu[0].kind, chords::MenuEntry::Kind::header);
        EXPECT_EQ (menu[0].text, i18n::translate ("Где начинается цепочка, когда играет DAW"));
        EXPECT_EQ (menu[1].id, 1);
        EXPECT_EQ (menu[1].text, i18n::translate ("По тактам проекта: 1-й такт DAW — первый аккорд"));
        EXPECT_EQ (menu[2].id, 2);
        EXPECT_EQ (menu[2].text, i18n::translate ("С первого аккорда при каждом запуске DAW"));
        EXPECT_EQ (menu[1].ticked, bars > 0.5f);
        EXPECT_EQ (menu[2].ticked, bars <= 0.5f);
    }

    testsupport::GestureLog log (dawBars);
    // Takes the id of a menu entry: 1 sets the parameter to 1, 2 sets it to 0, and 0 is what a
    // menu closed without a choice gives.
    panel.applyDawSyncChoice (1);
    EXPECT_FLOAT_EQ (dawBars.getValue(), 1.0f);
    // Asked before the other choices are made, since the log is not cleared and a second gesture
    // would make this false.
    EXPECT_TRUE (log.wasOneGesture());
    panel.applyDawSyncChoice (0);
    EXPECT_FLOAT_EQ (dawBars.getValue(), 1.0f) << "a dismissed menu changes nothing";
    panel.applyDawSyncChoice (2);
    EXPECT_FLOAT_EQ (dawBars.getValue(), 0.0f);
}

TEST (PanelMelodySwitches, SwitchingTheMelodyOnAlsoRecordsItAndOffLeavesTheRecordingOn)
{
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    auto& autoMelody = parameter (f.fixture, params::id::autoMelody);
    auto& recordMelody = parameter (f.fixture, params::id::recordMelody);
    // Both start off, so a recording switch found on afterwards was turned on by the click on the
    // melody.
    testsupport::setFromHost (autoMelody, 0.0f);
    testsupport::setFromHost (recordMelody, 0.0f);

    // Stands in for the click: the button changes its own state and notifies, and the change runs
    // from the control to the parameter.
    panel.autoMelodyToggle.setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (autoMelody.getValue(), 1.0f);
    EXPECT_FLOAT_EQ (recordMelody.getValue(), 1.0f);

    panel.autoMelodyToggle.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (autoMelody.getValue(), 0.0f);
    EXPECT_FLOAT_EQ (recordMelody.getValue(), 1.0f);
}

// A host's automation or a loaded song that switches the melody on is not the user's click: the
// song's own recording switch stays as the song has it.
TEST (PanelMelodySwitches, AHostSwitchingTheMelodyOnLeavesTheRecordingAlone)
{
    EditorFixture f;
    auto& autoMelody = parameter (f.fixture, params::id::autoMelody);
    auto& recordMelody = parameter (f.fixture, params::id::recordMelody);
    testsupport::setFromHost (autoMelody, 0.0f);
    testsupport::setFromHost (recordMelody, 0.0f);
    // The same change as in the test above, but arriving at the parameter. The toggle has to
    // follow it without setting off the recording.
    testsupport::setFromHost (autoMelody, 1.0f);
    EXPECT_TRUE (f.editor->getPanel()->autoMelodyToggle.getToggleState());
    EXPECT_FLOAT_EQ (recordMelody.getValue(), 0.0f);
}

struct NewMelodyCase
{
    const char* name;
    bool melodyOn;
    // The seed before the click and the one expected after it; 100000 is the highest, and the step
    // from it leads to 1, not 0.
    int seed, nextSeed;
};

std::ostream& operator<< (std::ostream& os, const NewMelodyCase& c) { return os << c.name; }

class PanelNewMelody : public ::testing::TestWithParam<NewMelodyCase>
{
};

INSTANTIATE_TEST_SUITE_P (Seeds, PanelNewMelody,
                          ::testing::Values (NewMelodyCase { "MelodyOffIsSwitchedOn", false, 5, 6 },
                                             NewMelodyCase { "MelodyOnStepsTheSeed", true, 41, 42 },
                                             NewMelodyCase { "TheLastSeedWrapsToOne", true, 100000, 1 }),
                          [] (const auto& row)
                          { return std::string (row.param.name); });

TEST_P (PanelNewMelody, ComposesFromTheNextSeedWithTheMelodyAndItsRecordingOn)
{
    const auto& c = GetParam();
    EditorFixture f;
    auto& panel = *f.editor->getPanel();
    // Set from the host's side, which leaves the recording switch alone, so the starting state is
    // exactly what the case says.
    testsupport::setFromHost (parameter (f.fixture, params::id::autoMelody), c.melodyOn ? 1.0f : 0.0f);
    testsupport::setFromHost (parameter (f.fixture, params::id::recordMelody), 0.0f);
    testsupport::setFromHost (parameter (f.fixture, params::id::melSeed), (float) c.seed);

    // Calls the handler directly, without a mouse event; the button must have one, as calling an
    // empty std::function throws.
    panel.newMelodyButton.onClick();
    EXPECT_FLOAT_EQ (parameter (f.fixture, params::id::autoMelody).getValue(), 1.0f);
    // The recording starts off in each case. Only a melody that the button itself had to switch on
    // brings its recording with it.
    EXPECT_FLOAT_EQ (parameter (f.fixture, params::id::recordMelody).getValue(), c.melodyOn ? 0.0f : 1.0f)
        << "an already composing melody keeps its recording switch";
    EXPECT_FLOAT_EQ (testsupport::plainValue (parameter (f.fixture, params::id::melSeed)), (float) c.nextSeed);
    EXPECT_EQ (panel.newMelodyButton.getButtonText(), i18n::translate ("Новая мелодия"));
}
} // namespace
} // namespace panelcontrolstests
