#include "processor/UserStyleSlot.h"

#include "processor/Folders.h"

#include <algorithm>

namespace userstyle
{

juce::File userStylesFolder()
{
    return folders::config().getChildFile ("Styles");
}

juce::File userRhythmsFolder()
{
    return folders::config().getChildFile ("Rhythms");
}

void UserStyleSlot::setUserStyle (const Grid* newGrid)
{
    if (newGrid == nullptr)
    {
        const std::lock_guard<std::mutex> hold (writerLock);
        publish (nullptr);
        return;
    }

    // Built before the lock: the grid is the caller's, and building is the slow part.
    auto style = std::make_shared<const theory::Style> (build (*newGrid));

    const std::lock_guard<std::mutex> hold (writerLock);
    installedGrid = *newGrid;
    ++builtCount;
    publish (std::move (style));
}

void UserStyleSlot::publish (std::shared_ptr<const theory::Style> next)
{
    // Complete before it is published. Sequentially consistent, with the audio thread's announce and
    // re-check: once the new pointer is out, a style the audio thread still holds shows in `audioHeld`.
    activeStyle.store (next.get(), std::memory_order_seq_cst);
    if (inUse != nullptr)
        retired.push_back (std::move (inUse));
    inUse = std::move (next);

    const auto* held = audioHeld.load (std::memory_order_seq_cst);
    retired.erase (std::remove_if (retired.begin(), retired.end(), [held] (const auto& s)
                                   { return s.get() != held; }),
                   retired.end());
}

const theory::Style* UserStyleSlot::activeUserStyle() const noexcept
{
    // Announce the pointer, then check it is still the published one: an installer that replaced it
    // in between may not have seen the announcement, so take the newer one and announce again. Each
    // retry means an installer finished meanwhile.
    auto* style = activeStyle.load (std::memory_order_seq_cst);
    for (;;)
    {
        audioHeld.store (style, std::memory_order_seq_cst);
        auto* again = activeStyle.load (std::memory_order_seq_cst);
        if (again == style)
            return style;
        style = again;
    }
}

std::shared_ptr<const theory::Style> UserStyleSlot::userStyleInUse() const
{
    const std::lock_guard<std::mutex> hold (writerLock);
    return inUse;
}

void UserStyleSlot::clearUserStyle()
{
    setUserStyle (nullptr);
}

Grid UserStyleSlot::userStyleGrid() const
{
    const std::lock_guard<std::mutex> hold (writerLock);
    return installedGrid;
}

size_t UserStyleSlot::builtStyleCount() const
{
    const std::lock_guard<std::mutex> hold (writerLock);
    return builtCount;
}

size_t UserStyleSlot::liveStyleCount() const
{
    const std::lock_guard<std::mutex> hold (writerLock);
    return retired.size() + (inUse != nullptr ? 1 : 0);
}

void UserStyleSlot::setMelodyRhythm (const MelodyRhythm& newRhythm)
{
    // Copied outside the lock and swapped in, so the lock is never held across an allocation; the old
    // record is freed after the lock is released.
    MelodyRhythm incoming = newRhythm;
    {
        const juce::SpinLock::ScopedLockType hold (userMelodyRhythmLock);
        std::swap (userMelodyRhythm, incoming);
        userMelodyRhythmInUse = true;
    }
}

void UserStyleSlot::clearMelodyRhythm()
{
    const juce::SpinLock::ScopedLockType hold (userMelodyRhythmLock);
    userMelodyRhythmInUse = false;
}

std::optional<MelodyRhythm> UserStyleSlot::melodyRhythm() const
{
    const juce::SpinLock::ScopedLockType hold (userMelodyRhythmLock);
    if (!userMelodyRhythmInUse)
        return std::nullopt;
    return userMelodyRhythm;
}

std::optional<juce::String> UserStyleSlot::userStyleText() const
{
    const std::lock_guard<std::mutex> hold (writerLock);
    if (inUse == nullptr)
        return std::nullopt;
    return writeGrid (installedGrid);
}

void UserStyleSlot::writeState (juce::XmlElement& state) const
{
    if (auto text = userStyleText())
        state.setAttribute (userStyleAttribute, *text);
    else
        state.removeAttribute (userStyleAttribute);

    if (auto copy = melodyRhythm())
        state.setAttribute (userMelRhythmAttribute, writeMelodyRhythm (*copy));
    else
        state.removeAttribute (userMelRhythmAttribute);
}

void UserStyleSlot::writeState (juce::ValueTree& state) const
{
    if (auto text = userStyleText())
        state.setProperty (userStyleAttribute, *text, nullptr);
    else
        state.removeProperty (userStyleAttribute, nullptr);

    if (auto copy = melodyRhythm())
        state.setProperty (userMelRhythmAttribute, writeMelodyRhythm (*copy), nullptr);
    else
        state.removeProperty (userMelRhythmAttribute, nullptr);
}

void UserStyleSlot::applyStateTexts (const std::optional<juce::String>& styleText,
                                     const std::optional<juce::String>& rhythmText)
{
    Grid restoredGrid;
    if (styleText.has_value() && readGrid (*styleText, restoredGrid))
        setUserStyle (&restoredGrid);
    else
        setUserStyle (nullptr);

    MelodyRhythm restoredRhythm;
    if (rhythmText.has_value() && readMelodyRhythm (*rhythmText, restoredRhythm))
        setMelodyRhythm (restoredRhythm);
    else
        clearMelodyRhythm();
}

void UserStyleSlot::readState (juce::XmlElement& state)
{
    auto textOf = [&state] (const char* name) -> std::optional<juce::String>
    {
        if (!state.hasAttribute (name))
            return std::nullopt;
        return state.getStringAttribute (name);
    };

    applyStateTexts (textOf (userStyleAttribute), textOf (userMelRhythmAttribute));
    state.removeAttribute (userStyleAttribute);
    state.removeAttribute (userMelRhythmAttribute);
}

void UserStyleSlot::readState (juce::ValueTree& state)
{
    auto textOf = [&state] (const char* name) -> std::optional<juce::String>
    {
        if (!state.hasProperty (name))
            return std::nullopt;
        return state.getProperty (name).toString();
    };

    applyStateTexts (textOf (userStyleAttribute), textOf (userMelRhythmAttribute));
    state.removeProperty (userStyleAttribute, nullptr);
    state.removeProperty (userMelRhythmAttribute, nullptr);
}

} // namespace userstyle
