#include "accessibility/FakeTextTargets.h"

namespace accessibility {

FakeTextTarget::FakeTextTarget(Result<std::string> selection) : selection_(std::move(selection)) {}

Result<std::string> FakeTextTarget::selection() {
  std::lock_guard lock(mutex_);
  if (selection_.ok()) captured_ = selection_.value();
  return selection_;
}

void FakeTextTarget::captured(std::string text) {
  std::lock_guard lock(mutex_);
  captured_ = std::move(text);
}

Result<std::string> FakeTextTarget::text() {
  return kAXErrorNoValue;
}

bool FakeTextTarget::isTerminal() {
  std::lock_guard lock(mutex_);
  return terminal_;
}

WriteOutcome FakeTextTarget::check() {
  std::lock_guard lock(mutex_);
  return terminal_ ? WriteOutcome::terminal
                   : (outcome_ == WriteOutcome::unconfirmed ? WriteOutcome::written : outcome_);
}

WriteOutcome FakeTextTarget::replaceSelection(std::string_view answer) {
  std::lock_guard lock(mutex_);
  if (terminal_) return WriteOutcome::terminal;
  if (outcome_ == WriteOutcome::written || outcome_ == WriteOutcome::unconfirmed)
    written_.emplace_back(answer);
  return outcome_;
}

WriteOutcome FakeTextTarget::paste(std::string_view answer) {
  return replaceSelection(answer);
}

void FakeTextTarget::setSelection(Result<std::string> selection) {
  std::lock_guard lock(mutex_);
  selection_ = std::move(selection);
}

void FakeTextTarget::setTerminal(bool terminal) {
  std::lock_guard lock(mutex_);
  terminal_ = terminal;
}

void FakeTextTarget::setWriteOutcome(WriteOutcome outcome) {
  std::lock_guard lock(mutex_);
  outcome_ = outcome;
}

std::optional<std::string> FakeTextTarget::capturedText() const {
  std::lock_guard lock(mutex_);
  return captured_;
}

std::vector<std::string> FakeTextTarget::written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

bool FakeTextTargets::isProcessTrusted() {
  std::lock_guard lock(mutex_);
  return trusted_;
}

Result<std::shared_ptr<TextTarget>> FakeTextTargets::focusedTarget(
    const appkit::RunningApplication& front) {
  std::lock_guard lock(mutex_);
  asked_.push_back(front);
  if (!focused_) return focusError_;
  return std::shared_ptr<TextTarget>(focused_);
}

void FakeTextTargets::setTrusted(bool trusted) {
  std::lock_guard lock(mutex_);
  trusted_ = trusted;
}

void FakeTextTargets::setFocused(std::shared_ptr<FakeTextTarget> target) {
  std::lock_guard lock(mutex_);
  focused_ = std::move(target);
}

void FakeTextTargets::setFocusError(AXError error) {
  std::lock_guard lock(mutex_);
  focused_.reset();
  focusError_ = error;
}

std::vector<appkit::RunningApplication> FakeTextTargets::asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

}  // namespace accessibility
