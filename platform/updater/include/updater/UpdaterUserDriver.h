#pragma once

#include <functional>
#include <string>

namespace updater {

// How a check's outcome reaches the user (alerts in the program, a recorder in tests).
class UpdaterUserDriver {
 public:
  virtual ~UpdaterUserDriver() = default;

  // A newer release exists; `decided` is told later whether the user wants its download page.
  virtual void offerUpdate(const std::string& currentVersion, const std::string& newVersion,
                           std::function<void(bool)> decided) = 0;
  virtual void showUpToDate(const std::string& currentVersion) = 0;
  // The check could not be made; `reason` says why in a sentence.
  virtual void showCheckFailed(const std::string& reason) = 0;
  // Opens the download page; false when no browser took it.
  virtual bool openDownloadPage(const std::string& url) = 0;
};

}  // namespace updater
