/*
 * Checks the slot that holds the user's style and melody rhythm while several threads use it.
 * Installing a grid builds a new style and publishes a pointer that the audio thread reads without
 * owning it, so a replaced style has to stay alive until that reader has taken a newer one.
 * writeState and readState carry the grid and the rhythm as text attributes of a saved state, and
 * reading replaces whatever was in use. The threaded test runs these calls against each other.
 */
#include "processor/UserStyleSlot.h"

#include "processor/Folders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace userstyleslottest
{
using userstyle::UserStyleSlot;

namespace
{

userstyle::Grid gridNamed (const juce::String& name, int bars = 1)
{
    userstyle::Grid grid;
    grid.name = name;
    userstyle::resizeGrid (grid, bars);
    grid.rows[0][0] = 4;
    grid.rows[8][0] = 8;
    return grid;
}

userstyle::MelodyRhythm rhythmNamed (const juce::String& name)
{
    userstyle::MelodyRhythm rhythm;
    rhythm.name = name;
    userstyle::resizeMelodyRhythm (rhythm, 2, 12);
    // Step 3 is set in all three arrays, with a negative degree so that the sign has to survive
    // the text as well.
    rhythm.steps[3] = 2;
    rhythm.accents[3] = true;
    rhythm.degrees[3] = -2;
    return rhythm;
}

} // namespace

TEST (UserStyleSlot, FoldersAreUnderTheConfigurationFolder)
{
    EXPECT_EQ (userstyle::userStylesFolder(), folders::config().getChildFile ("Styles"));
    EXPECT_EQ (userstyle::userRhythmsFolder(), folders::config().getChildFile ("Rhythms"));
}

TEST (UserStyleSlot, InstallingPublishesAStyleThatStaysAlive)
{
    // The built-in tables must be filled before builtinStyles()[9] is used below.
    theory::initStyleTables();
    UserStyleSlot slot;
    EXPECT_EQ (slot.activeUserStyle(), nullptr);
    EXPECT_EQ (&theory::currentStyle (9.0f, slot.activeUserStyle()), &theory::builtinStyles()[9]);

    const auto first = gridNamed ("First");
    slot.setUserStyle (&first);
    const theory::Style* firstStyle = slot.activeUserStyle();
    ASSERT_NE (firstStyle, nullptr);
    EXPECT_EQ (firstStyle->name, "First");
    // Addresses are compared, not contents: a user style wins over the built-in one at index 9,
    // and currentStyle returns a reference to it, not a copy.
    EXPECT_EQ (&theory::currentStyle (9.0f, slot.activeUserStyle()), firstStyle);

    // The same grid again gives a new style; the old one is still there to be read.
    slot.setUserStyle (&first);
    const theory::Style* again = slot.activeUserStyle();
    EXPECT_NE (again, firstStyle);
    EXPECT_EQ (slot.builtStyleCount(), 2u);
    // The first style is read before the next install: the reader has already taken the newer one,
    // so from that install on the slot may free the first.
    EXPECT_EQ (firstStyle->name, "First");
    EXPECT_EQ (firstStyle->chords.steps.size(), 16u);

    // Null: the built-in style plays again; the grid is kept.
    slot.setUserStyle (nullptr);
    EXPECT_EQ (slot.activeUserStyle(), nullptr);
    EXPECT_EQ (slot.userStyleGrid().name, "First");
    // Only styles really built are counted, so a null install leaves the total at 2.
    EXPECT_EQ (slot.builtStyleCount(), 2u);

    const auto second = gridNamed ("Second", 2);
    slot.setUserStyle (&second);
    slot.clearUserStyle();
    EXPECT_EQ (slot.activeUserStyle(), nullptr);
    EXPECT_EQ (slot.userStyleGrid().bars, 2);
}

TEST (UserStyleSlot, StateAttributesRoundTrip)
{
    UserStyleSlot source;
    juce::XmlElement empty ("PARAMS");
    // An attribute left from an earlier save must be removed, or loading this state would bring
    // back a style that is no longer in use.
    empty.setAttribute (userstyle::userStyleAttribute, "stale");
    source.writeState (empty);
    EXPECT_FALSE (empty.hasAttribute (userstyle::userStyleAttribute));
    EXPECT_FALSE (empty.hasAttribute (userstyle::userMelRhythmAttribute));

    // The name passes through two layers of text, the grid's own and the XML around it, so it
    // mixes non-Latin letters, quotes, markup characters, a line break and a control character.
    const auto grid = gridNamed (juce::String::fromUTF8 ("Свой \"стиль\" <&>\n\a"));
    const auto rhythm = rhythmNamed ("Mine");
    source.setUserStyle (&grid);
    source.setMelodyRhythm (rhythm);

    juce::XmlElement xml ("PARAMS");
    source.writeState (xml);
    EXPECT_EQ (xml.getStringAttribute (userstyle::userStyleAttribute), userstyle::writeGrid (grid));
    EXPECT_EQ (xml.getStringAttribute (userstyle::userMelRhythmAttribute), userstyle::writeMelodyRhythm (rhythm));


    // As a host keeps it: the state's text, read back.
    auto reparsed = juce::parseXML (xml.toString());
    ASSERT_NE (reparsed, nullptr);
    auto& copy = *reparsed;

    UserStyleSlot restored;
    restored.readState (copy);
    // Reading takes the attributes out of the state it is given, so the caller is left with a
    // state free of the slot's data.
    EXPECT_FALSE (copy.hasAttribute (userstyle::userStyleAttribute));
    EXPECT_FALSE (copy.hasAttribute (userstyle::userMelRhythmAttribute));
    ASSERT_NE (restored.activeUserStyle(), nullptr);
    EXPECT_EQ (restored.activeUserStyle()->name, grid.name);
    EXPECT_EQ (restored.userStyleGrid().rows, grid.rows);
    const auto restoredRhythm = restored.melodyRhythm();
    ASSERT_TRUE (restoredRhythm.has_value());
    EXPECT_EQ (restoredRhythm->name, "Mine");
    EXPECT_EQ (restoredRhythm->steps, rhythm.steps);
    EXPECT_EQ (restoredRhythm->accents, rhythm.accents);
    EXPECT_EQ (restoredRhythm->degrees, rhythm.degrees);

    // The same through a value tree.
    juce::ValueTree tree ("PARAMS");
    source.writeState (tree);
    UserStyleSlot fromTree;
    fromTree.readState (tree);
    EXPECT_FALSE (tree.hasProperty (userstyle::userStyleAttribute));
    ASSERT_NE (fromTree.activeUserStyle(), nullptr);
    EXPECT_TRUE (fromTree.melodyRhythm().has_value());

    // Nothing in use: nothing written.
    source.clearUserStyle();
    source.clearMelodyRhythm();
    juce::XmlElement none ("PARAMS");
    source.writeState (none);
    EXPECT_FALSE (none.hasAttribute (userstyle::userStyleAttribute));
    EXPECT_FALSE (none.hasAttribute (userstyle::userMelRhythmAttribute));
}

TEST (UserStyleSlot, UnreadableOrMissingAttributesLeaveNothingInUse)
{
    struct Case
    {
        // In style and rhythm, a null pointer means that the attribute is not set at all.
        const char* what;
        const char* style;
        const char* rhythm;
    };
    const Case cases[] = {
        { "absent", nullptr, nullptr },
        { "not json", "garbage", "garbage" },
        { "no main array", "{\"bars\": 1}", "{\"bars\": 1}" },
        { "empty", "", "" },
    };

    for (const auto& c : cases)
    {
        UserStyleSlot slot;
        const auto grid = gridNamed ("Before");
        // Both are filled first, so the checks show that readState drops the earlier style and
        // rhythm when it finds nothing readable.
        slot.setUserStyle (&grid);
        slot.setMelodyRhythm (rhythmNamed ("Before"));

        juce::XmlElement state ("PARAMS");
        if (c.style != nullptr)
            state.setAttribute (userstyle::userStyleAttribute, c.style);
        if (c.rhythm != nullptr)
            state.setAttribute (userstyle::userMelRhythmAttribute, c.rhythm);

        slot.readState (state);
        EXPECT_EQ (slot.activeUserStyle(), nullptr) << c.what;
        EXPECT_FALSE (slot.melodyRhythm().has_value()) << c.what;
        EXPECT_FALSE (state.hasAttribute (userstyle::userStyleAttribute)) << c.what;
        EXPECT_FALSE (state.hasAttribute (userstyle::userMelRhythmAttribute)) << c.what;
    }
}

TEST (UserStyleSlot, InstallersOnTwoThreadsAndAnAudioReaderDoNotRace)
{
    UserStyleSlot slot;
    constexpr int rounds = 1000;
    std::atomic<bool> stop { false };
    std::atomic<int> nonNullSeen { 0 };

    // The audio thread: loads the pointer and reads the style it finds.
    std::thread audio ([&]
                       {
        while (! stop.load())
        {
            if (auto* style = slot.activeUserStyle())
            {
                // The editor's grids have one bar and the host's two, so a finished style has 16
                // or 32 steps.
                if (style->chords.steps.size() == 16u || style->chords.steps.size() == 32u)
                    nonNullSeen.fetch_add (1);
                else
                    ADD_FAILURE() << "style read half-built";
            }
        } });

    // A host restoring states on its own thread while the editor installs on another.
    std::thread host ([&]
                      {
        for (int i = 0; i < rounds; ++i)
        {
            juce::XmlElement state ("PARAMS");
            // Every third round, starting with round 0, has no style attribute, so readState
            // clears the style instead of building one. The rhythm is there in each round.
            if (i % 3 != 0)
                state.setAttribute (userstyle::userStyleAttribute, userstyle::writeGrid (gridNamed ("Host " + juce::String (i), 2)));
            state.setAttribute (userstyle::userMelRhythmAttribute, userstyle::writeMelodyRhythm (rhythmNamed ("Host")));
            slot.readState (state);
        } });

    std::thread editor ([&]
                        {
        for (int i = 0; i < rounds; ++i)
        {
            const auto grid = gridNamed ("Editor " + juce::String (i));
            slot.setUserStyle (&grid);
            slot.setMelodyRhythm (rhythmNamed ("Editor"));
            juce::XmlElement saved ("PARAMS");
            slot.writeState (saved);
            // The host thread may have cleared or replaced the style since the install above, so
            // the attribute can be absent or hold the host's grid. Whatever is written must still
            // parse as a whole grid.
            if (saved.hasAttribute (userstyle::userStyleAttribute))
            {
                userstyle::Grid back;
                EXPECT_TRUE (userstyle::readGrid (saved.getStringAttribute (userstyle::userStyleAttribute), back));
            }
        } });

    // The reader is stopped last, so that it runs against both installers to their end. The checks
    // below need all three threads joined.
    editor.join();
    host.join();
    stop.store (true);
    audio.join();

    // Every install built one style: the editor's and two of every three of the host's.
    EXPECT_EQ (slot.builtStyleCount(), (size_t) (rounds + rounds - (rounds + 2) / 3));

    // What is in use and what would be saved agree.
    juce::XmlElement finalState ("PARAMS");
    // Which thread installed last varies from run to run, so the checks ask only that pointer,
    // grid and written state match each other.
    slot.writeState (finalState);
    EXPECT_EQ (finalState.hasAttribute (userstyle::userStyleAttribute), slot.activeUserStyle() != nullptr);
    if (auto* style = slot.activeUserStyle())
    {
        EXPECT_EQ (style->name, slot.userStyleGrid().name);
    }
}

TEST (UserStyleSlot, ReplacedStylesAreFreedOnceTheAudioThreadLetsGo)
{
    UserStyleSlot slot;
    const auto grid = gridNamed ("Again");
    slot.setUserStyle (&grid);
    // This call plays the audio thread's part: the style it returns counts as held until the next
    // such call.
    const theory::Style* held = slot.activeUserStyle();

    // The audio thread still holds the first style: it survives any number of installs.
    for (int i = 0; i < 2000; ++i)
        slot.setUserStyle (i % 10 == 5 ? nullptr : &grid);
    EXPECT_EQ (held->name, "Again");
    // One install in ten is null, 200 of 2000, so the loop builds 1800 styles on top of the first.
    // With no read in between, at most the held style and the current one are alive. Round 1999
    // installs the grid, so the read below finds a style.
    EXPECT_EQ (slot.builtStyleCount(), 1801u);
    EXPECT_LE (slot.liveStyleCount(), 2u);

    // Once it takes the newer one, the next install frees the old.
    const theory::Style* newer = slot.activeUserStyle();
    EXPECT_NE (newer, held);
    // After this install the slot needs to keep only the style the reader took last and the one
    // just built. The first may be gone, so held must not be read from here on.
    slot.setUserStyle (&grid);
    EXPECT_LE (slot.liveStyleCount(), 2u);
    EXPECT_EQ (newer->name, "Again") << "the style taken last is still alive";

    // Readers off the audio thread keep theirs alive through their own copy.
    auto copy = slot.userStyleInUse();
    slot.setUserStyle (nullptr);
    slot.setUserStyle (&grid);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->name, "Again");
}
} // namespace userstyleslottest
