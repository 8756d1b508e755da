// What the store's tests share: a fixture that gives every test a clean error state and answers
// the error boxes (Retry a chosen number of times, then the cancelling button), and a run helper.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "wrapper/error.h"

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs work inside an error frame; the code it unwound with, 0 when it finished. The pending
  // error is cleared afterwards.
  ErrorCode Raised(const std::function<void()>& work);

  int boxes_ = 0;                 // error boxes shown
  int retries_left_ = 0;          // boxes still to be answered with Retry
  std::function<void()> on_box_;  // runs as each box shows, before it is answered
};
