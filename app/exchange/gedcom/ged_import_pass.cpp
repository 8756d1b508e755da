// The import's three passes over the GEDCOM text and its header. Pass 1 registers every record
// and link in the cross-reference table, counts the tags under their parents, gathers the
// repository texts and the labels of the file's own fact definitions; it writes nothing. Pass 2
// reads the header, pass 3 every record.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/names/prefs.h"
#include "app/store/block.h"
#include "app/store/field_table.h"
#include "platform/win/files.h"
#include "wrapper/error.h"

namespace {

GedImpRecordHook g_record_hook = nullptr;

// The common start of every pass: the reader at the start of the input, no current line.
void StartPass(GedContext* context, int pass) {
  GedImport& g = GedImp(context);
  if (g.text != nullptr) {
    GedReader_Init(&context->reader, HFILE_ERROR,
                   reinterpret_cast<unsigned char*>(const_cast<char*>(g.text)),
                   std::int32_t(g.inputLength), 1);
  } else {
    g.readBuffer.resize(kGedReadBufferBytes);
    _llseek(context->handle, 0, FILE_BEGIN);
    GedReader_Init(&context->reader, context->handle, g.readBuffer.data(), kGedReadBufferBytes, 0);
  }
  g.lineNumber = 0;
  g.pass = pass;
  g.level = g.baseLevel = 0;
  g.tag = g.recordTag = g.lastTag = 0;
  g.ended = false;
  std::memset(g.tagStack, 0, sizeof g.tagStack);
}

void EndPass(GedContext* context) {
  GedImport& g = GedImp(context);
  g.readBuffer.clear();
  g.readBuffer.shrink_to_fit();
}

// The pointer a link line's value holds (empty when the value is no pointer).
std::string PointerOf(GedContext* context) { return GedLine_PointerOf(GedImp(context).value); }

// The level-1 line of a record: the parent's tag, or 0 when the line is deeper.
GedTagId RecordParent(const GedImport& g) { return g.level == 1 ? g.tagStack[1] : 0; }

// Pass 3: NOTE records go to the first owner that points to them.
void NoteRecord(GedContext* context) {
  GedImport& g = GedImp(context);
  if (g.pass != 3 || g.xref == nullptr) {
    GedLine_SkipSubtree(context);
    return;
  }
  const std::string id = g.xref;
  if (const std::uint32_t ind = GedXref_NoteOwnerInd(context, id.c_str());
      ind != 0 && GedMap_Has(context, FGS_NOTES_IND)) {
    GedImp_NoteToIndividual(context, ind);
  } else if (const std::uint32_t mrg = GedXref_NoteOwnerFam(context, id.c_str());
             mrg != 0 && GedMap_Has(context, FGS_NOTES_MRG)) {
    GedImp_NoteToMarriage(context, mrg);
  } else if (const std::uint32_t src = GedXref_NoteOwnerSrc(context, id.c_str()); src != 0) {
    GedImp_NoteToSource(context, src);
  } else if (const std::uint32_t loc = GedXref_Kind8Owner(context, id.c_str()); loc != 0) {
    GedImp_NoteToSourceLocation(context, loc);
  } else {
    GedLine_SkipSubtree(context);
  }
}

}  // namespace

void GedImp_SetRecordHook(GedImpRecordHook hook) { g_record_hook = hook; }

void GedImp_SettleCharSet(GedContext* context) {
  GedImport& g = GedImp(context);
  StartPass(context, 0);
  GedLine_Next(context, 0);
  if (!g.ended && g.level == 0 && g.tag == kGedHead) {
    GedLine_Next(context, 0);
    while (!g.ended && g.level > 0) {
      if (g.level == 1 && g.tag == kGedChar) {
        GedImp_CharSet(context, g.value);
        break;
      }
      GedLine_Next(context, 0);
    }
  }
  EndPass(context);
}

void GedImp_Prescan(GedContext* context) {
  GedImport& g = GedImp(context);
  StartPass(context, 1);
  GedTag_ClearCounts();
  GedLine_Next(context, 0);
  if (g.ended || g.level != 0 || g.tag != kGedHead) Error(kErrGedNotGedcom, 0);
  std::string record;  // the id of the record being read
  while (!g.ended && g.tag != kGedTrlr) {
    if (g.level == 0) {
      const GedTagId tag = g.tag;
      const bool named = tag == kGedIndi || tag == kGedFam || tag == kGedSour || tag == kGedSubm ||
                         tag == kGedRepo;
      record = named && g.xref != nullptr ? g.xref : "";
      if (tag == kGedIndi) GedXref_Add(context, g.xref, nullptr, kXrefIndividual, 1, 0);
      if (tag == kGedFam) GedXref_Add(context, g.xref, nullptr, kXrefFamily, 1, 0);
      if (tag == kGedSour) GedXref_Add(context, g.xref, nullptr, kXrefSource, 1, 0);
      if (tag == kGedRepo) {
        int slot = 0;
        GedRepo_CollectText(context, &slot);
        GedXref_Add(context, record.c_str(), nullptr, kXrefRepository, 1, std::uint32_t(slot));
        continue;
      }
      GedLine_Next(context, 1);
      continue;
    }
    const GedTagId tag = g.tag;
    const GedTagId parent = g.tagStack[g.level];
    if (tag == 0) {
      GedLine_SkipSubtree(context);
      continue;
    }
    if (tag == kGedChil || tag == kGedHusb || tag == kGedWife || tag == kGedOwnChld ||
        tag == kGedOwnStep) {
      if (parent == kGedFam)
        GedXref_Add(context, PointerOf(context).c_str(), nullptr, kXrefIndividual, 0, 0);
    } else if (tag == kGedFamc || tag == kGedFams) {
      if (parent == kGedIndi)
        GedXref_Add(context, PointerOf(context).c_str(), nullptr, kXrefFamily, 0, 0);
    } else if (tag == kGedNote) {
      // Only a note pointed to from the record's own level counts as the record's note; one
      // pointed to from below an event or a citation belongs to that structure.
      const GedTagId owner = RecordParent(g);
      const char* record_id = record.c_str();
      if (owner == kGedIndi) {
        GedXref_Add(context, PointerOf(context).c_str(), record_id, kXrefIndNote, 0, 0);
      } else if (owner == kGedFam) {
        GedXref_Add(context, PointerOf(context).c_str(), record_id, kXrefFamNote, 0, 0);
      } else if (owner == kGedSour) {
        GedXref_Add(context, PointerOf(context).c_str(), record_id, kXrefSourceNote, 0, 0);
      } else if (g.level == 2 && parent == kGedRepo && g.recordTag == kGedSour) {
        GedXref_Add(context, PointerOf(context).c_str(), record_id, kXrefRepoNote, 0, 0);
      }
      GedTag_CountChild(tag, parent);
    } else if (tag == kGedOwnEvdf || tag == kGedOwnSchm) {
      GedImp_SchemaBlock(context);
      continue;
    } else {
      GedTag_CountChild(tag, parent);
    }
    GedLine_Next(context, 1);
  }
  EndPass(context);
}

namespace {

// The header's fact definitions, read by the first pass (pass1: it gathers the labels) and
// again by the third (which names the facts with them).
struct SchemaReading {
  GedContext* context;
  int pass1;
  int individual = 0;  // the block's record type
  int factIndex = 0;   // the fact whose label is read
};

void SchemaRecordTypeLine(SchemaReading& r, GedTagId tag) {
  GedImp_SchemaRecordType(r.context, tag == kGedIndi, r.pass1);
}

// n _EVDF (_SCHM in other programs' files): the file's own facts
constexpr GedRule<SchemaReading> kSchemaRules[] = {
    {kGedIndi, SchemaRecordTypeLine},  // +1 INDI: the individuals' facts
    {kGedFam, SchemaRecordTypeLine},   // +1 FAM: the families' facts
};
constexpr GedGrammar kSchemaGrammar(kSchemaRules, GedRead_Skip<SchemaReading>);

void SchemaFact(SchemaReading& r, GedTagId tag) {
  GedContext* context = r.context;
  const GedImport& g = GedImp(context);
  if (!r.pass1 && g.pass != 3) {
    GedLine_SkipSubtree(context);
    return;
  }
  if (g.pass == 1) {
    GedSchemaEntry entry;
    entry.tag = r.individual ? GedTag_InTree(tag) : GedTag_InFamTree(tag);
    context->schema.push_back(entry);
  }
  GedImp_SchemaLabel(context, int(tag - kGedOwnFa1), r.individual, r.pass1);
}

// +1 INDI or FAM below _EVDF: our own facts 1 to 13, each +2 _FAn +3 _EVNM <label>
constexpr GedRule<SchemaReading> kSchemaRecordRules[] = {
    {kGedOwnFa1, SchemaFact},  {kGedOwnFa2, SchemaFact},  {kGedOwnFa3, SchemaFact},
    {kGedOwnFa4, SchemaFact},  {kGedOwnFa5, SchemaFact},  {kGedOwnFa6, SchemaFact},
    {kGedOwnFa7, SchemaFact},  {kGedOwnFa8, SchemaFact},  {kGedOwnFa9, SchemaFact},
    {kGedOwnFa10, SchemaFact}, {kGedOwnFa11, SchemaFact}, {kGedOwnFa12, SchemaFact},
    {kGedOwnFa13, SchemaFact},
};
constexpr GedGrammar kSchemaRecordGrammar(kSchemaRecordRules, GedRead_Skip<SchemaReading>);

void SchemaLabelLine(SchemaReading& r, GedTagId /*tag*/) {
  GedContext* context = r.context;
  const GedImport& g = GedImp(context);
  if (r.pass1 && g.pass == 1) {
    if (!context->schema.empty()) context->schema.back().label = g.value;
  } else if (g.pass == 3 && !g.tempFile && r.individual && *g.value != '\0') {
    // Straight into the family file: the facts take the file's own names, so that a file this
    // program wrote comes back with the fact names it went out with.
    const FIELDCODE code = Prefs_LabelSlotOfIndex(r.factIndex);
    if (code != 0) Prefs_SetFactLabel(context->file, code, g.value);
  }
  GedLine_SkipSubtree(context);
}

// +2 _FAn below INDI or FAM: the fact's label
constexpr GedRule<SchemaReading> kSchemaLabelRules[] = {
    {kGedOwnEvnm, SchemaLabelLine},  // +3 _EVNM <label>
};
constexpr GedGrammar kSchemaLabelGrammar(kSchemaLabelRules, GedRead_Skip<SchemaReading>);

}  // namespace

void GedImp_SchemaBlock(GedContext* context) {
  SchemaReading reading{context, 1};
  GedImp_ReadChildren(context, kSchemaGrammar, reading);
}

void GedImp_HeaderSchema(GedContext* context) {
  SchemaReading reading{context, 0};
  GedImp_ReadChildren(context, kSchemaGrammar, reading);
}

void GedImp_SchemaRecordType(GedContext* context, int individual, int pass1) {
  GedImport& g = GedImp(context);
  const GedTagId saved = g.recordTag;
  g.recordTag = individual ? kGedIndi : kGedFam;
  SchemaReading reading{context, pass1, individual};
  GedImp_ReadChildren(context, kSchemaRecordGrammar, reading);
  g.recordTag = saved;
}

void GedImp_SchemaLabel(GedContext* context, int fact_index, int individual, int pass1) {
  SchemaReading reading{context, pass1, individual, fact_index};
  GedImp_ReadChildren(context, kSchemaLabelGrammar, reading);
}

void GedImp_FreeSchema(GedContext* context) {
  context->schema.clear();
  context->schema.shrink_to_fit();
}

namespace {

// Whether the whole file fits in the family file's blocks, judged at the rate its first records
// took them: a file that cannot fit stops within its first records (error 301) instead of after
// filling the family file for minutes. The judgement waits for a fiftieth of the records (and a
// thousand) and allows an eighth more than the blocks left, so that a file that fits is never
// refused for the mix of its first records. What is measured is the length of AUX.DB, which the
// limit is on, not the blocks in use: a record's lists grow by moving to larger blocks, and the
// blocks they leave are not all taken again, so the file's length runs well ahead of its use.
class FitCheck {
 public:
  explicit FitCheck(GedContext* context)
      : file_(context->file),
        total_(GedXref_CountKind(context, kXrefIndividual) +
               GedXref_CountKind(context, kXrefFamily) + GedXref_CountKind(context, kXrefSource)),
        start_(Block_GetCount(context->file)) {}

  void Record() {
    if (++done_ % kEvery != 0 || done_ < kFewest || done_ * 50 < total_) return;
    const std::uint64_t used = Block_GetCount(file_) - start_;
    const std::uint64_t projected = start_ + used * total_ / done_;
    if (projected > std::uint64_t(kMaxBlocks) + kMaxBlocks / 8) Error(kErrAuxFull, 0);
  }

 private:
  static constexpr std::uint64_t kEvery = 1024;
  static constexpr std::uint64_t kFewest = 1000;
  FamilyFile* file_;
  std::uint64_t total_;
  std::uint64_t start_;
  std::uint64_t done_ = 0;
};

}  // namespace

void GedImp_Pass(GedContext* context, int pass) {
  GedImport& g = GedImp(context);
  StartPass(context, pass);
  GedLine_Next(context, 1);
  bool header = false;
  std::unique_ptr<FitCheck> fit;
  if (pass == 3) fit = std::make_unique<FitCheck>(context);
  while (!g.ended && g.tag != kGedTrlr) {
    if (pass == 3 && g.level == 0 && g_record_hook != nullptr) g_record_hook(context);
    if (fit != nullptr && g.level == 0 &&
        (g.tag == kGedIndi || g.tag == kGedFam || g.tag == kGedSour)) {
      fit->Record();
    }
    switch (g.tag) {
      case 0:
        GedLine_Next(context, 1);
        break;
      case kGedFam:
        GedImp_Family(context);
        break;
      case kGedHead:
        if (!header) {
          header = true;
          GedImp_Header(context);
        } else {
          GedImp_ProblemSkip(context, kGedProbSecondHeader);
        }
        break;
      case kGedIndi:
        GedImp_Individual(context);
        break;
      case kGedNote:
        NoteRecord(context);
        break;
      case kGedRepo:
      case kGedSubm:
        GedLine_SkipSubtree(context);
        break;
      case kGedSour:
        GedImp_MasterSource(context);
        break;
      case kGedObje:
        GedImp_PictureRecord(context);
        break;
      default:
        GedImp_ProblemSkip(context, kGedProbUnexpectedRecord);
        break;
    }
    if (pass == 2) break;
  }
  if (pass == 3 && g.tag != kGedTrlr) GedImp_Problem(context, kGedProbNoTrailer);
  if (pass == 3) GedImp_PlaceObjects(context);
  EndPass(context);
}

namespace {

struct HeaderReading {
  GedContext* context;
};

// The second pass logs what the header says and takes its character set and source program.
template <unsigned kMessage>
void HeadLog(HeaderReading& r, GedTagId /*tag*/) {
  GedLog_Write(r.context, 1, 0, kMessage, GedImp(r.context).value);
  GedLine_SkipSubtree(r.context);
}

void HeadLogCharSet(HeaderReading& r, GedTagId tag) {
  GedImp_CharSet(r.context, GedImp(r.context).value);
  HeadLog<kGedLogCharSet>(r, tag);
}

void HeadLogSource(HeaderReading& r, GedTagId /*tag*/) {
  GedImport& g = GedImp(r.context);
  GedLog_Write(r.context, 1, 0, kGedLogSource, g.value);
  std::strncpy(g.sourceProgram, g.value, kGedProgramChars);
  g.sourceProgram[kGedProgramChars] = '\0';
  GedImp_SourceVersion(r.context);
}

// HEADER := n HEAD, as the second pass reads it
constexpr GedRule<HeaderReading> kHeaderLogRules[] = {
    {kGedSour, HeadLogSource},  // +1 SOUR <APPROVED_SYSTEM_ID> {1:1} +2 VERS <VERSION_NUMBER>
    {kGedDest, HeadLog<kGedLogDest>},  // +1 DEST <RECEIVING_SYSTEM_NAME> {0:1}
    {kGedDate, HeadLog<kGedLogDate>},  // +1 DATE <TRANSMISSION_DATE> {0:1}
    {kGedFile, HeadLog<kGedLogFile>},  // +1 FILE <FILE_NAME> {0:1}
    {kGedChar, HeadLogCharSet},        // +1 CHAR <CHARACTER_SET> {1:1}
};
// The rest says nothing the log shows.
constexpr GedGrammar kHeaderLogGrammar(kHeaderLogRules, GedRead_Skip<HeaderReading>);

// The third pass checks the character set once more; our own fact definitions name the facts.
void HeadCharSet(HeaderReading& r, GedTagId /*tag*/) {
  if (!GedImp_CharSet(r.context, GedImp(r.context).value)) {
    GedImp_Problem(r.context, kGedProbCharSet);
  }
  GedLine_SkipSubtree(r.context);
}

void HeadSchema(HeaderReading& r, GedTagId /*tag*/) { GedImp_HeaderSchema(r.context); }

// HEADER := n HEAD, as the third pass reads it
constexpr GedRule<HeaderReading> kHeaderRules[] = {
    {0, GedRead_Skip},          // a tag outside the vocabulary (logged when it was read)
    {kGedSour, GedRead_Skip},   // +1 SOUR <APPROVED_SYSTEM_ID> {1:1}: read by the second pass
    {kGedDest, GedRead_Skip},   // +1 DEST <RECEIVING_SYSTEM_NAME> {0:1}
    {kGedDate, GedRead_Skip},   // +1 DATE <TRANSMISSION_DATE> {0:1}
    {kGedSubm, GedRead_Skip},   // +1 SUBM @<XREF:SUBM>@ {1:1}
    {kGedFile, GedRead_Skip},   // +1 FILE <FILE_NAME> {0:1}
    {kGedGedc, GedRead_Skip},   // +1 GEDC {1:1} +2 VERS, FORM
    {kGedChar, HeadCharSet},    // +1 CHAR <CHARACTER_SET> {1:1}
    {kGedOwnEvdf, HeadSchema},  // +1 _EVDF: the file's own fact definitions
    {kGedOwnSchm, HeadSchema},  // +1 _SCHM: the same in other programs' files
};
constexpr GedGrammar kHeaderGrammar(kHeaderRules, GedRead_Unexpected<HeaderReading>);

}  // namespace

void GedImp_Header(GedContext* context) {
  HeaderReading reading{context};
  if (GedImp(context).pass == 2) {
    GedImp_ReadChildren(context, kHeaderLogGrammar, reading);
  } else {
    GedImp_ReadChildren(context, kHeaderGrammar, reading);
  }
}

namespace {

// The second pass adds the version to the source program's name.
void HeadVersion(HeaderReading& r, GedTagId /*tag*/) {
  GedImport& g = GedImp(r.context);
  if (g.pass == 2) {
    const std::size_t name = std::strlen(g.sourceProgram);
    const std::size_t version = std::strlen(g.value);
    if (name > 0 && name + 1 + version <= std::size_t(kGedProgramChars)) {
      g.sourceProgram[name] = ' ';
      std::memcpy(g.sourceProgram + name + 1, g.value, version + 1);
    }
  }
  GedLine_SkipSubtree(r.context);
}

// +1 SOUR <APPROVED_SYSTEM_ID> below HEAD
constexpr GedRule<HeaderReading> kSourceProgramRules[] = {
    {kGedVers, HeadVersion},  // +2 VERS <VERSION_NUMBER> {0:1}
};
// +2 NAME, CORP and DATA say nothing the import uses.
constexpr GedGrammar kSourceProgramGrammar(kSourceProgramRules, GedRead_Skip<HeaderReading>);

}  // namespace

void GedImp_SourceVersion(GedContext* context) {
  HeaderReading reading{context};
  GedImp_ReadChildren(context, kSourceProgramGrammar, reading);
}
