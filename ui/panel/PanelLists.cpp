/*
 * Turns the user's files and the state in use into entries for the style and melody-rhythm boxes,
 * and turns a chosen item id back into a change on the processor. The contents are built as plain
 * data first, then put into a combo box. A rebuild compares a key for what is in use with the
 * stored one and stops when they match; a choice clears that key, so the next rebuild refills the
 * box. A choice indexes the file array stored by the last rebuild, so that array and the displayed
 * ids must belong together.
 */
#include "ui/panel/PanelLists.h"

#include "core/Styles.h"
#include "core/UserStyle.h"
#include "core/UserStyleFiles.h"
#include "core/UserStyleRhythm.h"
#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/panel/MainPanel.h"

#include <algorithm>
#include <cstring>

namespace panel
{
namespace
{
constexpr int builtinRhythmCount = 6;

// The user file i whose name is what the editor saves a style or rhythm of this name under (the last
// one when several would be), or -1.
int fileSavedUnder (const juce::Array<juce::File>& files, const juce::String& savedFileName)
{
    // Both sides drop just the last extension, so a dot inside a name survives: "Groove.2.qlstyle"
    // is compared as "Groove.2". The comparison is case-sensitive.
    const auto stem = savedFileName.upToLastOccurrenceOf (".", false, false);
    int found = -1;
    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFileNameWithoutExtension() == stem)
            found = i;
    return found;
}

void addUserFiles (ListContents& list, const juce::Array<juce::File>& files, const juce::String& heading)
{
    if (files.isEmpty())
        return;
    list.entries.push_back ({ ListEntry::Kind::heading, heading, 0 });
    // The id holds the position in files: the third file gets 5001 + 2 = 5003, and a choice
    // subtracts firstUserFile to find it again.
    for (int i = 0; i < files.size(); ++i)
        list.entries.push_back ({ ListEntry::Kind::item, files.getReference (i).getFileNameWithoutExtension(), listid::firstUserFile + i });
}

// Decides what the box shows for a user style or rhythm in use. When no file matches, selectedId
// stays 0 and the name is shown without a list item; an empty name falls back to the translated
// unnamed text.
void selectUserEntry (ListContents& list, const juce::Array<juce::File>& files, const juce::String& savedFileName,
                      const juce::String& name, const char* unnamed)
{
    const int file = fileSavedUnder (files, savedFileName);
    if (file >= 0)
        list.selectedId = listid::firstUserFile + file;
    else
        list.shownText = name.isNotEmpty() ? name : i18n::translate (unnamed);
}
} // namespace

juce::Array<juce::File> userFilesInNaturalOrder (const juce::File& folder, const juce::String& pattern)
{
    juce::Array<juce::File> files;
    if (!folder.isDirectory())
        return files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, pattern, juce::File::findFiles))
        files.add (entry.getFile());
    // Directory iteration promises no order, so this sort is what makes the positions, and the ids
    // built from them, predictable.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
               { return a.getFileName().compareNatural (b.getFileName()) < 0; });
    return files;
}

ListContents styleListContents (const juce::Array<juce::File>& files, bool userStyleInUse, const juce::String& userStyleName, int styleIndex)
{
    ListContents list;
    list.entries.push_back ({ ListEntry::Kind::item, i18n::translate ("＋ Создать свой стиль…"), listid::create });
    if (userStyleInUse)
        list.entries.push_back ({ ListEntry::Kind::item, i18n::translate ("✎ Изменить свой стиль…"), listid::edit });
    addUserFiles (list, files, "User");

    const auto& styles = theory::builtinStyles();
    for (int k = 0; k < (int) styles.size(); ++k)
    {
        const auto& style = styles[(size_t) k];
        // A heading is added where the group differs from the previous style's, so styles of one
        // group must stand together or their heading repeats. Testing k == 0 first keeps k - 1
        // from reaching below the start.
        if (k == 0 || style.group != styles[(size_t) k - 1].group)
            list.entries.push_back ({ ListEntry::Kind::heading, i18n::translate (style.groupText), 0 });
        list.entries.push_back ({ ListEntry::Kind::item, style.name, k + 1 });
    }

    // A built-in index is clamped before 1 is added, so index 3 selects id 4 and a negative index
    // selects id 1. Ids start at 1 because a combo box uses 0 for no selection.
    if (userStyleInUse)
        selectUserEntry (list, files, userstyle::styleFileName (userStyleName), userStyleName, "Свой стиль");
    else
        list.selectedId = juce::jlimit (0, (int) styles.size() - 1, styleIndex) + 1;
    return list;
}

ListContents rhythmListContents (const juce::Array<juce::File>& files, bool userRhythmInUse, const juce::String& userRhythmName, int melRhythm)
{
    ListContents list;
    const auto names = params::melodyRhythmNames();
    for (int k = 0; k < builtinRhythmCount; ++k)
        list.entries.push_back ({ ListEntry::Kind::item, names[k], k + 1 });
    addUserFiles (list, files, i18n::translate ("Мои мелодии"));
    list.entries.push_back ({ ListEntry::Kind::separator, {}, 0 });
    list.entries.push_back ({ ListEntry::Kind::item, i18n::translate ("＋ Создать свою мелодию…"), listid::create });
    if (userRhythmInUse)
        list.entries.push_back ({ ListEntry::Kind::item, i18n::translate ("✎ Изменить свою мелодию…"), listid::edit });

    if (userRhythmInUse)
        selectUserEntry (list, files, userstyle::rhythmFileName (userRhythmName), userRhythmName, "Своя мелодия");
    else
        list.selectedId = juce::jlimit (0, builtinRhythmCount - 1, melRhythm) + 1;
    return list;
}

void fillList (juce::ComboBox& box, const ListContents& contents)
{
    // Clearing comes first because item ids must be unique within a combo box.
    box.clear (juce::dontSendNotification);
    for (const auto& entry : contents.entries)
    {
        switch (entry.kind)
        {
            case ListEntry::Kind::item: box.addItem (entry.text, entry.id); break;
            case ListEntry::Kind::heading: box.addSectionHeading (entry.text); break;
            case ListEntry::Kind::separator: box.addSeparator(); break;
        }
    }
    if (contents.selectedId != 0)
        box.setSelectedId (contents.selectedId, juce::dontSendNotification);
    else
        box.setText (contents.shownText, juce::dontSendNotification);
}
} // namespace panel

//==============================================================================
// The two lists on the main panel

namespace panel
{
namespace
{
// A choice by the user's hand: the host hears one complete gesture.
void setChoice (TonvexProcessor& processor, const char* parameterId, int index)
{
    if (auto* parameter = processor.parameters.getParameter (parameterId))
    {
        parameter->beginChangeGesture();
        // The host works with values from 0 to 1, so the index is converted through the
        // parameter's own range.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) index));
        parameter->endChangeGesture();
    }
}

void tellUnreadable (const juce::File& file)
{
    look::showMessage (i18n::translate ("Не получилось прочитать этот файл стиля или мелодии:") + "\n" + file.getFullPathName());
}
} // namespace

// Refills the style box when the style in use differs from the one last listed. The folder is read
// after the key check, so repeated calls with nothing changed stay cheap.
void MainPanel::rebuildStyleList()
{
    // Asked of the copy readers off the audio thread hold, never of the audio thread's pointer.
    const bool inUse = processor.userStyles.userStyleInUse() != nullptr;
    const auto name = inUse ? processor.userStyles.userStyleGrid().name : juce::String();
    const int builtin = theory::styleIndex (processor.param.style->load());
    // The prefix keeps the two kinds apart: a user style named "3" gives "u:3", built-in 3 gives
    // "s:3". A key is never empty, so clearing the stored one forces a refill.
    const auto key = inUse ? "u:" + name : "s:" + juce::String (builtin);
    if (key == userStylesKey)
        return;
    userStylesKey = key;
    userStyles = userFilesInNaturalOrder (userstyle::userStylesFolder(), userstyle::styleFilePattern);
    fillList (styleBox, styleListContents (userStyles, inUse, name, builtin));
}

void MainPanel::rebuildRhythmList()
{
    // One copy supplies the key, the name and the selection, so the three agree with each other.
    const auto inUse = processor.userStyles.melodyRhythm();
    const int builtin = (int) processor.param.melRhythm->load();
    const auto key = inUse.has_value() ? "u:" + inUse->name : "s:" + juce::String (builtin);
    if (key == userRhythmsKey)
        return;
    userRhythmsKey = key;
    userRhythms = userFilesInNaturalOrder (userstyle::userRhythmsFolder(), userstyle::rhythmFilePattern);
    fillList (melRhythmBox, rhythmListContents (userRhythms, inUse.has_value(), inUse.has_value() ? inUse->name : juce::String(), builtin));
}

void MainPanel::chooseStyle (int id)
{
    const int builtins = (int) theory::builtinStyles().size();
    if (id >= 1 && id <= builtins)
    {
        // The user style is dropped because, while one is in use, rebuildStyleList selects it over
        // the built-in parameter.
        processor.userStyles.clearUserStyle();
        setChoice (processor, params::id::style, id - 1);
    }
    else if (id >= listid::firstUserFile && id < listid::firstUserFile + userStyles.size())
    {
        const auto file = userStyles[id - listid::firstUserFile];
        juce::String text;
        userstyle::Grid grid;
        // Reading and parsing must both succeed before anything is set, so a bad file leaves the
        // current style in place. The grid is local, so the pointer passed is valid just for the
        // duration of this call.
        if (userstyle::readUserFileText (file, text) && userstyle::readGrid (text, grid))
            processor.userStyles.setUserStyle (&grid);
        else
            tellUnreadable (file);
    }
    else if (id == listid::create || id == listid::edit)
        editStyle (id == listid::edit && processor.userStyles.userStyleInUse() != nullptr);
    // The next tick lists the folder afresh and selects what is now in use.
    userStylesKey.clear();
}

// Follows the same id ranges as chooseStyle, but clearing or setting the user rhythm is followed
// by regenerateMelody.
void MainPanel::chooseRhythm (int id)
{
    if (id >= 1 && id <= 6)
    {
        processor.userStyles.clearMelodyRhythm();
        processor.regenerateMelody();
        setChoice (processor, params::id::melRhythm, id - 1);
    }
    else if (id >= listid::firstUserFile && id < listid::firstUserFile + userRhythms.size())
    {
        const auto file = userRhythms[id - listid::firstUserFile];
        juce::String text;
        userstyle::MelodyRhythm rhythm;
        if (userstyle::readUserFileText (file, text) && userstyle::readMelodyRhythm (text, rhythm))
        {
            processor.userStyles.setMelodyRhythm (rhythm);
            processor.regenerateMelody();
        }
        else
            tellUnreadable (file);
    }
    else if (id == listid::create || id == listid::edit)
        editRhythm (id == listid::edit && processor.userStyles.melodyRhythm().has_value());
    // Cleared even after a failed choice: the box still shows the picked item then, and the refill
    // puts back what is in use.
    userRhythmsKey.clear();
}
} // namespace panel
