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
// it removes the folder and puts the variables back as they were, so homes can nest: the test main
// makes one per process and one more around every test.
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
        setenv ("HOME", root.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
        setenv ("XDG_DATA_HOME", (root + "/.local/share").c_str(), 1);
        setenv ("XDG_STATE_HOME", (root + "/.local/state").c_str(), 1);
        setenv ("XDG_CACHE_HOME", (root + "/.cache").c_str(), 1);
        setenv ("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
        setenv ("TMPDIR", (root + "/tmp").c_str(), 1);
        for (const char* sub : { "/.config", "/.local", "/.local/share", "/.local/state", "/.cache", "/run", "/tmp" })
            mkdir ((root + sub).c_str(), 0700);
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

    const std::string& path() const { return root; }

private:
    static void mkdir (const char* p, int mode) { ::mkdir (p, (mode_t) mode); }
    static constexpr const char* variables[] { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                               "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "TMPDIR" };
    std::vector<std::pair<const char*, std::optional<std::string>>> previous;
    std::string root;
};
} // namespace testsupport
