// What the outline tests share: the real main frame with the program's views (the outline
// registered at start-up, as gvx registers it), a family file opened in it, people and couples
// made in it, and the outline's rows read back as (individual, depth, marker, number).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/program/frame/view_switch.h"
#include "app/records/family_links.h"
#include "app/records/ind_fields.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/family_file.h"
#include "app/store/style_keys.h"
#include "app/trees/outline/outline_view.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "app/views/window/view_messages.h"
#include "platform/win/message_box.h"
#include "platform/win/message_queue.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

// Builds a small family, shows its descendants and turns the resulting view record into plain
// values that a test can compare with ==. SetUp runs first and leaves the opened file in file_,
// which the record and setting helpers all work on. Person and Couple return ids that later calls
// take. Settings are written before Show, which lays the outline out and returns the record that
// RowsOf flattens.
struct OutlineRow {
  std::uint32_t ind;
  std::uint16_t depth;
  std::uint16_t marker;
  std::uint32_t number;
  bool operator==(const OutlineRow&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const OutlineRow& r) {
  return out << "{" << r.ind << ", " << r.depth << ", " << r.marker << ", " << r.number << "}";
}

class OutlineTest : public ViewFrameFixture {
 protected:
  void SetUp() override {
    ViewFrameFixture::SetUp();
    if (open_new_file_) {
      MakeFile(Path("Outline.gvx"), 0);
      OpenFile(Path("Outline.gvx"));
      file_ = State().current.file;
    }
    Ini_PutString("Options", "Warnings", "False");
    // Answers each message box with IDOK so that no test waits for a user, and keeps its text for
    // checking. The lambda holds this, so TearDown must remove it before the fixture is destroyed.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      boxes_.push_back(text);
      return IDOK;
    });
  }
  void TearDown() override {
    set_message_box_answerer(nullptr);
    Ini_PutString("Options", "Warnings", nullptr);
    FrameFixture::TearDown();
    Draw_Term();
    ErrorClear();
  }

  std::uint32_t Person(const char* name, int sex = 1) {
    const std::uint32_t id = Fam_NewIndividual(file_, sex);
    StoredName stored;
    Name_Parse(&stored, name);
    Ind_SetName(file_, id, IND_NAME, stored.bytes);
    return id;
  }
  // Zero for a spouse leaves that side empty, so Couple(parent, 0, {child}) makes a one-parent
  // family. Children are attached in list order.
  std::uint32_t Couple(std::uint32_t husband, std::uint32_t wife,
                       std::initializer_list<std::uint32_t> children, int kind = 0) {
    const std::uint32_t family = Fam_NewMarriage(file_);
    if (kind != 0) Mrg_SetKind(file_, family, MRG_KIND, kind);
    if (husband != 0) Fam_AttachSpouse(file_, husband, family, 1, 0);
    if (wife != 0) Fam_AttachSpouse(file_, wife, family, 0, 0);
    for (std::uint32_t child : children) {
      Ind_AddToParents(file_, child, family, kParentLinkNatural, 0, 0);
    }
    return family;
  }

  StyleSet Settings() { return Style_GetSet(file_, 9); }
  void Set(StyleKey key, std::uint32_t value) {
    Style_SetValue(file_, Settings(), 0, 0, key, value, 0);
  }
  std::uint32_t Get(StyleKey key) { return Style_GetValue(file_, Settings(), 0, 0, key); }
  // Copies the float's bit pattern instead of converting it: 1.0f is stored as 0x3F800000, where a
  // cast would store 1.
  void SetFloat(StyleKey key, float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    Style_StoreValue(file_, Settings(), 0, 0, key, bits, 0);
  }
  float GetFloat(StyleKey key) { return Style_GetFloat(file_, Settings(), 0, 0, key); }

  // Shows the outline of an individual, as the View menu's command does with him current.
  OutlineViewState* Show(std::uint32_t root) {
    Frame_SetSelection(frame_, root, 0);
    // An outline already on show is rebuilt in place; otherwise the frame switches to it. The
    // selection is set beforehand in both cases.
    if (State().view == kViewKindOutlineDescendantTree) {
      SendMessage(State().view_window, kMsgViewRebuild, 0, 0);
    } else {
      Frame_SwitchView(frame_, kViewKindOutlineDescendantTree, true, false, false, true, false);
    }
    Pump();
    return Outline_Record(State().view_window);
  }

  static std::vector<OutlineRow> RowsOf(const OutlineViewState* r) {
    std::vector<OutlineRow> rows;
    if (r == nullptr) return rows;
    // Entries count from 1, so entry 1 becomes rows[0]. A null record has already returned an
    // empty list.
    for (std::uint32_t n = 1; n <= r->entryCount; ++n) {
      const OutlineEntry& e = r->entries[n];
      rows.push_back({e.record, e.depth, e.marker, e.duplicate});
    }
    return rows;
  }

  // Stays null when open_new_file_ is false until the test assigns it. That flag must be cleared
  // before SetUp runs, for instance in a derived constructor.
  FamilyFile* file_ = nullptr;
  // False for a test that makes and opens its own file.
  bool open_new_file_ = true;
};
