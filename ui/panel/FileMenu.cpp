/*
 * Builds the file menu and the MIDI output menu and carries out what is picked in them. The
 * processor's values are gathered into a state struct, the state becomes a menu model, and the
 * model becomes a popup. A pick comes back as a bare id, which handleFileMenu splits by range into
 * a part, channel, device or preset. Preset and device ids are positions in a list, so the lists
 * last shown are kept in `fileMenuShown`, and a menu must be built before its picks are handled.
 * MIDI rows read the processor again while their menu is open.
 */
#include "ui/panel/FileMenu.h"

#include "i18n/Translate.h"
#include "processor/Parameters.h"
#include "processor/TonvexProcessor.h"
#include "ui/look/Drawing.h"
#include "ui/panel/ApplicationWindow.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/MenuCheckRow.h"
#include "ui/panel/Presets.h"
#include "ui/panel/Recording.h"
#include "ui/panel/SettingsWindow.h"

#include <algorithm>
#include <cmath>

namespace panel
{
namespace
{
using chords::MenuEntry;

// The kind is left at its default. Rows that only inform, such as an empty list, are given id -1
// and disabled, so they can't be picked.
MenuEntry item (int id, const juce::String& text, bool enabled = true, bool ticked = false, const char* shortcut = "")
{
    MenuEntry e;
    e.id = id;
    e.text = text;
    e.enabled = enabled;
    e.ticked = ticked;
    e.shortcut = shortcut;
    return e;
}

MenuEntry separator()
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::separator;
    return e;
}

MenuEntry header (const juce::String& text)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::header;
    e.text = text;
    return e;
}

// The children are taken by value and moved in, so a caller that is done with its list passes it
// without a copy.
MenuEntry submenu (const juce::String& text, MenuModel children, bool ticked = false)
{
    MenuEntry e;
    e.kind = MenuEntry::Kind::submenu;
    e.text = text;
    e.ticked = ticked;
    e.children = std::move (children);
    return e;
}

// Used for the model and for the live label alike, so a row's title keeps its form when the
// channel changes. `part` indexes the name table without a check and must lie in 0..midiParts - 1.
juce::String channelRowText (int part, int channel)
{
    return i18n::translate ("Канал") + ": " + i18n::translate (midiPartNames[part]) + "  (" + juce::String (channel) + ")";
}

// The value is in the parameter's own range, not 0..1: channel 10 reads as 10. An id without a
// parameter reads as 0.
float menuRawValue (const TonvexProcessor& p, const char* id)
{
    const auto* value = p.parameters.getRawParameterValue (id);
    return value != nullptr ? value->load() : 0.0f;
}

bool isMidiCheckId (int id) noexcept
{
    // Half-open ranges, the same ones tickedNow and handleFileMenu decode. A new kind of check row
    // has to be added in all three, or it would close the menu, show no tick or do nothing.
    return (id >= midiDeviceItem && id < midiDeviceItem + midiParts * devicesPerPart) || (id >= midiModeItem && id < midiModeItem + 3) || (id >= midiPartItem && id < midiPartItem + midiParts) || (id >= midiChannelItem && id < midiChannelItem + 16 * midiParts);
}

// Whether a row of the MIDI output menu is ticked now: rows follow the processor while the menu
// stays open.
bool tickedNow (const MainPanel& panel, int id)
{
    // A fresh state is taken for each row asked about, so a tick shows a change made by any other
    // route too.
    const auto state = midiOutState (panel.processor, panel.standalone);
    if (id >= midiModeItem && id < midiModeItem + 3)
        return state.mode == id - midiModeItem;
    if (id >= midiPartItem && id < midiPartItem + midiParts)
        return state.partOn[(size_t) (id - midiPartItem)];
    // The id packs part and channel as 16 × part + channel - 1: offset 25 is part 1 (25 / 16),
    // channel 10 (25 % 16 + 1).
    if (id >= midiChannelItem && id < midiChannelItem + 16 * midiParts)
        return state.channel[(size_t) ((id - midiChannelItem) / 16)] == (id - midiChannelItem) % 16 + 1;
    if (id >= midiDeviceItem && id < midiDeviceItem + midiParts * devicesPerPart)
    {
        // Each part has a block of devicesPerPart ids. Entry 0 is the row for not sending, and
        // entry n is device n - 1 of the list.
        const int part = (id - midiDeviceItem) / devicesPerPart, entry = (id - midiDeviceItem) % devicesPerPart;
        const auto& open = state.openDevice[(size_t) part];
        if (entry == 0)
            return open.isEmpty();
        // The list remembered when the menu was built is used, not the fresh one in `state`: the
        // row ids count into the old list, and a device plugged in since could shift the
        // positions.
        const auto& shown = panel.fileMenuShown.devices;
        return entry <= shown.size() && open.isNotEmpty() && open == shown[entry - 1].identifier;
    }
    return false;
}

// A menu model shown with the MIDI output rows as check rows that keep the menu open; the channel
// rows' titles follow the channels while it is open.
juce::PopupMenu toCheckRowPopup (MainPanel& panel, const MenuModel& model)
{
    juce::PopupMenu menu;
    // The rows' callbacks can run after the panel is gone, so they hold a weak reference and test
    // it on each call.
    const juce::WeakReference<MainPanel> safe (&panel);
    for (const auto& e : model)
    {
        if (e.kind == MenuEntry::Kind::item && isMidiCheckId (e.id))
        {
            // Copied for the callbacks, because `e` refers into the model, which need not outlive
            // this call.
            const int id = e.id;
            juce::PopupMenu::Item row (e.text);
            row.itemID = id;
            // The item holds its component by a reference-counted pointer and so frees it. One
            // callback reads the tick, the other carries out the pick directly through
            // handleFileMenu.
            row.customComponent = new MenuCheckRow (
                e.text, [safe, id]
                { return safe != nullptr && tickedNow (*safe, id); },
                [safe, id]
                {
                    if (safe != nullptr)
                        handleFileMenu (*safe, id);
                });
            menu.addItem (std::move (row));
        }
        else if (e.kind == MenuEntry::Kind::submenu && !e.children.empty() && isMidiCheckId (e.children.front().id))
        {
            // A submenu is recognised by its first child: a mode row marks the MIDI output menu, a
            // channel or device row the menu of one part. Changing which row comes first in
            // midiOutMenu changes what is recognised here.
            const int first = e.children.front().id;
            // By default the title is fixed; the text is captured by copy for the same reason as
            // the id above.
            std::function<juce::String()> label = [text = e.text]
            { return text; };
            if (first >= midiChannelItem && first < midiChannelItem + 16 * midiParts)
            {
                const int part = (first - midiChannelItem) / 16;
                // The channel is read anew for each call, so picking 5 in the open submenu changes
                // the number in its parent row. The built text serves once the panel is gone.
                label = [safe, part, text = e.text]
                {
                    if (safe == nullptr)
                        return text;
                    return channelRowText (part, midiOutState (safe->processor, safe->standalone).channel[(size_t) part]);
                };
            }
            // The MIDI output row, which holds the mode rows, is ticked while the output is on.
            std::function<bool()> ticked;
            // For the channel and device submenus the function stays empty.
            if (first == midiModeItem)
                ticked = [safe]
                { return safe != nullptr && midiOutOn (safe->processor); };
            juce::PopupMenu::Item row (e.text);
            // JUCE keeps 0 for a menu closed without a pick, so the row gets another id.
            row.itemID = -1;
            row.isTicked = e.ticked;
            // The children go through this same function, so MIDI rows become check rows at any
            // depth. The submenu is built before the item is moved into the menu.
            row.subMenu = std::make_unique<juce::PopupMenu> (toCheckRowPopup (panel, e.children));
            row.customComponent = new MenuCheckRow (label, std::move (ticked), nullptr, true);
            menu.addItem (std::move (row));
        }
        else if (e.kind == MenuEntry::Kind::submenu)
        {
            juce::PopupMenu::Item sub (e.text);
            sub.subMenu = std::make_unique<juce::PopupMenu> (toCheckRowPopup (panel, e.children));
            sub.isTicked = e.ticked;
            sub.isEnabled = e.enabled;
            menu.addItem (std::move (sub));
        }
        else if (e.kind == MenuEntry::Kind::item)
        {
            juce::PopupMenu::Item plain (e.text);
            plain.itemID = e.id;
            plain.isEnabled = e.enabled;
            plain.isTicked = e.ticked;
            // This only shows the key's name beside the row; it does not make the key work.
            plain.shortcutKeyDescription = e.shortcut;
            menu.addItem (std::move (plain));
        }
        else if (e.kind == MenuEntry::Kind::header)
        {
            menu.addSectionHeader (e.text);
        }
        else
        {
            menu.addSeparator();
        }
    }
    return menu;
}

// The MIDI output help: what goes out on which channel, and how to reach it here.
juce::String midiHelpText()
{
    return i18n::translate ("MIDI-выход отдаёт всё, что играет Quellory, нотами в другие инструменты: аккорды — канал 1, бас — 2, сочинённая мелодия — 3, твоя мелодия — 4, ударные — 10 (ноты General MIDI).\n"
                            "\n"
                            "Приложение: в «MIDI-выход ▾ → Устройство» выбери для каждой партии MIDI-устройство ALSA; соединения видны в qjackctl (вкладка ALSA) или по команде aconnect -l, а JACK-программы видят порты ALSA через мост a2jmidid.\n"
                            "\n"
                            "Плагин Quellory MIDI в хостах:\n"
                            "Ardour: поставь плагин на MIDI-дорожку перед инструментом — тот сыграет все партии; чтобы играть на другой дорожке, выбери её входом выход дорожки с Quellory MIDI (кнопка входа дорожки в микшере).\n"
                            "REAPER: поставь плагин в цепочку FX перед инструментом или отправь его MIDI посылом (кнопка Route) со своей дорожки на дорожку инструмента; в посыле можно оставить один MIDI-канал — одну партию.\n"
                            "Bitwig Studio: поставь плагин в цепочку устройств перед инструментом или выбери на дорожке инструмента входом нот дорожку с Quellory MIDI.\n"
                            "Carla: в режиме Rack поставь плагин выше инструмента; в режиме Patchbay соедини MIDI-выход плагина с MIDI-входом инструмента.\n"
                            "\n"
                            "«Только MIDI» выключает собственный звук Quellory.");
}

void setMenuParameter (TonvexProcessor& p, const char* id, float plain)
{
    // An id without a parameter is passed over. The gesture calls bracket the change so that a
    // host can record it as one edit, and the plain value is converted because hosts are told
    // values in 0..1.
    if (auto* parameter = p.parameters.getParameter (id))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        parameter->endChangeGesture();
    }
}

void runSoundCheck (MainPanel& panel)
{
    // Without a device manager there is nothing to measure, and no message is shown.
    auto* devices = applicationDevices();
    if (devices == nullptr)
        return;
    SoundCheck measured;
    measured.typeName = devices->getCurrentAudioDeviceType();
    auto* device = devices->getCurrentAudioDevice();
    // The counter is read twice, 300 ms apart, and any difference counts as audio running. At
    // 48000 Hz with 512 samples a block lasts about 10.7 ms, so some 28 fit in the wait. The wait
    // holds up the calling thread.
    const auto before = panel.processor.blockCounter.load();
    juce::Thread::sleep (300);
    measured.blocksAdvanced = panel.processor.blockCounter.load() != before;
    // With no device open the name stays empty, which soundCheckText words as not open.
    if (device != nullptr)
    {
        measured.deviceName = device->getName();
        measured.sampleRate = device->getCurrentSampleRate();
        measured.bufferSize = device->getCurrentBufferSizeSamples();
        measured.outputChannels = device->getActiveOutputChannels().countNumberOfSetBits();
    }
    measured.outputPeak = panel.processor.outputPeak.load();
    look::showMessage (soundCheckText (measured));
}

void showPresetsFolder()
{
    auto& seam = presetSeam();
    if (!seam.folder)
        return;
    const auto folder = seam.folder();
    if (folder == juce::File())
        return;
    // Created first, so the command also works before any preset has been saved. The result is not
    // looked at: the directory test that follows decides, and it also passes for a folder that was
    // already there.
    folder.createDirectory();
    if (folder.isDirectory())
        folder.startAsProcess();
}
} // namespace

PresetSeam& presetSeam()
{
    // Built on the first call and shared from then on, so a function replaced through the returned
    // reference takes effect for every later caller. Callers test a function before calling it, as
    // one may be empty. The initialisers are positional and must follow the order of the struct's
    // fields.
    static PresetSeam seam {
        []
        { return listPresetNames(); },
        [] (MainPanel& panel, const juce::String& name)
        {
            // A name the menu lists is one of the folder's .aupreset files, or a lone .vstpreset.
            const auto folder = userPresetsFolder();
            // When both files exist under one name, the .aupreset is opened.
            auto file = folder.getChildFile (name + ".aupreset");
            if (!file.existsAsFile())
                file = folder.getChildFile (name + ".vstpreset");
            // The file may have been deleted or renamed since the menu listed it.
            if (!file.existsAsFile())
            {
                look::showMessage (i18n::translate ("Не получилось открыть этот файл как пресет Quellory."));
                return false;
            }
            // Says itself why a preset does not load, and makes a loaded one the open preset.
            return panel.openUserPreset (file);
        },
        []
        { return userPresetsFolder(); },
        [] (MainPanel& panel)
        { panel.chooseOpenPreset(); },
    };
    return seam;
}

//==============================================================================
MenuModel midiOutMenu (const MidiOutState& s)
{
    MenuModel m;
    // The mode rows have to come first: toCheckRowPopup knows the MIDI output submenu by its first
    // child and gives it the live tick for that reason.
    if (s.application)
    {
        for (int mode = 0; mode < 3; ++mode)
            m.push_back (item (midiModeItem + mode, i18n::translate (midiOutModeNames[mode]), true, s.mode == mode));
        m.push_back (separator());
    }
    m.push_back (header (i18n::translate ("Что отправлять")));
    for (int n = 0; n < midiParts; ++n)
        m.push_back (item (midiPartItem + n, i18n::translate (midiPartNames[n]), true, s.partOn[(size_t) n]));

    m.push_back (separator());
    for (int n = 0; n < midiParts; ++n)
    {
        MenuModel channels;
        // Channels count from 1 but ids from 0: part 2, channel 3 gives offset 16 × 2 + 3 - 1 =
        // 34, decoded as 34 / 16 = 2 and 34 % 16 + 1 = 3.
        for (int k = 1; k <= 16; ++k)
            channels.push_back (item (midiChannelItem + 16 * n + k - 1, juce::String (k), true, s.channel[(size_t) n] == k));
        m.push_back (submenu (channelRowText (n, s.channel[(size_t) n]), std::move (channels)));
    }

    if (s.application)
    {
        m.push_back (separator());
        for (int n = 0; n < midiParts; ++n)
        {
            const auto& open = s.openDevice[(size_t) n];
            MenuModel devices;
            // Entry 0 of the part's block, ticked while no device is open for the part.
            devices.push_back (item (midiDeviceItem + devicesPerPart * n, i18n::translate ("Не отправлять"), true, open.isEmpty()));
            // The list is cut at devicesShown. A part's rows must fit into devicesPerPart ids, or
            // the last ones would be decoded as the next part's. When the open device is unplugged
            // or lies past the cut, no row of the part is ticked.
            for (int i = 0; i < std::min (s.devices.size(), devicesShown); ++i)
                devices.push_back (item (midiDeviceItem + devicesPerPart * n + 1 + i, s.devices[i].name, true,
                                         open.isNotEmpty() && open == s.devices[i].identifier));
            if (s.devices.isEmpty())
                devices.push_back (item (-1, i18n::translate ("Нет MIDI-устройств"), false));
            m.push_back (submenu (i18n::translate ("Устройство") + ": " + i18n::translate (midiPartNames[n]), std::move (devices)));
        }
    }

    m.push_back (separator());
    m.push_back (item (midiHelpItem, i18n::translate ("Как это подключить?")));
    return m;
}

MenuModel fileMenu (const FileMenuState& s)
{
    MenuModel presets;
    // The id is the position in the list, so the order here must be the one buildFileMenu
    // remembers. Preset ids have no upper end: handleFileMenu takes every id from presetItem up as
    // a preset, so other ids must stay below it.
    for (int i = 0; i < s.presetNames.size(); ++i)
        presets.push_back (item (presetItem + i, s.presetNames[i]));
    if (presets.empty())
        presets.push_back (item (-1, i18n::translate ("Пресетов пока нет"), false));

    MenuModel m;
    m.push_back (submenu (i18n::translate ("Пресеты"), std::move (presets)));
    m.push_back (item (openPresetItem, i18n::translate ("Открыть пресет…"), true, false, "Ctrl+O"));
    m.push_back (item (savePresetItem, i18n::translate ("Сохранить пресет…"), true, false, "Ctrl+S"));
    m.push_back (item (presetsFolderItem, i18n::translate ("Показать папку пресетов")));
    m.push_back (separator());
    m.push_back (item (saveChainItem, i18n::translate ("Сохранить цепочку как MIDI…"), true, false, "Ctrl+E"));
    // One id serves both titles, since the pick toggles whichever state holds at that moment.
    m.push_back (item (recordItem, s.recording ? i18n::translate ("Остановить запись") : i18n::translate ("Записать исполнение"), true, false, "Ctrl+R"));
    // Both kinds of saving are greyed while a recording runs, even if there is already something
    // to save.
    m.push_back (item (saveTakeAudioItem, i18n::translate ("Сохранить запись как аудио (WAV)…"), s.takeAudioSaveable && !s.recording));
    m.push_back (item (saveTakeMidiItem, i18n::translate ("Сохранить запись как MIDI…"), s.takeMidiSaveable && !s.recording));
    if (s.application)
    {
        m.push_back (separator());
        // The same model midiOutPopup shows by itself, here as a submenu with the output's on or
        // off state as its tick.
        m.push_back (submenu (i18n::translate ("MIDI-выход"), midiOutMenu (s.midiOut), s.midiOutOn));
    }
    m.push_back (separator());
    // Both need the application's audio devices: the plug-in shows them greyed.
    m.push_back (item (audioSettingsItem, i18n::translate ("Настройки звука и MIDI…"), s.application, false, "Ctrl+,"));
    m.push_back (item (soundCheckItem, i18n::translate ("Что со звуком?"), s.application));
    // The plug-in's window belongs to its host, which quits itself.
    if (s.application)
    {
        m.push_back (separator());
        m.push_back (item (quitItem, i18n::translate ("Выйти"), true, false, "Ctrl+Q"));
    }
    return m;
}

//==============================================================================
bool midiOutOn (const TonvexProcessor& p) { return (int) menuRawValue (p, params::id::midiOut) > 0; }

MidiOutState midiOutState (const TonvexProcessor& p, bool application)
{
    MidiOutState s;
    s.application = application;
    // Clamped so that one of the three mode rows is ticked whatever the parameter holds.
    s.mode = std::clamp ((int) menuRawValue (p, params::id::midiOut), 0, 2);
    for (int n = 0; n < midiParts; ++n)
    {
        // getValue is normalised to 0..1, so a switch is on above the middle. A missing parameter
        // counts as off.
        const auto* on = p.parameters.getParameter (params::partOutputIds[n]);
        s.partOn[(size_t) n] = on != nullptr && on->getValue() > 0.5f;
        // A missing parameter reads as 0, a channel none of the sixteen rows stands for, so none
        // is ticked.
        s.channel[(size_t) n] = (int) menuRawValue (p, params::partChannelIds[n]);
        // Written only on this thread (openMidiDevice), so it is read here without the audio lock.
        s.openDevice[(size_t) n] = p.midiOutDeviceNames[(size_t) n];
    }
    // Devices are listed only for the application and only when it has MIDI ports; otherwise the
    // list stays empty.
    if (application && p.midiPorts != nullptr)
        s.devices = p.midiPorts->listDevices();
    return s;
}

FileMenuState fileMenuState (const MainPanel& panel)
{
    const auto& p = panel.processor;
    FileMenuState s;
    if (presetSeam().listNames)
        s.presetNames = presetSeam().listNames();
    s.recording = p.recordingArmed.load();
    // Audio needs frames written and the writers closed, as an open writer may still be adding to
    // the files. MIDI needs at least one recorded event.
    s.takeAudioSaveable = p.takeWriters.mixFramesWritten.load() > 0 && !takeWritersOpen (p);
    s.takeMidiSaveable = p.recordedEventCount > 0;
    s.application = panel.standalone;
    s.midiOutOn = midiOutOn (p);
    // The plug-in's file menu has no MIDI output submenu, so its state is not gathered.
    if (panel.standalone)
        s.midiOut = midiOutState (p, true);
    return s;
}

MenuModel buildFileMenu (MainPanel& panel)
{
    const auto state = fileMenuState (panel);
    // Remembered before the menu is shown, since its ids are positions in these very lists. A
    // later build replaces them, and picks are then resolved against the newer ones.
    panel.fileMenuShown.presetNames = state.presetNames;
    if (state.application)
        panel.fileMenuShown.devices = state.midiOut.devices;
    return fileMenu (state);
}

juce::PopupMenu midiOutPopup (MainPanel& panel)
{
    const auto state = midiOutState (panel.processor, panel.standalone);
    // The file menu and this popup share one remembered device list, so the one built last decides
    // what a device id means.
    panel.fileMenuShown.devices = state.devices;
    return toCheckRowPopup (panel, midiOutMenu (state));
}

//==============================================================================
juce::String soundCheckText (const SoundCheck& m)
{
    juce::String t;
    t << i18n::translate ("Тип") << ": " << m.typeName << "\n";
    t << i18n::translate ("Выход") << ": " << (m.deviceName.isNotEmpty() ? m.deviceName : i18n::translate ("не открыт")) << "\n";
    // Rate, buffer and channels were read from the device, so they are left out when none is open.
    if (m.deviceName.isNotEmpty())
        t << i18n::translate ("Частота") << ": " << juce::String (m.sampleRate) << " Hz, " << i18n::translate ("буфер") << ": " << m.bufferSize << ", "
          << i18n::translate ("каналов") << ": " << m.outputChannels << "\n";
    t << i18n::translate ("Звук идёт в устройство") << ": " << (m.blocksAdvanced ? i18n::translate ("да") : i18n::translate ("нет")) << "\n";
    t << i18n::translate ("Уровень сейчас") << ": " << juce::String (m.outputPeak, 3) << "\n\n";
    t << i18n::translate ("Если звука нет: «Файл ▾ → Настройки звука и MIDI…», выбери выход и нажми «Test». В Linux попробуй тип «JACK» или «ALSA» и закрой программы, которые держат звуковую карту (например, другой звуковой сервер или DAW).");
    return t;
}

void handleFileMenu (MainPanel& panel, int id)
{
    auto& p = panel.processor;
    // Tested first because the preset range is open upwards.
    if (id >= presetItem)
    {
        const int i = id - presetItem;
        const auto& shown = panel.fileMenuShown.presetNames;
        auto& seam = presetSeam();
        // An id past the remembered list is ignored, as is a pick without an opening function.
        if (i >= shown.size() || !seam.openByName)
            return;
        // The opening says itself when a preset does not load.
        if (seam.openByName (panel, shown[i]))
            panel.repaint();
        return;
    }

    switch (id)
    {
        case openPresetItem:
            if (presetSeam().chooseOpen)
                presetSeam().chooseOpen (panel);
            return;
        case savePresetItem:
            if (panel.actions.chooseSavePreset)
                panel.actions.chooseSavePreset();
            return;
        case presetsFolderItem: showPresetsFolder(); return;
        case saveChainItem: chooseSaveChain (panel); return;
        case saveTakeMidiItem: chooseSaveRecording (panel); return;
        case audioSettingsItem: openSettingsWindow (panel); return;
        case recordItem: toggleRecording (panel); return;
        case saveTakeAudioItem: chooseSaveAudio (panel); return;
        case soundCheckItem: runSoundCheck (panel); return;
        case midiHelpItem: look::showMessage (midiHelpText()); return;
        case quitItem:
            // The same request as the window's close button: a take that would be lost is offered for
            // saving first, then the application saves its state and quits.
            if (auto* window = panel.findParentComponentOfClass<ApplicationWindow>(); window != nullptr && panel.standalone)
                window->requestQuit();
            return;
        // What is not a single command falls through to the MIDI ranges below; an id in none of
        // them does nothing.
        default: break;
    }

    if (id >= midiDeviceItem && id < midiDeviceItem + midiParts * devicesPerPart)
    {
        const int part = (id - midiDeviceItem) / devicesPerPart, entry = (id - midiDeviceItem) % devicesPerPart;
        const auto& shown = panel.fileMenuShown.devices;
        // Entry 0 and an entry past the remembered list both give an empty identifier, the state
        // in which the row for not sending is ticked.
        const auto identifier = entry >= 1 && entry <= shown.size() ? shown[entry - 1].identifier : juce::String();
        p.openMidiDevice (part, identifier);
    }
    else if (id >= midiModeItem && id < midiModeItem + 3)
    {
        setMenuParameter (p, params::id::midiOut, (float) (id - midiModeItem));
    }
    else if (id >= midiPartItem && id < midiPartItem + midiParts)
    {
        if (auto* parameter = p.parameters.getParameter (params::partOutputIds[id - midiPartItem]))
        {
            parameter->beginChangeGesture();
            // Flipped from the parameter's present value, not from the tick that was drawn, so
            // repeated clicks in the open menu alternate.
            parameter->setValueNotifyingHost (parameter->getValue() > 0.5f ? 0.0f : 1.0f);
            parameter->endChangeGesture();
        }
    }
    else if (id >= midiChannelItem && id < midiChannelItem + 16 * midiParts)
    {
        // Offset 34 sets channel 3 of part 2, the reverse of the packing in midiOutMenu.
        setMenuParameter (p, params::partChannelIds[(id - midiChannelItem) / 16], (float) ((id - midiChannelItem) % 16 + 1));
    }
}

//==============================================================================
void installFileActions (MainPanel& panel)
{
    // These functions capture the panel by plain reference and are kept in the panel's own
    // `actions`; a copy of one must not be called after the panel is gone.
    auto& a = panel.actions;
    a.handleFileMenu = [&panel] (int id)
    { handleFileMenu (panel, id); };
    // The application's menu bar shows the same menu; its picks come back through handleFileMenu.
    a.buildFileMenu = [&panel]
    { return chords::toPopupMenu (buildFileMenu (panel)); };
    a.showFileMenu = [&panel] (juce::Component& button)
    {
        auto menu = toCheckRowPopup (panel, buildFileMenu (panel));
        // The menu takes the button's look, which it would not inherit, as a popup opens in a
        // window of its own.
        menu.setLookAndFeel (&button.getLookAndFeel());
        // The call returns at once and the pick arrives later, when the panel may be gone. That is
        // why the callback holds a weak reference although the outer function uses a plain one.
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                            [safe = juce::WeakReference<MainPanel> (&panel)] (int result)
                            {
                                // 0 means the menu was closed without a pick.
                                if (result != 0 && safe != nullptr)
                                    handleFileMenu (*safe, result);
                            });
    };
    a.showMidiOutMenu = [&panel] (juce::Component& button)
    {
        // Built at each opening, so devices plugged in since the last one are listed.
        auto menu = midiOutPopup (panel);
        menu.setLookAndFeel (&button.getLookAndFeel());
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                            [safe = juce::WeakReference<MainPanel> (&panel)] (int result)
                            {
                                if (result != 0 && safe != nullptr)
                                    handleFileMenu (*safe, result);
                            });
    };
    a.chooseSaveChain = [&panel]
    { chooseSaveChain (panel); };
    a.toggleRecording = [&panel]
    { toggleRecording (panel); };
    // Reads the same flag that chooses the record row's title in the menu, so the two agree.
    a.isRecording = [&panel]
    { return panel.processor.recordingArmed.load(); };
}
} // namespace panel
