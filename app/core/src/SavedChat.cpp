/*
 * Keeps a saved chat's messages as packed JSON text rather than as a vector. setMessage encodes
 * them with appendMessagesJSON and packs the result, message() unpacks and decodes them again, and
 * fromEncodedMessages adopts text that is already encoded without decoding it. appendJSON writes
 * the chat as an object of topic, message and created, copying the message text in unpacked, and
 * encodedSize predicts that object's length without unpacking. Comparisons use the packed text, so
 * they never decode messages.
 */
#include "core/SavedChat.h"

namespace core {

// Writes only role then content for each message. hasMessages compares stored text byte for byte,
// so every encoding must go through this one form.
void appendMessagesJSON(std::string& out, const std::vector<ChatMessage>& messages) {
  out += '[';
  for (std::size_t i = 0; i < messages.size(); ++i) {
    if (i > 0) out += ',';
    out += "{\"role\":";
    appendJSONString(out, messages[i].role);
    out += ",\"content\":";
    appendJSONString(out, messages[i].content);
    out += '}';
  }
  out += ']';
}

namespace {

std::string messagesJSON(const std::vector<ChatMessage>& messages) {
  std::string json;
  std::size_t size = 2;
  // This only reserves room. The 40 per message covers the keys, quotes and braces with some left
  // over for escapes: role "user" with 10 bytes of content reserves 54, plus 2 for the brackets.
  for (const auto& message : messages) size += message.role.size() + message.content.size() + 40;
  json.reserve(size);
  appendMessagesJSON(json, messages);
  return json;
}

}  // namespace

SavedChat::SavedChat(const oldMessagesStruct& chat)
    : SavedChat(chat.topic, chat.message, chat.created, chat.id) {}

SavedChat::SavedChat(std::string topic, const std::vector<ChatMessage>& message, double created,
                     std::optional<std::string> id)
    : topic(std::move(topic)), created(created), id(std::move(id)) {
  setMessage(message);
}

SavedChat SavedChat::fromEncodedMessages(std::string topic, std::string_view messagesJSON,
                                         double created, TextPacker& packer) {
  SavedChat chat;
  chat.topic = std::move(topic);
  chat.created = created;
  // The text is stored as given, and only message() parses it.
  chat.messages_ = PackedText(messagesJSON, packer);
  return chat;
}

std::vector<ChatMessage> SavedChat::message() const {
  return decodeJSON<std::vector<ChatMessage>>(messages_.unpacked());
}

void SavedChat::setMessage(const std::vector<ChatMessage>& message) {
  messages_ = PackedText(messagesJSON(message));
}

bool SavedChat::hasMessages(const std::vector<ChatMessage>& message) const {
  const std::string json = messagesJSON(message);
  // Comparing lengths first avoids unpacking when the two cannot match.
  return json.size() == messages_.size() && json == messages_.unpacked();
}

oldMessagesStruct SavedChat::record() const {
  return {topic, message(), created, id};
}

void SavedChat::appendJSON(std::string& out, TextUnpacker& unpacker) const {
  out += "{\"topic\":";
  appendJSONString(out, topic);
  out += ",\"message\":";
  // The id is not written, only topic, message and created.
  messages_.appendUnpacked(out, unpacker);
  out += ",\"created\":";
  appendJSONNumber(out, created);
  out += '}';
}

std::size_t SavedChat::encodedSize() const {
  // The literal is every key and punctuation mark that appendJSON writes around the three values.
  std::string parts = "{\"topic\":,\"message\":,\"created\":}";
  appendJSONString(parts, topic);
  try {
    appendJSONNumber(parts, created);
  } catch (const EncodingError&) {
    // Not written at all: the file's encoder throws the same.
  }
  // messages_.size() is the unpacked length, which is what appendUnpacked copies into the object.
  return parts.size() + messages_.size();
}

bool SavedChat::operator==(const SavedChat& other) const {
  // The id is left out, as appendJSON also leaves it out.
  return topic == other.topic && created == other.created && messages_ == other.messages_;
}

}  // namespace core
