/*
 * Keeps one process-wide table of hot keys registered through a replaceable HotKeyService, which
 * is the X11 service unless setService gives another, and passes that service's hot-key events to
 * the callbacks stored for them. registerHotKey gives each attempt a fresh id, hands the key code,
 * the modifiers and {kSignature, id} to the service, and stores the entry only on success. The
 * single event handler is installed after the first successful registration. hotKeyEventHandler
 * finds the entry by id and runs its press or release callback, with the event's time readable
 * through currentEventTime while that callback runs. setService swaps the service and empties the
 * table, the counter and the handler flag.
 */
#include "HotKeys/CarbonHotKeys.h"

#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "carbon/X11HotKeyService.h"

namespace HotKeys {
namespace {

// One registration: the id is both the map key and the id given to the service, and carbonHotKey
// is what unregister hands back to the service.
struct HotKey {
  Shortcut shortcut;
  std::uint32_t carbonHotKeyId;
  carbon::HotKeyRef carbonHotKey;
  CarbonHotKeys::Callback onKeyDown;
  CarbonHotKeys::Callback onKeyUp;
};

// Shared by every static method of CarbonHotKeys; hotKeyIdCounter only grows until setService
// resets it to 0.
struct State {
  std::shared_ptr<carbon::HotKeyService> service;
  std::map<std::uint32_t, HotKey> hotKeys;
  std::uint32_t hotKeyIdCounter = 0;
  bool handlerInstalled = false;
  std::uint32_t currentEventTime = 0;
};

// Made on first use; the null check only matters then, since setService never leaves the service
// null.
State& state() {
  static State s;
  if (!s.service) s.service = std::make_shared<carbon::X11HotKeyService>();
  return s;
}

// Key codes and modifier sets go to X as unsigned numbers; a negative one names no key.
bool hasNegativeCode(const Shortcut& shortcut) {
  return shortcut.carbonKeyCode < 0 || shortcut.carbonModifiers < 0;
}

}  // namespace

bool CarbonHotKeys::registerHotKey(const Shortcut& shortcut, Callback onKeyDown, Callback onKeyUp) {
  auto& s = state();
  // The id is taken before the checks, so a failed attempt still uses one up: a failure at id 1
  // makes the next registration id 2.
  const std::uint32_t id = ++s.hotKeyIdCounter;
  // A negative code would turn into a huge unsigned number in the casts below.
  if (hasNegativeCode(shortcut)) return false;
  carbon::HotKeyRef ref = 0;
  const auto result = s.service->registerHotKey(
      static_cast<std::uint32_t>(shortcut.carbonKeyCode),
      static_cast<std::uint32_t>(shortcut.carbonModifiers), {kSignature, id}, ref);
  // A zero reference counts as failure even with noErr, and nothing is stored then.
  if (result != carbon::status::noErr || ref == 0) return false;
  s.hotKeys.emplace(id, HotKey{shortcut, id, ref, std::move(onKeyDown), std::move(onKeyUp)});
  if (!s.handlerInstalled) {
    s.service->installHandler(&CarbonHotKeys::hotKeyEventHandler);
    s.handlerInstalled = true;
  }
  return true;
}

void CarbonHotKeys::unregister(const Shortcut& shortcut) {
  auto& s = state();
  std::vector<std::uint32_t> matching;
  // The ids are gathered first because erasing inside this loop would invalidate its iterator;
  // every entry with both fields equal goes, duplicates included.
  for (const auto& [id, hotKey] : s.hotKeys)
    if (hotKey.shortcut.carbonKeyCode == shortcut.carbonKeyCode &&
        hotKey.shortcut.carbonModifiers == shortcut.carbonModifiers)
      matching.push_back(id);
  for (auto id : matching) {
    auto it = s.hotKeys.find(id);
    if (it == s.hotKeys.end()) continue;
    s.service->unregisterHotKey(it->second.carbonHotKey);
    s.hotKeys.erase(it);
  }
}

carbon::OSStatus CarbonHotKeys::hotKeyEventHandler(const carbon::HotKeyEvent* event) {
  if (!event) return carbon::status::eventNotHandled;
  // A failed parameter read hands its own status back to the caller.
  if (event->parameterStatus != carbon::status::noErr) return event->parameterStatus;
  if (event->hotKeyID.signature != kSignature) return carbon::status::eventNotHandled;
  auto& s = state();
  auto it = s.hotKeys.find(event->hotKeyID.id);
  if (it == s.hotKeys.end()) return carbon::status::eventNotHandled;
  // The callbacks may change the table; run copies.
  const Shortcut shortcut = it->second.shortcut;
  // A callback may spin a nested loop that handles another hot key: the outer time comes back.
  struct CurrentTime {
    // With an outer event at time 100 and a nested one at 200, currentEventTime reads 200 during
    // the inner callback and 100 again once it returns, because the destructor restores it on
    // every return path.
    std::uint32_t& slot;
    std::uint32_t outer;
    ~CurrentTime() { slot = outer; }
  } current{s.currentEventTime, std::exchange(s.currentEventTime, event->time)};
  switch (event->kind) {
    case carbon::kEventHotKeyPressed: {
      // A copy, so that a callback that unregisters its own shortcut does not destroy the function
      // while it runs.
      auto callback = it->second.onKeyDown;
      if (callback) callback(shortcut);
      break;
    }
    case carbon::kEventHotKeyReleased: {
      auto callback = it->second.onKeyUp;
      if (callback) callback(shortcut);
      break;
    }
    default:
      return carbon::status::eventNotHandled;
  }
  return carbon::status::noErr;
}

// All or nothing on shape: one non-object entry yields an empty list. Disabled entries and entries
// lacking integer code and modifiers are skipped; the key code must fit an int, the modifiers keep
// their low 16 bits, and the Shortcut constructor then keeps only the four modifier bits.
std::vector<Shortcut> symbolicHotKeysFrom(const std::optional<nlohmann::json>& list) {
  std::vector<Shortcut> shortcuts;
  if (!list || !list->is_array()) return shortcuts;
  for (const auto& entry : *list)
    if (!entry.is_object()) return {};
  for (const auto& entry : *list) {
    auto enabled = entry.find("kHISymbolicHotKeyEnabled");
    if (enabled == entry.end() || !enabled->is_boolean() || !enabled->get<bool>()) continue;
    auto code = entry.find("kHISymbolicHotKeyCode");
    auto modifiers = entry.find("kHISymbolicHotKeyModifiers");
    if (code == entry.end() || !code->is_number_integer() || modifiers == entry.end() ||
        !modifiers->is_number_integer())
      continue;
    const auto keyCode = code->get<std::int64_t>();
    if (keyCode < 0 || keyCode > INT32_MAX) continue;
    // Only the four modifier bits matter, whatever else is set.
    shortcuts.emplace_back(static_cast<int>(keyCode),
                           static_cast<int>(modifiers->get<std::int64_t>() & 0xffff));
  }
  return shortcuts;
}

std::vector<Shortcut> CarbonHotKeys::systemSymbolicHotKeys() {
  return symbolicHotKeysFrom(state().service->copySymbolicHotKeys());
}

bool CarbonHotKeys::isTakenElsewhere(const Shortcut& shortcut) {
  // A shortcut that cannot be sent to X is reported as not taken.
  if (hasNegativeCode(shortcut)) return false;
  return state().service->isTakenElsewhere(static_cast<std::uint32_t>(shortcut.carbonKeyCode),
                                           static_cast<std::uint32_t>(shortcut.carbonModifiers));
}

std::uint32_t CarbonHotKeys::currentEventTime() {
  return state().currentEventTime;
}

carbon::HotKeyService& CarbonHotKeys::service() {
  return *state().service;
}

void CarbonHotKeys::setService(std::shared_ptr<carbon::HotKeyService> service) {
  auto& s = state();
  s.hotKeys.clear();
  s.hotKeyIdCounter = 0;
  s.handlerInstalled = false;
  // A null service falls back to a fresh X11 service.
  s.service = service ? std::move(service) : std::make_shared<carbon::X11HotKeyService>();
}

std::size_t CarbonHotKeys::registrationCount() {
  return state().hotKeys.size();
}

}  // namespace HotKeys
