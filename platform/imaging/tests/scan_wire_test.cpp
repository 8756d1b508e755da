// The scanning helper's answer as the program reads it: a whole answer read back as written,
// and damaged heads (a helper whose driver wrote over its memory, or that is not ours) refused
// before anything is allocated from them.
#include "platform/imaging/scan_wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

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

}  // namespace
}  // namespace gvx::imaging
