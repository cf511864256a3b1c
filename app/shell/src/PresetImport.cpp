/*
 * Turns links in the app's own scheme into presets. The "data" query value of each link is decoded
 * as JSON into a PromptData and checked against size caps. It then gets a fresh id and is charged
 * against the presets file budget. All accepted presets are appended in one model change, after
 * which the prompt list is refreshed and the prompt editor window opened. The caller gets the
 * imported and refused counts, and presetsTooLargeAlert words the refusal.
 */
#include "shell/PresetImport.h"

#include <iterator>

#include "core/JSONCoding.h"
#include "foundation/DebugLog.h"
#include "foundation/UUID.h"
#include "shell/AppWindow.h"
#include "shell/SchemeURL.h"

namespace shell {
namespace {

// True only when every field is within its cap: emoji, name, id, promptType and programType use
// kMaxImportedShortFieldBytes, prompt and systemPrompt use kMaxImportedPromptBytes, and absent
// optional fields pass.
bool fitsLimits(const core::PromptData& preset) {
  const auto shortField = [](const std::optional<std::string>& field) {
    return !field || field->size() <= kMaxImportedShortFieldBytes;
  };
  return preset.emoji.size() <= kMaxImportedShortFieldBytes &&
         preset.name.size() <= kMaxImportedShortFieldBytes &&
         preset.prompt.size() <= kMaxImportedPromptBytes &&
         (!preset.systemPrompt || preset.systemPrompt->size() <= kMaxImportedPromptBytes) &&
         shortField(preset.id) && shortField(preset.promptType) && shortField(preset.programType);
}

// The "data" value of a URL of ours, when it has one.
std::optional<std::string> importData(const SchemeURL& url) {
  if (!url.query) return std::nullopt;
  const auto items = parseQueryItems(*url.query);
  // A query that does not parse, or parses to no items, carries no data.
  if (!items || items->empty()) return std::nullopt;
  // The first item named "data" is taken; any later one of that name is ignored.
  for (const auto& item : *items) {
    if (item.name == "data") return item.value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<core::PromptData> decodeImportedPreset(std::string_view json) {
  // Oversized input is refused before any decoding work is done.
  if (json.size() > kMaxImportDataBytes) return std::nullopt;
  try {
    auto preset = core::decodeJSON<core::PromptData>(json);
    if (!fitsLimits(preset)) return std::nullopt;
    return preset;
  } catch (const core::DecodingError&) {
    return std::nullopt;
  }
}

PresetImportResult handleOpenURLs(const std::vector<std::string>& urls, core::DataModel& model,
                                  URLOpener& opener) {
  std::vector<core::PromptData> imported;
  PresetImportResult result;
  // Taken once before the loop, so each preset it accepts narrows what the later ones may use.
  auto budget = model.PromptM.get()->fileBudget();
  for (const auto& text : urls) {
    const auto url = parseSchemeURL(text);
    // A parsed link of another scheme is skipped. Text that does not parse still counts as ours
    // when it starts with the scheme and a colon, and then stops the loop below.
    if (url && url->scheme != kURLScheme) continue;
    if (!url && text.rfind(std::string(kURLScheme) + ":", 0) != 0) continue;
    foundation::debugLog("RUNNING URL SCHME");
    // A link of ours that carries no preset ends the handling: later links are not looked at.
    if (!url) break;
    const auto data = importData(*url);
    if (!data) break;
    auto preset = decodeImportedPreset(*data);
    if (!preset) break;
    // Whatever id the link carried is replaced, so opening the same link twice gives two distinct
    // presets.
    preset->id = foundation::UUID().uuidString();
    // The next start would set the whole presets file aside.
    if (result.refusedAsTooLarge > 0 || !budget.add(*preset)) {
      ++result.refusedAsTooLarge;
      continue;
    }
    imported.push_back(std::move(*preset));
  }
  result.imported = imported.size();
  // Nothing accepted: no model change, no refresh and no window.
  if (imported.empty()) return result;
  // One change for the whole list: every change saves the presets and rebuilds what shows them.
  model.PromptM.get()->prompts.modify([&](auto& prompts) {
    prompts.insert(prompts.end(), std::make_move_iterator(imported.begin()),
                   std::make_move_iterator(imported.end()));
  });
  model.refreshPromptList();
  openWindow(AppWindow::promptEditor, opener);
  return result;
}

// The limit is given in bytes and shown in whole MiB, rounded down: a limit of 5,500,000 bytes
// reads as 5.
appkit::Alert presetsTooLargeAlert(std::size_t refused, std::size_t limit) {
  appkit::Alert alert;
  alert.messageText = refused == 1
                          ? "Quillcast did not import the preset"
                          : "Quillcast did not import " + std::to_string(refused) + " presets";
  alert.informativeText =
      std::string(refused == 1 ? "With it" : "With them") + ", your presets would take more than " +
      std::to_string(limit / (1024 * 1024)) +
      " MiB, more than Quillcast reads when it starts. Delete presets you no longer need in the "
      "Prompt Editor, then open the link again.";
  return alert;
}

}  // namespace shell
