// The packed transfer file: a 68-byte header, then one implode stream (binary literals, 4096-byte
// dictionary) of a plain file's bytes, the file ending with the stream. The production line packs
// and expands its stage files with it, and the data CDs' index files hold such files at offsets
// inside them. This is the one reader and writer of the form; each caller maps the statuses to
// errors of its own (the production classes: app/online/oms_submit_packed.h).
//
// Header (all numbers little-endian):
//   0  magic "XYYX"         4  u32 total size (header included)   8  u32 header size, 68
//   12 u32 version, 1       16 u32 kind (the writer's caller's)   20 u32 source size
//   24 44 reserved zero bytes
// Readers check magic, total size, header size and version, never the source size.
#pragma once

#include <cstdint>

constexpr std::uint32_t kPackedHeaderSize = 68;
constexpr std::uint32_t kPackedVersion = 1;
constexpr char kPackedMagic[4] = {'X', 'Y', 'Y', 'X'};

// Byte offsets of the header's fields.
constexpr std::uint32_t kPackedAtMagic = 0;
constexpr std::uint32_t kPackedAtTotalSize = 4;
constexpr std::uint32_t kPackedAtHeaderSize = 8;
constexpr std::uint32_t kPackedAtVersion = 12;
constexpr std::uint32_t kPackedAtKind = 16;
constexpr std::uint32_t kPackedAtSourceSize = 20;

struct PackedFileHeader {
  std::uint32_t total_size = 0;
  std::uint32_t header_size = kPackedHeaderSize;
  std::uint32_t version = kPackedVersion;
  std::uint32_t kind = 0;
  std::uint32_t source_size = 0;
};

enum class PackedStatus {
  kOk,
  kReadFailed,   // the input could not be read or positioned, or ended early
  kWriteFailed,  // the output took fewer bytes than it was given
  kBadHeader,    // magic, total size, header size or version is wrong
  kBadStream,    // the implode stream is damaged or ends before its end mark
  kNoMemory,     // the coder's work area could not be had
  kTooLong,      // the stream expands beyond the bound its caller set
};

// The 68 header bytes of h, magic and zero reserved bytes included.
void PackedHeader_Encode(const PackedFileHeader& h, unsigned char out[kPackedHeaderSize]);
// The fields of 68 bytes, whatever they hold; PackedHeader_Check judges them.
PackedFileHeader PackedHeader_Decode(const unsigned char bytes[kPackedHeaderSize]);
// Whether the bytes are a header of a packed file of expected_total bytes.
bool PackedHeader_Check(const unsigned char bytes[kPackedHeaderSize], std::uint64_t expected_total);

// Reads and checks the header of the packed file that starts at offset in fd and is
// expected_total bytes long. Nothing is allocated before the whole header is known to lie inside
// the file and to describe a file that fits in what follows the offset.
PackedStatus PackedFile_ReadHeader(int fd, std::uint64_t offset, std::uint64_t expected_total,
                                   PackedFileHeader* header);

// Writes the implode stream of everything read from in_fd (from its position) to out_fd (at its
// position); *read_bytes receives the plain size.
PackedStatus PackedFile_Implode(int in_fd, int out_fd, std::uint64_t* read_bytes);
// Expands the stream of the packed file at offset (header already checked: its total size bounds
// what is read) into out_fd. A stream that would write more than out_limit bytes stops there with
// kTooLong (what came before the limit is written).
PackedStatus PackedFile_Explode(int in_fd, std::uint64_t offset, const PackedFileHeader& header,
                                int out_fd, std::uint64_t out_limit = UINT64_MAX);

// The streams the coder's callbacks move bytes between: the input first, the output second.
struct PackedStreams {
  int in = -1;
  int out = -1;
  std::uint64_t in_left = UINT64_MAX;  // bytes the read callback may still hand out
  std::uint64_t in_read = 0;
  bool read_failed = false;
  std::uint64_t out_left = UINT64_MAX;  // bytes the write callback may still take
  bool too_long = false;
};

// The coder's callbacks over PackedStreams: the read hands out up to *size bytes of the input
// (0 at its end, or after a failed read, which it records); the write takes the bytes whole or
// lowers *size, which stops the coder; bytes past out_left are refused and recorded as too_long.
unsigned int OmsSubmit_ReadBlock(char* buffer, unsigned int* size, void* streams);
void OmsSubmit_WriteBlock(char* buffer, unsigned int* size, void* streams);
