/*
 * Runs due reactions in up to eight rounds, since one reaction may make others due; anything still
 * due afterwards makes one call to due_.
 */
#include "panel/ModelReactions.h"

namespace panel {

namespace {
constexpr int kRoundsPerRun = 8;
}  // namespace

void ModelReactions::run() {
  scheduled_ = false;
  for (int round = 0; round < kRoundsPerRun; ++round) {
    bool ran = false;
    for (const auto& reaction : reactions_) {
      if (!std::exchange(reaction->due, false)) continue;
      ran = true;
      reaction->run();
    }
    if (!ran) return;
  }
  for (const auto& reaction : reactions_) {
    if (reaction->due && !scheduled_) {
      scheduled_ = true;
      due_();
    }
  }
}

}  // namespace panel
