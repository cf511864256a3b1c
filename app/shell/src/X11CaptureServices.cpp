/*
 * Fills in whatever a CaptureServices leaves null with X11 services: the general pasteboard, an
 * X11 workspace and key poster, and text targets that ask the accessibility bus first and fall
 * back to X11. Services already given are kept as they are.
 */
#include "shell/X11CaptureServices.h"

#include "accessibility/AtspiAccessibility.h"
#include "accessibility/DesktopTextTargets.h"
#include "accessibility/X11KeyEventPoster.h"
#include "accessibility/X11TextTargets.h"
#include "appkit/X11Workspace.h"

namespace shell {
namespace {

// Keeps the pieces the desktop's texts refer to alive for as long as they are: the
// accessibility bus first, X11 for what is not on it.
struct X11TextTargetsHolder {
  // x11 takes references to the objects behind the three pointers, so those members must be
  // declared, and so set, before it; the member order below is what makes this work.
  X11TextTargetsHolder(std::shared_ptr<appkit::Pasteboard> clipboard,
                       std::shared_ptr<appkit::Workspace> desktop,
                       std::shared_ptr<accessibility::KeyEventPoster> poster,
                       std::shared_ptr<accessibility::AtspiAccessibility> bus)
      : pasteboard(std::move(clipboard)),
        workspace(std::move(desktop)),
        keys(std::move(poster)),
        x11(*pasteboard, *workspace, *keys),
        texts(std::move(bus), x11) {}

  std::shared_ptr<appkit::Pasteboard> pasteboard;
  std::shared_ptr<appkit::Workspace> workspace;
  std::shared_ptr<accessibility::KeyEventPoster> keys;
  // Declared after the pointers it refers to, so it is destroyed before them.
  accessibility::X11TextTargets x11;
  accessibility::DesktopTextTargets texts;
};

}  // namespace

core::CaptureServices x11CaptureServices(
    core::CaptureServices given,
    std::shared_ptr<accessibility::AtspiAccessibility> accessibilityBus) {
  if (!given.pasteboard) given.pasteboard = appkit::Pasteboard::general();
  if (!given.workspace) given.workspace = std::make_shared<appkit::X11Workspace>();
  if (!given.keyEventPoster) {
    given.keyEventPoster = std::make_shared<accessibility::X11KeyEventPoster>();
  }
  // Given text targets are kept, and the accessibility bus is then not used.
  if (!given.textTargets) {
    auto holder = std::make_shared<X11TextTargetsHolder>(
        given.pasteboard, given.workspace, given.keyEventPoster, std::move(accessibilityBus));
    // Aliasing shared_ptr: it points at texts but owns the whole holder, so the pasteboard,
    // workspace, poster and X11 targets live as long as any copy of textTargets.
    given.textTargets = std::shared_ptr<accessibility::TextTargets>(holder, &holder->texts);
  }
  return given;
}

}  // namespace shell
