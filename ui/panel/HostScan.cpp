/*
 * Examines the queued plug-in files one at a time, each in its own child process, driven by a
 * timer. start() builds the queue, and each tick then takes one step: wait for the child, settle
 * its result, begin the next file or finish. A non-null child means a file is in progress, and
 * that decides which step a tick takes. Results go straight into the hosted slot's shared list,
 * which finish() saves before it has the panel destroy the scan.
 */
#include "ui/panel/HostScan.h"

#include "core/OwnBinary.h"
#include "processor/Folders.h"
#include "processor/HostedSlot.h"
#include "processor/PluginExamination.h"
#include "processor/TonvexProcessor.h"

namespace panel
{
namespace
{
constexpr int scanTickMs = 5;
} // namespace

MainPanel::HostScan::HostScan (MainPanel& owner, HostScanSettings settingsToUse)
    : panel (owner), known (owner.processor.hostSlot.knownPlugins()), settings (std::move (settingsToUse))
{
    if (settings.worker.isEmpty())
        settings.worker.add (ownbinary::file().getFullPathName());
}

MainPanel::HostScan::~HostScan()
{
    stopTimer();
    if (child != nullptr && child->isRunning())
    {
        // A scan cut short (the panel goes) leaves no child behind and no file named in the pedal,
        // which would blacklist a plug-in that did nothing wrong.
        child->kill();
        child->waitForProcessToFinish (1000);
        pluginhost::pluginScanPedalFile().deleteFile();
    }
    resultFile.deleteFile();
}

// Meant to run once per object: nothing resets queue, next or finished. The queue holds raw format
// pointers, so the slot's formats must outlive the scan.
void MainPanel::HostScan::start()
{
    auto& slot = panel.processor.hostSlot;
    slot.reloadKnownPlugins();

    // A plug-in that brought the program down while it was examined is never examined again.
    const auto pedal = pluginhost::pluginScanPedalFile();
    if (pedal.existsAsFile())
    {
        juce::StringArray lines;
        pedal.readLines (lines);
        for (const auto& line : lines)
            if (line.isNotEmpty() && !known.getBlacklistedFiles().contains (line))
                known.addToBlacklist (line);
        pedal.deleteFile();
    }

    for (auto* format : slot.formats().getFormats())
    {
        if (!format->canScanForPlugins())
            continue;
        // The flags search subfolders (true) and leave out plug-ins that need asynchronous
        // instantiation (false).
        for (const auto& file : format->searchPathsForPlugins (format->getDefaultLocationsToSearch(), true, false))
        {
            if (known.getBlacklistedFiles().contains (file) || known.isListingUpToDate (file, *format))
                continue;
            if (settings.include && !settings.include (format->getName(), file))
                continue;
            queue.emplace_back (format, file);
        }
    }
    // Started even with an empty queue: the first tick then goes straight to finish().
    startTimer (scanTickMs);
}

void MainPanel::HostScan::timerCallback()
{
    if (finished)
        return;
    if (child != nullptr)
    {
        if (child->isRunning())
        {
            // Unsigned subtraction stays right when the millisecond counter wraps: started at
            // 4294967290 and read at 10, it gives 16.
            if (juce::Time::getMillisecondCounter() - childStarted < (juce::uint32) settings.timeLimitMs)
                return;
            // Hung: the file is blacklisted like one that crashed.
            child->kill();
            child->waitForProcessToFinish (1000);
            endCurrent (false);
        }
        else
        {
            endCurrent (true);
        }
        return;
    }
    if (next < queue.size())
    {
        beginNext();
        return;
    }
    finish();
}

void MainPanel::HostScan::beginNext()
{
    // next counts the files begun, so with four queued, progress reads 0.25 once the first is
    // settled.
    current = next++;
    const auto& [format, file] = queue[current];
    pluginhost::pluginScanPedalFile().replaceWithText (file);

    resultFile = folders::privateTemp().getNonexistentChildFile ("examined", ".xml", false);
    auto command = settings.worker;
    command.addArray (pluginhost::examineArguments (format->getName(), file, resultFile));
    child = std::make_unique<juce::ChildProcess>();
    childStarted = juce::Time::getMillisecondCounter();
    // Stream flags 0 capture no output; the child answers through resultFile alone.
    if (!child->start (command, 0))
    {
        // Nothing could examine the file; that is not the plug-in's fault, so it stays unlisted but
        // is not blacklisted.
        child.reset();
        pluginhost::pluginScanPedalFile().deleteFile();
        progress = (float) next / (float) queue.size();
        panel.hostStatusText();
    }
}

void MainPanel::HostScan::endCurrent (bool childFinished)
{
    const auto& file = queue[current].second;
    juce::OwnedArray<juce::PluginDescription> found;
    // The exit code is not looked at: a crash shows as a result that cannot be read. A timed-out
    // child's result is ignored even if it was written.
    if (childFinished && pluginhost::readExamineResult (resultFile, found))
    {
        for (auto* description : found)
            known.addType (*description);
    }
    else
    {
        known.addToBlacklist (file);
    }
    child.reset();
    resultFile.deleteFile();
    resultFile = juce::File();
    pluginhost::pluginScanPedalFile().deleteFile();
    progress = (float) next / (float) queue.size();
    panel.hostStatusText();
}

void MainPanel::HostScan::finish()
{
    finished = true;
    stopTimer();
    panel.processor.hostSlot.saveKnownPlugins();
    // Deferred because resetting hostScan destroys this object, whose timerCallback() is still on
    // the stack. The lambda therefore holds only a weak reference to the panel, which may be gone
    // by then.
    juce::MessageManager::callAsync ([safe = juce::WeakReference<MainPanel> (&panel)]
                                     {
                                         if (safe == nullptr)
                                             return;
                                         safe->hostScan.reset();
                                         safe->hostStatusText();
                                         safe->showHostMenu(); });
}
} // namespace panel
