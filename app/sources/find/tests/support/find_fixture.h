// What the search engine's tests share: a new family file with the data layer and the source
// tools started as gvx starts them, helpers that enter people with their facts, notes,
// citations, pictures and marriages the way the program stores them, and the search run as the
// find dialogs run it (the criteria block built, then Search_FindNext until it answers 0).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/names/citation.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_flags.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/richtext/notes.h"
#include "app/sources/find/find_values.h"
#include "app/sources/find/search.h"
#include "app/sources/tests/support/sources_fixture.h"
#include "app/store/attachment.h"
#include "platform/win/message_box.h"
#include "wrapper/date_parse.h"

class FindTest : public SourcesTest {
 protected:
  void SetUp() override {
    SourcesTest::SetUp();
    Prefs_SetMeasureSystem(file_, 0);  // metres and kilograms
    context_.file = file_;
    context_.kind = kFindKindIndividual;
  }

  std::uint32_t Person(const char* name, int sex = kSexMale) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    SetName(id, IND_NAME, name);
    names_[id] = name;
    return id;
  }
  void SetName(std::uint32_t id, unsigned code, const char* text) {
    StoredName name{};
    Name_Parse(&name, text);
    Ind_SetName(file_, id, code, name.bytes);
  }
  static PackedDate Date(const char* text) { return DateFromString(nullptr, text, 0, 0, nullptr); }
  void SetDate(std::uint32_t id, unsigned code, const char* text) {
    const PackedDate d = Date(text);
    Ind_SetFactDate(file_, id, code, date_low(d), date_high(d));
  }
  void Cite(std::uint32_t id, unsigned code, const char16_t* title, const char16_t* page) {
    ASSERT_TRUE(Citation_SetInd(file_, id, FIELDCODE(code), Source(title), u"", page, nullptr,
                                nullptr, 0, 0, kCitationListGeneral));
  }
  // A scrapbook picture with a caption and a category.
  std::uint32_t Picture(std::uint32_t id, const char16_t* caption, const char16_t* category,
                        std::uint16_t object_type = 3) {
    const std::uint32_t a = Attch_New(file_, id);
    Attch_SetIndOwner(file_, a, ATTCH_IND_OWNER, id);
    Attch_SetType(file_, a, ATTCH_TYPE, 3);
    Attch_SetObjType(file_, a, ATTCH_OBJ_TYPE, object_type);
    Attch_SetText(file_, a, ATTCH_CAPTION, caption);
    Attch_SetText(file_, a, ATTCH_CATEGORY, category);
    const std::uint32_t at =
        std::max<std::uint32_t>(Ind_GetAttachCount(file_, id) + 1, kAttachFirstScrapbook);
    Ind_SetAttach(file_, id, IND_ATTCHS, at, a);
    return a;
  }
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t m = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, m, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, m, 0, 1);
    return m;
  }

  // Every individual the criterion finds, by name, in the order found.
  std::vector<std::string> FindAll() {
    std::vector<std::string> found;
    for (std::uint32_t id; (id = Search_FindNext()) != 0;) found.push_back(NameOf(id));
    return found;
  }
  std::set<std::string> FindSet() {
    const std::vector<std::string> all = FindAll();
    return {all.begin(), all.end()};
  }
  std::string NameOf(std::uint32_t id) const {
    const auto it = names_.find(id);
    return it != names_.end() ? it->second : "#" + std::to_string(id);
  }

  // The criteria block as a dialog leaves it: the field and the typed value.
  int Build(unsigned field, const char* typed) {
    context_.criteria.fieldCode = field;
    const bool name = field == IND_NAME || field == IND_AKA;
    char* value = name                      ? context_.criteria.nameText
                  : field == ATTCH_CATEGORY ? context_.criteria.category
                                            : context_.criteria.text;
    std::snprintf(value, name ? kFindNameChars + 1 : kFindTextChars + 1, "%s", typed);
    return FindDlg_BuildCriterion(&context_);
  }

  SearchContext context_;
  std::map<std::uint32_t, std::string> names_;
};
