#include "DocumentsWriter.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <set>

#include "core/Console.h"
#include "core/JSONWriter.h"

namespace core {

struct DocumentsWriter::Turns {
  // An archive handed over: encoded on the writer, written before its file.
  struct Archive {
    std::string of;
    Encode encode;
    std::optional<std::string> bytes;
  };

  WriteBytes writeBytes;
  WriteArchive writeArchive;
  std::function<void(WriteOutcome)> report;
  std::mutex mutex;
  std::condition_variable idle;
  std::map<std::string, Encode> waiting;       // by file: the newest write not begun
  std::vector<Archive> archivesHandedOver;     // in order, none replaced
  int turnsAhead = 0;                          // handed to the queue and not ended
  std::string writing;                         // the file being written now, if any
  bool gaveUp = false;                         // a wait for the writer ran out
  std::map<std::string, std::string> unsaved;  // writer thread only: the latest bytes that failed
  std::vector<Archive> archivesUnwritten;      // writer thread only: taken, not on disk yet
  std::set<std::string> failed;                // the files of both, for other threads

  // Writer thread only.
  void writeWaiting(const std::string& name) {
    Encode encode;
    {
      std::lock_guard lock(mutex);
      encode = std::move(waiting.at(name));
      waiting.erase(name);
      writing = name;
    }
    std::string bytes;
    try {
      bytes = encode();
    } catch (const EncodingError&) {
      printLine("error writing data");
      finishTurn({name, {}, everythingSaved()});
      return;
    }
    encode = nullptr;  // the snapshot it holds goes before the next one is made
    WriteOutcome outcome{name};
    // What no longer goes into the file is put on disk first.
    if (const auto held = writeArchives(name, outcome)) {
      unsaved[name] = std::move(bytes);
      outcome.error = *held;
      outcome.everythingSaved = false;
      finishTurn(std::move(outcome));
      return;
    }
    if (const std::error_code error = writeBytes(name, bytes)) {
      printLine("error writing data");
      unsaved[name] = std::move(bytes);
      outcome.error = error;
      outcome.everythingSaved = false;
      finishTurn(std::move(outcome));
      return;
    }
    unsaved.erase(name);
    writeAgainWhatFailed(outcome);
    outcome.everythingSaved = everythingSaved();
    finishTurn(std::move(outcome));
  }

  // Writes the archives of `of` handed over so far (of every file when `of` is empty), in
  // order. When one fails, says why, and names its file in `outcome` when that has no error yet.
  std::optional<std::error_code> writeArchives(const std::string& of, WriteOutcome& outcome) {
    {
      std::lock_guard lock(mutex);
      for (auto& archive : archivesHandedOver) archivesUnwritten.push_back(std::move(archive));
      archivesHandedOver.clear();
    }
    std::optional<std::error_code> failure;
    for (auto it = archivesUnwritten.begin(); it != archivesUnwritten.end();) {
      if (!of.empty() && it->of != of) {
        ++it;
        continue;
      }
      std::filesystem::path file;
      std::error_code error;
      try {
        if (!it->bytes) it->bytes = it->encode();
        error = writeArchive(it->of, *it->bytes, file);
      } catch (const EncodingError&) {
        error = std::make_error_code(std::errc::invalid_argument);
      }
      if (!error) {
        outcome.archived.push_back(file);
        it = archivesUnwritten.erase(it);
        continue;
      }
      printLine("error writing data");
      if (!failure) failure = error;
      if (!outcome.error) {
        outcome.name = file.filename().string();
        outcome.error = error;
      }
      ++it;
    }
    return failure;
  }

  bool hasArchivesOf(const std::string& name) const {
    return std::any_of(archivesUnwritten.begin(), archivesUnwritten.end(),
                       [&](const Archive& archive) { return archive.of == name; });
  }

  bool everythingSaved() const { return unsaved.empty() && archivesUnwritten.empty(); }

  void writeAgainWhatFailed(WriteOutcome& outcome) {
    WriteOutcome archives;
    (void)writeArchives("", archives);
    outcome.archived.insert(outcome.archived.end(), archives.archived.begin(),
                            archives.archived.end());
    for (auto it = unsaved.begin(); it != unsaved.end();) {
      // Still held back by what no longer goes into it.
      if (hasArchivesOf(it->first)) {
        ++it;
      } else if (writeBytes(it->first, it->second)) {
        printLine("error writing data");
        ++it;
      } else {
        it = unsaved.erase(it);
      }
    }
  }

  void finishTurn(WriteOutcome outcome) {
    // Reported first, so that whoever waits for the writer to be idle finds every outcome.
    if (report) report(std::move(outcome));
    endTurn();
  }

  void endTurn() {
    {
      std::lock_guard lock(mutex);
      --turnsAhead;
      writing.clear();
      failed.clear();
      for (const auto& [name, bytes] : unsaved) failed.insert(name);
      for (const auto& archive : archivesUnwritten) failed.insert(archive.of);
    }
    idle.notify_all();
  }

  // What is not on disk yet: being written, waiting, or failed.
  std::set<std::string> notWritten() {
    std::lock_guard lock(mutex);
    std::set<std::string> names = failed;
    if (!writing.empty()) names.insert(writing);
    for (const auto& [name, encode] : waiting) names.insert(name);
    for (const auto& archive : archivesHandedOver) names.insert(archive.of);
    return names;
  }
};

DocumentsWriter::DocumentsWriter(WriteBytes writeBytes, WriteArchive writeArchive,
                                 std::function<void(WriteOutcome)> report,
                                 std::chrono::milliseconds finishLimit)
    : turns_(std::make_shared<Turns>()), finishLimit_(finishLimit) {
  turns_->writeBytes = std::move(writeBytes);
  turns_->writeArchive = std::move(writeArchive);
  turns_->report = std::move(report);
}

DocumentsWriter::~DocumentsWriter() {
  bool gaveUp;
  {
    std::lock_guard lock(turns_->mutex);
    gaveUp = turns_->gaveUp;
  }
  // A writer that hung once is not waited for again: the way out must end.
  const bool idle = waitUntilIdle(gaveUp ? std::chrono::milliseconds(0) : finishLimit_);
  queue_.limitWaitAtDestruction(idle ? finishLimit_ : std::chrono::milliseconds(0));
  if (idle) return;
  for (const auto& name : turns_->notWritten())
    std::cerr << "Quillcast: " << name << " could not be written in time and is not saved\n";
}

void DocumentsWriter::write(const std::string& name, Encode encode) {
  {
    std::lock_guard lock(turns_->mutex);
    const bool turnTaken = turns_->waiting.contains(name);
    turns_->waiting[name] = std::move(encode);
    if (turnTaken) return;
    ++turns_->turnsAhead;
  }
  queue_.addOperation([turns = turns_, name] { turns->writeWaiting(name); });
}

void DocumentsWriter::writeArchive(const std::string& of, Encode encode) {
  {
    std::lock_guard lock(turns_->mutex);
    turns_->archivesHandedOver.push_back({of, std::move(encode), std::nullopt});
    ++turns_->turnsAhead;
  }
  // A write of `of` that was waiting already takes the archive along first.
  queue_.addOperation([turns = turns_, of] {
    WriteOutcome outcome;
    (void)turns->writeArchives(of, outcome);
    outcome.everythingSaved = turns->everythingSaved();
    turns->finishTurn(std::move(outcome));
  });
}

void DocumentsWriter::retryUnsaved() {
  {
    std::lock_guard lock(turns_->mutex);
    ++turns_->turnsAhead;
  }
  queue_.addOperation([turns = turns_] {
    WriteOutcome outcome;
    turns->writeAgainWhatFailed(outcome);
    outcome.everythingSaved = turns->everythingSaved();
    turns->finishTurn(std::move(outcome));
  });
}

void DocumentsWriter::perform(std::function<void()> job) {
  {
    std::lock_guard lock(turns_->mutex);
    ++turns_->turnsAhead;
  }
  queue_.addOperation([turns = turns_, job = std::move(job)] {
    job();
    turns->endTurn();
  });
}

bool DocumentsWriter::waitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(turns_->mutex);
  const bool idle = turns_->idle.wait_for(lock, limit, [&] { return turns_->turnsAhead == 0; });
  if (!idle && limit > std::chrono::milliseconds(0)) turns_->gaveUp = true;
  return idle;
}

}  // namespace core
