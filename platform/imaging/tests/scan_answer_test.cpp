// The scanning helper's answer as the program reads it: a whole answer read back as written,
// and damaged heads (a helper whose driver wrote over its memory, or that is not ours) refused
// before anything is allocated from them. Then the program's side of scanning against
// stand-ins for the helper (a script named gvxscan, first on the PATH, that writes a prepared
// answer): a page and a device list taken as sent, and helpers that send too little, claim a
// page they do not send, send bytes of no answer or end without one, each a failed scan without
// a page.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "platform/imaging/scan_sane.h"
#include "platform/imaging/scan_wire.h"
#include "platform/imaging/tests/support/imaging_helpers.h"
#include "platform/le_bytes.h"

namespace gvx::imaging {
namespace {

std::vector<unsigned char> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

bool Read(const std::vector<unsigned char>& answer, ScanAnswer* out) {
  if (answer.size() < kScanWirePrefix) return false;
  const std::size_t length = ScanWire_HeadLength(answer.data());
  if (length == 0 || answer.size() < kScanWirePrefix + length) return false;
  return ScanWire_ReadHead(answer.data() + kScanWirePrefix, length, out);
}

TEST(ScanWireTest, AnAnswerIsReadAsWritten) {
  ScanAnswer sent;
  sent.status = ScanStatus::kOk;
  sent.error = "read: Error during device I/O";
  sent.devices = {{"test:0", "Noname", "frontend-tester", "virtual device"},
                  {"net:host:genesys:libusb:001:004", "", "", ""}};
  sent.width = 3;
  sent.height = 2;
  sent.bits = 24;
  const std::vector<std::uint32_t> pixels = {0xFF102030, 0xFFFFFFFF, 0xFF000000,
                                             0x80A0B0C0, 0xFF010203, 0xFFF0E0D0};
  std::string wire = ScanWire_Head(sent);
  const std::size_t head_end = wire.size();
  ScanWire_PutPixels(pixels.data(), pixels.size(), &wire);

  ScanAnswer got;
  ASSERT_TRUE(Read(Bytes(wire.substr(0, head_end)), &got));
  EXPECT_EQ(got.status, ScanStatus::kOk);
  EXPECT_EQ(got.error, sent.error);
  ASSERT_EQ(got.devices.size(), 2u);
  EXPECT_EQ(got.devices[1].name, "net:host:genesys:libusb:001:004");
  EXPECT_EQ(got.devices[0].type, "virtual device");
  EXPECT_TRUE(got.has_page());
  EXPECT_EQ(got.width * got.height, pixels.size());
  // The pixels follow the head least-significant byte first.
  ASSERT_EQ(wire.size(), head_end + pixels.size() * 4);
  EXPECT_EQ(Le_Get32(reinterpret_cast<const unsigned char*>(wire.data()), head_end + 12),
            0x80A0B0C0u);
  std::vector<std::uint32_t> back(pixels.size());
  std::memcpy(back.data(), wire.data() + head_end, back.size() * 4);
  ScanWire_TakePixels(back.data(), back.size());
  EXPECT_EQ(back, pixels);

  // A failure without a page, and texts cut at their bound.
  ScanAnswer failed;
  failed.status = ScanStatus::kNoDevice;
  failed.error = std::string(kScanWireTextMax + 10, 'x');
  ASSERT_TRUE(Read(Bytes(ScanWire_Head(failed)), &got));
  EXPECT_EQ(got.status, ScanStatus::kNoDevice);
  EXPECT_EQ(got.error.size(), kScanWireTextMax);
  EXPECT_FALSE(got.has_page());
}

TEST(ScanWireTest, DamagedHeadsAreRefused) {
  // An empty answer: prefix 0-7, status 8, error length 12, device count 16, width 20, height
  // 24, bits 28.
  ScanAnswer plain;
  plain.status = ScanStatus::kOk;
  const std::vector<unsigned char> good = Bytes(ScanWire_Head(plain));
  ASSERT_EQ(good.size(), 32u);
  ScanAnswer got;
  ASSERT_TRUE(Read(good, &got));
  struct Case {
    const char* name;
    std::function<void(std::vector<unsigned char>&)> damage;
  };
  const auto put = [](std::size_t at, std::uint32_t v) {
    return [at, v](std::vector<unsigned char>& b) { Le_Put32(b.data(), at, v); };
  };
  const Case cases[] = {
      {"another program's bytes", [](auto& b) { b[0] = 'X'; }},
      {"a head longer than its bound", put(4, kScanWireHeadMax + 1)},
      {"a head cut short",
       [](auto& b) {
         b.pop_back();
         Le_Put32(b.data(), 4, 23);
       }},
      {"bytes past the head",
       [](auto& b) {
         b.push_back(0);
         Le_Put32(b.data(), 4, 25);
       }},
      {"a status that is none", put(8, 6)},
      {"a text past the head", put(12, 100)},
      {"a text past its bound", put(12, kScanWireTextMax + 1)},
      {"more devices than the bound", put(16, kScanWireDevicesMax + 1)},
      {"devices that are not there", put(16, 1)},
      {"a page side past the bound",
       [](auto& b) {
         Le_Put32(b.data(), 20, 40000);
         Le_Put32(b.data(), 24, 10);
         Le_Put32(b.data(), 28, 24);
       }},
      {"a page too large to decode",
       [](auto& b) {
         Le_Put32(b.data(), 20, 30000);
         Le_Put32(b.data(), 24, 30000);
         Le_Put32(b.data(), 28, 24);
       }},
      {"a page without a height",
       [](auto& b) {
         Le_Put32(b.data(), 20, 10);
         Le_Put32(b.data(), 28, 8);
       }},
      {"a depth the scans never have",
       [](auto& b) {
         Le_Put32(b.data(), 20, 10);
         Le_Put32(b.data(), 24, 10);
         Le_Put32(b.data(), 28, 4);
       }},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = good;
    c.damage(bytes);
    EXPECT_FALSE(Read(bytes, &got)) << c.name;
  }
}

class ScanClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string script = folder_.Path("gvxscan");
    std::ofstream(script) << "#!/bin/sh\ncat \"$(dirname \"$0\")/answer\" >&3\n";
    ::chmod(script.c_str(), 0755);
    const char* path = getenv("PATH");
    if (path != nullptr) path_ = path;
    setenv("PATH", (folder_.Path("") + ":" + path_.value_or("/usr/bin:/bin")).c_str(), 1);
  }
  void TearDown() override {
    if (path_) {
      setenv("PATH", path_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  // What the stand-in writes.
  void Answer(const std::string& bytes) {
    std::ofstream(folder_.Path("answer"), std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string Page(std::uint32_t w, std::uint32_t h, std::uint32_t bits,
                          const std::vector<std::uint32_t>& pixels) {
    ScanAnswer a;
    a.status = ScanStatus::kOk;
    a.width = w;
    a.height = h;
    a.bits = bits;
    std::string bytes = ScanWire_Head(a);
    ScanWire_PutPixels(pixels.data(), pixels.size(), &bytes);
    return bytes;
  }

  testing::TempFolder folder_;
  std::optional<std::string> path_;
};

TEST_F(ScanClientTest, APageAndAListAreTakenAsSent) {
  Answer(Page(2, 1, 8, {0xFF404040, 0xFFC0C0C0}));
  Image page;
  std::string why;
  ASSERT_EQ(Scan_AcquirePage("any:0", {{"mode", "Gray"}}, &page, {}, &why), ScanStatus::kOk) << why;
  EXPECT_EQ(page.width, 2u);
  EXPECT_EQ(page.height, 1u);
  EXPECT_EQ(page.bits, 8);
  EXPECT_EQ(page.pixels, (std::vector<std::uint32_t>{0xFF404040, 0xFFC0C0C0}));
  ASSERT_EQ(page.palette.size(), 256u);
  EXPECT_EQ(page.palette[0x40], 0xFF404040u);

  ScanAnswer list;
  list.status = ScanStatus::kOk;
  list.devices = {{"a:0", "Maker", "Model", "flatbed scanner"}, {"b:1", "", "", ""}};
  Answer(ScanWire_Head(list));
  const std::vector<ScanDevice> devices = Scan_ListDevices(&why);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].model, "Model");
  EXPECT_EQ(devices[1].name, "b:1");
}

TEST_F(ScanClientTest, AnAnswerThatIsNotWholeIsAFailedScan) {
  ScanAnswer ok_without_page;
  ok_without_page.status = ScanStatus::kOk;
  const std::string whole = Page(4, 4, 24, std::vector<std::uint32_t>(16, 0xFF112233));
  struct Case {
    const char* name;
    std::string answer;
  };
  const Case cases[] = {
      {"pixels cut short", whole.substr(0, whole.size() - 24)},
      {"a page claimed and not sent", ScanWire_Head(ok_without_page)},
      {"bytes of no answer", std::string("GVXS\xff\xff\xff\x7f", 8) + "rest"},
      {"no answer at all", ""},
  };
  for (const Case& c : cases) {
    Answer(c.answer);
    Image page;
    std::string why;
    EXPECT_EQ(Scan_AcquirePage("any:0", {}, &page, {}, &why), ScanStatus::kFailed) << c.name;
    EXPECT_TRUE(page.empty()) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
  }
  Answer("");
  std::string why;
  EXPECT_TRUE(Scan_ListDevices(&why).empty());
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace gvx::imaging
