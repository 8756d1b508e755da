// The online road of the search: the server's volume list merged into the report's table, the
// individuals sent a batch a request, each hit read with its names as deltas, and the detail
// texts fetched for the entries that lack them. The request and its answer are written down in
// this folder's README.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/kithseek/ks_delta.h"
#include "app/kithseek/net/ks_net.h"
#include "app/kithseek/net/ks_vol_online.h"
#include "app/kithseek/search/ks_search_run.h"
#include "app/names/name_format.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/shell/progress/stepped_progress.h"
#include "platform/le_bytes.h"
#include "wrapper/date_packed.h"

namespace {

// The request of a batch: its code, the count, then per individual his number, his name in the
// exchange form ("Given /Surname/", NUL-ended, at most 127 bytes) and his birth and death years.
constexpr std::uint32_t kKsRequestVolumes = 9;
constexpr std::uint32_t kKsRequestDetails = 10;
constexpr std::uint32_t kKsRequestSearch = 11;
constexpr std::size_t kKsRequestNameMax = 128;
// Most hits the server may answer for one individual.
constexpr std::uint32_t kKsHitsMax = 65533;

void put32(std::string* out, std::uint32_t v) {
  std::uint8_t b[4];
  Le_Put32(b, 0, v);
  out->append(reinterpret_cast<const char*>(b), 4);
}
void put16(std::string* out, std::uint16_t v) {
  std::uint8_t b[2];
  Le_Put16(b, 0, v);
  out->append(reinterpret_cast<const char*>(b), 2);
}

std::uint16_t year_of(FamilyFile* file, std::uint32_t individual, unsigned code) {
  const std::uint64_t d = Ind_GetFactDate(file, individual, code);
  return DateGetYear(static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(d >> 32));
}

std::string request_of(KsSearchRun* run, std::uint32_t from, std::uint32_t n) {
  std::string out;
  put32(&out, kKsRequestSearch);
  put32(&out, n);
  for (std::uint32_t k = from; k < from + n; ++k) {
    const std::uint32_t individual = run->individuals[k];
    unsigned char stored[kStoredNameSize] = {};
    char name[kKsRequestNameMax] = {};
    if (Ind_GetNameEx(run->file, individual, IND_NAME, stored, 0) != nullptr) {
      Name_Format(reinterpret_cast<const StoredName*>(stored), "", name, sizeof name,
                  kNameFormatExchange, 0);
    }
    put32(&out, individual);
    out.append(name, std::strlen(name) + 1);
    put16(&out, year_of(run->file, individual, IND_DATE_0));
    put16(&out, year_of(run->file, individual, IND_DATE_1));
  }
  return out;
}

std::uint32_t read32(KsNetClient* client) {
  std::uint8_t b[4];
  KsNet_ReadBytes(client, b, 4);
  return Le_Get32(b, 0);
}
std::uint16_t read16(KsNetClient* client) {
  std::uint8_t b[2];
  KsNet_ReadBytes(client, b, 2);
  return Le_Get16(b, 0);
}

// The next name of the answer from its delta against the previous one.
void read_name(KsNetClient* client, HugeBuf* delta, std::string* name) {
  KsNet_ReadDelta(client, delta);
  char next[kKsNameMax + 1];
  if (KsDelta_Apply(next, name->c_str(), HugeBuf_Ptr(delta, 0), HugeBuf_Length(delta)) != 0)
    Error(kErrKsNetBroken, 0);
  *name = next;
}

void send_request(KsNetClient* client, std::uint32_t code) {
  std::string out;
  put32(&out, code);
  KsNet_Send(client, out.data(), static_cast<std::uint32_t>(out.size()), 1);
}

}  // namespace

void KsSearch_Online(KsSearchRun* run, KsNetClient* client) {
  send_request(client, kKsRequestVolumes);
  KsVol_Merge(&run->volumes, kKsMergeOnline, nullptr, client);
  KsSearch_Merged(run);
  HugeBuf delta{}, text{};
  struct Freer {
    HugeBuf* a;
    HugeBuf* b;
    ~Freer() {
      HugeBuf_Free(a);
      HugeBuf_Free(b);
    }
  } freer{&delta, &text};
  const auto count = static_cast<std::uint32_t>(run->individuals.size());
  std::string given, surname;
  for (std::uint32_t from = 0; from < count; from += kKsOnlineBatch) {
    const std::uint32_t n = std::min(kKsOnlineBatch, count - from);
    const std::string request = request_of(run, from, n);
    KsNet_Send(client, request.data(), static_cast<std::uint32_t>(request.size()), 1);
    for (std::uint32_t k = from; k < from + n; ++k) {
      if (Progress_Step() == 0) ErrorLongJmp(kErrCancelled);
      // The answer names the individuals in the order asked.
      if (read32(client) != run->individuals[k]) Error(kErrKsNetBroken, 0);
      const std::uint32_t hits = read32(client);
      if (hits > kKsHitsMax) Error(kErrKsNetBroken, 0);
      for (std::uint32_t h = 0; h < hits; ++h) {
        KsSearchHit hit;
        hit.volume = read16(client);
        const std::uint32_t low = read32(client);
        hit.record = static_cast<std::uint64_t>(read32(client)) << 32 | low;
        read_name(client, &delta, &given);
        read_name(client, &delta, &surname);
        hit.given = given;
        hit.surname = surname;
        KsNet_ReadText(client, &text, kKsHitDateMax);
        hit.born = reinterpret_cast<const char*>(HugeBuf_Ptr(&text, 0));
        KsNet_ReadBytes(client, &hit.region, 1);
        KsSearch_TakeHit(run, run->individuals[k], hit);
      }
    }
  }
  // The detail texts of the hits that stand for their record's details (volume 1001).
  if (KsDetail_Count(&run->volumes) != 0) {
    send_request(client, kKsRequestDetails);
    KsDetail_FetchOnline(&run->volumes, client);
  }
}
