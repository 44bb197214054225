/*
 * Ties style and rhythm names to files and guards the user's work when such a file is replaced or
 * thrown away. Different names can lead to one file name, so a caller first compares the name
 * stored inside the file and asks when it differs. Deleting goes through a question and then a
 * move to the Trash, and the caller's follow-up runs only after that move has succeeded. Both
 * questions are answered through callbacks, which check that the asking component still exists.
 */
#include "ui/editors/UserFiles.h"

#include "core/SafeFile.h"
#include "core/UserStyleFiles.h"
#include "i18n/Translate.h"
#include "ui/look/Drawing.h"
#include "ui/look/MessageBox.h"
#include "processor/UserStyleSlot.h"

namespace chords
{
juce::File userStyleFile (const juce::String& name)
{
    return userstyle::userStylesFolder().getChildFile (userstyle::styleFileName (name));
}

juce::File userRhythmFile (const juce::String& name)
{
    return userstyle::userRhythmsFolder().getChildFile (userstyle::rhythmFileName (name));
}

bool writeUserFile (const juce::File& file, const juce::String& text)
{
    // Also succeeds when the folder is already there, so only a real failure ends the write here.
    if (!file.getParentDirectory().createDirectory())
        return false;
    juce::String error;
    return safefile::replaceWithText (file, text, error, "\r\n");
}

bool fileHoldsAnotherStyle (const juce::File& file, const juce::String& name)
{
    if (!file.exists())
        return false;
    userstyle::Grid stored;
    // A file that cannot be read counts as another one, so the user is asked before it is lost.
    // The comparison is exact: a stored "Waltz" differs from "waltz".
    return !userstyle::loadGridFile (file, stored) || stored.name != name;
}

bool fileHoldsAnotherRhythm (const juce::File& file, const juce::String& name)
{
    if (!file.exists())
        return false;
    userstyle::MelodyRhythm stored;
    return !userstyle::loadMelodyRhythmFile (file, stored) || stored.name != name;
}

juce::File trashFolder()
{
    const auto dataHome = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    // The test comes before the construction because juce::File expects an absolute path; an unset
    // variable fails it too.
    const auto base = juce::File::isAbsolutePath (dataHome) ? juce::File (dataHome)
                                                            : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
    return base.getChildFile ("Trash");
}

namespace
{
// The path as a .trashinfo writes it: percent-encoded bytes except unreserved characters and "/".
juce::String encodedPath (const juce::String& path)
{
    juce::String out;
    const auto utf8 = path.toStdString();
    // Works on UTF-8 bytes, not on characters, so one letter may give several escapes: "é" becomes
    // "%C3%A9". The padding keeps two digits for small values: byte 10 becomes "%0A".
    for (const char byte : utf8)
    {
        // Where char is signed, byte 0xC3 would be negative and print as eight hex digits without
        // this cast.
        const auto c = (unsigned char) byte;
        // The letter test can also accept values above ASCII, such as 0xE9; the limit makes sure
        // that those are escaped.
        if (juce::CharacterFunctions::isLetterOrDigit ((juce::juce_wchar) c) && c < 0x80)
            out << (juce::juce_wchar) c;
        else if (c == '/' || c == '-' || c == '_' || c == '.' || c == '~')
            out << (juce::juce_wchar) c;
        else
            out << "%" << juce::String::toHexString ((int) c).paddedLeft ('0', 2).toUpperCase();
    }
    return out;
}
} // namespace

bool moveToTrash (const juce::File& file)
{
    if (!file.existsAsFile())
        return false;
    const auto trash = trashFolder();
    const auto files = trash.getChildFile ("files"), info = trash.getChildFile ("info");
    if (!files.createDirectory() || !info.createDirectory())
        return false;

    // A free name in both folders: "x.qlstyle", "x.2.qlstyle", ...
    juce::String name = file.getFileName();
    // The file and its info entry share one name, so it must be free in both folders. Each try
    // starts from the original name, which gives "x.3.qlstyle" and not "x.2.3.qlstyle".
    for (int n = 2; files.getChildFile (name).exists() || info.getChildFile (name + ".trashinfo").exists(); ++n)
        name = file.getFileNameWithoutExtension() + "." + juce::String (n) + file.getFileExtension();

    const auto infoFile = info.getChildFile (name + ".trashinfo");
    // The path is the one the file has before the move, since that is where a restore has to put
    // it back. The date is local time without a zone.
    const auto text = juce::String ("[Trash Info]\nPath=") + encodedPath (file.getFullPathName()) + "\nDeletionDate=" + juce::Time::getCurrentTime().formatted ("%Y-%m-%dT%H:%M:%S") + "\n";
    // The info entry is written before the move, so a file never lands in the Trash without a
    // record of its origin.
    if (juce::String error; !safefile::replaceWithText (infoFile, text, error))
        return false;
    if (!file.moveFileTo (files.getChildFile (name)))
    {
        // The move failed and the file is still in its old place, so the entry would describe
        // nothing.
        infoFile.deleteFile();
        return false;
    }
    return true;
}

void askToReplace (juce::Component& owner, const juce::File& file, std::function<void()> replace)
{
    using i18n::translate;
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle (translate ("Заменить файл?"))
                       .withMessage (translate ("В этом файле уже лежит другой стиль или мелодия:") + "\n" + file.getFullPathName())
                       .withButton (translate ("Заменить"))
                       .withButton (translate ("Отмена"))
                       .withAssociatedComponent (&owner);
    // The answer may arrive after the owner has been deleted; the safe pointer is null by then,
    // and the callback must not touch what it captured from the owner.
    juce::Component::SafePointer<juce::Component> safe (&owner);
    look::showMessageBox (options,
                          [safe, replace = std::move (replace)] (int result)
                          {
                              // 1 is the first button; any other result, including a dismissed
                              // box, leaves the file as it is.
                              if (safe != nullptr && result == 1)
                                  replace();
                          });
}

void askToTrash (juce::Component& owner, const juce::String& question, const juce::String& name,
                 const juce::File& file, std::function<void()> trashed)
{
    using i18n::translate;
    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::QuestionIcon)
                       .withTitle (question)
                       .withMessage (name)
                       .withButton (translate ("Удалить"))
                       .withButton (translate ("Отмена"))
                       .withAssociatedComponent (&owner);
    juce::Component::SafePointer<juce::Component> safe (&owner);
    look::showMessageBox (options,
                          [safe, file, trashed = std::move (trashed)] (int result)
                          {
                              // This test comes before the move, so a file is not thrown away
                              // either once the owner is gone.
                              if (safe == nullptr || result != 1)
                                  return;
                              // A file that stays where it was is still the user's: say so and
                              // keep using it.
                              if (!moveToTrash (file))
                              {
                                  look::showMessage (translate ("Не получилось переместить файл в корзину.") + "\n" + file.getFullPathName());
                                  return;
                              }
                              trashed();
                          });
}
} // namespace chords
