#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "appkit/Alert.h"
#include "core/DocumentsFiles.h"
#include "foundation/Files.h"

namespace shell {

// One alert for every file found unreadable at start: what it held and where its copy went.
appkit::Alert unreadableFilesAlert(const std::vector<foundation::files::UnreadableFile>& files);
// The alert for the first failed save of a streak.
appkit::Alert saveFailureAlert(const core::SaveFailure& failure);
// Where the chats went that no longer fitted in the history.
appkit::Alert historyArchivedAlert(const std::filesystem::path& archive, std::size_t limit);
// Asked at Quit while something is not saved (`failure`: how the last failing save ended, when
// one did): the first button tries again, the second quits all the same, the third (and Escape)
// goes back.
appkit::Alert unsavedAtQuitAlert(const std::optional<core::SaveFailure>& failure);

// Tells the user in a window what becomes of the files that hold their work, where the console
// would go unseen: files set aside at start, and saves that fail (once per streak of failures).
// Alerts are shown from the main queue, never from inside the save that failed. Main thread only.
class StorageAlerts {
 public:
  explicit StorageAlerts(std::shared_ptr<appkit::UserFeedback> feedback);
  ~StorageAlerts();
  StorageAlerts(const StorageAlerts&) = delete;
  StorageAlerts& operator=(const StorageAlerts&) = delete;

  // Nothing when `files` is empty.
  void tellUnreadableFiles(std::vector<foundation::files::UnreadableFile> files);
  // From now on tells of the folder's failed saves, and of its archives; a streak already
  // running and archives already written are told at once.
  void watchSaves(core::DocumentsFolder& folder);
  // Any other alert about the files, from the main queue.
  void tell(appkit::Alert alert);

 private:
  static void show(std::shared_ptr<appkit::UserFeedback> feedback, std::weak_ptr<bool> alive,
                   appkit::Alert alert);

  std::shared_ptr<appkit::UserFeedback> feedback_;
  // Cleared when this goes, so alerts still queued find it gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace shell
