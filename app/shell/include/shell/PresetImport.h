#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appkit/Alert.h"
#include "core/DataModel.h"
#include "core/PromptData.h"
#include "shell/URLOpener.h"

namespace shell {

// Imported presets come from any web page: their size is bounded.
inline constexpr std::size_t kMaxImportDataBytes = 64 * 1024;
inline constexpr std::size_t kMaxImportedShortFieldBytes = 256;    // emoji, name, kinds, id
inline constexpr std::size_t kMaxImportedPromptBytes = 32 * 1024;  // prompt, system prompt

// One preset as a "data" query item carries it: a JSON object with the strings "emoji",
// "name" and "prompt" and the optional strings "id", "systemPrompt", "promptType" and
// "programType". Absent when it does not decode or a field is too long.
std::optional<core::PromptData> decodeImportedPreset(std::string_view json);

// What became of the presets of a list of URLs.
struct PresetImportResult {
  std::size_t imported = 0;
  // Left out because the presets file would have grown past what is read back at start.
  std::size_t refusedAsTooLarge = 0;
};

// Imports the preset of every "quillcast" URL that carries one in its first "data" item, each
// under a new id, in one change of the list, and then opens the prompt editor once. URLs of
// other schemes are skipped; the first one of ours without a preset that decodes ends the
// handling, and the presets of the URLs before it are still imported. So does the first preset
// that would make the presets file larger than it may be: it and those after it are refused.
PresetImportResult handleOpenURLs(const std::vector<std::string>& urls, core::DataModel& model,
                                  URLOpener& opener);

// Says that `refused` presets were not imported, and why.
appkit::Alert presetsTooLargeAlert(std::size_t refused, std::size_t limit);

}  // namespace shell
