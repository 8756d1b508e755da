/*
 * Drives the error module through scripted message boxes and checks both outcomes of a raise:
 * Error returns to its caller on Retry, or unwinds to an open ErrorFrame, whose Run then returns
 * the code. The pending code, the frame table, the cursor stack and the display switch outlive a
 * single test, so the fixture resets them around each of its tests. An unwind leaves its code
 * pending until ErrorClear, and a pending code changes what later raises and paints do, so many
 * tests clear between raises.
 */
#include "wrapper/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/cursor.h"
#include "platform/win/message_box.h"
#include "platform/win/window.h"
#include "wrapper/cursor_stack.h"
#include "wrapper/error_place.h"
#include "wrapper/instance.h"

namespace {

// Text and caption are copied into strings, so the record stays valid after the answerer has
// returned.
struct ShownBox {
  std::string text;
  std::string caption;
  UINT type;
  HWND owner;
};

// Records every message box and answers from a script (then with the box's cancelling button).
class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Error_Initialize();
    Error_FlushBuffers();
    // Turns the display of code 451 back on. That code is shown once and then stays quiet until
    // this call, so a test that used up the showing would otherwise affect the next one.
    Error_OnOff(0, 1);
    Cursor_FlushStack();
    set_message_box_answerer([this](HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
      shown_.push_back({text, caption, type, owner});
      // Scripted answers are used front first. Once they run out, boxes are cancelled, so a
      // retryable error unwinds instead of looping.
      if (!answers_.empty()) {
        int answer = answers_.front();
        answers_.erase(answers_.begin());
        return answer;
      }
      return message_box_cancel_answer(type);
    });
  }
  void TearDown() override {
    // The answerer captures this, so it must be removed before the fixture object goes away.
    set_message_box_answerer(nullptr);
    ErrorClear();
    Error_FlushBuffers();
  }

  // Raises code inside a frame and returns the code the frame caught (0 if Error returned).
  ErrorCode RaiseInFrame(ErrorCode code, int retryable) {
    ErrorFrame frame;
    // With a retryable code, 0 means that Retry was chosen. A caught code is still pending here,
    // so callers clear it before the next raise.
    return frame.Run([&] { Error(code, retryable); });
  }

  std::vector<ShownBox> shown_;
  std::vector<int> answers_;
};

TEST(ErrorLevelTest, LevelsGoByHundredsWithTheBoundaryAt508) {
  // Negative codes count as level 0, and the top level absorbs the rest: 99999 gives 7, not 999.
  const struct {
    ErrorCode code;
    int level;
  } cases[] = {{-5, 0},  {0, 0},   {99, 0},  {100, 1}, {199, 1}, {250, 2}, {399, 3},  {400, 4},
               {507, 4}, {508, 5}, {599, 5}, {600, 6}, {699, 6}, {700, 7}, {99999, 7}};
  for (const auto& c : cases) EXPECT_EQ(ErrorLevel(c.code), c.level) << "code " << c.code;
}

TEST_F(ErrorTest, UnwindReachesTheInnermostFrameAndRunsDestructors) {
  int destroyed = 0;
  struct Guard {
    int* count;
    ~Guard() { ++*count; }
  };
  ErrorFrame outer;
  // Starts at a value that is neither success nor the raised code, so an inner Run that was never
  // reached shows up as -1.
  ErrorCode inner_code = -1;
  const ErrorCode outer_code = outer.Run([&] {
    ErrorFrame inner;
    inner_code = inner.Run([&] {
      Guard a{&destroyed};
      Guard b{&destroyed};
      Error(512, 0);
      ADD_FAILURE() << "Error returned without Retry";
    });
    EXPECT_EQ(ErrorNumJmpBuffers(), 1);  // the inner frame popped itself
    ErrorClear();                        // the inner handler absorbs it
  });
  EXPECT_EQ(inner_code, 512);
  EXPECT_EQ(outer_code, 0);
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(ErrorNumJmpBuffers(), 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].caption, "Genvora");
  EXPECT_EQ(shown_[0].type & MB_TYPEMASK, MB_OK);
  EXPECT_TRUE(shown_[0].type & MB_TASKMODAL);
  EXPECT_EQ(shown_[0].type & MB_ICONMASK, MB_ICONHAND);
}

TEST_F(ErrorTest, AHandlerPassesTheErrorOutward) {
  ErrorFrame outer;
  const ErrorCode code = outer.Run([&] {
    ErrorFrame inner;
    const ErrorCode caught = inner.Run([] { Error(530, 0); });
    // The inner frame left the table when its Run returned, so this jump lands in outer with 530
    // unchanged.
    ErrorLongJmp(caught);  // clean up, then pass on
  });
  EXPECT_EQ(code, 530);
  EXPECT_EQ(ErrorGet(), 530);  // stays pending until a handler clears it
  EXPECT_EQ(shown_.size(), 1u);
}

TEST_F(ErrorTest, RetryReturnsAndClearsThePendingCode) {
  // Only the two IDRETRY answers are used. If the loop went round again, IDCANCEL would unwind and
  // code would be 406 instead of 0.
  answers_ = {IDRETRY, IDRETRY, IDCANCEL};
  int attempts = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    for (;;) {
      ++attempts;
      EXPECT_EQ(Error(406, 1), 1);
      EXPECT_EQ(ErrorGet(), 0);
      if (attempts == 2) break;
    }
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(attempts, 2);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].type & MB_TYPEMASK, MB_RETRYCANCEL);
  EXPECT_EQ(Cursor_GetStackPtr(), 0);  // the arrow pushed for each box was popped
}

TEST_F(ErrorTest, SilentCodesShowNothingAndUnwind) {
  for (ErrorCode code : {101, 161}) {
    EXPECT_EQ(RaiseInFrame(code, 1), code);
    ErrorClear();
  }
  EXPECT_TRUE(shown_.empty());
}

TEST_F(ErrorTest, CodesThatBecomeSilentOnUnwind) {
  answers_ = {IDCANCEL};
  // 455 gets its box like an ordinary error, but Cancel makes it unwind as 161, one of the silent
  // codes.
  EXPECT_EQ(RaiseInFrame(455, 1), 161);
  ErrorClear();
  answers_ = {IDRETRY};
  // Retry makes Error return normally, so the frame reports 0 and nothing stays pending.
  EXPECT_EQ(RaiseInFrame(457, 1), 0);
  EXPECT_EQ(ErrorGet(), 0);
  EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(ErrorTest, Code451IsShownOnceUntilSwitchedOnAgain) {
  EXPECT_EQ(RaiseInFrame(451, 0), 451);
  ErrorClear();
  // Only the box is left out the second time; the unwind still carries 451.
  EXPECT_EQ(RaiseInFrame(451, 0), 451);
  ErrorClear();
  EXPECT_EQ(shown_.size(), 1u);
  Error_OnOff(0, 1);
  EXPECT_EQ(RaiseInFrame(451, 0), 451);
  EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(ErrorTest, APendingErrorOfAtLeastTheSameLevelKeepsUnwinding) {
  ErrorSet(620);
  // 620 is level 6 and 512 is level 5, so the new error gets no box and the frame receives 620.
  EXPECT_EQ(RaiseInFrame(512, 1), 620);
  EXPECT_TRUE(shown_.empty());

  ErrorSet(512);
  // 707 is level 7, above the pending 512, so it is shown and becomes the code that unwinds.
  EXPECT_EQ(RaiseInFrame(707, 0), 707);
  ASSERT_EQ(shown_.size(), 1u);

  // ErrorCheck answers the pending level instead of raising.
  ErrorSet(620);
  // 610 and 620 are both level 6, so the call returns that level, not a code, and leaves 620
  // pending.
  EXPECT_EQ(ErrorCheck(610, 0), 6);
  EXPECT_EQ(ErrorGet(), 620);
}

// The data argument carries the address of the caller's counter, given when the frame was built.
// Returning 0 holds back the box but not the unwind.
int SuppressingFilter(ErrorCode* code, int* retryable, std::intptr_t data) {
  *reinterpret_cast<int*>(data) += 1;
  *code = 999;  // a filter's change never reaches the pending code or the unwind
  *retryable = 0;
  return 0;
}

// Returning 1 lets the box appear, and the changed code picks its text: the user reads the wording
// of 201 while the frame still catches 530.
int RelabellingFilter(ErrorCode* code, int*, std::intptr_t) {
  *code = 201;
  return 1;
}

TEST_F(ErrorTest, FiltersChooseWhetherAndWhatToShow) {
  int calls = 0;
  {
    // The inner scope closes this frame before outer is opened, so that RelabellingFilter is the
    // only filter left to ask.
    ErrorFrame frame(SuppressingFilter, reinterpret_cast<std::intptr_t>(&calls));
    const ErrorCode code = frame.Run([] { Error(520, 1); });
    EXPECT_EQ(code, 520);
    EXPECT_EQ(ErrorGet(), 520);
  }
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(shown_.empty());
  ErrorClear();

  // The innermost frame with a filter is asked; frames without one are passed over.
  ErrorFrame outer(RelabellingFilter);
  const ErrorCode code = outer.Run([&] {
    ErrorFrame inner;
    const ErrorCode caught = inner.Run([] { Error(530, 0); });
    EXPECT_EQ(caught, 530);
  });
  // 530 was never cleared, yet outer returns 0: Run reports an unwind that reached its own frame,
  // not the pending code.
  EXPECT_EQ(code, 0);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].text.rfind("There is not enough available memory", 0), 0u);
}

TEST_F(ErrorTest, AFailedBoxFallsBackToTheSystemModalText) {
  // MessageBox returns 0 when it cannot open a box. The module then tries a system modal one,
  // which gets IDOK, so a single raise records two boxes.
  answers_ = {0, IDOK};
  EXPECT_EQ(RaiseInFrame(530, 1), 530);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_TRUE(shown_[1].type & MB_SYSTEMMODAL);
  EXPECT_EQ(shown_[1].text.rfind("There is not enough available memory", 0), 0u);
}

// With a main window, the fallback box is its, so that it opens above it and not behind.
TEST_F(ErrorTest, TheFallbackBoxBelongsToTheMainWindow) {
  HWND main = CreateWindowEx(0, "STATIC", "Main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                             nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  const HWND before = SetGlobalWnd(main);
  answers_ = {0, IDOK};
  EXPECT_EQ(RaiseInFrame(530, 0), 530);
  // The old handle goes back before the window is destroyed and before the ASSERT, which can leave
  // the test early, so no dead handle stays registered.
  SetGlobalWnd(before);
  DestroyWindow(main);
  ASSERT_EQ(shown_.size(), 2u);
  EXPECT_EQ(shown_[0].owner, main);
  EXPECT_EQ(shown_[1].owner, main);
}

TEST_F(ErrorTest, FrameBookkeeping) {
  ErrorResetJmp();
  EXPECT_EQ(ErrorNumJmpBuffers(), 0);
  {
    ErrorFrame a;
    ErrorFrame b;
    EXPECT_EQ(ErrorNumJmpBuffers(), 2);
    // The first Pop takes the count from 2 to 1. The second does nothing, so it cannot remove the
    // entry that belongs to a.
    b.Pop();
    b.Pop();
    EXPECT_EQ(ErrorNumJmpBuffers(), 1);
  }
  EXPECT_EQ(ErrorNumJmpBuffers(), 0);

  ErrorFrame keep;
  // Empties the table while keep still exists. Neither its Pop nor its destructor may then take
  // the count below 0.
  Error_FlushBuffers();
  EXPECT_EQ(ErrorNumJmpBuffers(), 0);
  keep.Pop();  // nothing left to pop
  EXPECT_EQ(ErrorNumJmpBuffers(), 0);
}

TEST_F(ErrorTest, TheFrameTableIsBounded) {
  // Thirty nested frames fill the table; opening one more raises 708, which unwinds to the
  // thirtieth.
  std::vector<ErrorCode> caught;
  // A std::function, because a lambda cannot call itself by name. Each level opens one frame, so
  // inside Run the table count equals depth.
  std::function<void(int)> nest = [&](int depth) {
    ErrorFrame frame;
    caught.push_back(frame.Run([&] {
      EXPECT_EQ(ErrorNumJmpBuffers(), depth);
      if (depth < kMaxErrorFrames) {
        nest(depth + 1);
      } else {
        // The constructor itself raises, so control goes straight back to the Run of the deepest
        // registered frame.
        ErrorFrame one_too_many;
        ADD_FAILURE() << "a frame past the table was registered";
      }
    }));
  };
  nest(1);
  ASSERT_EQ(caught.size(), static_cast<size_t>(kMaxErrorFrames));
  EXPECT_EQ(caught.front(), kErrTooManyFrames);  // the innermost frame returns first
  // The innermost frame does not pass 708 on, so the other 29 see their bodies finish normally and
  // return 0.
  EXPECT_EQ(caught.back(), 0);
  EXPECT_EQ(ErrorNumJmpBuffers(), 0);
}

TEST_F(ErrorTest, AnUnwindCutsTheCursorStackBackToTheFramesDepth) {
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  HCURSOR cross = LoadCursor(nullptr, IDC_CROSS);
  HCURSOR before = GetCursor();
  Cursor_Set(wait);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    Cursor_Set(cross);
    Cursor_Set(wait);
    // One cursor was set before the frame opened and two inside it. The unwind drops those two,
    // and Cursor_Restore below takes off the first.
    EXPECT_EQ(Cursor_GetStackPtr(), 3);
    Error(101, 0);
  });
  EXPECT_EQ(code, 101);
  EXPECT_EQ(Cursor_GetStackPtr(), 1);
  Cursor_Restore();
  EXPECT_EQ(GetCursor(), before);
}

TEST_F(ErrorTest, AFileErrorNamesTheFileItConcerns) {
  const std::string full = Error_Text(530);
  {
    // Declared before outer, so the characters behind the pointer outlive the place that was given
    // them.
    const std::string family = "/home/ann/Family Files/Smith.gvx";
    ErrorPlace outer(family.c_str());
    {
      // A copy writes a temporary file first: the file the user asked for is named.
      ErrorPlace inner("/home/ann/Family Files/Smith.001");
      EXPECT_EQ(RaiseInFrame(530, 1), 530);
      ErrorClear();
    }
    // Only file errors name it.
    EXPECT_EQ(RaiseInFrame(406, 0), 406);
    ErrorClear();
  }
  EXPECT_EQ(RaiseInFrame(530, 0), 530);
  ASSERT_EQ(shown_.size(), 3u);
  EXPECT_EQ(shown_[0].text, full + "\n\n/home/ann/Family Files/Smith.gvx");
  EXPECT_EQ(shown_[1].text, Error_Text(406));
  EXPECT_EQ(shown_[2].text, full);
}

TEST_F(ErrorTest, SystemErrorsMapToFileCodes) {
  const struct {
    int os_error;
    ErrorCode code;
    bool retryable;
  } cases[] = {{2, 512, true},   {3, 513, true},   {4, 533, true},   {5, 532, false},
               {32, 532, false}, {33, 532, false}, {6, 522, true},   {8, 530, true},
               {18, 516, true},  {19, 515, true},  {21, 517, true},  {25, 518, true},
               {27, 518, true},  {30, 518, true},  {29, 519, true},  {31, 539, true},
               {82, 514, true},  {39, 530, true},  {112, 530, true}, {9999, 707, false}};
  for (const auto& c : cases) {
    // Starts at 1 to show where the mapping withdraws Retry: 5, 32, 33 and the unknown 9999 set it
    // to 0, the other rows leave it set.
    int retryable = 1;
    EXPECT_EQ(Error_FromSystemError(c.os_error, &retryable), c.code) << c.os_error;
    EXPECT_EQ(retryable != 0, c.retryable) << c.os_error;
  }

  // A sharing violation raised as retryable shows no Retry button.
  ErrorFrame frame;
  // -32 is read as 32 and mapped to 532, which clears the retry flag, so the box has only OK
  // although the caller passed 1.
  EXPECT_EQ(frame.Run([] { DBErrorDos(-32, 1); }), 532);
  ASSERT_EQ(shown_.size(), 1u);
  EXPECT_EQ(shown_[0].type & MB_TYPEMASK, MB_OK);
}

TEST(DBErrorDosCodeTest, NegativeNumbersAndRuntimeErrors) {
  EXPECT_EQ(DBErrorDosCode(-32), 32);
  EXPECT_EQ(DBErrorDosCode(45), 45);
  errno = ENOENT;
  EXPECT_EQ(DBErrorDosCode(2), 2);
  errno = EACCES;
  // A zero argument takes the error from errno and translates it: EACCES comes back as 5, the
  // Windows number for access denied.
  EXPECT_EQ(DBErrorDosCode(0), 5);
}

TEST_F(ErrorTest, PaintingIsHeldBackWhileAnErrorIsPending) {
  EXPECT_EQ(Paint_Allowed(), 1);
  EXPECT_EQ(Paint_WasDisallowed(), 0);
  ErrorSet(512);
  EXPECT_EQ(Paint_Allowed(), 0);
  ErrorClear();
  // The refusal is remembered past ErrorClear, and reading it resets it: the first call gives 1,
  // the next 0.
  EXPECT_EQ(Paint_WasDisallowed(), 1);
  EXPECT_EQ(Paint_WasDisallowed(), 0);
  // Holds painting back with no error pending, until Paint_Allow.
  Paint_Disallow();
  EXPECT_EQ(Paint_Allowed(), 0);
  Paint_Allow();
  EXPECT_EQ(Paint_Allowed(), 1);
}

TEST_F(ErrorTest, PropagateUnwindsOnlyWhenSomethingIsPending) {
  ErrorFrame frame;
  EXPECT_EQ(frame.Run([] { Error_Propagate(); }), 0);
  // ErrorSet only records the code. Nothing unwinds until Error_Propagate runs inside second.
  ErrorSet(540);
  ErrorFrame second;
  EXPECT_EQ(second.Run([] { Error_Propagate(); }), 540);
}

TEST(ErrorExitTest, AnUnwindWithNoFrameEndsTheProcessAsAFailure) {
  // An exit status keeps only the low byte, so 530 arrives as 18. The statement runs in a child
  // process, so the answerer set there does not reach other tests.
  EXPECT_EXIT(
      {
        set_message_box_answerer([](HWND, LPCSTR, LPCSTR, UINT) { return IDOK; });
        Error(530, 0);
      },
      ::testing::ExitedWithCode(530 & 0xFF), "unhandled error 530");
  // A code whose low byte is zero still reads as failure.
  EXPECT_EXIT(ErrorLongJmp(512), ::testing::ExitedWithCode(1), "unhandled error 512");
}

}  // namespace
