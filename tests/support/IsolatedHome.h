#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
// Points HOME, the XDG folders and TMPDIR at a fresh private folder, so a test run never reads or writes
// a real user's settings, presets or logs, and parallel runs cannot see each other's files (tests that
// pick "a name not yet taken" in a shared /tmp could pick the same one at the same moment). Going,
// it removes the folder and puts the variables back as they were, so homes can nest (a test may make
// one of its own).
//
// Layout: <root>/home is HOME (the configuration, data, state and cache folders inside it), <root>/run
// the runtime folder, <root>/tmp TMPDIR. Tests that share a process call startAfresh() before each
// test (see TestIsolation.h).
class IsolatedHome
{
public:
    IsolatedHome()
    {
        for (const char* name : variables)
        {
            const char* value = std::getenv (name);
            previous.emplace_back (name, value != nullptr ? std::optional<std::string> (value) : std::nullopt);
        }

        const char* tmp = std::getenv ("TMPDIR");
        std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/quellory-test-XXXXXX";
        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a temporary home folder");
        root = pattern;
        makeHome();
        point ("XDG_RUNTIME_DIR", made ("/run"));
        point ("TMPDIR", made ("/tmp"));
    }

    ~IsolatedHome()
    {
        for (const auto& [name, value] : previous)
        {
            if (value.has_value())
                setenv (name, value->c_str(), 1);
            else
                unsetenv (name);
        }

        if (!root.empty() && std::getenv ("QL_KEEP_TEST_HOME") == nullptr)
        {
            std::error_code ignored;
            std::filesystem::remove_all (root, ignored);
        }
    }

    IsolatedHome (const IsolatedHome&) = delete;
    IsolatedHome& operator= (const IsolatedHome&) = delete;

    // An empty HOME again, at the same path: the program keeps some files open by name for the whole
    // process (the preferences), and those names must lead into the new folder. The runtime folder and
    // TMPDIR become new folders beside the old ones, which stay until the process ends: fonts the
    // program registered once per process, and files a test suite prepared for all its tests, live there.
    void startAfresh (int test)
    {
        std::error_code ignored;
        const auto home = root + "/home";
        const auto old = root + "/old-home-" + std::to_string (test);
        // Moved aside first, so that even a folder the test made read-only cannot stay in the way.
        if (std::filesystem::exists (home, ignored))
        {
            std::filesystem::rename (home, old, ignored);
            std::filesystem::remove_all (old, ignored);
        }
        makeHome();
        const auto n = std::to_string (test);
        point ("XDG_RUNTIME_DIR", made ("/run-" + n));
        point ("TMPDIR", made ("/tmp-" + n));
    }

    // HOME.
    std::string path() const { return root + "/home"; }

private:
    void makeHome()
    {
        const auto home = made ("/home");
        point ("HOME", home);
        point ("XDG_CONFIG_HOME", made ("/home/.config"));
        made ("/home/.local");
        point ("XDG_DATA_HOME", made ("/home/.local/share"));
        point ("XDG_STATE_HOME", made ("/home/.local/state"));
        point ("XDG_CACHE_HOME", made ("/home/.cache"));
    }

    std::string made (const std::string& sub) const
    {
        const auto folder = root + sub;
        ::mkdir (folder.c_str(), 0700);
        return folder;
    }

    static void point (const char* variable, const std::string& folder) { setenv (variable, folder.c_str(), 1); }

    static constexpr const char* variables[] { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                               "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR" };
    std::vector<std::pair<const char*, std::optional<std::string>>> previous;
    std::string root;
};
} // namespace testsupport
