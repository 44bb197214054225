#pragma once

// The processor's user style and user melody rhythm, kept together so the processor only embeds one
// member.
//
// The style: every grid installed is built into a Style and published through an atomic pointer. The
// audio thread takes the pointer with `activeUserStyle`, which also announces which style it holds, so
// a style it may still be playing is never freed. Styles that are neither in use nor held by the audio
// thread are freed by the next install, on the installing thread, so repeated restores keep at most
// two styles alive. Installing may happen on the message thread (the style editor, the style menu)
// and, when a host restores a state off the message thread, on the host's thread: a mutex orders
// those writers. Readers other than the audio thread hold a shared copy (`userStyleInUse`).
//
// The melody rhythm: a record and its in-use flag behind a spin lock, assigned and copied out whole.

#include "core/Styles.h"
#include "core/UserStyle.h"
#include "core/UserStyleRhythm.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace userstyle
{

/** The folder of the user's style files ("Styles" in the configuration folder). Only forms the path. */
juce::File userStylesFolder();

/** The folder of the user's melody-rhythm files ("Rhythms" in the configuration folder). Only forms the path. */
juce::File userRhythmsFolder();

/** Names of the saved-state attributes. */
inline constexpr const char* userStyleAttribute = "userStyle";
inline constexpr const char* userMelRhythmAttribute = "userMelRhythm";

class UserStyleSlot
{
public:
    UserStyleSlot() = default;
    ~UserStyleSlot() = default;

    /** With a grid: copies it, builds its style, keeps the style and puts it into use. With null: puts
        the built-in style back into use, leaving the kept grid and styles as they are. Allocates; never
        call it on the audio thread. */
    void setUserStyle (const Grid* grid);

    /** The user style in use, or null while the built-in style plays. For the audio thread only, once
        per block: the style stays valid until its next call. Lock-free and allocation-free. */
    const theory::Style* activeUserStyle() const noexcept;

    /** The user style in use for readers off the audio thread (null while the built-in style plays);
        the copy keeps it alive however long it is held. */
    std::shared_ptr<const theory::Style> userStyleInUse() const;

    /** The user picked a built-in style or deleted the user style: no user style in use. */
    void clearUserStyle();

    /** A copy of the grid last installed. */
    Grid userStyleGrid() const;

    /** How many styles have been built so far, and how many of them are still alive. */
    size_t builtStyleCount() const;
    size_t liveStyleCount() const;

    /** Puts a rhythm into use (the menu's choice, the editor's change). */
    void setMelodyRhythm (const MelodyRhythm& rhythm);

    /** A built-in rhythm was chosen: the user rhythm is no longer in use. */
    void clearMelodyRhythm();

    /** A copy of the rhythm in use, or nothing while none is. */
    std::optional<MelodyRhythm> melodyRhythm() const;

    /** Sets the attributes `userStyle` (while a user style is in use) and `userMelRhythm` (while a user
        rhythm is in use) and removes whichever does not apply. */
    void writeState (juce::XmlElement& state) const;
    void writeState (juce::ValueTree& state) const;

    /** Takes both attributes from a restored state: a readable `userStyle` is installed, anything else
        leaves no user style in use; a readable `userMelRhythm` is put into use, anything else leaves no
        user rhythm in use. Removes both attributes from the state afterwards. */
    void readState (juce::XmlElement& state);
    void readState (juce::ValueTree& state);

private:
    // Style: `writerLock` orders installers; `activeStyle` and `audioHeld` are the audio thread's only
    // access. `retired` holds replaced styles until the audio thread no longer holds them.
    mutable std::mutex writerLock;
    Grid installedGrid; // the processor's `userStyleGrid`
    std::shared_ptr<const theory::Style> inUse;
    std::vector<std::shared_ptr<const theory::Style>> retired;
    size_t builtCount = 0;
    std::atomic<const theory::Style*> activeStyle { nullptr };
    mutable std::atomic<const theory::Style*> audioHeld { nullptr };

    // Publishes `next` and frees every replaced style the audio thread does not hold. Needs `writerLock`.
    void publish (std::shared_ptr<const theory::Style> next);

    // Rhythm: held only for a swap or a copy.
    mutable juce::SpinLock userMelodyRhythmLock;
    MelodyRhythm userMelodyRhythm;
    bool userMelodyRhythmInUse = false;

    std::optional<juce::String> userStyleText() const;
    void applyStateTexts (const std::optional<juce::String>& styleText, const std::optional<juce::String>& rhythmText);

    JUCE_DECLARE_NON_COPYABLE (UserStyleSlot)
};

} // namespace userstyle
