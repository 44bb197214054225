#include "processor/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace folders
{
namespace
{
const char* const productFolder = "Quellory";

juce::File xdgBase (const char* variable, const char* fallbackBelowHome)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
    // The XDG rules ignore relative paths.
    if (value.isNotEmpty() && juce::File::isAbsolutePath (value))
        return juce::File (value);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (fallbackBelowHome);
}

juce::File made (const juce::File& folder)
{
    if (!folder.isDirectory())
        folder.createDirectory();
    return folder;
}

bool isPrivateFolder (const juce::File& folder)
{
    struct stat info
    {
    };
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// A folder of ours that only the user may enter: made with owner-only rights, or, when it is the
// user's own real folder already, closed to others.
juce::File madePrivate (const juce::File& folder)
{
    const auto path = folder.getFullPathName().toRawUTF8();
    if (!folder.exists())
        ::mkdir (path, 0700);
    struct stat info
    {
    };
    if (::lstat (path, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) != 0)
        ::chmod (path, info.st_mode & 0700);
    return isPrivateFolder (folder) ? folder : juce::File();
}
} // namespace

juce::File config() { return made (xdgBase ("XDG_CONFIG_HOME", ".config").getChildFile (productFolder)); }
juce::File logs() { return made (xdgBase ("XDG_STATE_HOME", ".local/state").getChildFile (productFolder)); }
juce::File userData() { return made (xdgBase ("XDG_DATA_HOME", ".local/share").getChildFile (productFolder)); }

juce::File takes()
{
    // Not the runtime folder: that is usually a small RAM disk, and take audio runs to about
    // 1.4 MB a second.
    const auto cache = made (xdgBase ("XDG_CACHE_HOME", ".cache").getChildFile (productFolder));
    return madePrivate (cache.getChildFile ("Takes"));
}

juce::File privateTemp()
{
    // Prefer the runtime folder, which only the user can enter; otherwise a folder of our own in the
    // shared temporary folder, made with mkdtemp so nobody can prepare it for us.
    static juce::CriticalSection lock;
    static juce::File madeTemp;
    const juce::ScopedLock sl (lock);

    const auto runtime = juce::SystemStats::getEnvironmentVariable ("XDG_RUNTIME_DIR", {});
    if (runtime.isNotEmpty() && juce::File::isAbsolutePath (runtime))
    {
        auto folder = juce::File (runtime).getChildFile (productFolder);
        if (!folder.exists())
            ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
        if (isPrivateFolder (folder))
            return folder;
    }

    if (madeTemp != juce::File() && isPrivateFolder (madeTemp))
        return madeTemp;

    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Quellory-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) != nullptr)
        madeTemp = juce::File (juce::String (pattern));
    return madeTemp;
}

juce::File chooserStart (const juce::File& wanted)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    for (auto folder = wanted; folder != juce::File() && !folder.isRoot(); folder = folder.getParentDirectory())
        if (folder.isDirectory())
            return folder;
    return home;
}

} // namespace folders
