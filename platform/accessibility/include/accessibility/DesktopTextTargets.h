#pragma once

#include <chrono>
#include <memory>

#include "accessibility/AtspiAccessibility.h"
#include "accessibility/TextTarget.h"
#include "accessibility/X11TextTargets.h"

namespace accessibility {

// The Linux desktop's texts: the accessibility bus where the application in front exposes a
// focused text there, else the window as X11 shows it (its primary selection, a paste).
// - trusted: the X display can be reached, and the bus, where there is one, is enabled. Without
//   any bus only X11 is used, and nothing asks the user to turn anything on.
// - The focused text found on the bus is looked for again, for up to kBusCatchUp, while its
//   selection differs from the window's primary selection where X11 would take that: a browser
//   shows a new focus and selection on the bus only a while after it drew them. The bus's
//   answer stands after that.
// - A bus text is a terminal's when the bus says so or its window is a terminal's.
// - A write brings the text's window back to the front first (as far as the window manager
//   lets it), only while the window took no key or click since the capture; then the bus
//   replaces the captured selection where it still stands, and where the bus cannot write the
//   text (read-only, ignored, a selection over several paragraphs) the answer is pasted into the
//   window.
// Thread-safe; the operations wait for other programs (boundedly): keep them off the main
// thread. isProcessTrusted never waits there (see AtspiAccessibility::bus).
class DesktopTextTargets : public TextTargets {
 public:
  // `bus` may be null (no accessibility bus support). `x11` must outlive this object and its
  // targets.
  DesktopTextTargets(std::shared_ptr<AtspiAccessibility> bus, X11TextTargets& x11);

  static constexpr std::chrono::milliseconds kBusCatchUp{600};
  static constexpr std::chrono::milliseconds kBusCatchUpInterval{30};

  bool isProcessTrusted() override;
  Result<std::shared_ptr<TextTarget>> focusedTarget(
      const appkit::RunningApplication& front) override;

 private:
  std::shared_ptr<AtspiAccessibility> bus_;
  X11TextTargets& x11_;
};

}  // namespace accessibility
