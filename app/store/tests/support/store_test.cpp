/*
 * SetUp installs an answerer that captures this fixture and TearDown takes it out again, so no
 * later box calls into a fixture that is gone.
 */
#include "app/store/tests/support/store_test.h"

#include "platform/win/message_box.h"
#include "platform/win/tests/support/test_home.h"
#include "wrapper/memory.h"

void StoreTest::SetUp() {
  use_test_home();  // settings go to the test's own config folder
  Error_Initialize();
  Error_FlushBuffers();
  set_message_box_answerer([this](HWND, LPCSTR, LPCSTR, UINT type) {
    ++boxes_;
    // Runs before retries_left_ is read, so it can still change this box's answer.
    if (on_box_) on_box_();
    if (retries_left_ > 0) {
      --retries_left_;
      return IDRETRY;
    }
    return message_box_cancel_answer(type);
  });
}

void StoreTest::TearDown() {
  set_message_box_answerer(nullptr);
  memory_fail_next(0);
  ErrorClear();
  Error_FlushBuffers();
}

ErrorCode StoreTest::Raised(const std::function<void()>& work) {
  ErrorFrame frame;
  const ErrorCode code = frame.Run(work);
  ErrorClear();
  return code;
}
