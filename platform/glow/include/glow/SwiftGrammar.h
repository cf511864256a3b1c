#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "glow/PieceSink.h"

namespace glow {

// Cuts Swift source into tokens. Any byte sequence is accepted (unterminated literals, invalid
// UTF-8): the pieces handed to the sink concatenate to the input byte for byte, and a piece
// never ends inside a well-formed UTF-8 character. Work is linear in the input; nesting of
// comments and interpolations is tracked without recursion.
class SwiftGrammar {
 public:
  // Where a scan stands between two stretches of code: inside which strings and interpolations,
  // how deep inside block comments, and what the last piece was. Stretches scanned one after
  // the other from the state each left give the pieces of the whole, cut at their edges (a
  // word cut in two may read otherwise).
  struct State {
    struct Frame {
      bool isString = true;
      bool multiline = false;
      std::size_t hashes = 0;  // raw string delimiter #…#
      std::size_t parens = 0;  // open parentheses inside an interpolation
      bool operator==(const Frame&) const = default;
    };
    std::vector<Frame> frames;  // strings, and interpolations `\( … )` inside them
    std::size_t commentDepth = 0;
    bool endsExpression = false;  // a `.` next reaches a member
    bool pieceEndsHere = false;   // a significant piece ended right at the stretch's end
    bool operator==(const State&) const = default;
  };

  void tokenize(std::string_view code, PieceSink& sink) const;
  // Tokenizes `code`, a stretch of longer code, from `state`, and leaves `state` where the scan
  // stands at its end; with `lineBreakFollows`, past the line break after it (a break that no
  // stretch holds, whose piece goes to no sink).
  void tokenize(std::string_view code, PieceSink& sink, State& state, bool lineBreakFollows) const;
};

}  // namespace glow
