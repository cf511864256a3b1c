/*
 * Keeps pasteboard contents, a change count and the requests recorded by fetch in memory, all
 * under one mutex. Every change (clear, write, restore, setEntries) raises the count and empties
 * the request list, so requests() only lists fetches made since the contents last changed.
 * setWritesFail makes setString fail, and restore fail for a non-empty snapshot.
 */
#include "appkit/FakePasteboard.h"

namespace appkit {

std::int64_t FakePasteboard::changeCount() {
  std::lock_guard lock(mutex_);
  return changeCount_;
}

// Clearing succeeds even while writes fail.
std::int64_t FakePasteboard::clearContents() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  requests_.clear();
  return ++changeCount_;
}

bool FakePasteboard::setString(std::string_view text) {
  std::lock_guard lock(mutex_);
  // A failed write leaves the contents, the count and the requests as they were.
  if (writesFail_) return false;
  entries_ = {{std::string(kPasteboardTypeString), std::string(kPasteboardTypeString), 8,
               std::string(text)}};
  ++changeCount_;
  requests_.clear();
  return true;
}

std::optional<std::string> FakePasteboard::string() {
  std::lock_guard lock(mutex_);
  // The first entry whose target is UTF8_STRING wins; its type and format are not checked.
  for (const auto& entry : entries_)
    if (entry.target == kPasteboardTypeString) return entry.bytes;
  return std::nullopt;
}

PasteboardSnapshot FakePasteboard::saveAll() {
  std::lock_guard lock(mutex_);
  return {entries_};
}

bool FakePasteboard::restore(const PasteboardSnapshot& snapshot) {
  std::lock_guard lock(mutex_);
  // An empty snapshot still clears, as clearContents does, even while writes fail.
  if (writesFail_ && !snapshot.empty()) return false;
  entries_ = snapshot.entries;
  ++changeCount_;
  requests_.clear();
  return true;
}

void FakePasteboard::setEntries(std::vector<PasteboardEntry> entries) {
  std::lock_guard lock(mutex_);
  entries_ = std::move(entries);
  ++changeCount_;
  requests_.clear();
}

std::vector<PasteboardEntry> FakePasteboard::entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::vector<PasteboardRequest> FakePasteboard::requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakePasteboard::fetch(std::uint32_t requestor, bool data) {
  std::lock_guard lock(mutex_);
  // Recorded whatever the contents are, even when there are none.
  requests_.push_back({requestor, data, std::chrono::steady_clock::now()});
}

void FakePasteboard::setWritesFail(bool fail) {
  std::lock_guard lock(mutex_);
  writesFail_ = fail;
}

}  // namespace appkit
