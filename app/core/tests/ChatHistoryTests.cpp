/*
 * Tests how chats are kept in the history and titled, against a loopback server that plays the
 * chat service. Each test sets the server's replies, builds a model through the fixture, and
 * drives it with streamChat, summarizeChat or saveHistory. It then waits for the asynchronous
 * result and checks the in-memory list and, where it matters, the history file. The cases cover
 * newest-first order, renaming in place, shortening what is sent for a title, following a reopened
 * chat after another save moved it, and the date title for any unusable or missing reply. They
 * also cover moving the oldest chats to an archive once the file would pass its read limit.
 */
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "ChatModelFixture.h"
#include "testsupport/FileBytes.h"
#include "testsupport/ProcessMemory.h"

namespace core {
namespace {

using testsupport::readFile;

using testing::ChatModelTest;
using testing::conversation;
using testing::deltaEvent;
using testing::jsonReply;
using testing::sentTurns;
using testing::turnsOf;
using Turns = std::vector<std::pair<std::string, std::string>>;
using testsupport::LoopbackServer;

using ChatHistoryTest = ChatModelTest;

// The smallest chat that counts as answered: a system message, a question and a non-empty answer.
const Turns kChat = {{"system", "s"}, {"user", "q"}, {"assistant", "a"}};
// The fallback title, anchored at both ends so that nothing may follow the minute.
const std::regex kDateTitle("^😀 Chat: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$");

TEST_F(ChatHistoryTest, AsksForATitleAndSavesTheChatNewestFirst) {
  // The stream sends no events, and the second argument is the text that comes back as the title.
  serve(events({}), "🧪 Test topic");
  makeModel();
  model->oldMessages = std::vector<oldMessagesStruct>{{"older", conversation(kChat), 5}};
  model->messages = conversation(kChat);
  model->summarizeChat();
  // Clearing the chat right after the call shows that the saved copy is taken when summarizeChat
  // is called, not when the title arrives.
  model->messages = std::vector<ChatMessage>{};  // the snapshot was taken already
  ASSERT_TRUE(waitFor([&] { return model->oldMessages->size() == 2; }));

  const auto& saved = model->oldMessages.get();
  EXPECT_EQ(saved[0].topic, "🧪 Test topic");
  EXPECT_EQ(turnsOf(saved[0].message()), kChat);
  EXPECT_EQ(saved[1].topic, "older");

  const auto requests = titleRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].headerCount("Authorization"), 0u);  // no key, no field
  const auto sent = sentTurns(requests[0].body);
  // The chat's three turns, plus the title prompt sent as a fourth, user turn.
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent.back().first, "user");
  EXPECT_EQ(sent.back().second,
            "In not more than 1 sentence, what have we been talking about? Answer in this "
            "specific pattern only: [emoji][topics name]  use only 1 emoji (Not two, not three) "
            "related to the topic at the front of the sentence, make topics name as short as "
            "possible but specific");
  // The byte length pins the prompt exactly, including its double space.
  EXPECT_EQ(sent.back().second.size(), 261u);
  EXPECT_EQ(nlohmann::json::parse(requests[0].body).at("model"), "gpt-3.5-turbo");

  // Files are written in the background, so the file is read only after the writes finish.
  ASSERT_TRUE(model->documents().waitForWrites());
  const auto file =
      nlohmann::json::parse(readFile(home.documents() / "Quillcast" / "QuillcastHistory.json"));
  ASSERT_EQ(file.size(), 2u);
  EXPECT_EQ(file[0].at("topic"), "🧪 Test topic");
  EXPECT_EQ(file[1].at("topic"), "older");
  // Message ids stay in memory and never reach the file.
  EXPECT_EQ(readFile(home.documents() / "Quillcast" / "QuillcastHistory.json").find("\"id\""),
            std::string::npos);

  // With a key the field goes along.
  model->userDefaults().set("openapikey", "sk-title");
  model->messages = conversation(kChat);
  model->summarizeChat();
  ASSERT_TRUE(waitFor([&] { return model->oldMessages->size() == 3; }));
  EXPECT_EQ(titleRequests().back().header("Authorization"), "Bearer sk-title");
}

TEST_F(ChatHistoryTest, AnAnsweredChatIsKeptAtOnceAndItsTitleRenamesItInPlace) {
  serve(events({deltaEvent("First answer"), "data: [DONE]\n\n"}), "🧪 Renamed");
  makeModel();
  model->streamChat("First question");
  ASSERT_TRUE(waitUntilIdle());
  // The answered stream alone saved the chat, before any title was asked for.
  ASSERT_EQ(model->oldMessages->size(), 1u);
  const double created = model->oldMessages->at(0).created;
  model->streamChat("Second question");
  ASSERT_TRUE(waitUntilIdle());
  ASSERT_EQ(model->oldMessages->size(), 1u);  // the next turn updates the same entry
  // Five messages: the system message, two questions and two answers.
  EXPECT_EQ(model->oldMessages->at(0).message().size(), 5u);
  model->summarizeChat();
  ASSERT_TRUE(waitFor([&] { return model->oldMessages->at(0).topic == "🧪 Renamed"; }));
  ASSERT_EQ(model->oldMessages->size(), 1u);
  // Renaming keeps the entry's creation time.
  EXPECT_EQ(model->oldMessages->at(0).created, created);
}

TEST_F(ChatHistoryTest, TheTitleRequestCarriesOnlyTheBeginningOfAHugeChat) {
  serve(events({}), "🧪 Huge");
  makeModel();
  // Multi-byte characters all the way, so that a cut inside one would show.
  std::string huge;
  while (huge.size() < 4 * 1024 * 1024) huge += "Grüße ";
  // "Grüße " is 8 bytes, so each turn is 4 MiB, and the chat is about 8 MiB in all.
  model->messages = conversation({{"system", "s"}, {"user", huge}, {"assistant", huge}});
  model->summarizeChat();
  ASSERT_TRUE(waitFor([&] { return model->oldMessages->size() == 1; }));
  EXPECT_EQ(model->oldMessages->at(0).message().back().content, huge);  // saved whole
  const auto requests = titleRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_LT(requests[0].body.size(), 16u * 1024);
  // sentTurns parses the body, so a cut inside ü or ß would leave invalid UTF-8 and fail here.
  const auto sent = sentTurns(requests[0].body);  // valid JSON: no character cut in two
  ASSERT_EQ(sent.size(), 4u);
  // What is sent is a true prefix of the turn and not a summary of it.
  EXPECT_TRUE(huge.starts_with(sent[1].second));
  EXPECT_GT(sent[1].second.size(), 1000u);
  EXPECT_EQ(sent.back().second.size(), 261u);  // the title prompt itself is whole
}

TEST_F(ChatHistoryTest, AReopenedChatIsReplacedEvenWhenAnotherSaveMovedIt) {
  serve(events({}), "📝 Reopened");
  makeModel();
  model->oldMessages = std::vector<oldMessagesStruct>{{"zero", conversation(kChat), 10},
                                                      {"one", conversation(kChat), 11}};
  model->openHistory = true;
  model->keyHistorySelected = 1;
  // With the history open, this loads the selected chat and records its index in chatWithHistory.
  model->sendPrompt();
  EXPECT_EQ(model->chatWithHistory, 1);
  model->messages.modify(
      [](std::vector<ChatMessage>& list) { list.push_back(ChatMessage::make("user", "more")); });
  model->summarizeChat();
  // Another chat lands at the front before the title comes back.
  model->saveHistory("newest", conversation(kChat), -1);
  ASSERT_TRUE(waitFor([&] { return model->oldMessages.get()[2].topic == "📝 Reopened"; }));
  const auto& saved = model->oldMessages.get();
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[0].topic, "newest");
  EXPECT_EQ(saved[1].topic, "zero");
  EXPECT_EQ(saved[1].message().size(), 3u);
  // The creation time identifies the reopened chat at its new index, now holding the added fourth
  // message.
  EXPECT_EQ(saved[2].created, 11);
  EXPECT_EQ(saved[2].message().size(), 4u);
}

TEST_F(ChatHistoryTest, SavesByPositionAndInsertsForAPositionOutsideTheList) {
  makeModel();
  model->oldMessages =
      std::vector<oldMessagesStruct>{{"zero", {}, 10}, {"one", {}, 11}, {"two", {}, 12}};
  // A position inside the list replaces that entry and keeps its creation time.
  model->saveHistory("two again", conversation(kChat), 2);
  EXPECT_EQ(model->oldMessages.get()[2].topic, "two again");
  EXPECT_EQ(model->oldMessages.get()[2].created, 12);
  EXPECT_EQ(turnsOf(model->oldMessages.get()[2].message()), kChat);

  // Positions past the end insert at the front, so the list grows from 3 to 5.
  for (const int outside : {3, 99}) {
    model->saveHistory("outside", conversation(kChat), outside);
    EXPECT_EQ(model->oldMessages.get()[0].topic, "outside");
  }
  EXPECT_EQ(model->oldMessages->size(), 5u);

  model->saveHistoryWithDateTitle(conversation(kChat), -1);
  EXPECT_TRUE(std::regex_match(model->oldMessages.get()[0].topic, kDateTitle));
}

TEST_F(ChatHistoryTest, EveryUnusableReplyKeepsTheChatUnderTheDateTitle) {
  struct Case {
    std::string name;
    LoopbackServer::Reply reply;
    std::string printedStart;  // empty: nothing printed
  };
  // An error status with a body, a 200 without choices, and a 200 with an empty body. Only the
  // first and last print the saving error.
  const std::vector<Case> cases = {
      {"error body", jsonReply(401, R"({"error":{"message":"bad key"}})"),
       "Unexpected saving error: "},
      {"no choices",
       jsonReply(200, R"({"id":"r","object":"o","created":1,"model":"m","usage":{},"choices":[]})"),
       ""},
      {"empty body", jsonReply(200, ""), "Unexpected saving error: "},
  };
  for (const auto& unusable : cases) {
    SCOPED_TRACE(unusable.name);
    // Each case gets its own reply and a fresh model.
    server.reply(testing::kChatPath, unusable.reply);
    makeModel();
    model->messages = conversation(kChat);
    ::testing::internal::CaptureStdout();
    model->summarizeChat();
    const bool saved = waitFor([&] { return !model->oldMessages->empty(); });
    const std::string printed = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(std::regex_match(model->oldMessages.get()[0].topic, kDateTitle))
        << model->oldMessages.get()[0].topic;
    EXPECT_EQ(turnsOf(model->oldMessages.get()[0].message()), kChat);
    if (unusable.printedStart.empty()) {
      EXPECT_EQ(printed.find("Unexpected"), std::string::npos) << printed;
    } else {
      EXPECT_NE(printed.find(unusable.printedStart), std::string::npos) << printed;
      EXPECT_NE(printed.find(".\n"), std::string::npos) << printed;
    }
    // Written, so that it is not written again after it is gone, for the next case to read.
    ASSERT_TRUE(model->documents().waitForWrites());
    // Removing the file makes the next model start with an empty history, which its wait for a
    // non-empty list depends on.
    std::filesystem::remove(home.documents() / "Quillcast" / "QuillcastHistory.json");
  }
}

TEST_F(ChatHistoryTest, AnInflatingTitleReplyIsCutOffAndTheChatKept) {
  // A small compressed body that inflates to 2 GiB, so reading it must stop early.
  server.gzippedZeros(testing::kChatPath, 2ull << 30);  // 2 GiB of zeros
  makeModel();
  model->messages = conversation(kChat);
  // The peak is reset so that it measures only this title request.
  testsupport::resetPeakResidentBytes();
  const std::size_t before = testsupport::residentBytes();
  ::testing::internal::CaptureStdout();
  model->summarizeChat();
  const bool saved = waitFor([&] { return !model->oldMessages->empty(); });
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(saved);
  // Both the peak and the current resident size stay within 64 MiB of the start, so the inflated
  // body is never held whole.
  EXPECT_LT(testsupport::peakResidentBytes(), before + (64u << 20));
  EXPECT_LT(testsupport::residentBytes(), before + (64u << 20));
  EXPECT_NE(printed.find("The response is too large.\n"), std::string::npos) << printed;
  EXPECT_TRUE(std::regex_match(model->oldMessages.get()[0].topic, kDateTitle));
  EXPECT_EQ(turnsOf(model->oldMessages.get()[0].message()), kChat);
}

TEST_F(ChatHistoryTest, OfflineTheChatIsStillSaved) {
  // Nothing listens on this port, so the connection is refused at once.
  makeModel(
      {.chatServiceBaseURL = "http://127.0.0.1:" + std::to_string(LoopbackServer::refusedPort())});
  model->messages = conversation(kChat);
  ::testing::internal::CaptureStdout();
  model->summarizeChat();
  const bool saved = waitFor([&] { return !model->oldMessages->empty(); });
  const std::string printed = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(saved);
  EXPECT_NE(printed.find("Could not connect to the server.\n"), std::string::npos) << printed;
  EXPECT_TRUE(std::regex_match(model->oldMessages.get()[0].topic, kDateTitle));
}

TEST_F(ChatHistoryTest, OfflineAReopenedChatKeepsItsTopic) {
  makeModel(
      {.chatServiceBaseURL = "http://127.0.0.1:" + std::to_string(LoopbackServer::refusedPort())});
  // Two reopened chats: one has a topic, and one has an empty topic.
  model->oldMessages = std::vector<oldMessagesStruct>{{"📝 Trip plans", conversation(kChat), 10},
                                                      {"", conversation(kChat), 11}};
  for (const int reopened : {0, 1}) {
    model->openHistory = true;
    model->keyHistorySelected = reopened;
    model->sendPrompt();
    ASSERT_EQ(model->chatWithHistory, reopened);
    model->messages.modify(
        [](std::vector<ChatMessage>& list) { list.push_back(ChatMessage::make("user", "more")); });
    ::testing::internal::CaptureStdout();
    model->summarizeChat();
    // The reopened entry is replaced where it stands, with its three turns plus "more".
    const bool saved = waitFor([&] {
      return model->oldMessages.get()[static_cast<std::size_t>(reopened)].message().size() == 4;
    });
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved);
  }
  const auto& saved = model->oldMessages.get();
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].topic, "📝 Trip plans");
  // A chat without a topic has nothing to keep and takes the date title.
  EXPECT_TRUE(std::regex_match(saved[1].topic, kDateTitle)) << saved[1].topic;
}

TEST_F(ChatHistoryTest, AConversationWithoutAnAnswerIsNotTitled) {
  serve(events({}));
  makeModel();
  // No messages, the system message alone, a question without an answer, and an empty answer.
  for (const Turns& turns : {Turns{}, Turns{{"system", "s"}}, Turns{{"system", "s"}, {"user", "q"}},
                             Turns{{"user", "q"}, {"assistant", ""}}}) {
    model->messages = conversation(turns);
    model->summarizeChat();
  }
  // Gives any stray request time to arrive before the test checks that none did.
  settle();
  EXPECT_TRUE(titleRequests().empty());
  EXPECT_TRUE(model->oldMessages->empty());
}

// The answers as they come from the service, each kept at once as the program keeps them: once
// the history would pass what the next start reads back, its oldest chats go to an archive
// beside it, in the same format, and the user is told once where. Nothing is dropped, and the
// next start reads the history.
TEST_F(ChatHistoryTest, AHistoryThatWouldPassItsReadLimitMovesItsOldestChatsToAnArchive) {
  // Sixteen answers of over 6000 bytes each pass 64 KiB, so some chats must move to the archive.
  constexpr std::size_t kLimit = 64 * 1024;
  server.replyWith(testing::kChatPath, [](const testsupport::RecordedRequest& request) {
    const auto turns = sentTurns(request.body);
    return events({deltaEvent("Answer to " + turns.back().second + ": " + std::string(6000, 'x')),
                   testing::kDoneEvent});
  });
  const DataModelEnvironment limited{.documentsLimits = {.history = kLimit}};
  makeModel(limited);
  const auto history = home.documents() / "Quillcast" / kHistoryFileName;
  std::vector<std::filesystem::path> told;
  model->documents().onArchived([&](const std::filesystem::path& file) { told.push_back(file); });
  std::vector<std::string> questions;
  for (int i = 0; i < 16; ++i) {
    // Each question is inserted at the front, so the list is newest first, like the history file.
    questions.insert(questions.begin(), "question " + std::to_string(i));
    model->streamChat(questions.front());
    ASSERT_TRUE(waitUntilIdle());
    ASSERT_EQ(model->error.get(), "");
    // Without this, the next question would continue the same chat and update its one entry.
    model->messages = std::vector<ChatMessage>{};  // a new chat for the next question
    ASSERT_TRUE(model->documents().waitForWrites());
    EXPECT_LE(std::filesystem::file_size(history), kLimit) << i;
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].parent_path(), history.parent_path());
  EXPECT_TRUE(told[0].filename().string().starts_with("QuillcastHistory.archived-")) << told[0];
  // Only the owner may read or write the archive.
  EXPECT_EQ(std::filesystem::status(told[0]).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string archive = readFile(told[0]);
  auto asked = [](const std::vector<oldMessagesStruct>& chats) {
    std::vector<std::string> list;
    // Index 1 is the question, after the system message.
    for (const auto& chat : chats) list.push_back(chat.message.at(1).content);
    return list;
  };
  std::vector<std::string> stored =
      asked(decodeJSON<std::vector<oldMessagesStruct>>(readFile(history)));
  const auto archived = asked(decodeJSON<std::vector<oldMessagesStruct>>(archive));
  EXPECT_FALSE(archived.empty());
  EXPECT_EQ(stored.size(), model->oldMessages->size());
  stored.insert(stored.end(), archived.begin(), archived.end());
  // The history followed by the archive gives all sixteen questions newest first, with none lost
  // or repeated.
  EXPECT_EQ(stored, questions);

  // The next start reads the history and leaves the archive as it is.
  const std::size_t kept = model->oldMessages->size();
  // Destroying the model makes the next one read the history from disk.
  model.reset();
  makeModel(limited);
  ASSERT_TRUE(model->finishLoadingHistory());
  EXPECT_TRUE(model->documents().unreadableFiles().empty());
  EXPECT_EQ(model->oldMessages->size(), kept);
  // Loading leaves the archive byte for byte as it was.
  EXPECT_EQ(readFile(told[0]), archive);
}

TEST(DateTitleTest, IsTheLocalDateAndMinute) {
  const char* old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // The same instant reads five and a half hours later in Kolkata, which moves it past midnight to
  // the next day.
  EXPECT_EQ(DataModel::dateTitle(1796682659), "😀 Chat: 2026-12-07 22:30");
  ::setenv("TZ", "Asia/Kolkata", 1);
  ::tzset();
  EXPECT_EQ(DataModel::dateTitle(1796682659), "😀 Chat: 2026-12-08 04:00");
  // The caller's zone is restored so that later tests in the process see it.
  if (saved) {
    ::setenv("TZ", saved->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
  // The prefix is 11 bytes: 4 for the emoji, and 7 for "Chat:" with a space on each side.
  EXPECT_EQ(std::string("😀 Chat: ").size(), 11u);
}

}  // namespace
}  // namespace core
