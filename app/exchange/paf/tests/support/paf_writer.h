// Writers of small PAF databases for the tests and the fuzz targets' seeds, laid out byte by
// byte as the importers read them. Records are raw byte arrays with helpers for the fields the
// tests set, so a test can also write what no well-made database holds (deleted records,
// numbers out of range, chains that loop).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using PafBytes = std::vector<unsigned char>;

void PafPut16(PafBytes& r, std::size_t at, std::uint32_t v);
void PafPut32(PafBytes& r, std::size_t at, std::uint32_t v);
void PafPutText(PafBytes& r, std::size_t at, std::size_t size, const std::string& text);

// The five-file form.
class PafMultiWriter {
 public:
  static constexpr std::size_t kIndSize = 92;
  static constexpr std::size_t kMrgSize = 28;

  // A text piece, the same number for the same text; 0 for the empty text.
  std::uint16_t Piece(const std::string& text);
  // A new individual record (sex "M", "F", "D"...), given names and surname; its number.
  std::uint16_t Individual(char sex, const std::string& given, const std::string& surname);
  std::uint16_t Marriage(std::uint16_t husband, std::uint16_t wife, char flag = ' ');
  PafBytes& Ind(std::uint16_t n) { return individuals_[n - 1]; }
  PafBytes& Mrg(std::uint16_t n) { return marriages_[n - 1]; }
  // A 3-byte date at the record offset, with the double-date byte after it when dbl >= 0.
  static void Date(PafBytes& r, std::size_t at, int year, int month, int day, int kind = 2,
                   int dbl = -1);
  // Four place pieces at the offset.
  void Place(PafBytes& r, std::size_t at, const std::vector<std::string>& levels);
  // A chain of notes records, each holding the raw text bytes given (after its 2 or 3 lead
  // bytes); the first record's number.
  std::uint16_t Notes(const std::vector<std::string>& records);
  // Raw notes record n (from 1) for tests that rewire chains.
  PafBytes& NotesRecord(std::uint16_t n) { return notes_[n - 1]; }
  // The address record's seven texts.
  std::vector<std::string> address;
  // File names as written (tests change their case or leave one out).
  std::vector<std::string> names = {"INDIV2.DAT", "MARR2.DAT", "NAME2.DAT", "NOTES2.DAT",
                                    "NAMADD2.DAT"};

  void Write(const std::string& folder) const;

 private:
  std::vector<std::string> pieces_;
  std::vector<PafBytes> individuals_, marriages_, notes_;
};

// The single-file form: one section, texts in the blocks right after the block map, the other
// records in blocks after them in type order.
class PafSingleWriter {
 public:
  static constexpr std::size_t kSizes[10] = {0, 269, 298, 110, 256, 39, 127, 479, 299, 316};

  // A text record; its absolute offset (0 for the empty text).
  std::uint32_t Text(const std::string& text);
  // A new record of type t (2-8); its number. Records of a type are numbered from 1.
  std::uint32_t Add(int type);
  PafBytes& Rec(int type, std::uint32_t n) { return records_[type][n - 1]; }
  std::uint32_t Count(int type) const { return std::uint32_t(records_[type].size()); }

  std::uint32_t Individual(char sex, const std::vector<std::string>& given,
                           const std::string& surname);
  std::uint32_t Marriage(std::uint32_t husband, std::uint32_t wife, char flag = ' ');
  // A chain of notes pieces holding the raw bytes given (from byte 12); the first piece.
  std::uint32_t Notes(const std::vector<std::string>& pieces);
  // A 6-byte date.
  static void Date(PafBytes& r, std::size_t at, const unsigned char d[6]);
  static void NumericDate(PafBytes& r, std::size_t at, int year, int month, int day);

  // Header fields: the counts written are the records' own unless set.
  std::int64_t individuals = -1, marriages = -1, sources = -1;
  std::vector<std::string> submitter;  // eight slot texts
  std::string afn;
  // Extra directory block counts per type (a directory that claims blocks the map lacks).
  int extra_blocks[10] = {};
  // Written in place of "PAF\0".
  std::string signature = std::string("PAF\0", 4);
  // Cut the file to this many bytes when not 0.
  std::size_t truncate = 0;

  PafBytes Bytes() const;
  void Write(const std::string& path) const;

 private:
  std::vector<std::string> texts_;
  std::vector<PafBytes> records_[10];
};
