#include "accessibility/DesktopTextTargets.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace accessibility {
namespace {

// A focused text on the accessibility bus, with the window it lives in for what only X11 does:
// watching the window's input, bringing it back, pasting.
class BusTextTarget : public TextTarget {
 public:
  BusTextTarget(std::shared_ptr<AtspiAccessibility> bus, std::uint64_t id,
                std::shared_ptr<X11WindowTarget> window)
      : bus_(std::move(bus)), id_(id), window_(std::move(window)) {}

  Result<std::string> selection() override {
    auto now = bus_->selection(id_);
    if (!now.ok()) return now.error();
    std::string text = now.value().text;
    window_->captured(text);
    std::lock_guard lock(mutex_);
    captured_ = std::move(now.value());
    return text;
  }

  void captured(std::string text) override {
    // Found by the copy keystroke: the bus tells where it lies.
    auto now = bus_->selection(id_);
    window_->captured(std::move(text));
    std::lock_guard lock(mutex_);
    if (now.ok()) captured_ = std::move(now.value());
  }

  Result<std::string> text() override { return bus_->text(id_); }

  bool isTerminal() override {
    const auto terminal = bus_->isTerminal(id_);
    return (terminal.ok() && terminal.value()) || window_->isTerminal();
  }

  WriteOutcome check() override {
    if (isTerminal()) return WriteOutcome::terminal;
    // The window first: a closed document, a key typed there, is said as it is.
    if (const auto window = window_->check(); window != WriteOutcome::written) return window;
    const auto captured = capturedSelection();
    if (!captured) return WriteOutcome::selectionChanged;
    const auto now = bus_->selection(id_);
    if (!now.ok()) return failureOf(now.error());
    if (captured->caretUnknown) return WriteOutcome::noPlace;
    if (now.value() != *captured)
      return captured->text.empty() && !now.value().text.empty()
                 ? WriteOutcome::selectionNotCaptured
                 : WriteOutcome::selectionChanged;
    return WriteOutcome::written;
  }

  WriteOutcome replaceSelection(std::string_view answer) override {
    if (isTerminal()) return WriteOutcome::terminal;
    const auto captured = capturedSelection();
    if (!captured) return WriteOutcome::selectionChanged;
    // The user goes on where the answer goes. Brought back first: a window that gets the
    // keyboard back afterwards may still move its caret.
    if (const auto back = window_->bringBack(); back != WriteOutcome::written) return back;
    const auto outcome = bus_->replace(id_, *captured, answer);
    if (outcome == WriteOutcome::pasteOnly) return window_->paste(answer);
    return outcome;
  }

  WriteOutcome paste(std::string_view answer) override { return window_->paste(answer); }

 private:
  static WriteOutcome failureOf(AXError error) {
    if (error == kAXErrorInvalidUIElement) return WriteOutcome::windowGone;
    if (error == kAXErrorCannotComplete) return WriteOutcome::notAnswering;
    return WriteOutcome::refused;
  }

  std::optional<BusSelection> capturedSelection() {
    std::lock_guard lock(mutex_);
    return captured_;
  }

  const std::shared_ptr<AtspiAccessibility> bus_;
  const std::uint64_t id_;
  const std::shared_ptr<X11WindowTarget> window_;
  std::mutex mutex_;
  std::optional<BusSelection> captured_;
};

}  // namespace

DesktopTextTargets::DesktopTextTargets(std::shared_ptr<AtspiAccessibility> bus, X11TextTargets& x11)
    : bus_(std::move(bus)), x11_(x11) {}

bool DesktopTextTargets::isProcessTrusted() {
  return !(bus_ && bus_->bus() == AccessibilityBus::disabled) && x11_.isProcessTrusted();
}

Result<std::shared_ptr<TextTarget>> DesktopTextTargets::focusedTarget(
    const appkit::RunningApplication& front) {
  // The bus is asked first: the window is looked at while the application answers.
  auto focusedAnswer =
      bus_ ? bus_->askFocusedText(front) : std::function<Result<std::uint64_t>()>();
  auto window = x11_.windowTarget(front);
  if (!window.ok()) return window.error();
  if (!bus_) return std::shared_ptr<TextTarget>(window.value());
  auto focused = focusedAnswer();
  if (!focused.ok()) return std::shared_ptr<TextTarget>(window.value());
  // A browser shows a new focus and selection on the bus a while after it drew them. While the
  // window's primary selection, made there with no input since, says otherwise, the bus is
  // asked again for a while; it alone says what the selection is.
  const auto primary = window.value()->selection();
  if (primary.ok() && !primary.value().empty()) {
    auto agrees = [&](std::uint64_t text) {
      const auto selected = bus_->selection(text);
      return !selected.ok() || selected.value().text == primary.value();
    };
    const auto deadline = std::chrono::steady_clock::now() + kBusCatchUp;
    while (!agrees(focused.value()) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(kBusCatchUpInterval);
      if (auto again = bus_->focusedText(front); again.ok()) focused = again;
    }
  }
  return std::shared_ptr<TextTarget>(
      std::make_shared<BusTextTarget>(bus_, focused.value(), window.value()));
}

}  // namespace accessibility
