/*
 * Implements the shell's desktop on the appkit layer. It maps scenes to declared window names,
 * owns the status item whose menu can be swapped, relays accessibility-bus queries and enable
 * requests, builds the floating panel and terminates the application. Each accessibility answer is
 * posted to the main queue before the caller's callback runs. Where no bus object was given, the
 * answers are "absent" and "not enabled" straight away, and these are posted too.
 */
#include "shell/AppKitShellDesktop.h"

#include "appkit/Application.h"
#include "appkit/Panel.h"
#include "foundation/DispatchQueue.h"

namespace shell {

AppKitShellDesktop::AppKitShellDesktop(
    std::shared_ptr<accessibility::AtspiAccessibility> accessibilityBus,
    panel::FloatingViewOptions panelOptions)
    : accessibilityBus_(std::move(accessibilityBus)), panelOptions_(std::move(panelOptions)) {}

void AppKitShellDesktop::declareScene(Scene scene, SceneWindow window) {
  // Declaring the same scene again replaces the window name it opens.
  sceneNames_[scene] = window.name;
  windows_.declare(window.name, std::move(window.description));
}

void AppKitShellDesktop::showStatusItem(const std::string& symbolName,
                                        const std::string& accessibleName, appkit::Menu menu) {
  statusItem_ = std::make_unique<appkit::StatusItem>(symbolName, accessibleName);
  statusItem_->setMenu(std::move(menu));
}

void AppKitShellDesktop::setStatusMenu(appkit::Menu menu) {
  // Before showStatusItem has run there is no item, and the menu is dropped.
  if (statusItem_) statusItem_->setMenu(std::move(menu));
}

bool AppKitShellDesktop::hasTray() {
  return statusItem_ && statusItem_->trayRuns();
}

void AppKitShellDesktop::openScene(Scene scene) {
  const auto it = sceneNames_.find(scene);
  // A scene that was never declared opens nothing.
  if (it != sceneNames_.end()) windows_.open(it->second);
}

void AppKitShellDesktop::whenAccessibilityBusKnown(
    std::function<void(accessibility::AccessibilityBus)> told) {
  auto onMain = [told = std::move(told)](accessibility::AccessibilityBus bus) {
    // The bus may answer off the main thread, so the hop to the main queue lets told touch UI
    // state.
    foundation::DispatchQueue::main().async([told, bus] { told(bus); });
  };
  if (accessibilityBus_)
    accessibilityBus_->whenFirstLooked(std::move(onMain));
  else
    onMain(accessibility::AccessibilityBus::absent);
}

void AppKitShellDesktop::enableAccessibilityBus(std::function<void(bool enabled)> done) {
  auto onMain = [done = std::move(done)](bool enabled) {
    foundation::DispatchQueue::main().async([done, enabled] { done(enabled); });
  };
  if (accessibilityBus_)
    accessibilityBus_->enable(std::move(onMain));
  else
    onMain(false);
}

std::unique_ptr<panel::FloatingPanel> AppKitShellDesktop::makeFloatingPanel(
    std::shared_ptr<core::DataModel> model) {
  auto window = std::make_shared<appkit::Panel>(
      ui::Rect{0, 0, panel::kPanelWidth, panel::kPanelRequestedHeight});
  auto made = panel::createFloatingPanel(std::move(model), window, panelOptions_);
  // What the first show would build while the user waits is built on the loop's next turn,
  // once launching is done.
  foundation::DispatchQueue::main().async([weak = std::weak_ptr(window)] {
    if (auto prepared = weak.lock()) prepared->prepare();
  });
  return made;
}

void AppKitShellDesktop::terminate() {
  // Without a shared application object the call does nothing.
  if (auto* application = appkit::Application::shared()) application->terminate();
}

}  // namespace shell
