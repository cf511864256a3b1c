/*
 * Provides UTF-8 helpers for uppercasing, NFC normalization, case-insensitive search and splitting
 * text into grapheme clusters. Pure ASCII input is handled by hand and never reaches ICU. Other
 * text is converted to an ICU UnicodeString and back, or is walked in place by a break iterator.
 * The case-insensitive key is the only helper that builds on the others: it uppercases first and
 * then composes.
 */
#include "core/UnicodeText.h"

#include <algorithm>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

namespace core::unicode {
namespace {

icu::UnicodeString fromUTF8(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// ASCII text needs no ICU, whose code and data take about a megabyte once touched: the preset
// list is filtered and the default fill-in prompt split at start.
bool isASCII(std::string_view utf8) {
  // A byte with its top bit set belongs to a multi-byte sequence, so one such byte sends the text
  // to ICU.
  return std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; });
}

}  // namespace

std::string uppercased(std::string_view utf8) {
  if (isASCII(utf8)) {
    std::string upper(utf8);
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
  }
  icu::UnicodeString text = fromUTF8(utf8);
  // The root locale keeps the result from following the user's language rules, so the same text
  // always gives the same key.
  text.toUpper(icu::Locale::getRoot());
  return toUTF8(text);
}

std::string normalizedNFC(std::string_view utf8) {
  if (isASCII(utf8)) return std::string(utf8);
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // If ICU cannot give the normalizer, or normalizing fails, the text comes back unchanged instead
  // of empty.
  if (U_FAILURE(status)) return std::string(utf8);
  const icu::UnicodeString composed = nfc->normalize(fromUTF8(utf8), status);
  if (U_FAILURE(status)) return std::string(utf8);
  return toUTF8(composed);
}

std::string caseInsensitiveKey(std::string_view utf8) {
  // Composing last means that é written as one code point and é written as e plus a combining
  // accent give the same key.
  return normalizedNFC(uppercased(utf8));
}

bool containsIgnoringCase(std::string_view text, std::string_view part) {
  // An empty part always matches, because find of an empty string returns 0.
  return caseInsensitiveKey(text).find(caseInsensitiveKey(part)) != std::string::npos;
}

std::vector<std::string_view> graphemeClusters(std::string_view utf8) {
  std::vector<std::string_view> clusters;
  if (utf8.empty()) return clusters;
  // In ASCII every character is a cluster of its own but CR LF.
  if (isASCII(utf8)) {
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      // At the last byte, compare sees only one character, so a lone trailing CR stays a cluster
      // of one. For example, "a\r\nb" gives "a", "\r\n" and "b".
      const std::size_t length = utf8.compare(i, 2, "\r\n") == 0 ? 2 : 1;
      clusters.push_back(utf8.substr(i, length));
      i += length - 1;
    }
    return clusters;
  }
  UErrorCode status = U_ZERO_ERROR;
  // A UTF-8 UText makes the break positions byte offsets into the input.
  UText* text =
      utext_openUTF8(nullptr, utf8.data(), static_cast<std::int64_t>(utf8.size()), &status);
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !breaks) {
    utext_close(text);
    for (std::size_t i = 0; i < utf8.size(); ++i) clusters.push_back(utf8.substr(i, 1));
    return clusters;
  }
  breaks->setText(text, status);
  // The first boundary is 0, and each boundary after it closes one cluster, until DONE.
  std::int32_t start = breaks->first();
  for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE;
       start = end, end = breaks->next()) {
    clusters.push_back(
        utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  }
  // The iterator still refers to the UText, so it is destroyed before that text is closed.
  breaks.reset();
  utext_close(text);
  return clusters;
}

}  // namespace core::unicode
