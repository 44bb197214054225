/*
 * Lets the user pick an instrument for the processor's host slot and shows its editor in a
 * separate window. The slot's known plug-ins become a sorted vector, the vector becomes a menu,
 * and the chosen id comes back together with that same vector, because ids are positions in it. A
 * load finishes in a callback that refreshes the instrument button and then opens the window or
 * reports the error. Two panel members hold the state: hostScan, set while a scan exists, blocks
 * the menu and a second scan; hostWindow holds the one editor window. Callbacks that run later
 * keep only a weak reference to the panel.
 */
#include "ui/panel/HostMenu.h"

#include "i18n/Translate.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/look/Skin.h"
#include "ui/panel/HostScan.h"

#include <algorithm>
#include <map>

namespace panel
{
namespace
{
// Literals with characters such as "▾" or "…" must come through here: juce::String's plain const
// char* constructor expects ASCII and would garble them.
juce::String hostText (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

chords::MenuEntry hostMenuItem (int id, const juce::String& text, bool ticked)
{
    chords::MenuEntry entry;
    entry.id = id;
    entry.text = text;
    entry.ticked = ticked;
    return entry;
}

// Empty means nothing is hosted, which the callers use as their test. The description counts only
// while an instance is present, so a name left in it is not reported.
juce::String hostedName (pluginhost::Slot& slot)
{
    // Instance and description are read under one lock, so the name belongs to the instance that
    // was checked.
    const juce::ScopedLock lock (slot.lock);
    return slot.instance != nullptr ? slot.description.name : juce::String();
}

// The plug-in's window: the instance's own editor, closed through the panel.
class HostWindow : public juce::DocumentWindow
{
public:
    explicit HostWindow (const juce::String& title)
        : juce::DocumentWindow (title, juce::Colour (0xff000000), juce::DocumentWindow::closeButton)
    {
    }
    // The window does not delete itself; its owner decides through onClose, and without a handler
    // the button does nothing.
    void closeButtonPressed() override
    {
        if (onClose)
            onClose();
    }
    std::function<void()> onClose;
};
} // namespace

bool comparePluginsByMaker (const juce::PluginDescription& a, const juce::PluginDescription& b)
{
    return (a.manufacturerName + a.name).compareNatural (b.manufacturerName + b.name, false) < 0;
}

std::vector<juce::PluginDescription> hostedInstrumentEntries (const juce::Array<juce::PluginDescription>& scanned)
{
    // A fresh list merges what names the same plug-in twice.
    juce::KnownPluginList merged;
    // addType replaces an entry it already holds for the same plug-in, so of two duplicates the
    // later description stays.
    for (const auto& description : scanned)
        merged.addType (description);
    std::vector<juce::PluginDescription> entries;
    for (const auto& description : merged.getTypes())
        if (description.isInstrument && !description.name.containsIgnoreCase ("Quellory"))
            entries.push_back (description);
    std::sort (entries.begin(), entries.end(), comparePluginsByMaker);
    return entries;
}

chords::MenuModel hostMenu (const std::vector<juce::PluginDescription>& entries, const juce::String& hosted)
{
    chords::MenuModel menu;
    menu.push_back (hostMenuItem (hostBuiltInItem, i18n::translate ("Встроенные звуки"), hosted.isEmpty()));
    chords::MenuEntry separator;
    separator.kind = chords::MenuEntry::Kind::separator;
    menu.push_back (separator);

    // Makers in character-code order; inside each, the entries keep their order.
    std::map<juce::String, std::vector<chords::MenuEntry>> byMaker;
    // Ids follow the flat index, not the place inside a maker's sub-menu: entries 0 and 2 of one
    // maker and 1 of another still get 100, 102 and 101, which applyHostChoice turns back into
    // indices.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries[i];
        const auto maker = entry.manufacturerName.isEmpty() ? juce::String ("?") : entry.manufacturerName;
        byMaker[maker].push_back (hostMenuItem (hostFirstEntryItem + (int) i, entry.name + "  (" + entry.pluginFormatName + ")",
                                                entry.name == hosted));
    }
    for (auto& [maker, items] : byMaker)
    {
        chords::MenuEntry submenu;
        submenu.kind = chords::MenuEntry::Kind::submenu;
        submenu.text = maker;
        submenu.children = std::move (items);
        menu.push_back (std::move (submenu));
    }

    // The list comes from scans, not from a live system listing, so a new scan stays on offer for
    // instruments installed since the last one.
    if (!entries.empty())
        menu.push_back (separator);
    menu.push_back (hostMenuItem (hostScanItem, i18n::translate ("Найти синтезаторы на этом компьютере…"), false));
    return menu;
}

//==============================================================================
void MainPanel::hostStatusText()
{
    const auto name = hostedName (processor.hostSlot);
    juce::String text;
    if (hostScan != nullptr)
        text = i18n::translate ("Ищу плагины…") + " " + juce::String (juce::roundToInt (hostScan->progress * 100.0f)) + "%";
    else if (name.isNotEmpty())
        text = i18n::translate ("Синтезатор аккордов:") + " " + name;
    else
        text = i18n::translate ("Синтезатор аккордов: встроенный");
    text += hostText ("  ▾");
    if (instrumentButton.getButtonText() != text)
        instrumentButton.setButtonText (text);

    const auto& colours = look::SkinColours;
    // The tint marks a hosted instrument: alpha 0x40 is 64 of 255, about a quarter of the accent's
    // strength.
    instrumentButton.setColour (juce::TextButton::buttonColourId, name.isEmpty() ? colours.card : colours.accent.withAlpha ((juce::uint8) 0x40));
    chordSoundBox.setEnabled (name.isEmpty());

    // The window button follows the instrument button's visibility too, and the layout is redone
    // only when its own visibility flips, not on every progress update.
    const bool windowButtonWanted = name.isNotEmpty() && instrumentButton.isVisible();
    if (hostWindowButton.isVisible() != windowButtonWanted)
    {
        hostWindowButton.setVisible (windowButtonWanted);
        resized();
    }
}

void MainPanel::showHostMenu()
{
    if (hostScan != nullptr)
        return;
    // One vector serves both the menu and the callback, so a list that changes while the menu is
    // open cannot shift the meaning of an id.
    auto entries = hostedInstrumentEntries (processor.hostSlot.knownPlugins().getTypes());
    auto menu = chords::toPopupMenu (hostMenu (entries, hostedName (processor.hostSlot)));
    menu.setLookAndFeel (&instrumentButton.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&instrumentButton),
                        [safe = juce::WeakReference<MainPanel> (this), entries = std::move (entries)] (int result)
                        {
                            if (safe != nullptr && result != 0)
                                safe->applyHostChoice (result, entries);
                        });
}

void MainPanel::applyHostChoice (int id, const std::vector<juce::PluginDescription>& entries)
{
    if (id == hostBuiltInItem)
    {
        processor.hostSlot.unload();
        return;
    }
    if (id == hostScanItem)
    {
        startHostScan();
        return;
    }
    // With three entries, ids 100 to 102 give 0 to 2; 103 gives 3 and an id below 100 a negative
    // index, and both are ignored.
    const int index = id - hostFirstEntryItem;
    if (index < 0 || index >= (int) entries.size())
        return;
    const auto entry = entries[(size_t) index];
    // A temporary text; the load callback replaces it through hostStatusText whether the load
    // succeeded or failed.
    instrumentButton.setButtonText (i18n::translate ("Загружаю") + " " + entry.name + hostText ("…"));
    processor.hostSlot.load (entry, {}, [safe = juce::WeakReference<MainPanel> (this), name = entry.name] (juce::String error)
                             {
                                 if (safe == nullptr)
                                     return;
                                 safe->hostStatusText();
                                 if (error.isNotEmpty())
                                     look::showMessage (i18n::translate ("Не получилось загрузить") + " " + name + ": " + error);
                                 else
                                     safe->openHostWindow(); });
}

void MainPanel::startHostScan() { startHostScan (HostScanSettings()); }

void MainPanel::startHostScan (const HostScanSettings& settings)
{
    if (hostScan != nullptr)
        return;
    // hostScan must be set before hostStatusText runs, since that is what switches the button to
    // the progress text.
    hostScan = std::make_unique<HostScan> (*this, settings);
    hostScan->start();
    hostStatusText();
}

void MainPanel::openHostWindow()
{
    // Only the message thread puts instances in and takes them out, so it reads them without the lock.
    auto* instance = processor.hostSlot.instance.get();
    if (instance == nullptr)
        return;
    // An open window is raised instead of building a second one around the same instance.
    if (hostWindow != nullptr)
    {
        hostWindow->toFront (true);
        return;
    }
    const auto name = processor.hostSlot.description.name;
    // Null means the plug-in offers no editor; otherwise the window below takes ownership of it.
    auto* editor = instance->createEditorIfNeeded();
    if (editor == nullptr)
    {
        look::showMessage (i18n::translate ("У этого синтезатора нет своего окна."));
        return;
    }

    auto window = std::make_unique<HostWindow> (name + hostText (" — Quellory"));
    window->onClose = [safe = juce::WeakReference<MainPanel> (this)]
    {
        // Deletion waits for a later message, because the call comes from inside the window's own
        // close handler and resetting here would destroy the object still running it.
        juce::MessageManager::callAsync ([safe]
                                         {
                                             if (safe != nullptr)
                                                 safe->hostWindow.reset(); });
    };
    window->setUsingNativeTitleBar (true);
    // The window now deletes the editor with itself and takes its size from it, so this has to
    // precede the centring, which reads the window's width and height.
    window->setContentOwned (editor, true);
    window->setResizable (editor->isResizable(), false);
    window->setAlwaysOnTop (true);
    window->centreAroundComponent (this, window->getWidth(), window->getHeight());
    window->setVisible (true);
    hostWindow = std::move (window);
}
} // namespace panel
