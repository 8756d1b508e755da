#include "app/store/huge_buf.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

#include "platform/compress/implode.h"
#include "platform/win/process.h"
#include "wrapper/error.h"
#include "wrapper/memory.h"

struct HugeBufBlock {
  std::uint32_t length;
  std::uint32_t capacity;  // the whole block, this head included
};

namespace {

constexpr std::uint32_t kHeadSize = sizeof(HugeBufBlock);
static_assert(kHeadSize == 8);
constexpr std::uint32_t kGrain = 16;
constexpr std::uint32_t kLargeGrain = 32768;
constexpr std::uint32_t kWritePiece = 32000;
constexpr unsigned kDictionarySize = 4096;
constexpr DWORD kErrorHandleDiskFull = 39;

std::uint8_t* data_of(HugeBufBlock* block) { return reinterpret_cast<std::uint8_t*>(block + 1); }

// A length the 32-bit head cannot hold is a request no allocation could meet.
std::uint32_t checked_sum(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  if (sum > UINT32_MAX) Error(kErrHugeBufAlloc, 0);
  return static_cast<std::uint32_t>(sum);
}

std::uint64_t round_up(std::uint64_t n, std::uint32_t grain) {
  return (n + grain - 1) / grain * grain;
}

// The size a block of `capacity` bytes grows to when it must hold `wanted`: half as large again
// at least, so that a buffer built a piece at a time is copied a bounded number of times per
// byte rather than once per piece. Near the 32-bit limit only what was asked for is taken.
std::uint32_t grown_capacity(std::uint32_t capacity, std::uint32_t wanted, std::uint32_t grain) {
  const std::uint64_t geometric = static_cast<std::uint64_t>(capacity) + capacity / 2;
  if (geometric <= wanted) return wanted;
  const std::uint64_t rounded = round_up(geometric - kHeadSize, grain) + kHeadSize;
  return rounded > UINT32_MAX ? wanted : static_cast<std::uint32_t>(rounded);
}

void reserve(HugeBuf* buf, std::uint32_t n, int set, std::uint32_t grain) {
  const std::uint32_t wanted = checked_sum(round_up(n, grain), kHeadSize);
  if (buf->block_ == nullptr) {
    buf->block_ = static_cast<HugeBufBlock*>(Huge_Alloc(wanted, kErrHugeBufAlloc));
    buf->block_->length = 0;
    buf->block_->capacity = wanted;
  } else if (buf->block_->capacity < wanted) {
    const std::uint32_t capacity = grown_capacity(buf->block_->capacity, wanted, grain);
    buf->block_ =
        static_cast<HugeBufBlock*>(Huge_ReAlloc(buf->block_, capacity, kErrHugeBufRealloc));
    buf->block_->capacity = capacity;
  }
  if (set) buf->block_->length = n;
}

// Where `bytes` lies inside buf's own block, its offset there; the block may move while the
// buffer grows, so a copy from itself is read back through the offset.
bool offset_in_self(const HugeBuf* buf, const void* bytes, std::uint32_t* off) {
  if (buf->block_ == nullptr || bytes == nullptr) return false;
  const auto start = reinterpret_cast<std::uintptr_t>(data_of(buf->block_));
  const auto p = reinterpret_cast<std::uintptr_t>(bytes);
  if (p < start || p >= start + buf->block_->capacity - kHeadSize) return false;
  *off = static_cast<std::uint32_t>(p - start);
  return true;
}

void append(HugeBuf* buf, const void* bytes, std::uint32_t n, std::uint32_t grain) {
  std::uint32_t self_off = 0;
  const bool from_self = offset_in_self(buf, bytes, &self_off);
  const std::uint32_t old = HugeBuf_Length(buf);
  reserve(buf, checked_sum(old, n), 1, grain);
  if (n == 0) return;
  if (from_self) bytes = data_of(buf->block_) + self_off;
  std::memmove(data_of(buf->block_) + old, bytes, n);
}

// The write error for a system error number: 530 when the disk is full, else 527.
ErrorCode write_error(DWORD system_error) {
  const bool full = system_error == ERROR_DISK_FULL || system_error == kErrorHandleDiskFull ||
                    system_error == ERROR_NOT_ENOUGH_MEMORY;
  return full ? kErrDiskFull : kErrWriteShort;
}

// Writes one piece, or what is left of it after *done bytes, and returns 0, or the error to
// raise; the writer leaves the file where a retry of the rest of the piece belongs.
using PieceWriter =
    std::function<ErrorCode(const std::uint8_t* piece, std::uint32_t n, std::uint32_t* done)>;

void write_pieces(const HugeBuf* buf, bool progress, const PieceWriter& write_piece) {
  const std::uint32_t length = HugeBuf_Length(buf);
  std::uint32_t pos = 0;
  while (pos < length) {
    const std::uint32_t piece = std::min(length - pos, kWritePiece);
    std::uint32_t done = 0;
    // Error returns only when the user chose Retry; otherwise it unwinds.
    while (const ErrorCode code = write_piece(HugeBuf_Ptr(buf, pos), piece, &done)) {
      Error(code, 1);
    }
    pos += piece;
    if (progress) {
      const int percent = static_cast<int>(static_cast<std::uint64_t>(pos) * 100 / length);
      std::printf("Writing:  %3d%% %10ld\r", percent, static_cast<long>(pos >> 10));
      std::fflush(stdout);
    }
  }
}

// What the compression callbacks work on.
struct CompressParam {
  const HugeBuf* src;
  std::uint32_t read_pos;
  HugeBuf* dest;
  std::uint32_t written;
};

unsigned compress_read(char* out, unsigned* size, void* param) {
  auto* p = static_cast<CompressParam*>(param);
  const std::uint32_t n = std::min<std::uint32_t>(*size, HugeBuf_Length(p->src) - p->read_pos);
  if (n > 0) std::memcpy(out, HugeBuf_Ptr(p->src, p->read_pos), n);
  p->read_pos += n;
  return n;
}

void compress_write(char* in, unsigned* size, void* param) {
  auto* p = static_cast<CompressParam*>(param);
  HugeBuf_Append(p->dest, in, *size);
  p->written += *size;
}

// The coder's work area, kept for the thread. A report is compressed an individual at a time,
// 100,000 small blocks in one rewrite, and a fresh area each time was zeroed by the allocator
// only for the coder to clear what it uses again. The coder clears its tables at every start.
class KeptWorkArea {
 public:
  explicit KeptWorkArea(std::uint32_t size) : size_(size) {}
  ~KeptWorkArea() {
    void* p = area_;
    if (p != nullptr) Far_Free(&p);
  }
  KeptWorkArea(const KeptWorkArea&) = delete;
  KeptWorkArea& operator=(const KeptWorkArea&) = delete;
  char* get() {
    if (area_ == nullptr) area_ = static_cast<char*>(Far_Alloc(size_, kErrCompressWorkArea));
    return area_;
  }

 private:
  std::uint32_t size_;
  char* area_ = nullptr;
};

char* implode_work_area() {
  thread_local KeptWorkArea area(kImplodeWorkSize);
  return area.get();
}

char* explode_work_area() {
  thread_local KeptWorkArea area(kExplodeWorkSize);
  return area.get();
}

bool compress_succeeded(unsigned result) {
  return result == kCompressOk || result == kCompressAbort;
}

}  // namespace

void HugeBuf_Init(HugeBuf* buf) { buf->block_ = nullptr; }

void HugeBuf_Destroy(HugeBuf*) {}

void HugeBuf_Free(HugeBuf* buf) {
  if (buf->block_ == nullptr) return;
  void* p = buf->block_;
  Huge_Free(&p);
  buf->block_ = nullptr;
}

std::uint32_t HugeBuf_Length(const HugeBuf* buf) { return buf->block_ ? buf->block_->length : 0; }

std::uint32_t huge_buf_capacity(const HugeBuf* buf) {
  return buf->block_ ? buf->block_->capacity : 0;
}

std::uint8_t* HugeBuf_Ptr(const HugeBuf* buf, std::uint32_t off) {
  return data_of(buf->block_) + off;
}

void HugeBuf_Reserve(HugeBuf* buf, std::uint32_t n, int set) { reserve(buf, n, set, kGrain); }

void HugeBuf_ReserveLarge(HugeBuf* buf, std::uint32_t n, int set) {
  reserve(buf, n, set, kLargeGrain);
}

void HugeBuf_Append(HugeBuf* buf, const void* bytes, std::uint32_t n) {
  append(buf, bytes, n, kGrain);
}

void HugeBuf_AppendLarge(HugeBuf* buf, const void* bytes, std::uint32_t n) {
  append(buf, bytes, n, kLargeGrain);
}

void HugeBuf_AppendZ(HugeBuf* buf, const char* text) {
  HugeBuf_Append(buf, text, checked_sum(std::strlen(text), 1));
}

void HugeBuf_AppendString(HugeBuf* buf, const char* text) {
  const std::uint32_t length = HugeBuf_Length(buf);
  if (length > 0 && *HugeBuf_Ptr(buf, length - 1) == 0) buf->block_->length = length - 1;
  HugeBuf_AppendZ(buf, text);
}

void HugeBuf_AppendBuf(HugeBuf* buf, const HugeBuf* other) {
  const std::uint32_t n = HugeBuf_Length(other);
  if (n == 0) return;
  HugeBuf_Append(buf, HugeBuf_Ptr(other, 0), n);
}

void HugeBuf_AppendRange(HugeBuf* buf, const HugeBuf* other, std::uint32_t off, std::uint32_t n) {
  if (static_cast<std::uint64_t>(off) + n > HugeBuf_Length(other)) return;
  if (n == 0) {
    HugeBuf_Append(buf, nullptr, 0);
    return;
  }
  HugeBuf_Append(buf, HugeBuf_Ptr(other, off), n);
}

void HugeBuf_Insert(HugeBuf* buf, std::uint32_t off, std::uint32_t n, const void* bytes) {
  std::uint32_t self_off = 0;
  const bool from_self = offset_in_self(buf, bytes, &self_off);
  const std::uint32_t old = HugeBuf_Length(buf);
  off = std::min(off, old);
  reserve(buf, checked_sum(old, n), 1, kGrain);
  std::uint8_t* data = data_of(buf->block_);
  if (off != old) Mem_Move(data + off + n, data + off, old - off);
  if (n == 0) return;
  if (from_self && self_off < off && self_off + n > off) {
    // The source straddled the insertion point: its head stayed, its tail moved up with the rest.
    const std::uint32_t head = off - self_off;
    Mem_Move(data + off, data + self_off, head);
    Mem_Move(data + off + head, data + off + n, n - head);
    return;
  }
  // A source at or after the insertion point moved up with the tail.
  if (from_self) bytes = data + self_off + (self_off >= off ? n : 0);
  Mem_Move(data + off, bytes, n);
}

void HugeBuf_InsertText(HugeBuf* buf, std::uint32_t off, const char* text) {
  HugeBuf_Insert(buf, off, checked_sum(std::strlen(text), 0), text);
}

void HugeBuf_Delete(HugeBuf* buf, std::uint32_t off, std::uint32_t n) {
  const std::uint32_t length = HugeBuf_Length(buf);
  if (off >= length) return;
  n = std::min(n, length - off);
  const std::uint32_t tail = length - off - n;
  if (tail != 0) Mem_Move(HugeBuf_Ptr(buf, off), HugeBuf_Ptr(buf, off + n), tail);
  buf->block_->length = length - n;
}

std::uint32_t HugeBuf_CopyOut(const HugeBuf* buf, void* dest, std::uint32_t off, std::uint32_t n) {
  const std::uint32_t length = HugeBuf_Length(buf);
  if (off >= length) return 0;
  n = std::min(n, length - off);
  if (n > 0) std::memcpy(dest, HugeBuf_Ptr(buf, off), n);
  return n;
}

void HugeBuf_Truncate(HugeBuf* buf, std::uint32_t n) {
  if (n < HugeBuf_Length(buf)) buf->block_->length = n;
}

void HugeBuf_Clear(HugeBuf* buf) {
  if (buf->block_ == nullptr) return;
  std::memset(data_of(buf->block_), 0, buf->block_->length);
  buf->block_->length = 0;
}

void HugeBuf_Swap(HugeBuf* buf, HugeBuf* other) { std::swap(buf->block_, other->block_); }

void HugeBuf_WriteFile(const HugeBuf* buf, HFILE file) {
  write_pieces(buf, true, [file](const std::uint8_t* p, std::uint32_t n, std::uint32_t*) {
    // The classic call writes all or reports failure without a count: a retry rewrites the
    // whole piece from where it began.
    const LONG start = _llseek(file, 0, FILE_CURRENT);
    if (_lwrite(file, p, n) == n) return ErrorCode{0};
    const DWORD system_error = GetLastError();
    if (start >= 0) _llseek(file, start, FILE_BEGIN);
    return write_error(system_error);
  });
}

void HugeBuf_WriteHandle(const HugeBuf* buf, int handle) {
  write_pieces(buf, true, [handle](const std::uint8_t* p, std::uint32_t n, std::uint32_t* done) {
    while (*done < n) {
      const ssize_t written = ::write(handle, p + *done, n - *done);
      if (written > 0) {
        *done += static_cast<std::uint32_t>(written);
      } else if (written < 0 && errno == EINTR) {
        continue;
      } else {
        return write_error(win_error_from_errno(written < 0 ? errno : ENOSPC));
      }
    }
    return ErrorCode{0};
  });
}

void HugeBuf_WriteStream(const HugeBuf* buf, std::FILE* stream) {
  write_pieces(buf, false, [stream](const std::uint8_t* p, std::uint32_t n, std::uint32_t* done) {
    errno = 0;
    *done += static_cast<std::uint32_t>(std::fwrite(p + *done, 1, n - *done, stream));
    if (*done == n) return ErrorCode{0};
    const int err = errno != 0 ? errno : ENOSPC;
    std::clearerr(stream);
    return write_error(win_error_from_errno(err));
  });
}

void HugeBuf_Implode(HugeBuf* dest, const HugeBuf* src, int raw) {
  if (HugeBuf_Length(src) == 0) return;
  const std::uint32_t kept = HugeBuf_Length(dest);
  char* work = implode_work_area();
  CompressParam param{src, 0, dest, 0};
  unsigned type = raw ? kImplodeBinary : kImplodeAscii;
  unsigned dict_size = kDictionarySize;
  const unsigned result = implode(compress_read, compress_write, work, &param, &type, &dict_size);
  if (!compress_succeeded(result)) {
    HugeBuf_Truncate(dest, kept);
    Error(kErrImplode, 0);
  }
}

// A damaged stream leaves the destination as it was: no half-expanded tail is kept.
void HugeBuf_Explode(HugeBuf* dest, const HugeBuf* src) {
  if (HugeBuf_Length(src) == 0) return;
  const std::uint32_t kept = HugeBuf_Length(dest);
  char* work = explode_work_area();
  CompressParam param{src, 0, dest, 0};
  const unsigned result = explode(compress_read, compress_write, work, &param);
  if (!compress_succeeded(result)) {
    HugeBuf_Truncate(dest, kept);
    Error(kErrExplode, 0);
  }
}

void* Mem_Move(void* dest, const void* src, std::uint32_t n) {
  if (n > 0) std::memmove(dest, src, n);
  return dest;
}

std::uint32_t huge_buf_element_count(const HugeBuf* buf, std::uint32_t size) {
  return HugeBuf_Length(buf) / size;
}

void huge_buf_set_element_count(HugeBuf* buf, std::uint32_t count, std::uint32_t size) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * size;
  HugeBuf_Reserve(buf, checked_sum(bytes, 0), 1);
}

void HugeBuf_SetShortCount(HugeBuf* buf, std::uint32_t count) {
  huge_buf_set_element_count(buf, count, 2);
}
std::uint32_t HugeBuf_LongCount(const HugeBuf* buf) { return huge_buf_element_count(buf, 4); }
void HugeBuf_SetLongCount(HugeBuf* buf, std::uint32_t count) {
  huge_buf_set_element_count(buf, count, 4);
}
std::uint32_t* HugeBuf_LongAt(const HugeBuf* buf, std::uint32_t i) {
  return reinterpret_cast<std::uint32_t*>(HugeBuf_Ptr(buf, i * 4));
}
void PointBuf_Reserve(HugeBuf* buf, std::uint32_t count) {
  huge_buf_set_element_count(buf, count, 8);
}
std::uint32_t KsModel_Count16(const HugeBuf* buf) { return huge_buf_element_count(buf, 16); }
std::uint32_t KsItems_Count(const HugeBuf* buf) { return huge_buf_element_count(buf, 20); }
void KsItems_SetCount(HugeBuf* buf, std::uint32_t count) {
  huge_buf_set_element_count(buf, count, 20);
}
