/*
 * Tests how the data model loads and saves the user's preset list and chat history as JSON files
 * in the documents folder, and how it falls back to the shipped presets. Each test builds a
 * DataModel against a per-test home and a test bundle holding samplePresets(). It waits on
 * documents().waitForWrites() and then compares the printed messages, the lists in memory and the
 * file bytes. A file that cannot be read or decoded is moved aside into a ".corrupt-" copy instead
 * of being overwritten. A failed or oversized write keeps the change in memory. The last two tests
 * check the compiled-in presets, and that a missing or broken bundled resource ends the process.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestPresets.h"
#include "core/DataModel.h"
#include "core/DocumentsFiles.h"
#include "core/PromptModel.h"
#include "foundation/DispatchQueue.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ScopedHome.h"

namespace core {
namespace {

using testsupport::readFile;
using testsupport::writeFile;
namespace fs = std::filesystem;

// Files beside `file` that were moved aside from it.
std::vector<fs::path> corruptCopies(const fs::path& file) {
  std::vector<fs::path> copies;
  // Matches on the filename prefix only, so every moved-aside copy counts whatever follows
  // "corrupt-". The std::filesystem iterator throws if the parent folder does not exist.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    if (entry.path().filename().string().starts_with(file.filename().string() + ".corrupt-")) {
      copies.push_back(entry.path());
    }
  }
  return copies;
}

// A fresh ScopedHome and shipped bundle are members, so each test starts with its own home before
// the body runs. All three paths hang off home.documents().
class PresetFilesTest : public ::testing::Test {
 protected:
  fs::path folder() const { return home.documents() / "Quillcast"; }
  fs::path presetsFile() const { return folder() / "QuillcastPrompts.json"; }
  fs::path historyFile() const { return folder() / "QuillcastHistory.json"; }

  testsupport::ScopedHome home;
  // The bundle the model falls back to when the user's presets file is missing or undecodable.
  TestBundle shipped = TestBundle::withPresets(samplePresets());
};

TEST_F(PresetFilesTest, FirstLaunchUsesTheDefaultsAndCreatesTheFolderQuietly) {
  ASSERT_FALSE(fs::exists(folder()));
  testing::internal::CaptureStdout();
  // Both files are missing, so each read prints its error. The bundled presets are then written
  // out.
  DataModel model({.bundle = &shipped.bundle()});
  // Waits for the queued writes so the captured output and file checks see their result. Later
  // tests show it returns false when a write failed.
  ASSERT_TRUE(model.documents().waitForWrites());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "error reading data file:QuillcastPrompts.json :No such file or directory\n"
            "error reading data file:QuillcastHistory.json :No such file or directory\n");
  EXPECT_EQ(model.prompts(), samplePresets());
  EXPECT_TRUE(model.oldMessages->empty());
  EXPECT_EQ(readFile(presetsFile()), encodeJSON(samplePresets()));
  // With no chats, no history file is written.
  EXPECT_FALSE(fs::exists(historyFile()));

  // Every later write says that the folder is there, even an unchanged one.
  testing::internal::CaptureStdout();
  // Assigning an identical list still saves: both lines are printed again.
  model.PromptM.get()->prompts = model.prompts();
  ASSERT_TRUE(model.documents().waitForWrites());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saved to JSON\nAlready dictionary created.\n");
}

TEST_F(PresetFilesTest, TheUsersListWinsEvenWhenEmpty) {
  // "[]" is a valid user list, so the bundled presets are not used and the file is left as it is.
  // Only the history read fails.
  writeFile(presetsFile(), "[]");
  testing::internal::CaptureStdout();
  DataModel model({.bundle = &shipped.bundle()});
  ASSERT_TRUE(model.documents().waitForWrites());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "error reading data file:QuillcastHistory.json :No such file or directory\n"
            "Already dictionary created.\n");
  EXPECT_TRUE(model.prompts().empty());
  EXPECT_EQ(readFile(presetsFile()), "[]");

  // A null id decodes to nullopt and the fields absent from the file decode empty.
  const PromptData bare{std::nullopt, "🙂", "Bare", "Say hi", {}, {}, {}};
  // The unknown "x" key is dropped and the null id is left out when the model writes the list
  // back, as the next check shows.
  writeFile(presetsFile(), R"([{"emoji":"🙂","name":"Bare","prompt":"Say hi","id":null,"x":1}])");
  DataModel again({.bundle = &shipped.bundle()});
  ASSERT_TRUE(again.documents().waitForWrites());
  EXPECT_EQ(again.prompts(), std::vector<PromptData>{bare});
  EXPECT_EQ(readFile(presetsFile()), R"([{"emoji":"🙂","name":"Bare","prompt":"Say hi"}])");
}

TEST_F(PresetFilesTest, AnUndecodablePresetsFileIsMovedAsideNotOverwritten) {
  // Valid JSON that lacks the required "prompt" key still counts as undecodable.
  const std::string broken = R"([{"emoji":"🙂","name":"No prompt"}])";
  writeFile(presetsFile(), broken);
  testing::internal::CaptureStdout();
  DataModel model({.bundle = &shipped.bundle()});
  ASSERT_TRUE(model.documents().waitForWrites());
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(output.starts_with(
      "error reading data file:QuillcastPrompts.json :No value for the key \"prompt\" at [0]\n"
      "Moved the unreadable QuillcastPrompts.json aside to "))
      << output;

  // The bundled presets replace it in memory and on disk, while the original bytes survive in the
  // single copy.
  EXPECT_EQ(model.prompts(), samplePresets());
  EXPECT_EQ(readFile(presetsFile()), encodeJSON(samplePresets()));
  const auto copies = corruptCopies(presetsFile());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(readFile(copies[0]), broken);

  // A second broken file does not replace the first copy.
  writeFile(presetsFile(), "{half a file");
  DataModel again({.bundle = &shipped.bundle()});
  EXPECT_EQ(corruptCopies(presetsFile()).size(), 2u);
  EXPECT_EQ(readFile(copies[0]), broken);
}

TEST_F(PresetFilesTest, AnUnreadableHistoryIsMovedAsideAndTheModelStartsEmpty) {
  // A directory at the history path fails the read with "it is not a regular file".
  fs::create_directories(historyFile());  // reading a folder fails
  testing::internal::CaptureStdout();
  DataModel model({.bundle = &shipped.bundle()});
  // Waits for the history load, which runs off the main thread, before the checks.
  EXPECT_TRUE(model.finishLoadingHistory());
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_NE(
      output.find("error reading data file:QuillcastHistory.json :it is not a regular file\n"),
      std::string::npos)
      << output;
  EXPECT_TRUE(model.oldMessages->empty());
  // The directory itself was moved aside, so nothing remains at the history path.
  EXPECT_FALSE(fs::exists(historyFile()));
  EXPECT_EQ(corruptCopies(historyFile()).size(), 1u);
}

TEST_F(PresetFilesTest, AReadableHistoryIsLoaded) {
  writeFile(
      historyFile(),
      R"([{"topic":"🧪 Test topic","message":[{"role":"user","content":"q"}],"created":1.5},)"
      R"({"topic":"Older","message":[],"created":1}])");
  DataModel model({.bundle = &shipped.bundle()});
  // Read off the main thread: the chats come in through the main queue, and the list's
  // observers hear of them.
  EXPECT_FALSE(model.historyLoaded());
  EXPECT_TRUE(model.oldMessages->empty());
  int announced = 0;
  // The subscription must stay alive in this local for the callback to keep counting will-change
  // announcements.
  const auto subscription = model.subscribeWillChange([&] { ++announced; });
  bool toldLoaded = false;
  model.whenHistoryLoaded([&] { toldLoaded = true; });
  // Pumps the main run loop, where the loaded chats are delivered, for at most ten seconds.
  ASSERT_TRUE(foundation::MainRunLoop::runUntil([&] { return model.historyLoaded(); },
                                                std::chrono::seconds(10)));
  EXPECT_TRUE(toldLoaded);
  EXPECT_GE(announced, 1);
  ASSERT_EQ(model.oldMessages->size(), 2u);
  EXPECT_EQ(model.oldMessages->at(0).topic, "🧪 Test topic");
  EXPECT_EQ(model.oldMessages->at(0).message().at(0).content, "q");
  EXPECT_EQ(model.oldMessages->at(1).created, 1.0);
}

TEST_F(PresetFilesTest, EveryChangeSavesAndAFailedWriteKeepsTheChangeInMemory) {
  DataModel model({.bundle = &shipped.bundle()});
  ASSERT_TRUE(model.documents().waitForWrites());
  auto& store = *model.PromptM.get();
  int announcements = 0;
  const auto subscription = store.subscribeWillChange([&] { ++announcements; });

  testing::internal::CaptureStdout();
  // A single modify gives one announcement and one save. samplePresets() therefore holds five,
  // since four are left on disk.
  store.prompts.modify([](std::vector<PromptData>& list) { list.pop_back(); });
  ASSERT_TRUE(model.documents().waitForWrites());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Saved to JSON\nAlready dictionary created.\n");
  EXPECT_EQ(announcements, 1);
  EXPECT_EQ(decodeJSON<std::vector<PromptData>>(readFile(presetsFile())).size(), 4u);

  // Rewritten private, whatever it was.
  fs::permissions(presetsFile(), fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
  store.prompts = {};
  ASSERT_TRUE(model.documents().waitForWrites());
  EXPECT_EQ(readFile(presetsFile()), "[]");
  EXPECT_EQ(fs::status(presetsFile()).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write);

  // A folder where the file belongs makes every write fail, even for root.
  fs::remove(presetsFile());
  // A non-empty directory at the file's path cannot be replaced by a file.
  fs::create_directories(presetsFile() / "blocker");
  testing::internal::CaptureStdout();
  store.prompts = samplePresets();
  EXPECT_FALSE(model.documents().waitForWrites());
  // The save is still attempted, printing the usual lines, and the failure is printed after them.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Saved to JSON\nAlready dictionary created.\nerror writing data\n");
  EXPECT_EQ(store.prompts.get(), samplePresets());
}

// A list the next start would set aside unread is never written: the file keeps the last list
// that fits, and the failure says why.
TEST_F(PresetFilesTest, PresetsLargerThanWhatIsReadBackAreNotWritten) {
  // Caps the presets file at 4096 bytes. The 5000-character prompt added below pushes the encoded
  // list past it.
  DataModel model({.bundle = &shipped.bundle(), .documentsLimits = {.prompts = 4096}});
  ASSERT_TRUE(model.documents().waitForWrites());
  const std::string before = readFile(presetsFile());
  std::vector<SaveFailure> told;
  model.documents().onSaveFailure([&](const SaveFailure& failure) { told.push_back(failure); });
  auto& store = *model.PromptM.get();
  testing::internal::CaptureStdout();
  store.prompts.modify([](std::vector<PromptData>& list) {
    list.push_back({std::nullopt, "x", "Long", std::string(5000, 'p')});
  });
  // The write is refused before the file is touched. The file keeps its earlier bytes and one
  // SaveFailure with tooLarge reaches the listener.
  EXPECT_FALSE(model.documents().waitForWrites());
  // Captured only to discard it.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(readFile(presetsFile()), before);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].file, presetsFile());
  EXPECT_TRUE(told[0].tooLarge);
  EXPECT_EQ(told[0].reason, "it would be larger than Quillcast reads back when it starts");
  // The refused list stays in memory: the five presets plus the long one.
  EXPECT_EQ(store.prompts->size(), samplePresets().size() + 1);

  // Shortened again, it is written.
  store.prompts = samplePresets();
  EXPECT_TRUE(model.documents().waitForWrites());
  EXPECT_EQ(decodeJSON<std::vector<PromptData>>(readFile(presetsFile())), samplePresets());
}

// saveJSONToDocuments recreates the whole missing folder chain before writing.
TEST_F(PresetFilesTest, AMissingDocumentsFolderIsCreatedOnWrite) {
  fs::remove_all(home.documents());
  saveJSONToDocuments(std::vector<PromptData>{}, "QuillcastPrompts.json");
  EXPECT_EQ(readFile(presetsFile()), "[]");
  EXPECT_EQ(readJSONFromDocuments<PromptData>("QuillcastPrompts.json"), std::vector<PromptData>{});
}

TEST(ShippedPresetsTest, TheEmbeddedDefaultsDecodeAndHoldBothKinds) {
  const auto presets = PromptModel::bundledPrompts(Bundle({}, true));
  ASSERT_GE(presets.size(), 6u);
  int context = 0, nonContext = 0;
  for (const auto& preset : presets) {
    EXPECT_FALSE(preset.name.empty());
    ASSERT_TRUE(preset.promptType);
    if (preset.kind() == "context") {
      ++context;
      // Context presets carry the "{selected text}" placeholder that fillSelectedText fills. The
      // others carry bracketed fill-in pieces that splitPromptText cuts out.
      EXPECT_NE(preset.prompt.find("{selected text}"), std::string::npos) << preset.name;
    } else {
      ASSERT_EQ(preset.kind(), "nonContext");
      ++nonContext;
      EXPECT_NE(preset.prompt.find('['), std::string::npos) << preset.name;
    }
  }
  EXPECT_GT(context, 0);
  EXPECT_GT(nonContext, 0);
  // The test binary has no copy beside it, so the main bundle serves the compiled-in one.
  EXPECT_EQ(PromptModel::bundledPrompts(), presets);
}

TEST(ShippedPresetsDeathTest, AMissingOrBrokenResourceStopsTheProgram) {
  // The threadsafe style re-executes the test binary for each death check, so each constructor
  // dies in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::ScopedHome home;
  // The pattern is a regular expression, so the dot is escaped.
  EXPECT_DEATH(PromptModel(Bundle({}, false)), "Couldn't find prompt.json in main bundle\\.");
  TestBundle broken("[{\"name\":1}]");
  EXPECT_DEATH(PromptModel(broken.bundle()), "Couldn't parse prompt.json from main bundle:");
  TestBundle unreadable("");
  fs::remove(unreadable.folder() / "prompt.json");
  // A directory in place of the resource makes the load fail before any parse.
  fs::create_directories(unreadable.folder() / "prompt.json");
  EXPECT_DEATH(PromptModel(unreadable.bundle()),
               "Couldn't load prompt.json from main bundle:\nit is not a regular file");
  // Even a good user file does not save a broken resource.
  writeFile(home.documents() / "Quillcast" / "QuillcastPrompts.json", "[]");
  EXPECT_DEATH(PromptModel(broken.bundle()), "Couldn't parse prompt.json");
}

}  // namespace
}  // namespace core
