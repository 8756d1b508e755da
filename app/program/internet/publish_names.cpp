// The name list that goes with a published tree or family group sheet: one line per individual
// shown (marked IND_TEMP_1), with a context naming the title and the individual's parents, so
// that the web service can say where a name appears.
#include <cstdio>
#include <string>

#include "app/books/window/books_pdf.h"
#include "app/names/stored_name.h"
#include "app/program/internet/publish.h"
#include "app/records/fact_display.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "platform/win/message_box.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kSexMale = 1;
constexpr unsigned kSexFemale = 2;

struct NameParts {
  char first[kNamePartSize] = {};
  char middle[kNamePartSize] = {};
  char surname[kNamePartSize] = {};
  char suffix[kNamePartSize] = {};
};

NameParts parts_of(FamilyFile* file, std::uint32_t individual) {
  NameParts parts;
  if (individual != 0 && Ind_IsLive(file, individual)) {
    Ind_GetNameParts(file, individual, 0, 0, 0, parts.first, parts.middle, parts.surname,
                     parts.suffix);
  }
  return parts;
}

class NameList {
 public:
  NameList(std::FILE* out, FamilyFile* file, const char* title)
      : out_(out), file_(file), title_(title != nullptr ? title : "") {}

  // A line with the context of the individual's parents.
  void WithParents(std::uint32_t individual) {
    const NameParts self = parts_of(file_, individual);
    std::string context;
    const std::uint32_t family = Ind_CountParents(file_, individual) != 0
                                     ? Ind_GetLink(file_, individual, IND_PARENTS_MARRIAGES, 1)
                                     : 0;
    if (family == 0) {
      context =
          osprintf_string(String_Load(kStrPublishNoParents), title_, self.first, self.surname);
    } else {
      const std::uint32_t father = Mrg_GetLink(file_, family, MRG_HUSBAND, 0);
      const std::uint32_t mother = Mrg_GetLink(file_, family, MRG_WIFE, 0);
      const NameParts f = parts_of(file_, father);
      const NameParts m = parts_of(file_, mother);
      if (father != 0 && mother != 0) {
        context = osprintf_string(String_Load(kStrPublishBothParents), title_, self.first,
                                  self.surname, f.first, f.surname, m.first, m.surname);
      } else if (father != 0 || mother != 0) {
        const NameParts& one = father != 0 ? f : m;
        context = osprintf_string(String_Load(kStrPublishOneParent), title_, self.first,
                                  self.surname, one.first, one.surname);
      }
    }
    Write(self, context);
  }

  // A line whose context names only the individual.
  void Plain(std::uint32_t individual) {
    if (individual == 0 || !Ind_IsLive(file_, individual)) return;
    const NameParts self = parts_of(file_, individual);
    Write(self,
          osprintf_string(String_Load(kStrPublishNoParents), title_, self.first, self.surname));
  }

  // The individual's parents, each with a plain line.
  void Parents(std::uint32_t individual) {
    if (Ind_CountParents(file_, individual) == 0) return;
    const std::uint32_t family = Ind_GetLink(file_, individual, IND_PARENTS_MARRIAGES, 1);
    if (family == 0) return;
    Plain(Mrg_GetLink(file_, family, MRG_HUSBAND, 0));
    Plain(Mrg_GetLink(file_, family, MRG_WIFE, 0));
  }

  // The spouse of the individual's first marriage, chosen by the individual's sex; 0 when the
  // sex is not recorded or there is no such marriage.
  std::uint32_t Spouse(std::uint32_t individual) const {
    if (Ind_CountMarriages(file_, individual) == 0) return 0;
    const std::uint32_t marriage = Ind_GetLink(file_, individual, IND_MARRIAGES, 1);
    if (marriage == 0) return 0;
    const unsigned sex = Ind_GetSex(file_, individual, IND_SEX);
    if (sex == kSexMale) return Mrg_GetLink(file_, marriage, MRG_WIFE, 0);
    if (sex == kSexFemale) return Mrg_GetLink(file_, marriage, MRG_HUSBAND, 0);
    return 0;
  }

 private:
  void Write(const NameParts& self, const std::string& context) {
    const std::string line =
        Books_FormatNameContextLine(self.first, self.middle, self.surname, self.suffix, context);
    std::fwrite(line.data(), 1, line.size(), out_);
  }

  std::FILE* out_;
  FamilyFile* file_;
  const char* title_;
};

}  // namespace

bool Publish_WriteNameContext(const char* path, FamilyFile* file, const char* title,
                              std::uint32_t sheet_primary) {
  std::FILE* out = path != nullptr ? std::fopen(path, "wb") : nullptr;
  if (out == nullptr) {
    MessageBox(nullptr, "Can't create name_context file", "", MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return false;
  }
  NameList list(out, file, title);
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t id = 1; id < limit; ++id) {
    if (Ind_IsLive(file, id) && Ind_GetFlag(file, id, IND_TEMP_1) != 0) list.WithParents(id);
  }
  if (sheet_primary != 0 && Ind_IsLive(file, sheet_primary)) {
    list.Parents(sheet_primary);
    // A primary individual of unknown sex names no spouse: the spouse's lines are left out,
    // the other members' spouses still follow.
    const std::uint32_t spouse = list.Spouse(sheet_primary);
    if (spouse != 0) list.Parents(spouse);
    for (std::uint32_t id = 1; id < limit; ++id) {
      if (id == sheet_primary || id == spouse || !Ind_IsLive(file, id) ||
          Ind_GetFlag(file, id, IND_TEMP_1) == 0) {
        continue;
      }
      list.Plain(list.Spouse(id));
    }
  }
  const bool written = std::fclose(out) == 0;
  return written;
}
