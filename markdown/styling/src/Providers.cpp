/*
 * Supplies the defaults behind the highlighter and image provider interfaces. Colouring a long
 * code block row by row falls back to colouring each row alone, the plain-text highlighter is one
 * shared instance, and image providers come from factories installed on a shared registry, with
 * fallbacks when none is installed.
 */
#include <foundation/DispatchQueue.h>

#include "markdown/CodeSyntaxHighlighter.h"
#include "markdown/ImageProvider.h"

namespace markdown {
namespace {

class NoInlineImages final : public InlineImageProvider {
 public:
  // Fails without loading: the completion gets no image and a message, and always runs later on
  // the main queue rather than inside this call.
  void image(const foundation::URL&, const std::string&, Completion completion) const override {
    foundation::DispatchQueue::main().async([completion = std::move(completion)] {
      completion({std::nullopt, "No image loader is installed"});
    });
  }
};

}  // namespace

ui::Text CodeSyntaxHighlighter::highlightCodeRow(std::string_view row, bool,
                                                 const std::optional<std::string>& language,
                                                 RowState&) const {
  // The state is neither read nor moved and the line-break flag is ignored, so each row is
  // coloured with no context from the rows above.
  return highlightCode(std::string(row), language);
}

void CodeSyntaxHighlighter::skipCodeRow(std::string_view, bool, const std::optional<std::string>&,
                                        RowState&) const {}

ui::Text PlainTextCodeSyntaxHighlighter::highlightCode(const std::string& code,
                                                       const std::optional<std::string>&) const {
  return ui::Text::verbatim(code);
}

std::shared_ptr<const CodeSyntaxHighlighter> PlainTextCodeSyntaxHighlighter::plainText() {
  // A function-local static: built once on first call, and every call returns the same pointer.
  static const auto highlighter = std::make_shared<const PlainTextCodeSyntaxHighlighter>();
  return highlighter;
}

DefaultImageProviders& DefaultImageProviders::shared() {
  static DefaultImageProviders providers;
  return providers;
}

// Both factories are replaced together; passing an empty one brings back the fallback for that
// kind.
void DefaultImageProviders::install(BlockFactory block, InlineFactory inlineImages) {
  block_ = std::move(block);
  inline_ = std::move(inlineImages);
}

AnyImageProvider DefaultImageProviders::makeBlockProvider() const {
  if (block_) return block_();
  return AnyImageProvider(AnyImageProvider::MakeImage{});
}

std::shared_ptr<const InlineImageProvider> DefaultImageProviders::makeInlineProvider() const {
  if (inline_) return inline_();
  return std::make_shared<const NoInlineImages>();
}

}  // namespace markdown
