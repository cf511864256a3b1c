/*
 * Provides a pasteboard on X11's CLIPBOARD selection out of two parts: a SelectionReader that asks
 * other owners for data and a SelectionOwner that holds and serves our own. Reads take the owner's
 * stored entries directly when the selection is ours and go through the reader otherwise.
 * changeCount_ grows whenever the observed owner differs from lastOwner_, and whenever we set,
 * restore or clear; both fields are guarded by mutex_. saveAll copies every data target another
 * owner offers, within a time and size budget, so that restore can offer them again.
 */
#include "appkit/X11Pasteboard.h"

#include <algorithm>

#include "X11SelectionOwner.h"
#include "appkit/x11/Latin1.h"
#include "appkit/x11/SelectionReader.h"

namespace appkit {
namespace {

constexpr std::string_view kClipboard = "CLIPBOARD";

// Targets that describe or act on the selection rather than carry its data.
constexpr std::string_view kMetaTargets[] = {
    "TARGETS", "TIMESTAMP",        "MULTIPLE",        "SAVE_TARGETS",
    "DELETE",  "INSERT_SELECTION", "INSERT_PROPERTY", "CLIPBOARD_MANAGER"};

// Preference goes by target, not by entry order: the pasteboard string type first, then
// text/plain;charset=utf-8, then STRING converted from Latin-1. Only 8-bit entries count.
std::optional<std::string> textOf(const std::vector<PasteboardEntry>& entries) {
  for (auto target : {kPasteboardTypeString, std::string_view("text/plain;charset=utf-8")})
    for (const auto& entry : entries)
      if (entry.target == target && entry.format == 8) return entry.bytes;
  for (const auto& entry : entries)
    if (entry.target == "STRING" && entry.format == 8) return x11::latin1ToUtf8(entry.bytes);
  return std::nullopt;
}

}  // namespace

struct X11Pasteboard::Backend {
  Backend(const X11PasteboardOptions& options)
      : reader(options.displayName.empty() ? nullptr : options.displayName.c_str(),
               options.timeout),
        owner(std::string(kClipboard),
              options.displayName.empty() ? nullptr : options.displayName.c_str(),
              options.chunkBytes) {}
  x11::SelectionReader reader;
  x11::SelectionOwner owner;
};

X11Pasteboard::X11Pasteboard(X11PasteboardOptions options)
    : options_(std::move(options)), backend_(std::make_unique<Backend>(options_)) {
  // Seeded with the owner at start, so an owner that was already there is not counted as a change.
  lastOwner_ = backend_->reader.owner(kClipboard);
}

X11Pasteboard::~X11Pasteboard() = default;

bool X11Pasteboard::ok() const {
  return backend_->reader.ok() && backend_->owner.ok();
}

std::vector<PasteboardRequest> X11Pasteboard::requests() {
  return backend_->owner.requests();
}

std::uint32_t X11Pasteboard::observeOwner() {
  // The owner is queried outside the lock; only the comparison and the count are guarded.
  xcb_window_t owner = backend_->reader.owner(kClipboard);
  std::lock_guard lock(mutex_);
  if (owner != lastOwner_) {
    lastOwner_ = owner;
    ++changeCount_;
  }
  return owner;
}

std::int64_t X11Pasteboard::changeCount() {
  observeOwner();
  std::lock_guard lock(mutex_);
  return changeCount_;
}

std::int64_t X11Pasteboard::clearContents() {
  backend_->owner.clear();
  std::lock_guard lock(mutex_);
  // Matches the owner that clearing leaves, so the next observeOwner does not count the same
  // change a second time.
  lastOwner_ = XCB_NONE;
  return ++changeCount_;
}

bool X11Pasteboard::setString(std::string_view text) {
  // One entry whose target and type are both the pasteboard string type, in 8-bit format.
  std::vector<PasteboardEntry> entries{{std::string(kPasteboardTypeString),
                                        std::string(kPasteboardTypeString), 8, std::string(text)}};
  if (!backend_->owner.own(std::move(entries))) return false;
  std::lock_guard lock(mutex_);
  // Recording our own window keeps observeOwner from counting this change again.
  lastOwner_ = backend_->owner.window();
  ++changeCount_;
  return true;
}

std::optional<std::string> X11Pasteboard::string() {
  xcb_window_t owner = observeOwner();
  if (owner == XCB_NONE) return std::nullopt;
  // Ours: answered from the stored entries, with no request to the server.
  if (owner == backend_->owner.window()) {
    auto contents = backend_->owner.contents();
    return contents ? textOf(*contents) : std::nullopt;
  }
  auto text = backend_->reader.text(kClipboard);
  if (!text.ok()) return std::nullopt;
  return std::move(text.value());
}

PasteboardSnapshot X11Pasteboard::saveAll() {
  xcb_window_t owner = observeOwner();
  if (owner == XCB_NONE) return {};
  if (owner == backend_->owner.window()) {
    auto contents = backend_->owner.contents();
    return {contents ? std::move(*contents) : std::vector<PasteboardEntry>{}};
  }
  auto& reader = backend_->reader;
  auto targets = reader.targets(kClipboard);
  if (!targets.ok()) {
    // An owner that lists nothing may still give text.
    auto text = reader.text(kClipboard);
    if (!text.ok()) return {};
    return {{{std::string(kPasteboardTypeString), std::string(kPasteboardTypeString), 8,
              std::move(text.value())}}};
  }
  // The budget is checked only before each target, so a conversion already under way runs to its
  // end.
  const auto deadline = x11::Clock::now() + options_.saveBudget;
  PasteboardSnapshot snapshot;
  std::size_t total = 0;
  for (const auto& target : targets.value()) {
    if (x11::Clock::now() >= deadline) break;
    if (std::find(std::begin(kMetaTargets), std::end(kMetaTargets), target) !=
        std::end(kMetaTargets))
      continue;
    // A target that the owner lists twice is fetched once.
    if (std::any_of(snapshot.entries.begin(), snapshot.entries.end(),
                    [&](const auto& e) { return e.target == target; }))
      continue;
    auto data = reader.convert(kClipboard, target);
    if (!data.ok()) {
      // A refused target is skipped; any other error ends the loop and keeps what was collected so
      // far.
      if (data.error() == x11::SelectionError::Refused) continue;
      break;  // the owner went away or stopped answering
    }
    total += data.value().bytes.size();
    // The entry that pushes the total past the limit is not kept.
    if (total > x11::SelectionReader::maximumBytes) break;
    // The type name is recorded so that restore offers the data under the same type.
    snapshot.entries.push_back({target, reader.atomName(data.value().type), data.value().format,
                                std::move(data.value().bytes)});
  }
  return snapshot;
}

bool X11Pasteboard::restore(const PasteboardSnapshot& snapshot) {
  // An empty snapshot means no clipboard, so restoring it drops ownership and counts as success.
  if (snapshot.empty()) {
    clearContents();
    return true;
  }
  if (!backend_->owner.own(snapshot.entries)) return false;
  std::lock_guard lock(mutex_);
  lastOwner_ = backend_->owner.window();
  ++changeCount_;
  return true;
}

}  // namespace appkit
