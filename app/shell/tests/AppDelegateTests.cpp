/*
 * Drives AppDelegate through launches with a recording desktop and fakes for hot keys,
 * accessibility, pasteboard, workspace, key posting and user feedback. The tests check what it
 * asks of the desktop, the tray menu, the hot key and panel, handed URLs, and storage alerts. Each
 * test gets a fresh home. makeDelegate wires the fixture's fakes into a delegate, and the
 * destructor drains the main queue before the delegate and hot key service go, so blocks one test
 * posted do not run in the next. Much of the delegate's work is answered later on the main queue,
 * so tests wait with MainRunLoop::runUntil or drain that queue before checking.
 */
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "FakePanelWindow.h"
#include "HotKeys/CarbonHotKeys.h"
#include "HotKeys/HotKeys.h"
#include "HotKeys/RecorderController.h"
#include "HotKeys/RecorderTexts.h"
#include "accessibility/FakeTextTargets.h"
#include "accessibility/FakeKeyEventPoster.h"
#include "appkit/Alert.h"
#include "appkit/FakePasteboard.h"
#include "appkit/FakeWorkspace.h"
#include "carbon/FakeHotKeyService.h"
#include "foundation/DispatchQueue.h"
#include "shell/AppDelegate.h"
#include "shell/RecorderConflicts.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ScopedHome.h"
#include "testsupport/ScopedPermissionChecks.h"
#include "ui/FakeTextMeasurer.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

// Records what the delegate asks of the desktop, in order.
struct RecordingDesktop : ShellDesktop {
  // Points at the fixture's log and is set by makeDelegate. Every logging override dereferences
  // it, so it must be set before the delegate launches.
  std::vector<std::string>* log = nullptr;
  // Read by openScene to log whether the first-time flag was already stored when the scene opened.
  foundation::UserDefaults* defaults = nullptr;
  // The state reported to whenAccessibilityBusKnown; enableAccessibilityBus sets it to enabled
  // when enables is true.
  accessibility::AccessibilityBus bus = accessibility::AccessibilityBus::enabled;
  bool enables = true;
  // Counts enableAccessibilityBus calls, to prove the offer is made at most once.
  int enableRequests = 0;
  bool tray = true;
  appkit::Menu menu;
  // Scenes in the order they were opened.
  std::vector<Scene> opened;
  // Counts terminate calls, so a quit can be checked without ending the test process.
  int terminations = 0;
  // Tests read its title and the user time the panel hands it.
  std::shared_ptr<panel::testing::FakePanelWindow> window =
      std::make_shared<panel::testing::FakePanelWindow>();

  // Logs the icon and name, and keeps the menu so tests can call its items' actions.
  void showStatusItem(const std::string& symbol, const std::string& name, appkit::Menu m) override {
    log->push_back("status item " + symbol + " " + name);
    menu = std::move(m);
  }
  void setStatusMenu(appkit::Menu m) override { menu = std::move(m); }
  bool hasTray() override { return tray; }
  void openScene(Scene scene) override {
    opened.push_back(scene);
    log->push_back(std::string("open scene, firstTime stored ") +
                   (defaults->boolForKey(kFirstTimeKey) ? "true" : "false"));
  }
  // Answered later, as the program's desktop answers.
  void whenAccessibilityBusKnown(
      std::function<void(accessibility::AccessibilityBus)> told) override {
    log->push_back("trust check");
    // The bus state is captured when asked, not when the block runs.
    foundation::DispatchQueue::main().async([told, state = bus] { told(state); });
  }
  void enableAccessibilityBus(std::function<void(bool)> done) override {
    ++enableRequests;
    // Captures this. The fixture destructor drains the queue, so the block runs while the desktop
    // still exists.
    foundation::DispatchQueue::main().async([this, done] {
      // On success the bus becomes enabled before done is told, so the delegate sees the new
      // state.
      if (enables) bus = accessibility::AccessibilityBus::enabled;
      done(enables);
    });
  }
  std::unique_ptr<panel::FloatingPanel> makeFloatingPanel(
      std::shared_ptr<core::DataModel> model) override {
    log->push_back("panel");
    // A fake measurer keeps real text layout out of the test.
    panel::FloatingViewOptions options;
    options.measurer = std::make_shared<ui::FakeTextMeasurer>();
    return panel::createFloatingPanel(std::move(model), window, std::move(options));
  }
  void terminate() override { ++terminations; }
};

class AppDelegateTests : public ::testing::Test {
 protected:
  AppDelegateTests() {
    // Clears hot key registrations left by an earlier test and sends registration to the fake
    // service.
    HotKeys::resetForTesting();
    HotKeys::CarbonHotKeys::setService(hotKeys);
  }
  ~AppDelegateTests() override {
    // Blocks the desktop posted refer to it; they run before it goes, not in the next test.
    while (foundation::DispatchQueue::main().drain() > 0) {
    }
    // The delegate goes before the service is unset, so its hot key is unregistered through the
    // fake.
    delegate.reset();
    HotKeys::resetForTesting();
    HotKeys::CarbonHotKeys::setService(nullptr);
  }
  AppDelegate& makeDelegate() {
    // Set on every call, because tests swap in a fresh RecordingDesktop before building again.
    desktop->log = &log;
    desktop->defaults = &foundation::UserDefaults::standard();
    core::DataModelEnvironment environment;
    // Fakes stand in for each capture service, so captures act on them rather than on a desktop.
    environment.captureServices = {ax, pasteboard, workspace, keys};
    delegate = std::make_unique<AppDelegate>(
        AppDelegateConfiguration{std::move(environment), desktop, nullptr, feedback});
    return *delegate;
  }
  std::string launchAndCaptureStdout() {
    ::testing::internal::CaptureStdout();
    // The launch prints to stdout; tests search the captured text.
    delegate->applicationDidFinishLaunching();
    return ::testing::internal::GetCapturedStdout();
  }
  // The panel shows once the selection was read, before it takes the keyboard.
  bool panelOpensAfterItsCapture() {
    // Waits up to five seconds and returns false if the panel never opened.
    return foundation::MainRunLoop::runUntil(
        [&] { return delegate->floatingPanel()->panel().isOpen(); }, 5s);
  }
  // Pressed and released at the given server times.
  int pressHotKey(std::uint32_t pressTime = 0, std::uint32_t releaseTime = 0) {
    const auto shortcut = showFloatingPanelName().shortcut();
    // Uses the shortcut currently recorded, so presses follow whatever shortcut a test sets. The
    // release's result is handed back.
    hotKeys->press(static_cast<std::uint32_t>(shortcut->carbonKeyCode),
                   static_cast<std::uint32_t>(shortcut->carbonModifiers), pressTime);
    return hotKeys->release(static_cast<std::uint32_t>(shortcut->carbonKeyCode),
                            static_cast<std::uint32_t>(shortcut->carbonModifiers), releaseTime);
  }

  // A throwaway home, so each test starts with no stored settings or documents.
  testsupport::ScopedHome home;
  std::vector<std::string> log;
  std::shared_ptr<carbon::FakeHotKeyService> hotKeys =
      std::make_shared<carbon::FakeHotKeyService>();
  std::shared_ptr<RecordingDesktop> desktop = std::make_shared<RecordingDesktop>();
  std::shared_ptr<accessibility::FakeTextTargets> ax =
      std::make_shared<accessibility::FakeTextTargets>();
  std::shared_ptr<appkit::FakePasteboard> pasteboard = std::make_shared<appkit::FakePasteboard>();
  std::shared_ptr<appkit::FakeWorkspace> workspace = std::make_shared<appkit::FakeWorkspace>();
  std::shared_ptr<accessibility::FakeKeyEventPoster> keys =
      std::make_shared<accessibility::FakeKeyEventPoster>();
  // Records each alert shown. responses, when set, are the answers given in order.
  std::shared_ptr<appkit::FakeFeedback> feedback = std::make_shared<appkit::FakeFeedback>();
  std::unique_ptr<AppDelegate> delegate;
};

// Runs the main queue's blocks, and those they post, until none is left.
void drainMainQueue() {
  while (foundation::DispatchQueue::main().drain() > 0) {
  }
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  // Creates missing folders, so a file can be planted under a fresh home.
  std::filesystem::create_directories(file.parent_path());
  // Binary mode writes the bytes unchanged, and the stream closes at the end of the statement.
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST_F(AppDelegateTests, FirstLaunchOpensOnboardingAfterStoringTheFlagAndBeforeTheTrustCheck) {
  makeDelegate();
  launchAndCaptureStdout();
  // Order matters: the onboarding opens with the first-time flag already stored as false, then the
  // trust check runs, then the panel is built.
  EXPECT_EQ(log, (std::vector<std::string>{"status item wand.and.stars Quillcast",
                                           "open scene, firstTime stored false", "trust check",
                                           "panel"}));
  EXPECT_EQ(desktop->opened, std::vector<Scene>{Scene::onboarding});

  // The next start is no first launch.
  delegate.reset();
  log.clear();
  // A fresh desktop has empty logs and scenes; the new delegate reads the flag the first one
  // stored.
  desktop = std::make_shared<RecordingDesktop>();
  makeDelegate();
  launchAndCaptureStdout();
  EXPECT_TRUE(desktop->opened.empty());
}

TEST_F(AppDelegateTests, UntrustedLaunchSaysSoAndStillBuildsThePanelAndItsHotKey) {
  // A disabled bus prints the untrusted line, and the offer to turn the bus on arrives as an
  // alert, which the wait watches for.
  desktop->bus = accessibility::AccessibilityBus::disabled;
  makeDelegate();
  ::testing::internal::CaptureStdout();
  delegate->applicationDidFinishLaunching();
  foundation::MainRunLoop::runUntil([&] { return !feedback->alerts.empty(); }, 5s);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("Not trusted\n"), std::string::npos);
  ASSERT_NE(delegate->floatingPanel(), nullptr);
  // Compared by address: the model's panel is the very object the floating panel owns.
  EXPECT_EQ(delegate->coreAppModel->FloatingViewPanel.get().get(),
            &delegate->floatingPanel()->panel());
  EXPECT_EQ(desktop->window->title, "Quillcast Floating");
  EXPECT_TRUE(HotKeys::isRegistered(showFloatingPanelName()));
  const auto shortcut = showFloatingPanelName().shortcut();
  ASSERT_TRUE(shortcut);
  EXPECT_EQ(shortcut->carbonKeyCode, 49);       // the space bar
  EXPECT_EQ(shortcut->carbonModifiers, 0x800);  // Alt (option)
}

TEST_F(AppDelegateTests, ABusSwitchedOffIsOfferedOnceAndTurnedOnWhenTheUserAgrees) {
  desktop->bus = accessibility::AccessibilityBus::disabled;
  makeDelegate();
  launchAndCaptureStdout();
  // With no responses set the offer is accepted, so the wait ends once enableAccessibilityBus is
  // called.
  ASSERT_TRUE(foundation::MainRunLoop::runUntil([&] { return desktop->enableRequests > 0; }, 5s));
  ASSERT_EQ(feedback->alerts.size(), 1u);
  const auto& offer = feedback->alerts.front();
  EXPECT_EQ(offer.buttons, (std::vector<std::string>{"Turn On", "Not Now"}));
  // The offer warns that running programs see the bus only after they restart.
  EXPECT_NE(offer.informativeText.find("only after you restart them"), std::string::npos);
  // Runs the block enableAccessibilityBus posted, which sets the bus to enabled.
  drainMainQueue();
  EXPECT_EQ(desktop->bus, accessibility::AccessibilityBus::enabled);
  // Turned on: nothing more is said.
  EXPECT_EQ(feedback->alerts.size(), 1u);
  EXPECT_EQ(desktop->enableRequests, 1);
}

TEST_F(AppDelegateTests, NotNowLeavesTheBusOffAndIsNotAskedAgainThisStart) {
  desktop->bus = accessibility::AccessibilityBus::disabled;
  // Answers the first alert with its second button, Not Now.
  feedback->responses = {appkit::Alert::firstButtonReturn + 1};
  makeDelegate();
  launchAndCaptureStdout();
  ASSERT_TRUE(foundation::MainRunLoop::runUntil([&] { return !feedback->alerts.empty(); }, 5s));
  // The panel opens and closes as usual; nothing asks again.
  pressHotKey();
  ASSERT_TRUE(panelOpensAfterItsCapture());
  pressHotKey();
  drainMainQueue();
  EXPECT_EQ(feedback->alerts.size(), 1u);
  EXPECT_EQ(desktop->enableRequests, 0);
  EXPECT_EQ(desktop->bus, accessibility::AccessibilityBus::disabled);
}

TEST_F(AppDelegateTests, ABusThatWouldNotTurnOnIsSaidAndOneOnOrAbsentIsNotOffered) {
  desktop->bus = accessibility::AccessibilityBus::disabled;
  desktop->enables = false;
  makeDelegate();
  launchAndCaptureStdout();
  // With enables false, a second alert follows the offer.
  ASSERT_TRUE(foundation::MainRunLoop::runUntil([&] { return feedback->alerts.size() == 2; }, 5s));
  EXPECT_EQ(feedback->alerts[1].messageText, "Accessibility could not be turned on");

  // An enabled or absent bus prints no untrusted line and raises no alert.
  for (const auto state :
       {accessibility::AccessibilityBus::enabled, accessibility::AccessibilityBus::absent}) {
    delegate.reset();
    log.clear();
    feedback->alerts.clear();
    desktop = std::make_shared<RecordingDesktop>();
    // Each pass starts a new delegate with a fresh desktop reporting that state.
    desktop->bus = state;
    makeDelegate();
    ::testing::internal::CaptureStdout();
    delegate->applicationDidFinishLaunching();
    drainMainQueue();
    EXPECT_EQ(::testing::internal::GetCapturedStdout().find("Not trusted"), std::string::npos);
    EXPECT_TRUE(feedback->alerts.empty());
  }
}

TEST_F(AppDelegateTests, TrayMenuHasItsItemsShortcutsAndActions) {
  makeDelegate();
  launchAndCaptureStdout();
  const auto& items = desktop->menu.items();
  // Four entries plus a separator; each entry carries Control with its digit or q.
  ASSERT_EQ(items.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Get Started", "1"}, {"Prompt Editor", "2"}, {"Settings", "3"}, {"", ""}, {"Quit", "q"}};
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].title, expected[i].first);
    EXPECT_EQ(items[i].keyEquivalent.key, expected[i].second);
    // Only entries are checked for the Control modifier; the separator has no key.
    if (!items[i].isSeparator) {
      EXPECT_EQ(items[i].keyEquivalent.modifiers.rawValue, appkit::ModifierFlags::control);
    }
  }
  EXPECT_TRUE(items[3].isSeparator);
  desktop->opened.clear();
  // Calls every entry but the separator: the first three open their scenes in order, and Quit
  // terminates once.
  for (std::size_t i : {0u, 1u, 2u, 4u}) items[i].action();
  EXPECT_EQ(desktop->opened,
            (std::vector<Scene>{Scene::onboarding, Scene::promptEditor, Scene::settings}));
  EXPECT_EQ(desktop->terminations, 1);
}

TEST_F(AppDelegateTests, HotKeyOpensWithACaptureAndClosesWithoutOne) {
  makeDelegate();
  launchAndCaptureStdout();
  const appkit::RunningApplication editor{4242, 77};
  workspace->setFrontmostApplication(editor);
  // With the copy keystroke each capture is visible as posted key events.
  delegate->userDefaults().set("useCopyHack", true);
  ::testing::internal::CaptureStdout();
  // The panel shows once the keystroke has gone to the editor, never before.
  std::size_t postedWhenOpened = 0;
  pressHotKey();
  EXPECT_TRUE(foundation::MainRunLoop::runUntil(
      [&] {
        const bool open = delegate->floatingPanel()->panel().isOpen();
        // Recorded the moment the panel is first seen open, so the count proves the keystroke was
        // posted before the panel showed.
        if (open) postedWhenOpened = keys->posted().size();
        return open;
      },
      5s));
  EXPECT_EQ(postedWhenOpened, 2u);
  // Waits for the capture to finish, so the event count taken next is stable.
  EXPECT_TRUE(foundation::MainRunLoop::runUntil(
      [&] { return delegate->coreAppModel->capturesInFlight() == 0; }, 5s));
  const std::size_t eventsAfterOpening = keys->posted().size();
  // The workspace remembered the app that was frontmost when the panel opened.
  EXPECT_EQ(workspace->rememberedApplication(), editor);
  EXPECT_GE(eventsAfterOpening, 1u);
  // The second press closes the panel and must post no further events.
  pressHotKey();
  foundation::MainRunLoop::runUntil([&] { return delegate->coreAppModel->capturesInFlight() == 0; },
                                    5s);
  // A short run gives any late block the chance to show itself before checking.
  foundation::MainRunLoop::runFor(30ms);
  EXPECT_FALSE(delegate->floatingPanel()->panel().isOpen());
  EXPECT_EQ(keys->posted().size(), eventsAfterOpening);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Each search starts past the last hit, so two presses give a count of 2.
  std::size_t presses = 0;
  for (std::size_t at = 0;
       (at = out.find("Keyboard shortcut was pressed!\n", at)) != std::string::npos; ++at)
    ++presses;
  EXPECT_EQ(presses, 2u);
}

TEST_F(AppDelegateTests, ADestroyedDelegatesHotKeyHandlerNoLongerRuns) {
  makeDelegate();
  launchAndCaptureStdout();
  ASSERT_TRUE(HotKeys::isRegistered(showFloatingPanelName()));
  // Gone: its hot key goes back to the desktop.
  delegate.reset();
  EXPECT_FALSE(HotKeys::isRegistered(showFloatingPanelName()));
  // The fake service holds no registration once the delegate is gone.
  EXPECT_EQ(hotKeys->registrationCount(), 0u);

  // The next delegate of the same process answers the key alone, once.
  makeDelegate();
  launchAndCaptureStdout();
  ::testing::internal::CaptureStdout();
  pressHotKey();
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The first and last hits coincide only if the line printed once, so the old delegate's handler
  // stayed silent.
  EXPECT_EQ(out.find("Keyboard shortcut was pressed!"),
            out.rfind("Keyboard shortcut was pressed!"));
  EXPECT_NE(out.find("Keyboard shortcut was pressed!"), std::string::npos);
  EXPECT_TRUE(foundation::MainRunLoop::runUntil(
      [&] { return delegate->floatingPanel()->panel().isOpen(); }, 5s));
  // Lets the capture end before teardown.
  foundation::MainRunLoop::runUntil([&] { return delegate->coreAppModel->capturesInFlight() == 0; },
                                    5s);
}

TEST_F(AppDelegateTests, TheHotKeyHandsTheTimeOfItsReleaseToThePanelItOpens) {
  makeDelegate();
  launchAndCaptureStdout();
  ::testing::internal::CaptureStdout();
  // Press and release at server times 41000 and 41230; the panel's window must get the release
  // time as its user time.
  pressHotKey(41000, 41230);
  ASSERT_TRUE(panelOpensAfterItsCapture());
  EXPECT_EQ(desktop->window->userTime, 41230u);
  // A second press closes the panel at once.
  pressHotKey(50000, 50100);
  EXPECT_FALSE(delegate->floatingPanel()->panel().isOpen());
  ::testing::internal::GetCapturedStdout();
  foundation::MainRunLoop::runUntil([&] { return delegate->coreAppModel->capturesInFlight() == 0; },
                                    5s);
}

TEST_F(AppDelegateTests, ATakenHotKeyPutsThePanelInTheTrayMenu) {
  hotKeys->takenElsewhere.insert({49, 0x800});  // Alt+Space, held by the window manager
  makeDelegate();
  launchAndCaptureStdout();
  const auto& items = desktop->menu.items();
  // Six entries: the panel's entry is put first, ahead of the usual five.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].title, kOpenPanelMenuTitle);
  // The entry opens the panel as the hot key would.
  items[0].action();
  EXPECT_TRUE(panelOpensAfterItsCapture());
}

TEST_F(AppDelegateTests, TheTrayMenuOffersThePanelWheneverTheRecordedHotKeyIsNotRegistered) {
  hotKeys->takenElsewhere.insert({49, 0x800});  // Alt+Space, held by the window manager
  makeDelegate();
  launchAndCaptureStdout();
  ASSERT_EQ(desktop->menu.items().size(), 6u);

  const auto name = showFloatingPanelName();
  using HotKeys::ModifierFlags;
  // A free shortcut registers, and the menu drops back to its five entries.
  HotKeys::setShortcut(HotKeys::Shortcut(HotKeys::Key::k, ModifierFlags(ModifierFlags::control |
                                                                        ModifierFlags::option)),
                       name);
  ASSERT_TRUE(HotKeys::isRegistered(name));
  EXPECT_EQ(desktop->menu.items().size(), 5u);
  EXPECT_EQ(desktop->menu.items()[0].title, "Get Started");

  // A key another program holds, or none at all, puts the entry back.
  HotKeys::setShortcut(HotKeys::Shortcut(HotKeys::Key::space, ModifierFlags(ModifierFlags::option)),
                       name);
  ASSERT_EQ(desktop->menu.items().size(), 6u);
  EXPECT_EQ(desktop->menu.items()[0].title, kOpenPanelMenuTitle);
  // With no shortcut at all, the entry stays at the top and still opens the panel.
  HotKeys::setShortcut(std::nullopt, name);
  EXPECT_EQ(desktop->menu.items()[0].title, kOpenPanelMenuTitle);
  desktop->menu.items()[0].action();
  EXPECT_TRUE(panelOpensAfterItsCapture());
}

TEST_F(AppDelegateTests, AStartWithoutALinkOpensThePanelAndLeavesAnOpenOneOpen) {
  makeDelegate();
  launchAndCaptureStdout();
  ::testing::internal::CaptureStdout();
  // A reopen without a link opens the panel; a second reopen leaves it open, unlike a hot key
  // press.
  delegate->applicationShouldHandleReopen();
  EXPECT_TRUE(panelOpensAfterItsCapture());
  delegate->applicationShouldHandleReopen();
  foundation::MainRunLoop::runUntil([&] { return delegate->coreAppModel->capturesInFlight() == 0; },
                                    5s);
  EXPECT_TRUE(delegate->floatingPanel()->panel().isOpen());
  ::testing::internal::GetCapturedStdout();
}

TEST_F(AppDelegateTests, TheLaunchTellsTheWayInThisDesktopOffers) {
  // Each call sets whether a tray exists, builds a new delegate, and returns what the launch wrote
  // to stderr.
  auto launch = [&](bool tray) {
    desktop->tray = tray;
    makeDelegate();
    ::testing::internal::CaptureStderr();
    launchAndCaptureStdout();
    return ::testing::internal::GetCapturedStderr();
  };
  // A tray and a free key: nothing to tell.
  EXPECT_EQ(launch(true).find("opens the panel"), std::string::npos);
  // With a tray and a free key, access holds the shortcut with both flags true.
  EXPECT_EQ(delegate->panelAccess->access.get(),
            (PanelAccess{showFloatingPanelName().shortcut(), true, true}));
  delegate.reset();
  // Without a tray, the launch names the key on stderr, as there is no menu to point to.
  EXPECT_NE(launch(false).find("Quillcast: Alt+Space opens the panel\n"), std::string::npos);
  delegate.reset();

  hotKeys->takenElsewhere.insert({49, 0x800});  // Alt+Space, held by the window manager
  // A taken key and no tray: stderr points to starting again and says nothing of a tray.
  std::string said = launch(false);
  EXPECT_NE(said.find("Quillcast: the hot key Alt+Space is taken by another program: start "
                      "Quillcast again to open the panel\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("tray"), std::string::npos) << said;
  EXPECT_FALSE(delegate->panelAccess->access->hotKeyWorks);
  delegate.reset();
  // With a tray, the message points to the menu entry as well.
  said = launch(true);
  EXPECT_NE(said.find("\"Open Quillcast\" in the tray menu opens the panel, as does starting "
                      "Quillcast again"),
            std::string::npos)
      << said;

  // A key recorded later is told to the onboarding.
  using HotKeys::ModifierFlags;
  const HotKeys::Shortcut ctrlAltK(HotKeys::Key::k,
                                   ModifierFlags(ModifierFlags::control | ModifierFlags::option));
  // Recording a key later updates panelAccess without a new launch.
  HotKeys::setShortcut(ctrlAltK, showFloatingPanelName());
  EXPECT_EQ(delegate->panelAccess->access.get(), (PanelAccess{ctrlAltK, true, true}));
}

TEST_F(AppDelegateTests, TheRecorderRefusesTheTrayMenusKeysAndTheEditingKeys) {
  using HotKeys::Key;
  using Flags = HotKeys::ModifierFlags;
  makeDelegate();
  launchAndCaptureStdout();
  // A separate feedback collects the recorder's alerts, apart from the fixture's.
  auto feedback = std::make_shared<appkit::FakeFeedback>();
  // The recorder checks keys against the delegate's menus, built on demand by this callback.
  auto services = settingsRecorderServices(feedback, [this] { return delegate->setupMenus(); });
  HotKeys::RecorderEffects effects;
  effects.beep = services->beep;
  effects.alert = services->alert;
  effects.menuItemTitleUsing = services->menuItemTitleUsing;
  const HotKeys::Name name("recorded");
  HotKeys::RecorderController recorder(name, {}, effects);
  recorder.focusGained();
  auto press = [&](Key key, std::uint64_t flags) {
    HotKeys::InputEvent event;
    event.keyCode = key.rawValue;
    event.modifierFlags = Flags(flags);
    recorder.handleRecordingEvent(event, {0, 0, 130, 22});
  };

  const std::uint64_t ctrl = Flags::control, shift = Flags::shift;
  // Each tray shortcut and each editing shortcut, with the menu title the alert must name.
  const std::vector<std::tuple<Key, std::uint64_t, std::string>> refused = {
      {Key::one, ctrl, "Get Started"}, {Key::two, ctrl, "Prompt Editor"},
      {Key::three, ctrl, "Settings"},  {Key::q, ctrl, "Quit"},
      {Key::z, ctrl, "Undo"},          {Key::z, ctrl | shift, "Redo"},
      {Key::y, ctrl, "Redo"},          {Key::x, ctrl, "Cut"},
      {Key::c, ctrl, "Copy"},          {Key::v, ctrl, "Paste"},
      {Key::a, ctrl, "Select All"}};
  for (const auto& [key, flags, title] : refused) {
    SCOPED_TRACE(title);
    const std::size_t before = feedback->alerts.size();
    press(key, flags);
    // Exactly one alert per refused key, worded from the localized template with that title.
    ASSERT_EQ(feedback->alerts.size(), before + 1);
    EXPECT_EQ(feedback->alerts.back().messageText,
              HotKeys::formatted(HotKeys::localized("keyboard_shortcut_used_by_menu_item"), title));
    // A refused key is not stored, and recording carries on.
    EXPECT_FALSE(name.shortcut());
    EXPECT_TRUE(recorder.isRecording()) << "recording again after the alert";
  }

  // Other modifiers on the same keys are free.
  for (auto [key, flags] : std::vector<std::pair<Key, std::uint64_t>>{
           {Key::c, ctrl | shift}, {Key::c, Flags::command}, {Key::q, ctrl | Flags::option}}) {
    const std::size_t before = feedback->alerts.size();
    press(key, flags);
    EXPECT_EQ(feedback->alerts.size(), before);
    EXPECT_EQ(name.shortcut(), HotKeys::Shortcut(key, Flags(flags)));
    // An accepted shortcut ends recording, so focus is given again before the next press.
    recorder.focusGained();
  }
  // Refusals alert instead of beeping.
  EXPECT_EQ(feedback->beeps, 0);
}

TEST_F(AppDelegateTests, HandedURLsOpenScenesByHostAndImportPresets) {
  makeDelegate();
  launchAndCaptureStdout();
  desktop->opened.clear();
  // The preset count before, to tell how many imports took effect.
  const std::size_t before = delegate->coreAppModel->prompts().size();
  ::testing::internal::CaptureStdout();
  const std::string import =
      "quillcast://import?data=%7B%22emoji%22%3A%22a%22%2C%22name%22%3A%22n%22"
      "%2C%22prompt%22%3A%22p%22%7D";
  // Of four links handed at once, two open the editor and one preset is added; the unknown host
  // opens nothing.
  delegate->application({import, "quillcast://promptEditor", "quillcast://nothing", import});
  EXPECT_EQ(desktop->opened, (std::vector<Scene>{Scene::promptEditor, Scene::promptEditor}));
  // The window's link carries no preset and ends the import there.
  EXPECT_EQ(delegate->coreAppModel->prompts().size(), before + 1);
  desktop->opened.clear();
  // In this order the editor opens once and no preset is added.
  delegate->application({"quillcast://promptEditor", import});
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(desktop->opened, std::vector<Scene>{Scene::promptEditor});
  EXPECT_EQ(delegate->coreAppModel->prompts().size(), before + 1);
  EXPECT_FALSE(delegate->open("https://example.org"));  // no browser in this test
}

TEST_F(AppDelegateTests, FilesSetAsideAtStartAreNamedInOneAlertOnceLaunched) {
  // Broken settings and a history of the wrong shape, so both are unreadable at start.
  writeFile(home.config() / "Quillcast" / "defaults.json", R"({"openapikey": "sk-)");
  writeFile(home.documents() / "Quillcast" / "QuillcastHistory.json", R"([{"topic": 1}])");
  ::testing::internal::CaptureStderr();
  // Building the delegate reads the broken files and writes to stderr, which is captured and
  // dropped.
  makeDelegate();
  ::testing::internal::GetCapturedStderr();
  launchAndCaptureStdout();
  // Shown from the main queue, over the windows that launching opened.
  EXPECT_TRUE(feedback->alerts.empty());
  ASSERT_TRUE(foundation::MainRunLoop::runUntil([&] { return !feedback->alerts.empty(); }, 5s));
  // A short wait to show that no second alert follows.
  foundation::MainRunLoop::runFor(30ms);
  ASSERT_EQ(feedback->alerts.size(), 1u);
  const auto settings = delegate->userDefaults().unreadableFile();
  const auto& documents = delegate->coreAppModel->documents().unreadableFiles();
  // Both files were moved aside, so both copies' paths must appear in the single alert.
  ASSERT_TRUE(settings && settings->copy);
  ASSERT_EQ(documents.size(), 1u);
  ASSERT_TRUE(documents[0].copy);
  const std::string& told = feedback->alerts[0].informativeText;
  EXPECT_NE(told.find(settings->copy->string()), std::string::npos) << told;
  EXPECT_NE(told.find(documents[0].copy->string()), std::string::npos) << told;
  // Settings come first in the alert, ahead of the history.
  EXPECT_LT(told.find("Your settings"), told.find("Your chat history")) << told;

  // The next start finds sound files and says nothing.
  delegate.reset();
  feedback->alerts.clear();
  foundation::UserDefaults::resetStandard();  // a new process reads its settings afresh
  makeDelegate();
  launchAndCaptureStdout();
  foundation::MainRunLoop::runFor(50ms);
  // Nothing unreadable remains, so no alert.
  EXPECT_TRUE(feedback->alerts.empty());
}

TEST_F(AppDelegateTests, SavesThatFailAreToldOncePerStreak) {
  // Before the model, so that the thread that writes its files is held to the permissions too.
  testsupport::ScopedPermissionChecks checked;
  // Asserted, because the failures below depend on these checks.
  ASSERT_TRUE(checked.binding());
  makeDelegate();
  launchAndCaptureStdout();
  auto& model = *delegate->coreAppModel;
  const auto folder = home.documents() / "Quillcast";
  const std::vector<core::ChatMessage> chat{core::ChatMessage::make("user", "q"),
                                            core::ChatMessage::make("assistant", "a")};
  // Writes from the launch finish before the folder turns read-only, so only the saves below fail.
  ASSERT_TRUE(model.documents().waitForWrites());
  ::chmod(folder.c_str(), 0500);
  ::testing::internal::CaptureStdout();
  // With the folder at 0500 (readable, not writable), three failing saves in a row make one streak
  // and one alert.
  for (int i = 0; i < 3; ++i) model.saveHistoryWithDateTitle(chat, -1);
  EXPECT_FALSE(model.documents().waitForWrites());
  foundation::MainRunLoop::runFor(50ms);
  ASSERT_EQ(feedback->alerts.size(), 1u);
  EXPECT_EQ(feedback->alerts[0].messageText, "Quillcast could not save your chat history");
  EXPECT_NE(feedback->alerts[0].informativeText.find((folder / "QuillcastHistory.json").string()),
            std::string::npos);

  ::chmod(folder.c_str(), 0700);
  // Write access is back, so this save succeeds and ends the streak.
  model.saveHistoryWithDateTitle(chat, -1);
  EXPECT_TRUE(model.documents().waitForWrites());
  ::chmod(folder.c_str(), 0500);
  // A failure after a success starts a new streak and a second alert.
  model.saveHistoryWithDateTitle(chat, -1);
  EXPECT_FALSE(model.documents().waitForWrites());
  foundation::MainRunLoop::runFor(50ms);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(feedback->alerts.size(), 2u);
  ::chmod(folder.c_str(), 0700);
}

// A tmpfs of `bytes` mounted at `at` while it lives: a disk that fills up for real.
class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& at, std::size_t bytes) : at_(at) {
    std::filesystem::create_directories(at);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    // Mounting needs the right to do so; mounted_ records the outcome, so the destructor unmounts
    // only a mount it made.
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallDisk() {
    // MNT_DETACH unmounts lazily, even if a file there is still open.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Takes what is left of it with a file of another program's.
  void fill() const {
    std::ofstream filler(at_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    // Writes 4096-byte blocks until a write or flush fails, meaning the filesystem is full.
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  // Removing the filler gives the space back.
  void free() const { std::filesystem::remove(at_ / "filler"); }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

// The open chat cannot be saved at Quit because the disk is full: the user is asked before the
// program ends, may try again or go back, and the chat is saved once there is room.
TEST_F(AppDelegateTests, AChatThatCannotBeSavedAtQuitIsAskedAboutBeforeTheEnd) {
  // A 256 KiB tmpfs over the documents folder.
  const SmallDisk disk(home.documents() / "Quillcast", 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "mounting a tmpfs needs root";
  makeDelegate();
  launchAndCaptureStdout();
  auto& model = *delegate->coreAppModel;
  // History is loaded and written before the disk fills, so the save at quit is the write that
  // fails.
  ASSERT_TRUE(model.finishLoadingHistory());
  ASSERT_TRUE(model.documents().waitForWrites());
  disk.fill();
  // 64 KiB, far more than is left once fill stops at a failed 4 KiB block.
  const std::string answer(64 * 1024, 'a');
  model.messages = std::vector<core::ChatMessage>{core::ChatMessage::make("user", "Long, please"),
                                                  core::ChatMessage::make("assistant", answer)};
  model.responseValue = answer;
  // Quit is the last menu entry.
  const auto quitItem = desktop->menu.items().back();
  ASSERT_EQ(quitItem.title, "Quit");

  ::testing::internal::CaptureStdout();
  // Answers in button order: Try Again, then Cancel on the repeated alert, then Quit Anyway on the
  // next quit.
  feedback->responses = {appkit::Alert::firstButtonReturn, appkit::Alert::firstButtonReturn + 2,
                         appkit::Alert::firstButtonReturn + 1};
  quitItem.action();  // Try Again, then Cancel
  EXPECT_EQ(desktop->terminations, 0);
  // Try Again failed too, so a second alert is shown, and Cancel ends nothing.
  ASSERT_EQ(feedback->alerts.size(), 2u);
  const auto& asked = feedback->alerts[0];
  EXPECT_EQ(asked.messageText, "Quillcast could not save your chat history");
  EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Try Again", "Quit Anyway", "Cancel"}));
  // The reason carries the system's out-of-space message.
  EXPECT_NE(
      asked.informativeText.find(std::make_error_code(std::errc::no_space_on_device).message()),
      std::string::npos)
      << asked.informativeText;

  quitItem.action();  // Quit Anyway
  EXPECT_EQ(desktop->terminations, 1);
  // Quit Anyway follows one more alert.
  EXPECT_EQ(feedback->alerts.size(), 3u);

  // With room again, Quit saves the chat and asks nothing.
  disk.free();
  quitItem.action();
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(desktop->terminations, 2);
  // No new alert was shown.
  EXPECT_EQ(feedback->alerts.size(), 3u);
  // The history on disk now holds the chat, ending with the long answer.
  const auto saved = core::decodeJSON<std::vector<core::oldMessagesStruct>>(
      testsupport::readFile(home.documents() / "Quillcast" / core::kHistoryFileName));
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].message.back().content, answer);
}

}  // namespace
}  // namespace shell
