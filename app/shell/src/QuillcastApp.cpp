/*
 * Builds the app's long-lived parts in dependency order: the accessibility bus, the capture
 * services around it, the desktop with its floating panel, and a web opener shared by answer links
 * and the updater. After those come the app delegate and the three scenes. run ties the launch and
 * termination callbacks to the delegate and passes start-up links to it after launch. The
 * destructor clears the global link opener installed here.
 */
#include "shell/QuillcastApp.h"

#include "appkit/Alert.h"
#include "appkit/Application.h"
#include "shell/AlertUpdaterDriver.h"
#include "shell/AppVersion.h"
#include "shell/Scenes.h"
#include "shell/WorkspaceOpener.h"
#include "shell/X11CaptureServices.h"
#include "ui/SystemEnvironment.h"

namespace shell {
namespace {

// Made at start, so that it joins the bus before the first hot key; none where the capture
// brings its own layer.
std::shared_ptr<accessibility::AtspiAccessibility> accessibilityBusFor(
    const core::CaptureServices& given) {
  // When the given services already supply text targets, a null bus is passed on.
  return given.textTargets ? nullptr : std::make_shared<accessibility::AtspiAccessibility>();
}

}  // namespace

// captureServices_ is built from accessibilityBus_, so the bus must be initialised first.
QuillcastApp::QuillcastApp(QuillcastAppOptions options)
    : accessibilityBus_(accessibilityBusFor(options.captureServices)),
      captureServices_(x11CaptureServices(std::move(options.captureServices), accessibilityBus_)) {
  panel::FloatingViewOptions panelOptions;
  // Panel answers share the capture pasteboard but get their own feedback object.
  panelOptions.answerServices = {captureServices_.pasteboard,
                                 std::make_shared<appkit::DesktopFeedback>()};
  desktop_ = std::make_shared<AppKitShellDesktop>(accessibilityBus_, std::move(panelOptions));

  auto feedback = std::make_shared<appkit::DesktopFeedback>();
  auto webOpener = std::make_shared<WorkspaceOpener>(captureServices_.workspace, feedback,
                                                     captureServices_.pasteboard);
  // Links in answers.
  ui::OpenURLAction::setDesktopOpener(
      [webOpener](const foundation::URL& url) { webOpener->open(url.absoluteString()); });

  core::DataModelEnvironment environment;
  environment.chatServiceBaseURL = options.chatServiceBaseURL;
  environment.captureServices = captureServices_;
  delegate_ = std::make_unique<AppDelegate>(
      AppDelegateConfiguration{std::move(environment), desktop_, webOpener, feedback});

  auto driver = std::make_shared<AlertUpdaterDriver>(feedback, webOpener);
  // The updater reports through an alert driver that shares the feedback and the web opener.
  updaterController_ =
      std::make_unique<updater::StandardUpdaterController>(true, shortVersion(), driver);
  // Last, because the scene context reads the delegate, updater and desktop made above.
  declareScenes();
}

QuillcastApp::~QuillcastApp() {
  // Without this, answer links would keep calling the web opener captured in the constructor after
  // this object is gone.
  ui::OpenURLAction::setDesktopOpener({});
}

int QuillcastApp::run(appkit::Application& application, std::vector<std::string> urls) {
  application.onWillTerminate([this] { delegate_->applicationWillTerminate(); });
  // Start-up links reach the delegate only inside the launch callback, after
  // applicationDidFinishLaunching.
  const int code = application.run([this, urls = std::move(urls)] {
    delegate_->applicationDidFinishLaunching();
    if (!urls.empty()) delegate_->application(urls);
  });
  // The handler captures this, so it is removed before run returns.
  application.onWillTerminate(nullptr);
  return code;
}

void QuillcastApp::declareScenes() {
  // setupMenus is deferred: the lambda calls the delegate only when a scene asks for menus.
  SceneContext context{delegate_->coreAppModel,
                       delegate_.get(),
                       &updaterController_->updater(),
                       &desktop_->windows(),
                       [delegate = delegate_.get()] { return delegate->setupMenus(); },
                       delegate_->panelAccess};
  desktop_->declareScene(Scene::settings, {"Settings", settingsWindow(context)});
  desktop_->declareScene(Scene::onboarding, {"Onboarding", onboardingWindow(context)});
  desktop_->declareScene(Scene::promptEditor, {"PromptEditor", promptEditorWindow(context)});
}

}  // namespace shell
