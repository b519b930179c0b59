// placeholder
#include <gtest/gtest.h>
TEST(Scene, Builds) {}
