/*
 * Checks the growable byte buffer of huge_buf.h from its growth arithmetic up to writing and
 * compressing its contents. The first fixture holds two buffers that its tests edit through the
 * HugeBuf calls, then compares length, capacity and bytes with literals or with a std::string
 * model. A second fixture builds on it, fills one buffer with 70,000 bytes and sends them to a
 * file through a file handle, a descriptor or a stdio stream, reading the file back afterwards.
 * Failures are provoked on purpose, by a failed allocation, a full device, a file size limit or a
 * cut compressed stream, and the raised error code is checked together with what remains in the
 * buffer or file.
 */
#include "app/store/huge_buf.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/store/tests/support/store_test.h"
#include "wrapper/memory.h"

namespace {

class HugeBufTest : public StoreTest {
 protected:
  // Runs after each test, also when a buffer never got a block, so HugeBuf_Free has to accept an
  // untouched buffer. The buffers go before the base fixture is torn down.
  void TearDown() override {
    HugeBuf_Free(&buf_);
    HugeBuf_Free(&other_);
    StoreTest::TearDown();
  }

  // Copies by length, so embedded zero bytes are kept. An empty buffer is answered without asking
  // for a pointer, because it may have no block at all.
  std::string Bytes(const HugeBuf* b) const {
    const std::uint32_t n = HugeBuf_Length(b);
    return n == 0 ? std::string() : std::string(reinterpret_cast<char*>(HugeBuf_Ptr(b, 0)), n);
  }
  std::string Bytes() const { return Bytes(&buf_); }

  // Neither buffer is passed to HugeBuf_Init; the tests rely on a fresh one having length 0 and
  // capacity 0.
  HugeBuf buf_;
  HugeBuf other_;
};

// Pins the growth rule. The length asked for is rounded up to 16 bytes, or to 32768 in the large
// forms, and 8 spare bytes are added. When the block must grow, half again of the old capacity is
// taken instead if that is more, rounded the same way.
TEST_F(HugeBufTest, GrowsToWhatIsAskedOrHalfAgainAndNeverShrinks) {
  EXPECT_EQ(HugeBuf_Length(&buf_), 0u);
  EXPECT_EQ(huge_buf_capacity(&buf_), 0u);

  // Each row: an operation, then the length and capacity it leaves.
  struct Step {
    const char* what;
    std::function<void(HugeBuf*)> op;
    std::uint32_t length;
    std::uint32_t capacity;
  };
  // The rows run in order on one buffer, so each capacity depends on the row before. With 24
  // bytes, 16 of data still fit because 16 + 8 = 24; the 17th forces a growth to 32 + 8 = 40.
  // Likewise 100 becomes 112 + 8 = 120, and 113 no longer fits since 113 + 8 = 121.
  const std::vector<Step> steps = {
      {"reserve 0 with set", [](HugeBuf* b) { HugeBuf_Reserve(b, 0, 1); }, 0, 8},
      {"append 1", [](HugeBuf* b) { HugeBuf_Append(b, "x", 1); }, 1, 24},
      {"append 15 more", [](HugeBuf* b) { HugeBuf_Append(b, "0123456789abcde", 15); }, 16, 24},
      {"append 1 more", [](HugeBuf* b) { HugeBuf_Append(b, "y", 1); }, 17, 40},
      {"reserve less with set", [](HugeBuf* b) { HugeBuf_Reserve(b, 3, 1); }, 3, 40},
      {"reserve more without set", [](HugeBuf* b) { HugeBuf_Reserve(b, 100, 0); }, 3, 120},
      // Half again (180) is more than the 16-byte step would give.
      {"reserve a little more", [](HugeBuf* b) { HugeBuf_Reserve(b, 113, 0); }, 3, 184},
      {"large reserve", [](HugeBuf* b) { HugeBuf_ReserveLarge(b, 32769, 0); }, 3, 65544},
      // Half again of 65544 is a little more than the 98312 asked, so the next large grain.
      {"large append past it",
       [](HugeBuf* b) {
         // Added to the 3 bytes present this makes 65537, one more than a block of 65544 holds
         // beside its 8 spare bytes, so the append has to grow it.
         const std::string bytes(65534, 'z');
         HugeBuf_AppendLarge(b, bytes.data(), 65534);
       },
       65537, 131080},
      {"truncate beyond", [](HugeBuf* b) { HugeBuf_Truncate(b, 70000); }, 65537, 131080},
      {"clear", [](HugeBuf* b) { HugeBuf_Clear(b); }, 0, 131080},
  };
  for (const Step& step : steps) {
    step.op(&buf_);
    EXPECT_EQ(HugeBuf_Length(&buf_), step.length) << step.what;
    EXPECT_EQ(huge_buf_capacity(&buf_), step.capacity) << step.what;
  }

  // The large grain applies from the first byte: 1 is rounded up to 32768, and the 8 spare bytes
  // make 32776.
  HugeBuf_ReserveLarge(&other_, 1, 1);
  EXPECT_EQ(huge_buf_capacity(&other_), 32776u);
  HugeBuf_Free(&other_);
  // Appending nothing to an empty buffer still gives it a block.
  HugeBuf_Append(&other_, nullptr, 0);
  EXPECT_EQ(huge_buf_capacity(&other_), 8u);
}

// A buffer built a byte at a time is moved a few dozen times, not once every 16 bytes, and
// keeps every byte through the moves.
TEST_F(HugeBufTest, ABufferBuiltByteByByteGrowsGeometrically) {
  constexpr std::uint32_t kBytes = 1u << 20;
  int growths = 0;
  std::uint32_t capacity = 0;
  for (std::uint32_t i = 0; i < kBytes; ++i) {
    const auto byte = static_cast<std::uint8_t>(i * 13);
    HugeBuf_Append(&buf_, &byte, 1);
    // A changed capacity stands for one growth, so the moves are counted without looking into the
    // allocator.
    if (huge_buf_capacity(&buf_) != capacity) {
      ++growths;
      capacity = huge_buf_capacity(&buf_);
    }
  }
  // Growing by half from 24 bytes passes one mebibyte after about 27 growths, while fixed steps of
  // 16 bytes would need some 65,000. The second bound keeps the price in unused memory below the
  // size of the data.
  EXPECT_LT(growths, 40);
  EXPECT_LT(capacity, kBytes * 2);
  bool same = true;
  for (std::uint32_t i = 0; i < kBytes && same; ++i) {
    same = *HugeBuf_Ptr(&buf_, i) == static_cast<std::uint8_t>(i * 13);
  }
  EXPECT_TRUE(same);
  // Element counts grown one at a time take the same road.
  for (std::uint32_t n = 1; n <= 100000; ++n) HugeBuf_SetLongCount(&other_, n);
  EXPECT_EQ(HugeBuf_LongCount(&other_), 100000u);
  // 100,000 elements of 4 bytes are 400,000 bytes, so the limit is again twice the data.
  EXPECT_LT(huge_buf_capacity(&other_), 800000u);
}

// Truncating only lowers the length: the bytes behind it stay and come back when the length is
// raised again. Clearing keeps the block too but zeroes it, so a later reserve shows zeros and not
// old data.
TEST_F(HugeBufTest, UnusedBytesReadZeroAndGivenUpBytesKeepTheirValues) {
  HugeBuf_Append(&buf_, "abcdef", 6);
  HugeBuf_Truncate(&buf_, 2);
  HugeBuf_Reserve(&buf_, 10, 1);
  // The expected text is built with an explicit length, as a std::string made from the bare
  // literal would end at the first zero byte.
  EXPECT_EQ(Bytes(), std::string("abcdef\0\0\0\0", 10));

  HugeBuf_Clear(&buf_);
  HugeBuf_Reserve(&buf_, 10, 1);
  EXPECT_EQ(Bytes(), std::string(10, '\0'));
}

// AppendString writes over the previous terminator, so two calls leave one text with a single zero
// at its end. AppendZ keeps each terminator, giving 4 + 4 = 8 bytes. InsertText puts in the
// characters without their terminator, which would otherwise cut the text in two.
TEST_F(HugeBufTest, TextAppendsKeepTerminators) {
  HugeBuf_AppendString(&buf_, "abc");
  HugeBuf_AppendString(&buf_, "de");
  EXPECT_EQ(Bytes(), std::string("abcde\0", 6));

  HugeBuf_AppendZ(&other_, "abc");
  HugeBuf_AppendZ(&other_, "abc");
  EXPECT_EQ(Bytes(&other_), std::string("abc\0abc\0", 8));

  HugeBuf_InsertText(&buf_, 1, "XY");
  EXPECT_EQ(Bytes(), std::string("aXYbcde\0", 8));
}

// The calls treat a bad range differently. CopyOut and Delete clip it to the data, AppendRange
// takes the whole range or nothing, and Insert moves an offset beyond the end back to the end.
TEST_F(HugeBufTest, RangesOutsideTheDataCopyOrAppendOnlyWhatIsThere) {
  HugeBuf_Append(&other_, "0123456789", 10);
  char out[16] = {};
  // Only bytes 7, 8 and 9 exist, so 3 of the 10 asked for are copied and the count says so.
  EXPECT_EQ(HugeBuf_CopyOut(&other_, out, 7, 10), 3u);
  EXPECT_EQ(std::string(out, 3), "789");
  EXPECT_EQ(HugeBuf_CopyOut(&other_, out, 10, 5), 0u);
  EXPECT_EQ(HugeBuf_CopyOut(&other_, out, 12, 5), 0u);

  HugeBuf_AppendRange(&buf_, &other_, 8, 3);  // past the end: nothing
  EXPECT_EQ(HugeBuf_Length(&buf_), 0u);
  HugeBuf_AppendRange(&buf_, &other_, 8, 2);
  HugeBuf_AppendBuf(&buf_, &other_);
  EXPECT_EQ(Bytes(), "890123456789");

  HugeBuf_Delete(&buf_, 9, 100);  // a delete past the end removes only what is there
  EXPECT_EQ(Bytes(), "890123456");
  HugeBuf_Delete(&buf_, 20, 1);
  EXPECT_EQ(Bytes(), "890123456");
  HugeBuf_Insert(&buf_, 50, 2, "!!");  // an insert past the end appends
  EXPECT_EQ(Bytes(), "890123456!!");
}

// A source inside the destination goes stale when the block is reallocated or its tail is shifted,
// so the buffer calls must find it again after making room.
TEST_F(HugeBufTest, CopiesFromItselfSurviveTheBlockMoving) {
  HugeBuf_Append(&buf_, "abcdefgh", 8);
  HugeBuf_AppendBuf(&buf_, &buf_);
  EXPECT_EQ(Bytes(), "abcdefghabcdefgh");
  // This is the append that moves the block: 16 bytes just fit in a capacity of 24, but 19 need
  // 27.
  HugeBuf_AppendRange(&buf_, &buf_, 2, 3);
  EXPECT_EQ(Bytes(), "abcdefghabcdefghcde");

  // Inserting a piece of itself: before, after and across the insertion point.
  HugeBuf_Free(&buf_);
  HugeBuf_Append(&buf_, "0123456789", 10);
  // The source lies before the insertion point and stays where it is while the tail moves.
  HugeBuf_Insert(&buf_, 5, 2, HugeBuf_Ptr(&buf_, 0));
  EXPECT_EQ(Bytes(), "012340156789");
  // The source "789" lies behind the insertion point, so it has moved up by 3 by the time it is
  // copied.
  HugeBuf_Insert(&buf_, 0, 3, HugeBuf_Ptr(&buf_, 9));
  EXPECT_EQ(Bytes(), "789012340156789");
  // The source "9012" covers offsets 2 to 5 and the insertion point is 4: "90" stays and "12"
  // moves up by 4, so the copy needs two parts. The block moves as well, since the result has 19
  // bytes.
  HugeBuf_Insert(&buf_, 4, 4, HugeBuf_Ptr(&buf_, 2));
  EXPECT_EQ(Bytes(), "7890901212340156789");
}

// Random appends, inserts, deletes, truncations and copies against a std::string.
TEST_F(HugeBufTest, RandomEditsMatchAStringModel) {
  struct Case {
    unsigned seed;
    int operations;
    std::uint32_t max_piece;
  };
  for (const Case& c : {Case{1, 2000, 8}, Case{2, 2000, 100}, Case{3, 300, 5000}}) {
    SCOPED_TRACE(::testing::Message() << "seed " << c.seed << " piece " << c.max_piece);
    // The seeds are fixed and the generator's output is set by the C++ standard, so a failing step
    // can be reproduced from the seed and step in the message.
    std::mt19937 rng(c.seed);
    std::string model;
    HugeBuf b;
    // Gives a number from 0 to bound - 1; the bound must not be 0, which is why the model's size
    // is passed plus one.
    auto pick = [&](std::uint32_t bound) { return static_cast<std::uint32_t>(rng() % bound); };
    for (int step = 0; step < c.operations; ++step) {
      std::string piece(pick(c.max_piece) + 1, '\0');
      for (char& ch : piece) ch = static_cast<char>('a' + pick(26));
      const std::uint32_t n = static_cast<std::uint32_t>(piece.size());
      // The offset may equal the size, so edits exactly at the end are drawn too.
      const std::uint32_t off = pick(static_cast<std::uint32_t>(model.size()) + 1);
      switch (pick(6)) {
        case 0:
          HugeBuf_Append(&b, piece.data(), n);
          model += piece;
          break;
        case 1:
          HugeBuf_Insert(&b, off, n, piece.data());
          model.insert(off, piece);
          break;
        case 2:
          HugeBuf_Delete(&b, off, n);
          if (off < model.size()) model.erase(off, n);
          break;
        case 3:
          HugeBuf_Truncate(&b, off + n / 2);
          // Truncating never lengthens the buffer, so the model is limited to its present size; a
          // plain resize would pad it with zeros.
          model.resize(std::min<std::size_t>(model.size(), off + n / 2));
          break;
        case 4:
          HugeBuf_AppendLarge(&b, piece.data(), n);
          model += piece;
          break;
        default: {
          std::string out(n, '?');
          const std::uint32_t got = HugeBuf_CopyOut(&b, out.data(), off, n);
          const std::string expected = off < model.size() ? model.substr(off, n) : "";
          // The comparison also checks the returned count, since a wrong count gives a text of
          // another length.
          ASSERT_EQ(out.substr(0, got), expected);
        }
      }
      ASSERT_EQ(Bytes(&b), model) << "step " << step;
      // Once there is a block, 8 bytes must stay spare behind the data after every edit. A buffer
      // without a block is exempt.
      if (huge_buf_capacity(&b) != 0) {
        ASSERT_GE(huge_buf_capacity(&b), HugeBuf_Length(&b) + 8);
      }
    }
    HugeBuf_Free(&b);
  }
}

// The typed views share one byte length, and each count is that length divided by the element
// size, rounded down. Setting a count sets the length, also downwards: five 20-byte items make 100
// bytes, and one 8-byte point then cuts it to 8.
TEST_F(HugeBufTest, ElementViewsCountWholeElements) {
  HugeBuf_SetLongCount(&buf_, 3);
  EXPECT_EQ(HugeBuf_Length(&buf_), 12u);
  *HugeBuf_LongAt(&buf_, 2) = 0xDEADBEEF;
  EXPECT_EQ(HugeBuf_LongCount(&buf_), 3u);
  EXPECT_EQ(*HugeBuf_LongAt(&buf_, 2), 0xDEADBEEFu);
  EXPECT_EQ(*HugeBuf_LongAt(&buf_, 0), 0u);

  HugeBuf_SetShortCount(&buf_, 21);  // 42 bytes: two 20-byte items, the rest dropped
  EXPECT_EQ(KsItems_Count(&buf_), 2u);
  EXPECT_EQ(KsModel_Count16(&buf_), 2u);
  KsItems_SetCount(&buf_, 5);
  EXPECT_EQ(HugeBuf_Length(&buf_), 100u);
  PointBuf_Reserve(&buf_, 1);
  EXPECT_EQ(HugeBuf_Length(&buf_), 8u);
}

TEST_F(HugeBufTest, MemoryShortageRaises406AndLeavesTheBufferAsItWas) {
  HugeBuf_Append(&buf_, "abc", 3);
  // Armed after the first append, which already has its block of 24 bytes. The next append needs
  // 19 + 8 = 27 bytes, so it has to allocate and meets the failure.
  memory_fail_next(1);
  EXPECT_EQ(Raised([&] { HugeBuf_Append(&buf_, "0123456789abcdef", 16); }), 406);
  EXPECT_EQ(Bytes(), "abc");

  // A length the 32-bit head cannot hold is refused the same way, without trying.
  EXPECT_EQ(Raised([&] { HugeBuf_Reserve(&buf_, 0xFFFFFFFFu, 1); }), 406);
  EXPECT_EQ(Bytes(), "abc");
}

// Writing out: the pieces, the progress lines and what a failing disk does.
class HugeBufWriteTest : public HugeBufTest {
 protected:
  void SetUp() override {
    HugeBufTest::SetUp();
    // A name of this process's own: the program's shards run side by side in one build folder.
    path_ = std::string(GVX_BINARY_DIR) + "/huge_buf_write_test." + std::to_string(::getpid()) +
            "." + testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
    // 70,000 bytes are more than two pieces of 32,000, so each writer goes through two full pieces
    // and a last one of 6,000.
    for (std::uint32_t i = 0; i < 70000; ++i) {
      const auto byte = static_cast<std::uint8_t>(i * 7);
      HugeBuf_Append(&buf_, &byte, 1);
    }
  }
  void TearDown() override {
    ::unlink(path_.c_str());
    HugeBufTest::TearDown();
  }

  // Reads until fread gives nothing; a file that cannot be opened reads as empty text.
  std::string ReadBack() const {
    std::string data;
    if (std::FILE* f = std::fopen(path_.c_str(), "rb")) {
      char chunk[4096];
      std::size_t n;
      while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.append(chunk, n);
      std::fclose(f);
    }
    return data;
  }

  std::string path_;
};

TEST_F(HugeBufWriteTest, FileAndHandleFormsWriteEverythingWithProgress) {
  // One line follows each piece, with percentage and kibibytes rounded down: 32,000 of 70,000 is
  // 45% and 31 KiB, 64,000 is 91% and 62 KiB, the whole is 68 KiB. The carriage return lets each
  // line overwrite the one before.
  const std::string expected_progress =
      "Writing:   45%         31\r"
      "Writing:   91%         62\r"
      "Writing:  100%         68\r";
  const HFILE file = _lcreat(path_.c_str(), 0);
  ASSERT_NE(file, HFILE_ERROR);
  ::testing::internal::CaptureStdout();
  HugeBuf_WriteFile(&buf_, file);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected_progress);
  _lclose(file);
  EXPECT_EQ(ReadBack(), Bytes());

  // The file is emptied first, so the bytes read back can only come from the descriptor form.
  const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ::testing::internal::CaptureStdout();
  HugeBuf_WriteHandle(&buf_, fd);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), expected_progress);
  ::close(fd);
  EXPECT_EQ(ReadBack(), Bytes());
}

TEST_F(HugeBufWriteTest, StreamFormWritesEverythingSilently) {
  std::FILE* f = std::fopen(path_.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ::testing::internal::CaptureStdout();
  HugeBuf_WriteStream(&buf_, f);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // Closing flushes the stdio buffer; before that the file may lack its last bytes.
  std::fclose(f);
  EXPECT_EQ(ReadBack(), Bytes());

  // An empty buffer writes nothing.
  f = std::fopen(path_.c_str(), "wb");
  HugeBuf_WriteStream(&other_, f);
  std::fclose(f);
  EXPECT_EQ(ReadBack(), "");
}

// /dev/full refuses every write with "no space left".
TEST_F(HugeBufWriteTest, AFullDiskRaises530AndRetryTriesAgain) {
  const HFILE file = _lopen("/dev/full", OF_WRITE);
  ASSERT_NE(file, HFILE_ERROR);
  // Two retries mean three attempts, each ending in a box; the third is not retried and the error
  // is raised.
  retries_left_ = 2;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Raised([&] { HugeBuf_WriteFile(&buf_, file); }), 530);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // nothing is reported as written
  EXPECT_EQ(boxes_, 3);
  _lclose(file);

  const int fd = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Raised([&] { HugeBuf_WriteHandle(&buf_, fd); }), 530);
  ::close(fd);

  std::FILE* f = std::fopen("/dev/full", "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Raised([&] { HugeBuf_WriteStream(&buf_, f); }), 530);
  std::fclose(f);
}

// The file may not grow past 40,000 bytes, so the second piece breaks off after 8,000 of its
// bytes. The user frees room and chooses Retry: the file ends up exactly the buffer, with no
// byte written twice.
TEST_F(HugeBufWriteTest, RetryAfterAPieceBrokeOffWritesTheRestOnce) {
  // By default this signal ends the process when a write passes the size limit. Ignored, it lets
  // the write fail with an error the writer can handle.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Plays the user who frees room: the old limit is back before the retry starts.
  on_box_ = [&] { ::setrlimit(RLIMIT_FSIZE, &saved); };
  // Only the soft limit is lowered. A process without privileges could not raise a lowered hard
  // limit again.
  const rlimit small{40000, saved.rlim_max};

  using Writer = std::function<void()>;
  struct Form {
    const char* name;
    std::function<Writer(const std::string& path)> open;
  };
  std::vector<std::function<void()>> closers;
  const std::vector<Form> forms = {
      {"file",
       [&](const std::string& path) -> Writer {
         const HFILE file = _lcreat(path.c_str(), 0);
         closers.push_back([file] { _lclose(file); });
         return [this, file] { HugeBuf_WriteFile(&buf_, file); };
       }},
      {"handle",
       [&](const std::string& path) -> Writer {
         const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
         closers.push_back([fd] { ::close(fd); });
         return [this, fd] { HugeBuf_WriteHandle(&buf_, fd); };
       }},
      {"stream",
       [&](const std::string& path) -> Writer {
         std::FILE* f = std::fopen(path.c_str(), "wb");
         // Without a stdio buffer the bytes go straight to the file, so the limit is met while the
         // writer runs and not later at fclose.
         std::setvbuf(f, nullptr, _IONBF, 0);
         closers.push_back([f] { std::fclose(f); });
         return [this, f] { HugeBuf_WriteStream(&buf_, f); };
       }},
  };
  for (const Form& form : forms) {
    SCOPED_TRACE(form.name);
    boxes_ = 0;
    retries_left_ = 1;
    const Writer write = form.open(path_);
    ::setrlimit(RLIMIT_FSIZE, &small);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(Raised(write), 0);
    ::testing::internal::GetCapturedStdout();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Closes the file opened in this round, the last one added, before it is read back.
    closers.back()();
    EXPECT_EQ(boxes_, 1);
    EXPECT_TRUE(ReadBack() == Bytes());
  }
  // The callback refers to a local variable of this test, so it must be gone before the function
  // returns.
  on_box_ = nullptr;
  std::signal(SIGXFSZ, SIG_DFL);
}

TEST_F(HugeBufWriteTest, OtherWriteFailuresRaise527) {
  // Creates an empty file, since opening for reading needs an existing one. Writing through a
  // read-only handle then fails for a reason other than lack of space.
  std::fclose(std::fopen(path_.c_str(), "wb"));
  const HFILE file = _lopen(path_.c_str(), OF_READ);
  ASSERT_NE(file, HFILE_ERROR);
  EXPECT_EQ(Raised([&] { HugeBuf_WriteFile(&buf_, file); }), 527);
  _lclose(file);

  const int fd = ::open(path_.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(Raised([&] { HugeBuf_WriteHandle(&buf_, fd); }), 527);
  ::close(fd);
}

// The source never got a block. Both directions must leave the ten bytes of the destination alone,
// neither clearing them nor adding an empty packed stream.
TEST_F(HugeBufTest, CompressionOfAnEmptySourceDoesNothing) {
  HugeBuf_Append(&buf_, "0123456789", 10);
  HugeBuf_Implode(&buf_, &other_, 1);
  HugeBuf_Explode(&buf_, &other_);
  EXPECT_EQ(Bytes(), "0123456789");
}

// Compressed text expands back to the same bytes after what the destination held; a damaged
// stream raises the explode error and leaves the destination as it was.
TEST_F(HugeBufTest, CompressionRoundTripsAndRefusesDamagedStreams) {
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += "0 @I" + std::to_string(i) + "@ INDI\n1 NAME John /Smith/\n";
  HugeBuf_Append(&other_, text.data(), static_cast<std::uint32_t>(text.size()));
  for (int raw : {0, 1}) {
    HugeBuf packed;
    HugeBuf_Init(&packed);
    HugeBuf_Implode(&packed, &other_, raw);
    // The records differ only in their number, so less than a quarter of the size is a modest
    // demand.
    EXPECT_LT(HugeBuf_Length(&packed), text.size() / 4) << raw;

    HugeBuf_Clear(&buf_);
    // Text already in the destination shows that expanding appends and does not replace.
    HugeBuf_Append(&buf_, "head:", 5);
    HugeBuf_Explode(&buf_, &packed);
    EXPECT_EQ(Bytes(), "head:" + text) << raw;

    // Half a stream can still yield good bytes before it breaks off; none of them may stay in the
    // destination after the error.
    HugeBuf_Truncate(&packed, HugeBuf_Length(&packed) / 2);
    EXPECT_EQ(Raised([&] { HugeBuf_Explode(&buf_, &packed); }), 211) << raw;
    EXPECT_EQ(Bytes(), "head:" + text) << raw;
    // The fixture frees only its own two buffers, so this local one is released in each round.
    HugeBuf_Free(&packed);
  }
}

}  // namespace
