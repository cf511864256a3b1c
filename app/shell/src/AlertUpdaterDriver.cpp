/*
 * Turns the outcomes of an update check into alerts shown through the shared user-feedback
 * service, and opens the download page through the URL opener. offerUpdate reports the user's
 * choice through a callback, while the up-to-date and failure alerts are only shown.
 */
#include "shell/AlertUpdaterDriver.h"

namespace shell {

AlertUpdaterDriver::AlertUpdaterDriver(std::shared_ptr<appkit::UserFeedback> feedback,
                                       std::shared_ptr<URLOpener> webOpener)
    : feedback_(std::move(feedback)), webOpener_(std::move(webOpener)) {}

void AlertUpdaterDriver::offerUpdate(const std::string& currentVersion,
                                     const std::string& newVersion,
                                     std::function<void(bool)> decided) {
  appkit::Alert alert;
  alert.messageText = "Quillcast " + newVersion + " is available";
  alert.informativeText = "You have version " + currentVersion + ". Open the download page?";
  alert.buttons = {"Open Download Page", "Later"};
  alert.style = appkit::AlertStyle::informational;
  // The callback moves into the reply handler and receives true only for the first button, "Open
  // Download Page"; "Later" or any other answer gives false.
  feedback_->show(alert, [decided = std::move(decided)](int answer) {
    decided(answer == appkit::Alert::firstButtonReturn);
  });
}

void AlertUpdaterDriver::showUpToDate(const std::string& currentVersion) {
  appkit::Alert alert;
  alert.messageText = "You're up to date";
  alert.informativeText = "Quillcast " + currentVersion + " is the newest version.";
  alert.style = appkit::AlertStyle::informational;
  feedback_->show(alert);
}

void AlertUpdaterDriver::showCheckFailed(const std::string& reason) {
  appkit::Alert alert;
  alert.messageText = "Checking for updates failed";
  alert.informativeText = reason;
  feedback_->show(alert);
}

bool AlertUpdaterDriver::openDownloadPage(const std::string& url) {
  // With no opener this returns false and nothing is opened.
  return webOpener_ && webOpener_->open(url);
}

}  // namespace shell
