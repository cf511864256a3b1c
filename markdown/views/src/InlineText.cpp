/*
 * Renders a paragraph's inline tree as text. Theme styles apply to code, emphasis, strong,
 * strikethrough and links, and link destinations are resolved against the base URL. Short
 * paragraphs become one Text with any loaded images drawn in line. Long ones are flattened into
 * plain characters, cut into rows and shown in a lazy stack, where each row renders only the byte
 * range of inlines it covers. The flattened characters, renderedLength and appendRendered count
 * each inline's bytes the same way, which keeps offsets in the plain text in step with the styled
 * text. A task loads the paragraph's images through the environment's provider and stores them,
 * all or none, in state, which triggers a rebuild that draws them.
 */
#include "markdown/InlineText.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <type_traits>
#include <variant>

#include "StyleFont.h"
#include "markdown/FontProperties.h"
#include "markdown/MarkdownEnvironment.h"
#include "markdown/URLResolution.h"
#include "ui/LazyVStack.h"
#include "ui/State.h"
#include "ui/SystemEnvironment.h"
#include "ui/Task.h"
#include "ui/TextRowCuts.h"
#include "ui/TextSelectionGroup.h"

namespace markdown {
namespace {

// Used as `end` to mean the end of the inline, and, together with begin 0, to mean the whole
// inlines without measuring them.
constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// The caller's attributes stay untouched; the style's attributes are collected into a copy.
ui::AttributeContainer with(const AnyTextStyle& style, const ui::AttributeContainer& attributes) {
  ui::AttributeContainer copy = attributes;
  collect(style, copy);
  return copy;
}

// An inline's rendered characters (as plainText gives them), or only their number.
void appendPlain(const Inline& inline_, std::string& out) {
  // Inlines with children recurse, text-bearing inlines add their text, and every other inline
  // adds one character: '\n' for a line break and a space otherwise.
  std::visit(
      [&out](const auto& payload) {
        using Case = std::decay_t<decltype(payload)>;
        if constexpr (requires { payload.children; }) {
          for (const auto& child : payload.children) appendPlain(child, out);
        } else if constexpr (requires { payload.text; }) {
          out += payload.text;
        } else {
          out += std::is_same_v<Case, Inline::LineBreak> ? '\n' : ' ';
        }
      },
      inline_.value);
}
// Counts one byte for each inline with neither children nor text, matching appendPlain and the
// one-character leaves of appendRendered.
std::size_t renderedLength(const Inline& inline_) {
  return std::visit(
      [](const auto& payload) -> std::size_t {
        if constexpr (requires { payload.children; }) {
          std::size_t length = 0;
          for (const auto& child : payload.children) length += renderedLength(child);
          return length;
        } else if constexpr (requires { payload.text; }) {
          return payload.text.size();
        } else {
          return 1;
        }
      },
      inline_.value);
}

void appendRendered(const Inline& inline_, const InlineEnvironment& environment,
                    const ui::AttributeContainer& attributes, std::size_t begin, std::size_t end,
                    ui::AttributedString& out);

// Bytes [begin, end) of the inlines' rendered text; every length is looked at only for a part.
void appendRendered(const std::vector<Inline>& inlines, const InlineEnvironment& environment,
                    const ui::AttributeContainer& attributes, std::size_t begin, std::size_t end,
                    ui::AttributedString& out) {
  // The whole-range case skips measuring every inline.
  if (begin == 0 && end == kAll) {
    for (const auto& i : inlines) appendRendered(i, environment, attributes, 0, kAll, out);
    return;
  }
  std::size_t offset = 0;
  for (const auto& i : inlines) {
    // Example: inlines of lengths 5, 3 and 4 with range [6, 10). The first ends at 5 and is
    // skipped. The second gets [1, 5), which its leaf clamps to bytes 1–2. The third gets [0, 2).
    if (offset >= end) break;
    const std::size_t length = renderedLength(i);
    if (offset + length > begin)
      appendRendered(i, environment, attributes, begin > offset ? begin - offset : 0,
                     end == kAll ? kAll : end - offset, out);
    offset += length;
  }
}

void appendRendered(const Inline& inline_, const InlineEnvironment& environment,
                    const ui::AttributeContainer& attributes, std::size_t begin, std::size_t end,
                    ui::AttributedString& out) {
  // A leaf that ends before `begin` adds nothing; `end` is clamped to the leaf's own size.
  auto leaf = [&](std::string_view text, const ui::AttributeContainer& leafAttributes) {
    if (begin < text.size())
      out.append(text.substr(begin, std::min(end, text.size()) - begin), leafAttributes);
  };
  auto children = [&](const std::vector<Inline>& inlines, const ui::AttributeContainer& inner) {
    appendRendered(inlines, environment, inner, begin, end, out);
  };
  switch (inline_.kind()) {
    case Inline::Kind::text:
      return leaf(inline_.as<Inline::Text>()->text, attributes);
    case Inline::Kind::code:
      // Code text gets the theme's code style on top of the surrounding attributes.
      return leaf(inline_.as<Inline::Code>()->text, with(environment.code, attributes));
    case Inline::Kind::html:
      return leaf(inline_.as<Inline::HTML>()->text, attributes);
    case Inline::Kind::emphasis:
      return children(inline_.as<Inline::Emphasis>()->children,
                      with(environment.emphasis, attributes));
    case Inline::Kind::strong:
      return children(inline_.as<Inline::Strong>()->children, with(environment.strong, attributes));
    case Inline::Kind::strikethrough:
      return children(inline_.as<Inline::Strikethrough>()->children,
                      with(environment.strikethrough, attributes));
    case Inline::Kind::link: {
      const auto* link = inline_.as<Inline::Link>();
      ui::AttributeContainer linked = with(environment.link, attributes);
      // The link attribute is set after the link style is collected, so it holds the resolved
      // destination.
      linked.link = resolveURL(link->destination, environment.baseURL);
      return children(link->children, linked);
    }
    case Inline::Kind::image:
      // An image this text does not draw keeps its words in the line, for readers and for
      // screen readers alike.
      return children(inline_.as<Inline::ImageCase>()->children, attributes);
    // A soft break shows as a space and a line break as a line feed, one byte each, matching
    // renderedLength.
    case Inline::Kind::softBreak:
      return leaf(" ", attributes);
    case Inline::Kind::lineBreak:
      return leaf("\n", attributes);
  }
}

// The image a top-level inline shows as, when it is a loaded image.
const ui::Image* loadedImage(const Inline& inline_, const InlineImages& images) {
  // Only image inlines qualify, looked up by source in the loaded map.
  const auto* image = inline_.as<Inline::ImageCase>();
  if (!image) return nullptr;
  const auto found = images.find(image->source);
  return found == images.end() ? nullptr : &found->second;
}

}  // namespace

ui::AttributedString renderAttributedString(const Inline& inline_,
                                            const InlineEnvironment& environment,
                                            const ui::AttributeContainer& attributes) {
  ui::AttributedString result;
  appendRendered(inline_, environment, attributes, 0, kAll, result);
  return result;
}

ui::AttributedString renderAttributedString(const std::vector<Inline>& inlines,
                                            const InlineEnvironment& environment,
                                            const ui::AttributeContainer& attributes) {
  ui::AttributedString result;
  appendRendered(inlines, environment, attributes, 0, kAll, result);
  return result;
}

// Each top-level inline becomes its own attributed run. A loaded image replaces the inline's
// words, and an unloaded image keeps them.
ui::Text renderText(const std::vector<Inline>& inlines, const InlineImages& images,
                    const InlineEnvironment& environment,
                    const ui::AttributeContainer& attributes) {
  ui::Text text;
  for (const auto& i : inlines) {
    if (const ui::Image* image = loadedImage(i, images)) {
      text += ui::Text::image(*image);
      continue;
    }
    text += ui::Text::attributed(
        resolvingFontProperties(renderAttributedString(i, environment, attributes)));
  }
  return text;
}

// Only top-level image inlines are gathered, without duplicates. An inline that Image::from cannot
// convert is skipped.
std::vector<Inline::Image> inlineImagesToLoad(const std::vector<Inline>& inlines) {
  std::vector<Inline::Image> images;
  for (const auto& i : inlines) {
    if (i.kind() != Inline::Kind::image) continue;
    auto image = Inline::Image::from(i);
    if (image && std::find(images.begin(), images.end(), *image) == images.end())
      images.push_back(std::move(*image));
  }
  return images;
}

namespace {

// One load of a paragraph's images: all of them, or none on the first failure.
struct InlineImageLoad {
  // `remaining` counts replies still due. `finished` is set on the first failure or on the last
  // success, so later replies change nothing.
  std::size_t remaining = 0;
  bool finished = false;
  InlineImages loaded;
};

}  // namespace

namespace {

// A long text cut into rows: its characters as shown, where each top-level inline begins in
// them, and the rows. Made again only for other inlines or other loaded images.
struct TextInRows {
  std::shared_ptr<const std::vector<Inline>> inlines;
  InlineImages images;
  std::shared_ptr<const std::string> plain;
  std::vector<std::size_t> starts;  // one more than the inlines: the end
  ui::TextRowCuts rows;

  // Whether the inlines are long enough for rows.
  static bool isLong(const std::vector<Inline>& inlines) {
    // Counts only top-level line breaks; breaks nested inside emphasis or links add to the length
    // but not to the line count.
    std::size_t length = 0, lines = 0;
    for (const auto& i : inlines) {
      length += renderedLength(i);
      lines += i.kind() == Inline::Kind::lineBreak ? 1 : 0;
    }
    return length > ui::TextRowCuts::kBytesPerRow || lines >= ui::TextRowCuts::kLinesPerRow;
  }

  void use(const std::shared_ptr<const std::vector<Inline>>& text, const InlineImages& loaded) {
    // The same inlines and images keep the rows; anything else cuts the rows again from scratch.
    if (inlines == text && images == loaded) return;
    inlines = text;
    images = loaded;
    auto characters = std::make_shared<std::string>();
    starts.clear();
    for (const auto& i : *inlines) {
      starts.push_back(characters->size());
      // A loaded image takes the placeholder's bytes, because it is drawn as one image rather than
      // as its words.
      if (loadedImage(i, images))
        characters->append(ui::Text::kImagePlaceholder);
      else
        appendPlain(i, *characters);
    }
    starts.push_back(characters->size());
    // `plain` keeps the characters alive for the selection group's getter.
    rows.cut(*characters, ui::TextRowCuts::Since::other);
    plain = std::move(characters);
  }

  // Row i as text: the parts of the inlines it holds.
  ui::Text row(std::size_t i, const InlineEnvironment& environment,
               const ui::AttributeContainer& attributes) const {
    const std::size_t begin = rows.row(i).begin, end = rows.row(i).end;
    ui::Text text;
    // Finds the last inline starting at or before `begin`. With starts {0, 5, 8, 12} and begin 6,
    // the upper bound within {0, 5, 8} is 8 at index 2, so k starts at 1. Since starts[0] is 0, k
    // never goes below 0.
    auto first = std::upper_bound(starts.begin(), starts.end() - 1, begin);
    for (std::size_t k = std::size_t(first - starts.begin()) - 1;
         k < inlines->size() && starts[k] < end; ++k) {
      const Inline& inline_ = (*inlines)[k];
      const std::size_t start = starts[k], stop = starts[k + 1];
      // An inline that ends at or before the row's first byte adds nothing to this row.
      if (stop <= begin) continue;
      if (const ui::Image* image = loadedImage(inline_, images)) {
        // An image is drawn only in the row that holds its whole placeholder.
        if (start >= begin && stop <= end) text += ui::Text::image(*image);
        continue;
      }
      ui::AttributedString part;
      // The row's range is turned into offsets within this inline and clipped to its end.
      appendRendered(inline_, environment, attributes, begin > start ? begin - start : 0,
                     std::min(end, stop) - start, part);
      text += ui::Text::attributed(resolvingFontProperties(part));
    }
    return text;
  }
};

// A long text as a lazy stack of its rows, one text to select.
ui::AnyView InRows(const ui::Environment& env, const std::shared_ptr<const TextInRows>& rows,
                   const std::shared_ptr<ui::TextSelectionGroup>& group,
                   const InlineEnvironment& inlineEnvironment,
                   const ui::AttributeContainer& attributes) {
  // The selectable text is the plain characters, placeholders included, so selection offsets match
  // row offsets.
  group->setText(rows->plain->size(), [plain = rows->plain](std::size_t b, std::size_t e) {
    return plain->substr(b, e - b);
  });
  const double fontSize = styleFontSize(env);
  const double spacing = env.get<ui::LineSpacingKey>();
  const ui::HAlign alignment = rowAlignment(env.get<ui::MultilineTextAlignmentKey>());
  ui::LazyRowHints hints;
  hints.key = [rows](std::size_t i) { return rows->rows.key(i); };
  // Lines at an average width of half the font size.
  hints.estimate = [rows, fontSize, spacing](std::size_t i, double width) {
    const auto& row = rows->rows.row(i);
    // The floor of 1 keeps a very narrow width from dividing by zero.
    const double perLine = std::max(1.0, width / (0.5 * fontSize));
    const double lines = std::max(double(row.lines),
                                  0.5 * double(row.lines) + double(row.end - row.begin) / perLine);
    return lines * 1.2 * fontSize + (lines - 1) * spacing;
  };
  hints.firstRowsByEstimate = env.get<LeadingEdgeFixedKey>() && alignment == ui::HAlign::leading;
  return ui::LazyVStack(
             alignment, spacing, rows->rows.count(), {},
             [rows, inlineEnvironment, attributes](std::size_t i) {
               return ui::AnyView(rows->row(i, inlineEnvironment, attributes))
                   .environment<ui::TextSelectionOffsetKey>(rows->rows.row(i).begin);
             },
             std::move(hints))
      .environment<ui::TextSelectionGroupKey>(group);
}

}  // namespace

ui::AnyView InlineText::body(ui::BuildContext& context) const {
  const ui::Environment& env = context.environment();
  const Theme& theme = env.get<ThemeKey>();
  // Starts empty and is filled by the loading task; setting it triggers a rebuild with the images.
  auto images = context.state<InlineImages>();
  const auto rows = *context.state<std::shared_ptr<TextInRows>>(std::make_shared<TextInRows>());
  const auto group = *context.state<std::shared_ptr<ui::TextSelectionGroup>>(
      std::make_shared<ui::TextSelectionGroup>(0, nullptr));
  const InlineEnvironment inlineEnvironment{env.get<BaseURLKey>(), theme.code(),
                                            theme.emphasis(),      theme.strong(),
                                            theme.strikethrough(), theme.link()};
  const ui::AttributeContainer attributes = collectedAttributes(env.get<TextStyleKey>());
  ui::AnyView text;
  // The choice between rows and one text is made again on each build, and the rows state is kept
  // either way.
  if (TextInRows::isLong(*inlines_)) {
    rows->use(inlines_, *images);
    text = InRows(env, rows, group, inlineEnvironment, attributes);
  } else {
    text = renderText(*inlines_, *images, inlineEnvironment, attributes);
  }

  auto wanted = inlineImagesToLoad(*inlines_);
  if (wanted.empty()) return text;
  return text.task([images, wanted = std::move(wanted),
                    provider = env.get<InlineImageProviderKey>(),
                    imageBase = env.get<ImageBaseURLKey>()](ui::TaskContext& task) {
    struct Request {
      std::string source;
      foundation::URL url;
      std::string alt;
    };
    std::vector<Request> requests;
    for (const auto& image : wanted) {
      // Images without a source, or whose source does not resolve against the image base URL, are
      // not requested.
      if (!image.source) continue;
      if (auto url = resolveURL(*image.source, imageBase))
        requests.push_back({*image.source, std::move(*url), image.alt});
    }
    // With nothing to load or no provider, the images are reset to none, and the text keeps the
    // images' words.
    if (requests.empty() || !provider) {
      images.set({});
      return;
    }
    auto load = std::make_shared<InlineImageLoad>();
    load->remaining = requests.size();
    // Each reply checks this flag, because replies may arrive after the task has been cancelled.
    const auto cancelled = task.cancellation();
    for (const auto& request : requests) {
      provider->image(
          request.url, request.alt,
          [load, images, cancelled, source = request.source](InlineImageProvider::Result result) {
            if (load->finished || cancelled->load()) return;
            // One failed image clears them all, so the paragraph shows every image's words rather
            // than a mix.
            if (!result.image) {
              load->finished = true;
              images.set({});
              return;
            }
            load->loaded[source] = *result.image;
            // Example: with 3 requests, only the third success publishes, and it publishes all
            // three images at once.
            if (--load->remaining > 0) return;
            load->finished = true;
            images.set(std::move(load->loaded));
          });
    }
  });
}

}  // namespace markdown
