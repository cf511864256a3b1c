/*
 * Owns one X selection from a thread of its own, on its own connection. Other threads put Own and
 * Clear commands on a queue under mutex_, wake the thread through an eventfd and wait a bounded
 * time for each command's promise. The thread takes up commands, then handles buffered and fresh X
 * events: it answers selection requests with TARGETS, TIMESTAMP, stored entries or text derived
 * from a UTF8_STRING entry, and sends data larger than a chunk with the INCR protocol, driven by
 * the requestor deleting the property. owned_, entries_, ownedSince_ and requests_ are shared with
 * callers under mutex_, while transfers_ and backlog_ are used only on the thread.
 */
#include "X11SelectionOwner.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <future>

#include "appkit/x11/Latin1.h"
#include "foundation/ThreadName.h"

namespace appkit::x11 {
namespace {

// The longest the thread waits for a server timestamp before a take-over fails.
constexpr std::chrono::milliseconds kServerTimeTimeout{500};
// The longest a caller waits for a command before trying to call it off.
constexpr std::chrono::milliseconds kCommandTimeout{1500};
// A requestor that stops taking chunks of an INCR transfer for this long is given up.
constexpr std::chrono::seconds kTransferIdleLimit{5};
constexpr std::size_t kLargestChunk = 1024 * 1024;
// Cap on the requests recorded during one ownership.
constexpr std::size_t kRequestsKept = 65536;

// Offered in TARGETS only when a UTF8_STRING entry exists to derive them from.
constexpr std::string_view kDerivedTextTargets[] = {"STRING", "TEXT", "text/plain;charset=utf-8"};

}  // namespace

struct SelectionOwner::Command {
  enum class Kind { Own, Clear, Quit } kind;
  std::vector<PasteboardEntry> entries;
  // Fulfilled by the owner thread once the command has run.
  std::promise<bool> done;
  // Under the owner's mutex: the thread takes up a command only if its caller has not given up.
  bool started = false;
  bool abandoned = false;
};

SelectionOwner::SelectionOwner(std::string selection, const char* displayName,
                               std::size_t chunkBytes)
    : connection_(displayName) {
  if (!connection_.ok()) return;
  selection_ = connection_.atom(selection);
  const std::size_t limit = connection_.maximumRequestBytes();
  // Unless a size is given, the chunk is the server's request limit less 512 bytes of headroom,
  // capped at 1 MiB, or 512 if the limit is tiny. For example, a limit of 262140 gives 261628.
  chunkBytes_ = chunkBytes ? chunkBytes : std::min(kLargestChunk, limit > 1024 ? limit - 512 : 512);
  // Rounded down to a multiple of 4, so that 16- and 32-bit data splits on whole items, and never
  // below 4.
  chunkBytes_ = std::max<std::size_t>(chunkBytes_ & ~std::size_t{3}, 4);
  // Non-blocking, so that neither a wake nor the drain of its counter can stall.
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wakeFd_ < 0 || selection_ == XCB_ATOM_NONE) return;
  // Atoms used while serving are interned now, so the owner thread never waits for them.
  for (auto name : {"TARGETS", "TIMESTAMP", "INCR", "UTF8_STRING", "TEXT", "STRING",
                    "text/plain;charset=utf-8", "QUILL_TIME_STAMP"})
    connection_.atom(name);
  // The helper window is the selection's owner and is also passed to serverTime.
  window_ = connection_.createHelperWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
  thread_ = std::thread([this] {
    foundation::setCurrentThreadName("quill-clipboard");
    run();
  });
}

SelectionOwner::~SelectionOwner() {
  if (thread_.joinable()) {
    // Queued behind any earlier commands, so they run before the thread stops.
    auto quit = std::make_shared<Command>();
    quit->kind = Command::Kind::Quit;
    {
      std::lock_guard lock(mutex_);
      commands_.push_back(quit);
    }
    wake();
    thread_.join();
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool SelectionOwner::own(std::vector<PasteboardEntry> entries) {
  auto command = std::make_shared<Command>();
  command->kind = Command::Kind::Own;
  command->entries = std::move(entries);
  return submit(command);
}

bool SelectionOwner::clear() {
  auto command = std::make_shared<Command>();
  command->kind = Command::Kind::Clear;
  return submit(command);
}

std::optional<std::vector<PasteboardEntry>> SelectionOwner::contents() const {
  std::lock_guard lock(mutex_);
  if (!owned_) return std::nullopt;
  return entries_;
}

bool SelectionOwner::submit(std::shared_ptr<Command> command) {
  // With no usable connection or thread, nothing is queued.
  if (!ok()) return false;
  auto result = command->done.get_future();
  {
    std::lock_guard lock(mutex_);
    commands_.push_back(command);
  }
  wake();
  // On a timeout, started and abandoned are checked and set under the same lock the thread uses,
  // so either the thread skips the command or the caller waits for its result, not both.
  if (result.wait_for(kCommandTimeout) != std::future_status::ready) {
    std::lock_guard lock(mutex_);
    if (!command->started) {
      // Called off before it ran: the failure reported stays true, the selection is left alone.
      command->abandoned = true;
      return false;
    }
  }
  // Under way already, so it cannot be called off: its own outcome is the answer. It gives up on
  // the server's time by itself; what remains is a single round trip.
  return result.get();
}

void SelectionOwner::wake() {
  std::uint64_t one = 1;
  // Adds one to the eventfd counter; any count above zero wakes the poll, so a failed write is
  // ignored.
  [[maybe_unused]] auto written = ::write(wakeFd_, &one, sizeof one);
}

void SelectionOwner::run() {
  auto* c = connection_.get();
  for (;;) {
    std::deque<std::shared_ptr<Command>> commands;
    {
      std::lock_guard lock(mutex_);
      // Swapping takes every queued command at once and releases the lock before any work;
      // commands queued meanwhile wait for the next turn, which their wake brings on.
      commands.swap(commands_);
    }
    for (auto& command : commands) {
      {
        std::lock_guard lock(mutex_);
        // Setting started here under the lock is what tells submit that a timed-out command can no
        // longer be called off.
        if (command->abandoned) continue;
        command->started = true;
      }
      if (command->kind == Command::Kind::Quit) {
        command->done.set_value(true);
        return;
      }
      perform(*command);
    }
    // Events that serverTime read while waiting are handled before fresh ones; clear leaves
    // backlog_ empty for the next wait.
    auto backlog = std::move(backlog_);
    backlog_.clear();
    for (auto& event : backlog) handle(*event);
    while (Event event{xcb_poll_for_event(c)}) handle(*event);
    xcb_flush(c);
    // With the connection lost, ownership is dropped, so contents() and requests() report nothing.
    if (!connection_.ok()) {
      std::lock_guard lock(mutex_);
      owned_ = false;
      entries_.clear();
      requests_.clear();
    }
    dropIdleTransfers();

    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    // While INCR transfers are open, the loop wakes at least once a second so that idle ones are
    // dropped; otherwise it sleeps until an event or a wake.
    int timeout = transfers_.empty() ? -1 : 1000;
    // poll ignores a negative descriptor, so a dead connection cannot keep waking the loop.
    if (!connection_.ok()) fds[0].fd = -1;
    ::poll(fds, 2, timeout);
    if (fds[1].revents & POLLIN) {
      std::uint64_t count = 0;
      // Reading resets the counter; otherwise poll would keep returning at once.
      [[maybe_unused]] auto n = ::read(wakeFd_, &count, sizeof count);
    }
  }
}

void SelectionOwner::perform(Command& command) {
  auto* c = connection_.get();
  if (command.kind == Command::Kind::Clear) {
    // sync waits for the server, so the result reports whether the connection is still up.
    xcb_set_selection_owner(c, XCB_NONE, selection_, XCB_CURRENT_TIME);
    connection_.sync();
    std::lock_guard lock(mutex_);
    owned_ = false;
    entries_.clear();
    requests_.clear();
    command.done.set_value(connection_.ok());
    return;
  }
  // Taking a selection at "current time" is discouraged: requests must be checked against the
  // real moment of taking it.
  auto time = connection_.serverTime(window_, kServerTimeTimeout, &backlog_);
  bool owned = false;
  if (time) {
    xcb_set_selection_owner(c, window_, selection_, *time);
    // set_selection_owner has no reply, so ownership is confirmed by asking the server who owns
    // the selection now.
    Reply<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_), nullptr));
    owned = reply && reply->owner == window_;
  }
  {
    std::lock_guard lock(mutex_);
    owned_ = owned;
    if (owned) {
      entries_ = std::move(command.entries);
      requests_.clear();
      // Requests stamped earlier than this are not answered with data.
      ownedSince_ = *time;
    } else {
      entries_.clear();
      requests_.clear();
    }
  }
  command.done.set_value(owned);
}

void SelectionOwner::handle(const xcb_generic_event_t& event) {
  switch (eventType(event)) {
    case XCB_SELECTION_REQUEST:
      answer(reinterpret_cast<const xcb_selection_request_event_t&>(event));
      break;
    case XCB_SELECTION_CLEAR: {
      const auto& clear = reinterpret_cast<const xcb_selection_clear_event_t&>(event);
      // A clear for another selection or another owner window leaves our state alone.
      if (clear.selection != selection_ || clear.owner != window_) break;
      std::lock_guard lock(mutex_);
      owned_ = false;
      entries_.clear();
      requests_.clear();
      break;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      // The requestor deleting the property is its cue for the next INCR chunk.
      if (change.state == XCB_PROPERTY_DELETE) continueTransfer(change.window, change.atom);
      break;
    }
    default:
      break;  // errors of requests to windows that went away, and the like
  }
}

void SelectionOwner::answer(const xcb_selection_request_event_t& request) {
  // Obsolete clients name no property: the target's name is used then.
  xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
  bool current = false;
  {
    std::lock_guard lock(mutex_);
    // The signed difference copes with the wrap of 32-bit server time. For example, ownedSince_
    // 0xFFFFFF00 and a request time of 0x10 give 0x110, which is positive, so the request is
    // accepted.
    current = owned_ && request.owner == window_ && request.selection == selection_ &&
              (request.time == XCB_CURRENT_TIME ||
               static_cast<std::int32_t>(request.time - ownedSince_) >= 0);
  }
  // Every request counts, also for a form not offered: the requestor is still at it.
  if (current) asked(request.requestor, false);
  // A request that is not current is refused by naming no property in the notify.
  bool served = current && serve(request.requestor, request.target, property);

  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = served ? property : XCB_NONE;
  // xcb_send_event sends a fixed 32-byte event, so the notify is copied into a zeroed buffer of
  // that size.
  char buffer[32] = {};
  static_assert(sizeof notify <= sizeof buffer);
  std::memcpy(buffer, &notify, sizeof notify);
  // With no propagation and an empty mask, the event goes to the client that created the requestor
  // window.
  xcb_send_event(connection_.get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
  xcb_flush(connection_.get());
}

bool SelectionOwner::serve(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
  std::vector<PasteboardEntry> entries;
  xcb_timestamp_t since = 0;
  {
    std::lock_guard lock(mutex_);
    // A copy, so that serving, which talks to the server, does not hold the lock.
    entries = entries_;
    since = ownedSince_;
  }
  // The first entry whose target interns to the atom wins.
  auto find = [&](xcb_atom_t atom) -> const PasteboardEntry* {
    for (const auto& entry : entries)
      if (connection_.atom(entry.target) == atom) return &entry;
    return nullptr;
  };
  const PasteboardEntry* utf8 = find(connection_.atom("UTF8_STRING"));

  // Lists TARGETS, TIMESTAMP, each entry's target and, with a UTF8_STRING entry, the derived text
  // targets, with none listed twice; the false marks this as not a fetch of data.
  if (target == connection_.atom("TARGETS")) {
    std::vector<xcb_atom_t> atoms{connection_.atom("TARGETS"), connection_.atom("TIMESTAMP")};
    auto add = [&](xcb_atom_t atom) {
      if (atom != XCB_ATOM_NONE && std::find(atoms.begin(), atoms.end(), atom) == atoms.end())
        atoms.push_back(atom);
    };
    for (const auto& entry : entries) add(connection_.atom(entry.target));
    if (utf8)
      for (auto name : kDerivedTextTargets) add(connection_.atom(name));
    write(requestor, property, XCB_ATOM_ATOM, 32,
          std::string(reinterpret_cast<const char*>(atoms.data()), atoms.size() * 4), false);
    return true;
  }
  if (target == connection_.atom("TIMESTAMP")) {
    write(requestor, property, XCB_ATOM_INTEGER, 32,
          std::string(reinterpret_cast<const char*>(&since), 4), false);
    return true;
  }
  // A stored entry is preferred over derived text, and is served only in 8-, 16- or 32-bit format.
  if (const PasteboardEntry* entry = find(target)) {
    if (entry->format != 8 && entry->format != 16 && entry->format != 32) return false;
    write(requestor, property, connection_.atom(entry->type),
          static_cast<std::uint8_t>(entry->format), entry->bytes);
    return true;
  }
  // The remaining targets are derived from the UTF8_STRING entry: STRING through Latin-1
  // conversion, and TEXT answered as UTF8_STRING.
  if (!utf8) return false;
  if (target == XCB_ATOM_STRING) {
    write(requestor, property, XCB_ATOM_STRING, 8, utf8ToLatin1(utf8->bytes));
    return true;
  }
  if (target == connection_.atom("TEXT")) {
    write(requestor, property, connection_.atom("UTF8_STRING"), 8, utf8->bytes);
    return true;
  }
  if (target == connection_.atom("text/plain;charset=utf-8")) {
    write(requestor, property, target, 8, utf8->bytes);
    return true;
  }
  return false;
}

std::vector<PasteboardRequest> SelectionOwner::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void SelectionOwner::asked(xcb_window_t requestor, bool data) {
  std::lock_guard lock(mutex_);
  // A program that keeps polling what is offered is not followed without end.
  if (owned_ && requests_.size() < kRequestsKept)
    requests_.push_back({requestor, data, Clock::now()});
}

void SelectionOwner::write(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type,
                           std::uint8_t format, std::string bytes, bool data) {
  auto* c = connection_.get();
  const std::size_t unit = format / 8;
  // Trims to whole items: 10 bytes in 32-bit format become 8 bytes, or 2 items.
  bytes.resize(bytes.size() / unit * unit);
  if (bytes.size() <= chunkBytes_) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, type, format,
                        static_cast<std::uint32_t>(bytes.size() / unit), bytes.data());
    if (data) asked(requestor, true);
    return;
  }
  // Too large for one request: announce the size, then hand out a chunk each time the
  // requestor deletes the property.
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // The owner needs the requestor window's property changes to see each deletion.
  xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &mask);
  auto size = static_cast<std::uint32_t>(bytes.size());
  // The INCR property holds the total byte count as a single 32-bit item.
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, connection_.atom("INCR"), 32,
                      1, &size);
  // Keyed by requestor and property; a new transfer to the same pair replaces the old one. Data
  // fetched this way is recorded only when the transfer ends.
  transfers_[{requestor, property}] =
      Transfer{type, format, std::move(bytes), 0, Clock::now(), data};
}

void SelectionOwner::continueTransfer(xcb_window_t requestor, xcb_atom_t property) {
  auto it = transfers_.find({requestor, property});
  if (it == transfers_.end()) return;
  Transfer& transfer = it->second;
  auto* c = connection_.get();
  const std::size_t unit = transfer.format / 8;
  // Each deletion sends the next chunk. For example, 3 MiB in 1 MiB chunks goes out as 1, 1 and 1
  // MiB, and the fourth deletion sends the empty chunk.
  const std::size_t length =
      std::min(chunkBytes_ / unit * unit, transfer.bytes.size() - transfer.offset);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, requestor, property, transfer.type, transfer.format,
                      static_cast<std::uint32_t>(length / unit),
                      transfer.bytes.data() + transfer.offset);
  transfer.offset += length;
  transfer.lastActivity = Clock::now();
  // The empty chunk ends the transfer.
  if (length == 0) {
    if (transfer.data) asked(requestor, true);
    transfers_.erase(it);
    // The requestor's events are deselected only once no other transfer to that window is still
    // open.
    bool more = std::any_of(transfers_.begin(), transfers_.end(),
                            [&](const auto& t) { return t.first.first == requestor; });
    if (!more) {
      const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
      xcb_change_window_attributes(c, requestor, XCB_CW_EVENT_MASK, &none);
    }
  }
  xcb_flush(c);
}

void SelectionOwner::dropIdleTransfers() {
  const auto now = Clock::now();
  // Drops transfers whose requestor has not deleted a property within kTransferIdleLimit.
  std::erase_if(transfers_,
                [&](const auto& t) { return now - t.second.lastActivity > kTransferIdleLimit; });
}

}  // namespace appkit::x11
