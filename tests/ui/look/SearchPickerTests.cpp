/*
 * Checks a searchable list with headings and stars, and the functions that keep the starred keys
 * on disk. The picker turns its entries and the search text into visible rows in refilter(); a
 * click or Return then toggles a star or hands the entry's id to the callback. The tests call
 * these methods directly and compare rows as plain text. Favourites sit in one settings file
 * shared by the process, so tests that depend on them empty or overwrite it first.
 */
#include "processor/Folders.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "ui/look/SearchPicker.h"
#include "ui/look/Skin.h"

#include <gtest/gtest.h>

namespace searchpickertests
{
using namespace look;

namespace
{
// "Keys" comes in two runs with "Strings" between them, so its heading is expected twice in an
// unfiltered list. The last entry has neither group nor key: it gets no heading and cannot be
// starred.
std::vector<PickerEntry> moods()
{
    return { { 1, "Warm Pad", "Keys", "sound:1" }, { 2, "Electric Piano", "Keys", "sound:2" }, { 3, "Nylon Guitar", "Strings", "sound:3" }, { 4, "Cello", "Strings", "sound:4" }, { 5, "Soft Piano", "Keys", "sound:5" }, { 6, "Plain", "", "" } };
}

juce::StringArray describe (const std::vector<PickerRow>& rows)
{
    juce::StringArray out;
    for (const auto& r : rows)
        out.add ((r.isHeading ? "# " : "") + r.text);
    return out;
}

void clearFavourites()
{
    favouritesFile().setValue ("items", juce::String());
    // Saved at once because toggleFavourite() takes in what the file holds; stars left there by an
    // earlier test would otherwise come back.
    favouritesFile().saveIfNeeded();
}

struct FilterCase
{
    const char* name;
    const char* search;
    std::vector<const char*> favourites;
    std::vector<const char*> rows;
};

std::ostream& operator<< (std::ostream& os, const FilterCase& c) { return os << c.name; }

class PickerFilter : public ::testing::TestWithParam<FilterCase>
{
protected:
    testsupport::LanguageGuard languageGuard;
};

INSTANTIATE_TEST_SUITE_P (
    Cases, PickerFilter,
    ::testing::Values (
        FilterCase { "EmptyWithoutFavourites", "", {}, { "# Keys", "Warm Pad", "Electric Piano", "# Strings", "Nylon Guitar", "Cello", "# Keys", "Soft Piano", "Plain" } },
        FilterCase { "EmptyListsFavouritesFirstAndAgain", "", { "sound:3", "sound:5" }, { "# ★ Favourites", "Nylon Guitar", "Soft Piano", "# Keys", "Warm Pad", "Electric Piano", "# Strings", "Nylon Guitar", "Cello", "# Keys", "Soft Piano", "Plain" } },
        FilterCase { "TwoWordsAnyCaseAndSpacing", "  piano   KEYS ", { "sound:5" }, { "# Keys", "Electric Piano", "Soft Piano" } },
        FilterCase { "GroupNameKeepsTheGroup", "strings", {}, { "# Strings", "Nylon Guitar", "Cello" } },
        FilterCase { "NoMatch", "banjo", {}, {} },
        FilterCase { "EntryWithoutGroupHasNoHeading", "pla", {}, { "Plain" } }),
    [] (const auto& row)
    { return std::string (row.param.name); });

// Words are matched in any case against name and group together, and all must match: "  piano
// KEYS " keeps Electric Piano and Soft Piano. With the Strings entries gone, the two runs of Keys
// meet under one heading. The starred sound:5 gets no favourites section there, since that is
// shown for an empty search.
TEST_P (PickerFilter, KeepsMatchingEntriesUnderTheirHeadings)
{
    i18n::languageOverride = 1;
    clearFavourites();
    for (auto* key : GetParam().favourites)
        toggleFavourite (key);
    SearchPicker picker (moods(), -1, {});
    picker.searchBox().setText (GetParam().search, false);
    picker.refilter(); // the field tells its listener asynchronously
    juce::StringArray expected;
    for (auto* row : GetParam().rows)
        expected.add (testsupport::utf8 (row));
    EXPECT_EQ (describe (picker.visibleRows()), expected);
}

// x = 27 still belongs to the star column and 28 is the first pixel that chooses. Starring
// rebuilds the rows at once: row 1 changes from Warm Pad under Keys to Warm Pad under the
// favourites heading, and back when it is unstarred. Star clicks must not reach the callback.
TEST (SearchPicker, StarColumnTogglesAndTheRestChooses)
{
    clearFavourites();
    int chosen = 0, calls = 0;
    SearchPicker picker (moods(), 2, [&] (int id)
                         {
        chosen = id;
        ++calls; });
    // Row 1 is "Warm Pad" under "Keys".
    picker.clickRow (1, 27);
    EXPECT_TRUE (isFavourite ("sound:1"));
    EXPECT_EQ (describe (picker.visibleRows())[0], testsupport::utf8 ("# ★ ") + i18n::translate ("Избранное"));
    EXPECT_EQ (calls, 0);
    // Now row 1 is the favourite itself; its star removes it again.
    picker.clickRow (1, 5);
    EXPECT_FALSE (isFavourite ("sound:1"));
    EXPECT_EQ (picker.visibleRows()[0].text, "Keys");
    picker.clickRow (1, 28);
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (chosen, 1);
}

// Plain has no key to star, so even x = 3 chooses it. It is the last row because the entries keep
// their order.
TEST (SearchPicker, EntryWithoutAKeyIsChosenFromItsStarColumn)
{
    clearFavourites();
    int chosen = 0;
    SearchPicker picker (moods(), -1, [&] (int id)
                         { chosen = id; });
    picker.clickRow ((int) picker.visibleRows().size() - 1, 3);
    EXPECT_EQ (chosen, 6);
    picker.clickRow (0, 100); // a heading does nothing
    EXPECT_EQ (chosen, 6);
}

// Return skips headings: "cello" leaves "# Strings" and "Cello", and id 4 is chosen. If no entry
// is left the callback must stay silent, which is why chosen goes back to 0 before the second
// search.
TEST (SearchPicker, ReturnChoosesTheFirstEntry)
{
    clearFavourites();
    int chosen = 0;
    SearchPicker picker (moods(), -1, [&] (int id)
                         { chosen = id; });
    picker.searchBox().setText ("cello", false);
    picker.refilter(); // the field tells its listener asynchronously
    picker.textEditorReturnKeyPressed (picker.searchBox());
    EXPECT_EQ (chosen, 4);
    chosen = 0;
    picker.searchBox().setText ("nothing at all", false);
    picker.refilter(); // the field tells its listener asynchronously
    picker.textEditorReturnKeyPressed (picker.searchBox());
    EXPECT_EQ (chosen, 0);
    SearchPicker empty ({}, -1, [&] (int id)
                        { chosen = id; });
    empty.textEditorReturnKeyPressed (empty.searchBox());
    empty.returnKeyPressed (0);
    EXPECT_EQ (chosen, 0);
}

// onClosed runs when the picker is destroyed, so closed is declared outside the picker's scope and
// outlives it.
TEST (SearchPicker, ClosingCallsOnClosed)
{
    bool closed = false;
    {
        SearchPicker picker (moods(), -1, {});
        picker.onClosed = [&closed]
        { closed = true; };
    }
    EXPECT_TRUE (closed);
}

TEST (SearchPicker, LayoutKeepsItsMargins)
{
    SearchPicker picker (moods(), -1, {});
    EXPECT_EQ (picker.getWidth(), 340);
    EXPECT_EQ (picker.getHeight(), 460);
    EXPECT_EQ (picker.searchBox().getBounds(), juce::Rectangle<int> (8, 8, 324, 30));
    EXPECT_EQ (picker.listBox().getBounds(), juce::Rectangle<int> (8, 44, 324, 408));
    EXPECT_EQ (picker.listBox().getRowHeight(), 26);
    // Margins of 8 px leave 20 - 16 = 4 px of height; the search box takes them all and the list
    // is held at 0 instead of going negative.
    picker.setSize (10, 20); // never below zero
    EXPECT_EQ (picker.searchBox().getHeight(), 4);
    EXPECT_EQ (picker.listBox().getHeight(), 0);
}

struct HeightCase
{
    int holder, picker;
};

std::ostream& operator<< (std::ostream& os, const HeightCase& c) { return os << c.holder; }

class PickerHeight : public ::testing::TestWithParam<HeightCase>
{
};

INSTANTIATE_TEST_SUITE_P (Holders, PickerHeight,
                          ::testing::Values (HeightCase { 400, 352 }, HeightCase { 240, 200 }, HeightCase { 600, 460 }, HeightCase { 508, 460 },
                                             HeightCase { 507, 459 }, HeightCase { 248, 200 }, HeightCase { 249, 201 }),
                          [] (const auto& row)
                          { return "Holder" + std::to_string (row.param.holder); });

// The picker gets the holder's height less 48, but at least 200 and at most the default 460. 507
// gives 459 and 508 the full 460; 240 would give 192 and is raised to 200.
TEST_P (PickerHeight, FitsTheEditor)
{
    EXPECT_EQ (pickerHeightFor (GetParam().holder, SearchPicker::defaultHeight), GetParam().picker);
}

// The box is added to the holder, not to the desktop, so it is looked for among the holder's
// children, with the picker inside it. The holder's height gives 400 - 48 = 352.
TEST (ShowPickerCallout, PicksTheHolderAndLimitsTheHeight)
{
    juce::Component holder;
    holder.setSize (500, 400);
    juce::Component target;
    holder.addAndMakeVisible (target);
    target.setBounds (20, 20, 100, 30);
    showPickerCallout (std::make_unique<SearchPicker> (moods(), -1, nullptr), target);
    juce::CallOutBox* box = nullptr;
    for (auto* child : holder.getChildren())
        if (auto* b = dynamic_cast<juce::CallOutBox*> (child))
            box = b;
    ASSERT_NE (box, nullptr);
    SearchPicker* picker = nullptr;
    for (auto* child : box->getChildren())
        if (auto* p = dynamic_cast<SearchPicker*> (child))
            picker = p;
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getHeight(), 352);
    EXPECT_EQ (picker->getWidth(), 340);
    picker->textEditorEscapeKeyPressed (picker->searchBox());
    testsupport::runMessageLoop (100);
    for (auto* child : holder.getChildren())
        EXPECT_EQ (dynamic_cast<juce::CallOutBox*> (child), nullptr);
}

// Keys are stored under "items", one per line, in the order they were starred. An empty key is
// ignored and comparison is case-sensitive. A second PropertiesFile reads the file again, so the
// check is on what reached the disk.
TEST (Favourites, KeptInTheSettingsFolderInOrder)
{
    clearFavourites();
    toggleFavourite ("style:3");
    toggleFavourite ("mood:1:2");
    toggleFavourite ("");
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "style:3", "mood:1:2" }));
    const auto file = folders::config().getChildFile ("Quellory.favourites");
    ASSERT_TRUE (file.existsAsFile());
    juce::PropertiesFile onDisk (file, favouritesOptions());
    EXPECT_EQ (onDisk.getValue ("items"), "style:3\nmood:1:2");
    EXPECT_FALSE (isFavourite (""));
    EXPECT_FALSE (isFavourite ("STYLE:3"));
}

// Toggling a key that is present removes every copy of it and, along the way, the empty and the
// whitespace-only line.
TEST (Favourites, UnstarRemovesDuplicatesAndBlankLines)
{
    favouritesFile().setValue ("items", "a\n\nkey\n  \nb\nkey");
    favouritesFile().saveIfNeeded();
    toggleFavourite ("key");
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "a", "b" }));
}

// A carriage return followed by a line feed counts as one break, and the blank line before "d" is
// kept on reading. An empty value gives an empty list, not a list with one empty string.
TEST (Favourites, LinesSplitAtEveryKindOfBreak)
{
    favouritesFile().setValue ("items", "a\r\nb\rc\n\nd");
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "a", "b", "c", "", "d" }));
    favouritesFile().setValue ("items", "");
    EXPECT_TRUE (loadFavourites().isEmpty());
}

// toggleFavourite() has to read the file again before it adds its key. If it wrote back its own
// list from memory, bass:7 would be lost.
TEST (Favourites, StarSetByTheOtherProgramIsKept)
{
    clearFavourites();
    toggleFavourite ("sound:1");
    // The other deliverable writes its whole list meanwhile.
    {
        juce::PropertiesFile other (folders::config().getChildFile ("Quellory.favourites"), favouritesOptions());
        other.setValue ("items", "sound:1\nbass:7");
        other.saveIfNeeded();
    }
    toggleFavourite ("drums:2");
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "sound:1", "bass:7", "drums:2" }));
}

TEST (Favourites, DamagedFileReadsAsNoFavourites)
{
    const auto file = folders::config().getChildFile ("Quellory.favourites");
    file.replaceWithText ("<not a properties file");
    toggleFavourite ("sound:9");
    EXPECT_EQ (loadFavourites(), juce::StringArray ({ "sound:9" }));
}

TEST (SearchPickerPaint, StarsAndCurrentEntry)
{
    testsupport::SkinGuard guard;
    skinPalette (0);
    clearFavourites();
    toggleFavourite ("sound:2");
    SearchPicker picker (moods(), 1, {});
    // Rows: 0 favourites heading, 1 Electric Piano (favourite), 2 Keys, 3 Warm Pad (current) ...
    juce::Image image (juce::Image::ARGB, 324, 26, true);
    {
        juce::Graphics g (image);
        picker.paintListBoxItem (3, g, 324, 26, false);
    }
    EXPECT_EQ (image.getPixelAt (200, 13), SkinColours.card); // the current entry's background
    juce::Image star (juce::Image::ARGB, 324, 26, true);
    {
        juce::Graphics g (star);
        picker.paintListBoxItem (1, g, 324, 26, false);
    }
    bool highlightInk = false;
    for (int y = 0; y < 26; ++y)
        for (int x = 4; x < 26; ++x)
            highlightInk = highlightInk || testsupport::coloursNear (star.getPixelAt (x, y), SkinColours.highlight, 2);
    EXPECT_TRUE (highlightInk);
    // Row 99 is passed as selected, so not even a selection background may be drawn for a row that
    // does not exist.
    juce::Image outOfRange (juce::Image::ARGB, 324, 26, true);
    {
        juce::Graphics g (outOfRange);
        picker.paintListBoxItem (99, g, 324, 26, true);
    }
    EXPECT_EQ (testsupport::countPixelsDifferentFrom (outOfRange, juce::Colours::transparentBlack), 0);
}
} // namespace
} // namespace searchpickertests
