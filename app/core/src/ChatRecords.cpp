/*
 * Gives each chat record its JSON form and a hash. For each type, a table pairs key names with
 * members, and the generic encodeFields and decodeFields walk that table in key order, so each
 * JSONCodable method here is a one-line wrapper around it. Decoding adds one thing the tables
 * lack: messages without an id, and saved chats always, get a fresh UUID. The std::hash
 * specializations at the end hash messages and saved chats by their content.
 */
#include "core/ChatRecords.h"

#include "foundation/Hash.h"
#include "foundation/UUID.h"

namespace core {

// Each made message gets its own random id, so two messages with the same role and text are still
// told apart.
ChatMessage ChatMessage::make(std::string role, std::string content) {
  return {foundation::UUID().uuidString(), std::move(role), std::move(content)};
}

namespace {

// Each record's keys, in the order they are written and read. The names are the wire's and the
// history file's.
constexpr auto kChatMessageFields =
    std::tuple{jsonField("role", &ChatMessage::role), jsonField("content", &ChatMessage::content),
               jsonReadOnlyField("id", &ChatMessage::id)};
// The request body's keys, including the snake_case ones like top_p, are the chat completions wire
// names, so renaming a member never changes what is sent.
constexpr auto kChatBodyFields = std::tuple{
    jsonField("model", &ChatBody::model),
    jsonField("messages", &ChatBody::messages),
    jsonField("temperature", &ChatBody::temperature),
    jsonField("top_p", &ChatBody::top_p),
    jsonField("stream", &ChatBody::stream),
    jsonField("presence_penalty", &ChatBody::presence_penalty),
    jsonField("frequency_penalty", &ChatBody::frequency_penalty),
};
constexpr auto kChatUsageFields = std::tuple{
    jsonField("prompt_tokens", &ChatUsage::promptTokens),
    jsonField("completion_tokens", &ChatUsage::completionTokens),
    jsonField("total_tokens", &ChatUsage::totalTokens),
};
constexpr auto kMessageFields =
    std::tuple{jsonField("role", &Message::role), jsonField("content", &Message::content)};
constexpr auto kMessageDeltaFields = std::tuple{jsonField("role", &MessageDelta::role),
                                                jsonField("content", &MessageDelta::content)};
// A full reply's choice holds a whole message, while the streamed form below holds a delta; both
// carry finish_reason and index under the same keys.
constexpr auto kChatChoiceFields = std::tuple{
    jsonField("message", &ChatChoice::message),
    jsonField("finish_reason", &ChatChoice::finishReason),
    jsonField("index", &ChatChoice::index),
};
constexpr auto kChatChoiceDeltaFields = std::tuple{
    jsonField("delta", &ChatChoiceDelta::delta),
    jsonField("finish_reason", &ChatChoiceDelta::finishReason),
    jsonField("index", &ChatChoiceDelta::index),
};
constexpr auto kChatResponseFields = std::tuple{
    jsonField("id", &ChatResponse::id),           jsonField("object", &ChatResponse::object),
    jsonField("created", &ChatResponse::created), jsonField("model", &ChatResponse::model),
    jsonField("usage", &ChatResponse::usage),     jsonField("choices", &ChatResponse::choices),
};
constexpr auto kChatResponseDeltaFields = std::tuple{
    jsonField("id", &ChatResponseDelta::id),
    jsonField("object", &ChatResponseDelta::object),
    jsonField("created", &ChatResponseDelta::created),
    jsonField("model", &ChatResponseDelta::model),
    jsonField("usage", &ChatResponseDelta::usage),
    jsonField("choices", &ChatResponseDelta::choices),
};
// The saved chat's id is not among its keys, so it is never written to the history file and never
// read from it.
constexpr auto kSavedChatFields = std::tuple{
    jsonField("topic", &oldMessagesStruct::topic),
    jsonField("message", &oldMessagesStruct::message),
    jsonField("created", &oldMessagesStruct::created),
};

}  // namespace

Json JSONCodable<ChatMessage>::encode(const ChatMessage& value) {
  return encodeFields(value, kChatMessageFields);
}
ChatMessage JSONCodable<ChatMessage>::decode(const Json& json, const std::string& path) {
  auto message = decodeFields<ChatMessage>(json, path, kChatMessageFields);
  // Messages read from the file or the wire may lack an id; after this, every decoded message has
  // one, so code that finds a message by its id needs no empty case.
  if (!message.id) message.id = foundation::UUID().uuidString();
  return message;
}

Json JSONCodable<ChatBody>::encode(const ChatBody& value) {
  return encodeFields(value, kChatBodyFields);
}
ChatBody JSONCodable<ChatBody>::decode(const Json& json, const std::string& path) {
  return decodeFields<ChatBody>(json, path, kChatBodyFields);
}

Json JSONCodable<ChatUsage>::encode(const ChatUsage& value) {
  return encodeFields(value, kChatUsageFields);
}
ChatUsage JSONCodable<ChatUsage>::decode(const Json& json, const std::string& path) {
  return decodeFields<ChatUsage>(json, path, kChatUsageFields);
}

Json JSONCodable<Message>::encode(const Message& value) {
  return encodeFields(value, kMessageFields);
}
Message JSONCodable<Message>::decode(const Json& json, const std::string& path) {
  return decodeFields<Message>(json, path, kMessageFields);
}

Json JSONCodable<MessageDelta>::encode(const MessageDelta& value) {
  return encodeFields(value, kMessageDeltaFields);
}
MessageDelta JSONCodable<MessageDelta>::decode(const Json& json, const std::string& path) {
  return decodeFields<MessageDelta>(json, path, kMessageDeltaFields);
}

Json JSONCodable<ChatChoice>::encode(const ChatChoice& value) {
  return encodeFields(value, kChatChoiceFields);
}
ChatChoice JSONCodable<ChatChoice>::decode(const Json& json, const std::string& path) {
  return decodeFields<ChatChoice>(json, path, kChatChoiceFields);
}

Json JSONCodable<ChatChoiceDelta>::encode(const ChatChoiceDelta& value) {
  return encodeFields(value, kChatChoiceDeltaFields);
}
ChatChoiceDelta JSONCodable<ChatChoiceDelta>::decode(const Json& json, const std::string& path) {
  return decodeFields<ChatChoiceDelta>(json, path, kChatChoiceDeltaFields);
}

Json JSONCodable<ChatResponse>::encode(const ChatResponse& value) {
  return encodeFields(value, kChatResponseFields);
}
ChatResponse JSONCodable<ChatResponse>::decode(const Json& json, const std::string& path) {
  return decodeFields<ChatResponse>(json, path, kChatResponseFields);
}

Json JSONCodable<ChatResponseDelta>::encode(const ChatResponseDelta& value) {
  return encodeFields(value, kChatResponseDeltaFields);
}
ChatResponseDelta JSONCodable<ChatResponseDelta>::decode(const Json& json,
                                                         const std::string& path) {
  return decodeFields<ChatResponseDelta>(json, path, kChatResponseDeltaFields);
}

Json JSONCodable<oldMessagesStruct>::encode(const oldMessagesStruct& value) {
  return encodeFields(value, kSavedChatFields);
}
oldMessagesStruct JSONCodable<oldMessagesStruct>::decode(const Json& json,
                                                         const std::string& path) {
  auto chat = decodeFields<oldMessagesStruct>(json, path, kSavedChatFields);
  // Each decode overwrites the id, whatever the JSON held, so decoding the same bytes twice gives
  // two chats with different ids.
  chat.id = foundation::UUID().uuidString();
  return chat;
}

}  // namespace core

std::size_t std::hash<core::ChatMessage>::operator()(
    const core::ChatMessage& message) const noexcept {
  std::size_t seed = 0;
  // Mixing in the presence flag first makes a message with no id hash differently from one whose
  // id is an empty string.
  foundation::hashCombine(seed, std::size_t{message.id ? 1u : 0u});
  if (message.id) foundation::hashCombine(seed, *message.id);
  foundation::hashCombine(seed, message.role);
  foundation::hashCombine(seed, message.content);
  return seed;
}

// The chat's own id is not hashed, so a freshly decoded chat hashes the same however its id came
// out. Its messages are hashed with their ids, though, and the created time is hashed as a double.
std::size_t std::hash<core::oldMessagesStruct>::operator()(
    const core::oldMessagesStruct& chat) const noexcept {
  std::size_t seed = std::hash<std::string>()(chat.topic);
  // Messages are combined in sequence, so the same messages in another order give a different
  // hash.
  for (const auto& message : chat.message) foundation::hashCombine(seed, message);
  foundation::hashCombine(seed, chat.created);
  return seed;
}
