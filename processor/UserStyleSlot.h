#pragma once

// The processor's user style and user melody rhythm, kept together so the processor only embeds one
// member.
//
// The style: every grid installed is built into a Style that stays owned here until the slot is
// destroyed, and the one in use is published through an atomic pointer. The audio thread only loads
// that pointer, so a style it is still playing stays valid after a newer one replaces it. Installing
// may happen on the message thread (the style editor, the style menu) and, when a host restores a
// state off the message thread, on the host's thread: a mutex orders those writers.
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

    /** The user style in use, or null while the built-in style plays. One atomic load: safe on the
        audio thread. */
    const theory::Style* activeUserStyle() const noexcept { return activeStyle.load (std::memory_order_acquire); }

    /** The user picked a built-in style or deleted the user style: no user style in use. */
    void clearUserStyle();

    /** A copy of the grid last installed. */
    Grid userStyleGrid() const;

    /** How many styles have been built so far (every one of them is still alive). */
    size_t builtStyleCount() const;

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
    // Style: `writerLock` orders installers; `activeStyle` is the audio thread's only access.
    mutable std::mutex writerLock;
    Grid installedGrid;    // the processor's `userStyleGrid`
    std::vector<std::unique_ptr<theory::Style>> builtUserStyles;
    std::atomic<const theory::Style*> activeStyle { nullptr };

    // Rhythm: held only for a swap or a copy.
    mutable juce::SpinLock userMelodyRhythmLock;
    MelodyRhythm userMelodyRhythm;
    bool userMelodyRhythmInUse = false;

    std::optional<juce::String> userStyleText() const;
    void applyStateTexts (const std::optional<juce::String>& styleText, const std::optional<juce::String>& rhythmText);

    JUCE_DECLARE_NON_COPYABLE (UserStyleSlot)
};

} // namespace userstyle
