#pragma once

#include <string>
#include <string_view>

#include "core/SavedChatList.h"

namespace core {

// The history file's bytes, a JSON array of saved chats, read straight into compact chats: no
// tree of the whole document is built, so a long history never takes several times its size
// while it is read. Takes and refuses exactly what decoding the bytes as a list of
// oldMessagesStruct does, with the same error texts: throws DecodingError. The chats get no id.
SavedChatList decodeHistoryFile(std::string_view bytes);

// The history as the file holds it: the bytes encodeJSON(chats.toVector()) writes, put together
// from the chats' packed JSON without decoding them.
std::string encodeJSON(const SavedChatList& chats);

// How many of the chats, newest first, the history file holds: all of them while their file
// takes at most `limit` bytes; else as many as fit in `kept` bytes (so that the file does not
// reach its limit again with the next few chats), or the newest alone when it fits `limit`.
std::size_t chatsThatFit(const SavedChatList& chats, std::size_t limit, std::size_t kept);

}  // namespace core
