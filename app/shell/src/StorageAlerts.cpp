/*
 * Builds the alerts about storage trouble (files unreadable at start, failed saves, history moved
 * to an archive, unsaved data at quit) and shows them through a shared UserFeedback. The free
 * functions turn plain data into Alert values, naming each file by what it holds through
 * whatItHolds. StorageAlerts keeps the feedback and a shared flag, alive_. Every show posts its
 * alert to the main queue and drops it there if that flag has gone. watchSaves hooks a
 * DocumentsFolder's failure and archive handlers, so later saves raise alerts without the handlers
 * holding the folder.
 */
#include "shell/StorageAlerts.h"

#include "foundation/DispatchQueue.h"

namespace shell {
namespace {

// What the file holds, as the user knows it.
std::string whatItHolds(const std::filesystem::path& file) {
  // Matched on the file name alone, so the wording does not depend on which folder the file sits
  // in.
  const std::string name = file.filename().string();
  if (name == core::kHistoryFileName) return "Your chat history";
  // Tested after the exact history name, so the history file itself takes the first wording.
  if (core::isArchiveOf(core::kHistoryFileName, name)) return "The chats moved out of your history";
  if (name == core::kPromptsFileName) return "Your prompt presets";
  if (name == "defaults.json") return "Your settings";
  // Any other file falls back to its bare name: "notes.txt" gives "The file notes.txt".
  return "The file " + name;
}

// Lets a phrase from whatItHolds sit mid-sentence: "Your chat history" becomes "your chat
// history". Only an ASCII capital in first place changes, and an empty string comes back empty.
std::string lowerFirst(std::string text) {
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

// Where an unreadable file went, or why it stays.
std::string whereItIs(const foundation::files::UnreadableFile& file) {
  std::string text;
  // A copy means the move aside succeeded, so the text names the copy's path rather than the
  // original's.
  if (file.copy) {
    // madePrivate adds that only the permissions were narrowed at start; the contents were left
    // alone either way.
    text = file.madePrivate ? "\nIt was moved aside to:\n" + file.copy->string() +
                                  "\nIts contents are unchanged; at start Quillcast made it "
                                  "readable by you alone, as it does with all of its files."
                            : "\nIt was moved aside, unchanged, to:\n" + file.copy->string();
    return text;
  }
  // With no copy, moveTried tells a failed move from one never tried. Both cases show the original
  // path and say it will not be overwritten.
  text = file.moveTried ? "\nIt could not be moved aside either, so it stays at:\n"
                        : "\nIt was left where it is:\n";
  text += file.file.string() + "\nQuillcast will not write over it.";
  if (file.madePrivate) text += " At start Quillcast made it readable by you alone.";
  return text;
}

}  // namespace

// The heading only distinguishes one file from several. Each file adds a paragraph with what it
// holds, its name, the reason if there is one, and where it is now, and paragraphs are separated
// by blank lines.
appkit::Alert unreadableFilesAlert(const std::vector<foundation::files::UnreadableFile>& files) {
  appkit::Alert alert;
  alert.messageText = files.size() == 1 ? "Quillcast could not read one of its files"
                                        : "Quillcast could not read some of its files";
  bool anyMoved = false;
  for (const auto& file : files) {
    std::string paragraph =
        whatItHolds(file.file) + " (" + file.file.filename().string() + ") could not be read";
    // An empty reason ends the sentence right after "could not be read".
    if (!file.reason.empty()) paragraph += ": " + file.reason;
    paragraph += "." + whereItIs(file);
    // One moved file is enough for the closing line to speak of copies: one moved and one left in
    // place gives the copies wording.
    anyMoved = anyMoved || file.copy;
    alert.informativeText += paragraph + "\n\n";
  }
  alert.informativeText += anyMoved ? "Quillcast started without what the copies hold."
                                    : "Quillcast started without what it holds.";
  return alert;
}

// tooLarge picks advice to shrink presets, because that file stays as it was. Any other failure
// gets advice about permissions and disk space.
appkit::Alert saveFailureAlert(const core::SaveFailure& failure) {
  appkit::Alert alert;
  // A failure on the history file reads "could not save your chat history".
  alert.messageText = "Quillcast could not save " + lowerFirst(whatItHolds(failure.file));
  alert.informativeText = "Writing " + failure.file.string() + " failed: " + failure.reason + ".";
  if (failure.tooLarge) {
    alert.informativeText +=
        "\n\nThe file stays as it was. Quillcast keeps your changes while it runs; delete presets "
        "you no longer need, or shorten long ones, in the Prompt Editor so that they fit.";
  } else {
    alert.informativeText +=
        "\n\nNothing is lost while Quillcast runs: it keeps your chats and presets and tries again "
        "with every change and when you quit. Make the folder writable or free some disk space.";
  }
  return alert;
}

appkit::Alert historyArchivedAlert(const std::filesystem::path& archive, std::size_t limit) {
  appkit::Alert alert;
  // Informational style, since nothing was lost.
  alert.style = appkit::AlertStyle::informational;
  alert.messageText = "Quillcast moved your oldest chats to an archive";
  alert.informativeText =
      "Your chat history was about to grow past " + std::to_string(limit / (1024 * 1024)) +
      " MiB, more than Quillcast reads when it starts. So that it starts with your recent chats, "
      "the oldest ones were moved to:\n" +
      archive.string() +
      "\n\nThe archive is in the history's own format; Quillcast does not read it. Nothing was "
      "deleted.";
  return alert;
}

appkit::Alert unsavedAtQuitAlert(const std::optional<core::SaveFailure>& failure) {
  appkit::Alert alert;
  alert.style = appkit::AlertStyle::critical;
  // Fixed order, so the first button return is Try Again, the next is Quit Anyway and the third is
  // Cancel. Callers answer by these offsets.
  alert.buttons = {"Try Again", "Quit Anyway", "Cancel"};
  // With a failure, the presets file warns of lost preset changes and any other file warns of lost
  // chats. tooLarge then advises deleting presets instead of freeing space.
  if (failure) {
    alert.messageText = "Quillcast could not save " + lowerFirst(whatItHolds(failure->file));
    const bool presets = failure->file.filename() == core::kPromptsFileName;
    alert.informativeText = "Writing " + failure->file.string() + " failed: " + failure->reason +
                            (presets ? ".\n\nIf you quit now, the changes to your presets since "
                                       "the last save are lost. "
                                     : ".\n\nIf you quit now, the chats not saved are lost, the "
                                       "open one among them. ");
    alert.informativeText += failure->tooLarge
                                 ? "Cancel, then delete presets you no longer need."
                                 : "Free some disk space or make the folder writable, then try "
                                   "again.";
  } else {
    // An empty optional stands for a history that was never read in time, which is told apart from
    // a write that failed.
    alert.messageText = "Quillcast could not save your chats";
    alert.informativeText =
        "The history could not be read in time, so it was not written.\n\nIf you quit now, the "
        "open chat and the chats since the start are lost. Try again, or cancel and quit later.";
  }
  return alert;
}

StorageAlerts::StorageAlerts(std::shared_ptr<appkit::UserFeedback> feedback)
    : feedback_(std::move(feedback)) {}

StorageAlerts::~StorageAlerts() = default;

void StorageAlerts::tellUnreadableFiles(std::vector<foundation::files::UnreadableFile> files) {
  // An empty list shows nothing, so a start with sound files stays silent.
  if (!files.empty()) show(feedback_, alive_, unreadableFilesAlert(files));
}

void StorageAlerts::watchSaves(core::DocumentsFolder& folder) {
  // The folder may outlive this: the handlers hold nothing of it.
  folder.onSaveFailure([feedback = feedback_,
                        alive = std::weak_ptr<bool>(alive_)](const core::SaveFailure& failure) {
    // The handler copies the feedback and holds alive_ only weakly. One that fires after this
    // object is gone posts an alert that is then dropped.
    show(feedback, alive, saveFailureAlert(failure));
  });
  // The read limit is captured by value when watchSaves runs, not looked up when an archive
  // happens.
  folder.onArchived(
      [feedback = feedback_, alive = std::weak_ptr<bool>(alive_),
       limit = folder.readLimit(core::kHistoryFileName)](const std::filesystem::path& archive) {
        show(feedback, alive, historyArchivedAlert(archive, limit));
      });
}

void StorageAlerts::tell(appkit::Alert alert) {
  show(feedback_, alive_, std::move(alert));
}

void StorageAlerts::show(std::shared_ptr<appkit::UserFeedback> feedback, std::weak_ptr<bool> alive,
                         appkit::Alert alert) {
  // A null feedback drops the alert at once.
  if (!feedback) return;
  // The save that failed may run inside a change of the model; the alert comes after it.
  foundation::DispatchQueue::main().async(
      [feedback = std::move(feedback), alive = std::move(alive), alert = std::move(alert)] {
        // The flag is checked when the block runs, so an alert posted just before this object is
        // destroyed is not shown.
        if (!alive.expired()) feedback->show(alert);
      });
}

}  // namespace shell
