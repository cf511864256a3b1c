#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "accessibility/TextTarget.h"

namespace accessibility {

// A text of another program as a test sets it up: its selection, whether it is a terminal, and
// how a write there ends. It records what the capture took and what was written.
class FakeTextTarget : public TextTarget {
 public:
  explicit FakeTextTarget(Result<std::string> selection = std::string());

  Result<std::string> selection() override;
  void captured(std::string text) override;
  Result<std::string> text() override;
  bool isTerminal() override;
  WriteOutcome check() override;
  WriteOutcome replaceSelection(std::string_view answer) override;
  WriteOutcome paste(std::string_view answer) override;

  void setSelection(Result<std::string> selection);
  void setTerminal(bool terminal);
  // How check and a write end from now on; a write that ends `written` or `unconfirmed` is
  // recorded.
  void setWriteOutcome(WriteOutcome outcome);

  // What the last capture took, by reading the selection or from elsewhere.
  std::optional<std::string> capturedText() const;
  std::vector<std::string> written() const;

 private:
  mutable std::mutex mutex_;
  Result<std::string> selection_;
  bool terminal_ = false;
  WriteOutcome outcome_ = WriteOutcome::written;
  std::optional<std::string> captured_;
  std::vector<std::string> written_;
};

// The desktop's texts as a test sets them up: the focused target (or why there is none).
class FakeTextTargets : public TextTargets {
 public:
  bool isProcessTrusted() override;
  Result<std::shared_ptr<TextTarget>> focusedTarget(
      const appkit::RunningApplication& front) override;

  void setTrusted(bool trusted);
  void setFocused(std::shared_ptr<FakeTextTarget> target);
  void setFocusError(AXError error);
  // The windows the focused target was asked of.
  std::vector<appkit::RunningApplication> asked() const;

 private:
  mutable std::mutex mutex_;
  bool trusted_ = true;
  std::shared_ptr<FakeTextTarget> focused_;
  AXError focusError_ = kAXErrorNoValue;
  std::vector<appkit::RunningApplication> asked_;
};

}  // namespace accessibility
