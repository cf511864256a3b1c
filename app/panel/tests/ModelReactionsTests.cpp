#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/ModelReactions.h"

namespace panel {
namespace {

class Model : public foundation::ObservableObject {
 public:
  foundation::Published<int> count{this, 0};
  foundation::Published<std::string> text{this, ""};
};

TEST(ModelReactions, EachRunsOnceAfterTheOperationWithTheValueItSawAndTheNewOne) {
  Model model;
  int asked = 0;
  std::vector<std::string> seen;
  auto reactions = std::make_unique<ModelReactions>([&] { ++asked; });
  reactions->on<int>(model.count, 0, [&](int before, int now) {
    seen.push_back("count " + std::to_string(before) + ">" + std::to_string(now));
    // A reaction's own change of the model is looked at in the same run.
    if (now == 3) model.text = "three";
  });
  reactions->on<std::string>(model.text, "", [&](const std::string&, const std::string& now) {
    seen.push_back("text " + now);
  });
  // One operation storing three times: one run, once it is over.
  model.count = 1;
  model.count = 2;
  model.count = 3;
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(seen.empty());
  reactions->run();
  EXPECT_EQ(seen, (std::vector<std::string>{"count 0>3", "text three"}));
  // Stores of the value seen last set nothing off.
  model.count = 3;
  reactions->run();
  EXPECT_EQ(seen.size(), 2u);
  // They end with their owner.
  reactions.reset();
  model.count = 4;
  EXPECT_EQ(seen.size(), 2u);
}

}  // namespace
}  // namespace panel
