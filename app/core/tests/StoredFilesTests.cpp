// Files as an earlier build wrote them (tests/files): each reads back and writes out byte for
// byte the same, so that a change of how records are coded cannot change a user's files or what
// goes to the service.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ChatRecords.h"
#include "core/HistoryFile.h"
#include "core/PromptData.h"

namespace core {
namespace {

std::string stored(const std::string& name) {
  std::ifstream in(std::string(QUILL_CORE_TEST_FILES) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

template <class T>
void expectSameBytes(const std::string& name) {
  const std::string bytes = stored(name);
  ASSERT_FALSE(bytes.empty()) << name;
  EXPECT_EQ(encodeJSON(decodeJSON<T>(bytes)), bytes) << name;
}

TEST(StoredFiles, ReadBackAndWriteOutTheSameBytes) {
  expectSameBytes<std::vector<PromptData>>("presets.json");
  expectSameBytes<std::vector<oldMessagesStruct>>("history.json");
  expectSameBytes<ChatBody>("chat-body.json");
  expectSameBytes<ChatBody>("chat-body-bare.json");
  expectSameBytes<ChatResponse>("chat-response.json");
  expectSameBytes<ChatResponseDelta>("chat-response-delta.json");
  expectSameBytes<ChatResponseDelta>("chat-response-delta-empty.json");
}

TEST(StoredFiles, TheHistoryReadAsAStreamWritesOutTheSameBytes) {
  const std::string bytes = stored("history.json");
  EXPECT_EQ(encodeJSON(decodeHistoryFile(bytes)), bytes);
}

}  // namespace
}  // namespace core
