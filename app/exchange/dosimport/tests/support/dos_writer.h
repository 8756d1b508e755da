// Writes DOS-format family files for the tests, record by record, from the format's byte tables:
// a 5-byte header (type, subtype, number, data length) and the data, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A packed DOS date: qualifier in bits 0-2 (the program's date kinds: 0 before, 1 about, 2 exact,
// 3 after), day 3-8, month 9-15, year 16-31.
constexpr std::uint32_t DosDatePack(int year, int month, int day, int qualifier = 2) {
  return std::uint32_t(year) << 16 | std::uint32_t(month) << 9 | std::uint32_t(day) << 3 |
         std::uint32_t(qualifier);
}

class DosWriter {
 public:
  // Starts with the format tag (type 0, subtype 0).
  explicit DosWriter(const std::string& tag = "GenvoraWorkshop 4");
  // Any record.
  DosWriter& Raw(int type, int subtype, int number, const std::vector<std::uint8_t>& data);
  DosWriter& U16(int type, int subtype, int number, int value);
  DosWriter& U32(int type, int subtype, int number, std::uint32_t value);
  DosWriter& Text(int type, int subtype, int number, const std::string& text);
  // Control records: the counts (subtype 4), another control value, the end (subtype 1).
  DosWriter& Counts(int individuals, int secondary);
  DosWriter& Control(int subtype, int value) { return U16(0, subtype, 0, value); }
  DosWriter& End() { return Raw(0, 1, 0, {}); }
  // Individual fields (type 1) and family fields (type 2) by subtype.
  DosWriter& Ind(int number, int subtype, int value) { return U16(1, subtype, number, value); }
  DosWriter& IndDate(int number, int subtype, std::uint32_t date) {
    return U32(1, subtype, number, date);
  }
  DosWriter& Name(int number, const std::string& name) { return Text(1, 0, number, name); }
  DosWriter& Fam(int number, int subtype, int value) { return U16(2, subtype, number, value); }
  // A text record (type 7).
  DosWriter& TextRecord(int number, const std::string& text) { return Text(7, 0, number, text); }
  // A notes record of the individual and its block (tag "NT", length, the text).
  DosWriter& Notes(int individual, const std::string& text, int subtype = 0,
                   std::uint16_t tag = 0x544E);
  // Appends bytes as they are (a damaged tail).
  DosWriter& Bytes(const std::string& bytes);

  const std::string& data() const { return data_; }
  void Save(const std::string& path) const;

 private:
  std::string data_;
};

// A generated DOS file of `people` individuals in couples and their children over several
// generations, with places, extra facts, notes and every relationship code; its text.
std::string DosGenerate(int people);
