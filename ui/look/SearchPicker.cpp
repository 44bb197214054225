/*
 * Shows a filtered list of entries in a call-out box, hands back the id of the one chosen, and
 * keeps the starred favourites in a settings file. Typing and starring both lead to refilter,
 * which rebuilds rows from the unchanging entries; painting, clicks and the Return key then work
 * on rows and reach an entry through its entryIndex. A choice from any of them ends in choose,
 * which dismisses the box before calling back. The favourites functions at the end share one file
 * object, and toggleFavourite rereads, edits and saves it in that order.
 */
#include "ui/look/SearchPicker.h"

#include "i18n/Translate.h"
#include "processor/Folders.h"
#include "ui/look/Fonts.h"
#include "ui/look/Skin.h"
#include "ui/look/FittingText.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace look
{
namespace
{
constexpr int margin = 8;
constexpr int searchHeight = 30;
constexpr int searchGap = 6;
constexpr int holderMargin = 48;
constexpr int smallHolderHeight = 249;
constexpr int smallPickerHeight = 200;
const char* const favouritesItemsKey = "items";

// The search text's words: split at single spaces, so two spaces in a row give an empty word (which
// matches everything).
juce::StringArray searchWords (const juce::String& searchText)
{
    juce::StringArray words;
    // Trimming makes a search of spaces alone count as empty, which brings the favourites section
    // back.
    const auto text = searchText.trim();
    if (text.isEmpty())
        return words;
    int start = 0;
    // For "do  re" the spaces at 2 and 3 give "do" and an empty word, and the rest after the loop
    // gives "re".
    for (int space = text.indexOfChar (' '); space >= 0; space = text.indexOfChar (start, ' '))
    {
        words.add (text.substring (start, space));
        start = space + 1;
    }
    words.add (text.substring (start));
    return words;
}

// Splits at \n, \r or \r\n and keeps empty lines: "a\r\nb\n" gives "a", "b" and "". An empty value
// gives no lines at all, not one empty line.
juce::StringArray splitLines (const juce::String& value)
{
    juce::StringArray lines;
    if (value.isEmpty())
        return lines;
    int start = 0;
    const int length = value.length();
    for (int i = 0; i < length; ++i)
    {
        const auto c = value[i];
        if (c == '\n' || c == '\r')
        {
            lines.add (value.substring (start, i));
            // The \n of a \r\n pair is skipped, or it would add an empty line of its own.
            if (c == '\r' && i + 1 < length && value[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    lines.add (value.substring (start));
    return lines;
}
} // namespace

// `current` is an entry's id, not its position in the list; rows showing that id are painted as
// the current choice.
SearchPicker::SearchPicker (std::vector<PickerEntry> entriesToShow, int current, std::function<void (int)> callback)
    : entries (std::move (entriesToShow)), onChosen (std::move (callback)), currentId (current)
{
    const auto& c = SkinColours;
    searchField.setFont (skinFont (15.0f, false));
    searchField.setJustification (juce::Justification::centredLeft);
    searchField.setTextToShowWhenEmpty (i18n::translate ("Поиск…"), c.textDim);
    searchField.setColour (juce::TextEditor::backgroundColourId, c.card);
    searchField.setColour (juce::TextEditor::textColourId, c.text);
    searchField.setColour (juce::TextEditor::outlineColourId, c.border);
    searchField.setColour (juce::TextEditor::focusedOutlineColourId, c.accent);
    searchField.addListener (this);
    addAndMakeVisible (searchField);

    list.setModel (this);
    list.setRowHeight (rowHeight);
    list.setColour (juce::ListBox::backgroundColourId, c.panel);
    addAndMakeVisible (list);

    refilter();
    setSize (defaultWidth, defaultHeight);

    // The user can type at once.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<SearchPicker> (this)]
                                     {
        // The focus can be taken only once the picker is on screen, which it is not during
        // construction, hence the delayed call. The picker may be gone by then, so the weak
        // reference is tested.
        if (weak != nullptr)
            weak->searchField.grabKeyboardFocus(); });
}

SearchPicker::~SearchPicker()
{
    // Called first, while the picker's members still exist.
    if (onClosed)
        onClosed();
    searchField.removeListener (this);
    // The list is destroyed after this body has run; without a model it cannot call back into a
    // picker that is half gone.
    list.setModel (nullptr);
}

// Rows hold positions in entries, and headings hold -1. The list box is told last, when rows is
// complete, since it asks getNumRows for the new count.
void SearchPicker::refilter()
{
    rows.clear();
    const auto words = searchWords (searchField.getText());

    // Favourites are gathered only for an empty search. They come in the order of entries, not the
    // order starred, and appear again under their own group below.
    if (words.isEmpty())
    {
        bool headed = false;
        for (int i = 0; i < (int) entries.size(); ++i)
        {
            const auto& e = entries[(size_t) i];
            if (e.favouriteKey.isEmpty() || !isFavourite (e.favouriteKey))
                continue;
            // Added with the first favourite found, so that no heading stands over an empty
            // section.
            if (!headed)
                rows.push_back ({ true, juce::String (juce::CharPointer_UTF8 ("\xe2\x98\x85 ")) + i18n::translate ("Избранное"), -1 });
            headed = true;
            rows.push_back ({ false, e.text, i });
        }
    }

    bool firstPassing = true;
    juce::String previousGroup;
    for (int i = 0; i < (int) entries.size(); ++i)
    {
        const auto& e = entries[(size_t) i];
        const auto haystack = e.text + " " + e.group;
        bool passes = true;
        // Each word must occur somewhere in the text or the group, in any order and regardless of
        // case: "tri min" finds "C minor" in the group "Triads".
        for (const auto& word : words)
            if (!haystack.containsIgnoreCase (word))
            {
                passes = false;
                break;
            }
        if (!passes)
            continue;
        // A heading marks a change of group between neighbouring entries that pass, so entries of
        // one group must stand together: groups A, A, B, A would give the headings A, B, A.
        if ((firstPassing || e.group != previousGroup) && e.group.isNotEmpty())
            rows.push_back ({ true, e.group, -1 });
        firstPassing = false;
        previousGroup = e.group;
        rows.push_back ({ false, e.text, i });
    }

    list.updateContent();
    list.repaint();
}

int SearchPicker::getNumRows() { return (int) rows.size(); }

void SearchPicker::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A list box may ask for rows past the last one, to fill its empty space.
    if (row < 0 || row >= (int) rows.size())
        return;
    const auto& c = SkinColours;
    const auto& r = rows[(size_t) row];

    if (r.isHeading)
    {
        g.setColour (c.accent);
        g.setFont (skinFont (12.0f, true));
        drawFittingText (g, r.text, juce::Rectangle<int> (8, 0, width - 16, height), juce::Justification::bottomLeft);
        return;
    }

    // Headings have returned above, so entryIndex is a valid position here.
    const auto& e = entries[(size_t) r.entryIndex];
    const bool isCurrent = e.id == currentId;
    if (selected || isCurrent)
    {
        g.setColour (selected ? c.accent.withAlpha ((juce::uint8) 0x38) : c.card);
        g.fillRoundedRectangle (2.0f, 1.0f, (float) width - 4, (float) height - 2, 5.0f);
    }
    if (e.favouriteKey.isNotEmpty())
    {
        const bool favourite = isFavourite (e.favouriteKey);
        g.setColour (favourite ? c.highlight : c.textDim.withAlpha ((juce::uint8) 0x80));
        g.setFont (skinFont (15.0f, false));
        // The star takes x from 4 to 26, inside the click column that ends at starColumnEnd (27);
        // the text starts at 30.
        drawFittingText (g, juce::String (juce::CharPointer_UTF8 (favourite ? "\xe2\x98\x85" : "\xe2\x98\x86")), juce::Rectangle<int> (4, 0, 22, height), juce::Justification::centred);
    }
    g.setColour (c.text);
    g.setFont (skinFont (14.0f, isCurrent));
    drawFittingText (g, e.text, juce::Rectangle<int> (30, 0, width - 36, height), juce::Justification::centredLeft, 1, 0.8f);
}

void SearchPicker::clickRow (int row, int x)
{
    if (row < 0 || row >= (int) rows.size() || rows[(size_t) row].isHeading)
        return;
    const int index = rows[(size_t) row].entryIndex;
    const auto key = entries[(size_t) index].favouriteKey;
    // A click in the star column of an entry without a favourite key falls through and chooses the
    // entry.
    if (x <= starColumnEnd && key.isNotEmpty())
    {
        toggleFavourite (key);
        // Starring changes the favourites section, so the rows are rebuilt; the picker stays open.
        refilter();
        return;
    }
    choose (index);
}

void SearchPicker::listBoxItemClicked (int row, const juce::MouseEvent& e) { clickRow (row, e.x); }

void SearchPicker::returnKeyPressed (int row)
{
    if (row >= 0 && row < (int) rows.size() && !rows[(size_t) row].isHeading)
        choose (rows[(size_t) row].entryIndex);
}

void SearchPicker::textEditorTextChanged (juce::TextEditor&) { refilter(); }

// Takes the first row that is an entry: the best-placed match, or the first favourite while the
// search is empty. With no entry listed nothing happens.
void SearchPicker::textEditorReturnKeyPressed (juce::TextEditor&)
{
    for (const auto& r : rows)
        if (!r.isHeading)
            return choose (r.entryIndex);
}

void SearchPicker::textEditorEscapeKeyPressed (juce::TextEditor&) { dismissCallout(); }

void SearchPicker::dismissCallout()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void SearchPicker::choose (int entryIndex)
{
    if (entryIndex < 0 || entryIndex >= (int) entries.size())
        return;
    const int id = entries[(size_t) entryIndex].id;
    // The box deletes this picker once it has gone, so the callback is copied first.
    auto callback = onChosen;
    dismissCallout();
    if (callback)
        callback (id);
}

void SearchPicker::paint (juce::Graphics& g) { g.fillAll (SkinColours.panel); }

void SearchPicker::resized()
{
    auto area = getLocalBounds().reduced (margin);
    searchField.setBounds (area.removeFromTop (juce::jmin (searchHeight, area.getHeight())));
    area.removeFromTop (juce::jmin (searchGap, area.getHeight()));
    list.setBounds (area);
}

// With a picker of 460, a holder of 600 keeps 460, one of 400 gives 400 - 48 = 352, and one of 240
// gives the fixed 200. The limit of 249 is where the subtraction would first yield more than 200
// (201).
int pickerHeightFor (int holderHeight, int pickerHeight) noexcept
{
    if (holderHeight - holderMargin >= pickerHeight)
        return pickerHeight;
    return holderHeight < smallHolderHeight ? smallPickerHeight : holderHeight - holderMargin;
}

void showPickerCallout (std::unique_ptr<SearchPicker> picker, juce::Component& target)
{
    if (picker == nullptr)
        return;
    juce::Component* holder = nullptr;
    // The nearest plug-in editor above the target becomes the box's parent; without one, the
    // top-level component does.
    for (auto* p = target.getParentComponent(); p != nullptr && holder == nullptr; p = p->getParentComponent())
        if (dynamic_cast<juce::AudioProcessorEditor*> (p) != nullptr)
            holder = p;
    if (holder == nullptr)
        holder = target.getTopLevelComponent();

    // Sized before the hand-over, because the box arranges itself around its content's size.
    picker->setSize (picker->getWidth(), pickerHeightFor (holder->getHeight(), picker->getHeight()));
    // The box becomes a child of holder, so the target's screen position is converted to holder's
    // coordinates.
    const auto area = holder->getLocalArea (nullptr, target.getScreenBounds());
    juce::CallOutBox::launchAsynchronously (std::move (picker), area, holder);
}

juce::PropertiesFile::Options favouritesOptions()
{
    juce::PropertiesFile::Options o;
    o.applicationName = "Quellory";
    // JUCE 7 places a properties file under ~/<folderName> on Linux; the file itself is opened in the
    // settings folder by hand (XDG_CONFIG_HOME may point elsewhere).
    o.folderName = ".config/Quellory";
    o.filenameSuffix = ".favourites";
    o.osxLibrarySubFolder = "Application Support";
    o.storageFormat = juce::PropertiesFile::storeAsXML;
    o.millisecondsBeforeSaving = 3000;
    o.commonToAllUsers = false;
    o.ignoreCaseOfKeyNames = false;
    return o;
}

prefs::SettingsFile& favouritesFile()
{
    // One object per file, made again only when the settings folder changes (between tests). The
    // first one is made with its holder, which therefore goes before the framework's object count.
    const auto fileHere = []
    { return folders::config().getChildFile ("Quellory.favourites"); };
    static std::unique_ptr<prefs::SettingsFile> file = std::make_unique<prefs::SettingsFile> (fileHere(), favouritesOptions());
    // Replacing the object destroys the old one, so a reference from an earlier call must not be
    // kept across a change of folder.
    if (const auto wanted = fileHere(); file->getFile() != wanted)
        file = std::make_unique<prefs::SettingsFile> (wanted, favouritesOptions());
    return *file;
}

juce::StringArray loadFavourites() { return splitLines (favouritesFile().getValue (favouritesItemsKey, {})); }

bool isFavourite (const juce::String& key)
{
    // The comparison is case-sensitive here and in toggleFavourite.
    return key.isNotEmpty() && loadFavourites().contains (key, false);
}

void toggleFavourite (const juce::String& key)
{
    if (key.isEmpty())
        return;
    auto& file = favouritesFile();
    // Both programs write the whole list and the last writer wins: reading the file again first keeps
    // a star set meanwhile by the other one.
    file.getAllProperties().clear();
    file.reload();

    // Must follow the reload, since loadFavourites reads the same file object.
    auto lines = loadFavourites();
    // Drops blank lines, backwards so that a removal does not shift the lines still to be tested.
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].trim().isEmpty())
            lines.remove (i);
    // A new key goes to the end, which keeps the order starred. Keys are stored one per line, so a
    // key must not contain a line break: it would be read back as two.
    if (lines.contains (key, false))
        lines.removeString (key, false);
    else
        lines.add (key);
    file.setValue (favouritesItemsKey, lines.joinIntoString ("\n"));
    file.saveIfNeeded();
}
} // namespace look
