// libFuzzer target over the report stream of a family file. The input becomes the stream
// "W0000001.OMQ" of a small family file on an in-memory file system, which is then opened with
// every section (flags 63) and walked: every match, its fields, record id and individual, every
// detail entry of it, and the match table. A report that was accepted and not found damaged on
// the walk is written anew and opened again, and must read back as it was.
//
// Input: when its first byte is 0xFF, the rest is the stream as it stands. Otherwise the rest is
// a stream with its sections before compression, so that mutations reach the readers behind the
// explode: the header (as many bytes as its first word says, 4 to 118), then RVTINFO, INDLIST,
// CLUSTERLIST, the detail area and the flags, each as long as its header size field says, then
// the removal tail as it stands. Each section is imploded here and its size field set to what it
// became. The detail area is cut into blocks by INDLIST's detail steps, read as the sizes of the
// plain blocks; each block is imploded and its step set to its imploded size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <tuple>
#include <vector>

#include "app/kithseek/fuzz/fuzz_family.h"
#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/ks_volume.h"
#include "app/records/data_start.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "platform/le_bytes.h"
#include "platform/storage/file_system.h"
#include "platform/storage/storage.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr const char* kFuzzFamilyPath = "/fuzz/report.gvx";

FamilyFile* FuzzFamily() {
  static FamilyFile* file = [] {
    FamilyFile* made = KsFuzz_NewFamily(kFuzzFamilyPath);
    // Forty individuals, the seeds' numbers 1 to 40.
    for (int k = 0; k < 40; ++k) Ind_Create(made);
    Undo_Begin(made, 0);
    // Closed before the file system it lies on goes.
    std::atexit([] {
      ErrorFrame frame;
      frame.Run([] { DB_Close(FuzzFamily()); });
      ErrorClear();
    });
    return made;
  }();
  return file;
}

Bytes Pack(const std::uint8_t* p, std::size_t n) {
  if (n == 0) return {};
  KsBuffer in;
  KsBuffer out;
  HugeBuf_Append(&in.b, p, static_cast<std::uint32_t>(n));
  HugeBuf_Implode(&out.b, &in.b, 0);
  const std::uint8_t* q = HugeBuf_Ptr(&out.b, 0);
  return Bytes(q, q + HugeBuf_Length(&out.b));
}

// The stream a structured input describes (see the top of the file).
Bytes Assemble(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return Bytes(data, data + size);
  const std::uint32_t stored = Le_Get32(data);
  if (stored < 4 || stored > kKsHdrSize) return Bytes(data, data + size);
  const std::size_t header_size = std::min<std::size_t>(stored, size);
  Bytes header(data, data + header_size);
  std::size_t at = header_size;
  auto take = [&](std::uint32_t field) -> Bytes {
    if (field + 4 > header_size) return {};
    const std::size_t n = std::min<std::size_t>(Le_Get32(header.data(), field), size - at);
    Bytes part(data + at, data + at + n);
    at += n;
    return part;
  };
  const Bytes rvt = take(kKsHdrRvtInfoSize);
  Bytes ind = take(kKsHdrIndListSize);
  const Bytes cluster = take(kKsHdrClusterListSize);
  const Bytes detail = take(kKsHdrDetailSize);
  const Bytes flags = take(kKsHdrFlagsSize);
  // Detail blocks: the step of record i is the size of block i - 1; the last block takes the
  // rest of the area.
  Bytes blocks;
  std::size_t from = 0;
  // The packed size of the next n plain bytes of the area.
  auto close_block = [&](std::size_t n) {
    n = std::min(n, detail.size() - from);
    const Bytes packed = Pack(detail.data() + from, n);
    from += n;
    blocks.insert(blocks.end(), packed.begin(), packed.end());
    return static_cast<std::uint32_t>(packed.size());
  };
  for (std::size_t r = 0; r + 8 <= ind.size();) {
    const auto at = static_cast<std::uint32_t>(r);
    const std::uint32_t short_step = Le_Get16(ind.data(), at + 6);
    const bool is_short = short_step != 0;
    if (!is_short && r + 12 > ind.size()) break;
    if (r != 0) {
      if (is_short) {
        const std::uint32_t packed = close_block(short_step);
        Le_Put16(ind.data(), at + 6, static_cast<std::uint16_t>(std::min(packed, 0xFFFFu)));
      } else {
        Le_Put32(ind.data(), at + 8, close_block(Le_Get32(ind.data(), at + 8)));
      }
    }
    r += is_short ? 8 : 12;
  }
  // The last block's size is no step of INDLIST: it takes the rest of the area.
  const Bytes rest = Pack(detail.data() + from, detail.size() - from);
  blocks.insert(blocks.end(), rest.begin(), rest.end());
  // A section whose size field lies past a short header is not in the stream.
  Bytes out = header;
  auto put = [&](std::uint32_t field, const Bytes& packed) {
    if (field + 4 > header_size) return;
    Le_Put32(out.data(), field, static_cast<std::uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
  };
  put(kKsHdrRvtInfoSize, Pack(rvt.data(), rvt.size()));
  put(kKsHdrIndListSize, Pack(ind.data(), ind.size()));
  put(kKsHdrClusterListSize, Pack(cluster.data(), cluster.size()));
  put(kKsHdrDetailSize, blocks);
  put(kKsHdrFlagsSize, Pack(flags.data(), flags.size()));
  out.insert(out.end(), data + at, data + size);
  return out;
}

void PutStream(FamilyFile* file, const Bytes& bytes) {
  Stream_Destroy(file, kKsStreamName, 0);
  IStream* stream = Stream_Create(file, kKsStreamName);
  if (!bytes.empty()) {
    ULONG put = 0;
    stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
  }
  Stream_CommitRelease(file, &stream);
}

// What a match reads as: individual, volume, score, record id, bits, and its detail entries.
using Entry = std::tuple<std::string, std::string, int, int>;
using Seen = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::vector<Entry>>;

std::vector<Seen> Walk(KsFile* ks) {
  std::vector<Seen> seen;
  KsBuffer first;
  KsBuffer last;
  std::uint32_t steps = 0;
  for (std::uint32_t n = KsFile_NextMatch(ks, kKsNoMatch); n != kKsNoMatch;
       n = KsFile_NextMatch(ks, n)) {
    // A walk visits each word at most once.
    if (++steps > KsFile_Header32(ks, kKsHdrClusterListCount)) std::abort();
    const std::uint32_t bits = (KsFile_MatchIsNew(ks, n) ? 1 : 0) |
                               (KsFile_MatchChecked(ks, n) ? 2 : 0) |
                               (KsFile_MatchMarked(ks, n) ? 4 : 0) |
                               (KsFile_MatchLinked(ks, n) ? 8 : 0) | KsFile_MatchClan(ks, n) << 4;
    std::vector<Entry> entries;
    const std::uint32_t rows = KsFile_MatchDetailRows(ks, n);
    for (std::uint32_t k = 0; k < rows; ++k) {
      std::uint8_t date = 0;
      std::uint8_t place = 0;
      if (!KsFile_MatchDetail(ks, n, k, &first.b, &last.b, &date, &place)) std::abort();
      entries.emplace_back(reinterpret_cast<const char*>(HugeBuf_Ptr(&first.b, 0)),
                           reinterpret_cast<const char*>(HugeBuf_Ptr(&last.b, 0)), date, place);
    }
    seen.emplace_back(KsFile_MatchIndividual(ks, n), KsFile_MatchVolume(ks, n),
                      KsFile_MatchScore(ks, n), KsFile_MatchRecord(ks, n), bits,
                      std::move(entries));
  }
  KsBuffer table;
  KsFile_FillMatchTable(ks, &table.b);
  KsFile_HeaderState(ks);
  KsFile_MatchTotal(ks);
  KsFile_RecordIdTotal(ks);
  return seen;
}

// The errors a hostile stream may end in: a section that does not explode, a volume table
// refused, a newer report, a short transfer cancelled.
bool Expected(ErrorCode code) {
  return code == 0 || code == kErrExplode || code == kErrKsVolDamaged ||
         code == kErrKsNewerReport || code == 524;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FamilyFile* file = FuzzFamily();
  if (size == 0) return 0;
  const Bytes stream =
      data[0] == 0xFF ? Bytes(data + 1, data + size) : Assemble(data + 1, size - 1);
  KsVolumeTable volumes;
  KsVol_Construct(&volumes);
  KsFile ks;
  KsFile_Construct(&ks);
  std::vector<Seen> before;
  bool rewritten = false;
  ErrorFrame frame;
  ErrorCode code = frame.Run([&] {
    PutStream(file, stream);
    KsFile_Open(&ks, file, &volumes, 0, kKsOpenAll);
    before = Walk(&ks);
    if (ks.damaged) return;
    KsFile_LoadAllDetails(&ks);
    KsFile_Rewrite(&ks);
    rewritten = true;
  });
  if (!Expected(code)) std::abort();
  ErrorClear();
  KsFile_Close(&ks);
  KsVol_Clear(&volumes);
  KsVol_Destruct(&volumes);
  if (code == 0 && rewritten) {
    // What was written is a sound report of the same matches.
    KsVolumeTable volumes_again;
    KsVol_Construct(&volumes_again);
    KsFile ks_again;
    KsFile_Construct(&ks_again);
    std::vector<Seen> after;
    ErrorFrame again;
    code = again.Run([&] {
      KsFile_Open(&ks_again, file, &volumes_again, 0, kKsOpenAll);
      after = Walk(&ks_again);
    });
    if (code != 0 || ks_again.damaged || after != before) std::abort();
    ErrorClear();
    KsFile_Close(&ks_again);
    KsVol_Clear(&volumes_again);
    KsVol_Destruct(&volumes_again);
  }
  return 0;
}
