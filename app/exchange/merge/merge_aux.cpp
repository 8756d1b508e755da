#include "app/exchange/merge/merge_aux.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/exchange/merge/merge_context.h"
#include "app/familypage/merge_two.h"
#include "app/names/citation_transfer.h"
#include "app/names/master_source.h"
#include "app/records/fact_types.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/scrapbook/obj_storage.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/family_file.h"
#include "app/store/progress.h"
#include "app/store/stg_ref.h"
#include "app/store/text_chain.h"
#include "platform/storage/storage.h"
#include "wrapper/error.h"
#include "wrapper/message_boxes.h"
#include "wrapper/wait_box.h"

namespace {

constexpr MatchScore kSame = 0xF0000001;

// The thumbnail stream of a stored object: the character 3 followed by "THUMBNAIL.DB".
const std::u16string kThumbnailName = u"\3THUMBNAIL.DB";

DWORD read_mode(FamilyFile* file) {
  return DB_IsReadOnly(file) ? (STGM_READ | STGM_SHARE_DENY_WRITE)
                             : (STGM_READWRITE | STGM_SHARE_EXCLUSIVE);
}

std::u16string line_text(FamilyFile* file, std::uint32_t chain, unsigned code) {
  if (chain == 0) return {};
  const auto fc = static_cast<std::uint16_t>(code);
  std::u16string text(std::size_t(Line_GetLength(file, chain, fc)) + 1, u'\0');
  Line_Get(file, chain, fc, text.data(), text.size());
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  return text;
}

bool same_fields(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  for (unsigned code : {ATTCH_WIDTH, ATTCH_HEIGHT}) {
    if (Attch_GetLong(file, a, code) != Attch_GetLong(file, b, code)) return false;
  }
  if (Attch_GetObjType(file, a, ATTCH_OBJ_TYPE) != Attch_GetObjType(file, b, ATTCH_OBJ_TYPE)) {
    return false;
  }
  if (Attch_GetLong(file, a, ATTCH_CONTRAST) != Attch_GetLong(file, b, ATTCH_CONTRAST)) {
    return false;
  }
  if (Attch_GetDateOrigin(file, a, ATTCH_DATE_ORIGIN) !=
      Attch_GetDateOrigin(file, b, ATTCH_DATE_ORIGIN)) {
    return false;
  }
  for (unsigned code : {ATTCH_CAPTION, ATTCH_CATEGORY, ATTCH_DESCRIPTION}) {
    if (line_text(file, Attch_GetTextChain(file, a, code), code) !=
        line_text(file, Attch_GetTextChain(file, b, code), code)) {
      return false;
    }
  }
  return true;
}

// The whole content of a stream, read through the object layer's retrying reads (a failure the
// user does not retry raises its error).
std::vector<unsigned char> read_stream(IStream* stream) {
  std::vector<unsigned char> out;
  ObjStream_Seek(stream, 0, STREAM_SEEK_SET, nullptr);
  unsigned char chunk[8192];
  for (;;) {
    ULONG read = 0;
    ObjStream_Read(stream, chunk, sizeof chunk, &read);
    if (read == 0) return out;
    out.insert(out.end(), chunk, chunk + read);
  }
}

struct Element {
  std::u16string name;
  DWORD type = 0;
  std::uint64_t size = 0;
};

std::vector<Element> elements_of(IStorage* storage) {
  std::vector<Element> out;
  StgRef<IEnumSTATSTG> items;
  *items.out() = ObjStg_EnumElements(storage);
  STATSTG stat{};
  while (ObjEnum_Next(items.get(), &stat) == 1) {
    out.push_back({stat.pwcsName != nullptr ? std::u16string(stat.pwcsName) : std::u16string(),
                   stat.type, stat.cbSize});
    CoTaskMemFree(stat.pwcsName);
    stat = STATSTG{};
  }
  return out;
}

bool same_stream_data(IStorage* a, IStorage* b, const std::u16string& name, DWORD mode) {
  StgRef<IStream> sa, sb;
  if (FAILED(a->OpenStream(name.c_str(), nullptr, mode, 0, sa.out())) ||
      FAILED(b->OpenStream(name.c_str(), nullptr, mode, 0, sb.out()))) {
    return false;
  }
  return read_stream(sa.get()) == read_stream(sb.get());
}

// Two storages with the same elements (names, types, sizes, in the same order) whose streams
// and sub-storages hold the same bytes. thumbnail_only: when a thumbnail below the trusted size
// exists, comparing it stands for comparing everything.
bool same_storages(IStorage* a, IStorage* b, DWORD mode, bool thumbnail_only) {
  const std::vector<Element> ea = elements_of(a), eb = elements_of(b);
  if (ea.size() != eb.size()) return false;
  const Element* thumbnail = nullptr;
  for (std::size_t i = 0; i < ea.size(); ++i) {
    if (ea[i].name != eb[i].name || ea[i].type != eb[i].type || ea[i].size != eb[i].size) {
      return false;
    }
    if (ea[i].type == STGTY_STREAM && ea[i].name == kThumbnailName) thumbnail = &ea[i];
  }
  if (thumbnail_only && thumbnail != nullptr && thumbnail->size < kMergeThumbnailTrusted) {
    return same_stream_data(a, b, thumbnail->name, mode);
  }
  for (const Element& e : ea) {
    if (e.type == STGTY_STREAM) {
      if (!same_stream_data(a, b, e.name, mode)) return false;
    } else if (e.type == STGTY_STORAGE) {
      StgRef<IStorage> sa, sb;
      if (FAILED(a->OpenStorage(e.name.c_str(), nullptr, mode, nullptr, 0, sa.out())) ||
          FAILED(b->OpenStorage(e.name.c_str(), nullptr, mode, nullptr, 0, sb.out())) ||
          !same_storages(sa.get(), sb.get(), mode, false)) {
        return false;
      }
    }
  }
  return true;
}

// Whether the object is kept as a sub-storage: one the object cache holds, or one the root
// has. The cache is asked only then, since it would create a storage for a missing object.
bool is_object_storage(FamilyFile* file, FileId id) {
  if (ObjStg_OpenCount(file, id) >= 0) return true;
  StgRef<IStorage> probe;
  return SUCCEEDED(DB_GetRootStorage(file)->OpenStorage(ObjStore_StreamName(id).c_str(), nullptr,
                                                        read_mode(file), nullptr, 0, probe.out()));
}

// The same stored object: one FILEID, or two objects (both storages or both streams under the
// root) with the same content. A missing object is never the same as anything. Storages are
// opened through the object cache, which the scrapbook may already hold them open in (a
// transacted storage shows what is not yet committed to the root); an error closes both and
// passes on.
bool same_object(FamilyFile* file, FileId a, FileId b, bool thumbnail_only) {
  if (a == b) return true;
  if (a == 0 || b == 0) return false;
  const DWORD mode = read_mode(file);
  const bool storage_a = is_object_storage(file, a), storage_b = is_object_storage(file, b);
  if (storage_a != storage_b) return false;
  if (storage_a) {
    IStorage* sa = nullptr;
    IStorage* sb = nullptr;
    bool same = false;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] {
      sa = ObjStg_Open(file, a);
      sb = ObjStg_Open(file, b);
      same = same_storages(sa, sb, mode, thumbnail_only);
    });
    if (sb != nullptr) ObjStg_Close(file, b, sb);
    if (sa != nullptr) ObjStg_Close(file, a, sa);
    if (code != 0) ErrorLongJmp(code);
    return same;
  }
  IStorage* root = DB_GetRootStorage(file);
  StgRef<IStream> ta, tb;
  if (FAILED(root->OpenStream(ObjStore_StreamName(a).c_str(), nullptr, mode, 0, ta.out())) ||
      FAILED(root->OpenStream(ObjStore_StreamName(b).c_str(), nullptr, mode, 0, tb.out()))) {
    return false;
  }
  return read_stream(ta.get()) == read_stream(tb.get());
}

// Two notes are the same when their stored texts are (the Family Page's comparison); a note
// without a stored text matches nothing.
bool same_object_data(FamilyFile* file, std::uint32_t a, std::uint32_t b) {
  return Attch_SameObjectData(file, a, b) == 0;
}

// The codes whose citations the source merge rewrites on one record: the context's list when
// the run made one, else the facts the record has and the fixed citation fields.
std::vector<FIELDCODE> fact_codes(FamilyFile* file, const std::uint32_t* list, std::uint32_t count,
                                  std::uint32_t record, bool marriage) {
  std::vector<FIELDCODE> codes;
  if (list != nullptr) {
    for (std::uint32_t i = 0; i < count; ++i) {
      if (list[i] != 0 && list[i] != FIELDCODE_LAST) codes.push_back(FIELDCODE(list[i]));
    }
    return codes;
  }
  std::vector<FactUse> uses(
      std::size_t(marriage ? Fact_CustomMrgCount(file) : Fact_CustomIndCount(file)) +
      FIELDCODE_LAST);
  const std::uint32_t n = marriage ? Fact_ListMrgTypes(file, record, uses.data(), uses.size())
                                   : Fact_ListIndTypes(file, record, uses.data(), uses.size());
  for (std::uint32_t i = 0; i < n; ++i) codes.push_back(FIELDCODE(uses[i].code));
  if (!marriage) {
    codes.push_back(IND_DEATH_CAUSE_SOURCE);
    codes.push_back(IND_MEDICAL_SOURCE);
  }
  return codes;
}

}  // namespace

MatchScore MergeAux_SameAttachment(FamilyFile* file, std::uint32_t first, std::uint32_t second) {
  const std::uint16_t type = Attch_GetType(file, first, ATTCH_TYPE);
  if (type != Attch_GetType(file, second, ATTCH_TYPE)) return kMatchVeto;
  if (type == kAttchTypeNote) return same_object_data(file, first, second) ? kSame : kMatchVeto;
  if (!same_fields(file, first, second)) return kMatchVeto;
  if (type == 0) return kSame;
  return same_object(file, Attch_GetObj(file, first, ATTCH_OBJ),
                     Attch_GetObj(file, second, ATTCH_OBJ), true)
             ? kSame
             : kMatchVeto;
}

int MergeAux_MergeNotes(FamilyFile* file, std::uint32_t merged_away, std::uint32_t kept,
                        const char* display_name) {
  const FileId away_id = Attch_GetObj(file, merged_away, ATTCH_OBJ);
  const FileId kept_id = Attch_GetObj(file, kept, ATTCH_OBJ);
  if (away_id == 0 || kept_id == 0) return 1;
  std::u16string away(kNoteBufferUnits, u'\0'), text(kNoteBufferUnits, u'\0');
  away.resize(Notes_Load(file, away_id, away.data(), away.size()));
  text.resize(Notes_Load(file, kept_id, text.data(), text.size()));
  if (away == text) return 1;
  if (away.size() + text.size() > kMergeNotesLimit) {
    MsgBox_StringId(nullptr, kMsgNotesTooLong, MB_OK | MB_ICONEXCLAMATION,
                    display_name != nullptr ? display_name : "");
    away.resize(text.size() >= kMergeNotesLimit ? 0 : kMergeNotesLimit - text.size());
  }
  if (!away.empty()) {
    text += away;
    Notes_Save(file, kept_id, text.c_str());
  }
  return 0;
}

void MergeAux_RemapSources(MergeContext* context) {
  MatchList* same = MergeContext_List(context, kMergeSrcSame);
  MatchList* differ = MergeContext_List(context, kMergeSrcDiffer);
  if (MatchList_CountLive(same) == 0 && MatchList_CountLive(differ) == 0) return;
  FamilyFile* file = context->file;

  // (merged-away, kept) pairs ended by a 0.
  std::vector<std::uint32_t> map;
  MatchEntry entry;
  for (std::uint32_t i = 0; i < MatchList_Count(same); ++i) {
    if (MatchList_Get(same, i, &entry) == 0) continue;
    MasterSource_MergeImages(file, entry.second, entry.first);
    map.push_back(entry.second);
    map.push_back(entry.first);
  }
  for (std::uint32_t i = 0; i < MatchList_Count(differ); ++i) {
    if (MatchList_Get(differ, i, &entry) == 0 || entry.flags != kSourcePairMerge) continue;
    map.push_back(entry.second);
    map.push_back(entry.first);
  }
  if (map.empty()) return;
  map.push_back(0);

  {
    ProgressLevel progress(0, 95, 0);
    const std::uint32_t limit = Ind_Limit(file);
    const std::uint32_t blocks = Block_GetCount(file);
    const std::uint32_t total = limit + blocks;
    for (std::uint32_t ind = 1; ind < limit; ++ind) {
      WaitBox(ind, total, 0);
      if (!Ind_IsLive(file, ind)) continue;
      for (FIELDCODE code :
           fact_codes(file, context->indFactTypes, context->indFactTypeCount, ind, false)) {
        const FIELDCODE citations = Field_FactPart(file, code, kValueCitationList);
        const std::uint16_t values = Fact_ValueCount(file, ind, 0, code);
        for (std::uint32_t v = 0; v < values; ++v) {
          Citation_RemapSourcesInd(file, ind, citations, map.data(), v, true, true);
        }
      }
    }
    for (std::uint32_t block = 1; block < blocks; ++block) {
      WaitBox(limit + block, total, 0);
      if (!Rec_IsMarriage(file, block)) continue;
      for (FIELDCODE code :
           fact_codes(file, context->mrgFactTypes, context->mrgFactTypeCount, block, true)) {
        const FIELDCODE citations = Field_FactPart(file, code, kValueCitationList);
        const std::uint16_t values = Fact_ValueCount(file, 0, block, code);
        for (std::uint32_t v = 0; v < values; ++v) {
          Citation_RemapSourcesMrg(file, block, citations, map.data(), v, true, true);
        }
      }
    }
  }
  ProgressLevel progress(95, 100, 0);
  const std::size_t pairs = (map.size() - 1) / 2;
  for (std::size_t i = 0; i < pairs; ++i) {
    WaitBox(std::uint32_t(i), std::uint32_t(pairs), 0);
    // A source named twice (a pair in both lists) is removed once.
    const std::uint32_t away = map[2 * i];
    if (std::find(map.begin(), map.begin() + std::ptrdiff_t(2 * i), away) !=
        map.begin() + std::ptrdiff_t(2 * i)) {
      continue;
    }
    MasterSource_Remove(file, away);
  }
}
