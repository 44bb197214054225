#pragma once

#include "processor/SettingsFile.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace look
{
// One choosable entry of a SearchPicker.
struct PickerEntry
{
    int id = 0;
    juce::String text; // the row's text; searched
    juce::String group; // its section; searched; empty = no heading
    juce::String favouriteKey; // key in the favourites file; empty = no star
};

// One row of the filtered list: a heading or an entry.
struct PickerRow
{
    bool isHeading = false;
    juce::String text;
    int entryIndex = -1;
};

// The searchable list that replaces a popup menu wherever a list is long: a search field over a list
// with section headings; typing filters word by word; entries can be starred as favourites, listed
// first while the search is empty. It lives in a call-out box and hands the chosen id back.
class SearchPicker : public juce::Component, public juce::ListBoxModel, public juce::TextEditor::Listener
{
public:
    static constexpr int defaultWidth = 340;
    static constexpr int defaultHeight = 460;
    static constexpr int rowHeight = 26;
    static constexpr int starColumnEnd = 27; // a click at x ≤ this toggles the star

    SearchPicker (std::vector<PickerEntry> entries, int currentId, std::function<void (int)> onChosen);
    ~SearchPicker() override;

    std::function<void()> onClosed;

    void refilter();
    const std::vector<PickerRow>& visibleRows() const noexcept { return rows; }
    juce::TextEditor& searchBox() noexcept { return searchField; }
    juce::ListBox& listBox() noexcept { return list; }

    // Chooses an entry: dismisses the enclosing call-out box, then calls back with the entry's id.
    void choose (int entryIndex);
    // What a click on a row at x does: toggles the star or chooses.
    void clickRow (int row, int x);

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int lastRowSelected) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void dismissCallout();

    std::vector<PickerEntry> entries;
    std::vector<PickerRow> rows;
    juce::TextEditor searchField;
    juce::ListBox list;
    std::function<void (int)> onChosen;
    int currentId;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SearchPicker)
    JUCE_DECLARE_NON_COPYABLE (SearchPicker)
};

// Sizes the picker to fit the editor that holds the target and shows it in a call-out box pointing at
// the target; the box owns the picker.
void showPickerCallout (std::unique_ptr<SearchPicker> picker, juce::Component& target);
// The picker height that fits a holder of a given height.
int pickerHeightFor (int holderHeight, int pickerHeight) noexcept;

// Favourites, shared by every picker and by both programs: "Quellory.favourites" in the settings
// folder, key "items", one favourite key per line in the order starred.
juce::PropertiesFile::Options favouritesOptions();
prefs::SettingsFile& favouritesFile(); // saved through safefile: a failed write keeps the file
juce::StringArray loadFavourites();
bool isFavourite (const juce::String& key);
// Stars or unstars a key. The file is read again first, so a star set meanwhile by the other program
// is kept.
void toggleFavourite (const juce::String& key);
} // namespace look
