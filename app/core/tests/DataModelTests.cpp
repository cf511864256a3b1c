/*
 * Tests DataModel's starting values, its change notices, and the prompt list it filters, searches
 * and steps through. Every model made through the fixture first has any presets file from an
 * earlier model deleted from the temporary home, so the bundle's sample presets are the ones
 * loaded, and its own presets write is awaited. filteredData holds indices into the presets.
 * Filters and searches reset selectedIndex and hoverIndex to -1. The arrow methods move
 * selectedIndex along filteredData and, while the history is open, keyHistorySelected along
 * oldMessages.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakePinnablePanel.h"
#include "TestPresets.h"
#include "core/AssistantSettings.h"
#include "core/DataModel.h"
#include "core/DocumentsFiles.h"
#include "testsupport/ScopedHome.h"

namespace core {
namespace {

// Owns the temporary home and every bundle the models of one test point to, so both outlive the
// models, which are locals of the test body.
class DataModelTest : public ::testing::Test {
 protected:
  std::shared_ptr<DataModel> makeModel(const std::vector<PromptData>& presets = samplePresets()) {
    // Without a presets file of an earlier model, the bundle's presets are used.
    std::filesystem::remove(home.documents() / "Quillcast" / "QuillcastPrompts.json");
    // Each bundle sits behind its own unique_ptr because the model keeps only a pointer to
    // bundle(). Growing the vector on a later makeModel call moves the pointers, not the bundles,
    // so earlier models still reach theirs.
    bundles.push_back(std::make_unique<TestBundle>(TestBundle::withPresets(presets)));
    auto model =
        std::make_shared<DataModel>(DataModelEnvironment{.bundle = &bundles.back()->bundle()});
    // Its presets file is written before the next model removes it.
    (void)model->documents().waitForWrites();
    return model;
  }

  // Temporary home: its documents folder receives each model's presets file, and its config folder
  // holds the defaults file read in ReadsTheShellsSettings.
  testsupport::ScopedHome home;
  std::vector<std::unique_ptr<TestBundle>> bundles;
};

TEST_F(DataModelTest, StartsWithTheDocumentedValues) {
  const auto model = makeModel();
  EXPECT_EQ(model->selectedIndex, 0);
  EXPECT_EQ(model->hoverIndex, -1);
  EXPECT_EQ(model->keyHistorySelected, 0);
  EXPECT_EQ(model->keyHistoryHover, -1);
  EXPECT_EQ(model->chatWithHistory, -1);
  EXPECT_TRUE(model->didFocus);
  EXPECT_FALSE(model->isLoading || model->isContext || model->openHistory);
  EXPECT_EQ(model->FloatingViewPanel.get(), nullptr);
  EXPECT_EQ(model->eventSource.get(), nullptr);
  // No filter has run yet, so the list of preset indices starts empty even though presets were
  // loaded.
  EXPECT_TRUE(model->filteredData->empty());
  EXPECT_FALSE(model->focusField.get());
  EXPECT_EQ(model->chatServiceBaseURL(), "https://api.openai.com");

  // The extracted pieces are numbered by position from 0 to 6, and exactly three are bracketed,
  // each wrapped in square brackets.
  const auto& pieces = model->extractedTexts.get();
  ASSERT_EQ(pieces.size(), 7u);
  int bracketed = 0;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].id, static_cast<std::int64_t>(i));
    if (pieces[i].isBracketed) {
      ++bracketed;
      EXPECT_TRUE(pieces[i].text.starts_with("[") && pieces[i].text.ends_with("]"));
    }
  }
  EXPECT_EQ(bracketed, 3);
  EXPECT_EQ(pieces[5].text, "[desired action]");
}

TEST_F(DataModelTest, EveryStorePublishesFirstEvenOfAnEqualValue) {
  const auto model = makeModel();
  std::vector<std::string> seen;
  // The handler records command as it stands when notified, and the notice comes before each
  // store, so it sees the old value.
  const auto subscription = model->subscribeWillChange([&] { seen.push_back(model->command); });
  // Storing the current empty string still notifies and gives the first "". Storing "a" gives the
  // second "", the value before the store. The single modify of messages notifies once, with
  // command now "a".
  model->command = "";
  model->command = "a";
  model->messages.modify([](std::vector<ChatMessage>& list) {
    list.push_back(ChatMessage::make("user", "1"));
    list.push_back(ChatMessage::make("user", "2"));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"", "", "a"}));  // the old value, before the store
  EXPECT_EQ(model->messages->size(), 2u);
}

TEST_F(DataModelTest, HoldsThePanelItIsGiven) {
  const auto model = makeModel();
  auto panel = std::make_shared<FakePinnablePanel>();
  // The model holds this same object, so calls made through the model reach the fake the test
  // inspects.
  model->FloatingViewPanel = panel;
  panel->setIsOntop(true);
  // While pinned on top, resigning the main window leaves the panel open; unpinned, the same call
  // closes it, giving two resigns but only one saved frame.
  model->FloatingViewPanel.get()->resignMainWindow();
  EXPECT_TRUE(model->FloatingViewPanel.get()->isOpen());
  panel->setIsOntop(false);
  model->FloatingViewPanel.get()->resignMainWindow();
  EXPECT_FALSE(panel->isOpen());
  EXPECT_EQ(panel->resignCalls, 2);
  EXPECT_EQ(panel->savedFrames, 1);
}

TEST_F(DataModelTest, ReadsTheShellsSettings) {
  // A fresh defaults file under the temporary home's config folder, so every key starts absent.
  foundation::UserDefaults defaults(home.config() / "Quillcast" / "defaults.json");
  // The settings read the defaults on each call, so values set after construction show up without
  // a new AssistantSettings.
  const AssistantSettings settings(defaults);
  EXPECT_EQ(settings.apiKey(), "");
  EXPECT_EQ(settings.modelName(), "gpt-3.5-turbo");
  EXPECT_FALSE(settings.useCopyHack());
  defaults.set("openapikey", "sk-test");
  defaults.set("model", "");
  defaults.set("useCopyHack", true);
  EXPECT_EQ(settings.apiKey(), "sk-test");
  EXPECT_EQ(settings.modelName(), "");  // stored but empty is not absent
  EXPECT_TRUE(settings.useCopyHack());

  // Built directly with an empty bundle rather than through makeModel, so no presets file is
  // removed or awaited, and the environment supplies its own defaults and base URL.
  const auto shipped = TestBundle::withPresets({});
  const auto model =
      std::make_shared<DataModel>(DataModelEnvironment{.chatServiceBaseURL = "http://127.0.0.1:1",
                                                       .userDefaults = &defaults,
                                                       .bundle = &shipped.bundle()});
  EXPECT_EQ(&model->userDefaults(), &defaults);
  EXPECT_EQ(model->settings().apiKey(), "sk-test");
  EXPECT_EQ(model->chatServiceBaseURL(), "http://127.0.0.1:1");
}

TEST_F(DataModelTest, FiltersListTheIndicesOfOneKindAndClearTheSelection) {
  const auto model = makeModel();
  model->selectedIndex = 2;
  model->hoverIndex = 2;
  // With the sample presets, indices 1, 2 and 4 are listed as context prompts and 0 and 3 as the
  // rest. Filtering resets selection and hover even though 2 is in the new list.
  model->filterContextPrompts();
  EXPECT_EQ(model->filteredData.get(), (std::vector<int>{1, 2, 4}));  // 1 has no kind
  EXPECT_EQ(model->selectedIndex, -1);
  EXPECT_EQ(model->hoverIndex, -1);

  model->selectedIndex = 3;
  model->filterNonContextPrompts();
  EXPECT_EQ(model->filteredData.get(), (std::vector<int>{0, 3}));
  EXPECT_EQ(model->selectedIndex, -1);

  // refreshPromptList picks between the two filters by isContext.
  model->isContext = true;
  model->refreshPromptList();
  EXPECT_EQ(model->filteredData.get(), (std::vector<int>{1, 2, 4}));
  model->isContext = false;
  model->refreshPromptList();
  EXPECT_EQ(model->filteredData.get(), (std::vector<int>{0, 3}));

  // With no presets, filtering yields an empty list and still clears the selection.
  const auto empty = makeModel({});
  empty->filterContextPrompts();
  EXPECT_TRUE(empty->filteredData->empty());
  EXPECT_EQ(empty->selectedIndex, -1);
}

TEST_F(DataModelTest, SearchMatchesNamesOfTheCurrentKindIgnoringCase) {
  const auto model = makeModel();
  const struct {
    bool context;
    std::string text;
    std::vector<int> found;
  } cases[] = {
      {true, "TRANSLATE", {1}},
      {false, "translate", {}},             // "Brainstorm" has it only in its prompt
      {true, "strasse", {4}},               // ß upper-cases to SS
      {true, "STRASSE PRU\u0308FEN", {4}},  // a decomposed ü
      {true, "a", {1, 2, 4}},
      {false, "r", {0, 3}},
      {true, "🔍", {}},  // emoji are not searched
      {false, "zzz", {}},
  };
  // Each case starts with selection and hover at 1, showing that every search resets both to -1,
  // even one that finds nothing. isContext decides which kind of preset is searched.
  for (const auto& c : cases) {
    model->isContext = c.context;
    model->selectedIndex = 1;
    model->hoverIndex = 1;
    model->searchPrompts(c.text);
    EXPECT_EQ(model->filteredData.get(), c.found) << c.text;
    EXPECT_EQ(model->selectedIndex, -1);
    EXPECT_EQ(model->hoverIndex, -1);
  }
}

TEST_F(DataModelTest, ArrowsMoveThroughTheListedPresetsWithoutWrapping) {
  const auto model = makeModel();
  model->filterContextPrompts();  // 1, 2, 4
  // From -1, the next selection is the first listed index.
  model->selectNext();
  EXPECT_EQ(model->selectedIndex, 1);
  model->selectNext();
  model->selectNext();
  EXPECT_EQ(model->selectedIndex, 4);
  // At the last listed index, selectNext stays put rather than wrapping to the first.
  model->selectNext();
  EXPECT_EQ(model->selectedIndex, 4);
  model->selectPrevious();
  EXPECT_EQ(model->selectedIndex, 2);
  model->selectPrevious();
  EXPECT_EQ(model->selectedIndex, 1);
  // From the first listed index selectPrevious goes to -1, and from -1 it stays there.
  model->selectPrevious();
  EXPECT_EQ(model->selectedIndex, -1);
  model->selectPrevious();
  EXPECT_EQ(model->selectedIndex, -1);
}

TEST_F(DataModelTest, AnUnlistedSelectionCountsAsNone) {
  // At start the selection is 0 while 0 is a preset of the other kind.
  auto model = makeModel();
  // Assigned directly rather than through a filter, so selectedIndex keeps its starting 0, which
  // is not in the list.
  model->filteredData = std::vector<int>{1, 2, 4};
  model->selectPrevious();
  EXPECT_EQ(model->selectedIndex, -1);

  model = makeModel();
  model->filteredData = std::vector<int>{1, 2, 4};
  model->selectNext();
  EXPECT_EQ(model->selectedIndex, 1);

  // 3 falls between the listed 2 and 4, and 9 is past every preset. Both count as no selection, so
  // previous gives -1 and next gives the first listed index, 1.
  for (int stale : {3, 9}) {  // between listed values, or a deleted preset's index
    model->selectedIndex = stale;
    model->selectPrevious();
    EXPECT_EQ(model->selectedIndex, -1) << stale;
    model->selectedIndex = stale;
    model->selectNext();
    EXPECT_EQ(model->selectedIndex, 1) << stale;
  }

  const auto empty = makeModel({});
  empty->selectNext();
  empty->selectPrevious();
  EXPECT_EQ(empty->selectedIndex, 0);  // an empty list leaves the selection alone
}

TEST_F(DataModelTest, WithTheHistoryOpenArrowsMoveBothHighlights) {
  const auto model = makeModel();
  // Three identical entries: only their count matters, making 2 the last index keyHistorySelected
  // can reach.
  model->oldMessages = std::vector<oldMessagesStruct>(3, oldMessagesStruct{"t", {}, 1});
  model->openHistory = true;
  model->filterNonContextPrompts();  // 0, 3

  // Trace: the history highlight moves from 1 to 2 while the preset selection goes from -1 to 0.
  // The next press holds the history at 2 and moves the preset selection to 3.
  model->keyHistorySelected = 1;
  model->selectNext();
  EXPECT_EQ(model->keyHistorySelected, 2);
  EXPECT_EQ(model->selectedIndex, 0);
  model->selectNext();
  EXPECT_EQ(model->keyHistorySelected, 2);
  EXPECT_EQ(model->selectedIndex, 3);

  // At 0 the history highlight goes no lower, while the preset selection steps back from 3 to 0.
  model->keyHistorySelected = 0;
  model->selectPrevious();
  EXPECT_EQ(model->keyHistorySelected, 0);
  EXPECT_EQ(model->selectedIndex, 0);

  // With no presets listed only the history highlight moves.
  model->filteredData = std::vector<int>{};
  model->selectedIndex = 3;
  model->selectNext();
  EXPECT_EQ(model->keyHistorySelected, 1);
  EXPECT_EQ(model->selectedIndex, 3);

  // A closed history list keeps its highlight.
  model->openHistory = false;
  model->selectNext();
  EXPECT_EQ(model->keyHistorySelected, 1);
}

}  // namespace
}  // namespace core
