// The connection's rules that need no server: the failure table, the dotted-address test, where
// a redirect may lead, the clock's wrap, and the program's network-module hooks.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "app/kithseek/net/ks_net.h"
#include "platform/net/net_module.h"

namespace {

// The codes are written as plain numbers rather than the program's constants, so a changed
// constant fails here as well as a changed row.
TEST(KsNetRules, EverySocketsErrorMapsAsTheTableSays) {
  struct Case {
    std::uint32_t winsock;
    ErrorCode code;
    int retry;
  } cases[] = {
      {10000, 220, 1},
      {10035, 213, 1},
      {10049, 213, 1},
      {10060, 213, 1},
      {10036, 212, 1},
      {10037, 212, 1},
      {10050, 215, 1},
      {10051, 215, 1},
      {10052, 215, 1},
      {10065, 215, 1},
      {11004, 215, 1},
      {10053, 216, 0},
      {10054, 216, 0},
      {10061, 216, 0},
      {10055, 214, 1},
      {10067, 214, 1},
      {10064, 217, 1},
      {11001, 217, 1},
      {11002, 217, 1},
      {10091, 218, 1},
      {10092, 219, 0},
      // Anything else, no error at all among it, is 212 without Retry.
      {0, 212, 0},
      {10045, 212, 0},
      {11003, 212, 0},
      {99999, 212, 0},
  };
  for (const Case& c : cases) {
    // Neither answer is -1, so a path that forgot to write retry would show up, the unlisted
    // errors included.
    int retry = -1;
    EXPECT_EQ(KsNet_MapError(c.winsock, &retry), c.code) << c.winsock;
    EXPECT_EQ(retry, c.retry) << c.winsock;
  }
}

TEST(KsNetRules, OnlyDottedAddressesAreTakenWithoutALookup) {
  struct Case {
    const char* text;
    const char* address;  // null: not a dotted address, looked up as a name
  } cases[] = {
      {"10.1.2.3", "10.1.2.3"},
      {"10..2.3", "10.0.2.3"},  // an empty part counts as 0
      {"255.255.255.255", "255.255.255.255"},
      {"0.0.0.0", "0.0.0.0"},
      {"...", "0.0.0.0"},
      {"10.1.2", nullptr},
      {"10.1.2.300", nullptr},
      {"1.2.3.4.5", nullptr},
      {"10.1.2.3 ", nullptr},
      {"-1.2.3.4", nullptr},
      {"search.example", nullptr},
      {"", nullptr},
      {"4294967296.1.1.1", nullptr},  // no part may overflow its way back under 256
  };
  for (const Case& c : cases) {
    // A value no case expects: it proves that a refused text still sets the address to 0 instead
    // of leaving the caller's old value.
    std::uint32_t address = 0xDEADBEEF;
    const bool dotted = KsNet_ParseAddress(c.text, &address);
    EXPECT_EQ(dotted, c.address != nullptr) << c.text;
    if (c.address != nullptr) {
      // Both sides are in network byte order, so the comparison holds on any machine.
      EXPECT_EQ(address, ::inet_addr(c.address)) << c.text;
    } else {
      EXPECT_EQ(address, 0u) << c.text;
    }
  }
}

TEST(KsNetRules, ARedirectLeadsOnlyWhereASearchServerCanBe) {
  struct Case {
    const char* address;
    bool from_loopback;  // the first server was on loopback
    bool allowed;
  } cases[] = {
      {"198.51.100.7", false, true},    {"198.51.100.7", true, true},
      {"0.0.0.0", true, false},         {"0.1.2.3", true, false},
      {"255.255.255.255", true, false}, {"224.0.0.1", true, false},
      {"239.255.255.250", true, false}, {"223.255.255.255", false, true},
      {"240.0.0.1", false, true},       {"127.0.0.1", false, false},
      {"127.0.0.1", true, true},        {"127.8.9.10", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KsNet_RedirectAllowed(::inet_addr(c.address), c.from_loopback), c.allowed)
        << c.address << (c.from_loopback ? " from loopback" : "");
  }
}

// The test moves this clock by hand, so no real time passes and a limit can be checked to the
// millisecond.
DWORD fixed_now = 0;
DWORD fixed_clock() { return fixed_now; }

TEST(KsNetRules, ElapsedCountsWholeSecondsAcrossTheCountersWrap) {
  KsNet_SetTickSource(fixed_clock);
  const DWORD start = 0xFFFFF000u;  // 4,096 ms before the wrap
  fixed_now = start + 4999;
  EXPECT_FALSE(KsNet_Elapsed(start, 5));
  fixed_now = start + 5000;  // past the wrap
  // Proves that the counter did wrap: 5000 ms after the start it reads 904, and a plain comparison
  // of the two readings would take the end for earlier than the start.
  EXPECT_LT(fixed_now, start);
  EXPECT_TRUE(KsNet_Elapsed(start, 5));
  EXPECT_TRUE(KsNet_Elapsed(start, 0));
  // The source is program-wide, so it goes back to GetTickCount here; left in place, the frozen
  // clock would keep later waits from ever ending.
  KsNet_SetTickSource(nullptr);
}

TEST(KsNetRules, TheProgramsHooksRecordTheErrorOfEachKindAndShowNothing) {
  KsNet_Start();
  EXPECT_EQ(KsNet_LastErrorText(), 0u);
  const NetHooks& hooks = Net_Hooks();
  // An assertion that stops the test, because the loop below calls through this pointer.
  ASSERT_EQ(hooks.message, &KsNet_ErrorText);
  const struct {
    unsigned kind;
    std::uint32_t recorded;
  } kinds[] = {{7, 10000}, {8, 10092}, {9, 10067}, {4, 11003}, {0, 11003}, {10, 11003}};
  // Kinds 7, 8 and 9 have numbers of their own, and 0, 4 and 10 fall to the default on either side
  // of them. The order matters little, since each call overwrites the last record.
  for (const auto& k : kinds) {
    EXPECT_EQ(hooks.message(k.kind, 0), 0) << k.kind;
    EXPECT_EQ(KsNet_LastErrorText(), k.recorded) << k.kind;
  }
  EXPECT_EQ(hooks.window(), nullptr);
  hooks.pump();
  EXPECT_EQ(KsNet_Zero2(), 0);
  // The hooks are shared by the whole program, so default ones are put back for whatever test runs
  // next.
  Net_SetHooks(NetHooks{});
}

}  // namespace
