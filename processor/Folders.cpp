#include "processor/Folders.h"

#include <cerrno>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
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

//==============================================================================
// Take folders. Each running instance writes its takes into a folder of its own inside the takes
// folder and holds an exclusive lock (flock) on the mark file in it. The system drops that lock when
// the process ends however it ends, so a folder whose mark can be locked belongs to nobody. A folder
// is made under a staging name and gets its final name only once its mark is held: a folder with the
// final name and no mark is left over, never one still being made.
const char* const instancePrefix = "instance-";
const char* const stagingPrefix = ".new-";
const char* const ownerMarkName = "owner.lock";
constexpr int makeAttempts = 4; // a sweep of another instance may take a folder away while it is made

// Not the runtime folder: that is usually a small RAM disk, and take audio runs to about 1.4 MB a
// second.
juce::File takesRootPath() { return xdgBase ("XDG_CACHE_HOME", ".cache").getChildFile (productFolder).getChildFile ("Takes"); }

juce::File takesRoot()
{
    made (takesRootPath().getParentDirectory());
    return madePrivate (takesRootPath());
}

enum class Mark
{
    held, // another instance owns the folder (or the mark cannot be read: left alone)
    taken, // nobody did: the lock is now held through the descriptor
    missing
};

Mark tryMark (const juce::File& folder, bool create, int& descriptor)
{
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    descriptor = ::open (folder.getChildFile (ownerMarkName).getFullPathName().toRawUTF8(), flags, 0600);
    if (descriptor < 0)
        return errno == ENOENT ? Mark::missing : Mark::held;
    if (::flock (descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (descriptor);
        descriptor = -1;
        return Mark::held;
    }
    return Mark::taken;
}

bool sameFile (int descriptor, const juce::File& file)
{
    struct stat held
    {
    }, atPath {};
    return ::fstat (descriptor, &held) == 0 && ::lstat (file.getFullPathName().toRawUTF8(), &atPath) == 0 && held.st_dev == atPath.st_dev && held.st_ino == atPath.st_ino;
}

// This process's take folder and the open mark that holds it.
struct OwnTakeFolder
{
    std::mutex lock;
    juce::File folder;
    int mark = -1;
    pid_t owner = 0;

    // Still there, still ours: the tests empty HOME between tests, which takes the folder away.
    bool stillHeld() const
    {
        return mark >= 0 && owner == ::getpid() && isPrivateFolder (folder) && sameFile (mark, folder.getChildFile (ownerMarkName));
    }

    void letGo()
    {
        if (mark >= 0)
            ::close (mark);
        mark = -1;
        folder = juce::File();
    }

    juce::File makeIn (const juce::File& root)
    {
        for (int attempt = 0; attempt < makeAttempts; ++attempt)
        {
            auto pattern = root.getChildFile (juce::String (stagingPrefix) + "XXXXXX").getFullPathName().toStdString();
            if (::mkdtemp (pattern.data()) == nullptr)
                return {};
            const juce::File staging (juce::String (pattern.c_str()));
            int descriptor = -1;
            if (tryMark (staging, true, descriptor) != Mark::taken)
            {
                staging.deleteRecursively();
                continue;
            }
            const auto pid = juce::String ((int) ::getpid());
            const auto text = (pid + "\n").toStdString();
            [[maybe_unused]] const auto written = ::write (descriptor, text.data(), text.size()); // for a reader's eyes only

            const auto named = root.getChildFile (instancePrefix + pid + "-" + staging.getFileName().substring (juce::String (stagingPrefix).length()));
            if (::rename (staging.getFullPathName().toRawUTF8(), named.getFullPathName().toRawUTF8()) == 0 && sameFile (descriptor, named.getChildFile (ownerMarkName)))
            {
                mark = descriptor;
                folder = named;
                owner = ::getpid();
                return folder;
            }
            ::close (descriptor);
            staging.deleteRecursively();
            named.deleteRecursively();
        }
        return {};
    }

    ~OwnTakeFolder()
    {
        // A forked child that ends normally runs this too: only the process that made the folder
        // removes it.
        if (stillHeld())
            folder.deleteRecursively();
        letGo();
    }
};

OwnTakeFolder& ownTakeFolder()
{
    static OwnTakeFolder own;
    return own;
}
} // namespace

juce::File config() { return made (xdgBase ("XDG_CONFIG_HOME", ".config").getChildFile (productFolder)); }
juce::File logs() { return made (xdgBase ("XDG_STATE_HOME", ".local/state").getChildFile (productFolder)); }
juce::File userData() { return made (xdgBase ("XDG_DATA_HOME", ".local/share").getChildFile (productFolder)); }

juce::File takes()
{
    auto& own = ownTakeFolder();
    const std::lock_guard<std::mutex> hold (own.lock);
    const auto root = takesRoot();
    if (root == juce::File())
        return {};
    if (own.stillHeld() && own.folder.getParentDirectory() == root)
        return own.folder;
    own.letGo();
    return own.makeIn (root);
}

int removeUnownedTakes()
{
    auto& own = ownTakeFolder();
    const std::lock_guard<std::mutex> hold (own.lock);
    // Only inside a takes folder of ours, and none is made for the purpose.
    const auto root = takesRootPath();
    if (!isPrivateFolder (root))
        return 0;

    int removed = 0;
    // Listed first, removed after: nothing is taken away under a running listing.
    for (const auto& file : root.findChildFiles (juce::File::findFilesAndDirectories, false))
    {
        if (file == own.folder)
            continue;
        const auto name = file.getFileName();
        struct stat info
        {
        };
        if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
            continue;
        if (!S_ISDIR (info.st_mode))
        {
            // A take of the versions that kept them here, owned by nobody.
            removed += file.deleteFile() ? 1 : 0;
            continue;
        }

        const bool finalName = name.startsWith (instancePrefix);
        if (!finalName && !name.startsWith (stagingPrefix))
            continue; // not a folder of ours
        int descriptor = -1;
        const auto mark = tryMark (file, false, descriptor);
        // A staging folder without its mark is being made right now.
        if (mark == Mark::held || (mark == Mark::missing && !finalName))
            continue;
        removed += file.deleteRecursively() ? 1 : 0;
        if (descriptor >= 0)
            ::close (descriptor);
    }
    return removed;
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
