/*
 * Decodes the saved chat history by streaming it through nlohmann's SAX interface, building each
 * chat as it goes, and encodes the history back. The reader also reports how many chats fit a byte
 * limit. HistoryReader keeps a stack of frames (chats array, chat, messages array, message,
 * skipped). Values under a chat or message set Field states for its required keys, and closing the
 * object checks them. Only the first mismatch is kept, with a path such as "[2].message[0].role",
 * and once there is one no further chat is added. Messages are re-encoded with role and content
 * only into a JSON text handed to SavedChat.
 */
#include "core/HistoryFile.h"

#include <optional>
#include <vector>

#include "core/JSONCoding.h"

namespace core {
namespace {

enum class Kind { null, boolean, number, string, array, object };

// What every place of the document must hold, and where a chat's parts are read into.
class HistoryReader {
 public:
  explicit HistoryReader(SavedChatList& chats) : chats_(chats) {}

  // The first thing that does not fit, as decoding the whole document would have found it.
  const std::optional<std::string>& mismatch() const { return mismatch_; }
  const std::optional<std::string>& syntaxError() const { return syntaxError_; }

  // The parser's events.
  bool null() { return scalar(Kind::null); }
  bool boolean(bool) { return scalar(Kind::boolean); }
  bool number_integer(Json::number_integer_t value) { return number(Json(value)); }
  bool number_unsigned(Json::number_unsigned_t value) { return number(Json(value)); }
  bool number_float(Json::number_float_t value, const Json::string_t&) {
    return number(Json(value));
  }
  bool string(Json::string_t& value) {
    text_ = &value;
    return scalar(Kind::string);
  }
  bool binary(Json::binary_t&) { return scalar(Kind::string); }  // never in JSON text
  bool start_object(std::size_t) { return open(Kind::object); }
  bool start_array(std::size_t) { return open(Kind::array); }
  bool key(Json::string_t& name);
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  // Returning false stops the parse, so sax_parse returns false and the stored text is thrown.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) {
    syntaxError_ = std::string("The given data was not valid JSON: ") + error.what();
    return false;
  }

 private:
  // `skipped` covers any container whose contents are not read, so open() and close() stay paired.
  enum class Frame { chats, chat, messages, message, skipped };
  enum class ChatKey { topic, message, created, other };
  enum class MessageKey { role, content, id, other };
  // A required field of the chat or message being read: not seen (or null), read, or the
  // reason it does not decode.
  struct Field {
    enum class State { missing, read, failed } state = State::missing;
    std::string failure;
    void fail(std::string why) {
      state = State::failed;
      failure = std::move(why);
    }
  };

  bool number(Json value) {
    number_ = std::move(value);
    return scalar(Kind::number);
  }
  bool scalar(Kind kind);
  bool open(Kind kind);
  bool close();
  void takeChatField(Kind kind);
  void takeMessageField(Kind kind);
  void finishMessage();
  void finishChat();
  // Keeps only the first reason, which is the one decodeHistoryFile throws.
  void fail(std::string why) {
    if (!mismatch_) mismatch_ = std::move(why);
  }

  std::string describe(Kind kind) const;
  std::string expected(std::string_view what, const std::string& path, Kind found) const;
  static std::string noValue(std::string_view key, const std::string& path);
  std::string chatPath() const { return "[" + std::to_string(chatIndex_) + "]"; }
  std::string messagePath() const {
    return chatPath() + ".message[" + std::to_string(messageIndex_) + "]";
  }

  SavedChatList& chats_;
  TextPacker packer_;
  std::vector<Frame> frames_;
  std::optional<std::string> mismatch_, syntaxError_;
  // The value being looked at.
  Json number_;
  // Points into the parser's string, valid only during the event, so it is copied out at once.
  const std::string* text_ = nullptr;
  // The chat being read.
  std::size_t chatIndex_ = 0;
  ChatKey chatKey_ = ChatKey::other;
  Field topic_, message_, created_;
  std::string topicText_;
  double createdValue_ = 0;
  std::string messagesJSON_;  // its "message" array, as the file's writer writes it
  // The message being read.
  std::size_t messageIndex_ = 0;
  MessageKey messageKey_ = MessageKey::other;
  Field role_, content_, id_;
  std::string roleText_, contentText_;
};

std::string HistoryReader::describe(Kind kind) const {
  switch (kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return "a Boolean";
    case Kind::number:
      // Example: the integer 3 gives "the number 3".
      return "the number " + number_.dump();
    case Kind::string:
      return "a string";
    case Kind::array:
      return "an array";
    case Kind::object:
      return "an object";
  }
  return "an unknown value";
}

std::string HistoryReader::expected(std::string_view what, const std::string& path,
                                    Kind found) const {
  // Example: "Expected a string at [0].topic but found the number 3".
  return "Expected " + std::string(what) + " at " + (path.empty() ? "the top level" : path) +
         " but found " + describe(found);
}

std::string HistoryReader::noValue(std::string_view key, const std::string& path) {
  return "No value for the key \"" + std::string(key) + "\" at " + path;
}

bool HistoryReader::key(Json::string_t& name) {
  // Keys are tracked only in chat and message objects; keys inside skipped containers leave the
  // current key unchanged.
  if (frames_.back() == Frame::chat) {
    chatKey_ = name == "topic"     ? ChatKey::topic
               : name == "message" ? ChatKey::message
               : name == "created" ? ChatKey::created
                                   : ChatKey::other;
  } else if (frames_.back() == Frame::message) {
    messageKey_ = name == "role"      ? MessageKey::role
                  : name == "content" ? MessageKey::content
                  : name == "id"      ? MessageKey::id
                                      : MessageKey::other;
  }
  return true;
}

bool HistoryReader::scalar(Kind kind) {
  if (frames_.empty()) {
    // A bare scalar document, such as 5, gives "Expected an array at the top level but found the
    // number 5".
    fail(expected("an array", "", kind));
    return true;
  }
  switch (frames_.back()) {
    case Frame::chats:
      fail(expected("an object", chatPath(), kind));
      // Advanced so the next element's path names its own index.
      ++chatIndex_;
      break;
    case Frame::chat:
      takeChatField(kind);
      break;
    case Frame::messages:
      // Only the first bad element of a messages array is recorded.
      if (message_.state != Field::State::failed)
        message_.fail(expected("an object", messagePath(), kind));
      ++messageIndex_;
      break;
    case Frame::message:
      takeMessageField(kind);
      break;
    case Frame::skipped:
      break;
  }
  return true;
}

void HistoryReader::takeChatField(Kind kind) {
  const auto take = [&](Field& field, const char* name, const char* wanted, Kind wantedKind) {
    if (kind == Kind::null) {
      // A null resets the field to missing, so it reads as absent. With a repeated key the last
      // value wins: "topic": 3 followed by "topic": "x" ends as read.
      field = {};
    } else if (kind != wantedKind) {
      field.fail(expected(wanted, chatPath() + "." + name, kind));
    } else {
      field = {Field::State::read, {}};
    }
  };
  switch (chatKey_) {
    case ChatKey::topic:
      take(topic_, "topic", "a string", Kind::string);
      if (topic_.state == Field::State::read) topicText_ = *text_;
      break;
    case ChatKey::message:
      take(message_, "message", "an array", Kind::array);
      break;
    case ChatKey::created:
      take(created_, "created", "a number", Kind::number);
      // get<double>() accepts integers as well as floats.
      if (created_.state == Field::State::read) createdValue_ = number_.get<double>();
      break;
    case ChatKey::other:
      break;
  }
}

void HistoryReader::takeMessageField(Kind kind) {
  const auto take = [&](Field& field, const char* name, std::string& text) {
    if (kind == Kind::null) {
      field = {};
    } else if (kind != Kind::string) {
      field.fail(expected("a string", messagePath() + "." + name, kind));
    } else {
      field = {Field::State::read, {}};
      text = *text_;
    }
  };
  switch (messageKey_) {
    case MessageKey::role:
      take(role_, "role", roleText_);
      break;
    case MessageKey::content:
      take(content_, "content", contentText_);
      break;
    case MessageKey::id:
      // Optional: absent, null or a string; never kept.
      if (kind == Kind::null || kind == Kind::string) {
        id_ = {};
      } else {
        id_.fail(expected("a string", messagePath() + ".id", kind));
      }
      break;
    case MessageKey::other:
      break;
  }
}

bool HistoryReader::open(Kind kind) {
  Frame frame = Frame::skipped;
  if (frames_.empty()) {
    if (kind == Kind::array) {
      // Every open pushes a frame, a skipped one included, so close() pops exactly one per object
      // or array.
      frame = Frame::chats;
    } else {
      fail(expected("an array", "", kind));
    }
  } else {
    switch (frames_.back()) {
      case Frame::chats:
        if (kind == Kind::object) {
          frame = Frame::chat;
          // Each chat starts with no required field seen.
          topic_ = message_ = created_ = {};
          chatKey_ = ChatKey::other;
        } else {
          fail(expected("an object", chatPath(), kind));
          ++chatIndex_;
        }
        break;
      case Frame::chat:
        // Any other container is judged as a field: "topic": [] fails topic, "message": {} fails
        // message, and one under an unknown key is ignored.
        if (chatKey_ == ChatKey::message && kind == Kind::array) {
          frame = Frame::messages;
          // Marked read on opening; a bad element fails it later.
          message_ = {Field::State::read, {}};
          messageIndex_ = 0;
          messagesJSON_ = "[";
        } else {
          takeChatField(kind);
        }
        break;
      case Frame::messages:
        if (kind == Kind::object) {
          frame = Frame::message;
          role_ = content_ = id_ = {};
          messageKey_ = MessageKey::other;
        } else {
          if (message_.state != Field::State::failed)
            message_.fail(expected("an object", messagePath(), kind));
          ++messageIndex_;
        }
        break;
      case Frame::message:
        takeMessageField(kind);
        break;
      case Frame::skipped:
        break;
    }
  }
  frames_.push_back(frame);
  return true;
}

bool HistoryReader::close() {
  // The parser pairs every close with an open, so the stack is not empty here.
  const Frame closed = frames_.back();
  frames_.pop_back();
  if (closed == Frame::message) {
    finishMessage();
  } else if (closed == Frame::messages) {
    messagesJSON_ += ']';
  } else if (closed == Frame::chat) {
    finishChat();
  }
  return true;
}

void HistoryReader::finishMessage() {
  // Checked only while the messages field is still good. Role is checked before content and
  // content before id, and the first problem becomes the message's failure.
  if (message_.state == Field::State::read) {
    std::optional<std::string> why;
    if (role_.state == Field::State::missing) why = noValue("role", messagePath());
    if (!why && role_.state == Field::State::failed) why = role_.failure;
    if (!why && content_.state == Field::State::missing) why = noValue("content", messagePath());
    if (!why && content_.state == Field::State::failed) why = content_.failure;
    if (!why && id_.state == Field::State::failed) why = id_.failure;
    if (why) {
      message_.fail(std::move(*why));
    } else if (!mismatch_) {
      // Every earlier element was appended, or the field would have failed, so a comma is due
      // exactly when the index is past 0.
      if (messageIndex_ > 0) messagesJSON_ += ',';
      messagesJSON_ += "{\"role\":";
      appendJSONString(messagesJSON_, roleText_);
      messagesJSON_ += ",\"content\":";
      appendJSONString(messagesJSON_, contentText_);
      messagesJSON_ += '}';
    }
  }
  // Advanced even for a failed message, keeping later paths right.
  ++messageIndex_;
}

void HistoryReader::finishChat() {
  // In the order the record's decoder reads its keys.
  if (topic_.state == Field::State::missing) fail(noValue("topic", chatPath()));
  if (topic_.state == Field::State::failed) fail(topic_.failure);
  if (message_.state == Field::State::missing) fail(noValue("message", chatPath()));
  if (message_.state == Field::State::failed) fail(message_.failure);
  if (created_.state == Field::State::missing) fail(noValue("created", chatPath()));
  if (created_.state == Field::State::failed) fail(created_.failure);
  // Once any mismatch exists no chat is added.
  if (!mismatch_) {
    chats_.push_back(
        SavedChat::fromEncodedMessages(topicText_, messagesJSON_, createdValue_, packer_));
  }
  ++chatIndex_;
}

}  // namespace

SavedChatList decodeHistoryFile(std::string_view bytes) {
  SavedChatList chats;
  HistoryReader reader(chats);
  // With strict parsing, anything after the top-level value is a syntax error.
  const bool parsed =
      Json::sax_parse(bytes.begin(), bytes.end(), &reader, Json::input_format_t::json, true);
  if (!parsed) {
    // A syntax error is reported before any mismatch found earlier in the text.
    throw DecodingError(reader.syntaxError().value_or("The given data was not valid JSON"));
  }
  // One bad chat rejects the whole file, even though earlier chats decoded.
  if (reader.mismatch()) throw DecodingError(*reader.mismatch());
  return chats;
}

std::string encodeJSON(const SavedChatList& chats) {
  std::size_t size = 2;
  // Only a capacity guess, 64 bytes per chat for keys and the date; the string grows past it if
  // needed.
  for (const auto& chat : chats) size += chat.topic.size() + chat.messagesSize() + 64;
  std::string bytes;
  bytes.reserve(size);
  bytes += '[';
  TextUnpacker unpacker;
  for (const auto& chat : chats) {
    // After the opening bracket, a size above 1 means a chat is already written.
    if (bytes.size() > 1) bytes += ',';
    chat.appendJSON(bytes, unpacker);
  }
  bytes += ']';
  return bytes;
}

std::size_t chatsThatFit(const SavedChatList& chats, std::size_t limit, std::size_t kept) {
  // At most six bytes of JSON for a byte of a topic, and the rest of a chat's keys and number
  // well within 64: a history far from its limit costs no encoding.
  std::size_t bound = 2;
  for (const auto& chat : chats) bound += chat.messagesSize() + 6 * chat.topic.size() + 64;
  if (bound <= limit) return chats.size();
  std::size_t total = 2;
  for (const auto& chat : chats) total += chat.encodedSize() + 1;
  // Each chat was counted with a comma, one too many overall. Example: sizes 10, 20 and 30 give 2
  // + 11 + 21 + 31 - 1 = 64, the length of "[a,b,c]".
  if (total - (chats.empty() ? 0 : 1) <= limit) return chats.size();
  std::size_t size = 2, fitting = 0;
  for (const auto& chat : chats) {
    const std::size_t more = chat.encodedSize() + (fitting > 0 ? 1 : 0);
    // Counts from the front of the list. The first chat is held to `limit`, later ones to `kept`.
    // Example: limit 100, kept 50, sizes 40 then 20: 42 fits, but 42 + 21 = 63 exceeds 50, giving
    // 1. A first chat over `limit` gives 0.
    if (size + more > (fitting == 0 ? limit : kept)) break;
    size += more;
    ++fitting;
  }
  return fitting;
}

}  // namespace core
