#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/FreedMemory.h"

namespace foundation {
namespace {

struct Shape {
  virtual ~Shape() = default;
  virtual std::string name() const = 0;
};
struct Square : Shape {
  std::string name() const override { return "square"; }
};

int counter = 41;

// What the program's file holds written into this process (relocated tables such as vtables, its
// data) stays as it was; only pages as the file has them go, and come back when used.
TEST(ReleaseProgramPagesTest, CodeRunsAndDataStaysAfterwards) {
  std::unique_ptr<Shape> shape = std::make_unique<Square>();
  ++counter;
  releaseProgramPages();
  EXPECT_EQ(shape->name(), "square");
  EXPECT_EQ(counter, 42);
  releaseProgramPages();
  returnFreedMemory();
  EXPECT_EQ(std::make_unique<Square>()->name(), "square");
}

}  // namespace
}  // namespace foundation
