#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/Scene.h"

using namespace engine;

TEST(NodeTest, Placeholder) { EXPECT_TRUE(true); }
