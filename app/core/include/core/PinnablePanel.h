#pragma once

namespace core {

// The floating panel window, as the model sees it (the model's `FloatingViewPanel`): it can be
// pinned, and it closes itself unless it is.
class PinnablePanel {
 public:
  virtual ~PinnablePanel() = default;

  // Pinned: the panel stays open when it stops being the main window.
  virtual bool isOntop() const = 0;
  virtual bool isOpen() const = 0;
  // Unless pinned: saves the frame as "savedFrame", gives up main-window status and closes.
  virtual void resignMainWindow() = 0;
};

}  // namespace core
