/*
 * Turns taps on the panel's preset and history rows into model changes, and picks which preset
 * indices are listed. A single tap only moves the selection; a double tap sets it first and then
 * calls sendPrompt, so the send acts on the row just chosen.
 */
#include "panel/ListRows.h"

#include "core/UnicodeText.h"

namespace panel {

std::vector<int> listablePresets(const core::DataModel& model) {
  const auto count = static_cast<int>(model.prompts().size());
  std::vector<int> rows;
  // Indices outside the prompts are dropped: with 3 prompts, {0, 5, -1, 2} lists 0 and 2.
  for (int index : model.filteredData.get())
    if (index >= 0 && index < count) rows.push_back(index);
  return rows;
}

std::pair<std::string, std::string> splitFirstCharacter(std::string_view topic) {
  if (topic.empty()) return {};
  const auto clusters = core::unicode::graphemeClusters(topic);
  if (clusters.empty()) return {std::string(topic), ""};
  // The first grapheme cluster is split off, not the first byte, so a multi-byte emoji stays
  // whole.
  const std::size_t cut = clusters.front().size();
  return {std::string(topic.substr(0, cut)), std::string(topic.substr(cut))};
}

void tapTypedCommandRow(core::DataModel& model) {
  model.selectedIndex = kTypedCommandRow;
}

void doubleTapTypedCommandRow(core::DataModel& model) {
  model.selectedIndex = kTypedCommandRow;
  model.sendPrompt();
}

void tapPresetRow(core::DataModel& model, int index) {
  model.selectedIndex = index;
}

void doubleTapPresetRow(core::DataModel& model, int index) {
  model.command = "";
  model.selectedIndex = index;
  model.sendPrompt();
}

void tapHistoryRow(core::DataModel& model, int position) {
  model.keyHistorySelected = position;
}

void stepHistorySelection(core::DataModel& model, int step) {
  const int next = model.keyHistorySelected + step;
  // A step past either end leaves the selection where it was.
  if (next >= 0 && next < static_cast<int>(model.oldMessages->size()))
    model.keyHistorySelected = next;
}

void doubleTapHistoryRow(core::DataModel& model, int position) {
  model.keyHistorySelected = position;
  model.sendPrompt();
}

}  // namespace panel
