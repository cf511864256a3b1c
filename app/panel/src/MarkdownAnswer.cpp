#include "panel/MarkdownAnswer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "foundation/FreedMemory.h"
#include "foundation/ObservableObject.h"
#include "foundation/OperationQueue.h"
#include "glow/Theme.h"
#include "markdown/GrowingMarkdown.h"
#include "markdown/Markdown.h"
#include "markdown/MarkdownEnvironment.h"
#include "markdown/TextStyle.h"
#include "panel/AnswerImages.h"
#include "panel/GlowCodeSyntaxHighlighter.h"
#include "ui/State.h"
#include "ui/SystemEnvironment.h"

namespace panel {

namespace {

ui::AnyView styled(ui::AnyView document, double fontSize) {
  // Only the theme's colours reach the code; its font is the code block's. One highlighter for
  // every build: the environment compares it by identity, and a new one each time would build
  // and lay out every block of a streamed answer again on every token.
  static const auto highlighter = std::make_shared<const GlowCodeSyntaxHighlighter>(
      glow::Theme::midnight(ui::Font::system(16)));
  document =
      markdown::markdownCodeSyntaxHighlighter(withAnswerImageProviders(document), highlighter);
  // An answer stands beside its avatar, by its leading edge.
  return markdown::markdownTextStyle(document, markdown::FontSize(fontSize))
      .textSelection(ui::TextSelectability::enabled)
      .environment<markdown::LeadingEdgeFixedKey>(true);
}

// Holds `kept` as long as the view is shown.
class Keeping final : public ui::View {
 public:
  Keeping(ui::AnyView content, std::shared_ptr<const void> kept)
      : content_(std::move(content)), kept_(std::move(kept)) {}
  ui::AnyView body(ui::BuildContext&) const override { return content_; }
  bool equals(const ui::View& other) const override {
    auto* o = dynamic_cast<const Keeping*>(&other);
    return o && o->content_.get() == content_.get();
  }

 private:
  ui::AnyView content_;
  std::shared_ptr<const void> kept_;
};

}  // namespace

ui::AnyView MarkdownAnswer(std::string_view markdown, double fontSize) {
  return styled(markdown::Markdown(markdown), fontSize);
}

namespace {

// A parse of a long answer, on the parser's thread; the main thread takes its result.
class AsideParse final : public foundation::ObservableObject {
 public:
  foundation::Published<bool> done{this, false};
  markdown::GrowingMarkdown parse;
  std::optional<markdown::DocumentBlocks> blocks;
};

// An answer shown: its text, the parse that follows it as it grows (or the one running aside),
// and the view made of it last. The views made of it keep it; once none is shown it goes, with
// all it holds.
struct Answer {
  core::GrowingText text;
  double fontSize = 0;
  markdown::GrowingMarkdown parse;
  std::shared_ptr<AsideParse> aside;
  std::weak_ptr<const ui::View> view;
};

// What shows while a long answer is parsed aside: what the environment names (the plain text),
// then the answer as Markdown.
class ParsedAside final : public ui::View {
 public:
  ParsedAside(std::shared_ptr<Answer> answer, double fontSize)
      : answer_(std::move(answer)), fontSize_(fontSize) {}
  ui::AnyView body(ui::BuildContext& context) const override {
    const auto aside = answer_->aside;
    if (!aside) return ui::AnyView();
    context.observe(*aside);
    if (!aside->done) {
      const auto& fallback = context.environment().get<ParsingAsideFallbackKey>();
      return fallback.make ? fallback.make() : ui::AnyView();
    }
    // The answer takes over the parse, so that a text grown further goes on from it.
    if (aside->blocks) {
      answer_->parse = std::move(aside->parse);
      shown_ = styled(markdown::Markdown(std::move(*aside->blocks)), fontSize_);
      aside->blocks.reset();
    }
    return shown_;
  }

 private:
  std::shared_ptr<Answer> answer_;
  double fontSize_;
  mutable ui::AnyView shown_;
};

}  // namespace

MarkdownRenderer cachedMarkdownAnswers() {
  auto answers = std::make_shared<std::vector<std::weak_ptr<Answer>>>();
  // Long parses go to a thread of their own, made with the first.
  auto parser = std::make_shared<std::unique_ptr<foundation::OperationQueue>>();
  return [answers, parser](const core::GrowingText& markdown, double fontSize) {
    std::erase_if(*answers, [](const auto& answer) { return answer.expired(); });
    std::shared_ptr<Answer> grown;
    for (const auto& weak : *answers) {
      auto answer = weak.lock();
      if (!answer) continue;
      // The same text at the same size is the same view, which the layer skips whole.
      if (answer->fontSize == fontSize && answer->text.sameAs(markdown))
        if (auto view = answer->view.lock()) return ui::AnyView(std::move(view));
      // A text that grew from one shown is parsed from the last block of that one.
      if (!grown && !answer->aside && markdown.grewFrom(answer->text)) grown = answer;
    }
    const bool extends = grown != nullptr;
    const std::size_t unsettled = markdown.size() - (extends ? grown->parse.settledLength() : 0);
    if (unsettled > kParsedAside) {
      // Parsed aside, so that the panel goes on answering meanwhile (the hot key, the keys).
      auto answer = std::make_shared<Answer>();
      answer->text = markdown;
      answer->fontSize = fontSize;
      answer->aside = std::make_shared<AsideParse>();
      answers->push_back(answer);
      if (!*parser) *parser = std::make_unique<foundation::OperationQueue>("quill-markdown");
      (*parser)->addOperation(
          [aside = answer->aside, text = std::make_shared<const std::string>(markdown.view())] {
            auto blocks = aside->parse.parse(*text);
            // The parser's tree of nodes is freed by now: this thread's arena gives it back.
            foundation::returnFreedMemory();
            foundation::DispatchQueue::main().async(
                [aside, blocks = std::make_shared<markdown::DocumentBlocks>(std::move(blocks))] {
                  aside->blocks = std::move(*blocks);
                  aside->done = true;
                });
          });
      ui::AnyView view(Keeping(ui::AnyView(ParsedAside(answer, fontSize)), answer));
      answer->view = view.shared();
      return view;
    }
    if (!grown) {
      grown = std::make_shared<Answer>();
      answers->push_back(grown);
    }
    markdown::DocumentBlocks blocks = grown->parse.parse(markdown.view(), extends);
    grown->text = markdown;
    grown->fontSize = fontSize;
    ui::AnyView view(Keeping(styled(markdown::Markdown(std::move(blocks)), fontSize), grown));
    grown->view = view.shared();
    return view;
  };
}

}  // namespace panel
