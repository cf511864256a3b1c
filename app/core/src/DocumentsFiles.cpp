/*
 * Reads, writes and archives the assistant's data files in a folder under the user's Documents
 * directory, with every write handed to a DocumentsWriter thread. The shared Saving object links
 * the two threads: writer callbacks post closures into its locked inbox, and the main thread runs
 * them in order. Those closures update the save-failure streak, hand archives to a handler and
 * record files set aside. prepare() records which files it narrowed to owner-only, and later reads
 * pass that along. A file that cannot be read or decoded is moved aside; if the move fails, its
 * name blocks every later write of it.
 */
#include "core/DocumentsFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <set>
#include <system_error>

#include "DocumentsWriter.h"
#include "core/Console.h"
#include "foundation/DispatchQueue.h"

namespace core {
namespace fs = std::filesystem;
namespace files = foundation::files;

namespace {

// Why a file that reads but does not decode is set aside, in the user's words.
constexpr const char* kDamagedContents = "its contents are damaged";

void reportReadError(const std::string& name, const std::string& description) {
  printLine("error reading data file:" + name + " :" + description);
}

// Our files, the copies of unreadable ones, their archives and the temporaries of a save.
bool isOurs(const std::string& name) {
  // Matches each data file exactly, its ".corrupt-" copies, its archives (matched by stem) and a
  // save's temporaries; anything else in the folder counts as the user's.
  for (const char* file : {kHistoryFileName, kPromptsFileName}) {
    if (name == file || name.starts_with(std::string(file) + ".corrupt-") ||
        isArchiveOf(file, name) || files::isTemporaryOf(file, name))
      return true;
  }
  return false;
}

// For "a.json" gives "a", the base that archive names are built on.
std::string stemOf(const std::string& file) {
  return fs::path(file).stem().string();
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Local time, so an archive's date follows the user's calendar rather than UTC.
  localtime_r(&now, &local);
  char text[16];
  // "%Y-%m-%d" takes 10 characters and fits the buffer; strftime's returned length bounds the
  // string.
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return std::string(text, length);
}

std::string megabytes(std::size_t bytes) {
  // Integer division rounds down: 5 MiB plus one byte prints "5 MiB", and anything under 1 MiB
  // prints "0 MiB".
  return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// Moves an unreadable file aside, so that nothing writes over it; one that cannot be moved is
// named with no copy.
files::UnreadableFile setAside(const fs::path& file, const std::string& reason, bool madePrivate) {
  const auto moved = files::moveAside(file);
  if (moved) {
    printLine("Moved the unreadable " + file.filename().string() + " aside to " + moved->string());
  } else {
    printLine("Could not move the unreadable " + file.string() + " aside");
  }
  // An empty `copy` marks a file still in place, which remember() then blocks from being written.
  return {.file = file, .copy = moved, .reason = reason, .madePrivate = madePrivate};
}

struct ReadResult {
  bool read = false;
  std::optional<files::UnreadableFile> setAside;
};

// Touches no state of the folder's, so that it can run on the writer. `madePrivate`: the start
// took the group's and others' permissions from the file.
ReadResult readDocument(const std::string& name, std::size_t limit, bool madePrivate,
                        const std::function<void(std::string_view bytes)>& decode) {
  const auto folder = DocumentsFolder::location();
  // With no Documents folder there is nothing to set aside, so the result is simply "not read".
  if (!folder) {
    reportReadError(name, "The Documents folder could not be found.");
    return {};
  }
  const fs::path file = *folder / name;
  std::error_code error;
  const auto bytes = files::readFile(file, error, limit);
  if (!bytes) {
    reportReadError(name, error.message());
    // An absent file, or a path component that is not a folder, is an ordinary first start rather
    // than damage. Any other read error sets the file aside.
    const bool missing =
        error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
    if (missing) return {};
    return {false, setAside(file, error.message(), madePrivate)};
  }
  try {
    // Only DecodingError is caught here; any other exception from `decode` propagates to the
    // caller.
    decode(*bytes);
  } catch (const DecodingError& decodingError) {
    reportReadError(name, decodingError.what());
    return {false, setAside(file, kDamagedContents, madePrivate)};
  }
  return {true, std::nullopt};
}

}  // namespace

const std::error_category& writeRefusalCategory() {
  class Category final : public std::error_category {
   public:
    const char* name() const noexcept override { return "quill-write"; }
    // The value is ignored: every refusal gets the same text.
    std::string message(int) const override {
      return "it would be larger than Quillcast reads back when it starts";
    }
  };
  // A single function-local instance matters because std::error_code compares categories by
  // address, so `error == WriteRefusal::beyondReadLimit` in takeIn holds only for codes made from
  // this one object.
  static const Category category;
  return category;
}

// Found by argument-dependent lookup, this lets writeBytes return a WriteRefusal where a
// std::error_code is expected.
std::error_code make_error_code(WriteRefusal refusal) {
  return {static_cast<int>(refusal), writeRefusalCategory()};
}

bool isArchiveOf(const std::string& file, const std::string& name) {
  const std::string prefix = stemOf(file) + ".archived-";
  // At least one character must sit between the prefix and ".json". For stem "h" the prefix is
  // "h.archived-" (11 characters), so "h.archived-.json" (16 = 11 + 5) is rejected and
  // "h.archived-x.json" is accepted.
  return name.size() > prefix.size() + 5 && name.starts_with(prefix) && name.ends_with(".json");
}

// Held through a shared_ptr so writer callbacks can post to it. Posts reach it through a weak
// pointer, so news arriving after it is gone is dropped.
struct DocumentsFolder::Saving {
  // Filled on the writer, taken in on the main thread.
  std::mutex mutex;
  std::vector<std::function<void(Saving&)>> inbox;
  // Main thread only.
  std::function<void(const SaveFailure&)> failureHandler;
  std::function<void(const fs::path&)> archiveHandler;
  // Archives written before onArchived() set a handler; they are replayed when one is set.
  std::vector<fs::path> untoldArchives;
  std::set<std::string> madePrivate;  // our files whose permissions the start narrowed
  // The first failure since everything was last saved. It is reported once per streak, not once
  // per failed write.
  std::optional<SaveFailure> streakStart;
  bool unsaved = false;
  // A write refused because it would destroy a file that could not be read: lost like a
  // failed one, whatever later writes of other files do.
  bool refused = false;
  // Only the most recently refused name is kept.
  std::string refusedFile;
  std::set<std::string> untouchable;  // unreadable and still in place
  std::vector<files::UnreadableFile> unreadable;

  // From any thread; `news` runs on the main thread, in the order posted.
  static void post(const std::shared_ptr<Saving>& saving, std::function<void(Saving&)> news) {
    {
      std::lock_guard lock(saving->mutex);
      saving->inbox.push_back(std::move(news));
    }
    // One async runs per post, but takeInNews drains everything queued, so later asyncs may find
    // the inbox empty.
    foundation::DispatchQueue::main().async([weak = std::weak_ptr<Saving>(saving)] {
      if (const auto alive = weak.lock()) alive->takeInNews();
    });
  }

  void takeInNews() {
    std::vector<std::function<void(Saving&)>> news;
    {
      std::lock_guard lock(mutex);
      // The inbox is swapped out so items run without the lock held; an item that posts more news
      // has it run on a later take-in rather than deadlocking.
      news.swap(inbox);
    }
    for (auto& item : news) item(*this);
  }

  void takeIn(const WriteOutcome& outcome) {
    for (const auto& archive : outcome.archived) {
      if (archiveHandler) {
        archiveHandler(archive);
      } else {
        untoldArchives.push_back(archive);
      }
    }
    // Later errors in the same streak are not reported. Example: A fails and the handler sees A; B
    // then fails with no report; a fully saved outcome clears the streak, so the next failure is
    // reported again.
    if (outcome.error && !streakStart) {
      const auto folder = location();
      streakStart =
          SaveFailure{folder ? *folder / outcome.name : fs::path(outcome.name),
                      outcome.error.message(), outcome.error == WriteRefusal::beyondReadLimit};
      if (failureHandler) failureHandler(*streakStart);
    }
    unsaved = !outcome.everythingSaved;
    if (!unsaved) streakStart.reset();
  }

  void remember(const files::UnreadableFile& file) {
    // A file moved aside may be written afresh, since its copy keeps the old bytes; only one still
    // in place is blocked.
    if (!file.copy) untouchable.insert(file.file.filename().string());
    unreadable.push_back(file);
  }
};

DocumentsFolder::DocumentsFolder(DocumentsLimits limits)
    : limits_(limits), saving_(std::make_shared<Saving>()) {
  // The callbacks capture `limits` and `saving_` rather than `this`, because they run on the
  // writer thread. The history file gets the history limit and every other name the prompts limit.
  // Outcomes reach the main thread through Saving::post.
  writer_ = std::make_unique<DocumentsWriter>(
      [limits](const std::string& name, const std::string& bytes) {
        return writeBytes(name, bytes, name == kHistoryFileName ? limits.history : limits.prompts);
      },
      &DocumentsFolder::writeArchiveBytes,
      [saving = saving_](WriteOutcome outcome) {
        Saving::post(saving, [outcome = std::move(outcome)](Saving& s) { s.takeIn(outcome); });
      },
      kFinishWritingLimit);
}

DocumentsFolder::~DocumentsFolder() = default;

std::optional<fs::path> DocumentsFolder::location() {
  const auto documents = files::documentsDirectory();
  if (!documents) return std::nullopt;
  return *documents / kDocumentsFolderName;
}

void DocumentsFolder::prepare() {
  const auto folder = location();
  std::error_code error;
  // Returns quietly when the folder does not exist yet; makeFolder creates it owner-only later.
  if (!folder || !fs::is_directory(*folder, error)) return;
  for (const auto& removed :
       files::removeStaleTemporaries({*folder / kHistoryFileName, *folder / kPromptsFileName}))
    printLine("Removed " + removed.string() + ", left by a save that did not finish");
  // The history holds what the user selected in other programs.
  bool onlyOurs = true;
  // An iteration error ends the loop and also keeps the folder itself from being narrowed below.
  for (auto it = fs::directory_iterator(*folder, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (isOurs(name)) {
      bool narrowed = false;
      (void)files::restrictToOwner(it->path(), &narrowed);
      if (narrowed) saving_->madePrivate.insert(name);
    } else {
      onlyOurs = false;
    }
  }
  // A folder the user shares other files from stays as the user set it.
  if (onlyOurs && !error) (void)files::restrictToOwner(*folder);
}

std::size_t DocumentsFolder::readLimit(const std::string& name) const {
  // Any name other than the history file is read with the prompts limit.
  return name == kHistoryFileName ? limits_.history : limits_.prompts;
}

bool DocumentsFolder::read(const std::string& name,
                           const std::function<void(std::string_view bytes)>& decode) {
  const ReadResult result =
      readDocument(name, readLimit(name), saving_->madePrivate.contains(name), decode);
  if (result.setAside) saving_->remember(*result.setAside);
  return result.read;
}

void DocumentsFolder::readInBackground(const std::string& name,
                                       std::function<void(std::string_view bytes)> decode,
                                       std::function<void(bool read)> done) {
  // The limit and the private flag are taken on the calling thread, because Saving's main-thread
  // fields must not be read on the writer. Running as a writer turn places the read after every
  // write handed over before it.
  writer_->perform([saving = saving_, name, limit = readLimit(name),
                    madePrivate = saving_->madePrivate.contains(name), decode = std::move(decode),
                    done = std::move(done)] {
    const ReadResult result = readDocument(name, limit, madePrivate, decode);
    // Posted back so that the set-aside file is remembered on the main thread before `done` sees
    // the result.
    Saving::post(saving, [result, done](Saving& s) {
      if (result.setAside) s.remember(*result.setAside);
      done(result.read);
    });
  });
}

// Returns a reference into Saving that grows with each remembered file.
const std::vector<files::UnreadableFile>& DocumentsFolder::unreadableFiles() const {
  return saving_->unreadable;
}

namespace {

// Documents/Quillcast, made when missing.
std::error_code makeFolder(fs::path& folder) {
  const auto documents = files::documentsDirectory();
  if (!documents) return std::make_error_code(std::errc::no_such_file_or_directory);
  std::error_code error;
  // Only the Documents directory is made with default permissions; the data folder itself is
  // created below with mkdir so it is owner-only from the start.
  fs::create_directories(*documents, error);
  if (error) return error;
  folder = *documents / kDocumentsFolderName;
  if (fs::exists(folder, error)) {
    printLine("Already dictionary created.");
  } else if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return {errno, std::generic_category()};
  }
  return {};
}

constexpr fs::perms kPrivateFile = fs::perms::owner_read | fs::perms::owner_write;

}  // namespace

std::error_code DocumentsFolder::writeBytes(const std::string& name, const std::string& bytes,
                                            std::size_t limit) {
  // The next start would set the file aside unread.
  if (bytes.size() > limit) {
    // Example: with an 8 MiB limit, 9,000,000 bytes are refused and nothing on disk changes.
    printLine("Not writing " + name + ": " + std::to_string(bytes.size()) +
              " bytes, more than the " + megabytes(limit) + " read back");
    // Returned as an error code so takeIn can mark the failure as beyond the read limit.
    return WriteRefusal::beyondReadLimit;
  }
  fs::path folder;
  if (const auto error = makeFolder(folder)) return error;
  return files::writeAtomically(folder / name, bytes, kPrivateFile);
}

std::error_code DocumentsFolder::writeArchiveBytes(const std::string& of, const std::string& bytes,
                                                   fs::path& file) {
  fs::path folder;
  if (const auto error = makeFolder(folder)) return error;
  // The first attempt is "<stem>.archived-<date>.json", then "-2", "-3" and so on up to "-999".
  const std::string base = stemOf(of) + ".archived-" + today();
  std::error_code error;
  for (int n = 1; n < 1000; ++n) {
    file = folder / (base + (n == 1 ? "" : "-" + std::to_string(n)) + ".json");
    error = files::writeNewFile(file, bytes, kPrivateFile, folder / of);
    // Only an existing file moves on to the next name; any other error stops the loop. After 999
    // collisions the file_exists error is returned, with `file` naming the last name tried.
    if (error != std::errc::file_exists) break;
  }
  if (!error) printLine("Moved older chats of " + of + " to " + file.string());
  return error;
}

void DocumentsFolder::write(const std::string& name, std::function<std::string()> encode) {
  // Writing it would destroy what could not be read.
  if (saving_->untouchable.contains(name)) {
    printLine("error writing data");
    saving_->refused = true;
    saving_->refusedFile = name;
    return;
  }
  writer_->write(name, std::move(encode));
}

void DocumentsFolder::writeArchive(const std::string& name, std::function<std::string()> encode) {
  writer_->writeArchive(name, std::move(encode));
}

void DocumentsFolder::onArchived(std::function<void(const fs::path&)> handler) {
  saving_->archiveHandler = std::move(handler);
  // Clearing the handler leaves later archives held until a new handler is set.
  if (!saving_->archiveHandler) return;
  for (const auto& archive : std::exchange(saving_->untoldArchives, {}))
    saving_->archiveHandler(archive);
}

void DocumentsFolder::onSaveFailure(std::function<void(const SaveFailure&)> handler) {
  saving_->failureHandler = std::move(handler);
  // A handler set mid-streak learns of the current failure at once.
  if (saving_->streakStart && saving_->failureHandler)
    saving_->failureHandler(*saving_->streakStart);
}

void DocumentsFolder::retryUnsavedFiles() {
  writer_->retryUnsaved();
}

bool DocumentsFolder::waitForWrites(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is clamped at zero, so a deadline that has passed turns into a single
    // check rather than a negative wait.
    const bool idle = writer_->waitUntilIdle(std::max(left, std::chrono::milliseconds(0)));
    // What the news sets off (a read's end may hand over a write) is waited for too.
    saving_->takeInNews();
    if (!idle) return false;
    // Processing the news may have handed the writer new turns; in that case the loop waits again
    // within what is left of the deadline.
    if (writer_->waitUntilIdle(std::chrono::milliseconds(0))) return !hasUnsavedFiles();
  }
}

bool DocumentsFolder::finishWriting(std::chrono::milliseconds limit) {
  // Queued before waiting, so bytes that failed earlier get one more try within `limit`.
  retryUnsavedFiles();
  return waitForWrites(limit);
}

bool DocumentsFolder::hasUnsavedFiles() const {
  // A refused write counts as unsaved even when every other file is on disk.
  return saving_->unsaved || saving_->refused;
}

std::optional<SaveFailure> DocumentsFolder::unsavedBecause() const {
  // A failure streak is preferred; a refusal is described only when there is none.
  if (saving_->unsaved && saving_->streakStart) return saving_->streakStart;
  if (!saving_->refused) return std::nullopt;
  const auto folder = location();
  return SaveFailure{folder ? *folder / saving_->refusedFile : fs::path(saving_->refusedFile),
                     "it could not be read at start, nor moved aside, and is not written over"};
}

}  // namespace core
