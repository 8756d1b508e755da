// Pictures in files of their own (OBJE) and associations between individuals (ASSO). A picture
// becomes a picture of the owner's scrapbook whose caption is the title, category the form and
// description the file's name: the picture file itself (its path as written, or beside the
// GEDCOM file when relative) is brought into the family file when it can be read; otherwise the
// entry keeps its texts alone and the log says why;
// an association becomes a fact "Associates" of the individual whose text names the relation,
// the associate and the associate's record number, which the export writes back as the pointer.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "app/exchange/gedcom/ged_import_internal.h"
#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/scrapbook/pic_image.h"
#include "app/scrapbook/pic_insert.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/wide_string.h"
#include "wrapper/error.h"

namespace {

// The attachment's three texts, as long as they may be (characters).
constexpr std::size_t kCaptionChars = 256;
constexpr std::size_t kCategoryChars = 81;
constexpr std::size_t kDescriptionChars = 255;
constexpr int kReadChars = 1000;
// A relation's characters: with a name (at most 107) and the record number the text stays within
// a fact's line.
constexpr std::size_t kRelationChars = 100;

std::u16string ReadWide(GedContext* context) {
  std::u16string buffer(std::size_t(kReadChars) + 1, u'\0');
  GedLine_ReadText(context, buffer.data(), kReadChars);
  buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
  return buffer;
}

std::string Narrow(const std::u16string& text) {
  std::string out(text.size() + 1, '\0');
  WStr_ToNarrow(text.c_str(), out.data());
  out.resize(std::char_traits<char>::length(out.c_str()));
  return out;
}

// FILE, FORM and TITL below an OBJE line or record, wherever they stand (GEDCOM 5.5 puts FORM
// beside FILE, 5.5.1 below it); the first of each counts.
GedImport::Picture ReadPicture(GedContext* context) {
  GedImport& g = GedImp(context);
  GedImport::Picture picture;
  const std::int32_t level = g.level;
  GedLine_Next(context, 1);
  while (!g.ended && g.level > level) {
    std::u16string* into = g.tag == kGedFile   ? &picture.file
                           : g.tag == kGedForm ? &picture.form
                           : g.tag == kGedTitl ? &picture.title
                                               : nullptr;
    if (into == nullptr) {
      GedImp_ProblemSkip(context, kGedProbNotTaken);
      continue;
    }
    const bool first = into->empty();
    if (first && into == &picture.file) picture.fileLine = g.lineNumber;
    const std::u16string text = ReadWide(context);
    if (first) *into = text;
  }
  return picture;
}

void SetText(GedContext* context, std::uint32_t attachment, unsigned code, std::u16string text,
             std::size_t limit) {
  if (text.size() > limit) {
    text.resize(limit);
    GedImp_Problem(context, kGedProbTextCut);
  }
  if (!text.empty()) Attch_SetText(context->file, attachment, code, text.c_str());
}

void FillPicture(GedContext* context, std::uint32_t attachment, const GedImport::Picture& p) {
  SetText(context, attachment, ATTCH_CAPTION, p.title, kCaptionChars);
  SetText(context, attachment, ATTCH_CATEGORY, p.form, kCategoryChars);
  SetText(context, attachment, ATTCH_DESCRIPTION, p.file, kDescriptionChars);
}

// A line of the log for a picture the entry is made without: the FILE line and what it names.
void PictureProblem(GedContext* context, const GedImport::Picture& p, int code,
                    const std::string& path) {
  ++GedImp(context).problemCount;
  GedLog_Write(context, 0, 1, kGedLogLine, p.fileLine);
  GedLog_Write(context, 1, 0, unsigned(code), path.c_str());
}

// Where a FILE value names its file: an absolute path as it stands, a relative one beside the
// GEDCOM file (a file written on another system may separate its folders with backslashes).
// Empty for an address of the web or mail ("http://...", "mailto:..."), which names no file here.
std::string PicturePath(const GedContext* context, const std::u16string& file) {
  std::string path = Narrow(file);
  const std::size_t colon = path.find(':');
  if (colon != std::string::npos && colon > 1 &&
      std::all_of(path.begin(), path.begin() + std::ptrdiff_t(colon),
                  [](unsigned char c) { return std::isalpha(c) != 0; })) {
    return {};
  }
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.empty() || path.front() == '/' || context->path == nullptr) return path;
  const std::string gedcom = context->path;
  const std::size_t slash = gedcom.rfind('/');
  return slash == std::string::npos ? path : gedcom.substr(0, slash + 1) + path;
}

// The picture a FILE line names, put into the family file (no owner yet); 0, with a line in the
// log, when there is no such file or it holds no picture the scrapbook can show.
std::uint32_t ReadPictureFile(GedContext* context, const GedImport::Picture& p) {
  const std::string path = PicturePath(context, p.file);
  if (path.empty()) return 0;
  // Only a plain file is read: a pipe or a device the GEDCOM names would hold the import up.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    PictureProblem(context, p, kGedProbPictureMissing, path);
    return 0;
  }
  OTImgInfo info{};
  if (!S_ISREG(st.st_mode) || Pic_Info(path.c_str(), &info) != ImgResult::kOk) {
    PictureProblem(context, p, kGedProbNotAPicture, path);
    return 0;
  }
  FamilyFile* file = context->file;
  std::uint32_t attachment = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    attachment = Pic_InsertFromFile(file, path.c_str(), Prefs_GetPictureCompression(file));
  });
  if (code != 0) {
    // A picture that cannot be decoded or stored leaves the entry with its texts; only an error
    // that ends the run (cancel, a failing family file) goes on.
    if (ErrorLevel(code) > 4) ErrorLongJmp(code);
    ErrorClear();
    PictureProblem(context, p, kGedProbNotAPicture, path);
    return 0;
  }
  return attachment;
}

// A new picture at the end of the owner's scrapbook (entries 10 on): the picture its file holds,
// or an entry of texts alone.
std::uint32_t NewPicture(GedContext* context, std::uint32_t individual, std::uint32_t marriage,
                         const GedImport::Picture& p) {
  FamilyFile* file = context->file;
  std::uint32_t attachment = ReadPictureFile(context, p);
  if (attachment == 0) attachment = Attch_New(file, individual != 0 ? individual : marriage);
  if (individual != 0) {
    Attch_SetIndOwner(file, attachment, ATTCH_IND_OWNER, individual);
    const std::uint32_t at =
        std::max(Ind_GetAttachCount(file, individual) + 1, kAttachFirstScrapbook);
    Ind_SetAttach(file, individual, IND_ATTCHS, at, attachment);
  } else {
    Attch_SetMrgOwner(file, attachment, ATTCH_MRG_OWNER, marriage);
    const std::uint32_t at =
        std::max(Mrg_GetAttachCount(file, marriage) + 1, kAttachFirstScrapbook);
    Mrg_SetAttach(file, marriage, MRG_ATTCHS, at, attachment);
  }
  return attachment;
}

std::string NameOf(FamilyFile* file, std::uint32_t individual) {
  unsigned char stored[kStoredNameSize] = {};
  if (Ind_GetNameEx(file, individual, IND_NAME, stored, 0) == nullptr) return {};
  const StoredName name = Name_OfBytes(stored);
  if (Name_IsEmpty(&name)) return {};
  char text[kNameWorkLength + 1] = {};
  Name_Format(&name, nullptr, text, std::uint16_t(sizeof text), kNameFormatWhole, 0);
  return text;
}

struct AssociationReading {
  GedContext* context;
  GedImport::Association* association;
};

// The first RELA names the relation; a second is not taken.
void AssoRelation(AssociationReading& r, GedTagId /*tag*/) {
  if (!r.association->relation.empty()) {
    GedImp_ProblemSkip(r.context, kGedProbNotTaken);
    return;
  }
  r.association->relation = Narrow(ReadWide(r.context)).substr(0, kRelationChars);
}

void AssoNotTaken(AssociationReading& r, GedTagId /*tag*/) {
  GedImp_ProblemSkip(r.context, kGedProbNotTaken);
}

// ASSOCIATION_STRUCTURE := n ASSO @<XREF:INDI>@
constexpr GedRule<AssociationReading> kAssociationRules[] = {
    {kGedRela, AssoRelation},  // +1 RELA <RELATION_IS_DESCRIPTOR> {1:1}
};
// +1 TYPE, <<NOTE_STRUCTURE>> and <<SOURCE_CITATION>> have no place in the fact.
constexpr GedGrammar kAssociationGrammar(kAssociationRules, AssoNotTaken);

}  // namespace

void GedImp_Picture(GedContext* context, std::uint32_t individual, std::uint32_t marriage) {
  GedImport& g = GedImp(context);
  const std::string pointer = GedLine_PointerOf(g.value);
  if (pointer.empty() && *g.value != '\0') {
    GedImp_ProblemSkip(context, kGedProbValueNotTaken);
    return;
  }
  if (!pointer.empty()) {
    // Made when the record has been read, after the owner's pictures given in place.
    g.pictureLinks.push_back({individual, marriage, pointer});
    GedLine_SkipSubtree(context);
    return;
  }
  const GedImport::Picture picture = ReadPicture(context);
  // An object held in the GEDCOM file itself has no place (the family file keeps pictures of
  // files); its BLOB line was logged as not taken.
  if (picture.file.empty()) return;
  FillPicture(context, NewPicture(context, individual, marriage, picture), picture);
}

void GedImp_PictureRecord(GedContext* context) {
  GedImport& g = GedImp(context);
  if (g.xref == nullptr || *g.xref == '\0') {
    GedImp_ProblemSkip(context, kGedProbNoXref);
    return;
  }
  const std::string id = g.xref;
  g.pictureRecords[id] = ReadPicture(context);
}

void GedImp_Association(GedContext* context, std::uint32_t individual) {
  GedImport& g = GedImp(context);
  const std::string pointer = GedLine_PointerOf(g.value);
  const std::uint32_t target = pointer.empty() ? 0 : GedXref_Individual(context, pointer.c_str());
  if (target == 0) {
    GedImp_ProblemSkip(context, pointer.empty() ? kGedProbNoXref : kGedProbUndefinedXref);
    return;
  }
  // The fact named as the tag names its kind, as for the other tags without a fact of their own.
  GedImp_BeginTagFact(context, individual, kGedAsso);
  GedImp_DefineFact(context, individual, 0);
  GedImport::Association association;
  association.individual = individual;
  association.code = g.pending.code;
  association.valueIndex = g.pending.valueIndex;
  association.target = target;
  AssociationReading reading{context, &association};
  GedImp_ReadChildren(context, kAssociationGrammar, reading);
  if (association.code != 0 && association.code != 0xFFFE) {
    g.associations.push_back(std::move(association));
  }
}

void GedImp_PlaceObjects(GedContext* context) {
  GedImport& g = GedImp(context);
  FamilyFile* file = context->file;
  for (const GedImport::PictureLink& link : g.pictureLinks) {
    const auto found = g.pictureRecords.find(link.xref);
    if (found == g.pictureRecords.end() || found->second.file.empty()) continue;
    FillPicture(context, NewPicture(context, link.individual, link.marriage, found->second),
                found->second);
  }
  for (const GedImport::Association& a : g.associations) {
    std::string text = NameOf(file, a.target) + " [" + std::to_string(a.target) + "]";
    if (!a.relation.empty()) text = a.relation + ": " + text;
    std::u16string wide(text.size() + 1, u'\0');
    WStr_FromNarrow(text.c_str(), wide.data());
    wide.resize(text.size());
    Ind_SetFactLineEx(file, a.individual, a.code, wide.c_str(), a.valueIndex);
  }
  g.pictureLinks.clear();
  g.pictureRecords.clear();
  g.associations.clear();
}

std::uint32_t GedAssociation_Parse(const std::string& text, std::string* relation) {
  relation->clear();
  const std::size_t close = text.size();
  if (close < 3 || text.back() != ']') return 0;
  const std::size_t open = text.rfind(" [");
  if (open == std::string::npos) return 0;
  const std::string digits = text.substr(open + 2, close - open - 3);
  if (digits.empty() || digits.size() > 9 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(c) != 0; })) {
    return 0;
  }
  const std::size_t colon = text.find(": ");
  if (colon != std::string::npos && colon < open) *relation = text.substr(0, colon);
  return std::uint32_t(std::stoul(digits));
}
