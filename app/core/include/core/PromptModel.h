#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Bundle.h"
#include "core/DocumentsFiles.h"
#include "core/PromptData.h"
#include "foundation/ObservableObject.h"

namespace core {

// The name of the shipped default presets.
inline constexpr const char* kBundledPromptsName = "prompt.json";

// The preset store. Starts with the user's presets file when it reads (even an empty list),
// else with the shipped defaults; every later change prints "Saved to JSON" and rewrites the
// presets file. Main thread only.
class PromptModel : public foundation::ObservableObject {
 private:
  std::shared_ptr<DocumentsFolder> documents_;  // before `prompts`, which it fills

 public:
  // Stops the program when the bundle has no decodable "prompt.json". Reads and writes the
  // presets file through `documents`.
  explicit PromptModel(const Bundle& bundle = Bundle::main(),
                       std::shared_ptr<DocumentsFolder> documents = nullptr);

  std::vector<std::uint8_t> PromptSetting;       // NOLINT: kept empty
  std::vector<std::uint8_t> ReplyPromptSetting;  // NOLINT: kept empty
  foundation::Published<std::vector<PromptData>> prompts;

  // The shipped defaults, decoded.
  static std::vector<PromptData> bundledPrompts(const Bundle& bundle = Bundle::main());

  // What may still be added to the presets so that their file is read back at start.
  class FileBudget;
  FileBudget fileBudget() const;

 private:
  static std::vector<PromptData> initialPrompts(const Bundle& bundle, DocumentsFolder& documents);
  static void save(const std::vector<PromptData>& prompts, DocumentsFolder& documents);

  foundation::Cancellable saving_;
};

// The presets file's size as presets are added, to tell whether one more still lets it be read
// back at start. Counts with a bound while far from the limit; near it, encodes the list once
// and then each preset added.
class PromptModel::FileBudget {
 public:
  FileBudget(const std::vector<PromptData>& presets, std::size_t limit);
  // Counts `preset` in when the file still fits with it; false, counting nothing, otherwise.
  bool add(const PromptData& preset);

 private:
  const std::vector<PromptData>& presets_;
  std::vector<PromptData> added_;  // while counted by the bound
  std::size_t limit_;
  std::size_t size_ = 0;
  bool exact_ = false;
};

}  // namespace core
