/*
 * Checks the File menu and its MIDI output submenu, from the entries they list to what choosing
 * one does. Some tests fill a FileMenuState or MidiOutState by hand and compare the model that
 * fileMenu or midiOutMenu returns, written out as text lines. Others send item ids through
 * handleFileMenu to a panel with fake MIDI ports and read the processor afterwards. Device and
 * preset ids refer to the list last shown, so those tests build the menu before they dispatch an
 * id. The remaining tests paint rows or open the real popup to see that the tick is drawn.
 * Language, skin colours and the preset seam are global, so a test that changes them must not
 * leave them changed for the next.
 */
#include "tests/i18n/LanguageGuard.h"
#include "tests/processor/FakeMidiPorts.h"
#include "tests/support/ProcessorFixture.h"
#include "tests/support/RealInput.h"
#include "tests/support/Snapshot.h"
#include "tests/ui/look/LookTestSupport.h"
#include "tests/ui/panel/PanelTestSupport.h"

#include "processor/Parameters.h"
#include "ui/look/Skin.h"
#include "ui/look/TNLookAndFeel.h"
#include "ui/panel/FileMenu.h"
#include "ui/panel/MainPanel.h"
#include "ui/panel/MenuCheckRow.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

namespace filemenutests
{
using namespace panel;
using chords::MenuEntry;
using testsupport::EditorFixture;
using testsupport::ProcessorFixture;
using testsupport::menuPicture;
using testsupport::utf8;
using testsupport::utf8Lines;

namespace
{
using Build = ProcessorFixture::Build;

// Looks an entry up by its text and gives null when there is none or when it is not a submenu. The
// result points into the model, so the model must be kept in a variable for as long as the entry
// is used.
const MenuEntry* submenuNamed (const MenuModel& model, const char* utf8Text)
{
    const auto* e = chords::findMenuEntry (model, utf8 (utf8Text));
    return e != nullptr && e->kind == MenuEntry::Kind::submenu ? e : nullptr;
}

using RussianFileMenu = testsupport::InRussian;

// Reads the value in the parameter's own units, such as 16 for channel 16, not the normalised 0 to
// 1. The id must be a registered one, because the pointer for an unknown id is null and is
// dereferenced here.
float plainOf (TonvexProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// A panel of the application on a processor whose MIDI devices are fakes.
struct MenuFixture
{
    explicit MenuFixture (Build build = Build::application) : editor (build), ports (playtest::useFakePorts (processor())) {}
    TonvexProcessor& processor() { return editor.fixture.processor(); }
    MainPanel& panel() { return *editor.editor->getPanel(); }

    // Must stay declared before ports: members are initialised in this order, and the initialiser
    // of ports calls processor(), which goes through editor.
    EditorFixture editor;
    playtest::FakePorts& ports;
};
} // namespace

//==============================================================================
TEST_F (RussianFileMenu, IdleApplicationMenuWithoutPresets)
{
    // The model is built from this struct alone, with no panel or processor. The MIDI part has its
    // own application flag, which is set separately from the one for the whole menu.
    FileMenuState s;
    s.application = true;
    s.midiOutOn = true;
    s.midiOut.application = true;
    const auto menu = fileMenu (s);
    // In these lines ">" marks a submenu, with its children indented below it, "--" a separator,
    // "[x]" a tick, "(off)" a disabled row and braces the shortcut. The number is the item id; -1
    // belongs to a placeholder row that cannot be chosen.
    const auto expected = utf8Lines ({ "> Пресеты",
                                       "  -1 Пресетов пока нет (off)",
                                       "1 Открыть пресет… {Ctrl+O}",
                                       "2 Сохранить пресет… {Ctrl+S}",
                                       "3 Показать папку пресетов",
                                       "--",
                                       "4 Сохранить цепочку как MIDI… {Ctrl+E}",
                                       "7 Записать исполнение {Ctrl+R}",
                                       "8 Сохранить запись как аудио (WAV)… (off)",
                                       "5 Сохранить запись как MIDI… (off)",
                                       "--",
                                       "> MIDI-выход [x]" });
    const auto shown = menuPicture (menu);
    ASSERT_GE (shown.size(), expected.size());
    // Compares just the head of the menu. The rows of the MIDI output submenu follow it and are
    // left to the tests of midiOutMenu; the last five rows are checked separately below. The size
    // assertion above keeps both iterator ranges inside the vector.
    EXPECT_EQ (std::vector<juce::String> (shown.begin(), shown.begin() + (long) expected.size()), expected);
    const auto tail = utf8Lines ({ "--", "6 Настройки звука и MIDI… {Ctrl+,}", "9 Что со звуком?", "--", "11 Выйти {Ctrl+Q}" });
    EXPECT_EQ (std::vector<juce::String> (shown.end() - 5, shown.end()), tail);
}

namespace
{
// The last item of a menu as the menu bar shows it: its id, text and shortcut.
juce::String lastItemOf (const juce::PopupMenu& menu)
{
    juce::String last;
    // The iterator stays on the top level, so items inside submenus are not taken for the last
    // one. Separators have id 0 and are skipped; a menu without any item gives an empty string.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (const auto& item = it.getItem(); item.itemID != 0)
            last = juce::String (item.itemID) + " " + item.text + " {" + item.shortcutKeyDescription + "}";
    return last;
}
} // namespace

// Quit ends the application's File menu, on its File button and in its menu bar, in every language;
// the plug-in's host quits itself.
TEST (FileMenuQuit, OnlyTheApplicationsMenuEndsWithQuitInEveryLanguage)
{
    // Indexed by language number, so the order must be that of the i18n language constants. A new
    // language needs its word here, or its slot is a null pointer.
    const char* const quit[i18n::languageCount] = { "Выйти", "Quit", "Salir", "Beenden", "Quitter", "Esci", "終了", "退出" };
    testsupport::LanguageGuard guard;
    for (auto build : { Build::application, Build::plugin })
    {
        MenuFixture f (build);
        for (int language = 0; language < i18n::languageCount; ++language)
        {
            // Set before both menus are built, since each takes its texts in the language current
            // at that moment.
            i18n::uiLanguage.store (language);
            SCOPED_TRACE (std::string (testsupport::buildName (build)) + " in language " + std::to_string (language));
            const auto menu = buildFileMenu (f.panel());
            const auto* item = chords::findMenuItem (menu, quitItem);
            // The menu bar has its own builder, a juce::PopupMenu instead of a MenuModel, so Quit
            // is checked in both.
            const auto bar = lastItemOf (f.panel().actions.buildFileMenu());
            if (build == Build::plugin)
            {
                EXPECT_EQ (item, nullptr);
                // The space after the number keeps an id that merely begins with 11, such as 110,
                // from matching.
                EXPECT_FALSE (bar.startsWith ("11 "));
                continue;
            }
            ASSERT_NE (item, nullptr);
            EXPECT_EQ (menuPicture (menu).back(), "11 " + utf8 (quit[language]) + " {Ctrl+Q}");
            EXPECT_EQ (bar, "11 " + utf8 (quit[language]) + " {Ctrl+Q}");
        }
    }
}

// A running take overrides both saveable flags: they are true here, yet the two save rows are off.
// It also pins the preset numbering, 1000 for the first name and 1001 for the second.
TEST_F (RussianFileMenu, WhileRecordingTheRecordItemStopsAndNothingCanBeSaved)
{
    FileMenuState s;
    s.presetNames = { "A", "Vocal 2" };
    s.recording = true;
    s.takeAudioSaveable = true; // the last take's, but a take runs now
    s.takeMidiSaveable = true;
    const auto shown = menuPicture (fileMenu (s));
    const auto expected = utf8Lines ({ "> Пресеты",
                                       "  1000 A",
                                       "  1001 Vocal 2",
                                       "1 Открыть пресет… {Ctrl+O}",
                                       "2 Сохранить пресет… {Ctrl+S}",
                                       "3 Показать папку пресетов",
                                       "--",
                                       "4 Сохранить цепочку как MIDI… {Ctrl+E}",
                                       "7 Остановить запись {Ctrl+R}",
                                       "8 Сохранить запись как аудио (WAV)… (off)",
                                       "5 Сохранить запись как MIDI… (off)",
                                       "--",
                                       "6 Настройки звука и MIDI… (off) {Ctrl+,}",
                                       "9 Что со звуком? (off)" });
    EXPECT_EQ (shown, expected) << "the plug-in has no MIDI output submenu and no audio settings";
}

// The counterpart of the test above: the same two flags with recording left at its default are
// enough to enable both rows.
TEST_F (RussianFileMenu, ASavedTakeCanBeSavedOnceTheTakeHasStopped)
{
    FileMenuState s;
    s.takeAudioSaveable = true;
    s.takeMidiSaveable = true;
    const auto menu = fileMenu (s);
    EXPECT_TRUE (chords::findMenuItem (menu, saveTakeAudioItem)->enabled);
    EXPECT_TRUE (chords::findMenuItem (menu, saveTakeMidiItem)->enabled);
}

// Parts are indexed chords, bass, melody, drums in partOn, channel and openDevice. Mode 2
// therefore ticks 902, and the false at index 1 leaves 911, the bass, without a tick.
TEST_F (RussianFileMenu, MidiOutputMenuWithoutDevices)
{
    MidiOutState s;
    s.application = true;
    s.mode = 2;
    s.partOn = { true, false, true, true };
    s.channel = { 1, 2, 3, 10 };
    const auto shown = menuPicture (midiOutMenu (s));
    auto expected = utf8Lines ({ "900 Выкл", "901 MIDI и звук", "902 Только MIDI (без своего звука) [x]", "--", "# Что отправлять",
                                 "910 Аккорды [x]", "911 Бас", "912 Мелодия [x]", "913 Ударные [x]", "--" });
    ASSERT_GT (shown.size(), expected.size());
    EXPECT_EQ (std::vector<juce::String> (shown.begin(), shown.begin() + (long) expected.size()), expected);

    // Kept in a local because bassChannels and drumsDevice below point into it.
    const auto menu = midiOutMenu (s);
    // The submenu's title carries the channel in use, so this lookup by text also checks that the
    // bass shows 2.
    const auto* bassChannels = submenuNamed (menu, "Канал: Бас  (2)");
    ASSERT_NE (bassChannels, nullptr);
    // Bass channels start at id 936, so the second child is 937 for channel 2.
    EXPECT_EQ (menuPicture (bassChannels->children)[1], "937 2 [x]");
    EXPECT_EQ (bassChannels->children.size(), 16u);

    const auto* drumsDevice = submenuNamed (menu, "Устройство: Ударные");
    ASSERT_NE (drumsDevice, nullptr);
    // Each part has a block of 50 device ids: the bass starts at 450, the drums two blocks later
    // at 550. The first id of a block means no device, and it is ticked because no device is open
    // for this part.
    EXPECT_EQ (menuPicture (drumsDevice->children), utf8Lines ({ "550 Не отправлять [x]", "-1 Нет MIDI-устройств (off)" }));
    EXPECT_EQ (menuPicture (menu).back(), "10 " + utf8 ("Как это подключить?"));
}

// A device's id is its part's first id plus its place in the list counted from 1. For the bass,
// Synth 3 is 450 + 3 = 453 and Synth 48 is 498. The cap of 48 keeps the ids inside the block of
// 50, short of the next part's 500.
TEST_F (RussianFileMenu, MidiOutputMenuOffersFortyEightDevicesAndTicksTheOpenOne)
{
    MidiOutState s;
    s.application = true;
    for (int i = 1; i <= 50; ++i)
        s.devices.add ({ "Synth " + juce::String (i), "id-" + juce::String (i) });
    // The open device is matched by its identifier, not by the name shown in the row.
    s.openDevice[1] = "id-3";
    const auto menu = midiOutMenu (s);
    const auto* bass = submenuNamed (menu, "Устройство: Бас");
    ASSERT_NE (bass, nullptr);
    ASSERT_EQ (bass->children.size(), 49u) << "no device, then 48 of the 50";
    EXPECT_EQ (menuPicture (bass->children)[0], utf8 ("450 Не отправлять"));
    EXPECT_EQ (menuPicture (bass->children)[3], "453 Synth 3 [x]");
    EXPECT_EQ (menuPicture (bass->children).back(), "498 Synth 48");
}

// With application left false, a device in the state still produces no device entry, and the mode
// rows are missing too, so the menu begins with its section header.
TEST_F (RussianFileMenu, PluginMidiOutputMenuStartsWithWhatToSendAndHasNoDevices)
{
    MidiOutState s;
    s.devices.add ({ "Synth", "id" });
    const auto menu = midiOutMenu (s);
    EXPECT_EQ (menuPicture (menu).front(), utf8 ("# Что отправлять"));
    EXPECT_EQ (chords::findMenuItem (menu, midiModeItem), nullptr);
    EXPECT_EQ (chords::findMenuItem (menu, midiDeviceItem), nullptr);
}

//==============================================================================
// What the dispatcher does with the parameter ids.
struct ParameterCase
{
    // Becomes part of the test's name, so it must be unique within the suite and made of letters
    // and digits.
    const char* name;
    std::vector<int> ids; // chosen in this order
    // The one parameter read after the last id; what the ids do to other parameters is not
    // checked.
    const char* parameter;
    float expected; // plain value
};

class FileMenuParameters : public ::testing::TestWithParam<ParameterCase>
{
};

// All ids of a case go to the same panel one after the other, so a later choice acts on what the
// earlier ones left.
TEST_P (FileMenuParameters, SetTheParameterItNames)
{
    const auto& c = GetParam();
    MenuFixture f;
    for (int id : c.ids)
        handleFileMenu (f.panel(), id);
    EXPECT_FLOAT_EQ (plainOf (f.processor(), c.parameter), c.expected);
}

// Channel ids run from 920, sixteen to a part, in the order chords, bass, melody, drums. 956 is
// 920 + 2 * 16 + 4, the melody's fifth channel; 983 is the last of all. 984, 903 and 914 each lie
// one past the end of their range. The two switch cases also rely on the defaults: drums and bass
// start switched on, and the drums' channel starts at 10.
INSTANTIATE_TEST_SUITE_P (
    Ids, FileMenuParameters,
    ::testing::Values (ParameterCase { "ChordsChannel16", { 935 }, params::id::midiChChords, 16.0f },
                       ParameterCase { "BassChannel1", { 936 }, params::id::midiChBass, 1.0f },
                       ParameterCase { "DrumsChannel16", { 983 }, params::id::midiChDrums, 16.0f },
                       ParameterCase { "MelodyChannel5", { 956 }, params::id::midiChMelody, 5.0f },
                       ParameterCase { "ModeMidiOnly", { 902 }, params::id::midiOut, 2.0f },
                       ParameterCase { "ModeOffAfterMidiOnly", { 902, 900 }, params::id::midiOut, 0.0f },
                       ParameterCase { "DrumsSwitchedTwiceIsAsBefore", { 913, 913 }, params::id::midiOutDrums, 1.0f },
                       ParameterCase { "BassSwitchedOnce", { 911 }, params::id::midiOutBass, 0.0f },
                       ParameterCase { "UnknownIdsChangeNothing", { 984, 903, 914, 0, -1, 11 }, params::id::midiChDrums, 10.0f }),
    [] (const auto& info)
    { return std::string (info.param.name); });

// Guards against choosing by position in a list that has changed since. The bass's second row was
// Synth 2 when the menu was built; in the new list the second place belongs to Synth 1, so reading
// the system's list again would open the wrong device.
TEST (FileMenuDevices, DeviceIdsPickFromTheListTheMenuShowed)
{
    MenuFixture f;
    f.ports.addDevices (3);
    (void) midiOutPopup (f.panel()); // shows Synth 1..3

    // A device appears at the top of the system's list while the menu is open.
    f.ports.listedDevices.insert (0, { "New synth", "id-new" });
    f.ports.presentDevices.insert ("id-new");

    handleFileMenu (f.panel(), midiDeviceItem + devicesPerPart * 1 + 2); // bass: the second row shown
    // Despite its name, this array holds the device's identifier, or an empty string for no
    // device.
    EXPECT_EQ (f.processor().midiOutDeviceNames[1], "id-2");
    // Fatal on purpose: the lookup with [] further down would insert an empty entry for a missing
    // key, and that entry is then dereferenced.
    ASSERT_EQ (f.ports.deviceLogs.count ("id-2"), 1u);

    handleFileMenu (f.panel(), midiDeviceItem + devicesPerPart * 1); // "no device"
    EXPECT_EQ (f.processor().midiOutDeviceNames[1], "");
    // Choosing "no device" must also close the port that was open, not just forget its identifier.
    EXPECT_TRUE (f.ports.deviceLogs["id-2"]->closed);
}

TEST (FileMenuDevices, AnEntryPastTheListShownLeavesThePartWithoutADevice)
{
    MenuFixture f;
    f.ports.addDevices (1);
    (void) midiOutPopup (f.panel());
    // A device is opened first so that the empty name at the end shows that the second choice
    // cleared it, and not that nothing had ever been set.
    handleFileMenu (f.panel(), midiDeviceItem + 1);
    ASSERT_EQ (f.processor().midiOutDeviceNames[0], "id-1");
    handleFileMenu (f.panel(), midiDeviceItem + 2); // no second device was shown
    EXPECT_EQ (f.processor().midiOutDeviceNames[0], "");
}

//==============================================================================
TEST (FileMenuPresets, PresetIdsOpenTheNameTheMenuShowedAndAFailureIsNotSilent)
{
    MenuFixture f;
    auto& seam = presetSeam();
    // The seam is global, and the functions put into it below capture local variables by
    // reference. The copy must be put back before the test returns, or a later call would reach
    // variables that are gone. For the same reason the checks in between are non-fatal ones.
    const auto saved = seam;
    juce::StringArray names { "A", "B" };
    juce::StringArray opened;
    seam.listNames = [&names]
    { return names; };
    seam.openByName = [&opened] (MainPanel&, const juce::String& name)
    {
        opened.add (name);
        return true;
    };

    const auto menu = buildFileMenu (f.panel());
    EXPECT_EQ (chords::findMenuItem (menu, presetItem + 1)->text, "B");
    names = { "0 new", "A", "B" }; // a preset saved meanwhile sorts first
    // Row 1 was B when the menu was built and is A in the new list, so opening B shows that the
    // remembered list is used. The next id would fit the new list of three, but the menu showed
    // two names, so it must open nothing.
    handleFileMenu (f.panel(), presetItem + 1);
    handleFileMenu (f.panel(), presetItem + 2); // beyond the list shown
    EXPECT_EQ (opened, juce::StringArray ({ "B" }));
    seam = saved;
}

//==============================================================================
namespace
{
// Draws a menu's entries the way the popup draws them, one under the other, into an image.
juce::Image menuPicture (const MenuModel& menu, juce::LookAndFeel& laf)
{
    // Rows are measured in a first pass, because the image needs its full size before anything can
    // be painted, and drawn in a second. Each row points into the menu passed in.
    struct Row
    {
        const MenuEntry* entry;
        int height;
    };
    std::vector<Row> rows;
    int width = 200, height = 0;
    for (const auto& e : menu)
    {
        int w = 0, h = 0;
        const bool separator = e.kind == MenuEntry::Kind::separator;
        // The shortcut is measured as part of the text, with a gap before it, so that the widest
        // row has room for both. The -1 means no standard row height is imposed.
        laf.getIdealPopupMenuItemSize (e.text + (e.shortcut.isNotEmpty() ? "      " + e.shortcut : juce::String()), separator, -1, w, h);
        width = std::max (width, w + 40);
        rows.push_back ({ &e, h });
        height += h;
    }
    juce::Image image (juce::Image::ARGB, width, height + 8, true);
    juce::Graphics g (image);
    laf.drawPopupMenuBackground (g, width, height + 8);
    // Half of the 8 extra pixels of height, so the margin is the same above and below the rows.
    int y = 4;
    for (const auto& row : rows)
    {
        const juce::Rectangle<int> area (0, y, width, row.height);
        const auto& e = *row.entry;
        if (e.kind == MenuEntry::Kind::header)
            laf.drawPopupMenuSectionHeader (g, area, e.text);
        else
            laf.drawPopupMenuItem (g, area, e.kind == MenuEntry::Kind::separator, e.enabled, false, e.ticked,
                                   e.kind == MenuEntry::Kind::submenu, e.text, e.shortcut, nullptr, nullptr);
        y += row.height;
    }
    return image;
}
} // namespace

TEST (FileMenuPictures, FileAndMidiOutputMenusInTwoSkinsAndTwoLanguages)
{
    testsupport::LanguageGuard language;
    // skinPalette changes the global colours and style; both are copied here and put back after
    // the loop.
    const auto skinColours = look::SkinColours;
    const auto skinStyle = look::currentSkin;
    for (const auto& [skin, languageCode] : { std::pair { 0, i18n::russian }, std::pair { 1, i18n::english } })
    {
        i18n::uiLanguage.store (languageCode);
        look::skinPalette (skin);
        look::TNLookAndFeel laf;
        FileMenuState s;
        s.presetNames = { "Ballad", "Night drive" };
        // Makes the two file menu pictures differ: the first shows the saveable take with its save
        // rows enabled, the second the stop item with those rows off.
        s.recording = skin == 1;
        s.takeAudioSaveable = true;
        s.takeMidiSaveable = true;
        s.application = true;
        s.midiOutOn = true;
        s.midiOut.application = true;
        s.midiOut.mode = 1;
        s.midiOut.partOn = { true, true, false, true };
        s.midiOut.devices.add ({ "USB Synth", "id-1" });
        s.midiOut.openDevice[0] = "id-1";
        const auto file = menuPicture (fileMenu (s), laf);
        const auto midi = menuPicture (midiOutMenu (s.midiOut), laf);
        const juce::String suffix = "-skin" + juce::String (skin) + "-" + juce::String (languageCode);
        testsupport::savePng (file, "file-menu" + suffix);
        testsupport::savePng (midi, "midi-out-menu" + suffix);
        // Pixel (1, 1) lies in the margin and gives the background colour, so this counts what the
        // rows drew. The MIDI menu's picture is saved for viewing without a check.
        EXPECT_GT (testsupport::countPixelsDifferentFrom (file, file.getPixelAt (1, 1)), 1000);
    }
    look::SkinColours = skinColours;
    look::currentSkin = skinStyle;
}

//==============================================================================
// The "MIDI-выход" entry is ticked while MIDI goes out, in the menus as the user sees them: the File
// button's popup (check rows) and the menu bar's (the framework's items).
namespace
{
// How many pixels two pictures of one row differ in, and the rightmost column that differs.
std::pair<int, int> differenceOf (const juce::Image& a, const juce::Image& b)
{
    // Two equal pictures give a count of 0 and a column of -1. Only the area common to both is
    // compared, so callers should pass pictures of the same size.
    int count = 0, right = -1;
    for (int y = 0; y < std::min (a.getHeight(), b.getHeight()); ++y)
        for (int x = 0; x < std::min (a.getWidth(), b.getWidth()); ++x)
            if (a.getPixelAt (x, y).getARGB() != b.getPixelAt (x, y).getARGB())
            {
                ++count;
                right = std::max (right, x);
            }
    return { count, right };
}

// The tick lies in the row's left square, where nothing else is drawn.
void expectTickDrawnAtTheLeft (const juce::Image& ticked, const juce::Image& plain)
{
    const auto [pixels, right] = differenceOf (ticked, plain);
    EXPECT_GT (pixels, 20) << "a tick is drawn";
    // The square is as wide as the row is high, plus 8 pixels of tolerance: in a row 24 pixels
    // high, no difference may lie at column 32 or beyond. Equal pictures would pass this check
    // with -1, so the count above is what catches a missing tick.
    EXPECT_LT (right, ticked.getHeight() + 8) << "at the left, before the text";
}

// Searches the top level, without submenus. The item returned belongs to the menu, so the caller
// must keep the menu alive while using it.
const juce::PopupMenu::Item* itemNamed (const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}

// A row of the framework's popup, painted as its menu window paints it.
juce::Image paintedItem (const juce::PopupMenu::Item& item, juce::LookAndFeel& laf)
{
    // The size comes from the text alone, so a ticked and an unticked item with the same text give
    // pictures that can be compared pixel by pixel.
    int w = 0, h = 0;
    laf.getIdealPopupMenuItemSize (item.text, false, -1, w, h);
    juce::Image image (juce::Image::ARGB, w + 40, h, true);
    juce::Graphics g (image);
    laf.drawPopupMenuItemWithOptions (g, image.getBounds(), false, item, juce::PopupMenu::Options());
    return image;
}

// The check rows of the popup menus open on the desktop.
std::vector<MenuCheckRow*> checkRowsOnScreen()
{
    std::vector<MenuCheckRow*> rows;
    // A std::function instead of auto, because the lambda has to call itself and captures its own
    // variable by reference.
    std::function<void (juce::Component&)> walk = [&rows, &walk] (juce::Component& c)
    {
        if (auto* row = dynamic_cast<MenuCheckRow*> (&c))
            rows.push_back (row);
        for (auto* child : c.getChildren())
            walk (*child);
    };
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        walk (*desktop.getComponent (i));
    return rows;
}
} // namespace

TEST (FileMenuBar, TicksMidiOutputWhileItIsOn)
{
    MenuFixture f;
    look::TNLookAndFeel laf;
    auto& a = f.panel().actions;
    ASSERT_TRUE (a.buildFileMenu != nullptr);

    handleFileMenu (f.panel(), midiModeItem + 1);
    // Each call builds a new menu that keeps the tick it was built with. This one must outlive the
    // second, since ticked points into it and is painted at the end.
    const auto on = a.buildFileMenu();
    const auto* ticked = itemNamed (on, i18n::translate ("MIDI-выход")); // in the language the panel set
    ASSERT_NE (ticked, nullptr);
    EXPECT_TRUE (ticked->isTicked);
    ASSERT_NE (ticked->subMenu, nullptr);

    handleFileMenu (f.panel(), midiModeItem);
    const auto off = a.buildFileMenu();
    const auto* plain = itemNamed (off, i18n::translate ("MIDI-выход"));
    ASSERT_NE (plain, nullptr);
    EXPECT_FALSE (plain->isTicked);
    expectTickDrawnAtTheLeft (paintedItem (*ticked, laf), paintedItem (*plain, laf));
}

TEST (FileMenuInAWindow, TheFileButtonsMenuTicksMidiOutputWhileItIsOn)
{
    if (!testsupport::hasDisplay())
        GTEST_SKIP() << "needs a display";
    prefs::setAndSave ("guideSeen", true); // the first-run tour would cover the panel
    MenuFixture f;
    testsupport::showAsWindow (*f.editor.editor, { 10, 10 });
    auto& panel = f.panel();
    // Switches the output on before the menu opens, so that the row appears with its tick.
    handleFileMenu (panel, midiModeItem + 2);

    panel.fileButton.triggerClick();
    MenuCheckRow* row = nullptr;
    const auto title = i18n::translate ("MIDI-выход"); // in the language the panel set
    // The click is handled through the message loop, so the popup does not exist yet when
    // triggerClick returns. A row counts once it has a width, that is, once the menu has laid it
    // out.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&row, &title]
                                                   {
                                                       for (auto* r : checkRowsOnScreen())
                                                           if (r->labelProvider() == title && r->getWidth() > 0)
                                                               row = r;
                                                       return row != nullptr; }))
        << "the File menu opens with its MIDI output row";
    EXPECT_TRUE (row->showsArrow);
    ASSERT_TRUE (row->isTicked != nullptr && row->isTicked());
    // Taken while the output is still on: the row asks for its state when it paints, so the ticked
    // picture cannot be made after the switch below.
    const auto ticked = row->createComponentSnapshot (row->getLocalBounds());

    // The row follows the output while the menu stays open (its mode rows keep it open).
    handleFileMenu (panel, midiModeItem);
    EXPECT_FALSE (row->isTicked());
    const auto plain = row->createComponentSnapshot (row->getLocalBounds());
    expectTickDrawnAtTheLeft (ticked, plain);
    testsupport::savePng (ticked, "file-button-menu-midi-out-row");

    // The menu is closed before its panel goes away, and the messages pumped at the end let the
    // closing finish while the fixture still exists. The row pointer must not be used after this.
    juce::PopupMenu::dismissAllActiveMenus();
    f.editor.editor->removeFromDesktop();
    testsupport::pumpMessages (50);
}

//==============================================================================
TEST (MenuCheckRows, AClickInsideTogglesAndTheTickFollowsWhileOneOutsideOrOnAnArrowRowDoesNothing)
{
    bool on = false;
    int toggles = 0;
    MenuCheckRow row (
        "Bass", [&on]
        { return on; },
        [&on, &toggles]
        {
            on = !on;
            ++toggles;
        });
    row.setSize (120, 24);
    // Position is in the row's own coordinates, and the row is 120 by 24. The points tried below
    // lie beyond the right edge, above the top, and on the last pixel inside, (119, 23), which
    // still counts as a click.
    row.mouseUp (testsupport::pressAt (row, {}, { 10.0f, 10.0f }));
    EXPECT_EQ (toggles, 1);
    EXPECT_TRUE (row.isTicked());
    row.mouseUp (testsupport::pressAt (row, {}, { 130.0f, 10.0f })); // released beside the row
    row.mouseUp (testsupport::pressAt (row, {}, { 10.0f, -1.0f }));
    EXPECT_EQ (toggles, 1);
    row.mouseUp (testsupport::pressAt (row, {}, { 119.0f, 23.0f }));
    EXPECT_EQ (toggles, 2);
    EXPECT_FALSE (row.isTicked());

    int channel = 2;
    // An arrow row opens a submenu and has neither tick nor toggle function. The click below must
    // therefore leave the empty functions alone, since calling an empty std::function throws.
    MenuCheckRow arrow ([&channel]
                        { return "Channel (" + juce::String (channel) + ")"; },
                        nullptr, nullptr, true);
    arrow.setSize (120, 24);
    arrow.mouseUp (testsupport::pressAt (arrow, {}, { 10.0f, 10.0f }));
    int w = 0, h = 0, plainWidth = 0;
    arrow.getIdealSize (w, h);
    // Goes from one digit to two, so the label grows, and the second getIdealSize is wider only if
    // the label function is called again.
    channel = 16;
    int w16 = 0;
    arrow.getIdealSize (w16, h);
    EXPECT_GT (w16, w) << "the text is asked anew";
    // The same label at the same channel without an arrow, so the 20 pixels between the two widths
    // come from the arrow alone.
    MenuCheckRow plain ([&channel]
                        { return "Channel (" + juce::String (channel) + ")"; },
                        nullptr, nullptr, false);
    plain.getIdealSize (plainWidth, h);
    EXPECT_EQ (w16, plainWidth + 20) << "room for the arrow";
}
} // namespace filemenutests
