/*
 * Decides, from the model's state, which content the conversation area shows, what to announce
 * once a request ends and on which side a message row stands; the model overload of
 * chooseConversationContent only gathers the flags for the flag overload.
 */
#include "panel/ConversationContent.h"

namespace panel {

// The checks run in priority order: with openHistory and isLoading both true, history wins; a
// fill-in form beats everything.
ConversationContent chooseConversationContent(const ConversationInputs& in) {
  if (in.nonContextPrompt) return ConversationContent::fillInForm;
  if (in.openHistory) return ConversationContent::history;
  if (in.hasResponse || in.isLoading) return ConversationContent::messages;
  if (in.isContext && in.commandEmpty) return ConversationContent::presetsOnly;
  return ConversationContent::hintAndPresets;
}

ConversationContent chooseConversationContent(const core::DataModel& model) {
  return chooseConversationContent({model.nonContextPrompt, model.openHistory,
                                    !model.responseValue->empty(), model.isLoading, model.isContext,
                                    model.command->empty()});
}

// A set error is returned even when requestEnded is false; completion is announced only for an
// uncancelled ended request whose last message is a non-empty assistant answer.
std::optional<std::string> requestAnnouncement(const core::DataModel& model, bool requestEnded) {
  if (model.isLoading) return std::nullopt;
  if (!model.error->empty()) return model.error.get();
  const auto& messages = model.messages.get();
  if (!requestEnded || model.isCancelRequest || messages.empty() ||
      messages.back().role != "assistant" || messages.back().content.empty())
    return std::nullopt;
  return std::string(kAnswerCompleteAnnouncement);
}

// Any role other than these three gets an empty row.
MessageRowKind messageRowKind(std::string_view role) {
  if (role == "assistant") return MessageRowKind::left;
  if (role == "user") return MessageRowKind::right;
  if (role == "system") return MessageRowKind::centre;
  return MessageRowKind::empty;
}

}  // namespace panel
