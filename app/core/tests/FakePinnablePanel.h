#pragma once

#include "core/PinnablePanel.h"

namespace core {

// A panel that only remembers what was asked of it.
class FakePinnablePanel : public PinnablePanel {
 public:
  bool isOntop() const override { return isOntop_; }
  void setIsOntop(bool isOntop) { isOntop_ = isOntop; }
  bool isOpen() const override { return open; }
  void resignMainWindow() override {
    ++resignCalls;
    if (isOntop_) return;
    ++savedFrames;
    open = false;
  }

  bool open = true;
  int resignCalls = 0;
  int savedFrames = 0;

 private:
  bool isOntop_ = false;
};

}  // namespace core
