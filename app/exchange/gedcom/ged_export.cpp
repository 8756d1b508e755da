/*
 * Writes a family file out as GEDCOM text. The public entries fill an ExportRequest and hand it to
 * RunExport, which has WriteAll write a part file beside the target and renames it over the target
 * on success. WriteAll settles the options first, then the selection, the family list and the
 * table of cited sources, because the id widths and cross references of the records depend on
 * them. Records then go out as header, submitter, individuals, families, sources and trailer. Each
 * line is built in the run's line buffer by Begin, translated and gathered by Emit, and passed to
 * the writer in blocks by GedOut_Flush.
 */
#include "app/exchange/gedcom/ged_export.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/exchange/gedcom/ged_charset.h"
#include "app/exchange/gedcom/ged_context.h"
#include "app/exchange/gedcom/ged_dates.h"
#include "app/exchange/gedcom/ged_export_internal.h"
#include "app/exchange/gedcom/ged_file.h"
#include "app/exchange/gedcom/ged_options.h"
#include "app/exchange/gedcom/ged_tags.h"
#include "app/names/citation.h"
#include "app/names/master_source.h"
#include "app/names/style_access.h"
#include "app/names/style_set.h"
#include "app/online/upload_request.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/store/block.h"
#include "app/store/progress.h"
#include "platform/win/code_page.h"
#include "platform/win/files.h"
#include "platform/win/paint.h"
#include "wrapper/date_format.h"
#include "wrapper/date_packed.h"
#include "wrapper/files.h"
#include "wrapper/memory.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

// Progress labels: the individuals, the families.
constexpr int kStringProgressIndividuals = 265;
constexpr int kStringProgressFamilies = 266;
// The medium of an upload's source when its text names none.
constexpr unsigned kStringDefaultMedium = 4592;
// How often the progress box hears of the records written.
constexpr std::uint32_t kProgressEvery = 256;

// Where GedOut_Flush sends its blocks. It is shared by the whole process, so a writer set through
// GedExport_SetWriter stays in force for later exports until it is set again.
GedExportWriteFn g_writer = GedFile_Write;

// Counts decimal digits for the zero-padded ids: 999 gives 3, 1000 gives 4, and 0 gives 0, which
// means no padding.
int Digits(std::uint32_t n) {
  int digits = 0;
  for (; n > 0; n /= 10) ++digits;
  return digits;
}

const char* TagText(const GedContext* context, std::uint32_t tag) {
  const char* text = context->abbreviate ? GedTag_AbbrText(tag) : GedTag_FullText(tag);
  return text != nullptr ? text : "";
}

// Translates the built line into the file's set and gathers it with its CR LF.
void Emit(GedContext* context) {
  GedExportRun& run = *context->exportRun;
  // ANSEL writes at most two bytes for a character, UTF-8 three.
  run.translated.resize(run.line.size() * 3 + 8);
  // Ged_Translate returns the end of what it wrote, so the length comes from the pointer
  // difference and not from a terminator.
  const char* end = Ged_Translate(context, run.translated.data(), run.translated.size(),
                                  run.line.c_str(), nullptr);
  run.out.append(run.translated.data(), std::size_t(end - run.translated.data()));
  run.out += "\r\n";
  // A block goes out once the gathered text reaches kGedOutBlock, so blocks can run past that size
  // by part of a line, and the remainder waits for the flush at the end of WriteAll.
  if (run.out.size() >= kGedOutBlock) GedOut_Flush(context);
}

// Starts a line: indent, level, the record's id, the tag.
void Begin(GedContext* context, int level, GedLineId id, std::uint32_t tag) {
  // recordTags holds the level 1 tags of the record being written, in order: a level 0 line starts
  // a new list, and deeper levels leave it alone.
  std::vector<std::uint32_t>& tags = context->exportRun->recordTags;
  if (level == 0) tags.clear();
  if (level == 1) tags.push_back(tag);
  std::string& line = context->exportRun->line;
  line.clear();
  // Two blanks per level, so level 2 is indented by 4. The clamp keeps a negative level from
  // becoming a huge unsigned count.
  if (context->indent) line.append(std::size_t(2 * std::max(level, 0)), ' ');
  line += std::to_string(level);
  if (id.kind != kGedLineIdNone) {
    line += ' ';
    line += GedLine_Id(context, id);
  }
  line += ' ';
  line += TagText(context, tag);
}

// A value on the line begun: a blank and the text with "@" doubled.
void AppendValue(std::string& line, const char* text, std::size_t length) {
  line += ' ';
  // Most values hold no "@": they go in whole, not a character at a time.
  const char* end = text + length;
  while (text < end) {
    const char* at = static_cast<const char*>(std::memchr(text, '@', std::size_t(end - text)));
    if (at == nullptr) {
      line.append(text, end);
      return;
    }
    // The copy runs through the "@" itself and a second one follows, so "a@b" becomes "a@@b"; the
    // search resumes after the original "@".
    line.append(text, at + 1);
    line += '@';
    text = at + 1;
  }
}

// The shared road of every value: pieces of at most 200 characters, CONT after a line break of
// the text, CONC between two non-blank characters.
void WritePieces(GedContext* context, int level, GedLineId id, std::uint32_t tag, const char* text,
                 std::size_t length) {
  bool first = true;
  GedText_Split(text, length, [&](const GedPiece& piece) {
    if (first) {
      Begin(context, level, id, tag);
    } else {
      // Continuation lines sit one level below the tag they continue and carry no id, since the id
      // belongs to the record's first line.
      Begin(context, level + 1, {}, piece.newLine ? kGedCont : kGedConc);
    }
    first = false;
    // A blank piece is written as a value of one blank, whatever its start and length say.
    if (piece.blank) {
      AppendValue(context->exportRun->line, " ", 1);
    } else {
      AppendValue(context->exportRun->line, text + piece.start, piece.length);
    }
    Emit(context);
  });
}

// Values are brought to the ANSI code page here; Emit later translates the finished line from
// there into the file's own character set.
std::string Narrow(const char16_t* text, std::size_t length) {
  return wide_to_ansi(std::u16string_view(text, length));
}

// The individuals to write and the families, collected before writing.
void CollectFamilies(GedContext* context, std::vector<std::uint32_t>& families) {
  // Walks the blocks in ascending order, which leaves the list sorted. GedExport_FamilyNumber
  // relies on that order for its binary search.
  FamilyFile* file = context->file;
  const std::uint32_t blocks = Block_GetCount(file);
  for (std::uint32_t n = 1; n < blocks; ++n) {
    if (Block_IsFree(file, n) || !Rec_IsMarriage(file, n)) continue;
    if (context->flagField != 0) {
      // At least two of husband, wife and children are selected.
      int marked = 0;
      const std::uint32_t husband = Mrg_GetHusband(file, n);
      const std::uint32_t wife = Mrg_GetWife(file, n);
      if (husband != 0 && GedExport_Selected(context, husband)) ++marked;
      if (wife != 0 && GedExport_Selected(context, wife)) ++marked;
      const std::uint32_t children = Mrg_GetChildCount(file, n);
      // Counting stops at two, as more cannot change the answer. A selected father and one
      // selected child make 2 and the family is written; a single selected child with no selected
      // parent makes 1 and it is left out.
      for (std::uint32_t i = 1; i <= children && marked < 2; ++i) {
        const std::uint32_t child = Mrg_GetChild(file, n, i);
        if (child != 0 && GedExport_Selected(context, child)) ++marked;
      }
      if (marked < 2) continue;
    }
    families.push_back(n);
  }
}

// The fields of an upload's submission text: title, author, publication facts, medium,
// comments, separated by "~"; further fields are ignored.
std::uint32_t MakeSubmissionSource(FamilyFile* file, const GedSubmission& submission) {
  // The second text wins when it is not empty; otherwise the first is used, and a null first
  // counts as empty text.
  const char* text = submission.second != nullptr && submission.second[0] != 0
                         ? submission.second
                         : (submission.first != nullptr ? submission.first : "");
  std::string fields[5];
  int n = 0;
  // Each "~" moves on to the next field, and the fifth ends the loop before fields[5] could be
  // touched. "T~A~P~~C" leaves the medium empty, so the default medium is loaded below, and puts
  // "C" in the comments.
  for (const char* p = text; *p != 0 && n < 5; ++p) {
    if (*p == '~') {
      ++n;
    } else {
      fields[n] += *p;
    }
  }
  if (fields[3].empty()) fields[3] = String_Load(kStringDefaultMedium);
  std::u16string wide[kMasterSourceTexts];
  wide[kSourceTitle] = ansi_to_wide(fields[0]);
  wide[kSourceAuthor] = ansi_to_wide(fields[1]);
  wide[kSourcePubFacts] = ansi_to_wide(fields[2]);
  wide[kSourceMedium] = ansi_to_wide(fields[3]);
  wide[kSourceComments] = ansi_to_wide(fields[4]);
  const char16_t* texts[kMasterSourceTexts];
  // A text is cut to one unit less than its field's size, which leaves room for the terminating
  // zero. The pointers in texts point into wide, so wide must not change after this loop.
  for (int i = 0; i < kMasterSourceTexts; ++i) {
    // Each text is kept within its field's room.
    if (wide[i].size() >= kMasterSourceTextUnits[i]) wide[i].resize(kMasterSourceTextUnits[i] - 1);
    texts[i] = wide[i].c_str();
  }
  return MasterSource_CreateWithFields(file, 0, texts, 0);
}

// A name beside the target for the file being written: it replaces the target when whole.
std::string PartName(const std::string& path) {
  // For "x.ged" the names tried are "x.ged.part", "x.ged.part1", "x.ged.part2" and so on. The
  // status is taken of the name itself without following links, so a link whose target is gone
  // still counts as taken.
  for (int n = 0;; ++n) {
    std::string part = path + ".part" + (n == 0 ? std::string() : std::to_string(n));
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(part, error))) return part;
  }
}

// What an entry point asks of RunExport. The options come from one of three places, tried in this
// order: the dialog, the options given, the fixed set. The mode matters just for the fixed set,
// where it names the destination.
struct ExportRequest {
  HWND parent = nullptr;
  FamilyFile* file = nullptr;
  const char* path = nullptr;
  int purpose = 0;
  int flagField = 0;
  bool dialog = false;
  int mode = kGedOwnDestination;
  const GedSubmission* submission = nullptr;
  bool withSubmitter = false;  // the fixed-option export writes the submitter in mode 5 only
  const GedExportOptions* options = nullptr;  // without the dialog: these, else the fixed ones
};

// The body of a run, inside the caller's error frame.
void WriteAll(GedContext& context, const ExportRequest& request, HFILE* handle,
              const std::string& part, std::vector<std::uint32_t>& families,
              std::vector<std::uint32_t>& cited) {
  // The handle, the family list and the cited table belong to RunExport: the handle so that it can
  // be closed after an error leaves this function midway, the two vectors because the context
  // keeps raw pointers into them.
  FamilyFile* file = request.file;
  context.exporting = 1;
  context.path = request.path;
  context.file = file;
  context.purpose = request.purpose;
  context.flagField = request.flagField;
  context.styleSet = Style_GetSet(file, kGedExportSet);
  *handle = _lopen(part.c_str(), OF_CREATE | OF_READWRITE | OF_SHARE_EXCLUSIVE);
  if (*handle == HFILE_ERROR) Error(kErrGedCreate, 0);
  context.handle = *handle;
  GedTag_LoadTexts(&context);

  if (request.dialog) {
    GedOptRecord record;
    FamilyFile* file_slot = file;
    record.file = &file_slot;
    // The part file already exists at this point, so a cancelled dialog goes out as an error and
    // RunExport deletes the file.
    if (!GedExpOpt_Box(&record, request.parent, &context)) Error(kErrCancelled, 0);
    if (request.parent != nullptr) UpdateWindow(request.parent);
    // The choices are read back from the export style set once the box has closed, not from the
    // option record.
    context.form = std::int32_t(Style_GetValue(file, context.styleSet, 0, 0, kGedKeyForm));
    context.indent = std::int32_t(Style_GetValue(file, context.styleSet, 0, 0, kGedKeyIndent));
    context.abbreviate =
        std::int32_t(Style_GetValue(file, context.styleSet, 0, 0, kGedKeyAbbreviate));
    context.destination =
        std::int32_t(Style_GetValue(file, context.styleSet, 0, 0, kGedKeyDestination));
    context.charset = std::int32_t(Style_GetValue(file, context.styleSet, 0, 0, kGedKeyCharSet));
    GedMap_Load(&context);
  } else if (request.options != nullptr) {
    const GedExportOptions& o = *request.options;
    context.form = o.form != 0 ? 1 : 0;
    context.indent = o.indent;
    context.abbreviate = o.abbreviate;
    context.charset = o.charset;
    context.destination = o.destination;
    GedExpOpt_DefaultMapping(context.destination, &context.mapping);
  } else {
    context.form = 1;
    context.indent = 0;
    context.abbreviate = 1;
    context.charset = kGedAnsi;
    // The upload mode is not a destination of its own; it writes what the program's own
    // destination gets.
    context.destination = request.mode == kGedModeUpload ? kGedOwnDestination : request.mode;
    GedExpOpt_DefaultMapping(context.destination, &context.mapping);
  }
  if (context.destination < 0 || context.destination >= kGedDestinations) context.destination = 0;

  // The limit lies one past the highest id, so ids up to 998 give a limit of 999 and a width of 3.
  context.widthI = Digits(Ind_Limit(file));
  const std::uint32_t limit = Ind_Limit(file);
  GedExportRun& run = *context.exportRun;
  // Indexed by id, with slot 0 never selected. It has to be filled before CollectFamilies, which
  // asks GedExport_Selected about the members of each marriage.
  run.selected.assign(limit, 0);
  for (std::uint32_t id = 1; id < limit; ++id) {
    const bool selected =
        Ind_IsLive(file, id) &&
        (context.flagField == 0 || Ind_GetFlag(file, id, unsigned(context.flagField)) != 0);
    run.selected[id] = selected ? 1 : 0;
    if (selected) ++run.individuals;
  }
  CollectFamilies(&context, families);
  // The context points straight into the vector, so families must not grow after this.
  context.families = families.data();
  context.familyCount = std::uint32_t(families.size());
  context.widthF = Digits(context.familyCount);
  context.widthS = Digits(Block_GetCount(file));
  // A hash table with about a tenth more slots than master sources, plus ten: 100 sources give 120
  // slots, none give 10. Zero marks a free slot.
  cited.assign(std::size_t(MasterSource_Count(file)) * 11 / 10 + 10, 0);
  context.citedSources = cited.data();
  context.citedSize = std::uint32_t(cited.size());

  // A whole file is written with every master source, cited or not; a selection with the
  // sources its individuals and families cite.
  if (context.flagField == 0) {
    if (std::uint32_t* all = MasterSource_All(file)) {
      // The list ends with a zero entry, and the block it lies in is ours to free.
      for (const std::uint32_t* source = all; *source != 0; ++source) {
        GedExport_CiteSource(&context, *source);
      }
      void* block = all;
      Huge_Free(&block);
    }
  }

  // GEDCOM 5.5 requires a submitter: without user information (or where the caller writes
  // none) the record is there with an empty name.
  run.submitterInfo = (request.dialog || request.withSubmitter) && GedRec_HasSubmitter(&context);
  run.submitter = run.submitterInfo || context.form == 1;
  GedRec_Header(&context);
  if (context.destination == kGedOwnDestination) GedRec_FactDefinitions(&context);
  if (run.submitter) GedRec_Submitter(&context);
  // The source is created in the family file itself, before the individuals are written, so that
  // their records can find its number in the context.
  if (request.submission != nullptr) {
    context.submissionSource = MakeSubmissionSource(file, *request.submission);
  }

  {
    // Individuals take the first 60 percent of the progress range and families the rest.
    ProgressLevel progress(0, 60, kStringProgressIndividuals);
    for (std::uint32_t id = 1; id < limit; ++id) {
      if (!GedExport_Selected(&context, id)) continue;
      GedRec_Individual(&context, id);
      if (++run.written % kProgressEvery == 0) WaitBox(run.written, run.individuals, 1);
    }
  }
  {
    ProgressLevel progress(60, 100, kStringProgressFamilies);
    // Family numbers start at 1 and follow the list's order, the same numbers
    // GedExport_FamilyNumber gives for pointers.
    for (std::uint32_t n = 1; n <= context.familyCount; ++n) {
      GedRec_Family(&context, n);
      if (n % kProgressEvery == 0) WaitBox(n, context.familyCount, 1);
    }
  }
  // Sources come last because records written earlier may still add to the table through
  // GedExport_CiteSource. They are written in slot order, which need not be the order of their
  // numbers.
  for (std::uint32_t slot = 0; slot < context.citedSize; ++slot) {
    if (context.citedSources[slot] != 0) GedRec_Source(&context, context.citedSources[slot]);
  }
  GedLine_Tag(&context, 0, {}, kGedTrlr);
  GedOut_Flush(&context);
}

// Runs one export from start to finish. What the clean-up needs is declared outside the error
// frame, so it is still there when WriteAll ends in an error.
void RunExport(const ExportRequest& request) {
  GedContext context;
  GedExportRun run;
  context.exportRun = &run;
  const std::string target = request.path != nullptr ? request.path : "";
  // The name is taken from the target, so the run knows the file by its final name and not by that
  // of the part file.
  run.fileName = std::filesystem::path(target).filename().string();
  const std::string part = PartName(target);
  HFILE handle = HFILE_ERROR;
  std::vector<std::uint32_t> families;
  std::vector<std::uint32_t> cited;

  ErrorFrame frame;
  ErrorCode code = frame.Run([&] {
    ProgressLevel progress(0, 100, 0);
    WriteAll(context, request, &handle, part, families, cited);
  });
  // Every road: the file closed, the texts freed.
  if (handle != HFILE_ERROR) _lclose(handle);
  context.handle = HFILE_ERROR;
  GedTag_FreeTexts(&context);
  if (code == 0) {
    // The whole file takes the target's place in one step.
    std::error_code error;
    // The file must be closed by now: it was opened for exclusive use, and Windows does not rename
    // it while such a handle is open. A failed rename counts as a write error and takes the error
    // road below.
    std::filesystem::rename(part, target, error);
    if (error) code = kErrGedWrite;
  }
  if (code != 0) {
    // The handle keeps its value after closing, so here it tells that the part file was created.
    // The target itself is left as it was on this road.
    if (handle != HFILE_ERROR || std::filesystem::exists(part)) DeleteFile(part.c_str());
    // Raised again after the clean-up, so that the caller's own error frame receives the code.
    ErrorLongJmp(code);
  }
}

}  // namespace

// ---- Output.

void GedExport_SetWriter(GedExportWriteFn writer) {
  // Null brings back the normal file writer.
  g_writer = writer != nullptr ? writer : GedFile_Write;
}

void GedOut_Flush(GedContext* context) {
  GedExportRun& run = *context->exportRun;
  // With nothing gathered the writer is not called, so it never sees an empty block.
  if (run.out.empty()) return;
  g_writer(context->handle, run.out.data(), run.out.size());
  run.out.clear();
}

// Builds the cross reference of a record: individual 42 with a width of 4 becomes "@I0042@". A
// number longer than the width is written in full. The submitter has one fixed id, whatever its
// number.
std::string GedLine_Id(const GedContext* context, GedLineId xref) {
  const char* prefix = "";
  int width = 0;
  switch (xref.kind) {
    case kGedLineIdNone:
      return {};
    case kGedLineIdInd:
      prefix = "I";
      width = context->widthI;
      break;
    case kGedLineIdFam:
      prefix = "F";
      width = context->widthF;
      break;
    case kGedLineIdIndNote:
      prefix = "NI";
      width = context->widthI;
      break;
    case kGedLineIdFamNote:
      prefix = "NF";
      width = context->widthF;
      break;
    case kGedLineIdSource:
      prefix = "S";
      width = context->widthS;
      break;
    case kGedLineIdSourceNote:
      prefix = "NS";
      width = context->widthS;
      break;
    case kGedLineIdSubmitter:
      return "@SUBM@";
  }
  // "@", the prefix, the number zero-padded to the width, "@" (by hand: every line of the file
  // has one or two ids).
  char digits[16];
  int n = 0;
  // The digits are gathered lowest first and read backwards below; 16 places are ample, as a
  // 32-bit number has at most 10.
  for (std::uint32_t v = xref.number; v > 0; v /= 10) digits[n++] = char('0' + v % 10);
  std::string id = "@";
  id += prefix;
  id.append(std::size_t(std::max(width - n, 0)), '0');
  while (n > 0) id += digits[--n];
  id += '@';
  return id;
}

void GedLine_Tag(GedContext* context, int level, GedLineId id, std::uint32_t tag) {
  Begin(context, level, id, tag);
  Emit(context);
}

void GedLine_Value(GedContext* context, int level, GedLineId id, std::uint32_t tag,
                   const char* value) {
  // An empty value writes no line at all; a bare tag needs GedLine_Tag.
  if (value == nullptr || value[0] == 0) return;
  WritePieces(context, level, id, tag, value, std::strlen(value));
}

void GedLine_Pointer(GedContext* context, int level, std::uint32_t tag, GedLineId target) {
  // A zero number means no target and drops the line, as with a family that GedExport_FamilyNumber
  // does not find. This holds for the submitter too: its number must not be zero, although its id
  // does not show it.
  if (target.kind == kGedLineIdNone || target.number == 0) return;
  Begin(context, level, {}, tag);
  std::string& line = context->exportRun->line;
  line += ' ';
  // The id is added directly and not through AppendValue, which would double the "@" signs that
  // mark it as a pointer.
  line += GedLine_Id(context, target);
  Emit(context);
}

void GedLine_Text(GedContext* context, int level, GedLineId id, std::uint32_t tag,
                  const char16_t* text, std::size_t length) {
  // The length counts UTF-16 units, so the text needs no terminating zero. The pieces are cut from
  // the narrowed text, whose length may differ.
  if (text == nullptr || length == 0) return;
  const std::string narrow = Narrow(text, length);
  WritePieces(context, level, id, tag, narrow.data(), narrow.size());
}

void GedLine_Date(GedContext* context, int level, std::uint64_t date) {
  const std::uint32_t low = date_low(date);
  const std::uint32_t high = date_high(date);
  // Both an all-zero low half and the empty date's own mark mean that there is no date, and no
  // DATE line is written.
  if (low == kDateEmptyLow || low == 0) return;
  Begin(context, level, {}, kGedDate);
  // For destinations 2 to 4 an unknown date becomes a DATE line without a value; the others get
  // the text GedDate_Text makes of it.
  if (DateIsUnknown(low, high) && context->destination >= 2 && context->destination <= 4) {
    Emit(context);
    return;
  }
  // A date that formats as nothing leaves DATE bare rather than with a trailing blank.
  const std::string text = GedDate_Text(context->file, date);
  if (!text.empty()) AppendValue(context->exportRun->line, text.c_str(), text.size());
  Emit(context);
}

// ---- Lookups.

std::uint32_t GedExport_FamilyNumber(const GedContext* context, std::uint32_t marriage) {
  const std::uint32_t* begin = context->families;
  const std::uint32_t* end = begin + context->familyCount;
  // Finds the marriage by binary search and gives its place counted from 1, or 0 when it is not
  // being written. With 12, 30 and 47 in the list, 30 gives 2, while 31 lands on 47 and gives 0.
  const std::uint32_t* at = std::lower_bound(begin, end, marriage);
  return at != end && *at == marriage ? std::uint32_t(at - begin) + 1 : 0;
}

bool GedExport_Selected(GedContext* context, std::uint32_t id) {
  const std::vector<std::uint8_t>& selected = context->exportRun->selected;
  // An id past the end of the table counts as not selected.
  return id < selected.size() && selected[id] != 0;
}

void GedExport_CiteSource(GedContext* context, std::uint32_t source) {
  const std::uint32_t size = context->citedSize;
  if (size == 0 || source == 0) return;
  // Starts at the remainder and steps on to the next free slot: with 120 slots, 250 goes to slot
  // 10, and 130, which also starts there, to slot 11. Entries are never removed, so the first zero
  // met proves the source is new. The count of tries ends the walk when the table is full.
  std::uint32_t slot = source % size;
  for (std::uint32_t tries = 0; tries < size; ++tries) {
    std::uint32_t& entry = context->citedSources[slot];
    if (entry == source) return;
    if (entry == 0) {
      entry = source;
      return;
    }
    slot = slot + 1 == size ? 0 : slot + 1;
  }
}

// ---- Entries.

void Ged_Export(HWND parent, FamilyFile* file, const char* path, int purpose, int flag_field,
                const GedSubmission* submission) {
  ExportRequest request;
  request.parent = parent;
  request.file = file;
  request.path = path;
  request.purpose = purpose;
  request.flagField = flag_field;
  // With the dialog on, the options and the mapping come from the user's choices, and the
  // submitter is written when there is user information.
  request.dialog = true;
  request.submission = submission;
  RunExport(request);
}

void Ged_ExportToFile(HWND parent, FamilyFile* file, const char* path, int flag_field, int mode) {
  ExportRequest request;
  request.parent = parent;
  request.file = file;
  request.path = path;
  request.purpose = kGedExportPurposeFixed;
  request.flagField = flag_field;
  request.mode = mode;
  // Among the fixed exports the upload alone fills in the submitter from the user information; the
  // others get at most the empty record WriteAll asks for.
  request.withSubmitter = mode == kGedModeUpload;
  RunExport(request);
}

void Ged_ExportWith(HWND parent, FamilyFile* file, const char* path,
                    const GedExportOptions& options) {
  ExportRequest request;
  request.parent = parent;
  request.file = file;
  request.path = path;
  request.purpose = kGedExportPurposeFixed;
  request.flagField = options.flagField;
  request.withSubmitter = options.submitter;
  // The request keeps just the address, which is enough because RunExport is done before the
  // caller's options can go away.
  request.options = &options;
  RunExport(request);
}

bool Ged_ExportAndSubmit(HWND parent, FamilyFile* file, int flag_field) {
  // Declared outside the frame and zeroed, so the code after the frame can tell whether there is a
  // temporary file to delete.
  char path[kMaxPath] = {};
  bool sent = false;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (File_GetTempFileName(0, "GVX", 0, path) == 0 || path[0] == 0) Error(kErrGedCreate, 0);
    // The temporary file already exists and is empty; the export replaces it by its rename. An
    // error RunExport raises again lands in the frame here.
    Ged_ExportToFile(parent, file, path, flag_field, kGedModeUpload);
    // The request holds a copy of the export, so the file goes right after.
    sent = Upload_SendFile(nullptr, nullptr, path, kUploadKindGedcom) == kUploadDone;
  });
  if (path[0] != 0) DeleteFile(path);
  // The error ends here: it is cleared and the caller sees false, the same answer as for an upload
  // that did not finish.
  if (code != 0) ErrorClear();
  return code == 0 && sent;
}
