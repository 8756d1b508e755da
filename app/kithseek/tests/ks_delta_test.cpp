/*
 * Checks how a name is rebuilt from the previous name and a run of operation bytes, how a whole
 * delta is cut from a byte stream, and how the letter case of a name is set. Small helpers build
 * the operation bytes, so a table row reads as a list of steps. Apply runs KsDelta_Apply into a
 * guarded buffer and hands back the code, the name and the state of the guard. The
 * KsDelta_Complete fixture keeps one buffer through a test, so a later call meets what an earlier
 * one left in it.
 */
#include "app/kithseek/ks_delta.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/store/tests/support/store_test.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Delta-building helpers: each returns the operation bytes for one step.
Bytes Copy(std::uint8_t n) { return {KsDelta_Op(kKsDeltaCopy, n)}; }
// An end copies n more characters of the previous name before it stops, so End(5) alone repeats
// "SMITH".
Bytes End(std::uint8_t n) { return {KsDelta_Op(kKsDeltaCopyEnd, n)}; }
// A skip moves on in the previous name and writes nothing, so the next copy starts behind the
// skipped part.
Bytes Skip(std::uint8_t n) { return {KsDelta_Op(kKsDeltaSkip, n)}; }
// The run length shares a byte with the operation, so callers keep text to 63 bytes.
Bytes Literal(const std::string& text) {
  Bytes out{KsDelta_Op(kKsDeltaLiteral, static_cast<std::uint8_t>(text.size()))};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}
Bytes Delta(std::initializer_list<Bytes> steps) {
  Bytes out;
  for (const Bytes& s : steps) out.insert(out.end(), s.begin(), s.end());
  return out;
}
// Literal runs of at most 63 bytes for a whole text.
Bytes Literals(const std::string& text) {
  Bytes out;
  // A text of 255 characters becomes five runs: four of 63 and one of 3.
  for (std::size_t at = 0; at < text.size(); at += 63) {
    const Bytes piece = Literal(text.substr(at, 63));
    out.insert(out.end(), piece.begin(), piece.end());
  }
  return out;
}

// The new name in a buffer with a guard zone behind its kKsNameMax + 1 bytes.
struct Decoded {
  ErrorCode code;
  std::string name;
  bool guard_intact;
};
Decoded Apply(const std::string& previous, const Bytes& delta) {
  constexpr std::size_t kGuard = 64;
  // The fill byte makes a write into the guard zone visible. The search for the terminator is
  // bounded as well, so a missing one shows up as a wrong name and not as a read past the buffer.
  std::vector<char> out(kKsNameMax + 1 + kGuard, '\x55');
  Decoded d;
  d.code = KsDelta_Apply(out.data(), previous.c_str(), delta.data(),
                         static_cast<std::uint32_t>(delta.size()));
  d.name = std::string(out.data(), strnlen(out.data(), kKsNameMax + 1));
  d.guard_intact = true;
  for (std::size_t i = kKsNameMax + 1; i < out.size(); ++i) d.guard_intact &= out[i] == '\x55';
  return d;
}

// The SMYTHE row, traced: copy "SM", skip "I", write "Y", copy "TH", write "E", end with nothing
// more to copy.
TEST(KsDeltaTest, DeltasRebuildTheNextNameFromThePreviousOne) {
  const std::string long_name(255, 'Q');
  const std::string name64 = std::string(63, 'A') + "B";
  struct Case {
    const char* what;
    std::string previous;
    Bytes delta;
    std::string expected;
  };
  const Case cases[] = {
      {"the same name again", "SMITH", End(5), "SMITH"},
      {"SMITH to SMYTHE", "SMITH",
       Delta({Copy(2), Skip(1), Literal("Y"), Copy(2), Literal("E"), End(0)}), "SMYTHE"},
      {"a first name after none", "", Delta({Literal("JOHN"), Literal(" DOE"), End(0)}),
       "JOHN DOE"},
      {"a surname changed in the middle", "JOHN SMITH JR",
       Delta({Copy(5), Skip(5), Literal("BROWN"), End(3)}), "JOHN BROWN JR"},
      {"a capitalised prefix before the rest", "DONALD", Delta({Literal("Mc"), End(6)}),
       "McDONALD"},
      {"a name shorter than the previous", "ELIZABETH", Delta({Copy(3), Skip(6), End(0)}), "ELI"},
      {"the same long name takes two operations", name64, Delta({Copy(63), End(1)}), name64},
      {"the longest name", "", Delta({Literals(long_name), End(0)}), long_name},
      {"empty operations in between", "ANN", Delta({Copy(0), Skip(0), Literal(""), End(3)}), "ANN"},
  };
  for (const Case& c : cases) {
    const Decoded d = Apply(c.previous, c.delta);
    EXPECT_EQ(d.code, 0) << c.what;
    EXPECT_EQ(d.name, c.expected) << c.what;
  }
}

// An operation that does not fit adds nothing, and the name keeps what earlier ones built. In the
// copying row four copies give 252 characters; "ZZZZ" would make 256, so the name stays at 252.
TEST(KsDeltaTest, DeltasThatDoNotFitBreakTheConnectionAndStayInsideTheName) {
  const std::string long_name(255, 'Q');
  struct Case {
    const char* what;
    std::string previous;
    Bytes delta;
    std::string built;  // what the name holds when decoding stops
  };
  const Case cases[] = {
      {"a copy past the previous name", "SMITH", Delta({Copy(3), Copy(3), End(0)}), "SMI"},
      {"an end past the previous name", "SMITH", End(6), ""},
      {"a skip past the previous name", "SMITH", Delta({Skip(6), End(0)}), ""},
      {"a copy after skipping to the end", "SMITH", Delta({Skip(5), Copy(1), End(0)}), ""},
      {"a literal run past the delta", "", Bytes{KsDelta_Op(kKsDeltaLiteral, 10), 'A', 'B'}, ""},
      {"a name past 255 characters", "", Delta({Literals(long_name), Literal("X"), End(0)}),
       long_name},
      {"a name past 255 by copying", long_name,
       Delta({Copy(63), Copy(63), Copy(63), Copy(63), Literal("ZZZZ"), End(0)}),
       long_name.substr(0, 252)},
      {"no end", "SMITH", Delta({Copy(5)}), "SMITH"},
      {"nothing at all", "SMITH", Bytes{}, ""},
  };
  for (const Case& c : cases) {
    const Decoded d = Apply(c.previous, c.delta);
    EXPECT_EQ(d.code, kErrKsConnectionBroken) << c.what;
    EXPECT_EQ(d.name, c.built) << c.what;
    EXPECT_TRUE(d.guard_intact) << c.what;
  }
}

class KsDeltaCompleteTest : public StoreTest {
 protected:
  void TearDown() override {
    HugeBuf_Free(&delta_);
    StoreTest::TearDown();
  }
  // Gives the length of the first whole delta, or -1 while more bytes are needed. The count is
  // separate from the vector so that a test can offer fewer bytes than it holds.
  std::int32_t Complete(const Bytes& bytes, std::size_t count) {
    return KsDelta_Complete(bytes.data(), static_cast<std::uint32_t>(count), &delta_);
  }
  Bytes Held() const {
    const std::uint32_t n = HugeBuf_Length(&delta_);
    // An empty buffer has no first byte to point at.
    if (n == 0) return {};
    const std::uint8_t* p = HugeBuf_Ptr(&delta_, 0);
    return Bytes(p, p + n);
  }
  HugeBuf delta_;
};

// The first delta is 9 bytes long and the second is 1. Offered all 10 bytes, the call still takes
// only 9, and the caller finds the next delta behind them.
TEST_F(KsDeltaCompleteTest, ADeltaIsCompleteOnlyWithItsEndAndNotBeforeItsLiteralsArrive) {
  // The literal holds a byte that reads as an end operation: it must be taken as a letter.
  const Bytes first =
      Delta({Copy(2), Skip(1), Literal(std::string("Y\x05", 2)), Copy(2), Literal("E"), End(0)});
  const Bytes second = Delta({End(4)});
  Bytes stream = first;
  stream.insert(stream.end(), second.begin(), second.end());
  HugeBuf_Append(&delta_, "stale", 5);  // the buffer is emptied before a delta goes in

  // Cut at each byte: incomplete until the first end, and never read past the count.
  for (std::size_t cut = 0; cut < first.size(); ++cut) {
    const Bytes piece(stream.begin(), stream.begin() + cut);
    EXPECT_EQ(Complete(piece, piece.size()), -1) << "cut at " << cut;
  }
  EXPECT_EQ(Complete(stream, first.size()), static_cast<std::int32_t>(first.size()));
  EXPECT_EQ(Held(), first);
  EXPECT_EQ(Complete(stream, stream.size()), static_cast<std::int32_t>(first.size()));
  EXPECT_EQ(Held(), first);
  const Bytes rest(stream.begin() + static_cast<std::ptrdiff_t>(first.size()), stream.end());
  EXPECT_EQ(Complete(rest, rest.size()), 1);
  EXPECT_EQ(Held(), second);

  const Decoded d = Apply("SMITH", first);
  EXPECT_EQ(d.code, 0);
  EXPECT_EQ(d.name, std::string("SMY\x05THE"));
}

// Once kKsDeltaMax bytes hold no end, that many are handed over as if complete, and KsDelta_Apply
// then rejects them for the missing end. The second stream is kKsDeltaMax - 2 skips and a 9-byte
// literal, so its full length is kKsDeltaMax + 7.
TEST_F(KsDeltaCompleteTest, AServerSendingNoEndCannotMakeTheReaderWaitForever) {
  const Bytes endless(3000, KsDelta_Op(kKsDeltaCopy, 0));
  EXPECT_EQ(Complete(endless, 1000), -1);
  EXPECT_EQ(Complete(endless, endless.size()), static_cast<std::int32_t>(kKsDeltaMax));
  EXPECT_EQ(Apply("SMITH", Held()).code, kErrKsConnectionBroken);
  // A literal run reaching over the bound is still waited for, and then taken whole.
  Bytes over(kKsDeltaMax - 2, KsDelta_Op(kKsDeltaSkip, 0));
  const Bytes run = Literal("ABCDEFGH");
  over.insert(over.end(), run.begin(), run.end());
  EXPECT_EQ(Complete(over, over.size() - 1), -1);
  EXPECT_EQ(Complete(over, over.size()), static_cast<std::int32_t>(over.size()));
}

// Only the first character can be raised: "1ST" starts with a digit, so it just has its other
// letters lowered.
TEST(KsNameTest, CapitalizeKeepsTheFirstLetterUpAndTheRestDown) {
  struct Case {
    const char* name;
    const char* expected;
  };
  const Case cases[] = {
      {"mcDONALD", "Mcdonald"},
      {"", ""},
      {"o'BRIEN", "O'brien"},
      {"s", "S"},
      {"1ST", "1st"},
      {"\xC9MILE", "\xC9mile"},  // only A-Z and a-z change case
      {"VAN DER BERG", "Van der berg"},
  };
  for (const Case& c : cases) {
    char out[64];
    KsName_Capitalize(out, c.name);
    EXPECT_STREQ(out, c.expected) << c.name;
  }
}

}  // namespace
