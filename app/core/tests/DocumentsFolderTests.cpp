/*
 * Tests how DataModel's documents store keeps the presets file and the history file in the app's
 * folder under a temporary home. The areas covered are failed writes, private permissions,
 * temporaries left behind, and files that cannot be read at start. waitForWrites blocks until
 * pending writes end and returns false if any failed. onSaveFailure reports one SaveFailure per
 * streak of failures, and saveBeforeQuit writes what is still unsaved. Failures are produced with
 * read-only folder modes, a file-size resource limit with SIGXFSZ ignored, a killed child process,
 * a FIFO, a link to a device and a sparse oversized file.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "TestPresets.h"
#include "core/DataModel.h"
#include "core/DocumentsFiles.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ScopedHome.h"
#include "testsupport/ScopedPermissionChecks.h"

namespace core {
namespace {

using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

// Permission bits of the path itself. lstat reports a link's own mode rather than its target's,
// and the mask keeps the setuid, setgid and sticky bits along with the nine rwx bits. If lstat
// fails, the zeroed struct gives 0.
mode_t modeOf(const fs::path& path) {
  struct stat status {};
  ::lstat(path.c_str(), &status);
  return status.st_mode & 07777;
}

// A question with its answer, so saveHistoryWithDateTitle has a finished chat to store.
std::vector<ChatMessage> answeredChat(const std::string& question) {
  return {ChatMessage::make("user", question), ChatMessage::make("assistant", "answer")};
}

class DocumentsFolderTest : public ::testing::Test {
 protected:
  fs::path folder() const { return home.documents() / "Quillcast"; }
  fs::path presetsFile() const { return folder() / "QuillcastPrompts.json"; }
  fs::path historyFile() const { return folder() / "QuillcastHistory.json"; }
  // Each call builds a new model on the shipped sample presets, and so runs again the start-up
  // work on the folder that several tests check.
  std::unique_ptr<DataModel> start() {
    return std::make_unique<DataModel>(DataModelEnvironment{.bundle = &shipped.bundle()});
  }

  testsupport::ScopedHome home;
  TestBundle shipped = TestBundle::withPresets(samplePresets());
};

TEST_F(DocumentsFolderTest, AReadOnlyFolderIsToldOncePerStreakAndNothingIsLostWhenItRecovers) {
  // Before the model, so that its writer is held to the permissions too.
  testsupport::ScopedPermissionChecks checked;
  ASSERT_TRUE(checked.binding());
  auto model = start();
  std::vector<SaveFailure> told;
  model->documents().onSaveFailure([&](const SaveFailure& failure) { told.push_back(failure); });
  // The start's own presets write must finish before the folder turns read-only, or it would be
  // the first failure reported.
  ASSERT_TRUE(model->documents().waitForWrites());
  ::chmod(folder().c_str(), 0500);

  // With the folder at 0500 (readable and searchable but not writable), two history saves and a
  // presets change fail in one streak. Only one SaveFailure arrives, naming the history file, and
  // both chats stay in memory with no history file on disk.
  model->saveHistoryWithDateTitle(answeredChat("first"), -1);
  model->PromptM.get()->prompts = {};
  model->saveHistoryWithDateTitle(answeredChat("second"), -1);
  EXPECT_FALSE(model->documents().waitForWrites());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].file, historyFile());
  EXPECT_EQ(told[0].reason, std::make_error_code(std::errc::permission_denied).message());
  EXPECT_TRUE(model->documents().hasUnsavedFiles());
  EXPECT_EQ(model->oldMessages->size(), 2u);
  EXPECT_FALSE(fs::exists(historyFile()));

  // Writable again: the next save of either file writes both.
  ::chmod(folder().c_str(), 0700);
  // Storing the presets asks for a write, and with the folder writable again that write also
  // brings the unsaved history to disk.
  model->PromptM.get()->prompts = samplePresets();
  EXPECT_TRUE(model->documents().waitForWrites());
  EXPECT_FALSE(model->documents().hasUnsavedFiles());
  EXPECT_EQ(decodeJSON<std::vector<oldMessagesStruct>>(readFile(historyFile())).size(), 2u);
  EXPECT_EQ(decodeJSON<std::vector<PromptData>>(readFile(presetsFile())), samplePresets());

  // A later failure is a new streak, told again.
  ::chmod(folder().c_str(), 0500);
  model->saveHistoryWithDateTitle(answeredChat("third"), -1);
  EXPECT_FALSE(model->documents().waitForWrites());
  ASSERT_EQ(told.size(), 2u);
}

TEST_F(DocumentsFolderTest, AStreakThatBeganBeforeAnyoneListenedIsToldOnListening) {
  fs::create_directories(folder());
  testsupport::ScopedPermissionChecks checked;
  ::chmod(folder().c_str(), 0500);
  auto model = start();  // its write of the presets fails
  EXPECT_FALSE(model->documents().waitForWrites());
  std::vector<SaveFailure> told;
  // Registering a listener while a streak is under way reports it before onSaveFailure returns,
  // which is why told is checked straight after.
  model->documents().onSaveFailure([&](const SaveFailure& failure) { told.push_back(failure); });
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].file, presetsFile());
}

TEST_F(DocumentsFolderTest, AFullDiskKeepsTheOldFileAndTheChatInMemory) {
  auto model = start();
  model->saveHistoryWithDateTitle(answeredChat("kept"), -1);
  // The first chat is on disk, and the size of its file is what the limit is set from.
  ASSERT_TRUE(model->documents().waitForWrites());
  const std::string before = readFile(historyFile());
  int told = 0;
  model->documents().onSaveFailure([&](const SaveFailure&) { ++told; });

  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Ignoring SIGXFSZ makes a write past RLIMIT_FSIZE fail with a file-too-large error instead of
  // the signal ending the test process. The limit and the handler are put back right after the
  // writes end.
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Eight bytes more than the one-chat history, so a history with a second, longer chat cannot
  // fit.
  small.rlim_cur = before.size() + 8;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  model->saveHistoryWithDateTitle(answeredChat("a question far too long for the disk"), -1);
  model->saveHistoryWithDateTitle(answeredChat("and another"), -1);
  EXPECT_FALSE(model->documents().waitForWrites());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  // Expected: one notice for the streak, the previous file untouched, and all three chats still in
  // memory for saveBeforeQuit to write once the limit is lifted.
  EXPECT_EQ(told, 1);
  EXPECT_EQ(readFile(historyFile()), before);
  EXPECT_EQ(model->oldMessages->size(), 3u);
  EXPECT_TRUE(model->saveBeforeQuit());
  EXPECT_EQ(decodeJSON<std::vector<oldMessagesStruct>>(readFile(historyFile())).size(), 3u);
}

// What no longer fits into the history goes to an archive first: while the archive cannot be
// written, the history keeps every chat on disk; once it is, the history goes without them.
TEST_F(DocumentsFolderTest, TheHistoryLosesItsOldestChatsOnlyOnceTheirArchiveIsOnDisk) {
  // History limit of 65,536 bytes. Each long chat carries a 6,000-byte answer. Ten of them are
  // written without an archive, as the two folder entries checked below show, and an eleventh
  // pushes the oldest out.
  auto model = std::make_unique<DataModel>(
      DataModelEnvironment{.bundle = &shipped.bundle(), .documentsLimits = {.history = 64 * 1024}});
  auto longChat = [](int i) {
    return std::vector<ChatMessage>{ChatMessage::make("user", "q" + std::to_string(i)),
                                    ChatMessage::make("assistant", std::string(6000, 'x'))};
  };
  std::vector<SaveFailure> told;
  model->documents().onSaveFailure([&](const SaveFailure& failure) { told.push_back(failure); });
  for (int i = 0; i < 10; ++i) model->saveHistoryWithDateTitle(longChat(i), -1);
  ASSERT_TRUE(model->documents().waitForWrites());
  const std::string before = readFile(historyFile());

  // Files of up to 34,000 bytes: the history of the newest chats fits, their archive does not.
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 34'000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  model->saveHistoryWithDateTitle(longChat(10), -1);
  // Only the archive write fails, and the history, which waits for its archive, is not rewritten,
  // so it still holds the ten chats.
  EXPECT_FALSE(model->documents().waitForWrites());
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(readFile(historyFile()), before);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].file.filename().string().starts_with("QuillcastHistory.archived-"))
      << told[0].file;
  EXPECT_EQ(told[0].reason, std::make_error_code(std::errc::file_too_large).message());
  // Only the presets and the history remain: neither the failed archive nor its temporary file is
  // left in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 2)
      << "no archive, no temporary file";

  // Room again: the archive goes first, then the history without what it holds.
  EXPECT_TRUE(model->saveBeforeQuit());
  std::vector<std::string> questions;
  for (const auto& chat : decodeJSON<std::vector<oldMessagesStruct>>(readFile(historyFile())))
    questions.push_back(chat.message[0].content);
  for (const auto& entry : fs::directory_iterator(folder())) {
    if (!entry.path().filename().string().starts_with("QuillcastHistory.archived-")) continue;
    for (const auto& chat : decodeJSON<std::vector<oldMessagesStruct>>(readFile(entry.path())))
      questions.push_back(chat.message[0].content);
  }
  // History entries come newest first, followed by the archived ones, so together they must read
  // q10 down to q0 with nothing lost or held twice.
  std::vector<std::string> all;
  for (int i = 10; i >= 0; --i) all.push_back("q" + std::to_string(i));
  EXPECT_EQ(questions, all);
}

TEST_F(DocumentsFolderTest, TheFolderAndItsFilesAreCreatedPrivate) {
  // Removing the whole documents folder makes the model create the folder and both files itself.
  fs::remove_all(home.documents());
  auto model = start();
  model->saveHistoryWithDateTitle(answeredChat("private"), -1);
  ASSERT_TRUE(model->documents().waitForWrites());
  EXPECT_EQ(modeOf(folder()), 0700u);
  EXPECT_EQ(modeOf(presetsFile()), 0600u);
  EXPECT_EQ(modeOf(historyFile()), 0600u);
}

TEST_F(DocumentsFolderTest, FilesLeftOpenByAnEarlierVersionAreMadePrivateAtStart) {
  writeFile(historyFile(), "[]");
  writeFile(presetsFile(), encodeJSON(samplePresets()));
  const fs::path oldCopy = folder() / "QuillcastHistory.json.corrupt-20240101-120000";
  writeFile(oldCopy, "[{");
  // Files at 0644 in a folder at 0755, plus an older corrupt copy of the history, are all readable
  // by other users before the start.
  for (const auto& file : {historyFile(), presetsFile(), oldCopy}) ::chmod(file.c_str(), 0644);
  ::chmod(folder().c_str(), 0755);

  // The model is dropped at once. The modes are checked before any save could rewrite the files,
  // so the start alone made them private.
  start();
  EXPECT_EQ(modeOf(historyFile()), 0600u);  // before any write of it
  EXPECT_EQ(modeOf(presetsFile()), 0600u);
  EXPECT_EQ(modeOf(oldCopy), 0600u);
  EXPECT_EQ(modeOf(folder()), 0700u);
}

TEST_F(DocumentsFolderTest, AFolderThatAlsoHoldsTheUsersOwnFilesKeepsItsPermissions) {
  writeFile(historyFile(), "[]");
  writeFile(folder() / "notes.txt", "mine");
  ::chmod(historyFile().c_str(), 0644);
  ::chmod((folder() / "notes.txt").c_str(), 0644);
  ::chmod(folder().c_str(), 0755);
  // notes.txt is not one of the app's files, so the folder and notes.txt keep 0755 and 0644 while
  // the history file is still made 0600.
  start();
  EXPECT_EQ(modeOf(historyFile()), 0600u);
  EXPECT_EQ(modeOf(folder() / "notes.txt"), 0644u);
  EXPECT_EQ(modeOf(folder()), 0755u);
}

TEST_F(DocumentsFolderTest, ATemporaryLeftByAKillDuringASaveIsRemovedAtTheNextStart) {
  fs::create_directories(folder());
  // 64 MiB per save keeps each write going long enough for the polling loop to catch its temporary
  // file.
  const std::string big(64 << 20, 'x');
  ::fflush(nullptr);
  // Stdio was flushed just before, so buffered output is not written by both processes.
  const pid_t saver = ::fork();
  ASSERT_GE(saver, 0);
  // The child only saves, over and over, until the parent kills it; it never returns into the
  // test.
  if (saver == 0) {
    for (;;) (void)foundation::files::writeAtomically(presetsFile(), big);
  }
  // Killed while a save is under way.
  fs::path left;
  // Polls for up to 20 seconds for a name that isTemporaryOf recognises as a temporary of the
  // presets file.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (left.empty() && std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : fs::directory_iterator(folder()))
      if (foundation::files::isTemporaryOf(presetsFile(), entry.path().filename().string()))
        left = entry.path();
  }
  ::kill(saver, SIGKILL);
  ::waitpid(saver, nullptr, 0);
  ASSERT_FALSE(left.empty()) << "the save never began";
  // Any other temporaries the child left are removed, so only the one found remains to test.
  for (const auto& entry : fs::directory_iterator(folder()))
    if (entry.path() != left && entry.path() != presetsFile()) fs::remove(entry.path());
  ASSERT_TRUE(fs::exists(left));

  // Started at once, another instance might still be writing it: it stays.
  start();
  ASSERT_TRUE(fs::exists(left));
  // A minute on, it is stale.
  fs::last_write_time(left, fs::file_time_type::clock::now() - std::chrono::minutes(2));
  // Its modification time was just set two minutes back, old enough for this start to delete it.
  start();
  EXPECT_FALSE(fs::exists(left));
  // No name left in the folder contains the temporary marker.
  for (const auto& entry : fs::directory_iterator(folder()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
}

TEST_F(DocumentsFolderTest, UnreadableFilesAreReportedWithWhereTheirCopiesWent) {
  // A history cut off inside an object, and a presets file holding an object where a list of
  // presets is decoded: both fail to decode.
  writeFile(historyFile(), "[{\"topic\":");
  writeFile(presetsFile(), "{}");
  ::chmod(historyFile().c_str(), 0644);
  ::chmod(presetsFile().c_str(), 0600);
  auto model = start();
  // History loading finishes separately and is awaited before the reports are read.
  ASSERT_TRUE(model->finishLoadingHistory());
  const auto& unreadable = model->documents().unreadableFiles();
  ASSERT_EQ(unreadable.size(), 2u);
  // Reports come in the order presets, then history.
  EXPECT_EQ(unreadable[0].file, presetsFile());
  EXPECT_EQ(unreadable[1].file, historyFile());
  // The copy keeps the contents, not the permissions a start took away.
  EXPECT_FALSE(unreadable[0].madePrivate);
  EXPECT_TRUE(unreadable[1].madePrivate);
  EXPECT_EQ(modeOf(*unreadable[1].copy), 0600u);
  for (const auto& file : unreadable) {
    ASSERT_TRUE(file.copy);
    EXPECT_TRUE(
        file.copy->filename().string().starts_with(file.file.filename().string() + ".corrupt-"));
    EXPECT_FALSE(file.reason.empty());
  }
  EXPECT_EQ(readFile(*unreadable[0].copy), "{}");
  EXPECT_EQ(readFile(*unreadable[1].copy), "[{\"topic\":");
  // A sound start reports nothing.
  model = start();
  ASSERT_TRUE(model->finishLoadingHistory());
  EXPECT_TRUE(model->documents().unreadableFiles().empty());
}

TEST_F(DocumentsFolderTest, AFileThatCouldNeitherBeReadNorMovedAsideIsNeverWrittenOver) {
  writeFile(presetsFile(), "[{\"emoji\": ");
  testsupport::ScopedPermissionChecks checked;
  ASSERT_TRUE(checked.binding());
  ::chmod(folder().c_str(), 0500);
  auto model = start();
  ASSERT_EQ(model->documents().unreadableFiles().size(), 1u);
  // The folder was read-only, so the unreadable presets could not be moved aside and no copy
  // exists.
  EXPECT_EQ(model->documents().unreadableFiles()[0].copy, std::nullopt);

  // The folder can be written again; the file still may not be replaced in this run.
  ::chmod(folder().c_str(), 0700);
  // A presets write and a history save are both asked for. The history reaches disk, while the
  // presets file is left as it was, keeping the only copy of its contents.
  model->PromptM.get()->prompts = {};
  model->saveHistoryWithDateTitle(answeredChat("still saved"), -1);
  // The presets were not written: the way out must not report everything as saved.
  EXPECT_FALSE(model->documents().waitForWrites());
  EXPECT_TRUE(model->documents().hasUnsavedFiles());
  EXPECT_EQ(readFile(presetsFile()), "[{\"emoji\": ");
  EXPECT_TRUE(fs::exists(historyFile()));
}

TEST_F(DocumentsFolderTest, AFifoOrALinkToAnEndlessDeviceIsMovedAsideAtStartWithoutBlocking) {
  fs::create_directories(folder());
  // Nothing ever writes into the FIFO: a blocking read would hold the start for good.
  ASSERT_EQ(::mkfifo(presetsFile().c_str(), 0600), 0);
  // Reading a link to an endless device would never reach the end.
  fs::create_symlink("/dev/zero", historyFile());
  auto model = start();
  ASSERT_TRUE(model->finishLoadingHistory());
  const auto& unreadable = model->documents().unreadableFiles();
  ASSERT_EQ(unreadable.size(), 2u);
  // Both files are moved aside as they are: the copies keep their FIFO and link types, so neither
  // was read.
  for (const auto& file : unreadable) {
    EXPECT_EQ(file.reason, "it is not a regular file");
    ASSERT_TRUE(file.copy);
  }
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(*unreadable[0].copy)));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(*unreadable[1].copy)));
  // With the presets file moved aside, the bundle's presets are loaded instead.
  EXPECT_EQ(model->PromptM.get()->prompts.get(), samplePresets());

  // Saving afterwards creates ordinary files in both places.
  model->saveHistoryWithDateTitle(answeredChat("kept"), -1);
  ASSERT_TRUE(model->documents().waitForWrites());
  for (const auto& file : {presetsFile(), historyFile()})
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
  EXPECT_EQ(decodeJSON<std::vector<oldMessagesStruct>>(readFile(historyFile())).size(), 1u);
}

TEST_F(DocumentsFolderTest, AHistoryLargerThanTheLimitIsMovedAsideUnread) {
  fs::create_directories(folder());
  writeFile(historyFile(), "[");
  // Sparse: as large as it says without taking the disk.
  fs::resize_file(historyFile(), kHistoryReadLimit + 1);
  auto model = start();
  // The file is moved aside without being read: the copy keeps the full size and the history
  // starts empty.
  ASSERT_TRUE(model->finishLoadingHistory());
  const auto& unreadable = model->documents().unreadableFiles();
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_EQ(unreadable[0].reason, "it is too large");
  ASSERT_TRUE(unreadable[0].copy);
  EXPECT_EQ(fs::file_size(*unreadable[0].copy), kHistoryReadLimit + 1);
  EXPECT_TRUE(model->oldMessages->empty());
}

}  // namespace
}  // namespace core
