#include "processor/UserStyleSlot.h"

#include "processor/Folders.h"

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
        activeStyle.store (nullptr, std::memory_order_release);
        return;
    }

    // Built before the lock: the grid is the caller's, and building is the slow part.
    auto style = std::make_unique<theory::Style> (build (*newGrid));

    const std::lock_guard<std::mutex> hold (writerLock);
    installedGrid = *newGrid;
    builtUserStyles.push_back (std::move (style));
    // Complete before it is published; never freed while the slot lives.
    activeStyle.exchange (builtUserStyles.back().get(), std::memory_order_acq_rel);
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
    return builtUserStyles.size();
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
    if (! userMelodyRhythmInUse)
        return std::nullopt;
    return userMelodyRhythm;
}

std::optional<juce::String> UserStyleSlot::userStyleText() const
{
    const std::lock_guard<std::mutex> hold (writerLock);
    if (activeStyle.load (std::memory_order_acquire) == nullptr)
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
    auto textOf = [&state] (const char* name) -> std::optional<juce::String> {
        if (! state.hasAttribute (name))
            return std::nullopt;
        return state.getStringAttribute (name);
    };

    applyStateTexts (textOf (userStyleAttribute), textOf (userMelRhythmAttribute));
    state.removeAttribute (userStyleAttribute);
    state.removeAttribute (userMelRhythmAttribute);
}

void UserStyleSlot::readState (juce::ValueTree& state)
{
    auto textOf = [&state] (const char* name) -> std::optional<juce::String> {
        if (! state.hasProperty (name))
            return std::nullopt;
        return state.getProperty (name).toString();
    };

    applyStateTexts (textOf (userStyleAttribute), textOf (userMelRhythmAttribute));
    state.removeProperty (userStyleAttribute, nullptr);
    state.removeProperty (userMelRhythmAttribute, nullptr);
}

} // namespace userstyle
