// What the record-merge tests share: a family file as gvx makes it (labels, object storage, the
// data layer started), helpers that build small families in it, and the file checker, which must
// find nothing after any merge.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_links.h"
#include "app/records/ind_record.h"
#include "app/records/marriage.h"
#include "app/records/tests/support/check_fixture.h"
#include "app/records/tests/support/ind_values.h"
#include "app/store/transaction.h"
#include "wrapper/date_packed.h"

class RecordMergeTest : public CheckerTest {
 protected:
  std::uint32_t Person(const char* name, int sex = kSexMale, int born = 0) {
    const std::uint32_t ind = Fam_NewIndividual(file_, sex);
    Ind_SetName(file_, ind, IND_NAME, StoredNameOf(name).data());
    if (born != 0) {
      Ind_SetFactDate(file_, ind, IND_DATE_0,
                      date_low(DateSet(std::uint16_t(born), 0, 0, kDateExact)), 0);
    }
    return ind;
  }
  std::uint32_t Marry(std::uint32_t husband, std::uint32_t wife) {
    const std::uint32_t mrg = Fam_NewMarriage(file_);
    if (husband != 0) Fam_AttachSpouse(file_, husband, mrg, 1, 1);
    if (wife != 0) Fam_AttachSpouse(file_, wife, mrg, 0, 1);
    return mrg;
  }
  void Child(std::uint32_t mrg, std::uint32_t child, std::uint8_t relation = kParentLinkNatural) {
    Mrg_InsertChild(file_, mrg, relation, child, 0, 0);
  }
  std::vector<std::uint32_t> Marriages(std::uint32_t ind) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 1; i <= Ind_GetMarriageCount(file_, ind); ++i) {
      out.push_back(Ind_GetMarriage(file_, ind, i));
    }
    return out;
  }
  std::vector<std::uint32_t> Parents(std::uint32_t ind) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 1; i <= Ind_GetParentsCount(file_, ind); ++i) {
      out.push_back(Ind_GetParents(file_, ind, i));
    }
    return out;
  }
  std::vector<std::uint32_t> Children(std::uint32_t mrg) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t i = 1; i <= Mrg_GetChildCount(file_, mrg); ++i) {
      out.push_back(Mrg_GetChild(file_, mrg, i));
    }
    return out;
  }
  // The checker over the file as it is now (committed first): nothing may be found.
  void ExpectClean() {
    DB_Commit(file_);
    const CheckOutcome outcome = Run(false);
    EXPECT_TRUE(outcome.findings.empty()) << outcome.Text();
  }
};

#include "app/exchange/merge/merge_context.h"
#include "app/exchange/merge/record_merge.h"
#include "app/richtext/notes.h"
#include "app/scrapbook/obj_storage.h"
#include "app/store/attachment.h"
#include "app/store/family_file.h"
#include "app/store/stg_ref.h"
#include "platform/storage/storage.h"
#include "platform/win/message_box.h"

// The record merge over a context of its own, with every message box answered and kept.
class MergeRunTest : public RecordMergeTest {
 protected:
  void SetUp() override {
    RecordMergeTest::SetUp();
    MergeContext_Init(&merge_, nullptr, nullptr, file_);
    MergeContext_InitLists(&merge_);
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT type) {
      messages_.push_back(text != nullptr ? text : "");
      return (type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    MergeContext_Free(&merge_);
    // What the scrapbook's close hook does in the program: the picture comparison leaves the
    // object storages it opened in the object cache.
    ObjStg_CloseFile(file_);
    RecordMergeTest::TearDown();
  }

  std::uint32_t Merge(std::uint32_t away, std::uint32_t kept, const FactPair* choices = nullptr,
                      int fill_only = 0) {
    return Merge_Individuals(nullptr, &merge_, away, kept, choices, fill_only);
  }

  std::u16string NoteOf(std::uint32_t ind) {
    std::u16string text(kNoteBufferUnits, u'\0');
    text.resize(Notes_GetIndText(file_, ind, text.data(), text.size()));
    return text;
  }

  // A picture attachment of the individual, in its scrapbook, showing an object sub-storage
  // with the streams given as (name, content).
  std::uint32_t Picture(std::uint32_t owner,
                        const std::vector<std::pair<std::u16string, std::string>>& streams,
                        std::uint32_t width = 100) {
    const std::uint32_t n = Attch_New(file_, owner);
    Attch_SetIndOwner(file_, n, ATTCH_IND_OWNER, owner);
    Attch_SetType(file_, n, ATTCH_TYPE, 3);
    Attch_SetLong(file_, n, ATTCH_WIDTH, width);
    const FileId id = ObjStore_NextFileId(file_, kFileIdForStorage);
    const std::u16string name = ObjStore_StreamName(id);
    constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
    IStorage* root = DB_GetRootStorage(file_);
    root->DestroyElement(name.c_str());
    StgRef<IStorage> storage;
    EXPECT_EQ(root->CreateStorage(name.c_str(), kRW, 0, 0, storage.out()), S_OK);
    for (const auto& [stream_name, content] : streams) {
      StgRef<IStream> stream;
      EXPECT_EQ(storage->CreateStream(stream_name.c_str(), kRW, 0, 0, stream.out()), S_OK);
      ULONG written = 0;
      stream->Write(content.data(), ULONG(content.size()), &written);
    }
    Attch_SetObj(file_, n, ATTCH_OBJ, id);
    if (Ind_GetAttachCount(file_, owner) < kAttachLastPreferred) {
      Ind_SetAttach(file_, owner, IND_ATTCHS, kAttachLastPreferred, 0);
    }
    Ind_SetAttach(file_, owner, IND_ATTCHS, 0, n);
    return n;
  }
  std::vector<std::uint32_t> Scrapbook(std::uint32_t ind) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t s = kAttachFirstScrapbook; s <= Ind_GetAttachCount(file_, ind); ++s) {
      out.push_back(Ind_GetAttach(file_, ind, IND_ATTCHS, s));
    }
    return out;
  }

  MergeContext merge_;
  std::vector<std::string> messages_;
};
