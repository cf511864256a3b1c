/*
 * Tests for turning import links into presets. The links are built here by percent-encoding preset
 * JSON into a single data query item and handed to handleOpenURLs together with a fresh DataModel
 * and a RecordingOpener. Results are checked through the model's prompts, the opener's record,
 * captured stdout and the returned PresetImportResult. The presets file is saved under the
 * fixture's scoped home, where the size test reads it back. Separate tests cover the scheme URL
 * and query parser and decodeImportedPreset on their own.
 */
#include <gtest/gtest.h>

#include "RecordingOpener.h"

#include <set>
#include <string>
#include <vector>

#include "core/DataModel.h"
#include "shell/PresetImport.h"
#include "shell/SchemeURL.h"
#include "testsupport/ScopedHome.h"

namespace shell {
namespace {

// Letters, digits, '-', '_', '.' and '~' are kept, and every other byte becomes %XX in upper-case
// hex. Each byte of a multi-byte character is escaped on its own. Example: '{' is 0x7B, so c >> 4
// is 7 and c & 15 is 11, giving "%7B".
std::string percentEncode(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return out;
}

// Counts non-overlapping matches, because each search resumes at the end of the previous hit. For
// example, "aaaa" holds "aa" twice, not three times.
std::size_t countOf(const std::string& text, std::string_view needle) {
  std::size_t count = 0;
  for (std::size_t at = 0; (at = text.find(needle, at)) != std::string::npos; at += needle.size())
    ++count;
  return count;
}

// Builds a link of our scheme that carries the whole JSON text as its only data item.
std::string importURL(std::string_view json) {
  return "quillcast://import?data=" + percentEncode(json);
}

class PresetImportTests : public ::testing::Test {
 protected:
  std::size_t presetCount() const { return model->prompts().size(); }

  // Declared before model, so the scoped home exists before the DataModel is made and is torn down
  // after it.
  testsupport::ScopedHome home;
  std::shared_ptr<core::DataModel> model = std::make_shared<core::DataModel>();
  RecordingOpener opener;
};

// The host keeps its case and items are split on '&'. An item with no '=' has no value, '+' is not
// turned into a space, and %XX escapes are decoded. A cut-short or non-hex escape fails the whole
// query, while an empty query gives no items. A URL without "//", with a space in its scheme or
// with no scheme is not parsed.
TEST(SchemeURLTests, KeepsCaseAndSplitsQueryItemsLikeFoundation) {
  const auto url = parseSchemeURL("quillcast://promptEditor/x?a=1&b&c=a+b&d=%7B%22x%22%7D#frag");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "quillcast");
  EXPECT_EQ(url->host, "promptEditor");
  EXPECT_EQ(url->path, "/x");
  const auto items = parseQueryItems(*url->query);
  ASSERT_TRUE(items);
  EXPECT_EQ(*items, (std::vector<QueryItem>{
                        {"a", "1"}, {"b", std::nullopt}, {"c", "a+b"}, {"d", "{\"x\"}"}}));
  EXPECT_FALSE(parseQueryItems("data=%7"));
  EXPECT_FALSE(parseQueryItems("data=%zz"));
  EXPECT_TRUE(parseQueryItems("")->empty());
  EXPECT_FALSE(parseSchemeURL("quillcast:promptEditor"));
  EXPECT_FALSE(parseSchemeURL("quill cast://x"));
  EXPECT_FALSE(parseSchemeURL("://x"));
}

// Two copies of the same link each become their own preset. Neither keeps the id from the JSON,
// the two ids differ, and each is 36 characters, as a UUID in text form is. The unknown "extra"
// field is ignored, the editor opens once for the whole batch, and the selection and hover indexes
// are reset to -1.
TEST_F(PresetImportTests, ImportsEachValidURLUnderANewIdInOneChangeAndOpensTheEditorOnce) {
  const std::string json =
      R"({"id":"fixed","emoji":"📝","name":"Summarise","prompt":"Sum up {selected text}","extra":1})";
  const std::size_t before = presetCount();
  int changes = 0;
  // Counts every will-change notice of the prompts while the batch runs. The watch is cancelled
  // before the count is checked, so later changes cannot add to it.
  auto watch = model->PromptM.get()->subscribeWillChange([&] { ++changes; });
  testing::internal::CaptureStdout();
  handleOpenURLs({importURL(json), importURL(json)}, *model, opener);
  watch.cancel();
  // One change saves the presets once and rebuilds what lists them once.
  EXPECT_EQ(changes, 1);
  // The marker line is printed once for each link of our scheme that is looked at.
  EXPECT_EQ(countOf(testing::internal::GetCapturedStdout(), "RUNNING URL SCHME\n"), 2u);
  ASSERT_EQ(presetCount(), before + 2);
  const auto& a = model->prompts()[before];
  const auto& b = model->prompts()[before + 1];
  EXPECT_EQ(a.name, "Summarise");
  EXPECT_FALSE(a.promptType);  // listed with the context presets
  ASSERT_TRUE(a.id && b.id);
  EXPECT_NE(*a.id, "fixed");
  EXPECT_NE(*a.id, *b.id);
  EXPECT_EQ(a.id->size(), 36u);
  EXPECT_EQ(opener.opened, std::vector<std::string>{"quillcast://promptEditor"});
  EXPECT_EQ(model->selectedIndex, -1);
  EXPECT_EQ(model->hoverIndex, -1);
}

// Of two data items, only the first is read. The second call passes the JSON unescaped, and the
// '+' in the name still comes through as '+' rather than a space.
TEST_F(PresetImportTests, OnlyTheFirstDataItemCountsAndPlusStaysPlus) {
  const std::size_t before = presetCount();
  handleOpenURLs(
      {"quillcast://x?data=" + percentEncode(R"({"emoji":"a","name":"a+b","prompt":"p"})") +
       "&data=" + percentEncode(R"({"emoji":"b","name":"second","prompt":"p"})")},
      *model, opener);
  ASSERT_EQ(presetCount(), before + 1);
  EXPECT_EQ(model->prompts().back().name, "a+b");
  handleOpenURLs({"quillcast://x?data="
                  R"({"emoji":"a","name":"a+b","prompt":"p"})"},
                 *model, opener);
  EXPECT_EQ(model->prompts().back().name, "a+b");
}

TEST_F(PresetImportTests, AURLOfOursWithoutAPresetEndsTheHandling) {
  const std::string valid = importURL(R"({"emoji":"✅","name":"ok","prompt":"p"})");
  const std::string second = importURL(R"({"emoji":"✅","name":"second","prompt":"p"})");
  // Besides malformed links and JSON, the list holds a name of 300 characters and a data item one
  // byte over kMaxImportDataBytes, and both are refused.
  const std::vector<std::string> bad = {
      "quillcast://promptEditor",                           // no query
      "quillcast:promptEditor",                             // not taken apart
      "quillcast://x?other=1",                              // no data item
      "quillcast://x?data",                                 // data without a value
      "quillcast://x?data=%zz",                             // malformed escape
      importURL("{not json"),                               // undecodable
      importURL(R"({"emoji":"a","prompt":"p"})"),           // name missing
      importURL(R"({"emoji":"a","name":1,"prompt":"p"})"),  // wrong type
      importURL(R"(["emoji"])"),                            // not an object
      importURL(R"({"emoji":"a","name":")" + std::string(300, 'n') + R"(","prompt":"p"})"),
      "quillcast://x?data=" + std::string(kMaxImportDataBytes + 1, 'a')};
  for (const auto& url : bad) {
    SCOPED_TRACE(url.substr(0, 60));
    const std::size_t before = presetCount();
    // Cleared each round, so the one expected opening is the one caused by the valid link.
    opener.opened.clear();
    testing::internal::CaptureStdout();
    // Links of other schemes are passed over; the links before the bad one are imported, the
    // ones after it are not looked at.
    handleOpenURLs({"https://example.org/?data=x", valid, url, second}, *model, opener);
    // There are two markers because the valid link and the bad one are both looked at; the https
    // link prints none.
    EXPECT_EQ(countOf(testing::internal::GetCapturedStdout(), "RUNNING URL SCHME\n"), 2u);
    ASSERT_EQ(presetCount(), before + 1);
    EXPECT_EQ(model->prompts().back().name, "ok");
    EXPECT_EQ(opener.opened.size(), 1u);
  }
  // A bad first link: nothing changes and no window opens.
  const std::size_t before = presetCount();
  opener.opened.clear();
  handleOpenURLs({"quillcast://x?other=1", valid}, *model, opener);
  EXPECT_EQ(presetCount(), before);
  EXPECT_TRUE(opener.opened.empty());
}

// An upper-case scheme does not match ours, so the link is passed over and nothing is imported.
TEST_F(PresetImportTests, SchemeIsComparedExactly) {
  const std::size_t before = presetCount();
  handleOpenURLs(
      {"QUILLCAST://x?data=" + percentEncode(R"({"emoji":"a","name":"n","prompt":"p"})")}, *model,
      opener);
  EXPECT_EQ(presetCount(), before);
}

// Imports each within every import limit grow the presets file; the one that would take it
// past what a start reads back is refused, and so is every one after it, whole. The file on disk
// is read back by the next start.
TEST_F(PresetImportTests, AnImportThatWouldMakeThePresetsTooLargeToReadBackIsRefused) {
  // Each prompt and system prompt stays 1024 bytes under the per-prompt cap, so every link
  // decodes. Each preset therefore adds about twice that size to the file, and batches of 32 grow
  // the file until the size check starts refusing.
  const std::string text(kMaxImportedPromptBytes - 1024, 'p');
  auto link = [&](int i) {
    return importURL(R"({"emoji":"x","name":"Preset )" + std::to_string(i) + R"(","prompt":")" +
                     text + R"(","systemPrompt":")" + text + "\"}");
  };
  PresetImportResult result;
  std::size_t imported = 0;
  // Stops after the first batch that has any refusal. Twenty batches (640 links) without one fail
  // the test.
  for (int batch = 0; result.refusedAsTooLarge == 0; ++batch) {
    ASSERT_LT(batch, 20) << "never refused";
    std::vector<std::string> links;
    for (int i = 0; i < 32; ++i) links.push_back(link(batch * 32 + i));
    result = handleOpenURLs(links, *model, opener);
    imported += result.imported;
    // In this batch, each link is either imported or refused for size, with no third outcome.
    EXPECT_EQ(result.imported + result.refusedAsTooLarge, links.size());
  }
  EXPECT_GT(imported, 200u);
  // Opened again, it is refused again.
  const std::size_t count = presetCount();
  // The refusal is not tied to a batch: a single link after the file is full is refused too, and
  // the count stays the same.
  result = handleOpenURLs({link(9999)}, *model, opener);
  EXPECT_EQ(result.imported, 0u);
  EXPECT_EQ(result.refusedAsTooLarge, 1u);
  EXPECT_EQ(presetCount(), count);

  // Waits for pending saves, so the size read below is that of the file as written.
  ASSERT_TRUE(model->documents().waitForWrites());
  const auto file = home.documents() / "Quillcast" / core::kPromptsFileName;
  EXPECT_LE(std::filesystem::file_size(file), core::kPromptsReadLimit);
  // The file ends within two import payloads of the read limit, which shows that imports went on
  // until close to that limit.
  EXPECT_GT(std::filesystem::file_size(file), core::kPromptsReadLimit - 2 * kMaxImportDataBytes);
  // Replacing the model makes a new DataModel that reads the saved file back. No unreadable files
  // and the same count show that the file still loads.
  model = std::make_shared<core::DataModel>();
  EXPECT_TRUE(model->documents().unreadableFiles().empty());
  EXPECT_EQ(presetCount(), count);

  // The alert names how many presets were refused and gives the read limit in MiB.
  const auto alert = presetsTooLargeAlert(3, core::kPromptsReadLimit);
  EXPECT_EQ(alert.messageText, "Quillcast did not import 3 presets");
  EXPECT_NE(alert.informativeText.find("more than 16 MiB"), std::string::npos)
      << alert.informativeText;
}

// A null systemPrompt decodes as absent, and a promptType that is not a string fails. A prompt one
// byte over kMaxImportedPromptBytes is refused.
TEST(DecodeImportedPresetTests, OptionalFieldsMayBeNullAndLongPromptsAreRefused) {
  const auto preset = decodeImportedPreset(
      R"({"emoji":"a","name":"n","prompt":"p","systemPrompt":null,"promptType":"nonContext"})");
  ASSERT_TRUE(preset);
  EXPECT_FALSE(preset->systemPrompt);
  EXPECT_EQ(preset->promptType, "nonContext");
  EXPECT_FALSE(decodeImportedPreset(R"({"emoji":"a","name":"n","prompt":"p","promptType":3})"));
  const std::string longPrompt(kMaxImportedPromptBytes + 1, 'p');
  EXPECT_FALSE(decodeImportedPreset(R"({"emoji":"a","name":"n","prompt":")" + longPrompt + "\"}"));
}

}  // namespace
}  // namespace shell
