#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "appkit/Pasteboard.h"
#include "ui/View.h"

namespace markdown {

// The pasteboard the copy buttons of code blocks write to; by default the desktop's clipboard.
struct PasteboardKey {
  using Value = std::shared_ptr<appkit::Pasteboard>;
  static Value defaultValue();
};

// How long a code block's copy button says "Copied".
inline constexpr std::chrono::milliseconds kCopiedDuration{2000};

// Code in a padded box with a grey bar down its leading edge, coloured by the environment's
// highlighter. Its copy button is CodeBlockCopyButton: see CodeBlock. Long code is shown in rows
// of lines that are made, coloured and laid out only near what shows, and selected as one text.
class CodeBlockView final : public ui::View {
 public:
  CodeBlockView(std::optional<std::string> info, std::string content)
      : CodeBlockView(std::move(info), std::make_shared<const std::string>(std::move(content))) {}
  // The first `length` bytes of `code` (all of it by default), shared with what holds them.
  CodeBlockView(std::optional<std::string> info, std::shared_ptr<const std::string> code,
                std::optional<std::size_t> length = std::nullopt)
      : info_(std::move(info)), code_(std::move(code)), length_(length.value_or(code_->size())) {}
  ui::AnyView body(ui::BuildContext& context) const override;
  const std::optional<std::string>& info() const { return info_; }
  std::string_view content() const { return std::string_view(*code_).substr(0, length_); }

 private:
  std::optional<std::string> info_;
  std::shared_ptr<const std::string> code_;
  std::size_t length_;
};

// "Copy code": puts the code on the pasteboard and says "Copied" for a while.
class CodeBlockCopyButton final : public ui::View {
 public:
  explicit CodeBlockCopyButton(std::string content)
      : CodeBlockCopyButton(std::make_shared<const std::string>(std::move(content))) {}
  CodeBlockCopyButton(std::shared_ptr<const std::string> code,
                      std::optional<std::size_t> length = std::nullopt)
      : code_(std::move(code)), length_(length.value_or(code_->size())) {}
  ui::AnyView body(ui::BuildContext& context) const override;

 private:
  std::shared_ptr<const std::string> code_;
  std::size_t length_;
};

// A code block as a document shows it: the code view in its block style (which may scroll it
// sideways), the copy button in the top-trailing corner of what the style shows, so that it
// stays in sight however short the code or far it is scrolled. The code is the first `length`
// bytes of `code`.
ui::AnyView CodeBlock(std::optional<std::string> info, std::shared_ptr<const std::string> code,
                      std::size_t length, const std::function<ui::AnyView(ui::AnyView)>& style);

// Raw HTML shown as its text; long HTML in rows of lines near what shows, as long code is.
class HTMLBlockView final : public ui::View {
 public:
  explicit HTMLBlockView(std::string content)
      : HTMLBlockView(std::make_shared<const std::string>(std::move(content))) {}
  // The first `length` bytes of `html` (all of it by default), shared with what holds them.
  explicit HTMLBlockView(std::shared_ptr<const std::string> html,
                         std::optional<std::size_t> length = std::nullopt)
      : html_(std::move(html)), length_(length.value_or(html_->size())) {}
  ui::AnyView body(ui::BuildContext& context) const override;
  std::string_view content() const { return std::string_view(*html_).substr(0, length_); }

 private:
  std::shared_ptr<const std::string> html_;
  std::size_t length_;
};

}  // namespace markdown
