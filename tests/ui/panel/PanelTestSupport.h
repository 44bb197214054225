#pragma once

#include "core/Catalogue.h"
#include "i18n/Translate.h"
#include "processor/Folders.h"
#include "processor/Preferences.h"
#include "tests/i18n/LanguageGuard.h"
#include "tests/support/ProcessorFixture.h"
#include "ui/chain/ChainMenus.h"
#include "ui/panel/TonvexEditor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace testsupport
{
// An empty folder of this name in the private temporary folder, for the files a test saves.
inline juce::File emptyTempFolder (const char* name)
{
    auto folder = folders::privateTemp().getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

inline const char* buildName (ProcessorFixture::Build build)
{
    return build == ProcessorFixture::Build::application ? "Application" : "Plugin";
}

// A press or release with given modifiers at a point of a component, as the framework delivers it.
inline juce::MouseEvent pressAt (juce::Component& c, juce::ModifierKeys mods, juce::Point<float> at = { 5.0f, 5.0f })
{
    auto& source = *juce::Desktop::getInstance().getMouseSource (0);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, at, mods, juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, now, at, now, 1, false);
}

// The first component of type T at or below c, depth first.
template <typename T>
T* findInside (juce::Component& c)
{
    if (auto* found = dynamic_cast<T*> (&c))
        return found;
    for (auto* child : c.getChildren())
        if (auto* found = findInside<T> (*child))
            return found;
    return nullptr;
}

inline void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// A menu as lines, one readable picture: "id text" for items, "# text" for headers, "--" for
// separators, "> text" for sub-menus with their entries indented below; "[x]" marks a tick, "(off)" a
// greyed entry and "{keys}" a shortcut label.
inline std::vector<juce::String> menuPicture (const chords::MenuModel& menu, const juce::String& indent = {})
{
    using Kind = chords::MenuEntry::Kind;
    std::vector<juce::String> lines;
    for (const auto& e : menu)
    {
        const auto marks = juce::String (e.ticked ? " [x]" : "") + (e.enabled ? "" : " (off)");
        switch (e.kind)
        {
            case Kind::header: lines.push_back (indent + "# " + e.text); break;
            case Kind::separator: lines.push_back (indent + "--"); break;
            case Kind::submenu:
                lines.push_back (indent + "> " + e.text + marks);
                for (const auto& line : menuPicture (e.children, indent + "  "))
                    lines.push_back (line);
                break;
            case Kind::item:
                lines.push_back (indent + juce::String (e.id) + " " + e.text + marks + (e.shortcut.isNotEmpty() ? " {" + e.shortcut + "}" : ""));
                break;
        }
    }
    return lines;
}

// Expected lines written in UTF-8.
inline std::vector<juce::String> utf8Lines (std::initializer_list<const char*> lines)
{
    std::vector<juce::String> out;
    for (const char* l : lines)
        out.push_back (utf8 (l));
    return out;
}

// Menus in the interface's Russian source texts, whatever the language before.
class InRussian : public ::testing::Test
{
protected:
    void SetUp() override { i18n::uiLanguage.store (i18n::russian); }
    LanguageGuard language;
};

// The first entry, in catalogue order, whose text is `numerals`.
inline std::pair<int, int> entryWithText (const char* numerals)
{
    const auto& categories = catalogue::progressionCategories();
    for (size_t c = 0; c < categories.size(); ++c)
        for (size_t i = 0; i < categories[c].entries.size(); ++i)
            if (juce::String (categories[c].entries[i].text) == numerals)
                return { (int) c, (int) i };
    ADD_FAILURE() << numerals;
    return { 0, 0 };
}

// Puts invented displays in place of the desktop's for one test.
struct ScopedDisplays
{
    explicit ScopedDisplays (std::vector<panel::DisplayArea> displays)
    {
        panel::TonvexEditor::setDisplaySource ([displays]
                                               { return displays; });
    }
    ~ScopedDisplays() { panel::TonvexEditor::setDisplaySource ({}); }
};

// A display of a size whose user area loses a 28 px panel at the top.
inline panel::DisplayArea displayOf (int width, int userHeight, int x = 0)
{
    return { { x, 0, width, userHeight + 28 }, { x, 28, width, userHeight } };
}

// The panel starts the update check: it answers at once, unless a test asked for a version. Set
// before the processor exists: its loader threads read the environment, and adding a variable
// while they do can free the array they are reading.
struct UpdateAnswersAtOnce
{
    UpdateAnswersAtOnce() { setenv ("QL_FAKE_UPDATE", "", 0); }
};

// A processor and its editor, made the way a host makes them.
struct EditorFixture
{
    explicit EditorFixture (ProcessorFixture::Build build = ProcessorFixture::Build::plugin) : fixture (build)
    {
        // The application's first editor of a process posts the missing samples alert, which would
        // open during a later test of the same process and block its clicks and timers.
        if (build == ProcessorFixture::Build::application)
            TonvexProcessor::claimMissingSamplesAlert (false);
        editor.reset (dynamic_cast<panel::TonvexEditor*> (fixture.processor().createEditor()));
    }

    ~EditorFixture()
    {
        if (editor != nullptr)
            fixture.processor().editorBeingDeleted (editor.get());
        editor.reset();
    }

    UpdateAnswersAtOnce updateAnswersAtOnce;
    ProcessorFixture fixture;
    std::unique_ptr<panel::TonvexEditor> editor;
};
} // namespace testsupport
