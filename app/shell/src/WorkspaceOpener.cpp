/*
 * Opens links through the desktop's Workspace. When that cannot be done, it tells the user with an
 * alert whose first button copies the address to the pasteboard. open refuses addresses that
 * isOpenableURL rejects. An opener that does not start, or that later reports failure, leads to
 * tell being posted to the main queue with a matching reason. Copying runs on the object's own
 * operation queue, off the main thread.
 */
#include "shell/WorkspaceOpener.h"

#include "foundation/DispatchQueue.h"
#include "foundation/OperationQueue.h"

namespace shell {
namespace {

constexpr const char* kNoOpener =
    "No program to open links is installed (xdg-open, from the package xdg-utils).";
constexpr const char* kOpenerFailed = "The desktop's program for links (xdg-open) failed.";

void tell(const std::shared_ptr<appkit::UserFeedback>& feedback,
          const std::shared_ptr<appkit::Pasteboard>& pasteboard,
          const std::shared_ptr<foundation::OperationQueue>& copies, const std::string& url,
          const std::string& reason) {
  if (!feedback) return;
  feedback->show(linkNotOpenedAlert(url, reason), [pasteboard, copies, url](int answer) {
    // Any answer but the first button, or a missing pasteboard, leaves the clipboard alone.
    if (answer != appkit::Alert::firstButtonReturn || !pasteboard) return;
    // Taking the clipboard is a round trip to the X server: not on the main thread.
    copies->addOperation([pasteboard, url] {
      pasteboard->clearContents();
      pasteboard->setString(url);
    });
  });
}

}  // namespace

appkit::Alert linkNotOpenedAlert(const std::string& url, const std::string& reason) {
  appkit::Alert alert;
  alert.messageText = kLinkNotOpenedMessage;
  alert.informativeText = url + "\n\n" + reason + " Copy the address to open it yourself.";
  alert.buttons = {kCopyAddressButton, "OK"};
  return alert;
}

// The copy queue is shared with the callbacks, so a copy the user asks for still runs if the
// opener is gone.
WorkspaceOpener::WorkspaceOpener(std::shared_ptr<appkit::Workspace> workspace,
                                 std::shared_ptr<appkit::UserFeedback> feedback,
                                 std::shared_ptr<appkit::Pasteboard> pasteboard)
    : workspace_(std::move(workspace)),
      feedback_(std::move(feedback)),
      pasteboard_(std::move(pasteboard)),
      copies_(std::make_shared<foundation::OperationQueue>("quill-copy-link")) {}

// A rejected address returns false with no alert. One the workspace could not start also returns
// false, and its alert follows on the main queue.
bool WorkspaceOpener::open(std::string_view url) {
  if (!appkit::isOpenableURL(url)) return false;
  // Copied into an owning string, because the callback may run after the caller's string_view is
  // gone.
  const std::string address(url);
  const bool started = workspace_->openURL(url, [feedback = feedback_, pasteboard = pasteboard_,
                                                 copies = copies_, address](bool opened) {
    if (opened) return;
    // The alert is moved to the main queue, whatever thread reports the result.
    foundation::DispatchQueue::main().async([feedback, pasteboard, copies, address] {
      tell(feedback, pasteboard, copies, address, kOpenerFailed);
    });
  });
  if (!started) {
    foundation::DispatchQueue::main().async(
        [feedback = feedback_, pasteboard = pasteboard_, copies = copies_, address] {
          tell(feedback, pasteboard, copies, address, kNoOpener);
        });
  }
  return started;
}

}  // namespace shell
