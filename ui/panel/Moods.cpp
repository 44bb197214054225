/*
 * Turns the built-in progression catalogue and the user's preset files into a popup menu, a search
 * list and a flat list for stepping through presets. Catalogue texts are parsed in the current key
 * and mode before their chords are shown, so the same entry reads differently when either changes.
 * A menu pick comes back as a number that catalogueEntryOf splits into category and index, while
 * positionOf finds the matching place in the flat list. That list and the menu must keep the same
 * order, because stepping and the button's "3/12" text follow it. The last functions supply an
 * empty or a random chain.
 */
#include "ui/panel/Moods.h"

#include "core/ChordSymbols.h"
#include "i18n/Translate.h"
#include "ui/look/Drawing.h"
#include "ui/palettes/ChordSourceView.h"
#include "ui/panel/Presets.h"

#include <algorithm>

namespace panel
{
namespace
{
using catalogue::BuiltinProgression;
using catalogue::ProgressionCategory;
using chords::MenuEntry;

constexpr float magnifierSide = 13.0f; // fits the menu's tick column

// Used for sorting alone; the chord counts shown in headers come from the parsed chain. Two spaces
// in a row add an extra token, and an empty text counts as 1. The pointer must not be null.
int moodTokenCount (const char* text)
{
    // Tokens as the list counts them: the text split at every single space.
    int count = 1;
    for (auto* c = text; *c != 0; ++c)
        if (*c == ' ')
            ++count;
    return count;
}

// JUCE expects plain ASCII when a String is built straight from a char pointer, so literals with
// dots, dashes, stars or arrows go through here.
juce::String moodsUtf8 (const char* text) { return juce::String::fromUTF8 (text); }

// The cut is made after translation, so a translated name needs the same spaced dot to be
// shortened: "A · B" gives "A", and a name without it stays whole. The category must be a valid
// index, as it is not checked.
juce::String moodShortCategoryName (int category)
{
    const auto name = i18n::translate (catalogue::progressionCategories()[(size_t) category].name);
    const auto cut = name.indexOf (moodsUtf8 (" · "));
    return cut >= 0 ? name.substring (0, cut) : name;
}

// The tonic and mode used for the chain may differ from the caller's, so the mode is handed back
// through modeOut. Chord names must be worked out with that mode, not with the one passed in.
theory::Progression moodParsedEntry (const BuiltinProgression& entry, int key, int mode, bool moodSetsMode, int& modeOut)
{
    const auto [tonic, chainMode] = catalogue::catalogueTonicAndMode (entry, key, mode, moodSetsMode);
    theory::Progression chain;
    catalogue::parseRomanProgression (chain, entry.text, tonic, key, chainMode);
    modeOut = chainMode;
    return chain;
}

MenuEntry moodMenuHeader (const juce::String& text)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::header;
    e.text = text;
    return e;
}

MenuEntry moodMenuItem (int id, const juce::String& text, bool enabled = true, bool ticked = false)
{
    MenuEntry e;
    e.id = id;
    e.text = text;
    e.enabled = enabled;
    e.ticked = ticked;
    return e;
}

MenuEntry moodMenuSubmenu (const juce::String& text, std::vector<MenuEntry> children)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::submenu;
    e.text = text;
    e.children = std::move (children);
    return e;
}

MenuEntry moodSeparator()
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::separator;
    return e;
}

std::vector<MenuEntry> moodCategorySubmenu (int c, const MoodMenuState& state)
{
    const auto& category = catalogue::progressionCategories()[(size_t) c];
    std::vector<MenuEntry> items;
    // No chain has -1 chords, so the first entry always gets a header.
    int previousCount = -1;
    for (int i : entriesByChordCount (category))
    {
        const auto& entry = category.entries[(size_t) i];
        // Only receives the output of the parse; the item text works out its own chain mode.
        int mode = 0;
        const auto count = moodParsedEntry (entry, state.key, state.mode, state.moodSetsMode, mode).count;
        // A header starts each run of equal counts: 3, 4, 4, 8 gives headers before the first,
        // second and fourth entries. This relies on the entries arriving already sorted by length.
        if (count != previousCount)
            items.push_back (moodMenuHeader (chordCountHeader (count)));
        previousCount = count;
        items.push_back (moodMenuItem (catalogueId (c, i), moodItemText (state.key, state.mode, state.moodSetsMode, entry)));
    }
    return items;
}
} // namespace

//==============================================================================
std::vector<int> entriesByChordCount (const ProgressionCategory& category)
{
    // Indices are sorted rather than entries, because menu ids and favourite keys are built from
    // the catalogue position.
    std::vector<int> order ((size_t) category.entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int) i;
    // The stable sort keeps catalogue order among entries of equal length: token counts 4, 3, 4
    // give the order 1, 0, 2.
    std::stable_sort (order.begin(), order.end(), [&category] (int a, int b)
                      { return moodTokenCount (category.entries[(size_t) a].text) < moodTokenCount (category.entries[(size_t) b].text); });
    return order;
}

std::vector<PresetEntry> presetEntries (const juce::Array<juce::File>& userPresets)
{
    const auto& categories = catalogue::progressionCategories();
    std::vector<PresetEntry> list;
    list.reserve ((size_t) catalogue::numBuiltinProgressions + (size_t) userPresets.size());

    // Pinned categories come first and keep their catalogue order, unsorted, just as moodMenu
    // shows them.
    for (size_t c = 0; c < categories.size(); ++c)
        if (categories[c].pinned)
            for (size_t i = 0; i < categories[c].entries.size(); ++i)
                list.push_back ({ (int) c, (int) i, {} });

    // Only groups 0 and 1 are walked, here and in moodMenu. A new group number has to be added in
    // both places, or its categories appear in neither.
    for (int group : { 0, 1 })
        for (size_t c = 0; c < categories.size(); ++c)
            if (!categories[c].pinned && categories[c].group == group)
                for (int i : entriesByChordCount (categories[c]))
                    list.push_back ({ (int) c, i, {} });

    // User presets have no catalogue position, so both numbers are -1 and the file identifies
    // them.
    for (const auto& file : userPresets)
        list.push_back ({ -1, -1, file });
    return list;
}

std::vector<PresetEntry> presetEntries() { return presetEntries (listUserPresets()); }

// A selection inside the list wins over the current file. The file is named only if it still
// exists on disk; otherwise the prompt to choose stays.
juce::String presetButtonText (const std::vector<PresetEntry>& entries, int selectedPreset, const juce::File& currentPresetFile)
{
    auto text = i18n::translate ("Выбрать прогрессию…");
    if (selectedPreset >= 0 && selectedPreset < (int) entries.size())
    {
        const auto& chosen = entries[(size_t) selectedPreset];
        if (chosen.isUserPreset())
            text = "User: " + chosen.file.getFileNameWithoutExtension();
        else
        {
            // The place is counted in list order, not by catalogue index. If a category fills
            // positions 10 to 14 and 12 is selected, the text ends in "3/5".
            int place = 0, total = 0;
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].category == chosen.category)
                {
                    ++total;
                    if ((int) i <= selectedPreset)
                        ++place;
                }
            text = moodShortCategoryName (chosen.category) + "  " + juce::String (place) + "/" + juce::String (total);
        }
    }
    else if (currentPresetFile != juce::File() && currentPresetFile.existsAsFile())
        text = "User: " + currentPresetFile.getFileNameWithoutExtension();
    return text + moodsUtf8 ("  ▾");
}

int steppedPosition (int selectedPreset, int direction, int size) noexcept
{
    if (size <= 0)
        return -1;
    // With nothing selected, stepping forward starts at the first entry and stepping back at the
    // last.
    if (selectedPreset < 0)
        return direction > 0 ? 0 : size - 1;
    // Adding size keeps the sum from going negative for a step of -1. With size 5, position 4 and
    // +1 give 10 % 5 = 0, and position 0 and -1 give 4. A selection left over from a longer list
    // is first pulled back to the last entry.
    return (direction + size + juce::jmin (selectedPreset, size - 1)) % size;
}

// Returns -1 when the entry is not in the list, which steppedPosition treats as no selection.
// Should the pair occur twice, the last place wins.
int positionOf (const std::vector<PresetEntry>& entries, int category, int index)
{
    int found = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!entries[i].isUserPreset() && entries[i].category == category && entries[i].index == index)
            found = (int) i;
    return found;
}

// Files are matched by full path, so presets of the same name in different folders stay distinct.
int positionOf (const std::vector<PresetEntry>& entries, const juce::File& file)
{
    int found = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].isUserPreset() && entries[i].file.getFullPathName() == file.getFullPathName())
            found = (int) i;
    return found;
}

//==============================================================================
std::optional<std::pair<int, int>> catalogueEntryOf (int id)
{
    if (id < 1000)
        return std::nullopt;
    // Each category owns a block of 100 ids from 1000 up: 1203 is category 2, index 3. A category
    // can therefore hold at most 100 entries before its ids run into the next block.
    const int category = (id - 1000) / 100, index = (id - 1000) % 100;
    const auto& categories = catalogue::progressionCategories();
    // The category is tested first, so the entries of a category that does not exist are never
    // looked up.
    if (category >= (int) categories.size() || index >= (int) categories[(size_t) category].entries.size())
        return std::nullopt;
    return std::make_pair (category, index);
}

// The key is made of positions, such as "mood:2:3". Reordering or inserting catalogue entries
// would make a key kept from before point at a different progression.
juce::String moodFavouriteKey (int category, int index) { return "mood:" + juce::String (category) + ":" + juce::String (index); }

// A negative limit means the whole chain; otherwise at most limit symbols are returned, fewer if
// the chain is shorter.
juce::StringArray entryChordSymbols (const BuiltinProgression& entry, int key, int mode, bool moodSetsMode, int limit)
{
    int chainMode = 0;
    const auto chain = moodParsedEntry (entry, key, mode, moodSetsMode, chainMode);
    const int shown = limit < 0 ? chain.count : juce::jmin (limit, chain.count);
    juce::StringArray symbols;
    for (int i = 0; i < shown; ++i)
        symbols.add (theory::chordSymbol (theory::slotChord (chain, i, key, chainMode), key, chainMode));
    return symbols;
}

juce::String moodItemText (int key, int mode, bool moodSetsMode, const BuiltinProgression& entry)
{
    // The full chain is requested so that a longer one can be recognised: 8 chords are shown as
    // they are, 9 are cut to 8 with an ellipsis.
    const auto all = entryChordSymbols (entry, key, mode, moodSetsMode, -1);
    juce::StringArray first8;
    for (int i = 0; i < juce::jmin (8, all.size()); ++i)
        first8.add (all[i]);
    auto chords = first8.joinIntoString ("  ");
    if (all.size() >= 9)
        chords << moodsUtf8 ("  …");
    if (entry.name != nullptr)
        return i18n::translate (entry.name) + moodsUtf8 ("   —   ") + chords;
    return chords;
}

juce::String chordCountHeader (int chords)
{
    // Russian plural rule: endings 2 to 4 take the "few" form except 12 to 14. So 3 and 24 give
    // "аккорда", while 8 and 12 give "аккордов".
    const int lastTwo = chords % 100, last = chords % 10;
    const bool few = (last >= 2 && last <= 4) && !(lastTwo >= 12 && lastTwo <= 14);
    return juce::String (chords) + " " + i18n::translate (few ? "аккорда" : "аккордов");
}

chords::MenuModel moodMenu (const MoodMenuState& state)
{
    const auto& categories = catalogue::progressionCategories();
    chords::MenuModel menu;

    auto search = moodMenuItem (moodSearchItem, i18n::translate ("Поиск и избранное…"));
    search.icon = look::magnifierIcon (magnifierSide);
    menu.push_back (std::move (search));

    // Walking the catalogue instead of the stored keys gives catalogue order and skips keys that
    // match no entry. A favourite has the same id as its row in the category, so both picks lead
    // to the same progression.
    std::vector<MenuEntry> favourites;
    for (size_t c = 0; c < categories.size(); ++c)
        for (size_t i = 0; i < categories[c].entries.size(); ++i)
        {
            if (!state.favourites.contains (moodFavouriteKey ((int) c, (int) i)))
                continue;
            const auto& entry = categories[c].entries[i];
            juce::String text;
            if (entry.name != nullptr)
                text << i18n::translate (entry.name) << moodsUtf8 ("  —  ");
            text << entryChordSymbols (entry, state.key, state.mode, state.moodSetsMode, 8).joinIntoString ("  ");
            // Outside its own submenu the row no longer shows where it belongs, so the category
            // name is added.
            text << "   (" << i18n::translate (categories[c].name) << ")";
            favourites.push_back (moodMenuItem (catalogueId ((int) c, (int) i), text));
        }
    if (!favourites.empty())
        menu.push_back (moodMenuSubmenu (moodsUtf8 ("★  ") + i18n::translate ("Избранное"), std::move (favourites)));
    menu.push_back (moodSeparator());

    for (size_t c = 0; c < categories.size(); ++c)
        if (categories[c].pinned)
        {
            menu.push_back (moodMenuHeader (i18n::translate (categories[c].name)));
            for (size_t i = 0; i < categories[c].entries.size(); ++i)
                menu.push_back (moodMenuItem (catalogueId ((int) c, (int) i),
                                              moodItemText (state.key, state.mode, state.moodSetsMode, categories[c].entries[i])));
        }

    // Indexed by the group number, so the order of these headings must follow the loop's values.
    const char* groupHeaders[] = { "Настроение", "Жанры" };
    for (int group : { 0, 1 })
    {
        menu.push_back (moodMenuHeader (i18n::translate (groupHeaders[group])));
        for (size_t c = 0; c < categories.size(); ++c)
            if (!categories[c].pinned && categories[c].group == group)
                menu.push_back (moodMenuSubmenu (i18n::translate (categories[c].name), moodCategorySubmenu ((int) c, state)));
    }

    menu.push_back (moodMenuHeader (i18n::translate ("Из аудио")));
    menu.push_back (moodMenuItem (moodAudioFileItem, i18n::translate ("Аккорды из аудиофайла…  (или перетащи файл в окно)")));
    if (state.offerSideChain)
        menu.push_back (moodMenuItem (moodSideChainItem, i18n::translate ("Аккорды из сайдчейна — послушать дорожку DAW (8 тактов)")));

    menu.push_back (moodMenuHeader ("User"));
    // The id is the base plus the position in the names, so it can be resolved only against the
    // same list in the same order.
    for (int i = 0; i < state.userPresetNames.size(); ++i)
        menu.push_back (moodMenuItem (moodUserPresetBase + i, state.userPresetNames[i]));
    // The hint is disabled, so it informs without being selectable.
    if (state.userPresetNames.isEmpty())
        menu.push_back (moodMenuItem (moodHintItem, i18n::translate ("Сохрани пресет — он появится здесь"), false));
    menu.push_back (moodMenuItem (moodSavePresetItem, i18n::translate ("Сохранить пресет…")));

    menu.push_back (moodMenuHeader (i18n::translate ("Цепочки строятся от выбранной тональности")));
    // Exactly one of these two rows is ticked, as both read the same flag. The ids speak of
    // keeping the mode, so the "off" item is the one ticked when moodSetsMode is true.
    menu.push_back (moodMenuItem (moodKeepsModeOffItem, i18n::translate ("Переключать мажор/минор под настроение"), true, state.moodSetsMode));
    menu.push_back (moodMenuItem (moodKeepsModeOnItem, i18n::translate ("Оставлять мой лад (минорные — от параллельного минора)"), true, !state.moodSetsMode));
    return menu;
}

// Pinned categories and all groups are included in catalogue order, and chains are given in full,
// unlike the shortened menu rows.
std::vector<look::PickerEntry> moodSearchEntries (int key, int mode, bool moodSetsMode)
{
    const auto& categories = catalogue::progressionCategories();
    std::vector<look::PickerEntry> entries;
    entries.reserve ((size_t) catalogue::numBuiltinProgressions);
    for (size_t c = 0; c < categories.size(); ++c)
    {
        const auto group = i18n::translate (categories[c].name);
        for (size_t i = 0; i < categories[c].entries.size(); ++i)
        {
            const auto& entry = categories[c].entries[i];
            juce::String text;
            if (entry.name != nullptr)
                text << i18n::translate (entry.name) << moodsUtf8 ("  —  ");
            text << entryChordSymbols (entry, key, mode, moodSetsMode, -1).joinIntoString ("  ");
            entries.push_back ({ catalogueId ((int) c, (int) i), text, group, moodFavouriteKey ((int) c, (int) i) });
        }
    }
    return entries;
}

//==============================================================================
theory::Progression clearedChain() { return {}; }

// Walks from one degree to the next using the list of good successors, for 4 or 8 slots with equal
// chance. The order of the random draws matters: changing it gives a different chain for the same
// seed.
theory::Progression randomChain (juce::Random& random)
{
    theory::Progression chain;
    const int n = random.nextBool() ? 4 : 8;
    // Draws 0 to 6 out of ten values start on degree 0, a 70% chance; the rest start on 5.
    int degree = random.nextInt (10) < 7 ? 0 : 5;
    for (int i = 0; i < n; ++i)
    {
        auto& slot = chain.slots[(size_t) i];
        // One slot in four, on average, gets type 3.
        slot.type = random.nextInt (4) == 0 ? 3 : 0;
        slot.degree = degree;
        // The successor list must not be empty, since nextInt needs a bound above zero. The degree
        // drawn in the last pass goes unused.
        const auto& next = chords::goodNextDegrees (degree);
        degree = next[(size_t) random.nextInt ((int) next.size())];
    }
    chain.count = n;
    return chain;
}
} // namespace panel
