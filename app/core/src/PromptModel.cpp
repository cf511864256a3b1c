#include "core/PromptModel.h"

#include <string>

#include "core/Console.h"
#include "core/DocumentsFiles.h"

namespace core {

PromptModel::PromptModel(const Bundle& bundle, std::shared_ptr<DocumentsFolder> documents)
    : documents_(documents ? std::move(documents) : std::make_shared<DocumentsFolder>()),
      prompts(this, initialPrompts(bundle, *documents_)),
      // The first to hear of every change: the file is written before anyone reacts to it.
      saving_(prompts.subscribe([documents = documents_](const std::vector<PromptData>& list) {
        save(list, *documents);
      })) {}

std::vector<PromptData> PromptModel::bundledPrompts(const Bundle& bundle) {
  const std::string bytes = loadBundleJSON(kBundledPromptsName, bundle);
  try {
    return decodeJSON<std::vector<PromptData>>(bytes);
  } catch (const DecodingError& error) {
    fatalError(std::string("Couldn't parse ") + kBundledPromptsName + " from main bundle:\n" +
               error.what());
  }
}

std::vector<PromptData> PromptModel::initialPrompts(const Bundle& bundle,
                                                    DocumentsFolder& documents) {
  // The shipped defaults must be sound even when the user's file makes them unnecessary.
  std::vector<PromptData> defaults = bundledPrompts(bundle);
  if (auto stored = documents.readJSONFromDocuments<PromptData>(kPromptsFileName))
    return std::move(*stored);
  return defaults;
}

namespace {

// At most six bytes of JSON for a byte of text, and the keys and commas well within 128.
std::size_t boundOfEncoded(const PromptData& preset) {
  const auto size = [](const std::optional<std::string>& field) {
    return field ? field->size() : 0;
  };
  return 128 +
         6 * (preset.emoji.size() + preset.name.size() + preset.prompt.size() + size(preset.id) +
              size(preset.systemPrompt) + size(preset.promptType) + size(preset.programType));
}

// Its part of the file: the preset and the comma or bracket after it.
std::size_t encodedPart(const PromptData& preset) {
  return encodeJSON(preset).size() + 1;
}

}  // namespace

PromptModel::FileBudget PromptModel::fileBudget() const {
  return FileBudget(prompts.get(), documents_->readLimit(kPromptsFileName));
}

PromptModel::FileBudget::FileBudget(const std::vector<PromptData>& presets, std::size_t limit)
    : presets_(presets), limit_(limit), size_(2) {
  for (const auto& preset : presets_) size_ += boundOfEncoded(preset);
}

bool PromptModel::FileBudget::add(const PromptData& preset) {
  if (!exact_ && size_ + boundOfEncoded(preset) > limit_) {
    // Near the limit: as the file's encoder writes it, the presets joined by commas in brackets.
    exact_ = true;
    size_ = 1;
    for (const auto& earlier : presets_) size_ += encodedPart(earlier);
    for (const auto& earlier : added_) size_ += encodedPart(earlier);
    added_.clear();
  }
  const std::size_t more = exact_ ? encodedPart(preset) : boundOfEncoded(preset);
  if (size_ + more > limit_) return false;
  size_ += more;
  if (!exact_) added_.push_back(preset);
  return true;
}

void PromptModel::save(const std::vector<PromptData>& prompts, DocumentsFolder& documents) {
  printLine("Saved to JSON");
  documents.saveJSONToDocuments(prompts, kPromptsFileName);
}

}  // namespace core
