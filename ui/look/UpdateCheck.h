#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Once per process the program asks its web site which version is current. The answer is kept in
// latestVersion (under updateLock); the main panel's timer compares it with the installed version.
namespace updatecheck
{
// The longest answer read, and the longest version text accepted: the answer is outside input.
constexpr int maxAnswerBytes = 64 * 1024;
constexpr int maxVersionLength = 32;
constexpr int connectionTimeoutMs = 5000;
constexpr int maxRedirects = 5;

extern juce::CriticalSection updateLock;
extern juce::String latestVersion; // guarded by updateLock; empty until a version is known

// Set by the first update notice shown in this process; never reset.
extern std::atomic<bool> updateNoticeShown;

// latestVersion, read under updateLock.
juce::String readLatestVersion();

// The built-in site addresses: one or more base addresses separated by ";".
juce::String siteAddresses();
// The first built-in address without trailing "/": what the browser is sent to.
juce::String siteUrl();
// The first address of a setting, without trailing "/".
juce::String firstAddress (const juce::String& setting);

// The version in an answer of the site: the "version" property of a JSON object as text, trimmed;
// empty when the answer is no such object or the version is empty, longer than maxVersionLength or
// holds anything but digits and dots.
juce::String versionFromAnswer (const juce::String& answer);

// Asks each address of a setting in turn for "/version.json" and returns the first acceptable
// version, or an empty text. Blocks; returns early (empty) once `shouldStop` says so. Used by the
// check's own thread and by tests.
juce::String fetchVersion (const juce::String& setting, const std::function<bool()>& shouldStop = {});

// Starts the check once per process: QL_FAKE_UPDATE answers at once, otherwise a thread of the
// program asks the site. Later calls do nothing.
void start();

// Starts the background check against a setting at once (no once-per-process flag, no
// QL_FAKE_UPDATE); a check still running is stopped first.
void launch (const juce::String& setting);

// Cancels a running request and waits for the check's thread to end. Called when the last processor
// of the process goes, so no code of the check runs after a host unloads the library.
void shutdown();

// Whether the check's thread is running now.
bool isRunning();
} // namespace updatecheck
