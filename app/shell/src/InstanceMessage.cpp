/*
 * Encodes and decodes the message that one running instance sends to another. Entries are
 * NUL-terminated strings, and an extra NUL ends the message. An optional "open-panel" entry asks
 * for the floating panel, which requestFor requests exactly when no URLs were passed.
 * instanceMessageLength tells how much of a received buffer forms one whole message.
 */
#include "shell/InstanceMessage.h"

namespace shell {
namespace {

// Without "://", so that no URL a start passes on reads as it.
constexpr std::string_view kOpenPanelEntry = "open-panel";

}  // namespace

InstanceRequest requestFor(std::vector<std::string> urls) {
  const bool none = urls.empty();
  return {std::move(urls), none};
}

std::string encodeInstanceMessage(const InstanceRequest& request) {
  std::string message;
  if (request.openPanel) {
    message += kOpenPanelEntry;
    message.push_back('\0');
  }
  for (const auto& url : request.urls) {
    // An empty entry or one holding a NUL would end the message or split an entry early, so such
    // URLs are skipped.
    if (url.empty() || url.find('\0') != std::string::npos) continue;
    message += url;
    message.push_back('\0');
  }
  message.push_back('\0');  // the empty entry that ends it
  return message;
}

std::optional<std::size_t> instanceMessageLength(std::string_view received) {
  // A message with no entries is just the closing NUL, one byte. Otherwise the first "\0\0" pair
  // ends it: "a\0\0" finds the pair at 1, giving 3.
  if (received.starts_with('\0')) return 1;
  const auto end = received.find(std::string_view("\0\0", 2));
  if (end == std::string_view::npos) return std::nullopt;
  return end + 2;
}

InstanceRequest decodeInstanceMessage(std::string_view message) {
  InstanceRequest request;
  // An oversized message yields an empty request, with no panel and no URLs.
  if (message.size() > kMaxInstanceMessageBytes) return request;
  std::size_t start = 0;
  for (std::size_t end = message.find('\0'); end != std::string_view::npos;
       start = end + 1, end = message.find('\0', start)) {
    const auto entry = message.substr(start, end - start);
    if (entry == kOpenPanelEntry) {
      request.openPanel = true;
    } else if (entry.find("://") != std::string_view::npos) {
      request.urls.emplace_back(entry);
    }
  }
  return request;
}

}  // namespace shell
