// The family the field-text and sorting tests share: John Paul Smith and Mary Jones, married in
// 1945 in York, and their daughter Ann, in an open family file with the marriage, keyword,
// display-name and field-text layers started. Names go through the names layer's formats, as the
// program wires them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/names/name_format.h"
#include "app/names/prefs.h"
#include "app/names/stored_name.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_text.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/records/keywords.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/data_layer.h"
#include "app/records/tests/support/ind_fixture.h"
#include "app/store/chain.h"
#include "platform/le_bytes.h"
#include "wrapper/date_format.h"
#include "wrapper/instance.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

class FieldTextTest : public IndRecordTest {
 protected:
  void SetUp() override {
    IndRecordTest::SetUp();
    StartDataLayer();
    String_Initialize();
    locale_reset();
    FldValue_RegisterCallbacks();
    Locale_Initialize();
    Fact_LoadNames();
    Fact_InitBuffers();
    FieldText_InitModule();
    Prefs_SetMeasureSystem(file_, 2);

    john_ = Person("John Paul Smith", kSexMale, DateSet(1920, 3, 5, kDateExact), u"London");
    Ind_SetFactDate(file_, john_, IND_DATE_1, date_low(DateSet(1990, 3, 4, kDateExact)), 0);
    Ind_SetFactLine(file_, john_, IND_DEATH_CAUSE, u"Fever");
    Ind_SetTitle(file_, john_, IND_TITLE, u"Dr.");
    Ind_SetRefNum(file_, john_, IND_REF_NUM, u"A12");
    Ind_SetFactLine(file_, john_, IND_STREET_1, u"1 High St");
    Ind_SetFactLine(file_, john_, IND_STREET_2, u"Flat 2");
    Ind_SetFactLine(file_, john_, IND_CITY, u"Leeds");
    Ind_SetFactLine(file_, john_, IND_STATE, u"WY");
    Ind_SetFactLine(file_, john_, IND_ZIP, u"LS1");
    Ind_SetFactLine(file_, john_, IND_PHONE, u"555");
    Ind_SetFactLine(file_, john_, IND_EMAIL, u"j@x.org");
    Ind_SetHeightWeight(file_, john_, IND_HEIGHT, 180.0f);
    mary_ = Person("Mary Jones", kSexFemale, DateSet(1922, 0, 0, kDateExact), nullptr);
    ann_ = Person("Ann Smith", kSexFemale, DateSet(1950, 6, 1, kDateExact), u"York");
    mrg_ = Fam_NewMarriage(file_);
    Fam_AttachSpouse(file_, john_, mrg_, 1, 1);
    Fam_AttachSpouse(file_, mary_, mrg_, 0, 1);
    Mrg_SetFactDate(file_, mrg_, MRG_DATE_0, date_low(DateSet(1945, 0, 0, kDateExact)), 0);
    Mrg_SetFactLine(file_, mrg_, MRG_LINE_0, u"York");
    Mrg_SetKind(file_, mrg_, MRG_KIND, 2);
    Mrg_InsertChild(file_, mrg_, kParentLinkNatural, ann_, 0, 0);
  }
  void TearDown() override {
    Fact_FreeNames();
    Fact_FreeBuffers();
    Locale_Uninitialize();
    FunctionSet_FldValue_Initialize(nullptr);
    FunctionSet_FldValue_Uninitialize(nullptr);
    FunctionSet_Global_String(nullptr);
    locale_reset();
    IndRecordTest::TearDown();
  }

  std::uint32_t Person(const char* name, int sex, PackedDate birth, const char16_t* place) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    StoredName stored;
    Name_Parse(&stored, name);
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    Ind_SetFactDate(file_, id, IND_DATE_0, date_low(birth), 0);
    if (place != nullptr) Ind_SetFactLine(file_, id, IND_LINE_0, place);
    return id;
  }

  // The whole text of a field labelled with its own code in form 1, with a colon; an empty value
  // gets no label.
  std::string Text(std::uint32_t ind, std::uint32_t mrg, unsigned code, std::uint32_t format = 0,
                   int label_form = 1, int short_label = 0) {
    return Fact_Text(file_, ind, mrg, 0, 0, 0, code, format, 1, code, label_form, 0, short_label, 0,
                     0, 0, 0);
  }
  std::string LabelForm(unsigned code, int form, int short_label = 0, std::uint32_t ind = 0,
                        std::uint32_t mrg = 0) {
    return Fact_LabelForm(file_, code, ind, mrg, form, short_label);
  }
  std::string Date(PackedDate date) {
    char text[64];
    return DateToStringFormat(file_, date_low(date), date_high(date), text, sizeof text, 0);
  }
  // Stores an 8-bit label chain in a label slot of the preferences record.
  void SetSlotLabel(int slot, const std::string& text) {
    std::uint32_t chain = 0;
    Chain_Write(file_, &chain, text.c_str(), 0, text.size() + 1, text.size() + 1, FACT_LABEL, 0);
    Le_Put32(DB_GetPrefs(file_), 4 * slot, chain);
  }

  std::uint32_t john_ = 0, mary_ = 0, ann_ = 0, mrg_ = 0;
};
