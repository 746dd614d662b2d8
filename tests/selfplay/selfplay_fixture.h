#pragma once

#include <gtest/gtest.h>

#include "board/isaac.h"
#include "board/tables.h"

namespace zem::testing {

// The tables every board operation reads, built once.
class SelfPlayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    processRandomPair().seedZero();
    ASSERT_TRUE(buildTables());
  }
};

}  // namespace zem::testing
