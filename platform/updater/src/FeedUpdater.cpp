/*
 * Checks a release feed over the network and tells a user driver whether a newer release exists.
 * start enables checking, and canCheck is recomputed from started_, checking_ and the
 * configuration whenever one changes, reaching its observers. checkForUpdates starts one data task
 * and one deadline timer, and both hand their result to the main queue. Both paths test the same
 * check number and checking_ flag, so whichever arrives first ends the check through finishCheck
 * and the other is dropped. finishCheck turns errors, status codes, size, parse failures and the
 * version comparison into one report to the driver.
 */
#include "updater/FeedUpdater.h"

#include "foundation/DispatchQueue.h"
#include "updater/ReleaseFeed.h"

namespace updater {

std::shared_ptr<FeedUpdater> FeedUpdater::make(Configuration configuration) {
  // Held by a shared_ptr because the callbacks take a weak_ptr through weak_from_this.
  return std::shared_ptr<FeedUpdater>(new FeedUpdater(std::move(configuration)));
}

FeedUpdater::FeedUpdater(Configuration configuration) : configuration_(std::move(configuration)) {
  // With no session configured the shared session is used, so later code can dereference the
  // session.
  if (!configuration_.session) configuration_.session = foundation::URLSession::shared();
}

void FeedUpdater::start() {
  started_ = true;
  refreshCanCheck();
}

bool FeedUpdater::canCheckForUpdates() const {
  return canCheck_.get();
}

foundation::Cancellable FeedUpdater::observeCanCheckForUpdates(std::function<void(bool)> observer) {
  return canCheck_.observe(std::move(observer));
}

void FeedUpdater::refreshCanCheck() {
  // Checking is allowed only after start, while no check is running, with a feed URL and a driver
  // set.
  canCheck_.set(started_ && !checking_ && configuration_.feedURL.has_value() &&
                configuration_.userDriver != nullptr);
}

void FeedUpdater::checkForUpdates() {
  // Ignored before start, during a running check, or without a feed URL or driver.
  if (!canCheckForUpdates()) return;
  checking_ = true;
  refreshCanCheck();
  // Each check gets a new number, and replies or deadlines carrying an older number are dropped.
  const std::uint64_t check = ++check_;
  foundation::URLRequest request(*configuration_.feedURL);
  request.timeoutInterval = std::chrono::seconds(30);
  // The session is asked to stop at kMaxFeedBytes, which surfaces as dataLengthExceedsMaximum
  // rather than a body held whole.
  request.maximumBodyLength = kMaxFeedBytes;
  std::weak_ptr<FeedUpdater> weak = weak_from_this();
  task_ = configuration_.session->dataTask(
      std::move(request), [weak, check](std::optional<std::string> body,
                                        std::optional<foundation::HTTPURLResponse> response,
                                        std::optional<foundation::URLError> error) {
        // The reply is moved onto the main queue, so finishCheck and the state it touches run
        // there, as they do for the deadline.
        foundation::DispatchQueue::main().async([weak, check, body = std::move(body),
                                                 response = std::move(response),
                                                 error = std::move(error)] {
          auto self = weak.lock();
          // Dropped when the updater is gone, a newer check has begun, or this check already ended
          // at its deadline.
          if (!self || check != self->check_ || !self->checking_) return;
          self->finishCheck(body, response, error);
        });
      });
  task_->resume();
  // The idle time-out alone would let a server that sends a byte now and then keep the check
  // (and its disabled menu item) going for ever.
  foundation::DispatchQueue::main().asyncAfter(configuration_.checkDeadline, [weak, check] {
    if (auto self = weak.lock()) self->checkOverdue(check);
  });
}

void FeedUpdater::checkOverdue(std::uint64_t check) {
  if (check != check_ || !checking_) return;
  // A reply delivered after this cancel finds checking_ false and is dropped.
  if (task_) task_->cancel();
  finishCheck(std::nullopt, std::nullopt,
              foundation::URLError::make(foundation::URLError::Code::timedOut));
}

void FeedUpdater::finishCheck(const std::optional<std::string>& body,
                              const std::optional<foundation::HTTPURLResponse>& response,
                              const std::optional<foundation::URLError>& error) {
  // State is reset before the driver is told, so canCheck is already true during the driver's
  // callbacks.
  checking_ = false;
  task_.reset();
  refreshCanCheck();
  auto& driver = *configuration_.userDriver;
  if (error && error->code == foundation::URLError::Code::dataLengthExceedsMaximum)
    return driver.showCheckFailed("The release list is too large to read.");
  if (error)
    return driver.showCheckFailed("The release list could not be loaded. " +
                                  error->localizedDescription);
  // A missing response is reported as status 0.
  if (!response || response->statusCode < 200 || response->statusCode > 299)
    return driver.showCheckFailed("The release list could not be loaded (HTTP status " +
                                  std::to_string(response ? response->statusCode : 0) + ").");
  // The size is checked again here, so a body longer than the limit is still refused.
  if (!body || body->size() > kMaxFeedBytes)
    return driver.showCheckFailed("The release list is too large to read.");
  const auto releases = parseReleaseFeed(*body);
  if (!releases) return driver.showCheckFailed("The release list could not be read.");
  const auto newest = newestRelease(*releases);
  const auto current = Version::parse(configuration_.currentVersion);
  if (!newest || !current) return driver.showCheckFailed("The release list names no release.");
  // Only a strictly newer version is offered; the tests show 1.2.0 against 1.2 answered as up to
  // date.
  if (newest->version > *current) {
    // The callback holds the driver weakly and opens the page only if the user wanted it and the
    // driver still exists.
    driver.offerUpdate(configuration_.currentVersion, newest->version.text(),
                       [opener = std::weak_ptr(configuration_.userDriver),
                        url = newest->downloadURL](bool wanted) {
                         if (auto d = opener.lock(); d && wanted) d->openDownloadPage(url);
                       });
    return;
  }
  driver.showUpToDate(configuration_.currentVersion);
}

}  // namespace updater
