#include "i18n/Translate.h"
#include "processor/Folders.h"
#include "processor/PluginExamination.h"
#include "processor/SettingsFile.h"
#include "processor/TonvexProcessor.h"
#include "processor/Watchdog.h"
#include "ui/look/MessageBox.h"
#include "ui/panel/ApplicationWindow.h"
#include "ui/panel/SettingsWindow.h"
#include "ui/panel/TonvexEditor.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_utils/juce_audio_utils.h>
// The framework's standalone plug-in holder, which expects the two modules above in front of it.
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
constexpr const char* applicationVersion = "1.3.2";

// One running copy per user. The framework's own check locks a file of a fixed name in the shared
// /var/tmp, which any other user on the machine could take first; this lock lives in the user's own
// settings folder and ends with the process.
class SingleInstance
{
public:
    SingleInstance()
    {
        const auto file = folders::config().getChildFile (".Quellory.lock");
        handle = ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        owned = handle >= 0 && ::flock (handle, LOCK_EX | LOCK_NB) == 0;
    }
    ~SingleInstance()
    {
        if (handle >= 0)
            ::close (handle);
    }
    // False when another copy of the application holds the lock. A lock that cannot be made at all
    // does not keep the program from starting.
    bool isFirst() const { return owned || handle < 0; }

private:
    int handle = -1;
    bool owned = false;
};

//==============================================================================
// The menu bar inside the main window: the main panel's File menu, with its item ids and actions.
class Menu : public juce::MenuBarModel
{
public:
    std::function<juce::DocumentWindow*()> window;

    juce::StringArray getMenuBarNames() override { return { i18n::translate ("Файл") }; }

    juce::PopupMenu getMenuForIndex (int, const juce::String&) override
    {
        if (auto* panel = currentPanel(); panel != nullptr && panel->actions.buildFileMenu)
            return panel->actions.buildFileMenu();
        return {};
    }

    void menuItemSelected (int itemId, int) override
    {
        if (auto* panel = currentPanel(); panel != nullptr && panel->actions.handleFileMenu)
            panel->actions.handleFileMenu (itemId);
    }

private:
    panel::MainPanel* currentPanel() const
    {
        auto* w = window ? window() : nullptr;
        auto* editor = w != nullptr ? dynamic_cast<panel::TonvexEditor*> (w->getContentComponent()) : nullptr;
        return editor != nullptr ? editor->getPanel() : nullptr;
    }
};

//==============================================================================
// The application window (its editor, menu bar and size rules are the library's), the framework's
// plug-in holder whose processor the editor shows, and the one-second watchdog.
class MainWindow : public panel::ApplicationWindow, private juce::Timer
{
public:
    MainWindow (std::unique_ptr<juce::StandalonePluginHolder> holderToOwn, Menu& menu)
        : panel::ApplicationWindow (editorOf (*holderToOwn), menu),
          holder (std::move (holderToOwn)), menuModel (menu)
    {
        quitAfter = watchdog::leadingInteger (juce::SystemStats::getEnvironmentVariable ("QL_QUIT_AFTER", "0"));
        diag = watchdog::isSet ("QL_DIAG");
        menuTitle = menu.getMenuBarNames().joinIntoString ({});
        onQuit = [this]
        {
            holder->savePluginState();
            juce::JUCEApplicationBase::quit();
        };
        startTimer (1000);
    }

    ~MainWindow() override
    {
        stopTimer();
        setMenuBar (nullptr);
        holder->savePluginState();
        clearContentComponent();
        holder.reset();
    }

    TonvexProcessor* processor() const { return dynamic_cast<TonvexProcessor*> (holder->processor.get()); }

    std::unique_ptr<juce::StandalonePluginHolder> holder;

private:
    static std::unique_ptr<juce::AudioProcessorEditor> editorOf (juce::StandalonePluginHolder& h)
    {
        auto* processor = h.processor.get();
        return std::unique_ptr<juce::AudioProcessorEditor> (processor != nullptr ? processor->createEditorIfNeeded() : nullptr);
    }

    void timerCallback() override
    {
        // The menu bar keeps its titles until told: it follows a change of the interface language.
        if (const auto title = menuModel.getMenuBarNames().joinIntoString ({}); title != menuTitle)
        {
            menuTitle = title;
            menuModel.menuItemsChanged();
        }

        auto& devices = holder->deviceManager;
        auto* processor = this->processor();

        // Sent notes never come back in: the program's own ports, and inputs that are the other end
        // of an output the program sends to.
        for (const auto& id : watchdog::loopInputs (juce::MidiOutput::getAvailableDevices(), watchdog::sentToIdentifiers (devices, processor),
                                                    juce::MidiInput::getAvailableDevices()))
            if (devices.isMidiInputDeviceEnabled (id))
                devices.setMidiInputDeviceEnabled (id, false);

        auto* device = devices.getCurrentAudioDevice();
        const auto blocks = processor != nullptr ? processor->blockCounter.load() : (juce::int64) 0;
        const bool warn = silence.tick (device != nullptr && device->isPlaying(), blocks);

        if (diag)
            watchdog::appendAudioLog (watchdog::statusLine (silence.seconds, devices.getCurrentAudioDeviceType(), device, processor));

        if (warn)
        {
            // Unattended runs learn from the log whether the user was told.
            if (diag)
                watchdog::appendAudioLog ("warning: no audio");
            juce::Component::SafePointer<MainWindow> safe (this);
            look::showMessageBox (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle ("Quellory")
                                      .withMessage (i18n::translate ("Звуковое устройство не работает, поэтому звука нет. Выбери выход в настройках звука (откроются сейчас). В Linux запусти сервер JACK или выбери тип «ALSA» и свою звуковую карту."))
                                      .withButton ("OK"),
                                  [safe] (int)
                                  {
                                      if (safe != nullptr)
                                          safe->holder->showAudioSettingsDialog();
                                  });
        }

        // An unattended run: no one would answer a question, so this quit asks none.
        if (quitAfter > 0 && silence.seconds >= quitAfter)
            onQuit();
    }

    Menu& menuModel;
    int quitAfter = 0;
    bool diag = false;
    juce::String menuTitle;
    watchdog::SilenceWatch silence;
};

//==============================================================================
// QL_DIAG: the device types and devices once, then the device and the audio callback's state once a
// second for twelve seconds.
class DiagThread : public juce::Thread
{
public:
    DiagThread (juce::StandalonePluginHolder& holderToRead, juce::String headerLine)
        : juce::Thread ("diag"), holder (holderToRead), header (std::move (headerLine))
    {
    }

    void run() override
    {
        watchdog::appendAudioLog (header);
        for (int line = 1; line <= 12 && !threadShouldExit(); ++line)
        {
            wait (1000);
            if (threadShouldExit())
                break;
            // The device is read under the device manager's audio callback lock, which a device change
            // on the message thread holds while it swaps the device. The audio thread takes it for every
            // block, so only the values are copied under it; the line is made and written after.
            const auto status = [this]
            {
                const juce::ScopedLock sl (holder.deviceManager.getAudioCallbackLock());
                return watchdog::readStatus (holder.deviceManager.getCurrentAudioDeviceType(), holder.deviceManager.getCurrentAudioDevice(),
                                             dynamic_cast<TonvexProcessor*> (holder.processor.get()));
            }();
            watchdog::appendAudioLog (watchdog::statusLine (line, status));
        }
    }

private:
    juce::StandalonePluginHolder& holder;
    const juce::String header;
};

//==============================================================================
class App : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Quellory"; }
    const juce::String getApplicationVersion() override { return applicationVersion; }
    // The framework's check is replaced by SingleInstance (see there).
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        instance = std::make_unique<SingleInstance>();
        if (!instance->isFirst())
        {
            // The running copy has nothing to take from this one: the command line is not read.
            std::fprintf (stderr, "Quellory is already running.\n");
            quit();
            return;
        }

        juce::PropertiesFile::Options options;
        options.applicationName = "Quellory";
        options.filenameSuffix = ".settings";
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = 3000;
        settings = std::make_unique<prefs::SettingsFile> (folders::config().getChildFile ("Quellory.settings"), options);

        const juce::StandalonePluginHolder::PluginInOuts stereoOut { 0, 2 };
        auto holder = std::make_unique<juce::StandalonePluginHolder> (settings.get(), false, juce::String(), nullptr,
                                                                      juce::Array<juce::StandalonePluginHolder::PluginInOuts> (stereoOut), true);
        // The panel's settings window and sound check use the application's devices.
        panel::setApplicationDevices (&holder->deviceManager);
        auto* processor = dynamic_cast<TonvexProcessor*> (holder->processor.get());
        const bool autoplay = watchdog::isSet ("QL_AUTOPLAY");

        if (watchdog::isSet ("QL_DIAG"))
        {
            if (autoplay && processor != nullptr)
                processor->ownPlaying = true;
            diagThread = std::make_unique<DiagThread> (*holder, watchdog::headerLine (holder->deviceManager));
            diagThread->startThread();
        }

        mainWindow = std::make_unique<MainWindow> (std::move (holder), menu);
        if (autoplay && processor != nullptr)
            processor->ownPlaying = true;
        menu.window = [this]() -> juce::DocumentWindow*
        { return mainWindow.get(); };
    }

    // Asks first when a take would be lost, as the window's close button does.
    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->requestQuit();
        else
            quit();
    }

    void shutdown() override
    {
        menu.window = nullptr;
        if (diagThread != nullptr)
            diagThread->stopThread (2000);
        // A settings dialog still open at quitting watches the devices that the main window's holder owns.
        panel::closeOpenDialogs();
        panel::setApplicationDevices (nullptr);
        mainWindow.reset();
        if (settings != nullptr)
            settings->saveIfNeeded();
        diagThread.reset();
        settings.reset();
        instance.reset();
    }

private:
    std::unique_ptr<SingleInstance> instance;
    std::unique_ptr<prefs::SettingsFile> settings;
    Menu menu;
    std::unique_ptr<DiagThread> diagThread;
    std::unique_ptr<MainWindow> mainWindow;
};

//==============================================================================
// The plug-in scan's child: this program started with pluginhost::examineArguments reads one plug-in
// file and ends.
class ExamineApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Quellory plug-in examination"; }
    const juce::String getApplicationVersion() override { return applicationVersion; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise (const juce::String&) override
    {
        setApplicationReturnValue (pluginhost::examineFromCommandLine (getCommandLineParameterArray()));
        quit();
    }
    void shutdown() override {}
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication()
{
    if (pluginhost::isExamineCommandLine (juce::JUCEApplicationBase::getCommandLineParameterArray()))
        return new ExamineApp();
    return new App();
}
