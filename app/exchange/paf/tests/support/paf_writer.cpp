/*
 * Builds PAF databases in memory as raw records and writes them out in a five-file or a
 * single-file form. The adding methods return the record numbers, or for single-file texts the
 * file offsets, that other records store as links, so a text or person is added before the record
 * that points to it. Files are laid out only in the two Write methods and in Bytes. References to
 * records point into growing vectors and hold only until another record of the same kind is added.
 */
#include "app/exchange/paf/tests/support/paf_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

constexpr std::size_t kPieceSize = 21;
constexpr std::size_t kNotesSize = 256;
constexpr std::size_t kAddressSize = 224;
constexpr std::size_t kBlock = 8192;
// Block n starts at kBlockMap + n * kBlock: the map itself is block 0 at 4096, and the first text
// block is at 12288.
constexpr std::size_t kBlockMap = 4096;
constexpr std::size_t kTextBlocks = 4;  // blocks 1-4 hold the texts

void WriteFile(const std::string& path, const PafBytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Makes record 0 of a file, which puts record n at n * size. The count stands right-aligned in ten
// columns from byte 1, so 3 becomes nine spaces and a "3" at byte 10.
PafBytes CountRecord(std::size_t size, std::size_t count) {
  PafBytes r(size, 0);
  char digits[16];
  std::snprintf(digits, sizeof digits, "%10zu", count);
  std::copy(digits, digits + 10, r.begin() + 1);
  return r;
}

}  // namespace

// Low byte first: 0x1234 is stored as 34 12, and higher bits are dropped. The checked at() throws
// if the field runs past the record.
void PafPut16(PafBytes& r, std::size_t at, std::uint32_t v) {
  r.at(at) = (unsigned char)(v & 0xFF);
  r.at(at + 1) = (unsigned char)((v >> 8) & 0xFF);
}

void PafPut32(PafBytes& r, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) r.at(at + i) = (unsigned char)((v >> (8 * i)) & 0xFF);
}

// Fills the whole field, padding with zeros and cutting a longer text without a terminator.
// Callers that need a closing zero pass one byte less than the field's width.
void PafPutText(PafBytes& r, std::size_t at, std::size_t size, const std::string& text) {
  for (std::size_t i = 0; i < size; ++i) r.at(at + i) = i < text.size() ? text[i] : 0;
}

// ---- Five files.

std::uint16_t PafMultiWriter::Piece(const std::string& text) {
  if (text.empty()) return 0;
  const auto found = std::find(pieces_.begin(), pieces_.end(), text);
  // Numbers start at 1 because Write puts a blank record 0 before the pieces: piece 3 lies at byte
  // 63 of its file.
  if (found != pieces_.end()) return std::uint16_t(found - pieces_.begin() + 1);
  pieces_.push_back(text);
  return std::uint16_t(pieces_.size());
}

std::uint16_t PafMultiWriter::Individual(char sex, const std::string& given,
                                         const std::string& surname) {
  PafBytes r(kIndSize, 0);
  r[10] = (unsigned char)sex;
  PafPut16(r, 0, Piece(surname));
  std::size_t at = 2;
  std::size_t start = 0;
  // Given names go to offsets 2, 4 and 6, so a fourth word is dropped. Two spaces in a row give an
  // empty piece, which takes up a slot with number 0.
  while (start < given.size() && at <= 6) {
    std::size_t end = given.find(' ', start);
    if (end == std::string::npos) end = given.size();
    PafPut16(r, at, Piece(given.substr(start, end - start)));
    at += 2;
    start = end + 1;
  }
  individuals_.push_back(r);
  return std::uint16_t(individuals_.size());
}

std::uint16_t PafMultiWriter::Marriage(std::uint16_t husband, std::uint16_t wife, char flag) {
  PafBytes r(kMrgSize, 0);
  PafPut16(r, 0, husband);
  PafPut16(r, 2, wife);
  r[27] = (unsigned char)flag;
  marriages_.push_back(r);
  return std::uint16_t(marriages_.size());
}

// Packs 12 bits of year, 5 of month, 5 of day and 2 of kind, high bits first. 14 March 1850 with
// kind 2 becomes 73 A1 BA in hex: 1850 is 0x73A, and the month's lowest bit opens the third byte.
void PafMultiWriter::Date(PafBytes& r, std::size_t at, int year, int month, int day, int kind,
                          int dbl) {
  r.at(at) = (unsigned char)((year >> 4) & 0xFF);
  r.at(at + 1) = (unsigned char)(((year & 0x0F) << 4) | ((month >> 1) & 0x0F));
  r.at(at + 2) = (unsigned char)(((month & 1) << 7) | ((day & 0x1F) << 2) | (kind & 3));
  if (dbl >= 0) r.at(at + 3) = (unsigned char)dbl;
}

// Writes eight bytes in every case: missing levels overwrite the old numbers with 0, and levels
// after the fourth are ignored.
void PafMultiWriter::Place(PafBytes& r, std::size_t at, const std::vector<std::string>& levels) {
  for (std::size_t i = 0; i < 4; ++i) {
    PafPut16(r, at + 2 * i, i < levels.size() ? Piece(levels[i]) : 0);
  }
}

std::uint16_t PafMultiWriter::Notes(const std::vector<std::string>& records) {
  const std::size_t first = notes_.size() + 1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    PafBytes r(kNotesSize, 0);
    // Records of a chain are consecutive, so a chain of three that starts at 5 links 5 to 6, 6 to
    // 7, and 7 to 0 as its end.
    PafPut16(r, 0, i + 1 < records.size() ? std::uint32_t(first + i + 1) : 0);
    // The first record has one more lead byte, so it holds 253 text bytes and the later ones 254;
    // the rest is cut.
    const std::size_t lead = i == 0 ? 3 : 2;
    for (std::size_t k = 0; k < records[i].size() && lead + k < kNotesSize; ++k) {
      r[lead + k] = (unsigned char)records[i][k];
    }
    notes_.push_back(r);
  }
  return std::uint16_t(first);
}

void PafMultiWriter::Write(const std::string& folder) const {
  std::filesystem::create_directories(folder);
  auto path = [&](std::size_t i) { return (std::filesystem::path(folder) / names[i]).string(); };
  PafBytes ind = CountRecord(kIndSize, individuals_.size());
  for (const PafBytes& r : individuals_) ind.insert(ind.end(), r.begin(), r.end());
  PafBytes mrg = CountRecord(kMrgSize, marriages_.size());
  for (const PafBytes& r : marriages_) mrg.insert(mrg.end(), r.begin(), r.end());
  // The pieces and notes files also begin with a blank record 0, but without a count.
  PafBytes pieces(kPieceSize, 0);
  for (const std::string& p : pieces_) {
    PafBytes r(kPieceSize, 0);
    PafPutText(r, 2, kPieceSize - 2, p);
    pieces.insert(pieces.end(), r.begin(), r.end());
  }
  PafBytes notes(kNotesSize, 0);
  for (const PafBytes& r : notes_) notes.insert(notes.end(), r.begin(), r.end());
  PafBytes address(2 * kAddressSize, 0);
  // Offset and width of each address text within the second record, the first staying blank. The
  // last field ends at 224, the record's size, and the width less one keeps a closing zero.
  const std::size_t offsets[7][2] = {{0, 41},   {41, 41},  {82, 41}, {123, 41},
                                     {164, 26}, {190, 26}, {216, 8}};
  for (std::size_t i = 0; i < 7 && i < this->address.size(); ++i) {
    PafPutText(address, kAddressSize + offsets[i][0], offsets[i][1] - 1, this->address[i]);
  }
  const PafBytes* files[5] = {&ind, &mrg, &pieces, &notes, &address};
  for (std::size_t i = 0; i < names.size() && i < 5; ++i) {
    // An empty name leaves that file out; the files array must keep the order of names.
    if (!names[i].empty()) WriteFile(path(i), *files[i]);
  }
}

// ---- One file.

std::uint32_t PafSingleWriter::Text(const std::string& text) {
  if (text.empty()) return 0;
  // 30 texts of 269 bytes fit a block, so the four blocks take 120. Beyond that the text would
  // fall among the other records, hence the exception.
  const std::size_t per = kBlock / kSizes[1];
  const std::size_t i = texts_.size();
  if (i >= per * kTextBlocks) throw std::length_error("too many texts for the writer");
  texts_.push_back(text);
  // Must agree with where Bytes puts the text: the 31st has i = 30 and lands at 4096 + 2 * 8192 =
  // 20480. Equal texts are not shared here, unlike in Piece.
  return std::uint32_t(kBlockMap + (1 + i / per) * kBlock + (i % per) * kSizes[1]);
}

std::uint32_t PafSingleWriter::Add(int type) {
  records_[type].push_back(PafBytes(kSizes[type], 0));
  return std::uint32_t(records_[type].size());
}

std::uint32_t PafSingleWriter::Individual(char sex, const std::vector<std::string>& given,
                                          const std::string& surname) {
  const std::uint32_t n = Add(2);
  // The reference survives the Text calls below, since they grow texts_ and not records_.
  PafBytes& r = Rec(2, n);
  r[0] = (unsigned char)sex;
  PafPut32(r, 1, Text(surname));
  for (std::size_t i = 0; i < given.size() && i < 3; ++i) PafPut32(r, 5 + 4 * i, Text(given[i]));
  return n;
}

std::uint32_t PafSingleWriter::Marriage(std::uint32_t husband, std::uint32_t wife, char flag) {
  const std::uint32_t n = Add(3);
  PafBytes& r = Rec(3, n);
  r[0] = (unsigned char)flag;
  PafPut32(r, 5, husband);
  PafPut32(r, 9, wife);
  return n;
}

// Each piece links to n + 1, which holds because nothing else adds type 4 records during the loop.
// An empty list adds nothing and returns the number the next chain would start with.
std::uint32_t PafSingleWriter::Notes(const std::vector<std::string>& pieces) {
  const std::uint32_t first = Count(4) + 1;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::uint32_t n = Add(4);
    PafBytes& r = Rec(4, n);
    PafPut32(r, 0, i + 1 < pieces.size() ? n + 1 : 0);
    for (std::size_t k = 0; k < pieces[i].size() && 12 + k < kSizes[4]; ++k) {
      r[12 + k] = (unsigned char)pieces[i][k];
    }
  }
  return first;
}

void PafSingleWriter::Date(PafBytes& r, std::size_t at, const unsigned char d[6]) {
  for (int i = 0; i < 6; ++i) r.at(at + i) = d[i];
}

void PafSingleWriter::NumericDate(PafBytes& r, std::size_t at, int year, int month, int day) {
  // The first two bytes hold year * 8, low byte first: 1850 gives D0 39 in hex. Month and day are
  // shifted by three bits as well.
  const unsigned char d[6] = {(unsigned char)((year & 31) << 3),
                              (unsigned char)(year >> 5),
                              (unsigned char)(month << 3),
                              (unsigned char)(day << 3),
                              0,
                              0};
  Date(r, at, d);
}

PafBytes PafSingleWriter::Bytes() const {
  PafBytes out(kBlockMap + kBlock, 0);
  std::copy(signature.begin(), signature.end(), out.begin());
  // A header count set to 0 or more replaces the real one, so a test can write a count that
  // disagrees with the records.
  auto count = [&](std::int64_t given, int type) {
    return std::uint32_t(given >= 0 ? given : std::int64_t(records_[type].size()));
  };
  PafPut32(out, 14, count(individuals, 2));
  PafPut32(out, 30, count(marriages, 3));
  PafPut32(out, 86, count(sources, 7));
  const std::size_t slots[8][2] = {{0, 61},   {61, 61},  {122, 61}, {183, 61},
                                   {244, 61}, {305, 61}, {366, 61}, {427, 26}};
  for (std::size_t i = 0; i < 8 && i < submitter.size(); ++i) {
    PafPutText(out, 416 + slots[i][0], slots[i][1] - 1, submitter[i]);
  }
  PafPutText(out, 416 + 453, 12, afn);
  // Blocks: the map is block 0; texts in 1-4; then each type's records.
  std::vector<int> map(1, 0);
  // Block 0 is already in out, so blocks[i] is block i + 1 and map has one entry more than blocks.
  std::vector<PafBytes> blocks;
  const std::size_t text_per = kBlock / kSizes[1];
  // Rounds up: 31 texts need 2 blocks.
  const std::size_t text_blocks = (texts_.size() + text_per - 1) / text_per;
  // All four text blocks are written even when empty, which keeps later blocks in place; the
  // unused ones are marked 0 in the map.
  for (std::size_t b = 0; b < kTextBlocks; ++b) {
    PafBytes block(kBlock, 0);
    for (std::size_t k = 0; k < text_per; ++k) {
      const std::size_t i = b * text_per + k;
      if (i >= texts_.size()) break;
      PafPutText(block, k * kSizes[1] + 13, kSizes[1] - 14, texts_[i]);
    }
    map.push_back(b < text_blocks ? 1 : 0);
    blocks.push_back(block);
  }
  int directory[10] = {};
  directory[1] = int(text_blocks);
  for (int t = 2; t <= 9; ++t) {
    // Records do not cross blocks: 27 of type 2 fit, and the 28th opens a new block, leaving the
    // tail of the first zero.
    const std::size_t per = kBlock / kSizes[t];
    for (std::size_t start = 0; start < records_[t].size(); start += per) {
      PafBytes block(kBlock, 0);
      for (std::size_t k = 0; k < per && start + k < records_[t].size(); ++k) {
        std::copy(records_[t][start + k].begin(), records_[t][start + k].end(),
                  block.begin() + std::ptrdiff_t(k * kSizes[t]));
      }
      map.push_back(t);
      blocks.push_back(block);
      ++directory[t];
    }
  }
  // Two bytes per type from 2048, so type 9 is at 2064; extra_blocks alters the claimed count
  // without adding blocks.
  for (int t = 1; t <= 9; ++t) PafPut16(out, 2048 + 2 * (t - 1), directory[t] + extra_blocks[t]);
  for (std::size_t f = 0; f < map.size(); ++f) out[kBlockMap + f] = (unsigned char)map[f];
  for (const PafBytes& block : blocks) out.insert(out.end(), block.begin(), block.end());
  // Cutting comes last, so the header still describes the whole database; a size beyond the end
  // changes nothing.
  if (truncate != 0 && truncate < out.size()) out.resize(truncate);
  return out;
}

void PafSingleWriter::Write(const std::string& path) const { WriteFile(path, Bytes()); }
