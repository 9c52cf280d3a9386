#include <gtest/gtest.h>
#include "vortuxe.h"
TEST(Spine, Placeholder) { EXPECT_EQ(TITLE, 0); }
