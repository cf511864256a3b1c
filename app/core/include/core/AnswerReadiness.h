#pragma once

#include <string_view>

namespace core {

class DataModel;

// What the answer in the panel is fit for. An answer that has stopped arriving may leave the
// panel as it is shown, whole or cut short (by the user, the service, the network or the
// answer's cap: the error line says so, the history marks it); an error placeholder, a turn
// that failed before any of its answer came, or an answer still arriving must never land in
// the user's document or on the clipboard.
enum class AnswerReadiness {
  none,       // nothing to give: no answer yet, the waiting placeholder, or a reopened chat
  streaming,  // still arriving
  failed,     // an error placeholder, or a turn that failed without any answer text
  ready,
};

AnswerReadiness answerReadiness(const DataModel& model);

// "Error 400", "Error 429": what a refused request leaves as its answer.
bool isStatusAnswerMarker(std::string_view text);

}  // namespace core
