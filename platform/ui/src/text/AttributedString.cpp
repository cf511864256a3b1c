/*
 * Keeps UTF-8 text with an ordered list of runs, each giving one attribute container to a byte
 * range [begin, end) of the text. Range edits move both ends back to the start of a character,
 * split runs so the range is covered by whole runs, change those runs, then merge neighbours whose
 * attributes became equal. Appends widen the last run when the attributes match, and otherwise add
 * a run starting where the text ended. Lookups binary-search the runs by their end, so they depend
 * on the runs staying sorted and following one another.
 */
#include "ui/AttributedString.h"

#include <algorithm>

namespace ui {

namespace {

// A byte of the form 10xxxxxx continues a character begun by an earlier byte.
bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

AttributedString::AttributedString(std::string text, AttributeContainer attributes)
    : text_(std::move(text)) {
  // An empty text gets no runs at all rather than a zero-length one.
  if (!text_.empty()) runs_.push_back(Run{0, text_.size(), std::move(attributes)});
}

std::string_view AttributedString::text(const Run& run) const {
  // Both ends are clamped to the text, so a run reaching past it yields a shorter view instead of
  // reading out of range.
  const std::size_t begin = std::min(run.begin, text_.size());
  return std::string_view(text_).substr(begin, std::min(run.end, text_.size()) - begin);
}

// Moves an offset back to the first byte of the character it falls in; for "é" (two bytes), offset
// 1 becomes 0. An offset at the text's end is kept, since the loop stops there.
std::size_t AttributedString::boundary(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  // A UTF-8 character has at most three continuation bytes; beyond that the text is not
  // UTF-8 and any byte will do.
  for (int i = 0; i < 3 && offset > 0 && offset < text_.size() && isContinuationByte(text_[offset]);
       ++i) {
    --offset;
  }
  return offset;
}

// Returns the index of the run that begins at `offset`, splitting the run that straddles it into
// two with the same attributes: runs [0,10) split at 4 give [0,4),[4,10) and return 1. At or past
// the last run's end it returns runs_.size(), which edit uses as an end index.
std::size_t AttributedString::splitAt(std::size_t offset) {
  auto it = std::upper_bound(runs_.begin(), runs_.end(), offset,
                             [](std::size_t o, const Run& r) { return o < r.end; });
  if (it == runs_.end()) return runs_.size();
  const auto index = static_cast<std::size_t>(it - runs_.begin());
  if (it->begin == offset) return index;
  Run tail{offset, it->end, it->attributes};
  it->end = offset;
  runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(index) + 1, std::move(tail));
  return index + 1;
}

// Compacts in place: `out` is the last kept run, and a following run with equal attributes only
// moves its end, so this relies on runs following one another without gaps.
void AttributedString::coalesce() {
  if (runs_.empty()) return;
  std::size_t out = 0;
  for (std::size_t i = 1; i < runs_.size(); ++i) {
    if (runs_[i].attributes == runs_[out].attributes) {
      runs_[out].end = runs_[i].end;
    } else if (++out != i) {
      runs_[out] = std::move(runs_[i]);
    }
  }
  runs_.resize(out + 1);
}

AttributedString& AttributedString::operator+=(const AttributedString& other) {
  if (other.empty()) return *this;
  const std::size_t shift = text_.size();
  text_ += other.text_;
  auto first = other.runs_.begin();
  // The seam merges: "ab" bold += "cd" bold gives one run [0,4); this assumes the other string's
  // first run starts at 0.
  if (!runs_.empty() && runs_.back().attributes == first->attributes) {
    runs_.back().end = first->end + shift;
    ++first;
  }
  for (auto it = first; it != other.runs_.end(); ++it) {
    runs_.push_back(Run{it->begin + shift, it->end + shift, it->attributes});
  }
  return *this;
}

void AttributedString::append(std::string_view text, const AttributeContainer& attributes) {
  // In place, without a temporary: highlighted code appends a run per token.
  if (text.empty()) return;
  const std::size_t begin = text_.size();
  text_ += text;
  // A token with the same attributes as the one before widens the last run instead of adding one.
  if (!runs_.empty() && runs_.back().attributes == attributes) {
    runs_.back().end = text_.size();
  } else {
    runs_.push_back(Run{begin, text_.size(), attributes});
  }
}

void AttributedString::reserve(std::size_t bytes, std::size_t runs) {
  text_.reserve(bytes);
  runs_.reserve(runs);
}

void AttributedString::edit(std::size_t begin, std::size_t end, const Edit& edit) {
  begin = boundary(begin);
  end = boundary(end);
  if (begin >= end) return;
  // The split at `begin` comes first because it can insert a run; splitting at `end` afterwards
  // yields an index that already counts that run.
  const std::size_t first = splitAt(begin);
  const std::size_t last = splitAt(end);
  for (std::size_t i = first; i < last; ++i) edit(runs_[i].attributes);
  coalesce();
}

void AttributedString::setAttributes(std::size_t begin, std::size_t end,
                                     const AttributeContainer& attributes) {
  edit(begin, end, [&](AttributeContainer& c) { c = attributes; });
}

void AttributedString::mergeAttributes(std::size_t begin, std::size_t end,
                                       const AttributeContainer& attributes) {
  edit(begin, end, [&](AttributeContainer& c) { c.merge(attributes); });
}

AttributedString AttributedString::transformingAttributes(const Edit& edit) const {
  AttributedString result = *this;
  // Edits may make neighbours equal, hence the coalesce after them.
  for (Run& run : result.runs_) edit(run.attributes);
  result.coalesce();
  return result;
}

// Runs are clipped to the range and shifted to start at 0: runs [0,5),[5,9) with substring(3,7)
// give [0,2),[2,4).
AttributedString AttributedString::substring(std::size_t begin, std::size_t end) const {
  begin = boundary(begin);
  end = boundary(end);
  AttributedString result;
  if (begin >= end) return result;
  result.text_ = text_.substr(begin, end - begin);
  // The runs are in order: a row of a long text looks only at its own.
  auto run = std::upper_bound(runs_.begin(), runs_.end(), begin,
                              [](std::size_t offset, const Run& r) { return offset < r.end; });
  for (; run != runs_.end() && run->begin < end; ++run) {
    const std::size_t b = std::max(run->begin, begin), e = std::min(run->end, end);
    // A run clipped to nothing is dropped.
    if (b < e) result.runs_.push_back(Run{b - begin, e - begin, run->attributes});
  }
  return result;
}

}  // namespace ui
