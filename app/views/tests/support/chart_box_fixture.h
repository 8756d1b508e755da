// What the tests of view items and chart boxes share: the family of the field-text tests (John
// Paul Smith, Mary Jones and their daughter Ann) in an open family file, the drawing module, a
// view record of a kind whose settings set the test picks, and helpers that store an item list
// and its settings the way the format dialogs do.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/tests/family_text_fixture.h"
#include "app/shell/frame/frame_state.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/font_table.h"
#include "app/views/tests/support/views_fixture.h"
#include "app/views/window/view_kinds.h"

class ChartItemsTest : public FieldTextTest {
 protected:
  void SetUp() override {
    FieldTextTest::SetUp();
    Draw_Init();
    doc_.file = file_;
    UseView(3, 1);
  }
  void TearDown() override {
    ViewText_Free(&view_);
    canvas_.reset();
    Draw_Term();
    FieldTextTest::TearDown();
  }

  // A fresh view record of the kind, reading the settings set of slot `set`.
  void UseView(std::uint16_t kind, std::uint16_t set) {
    ViewText_Free(&view_);
    view_ = ViewState{};
    View_InitState(&view_, kind, &doc_);
    view_.styleSetIndex = set;
    view_.styleSet = Style_GetSet(file_, set);
    view_.itemStyleSet = view_.styleSet;
  }
  // Settings of the view's own only, without the defaults a file's sets inherit.
  void UseBareSettings() {
    view_.styleSet = Style_NewSet(file_, 0);
    view_.itemStyleSet = view_.styleSet;
  }
  void Put(std::uint32_t item, std::uint32_t sub, std::uint32_t value) {
    Style_SetValue(file_, view_.styleSet, 0, 0, StyleKey_Make(item, sub), value, 0);
  }
  std::uint32_t Get(std::uint32_t item, std::uint32_t sub) {
    return Style_GetValue(file_, view_.styleSet, 0, 0, StyleKey_Make(item, sub));
  }
  // Stores the list (ending it with a zero) as the view's items.
  void StoreItems(const std::vector<std::uint32_t>& codes) {
    for (std::size_t i = 0; i < codes.size(); ++i)
      Put(0, static_cast<std::uint32_t>(i + 1), codes[i]);
    Put(0, static_cast<std::uint32_t>(codes.size() + 1), 0);
  }
  std::vector<std::uint32_t> StoredItems() {
    std::vector<std::uint32_t> codes;
    for (std::uint32_t sub = 1; sub < 200; ++sub) {
      const std::uint32_t code = Get(0, sub);
      if (code == 0) break;
      codes.push_back(code);
    }
    return codes;
  }
  std::vector<std::uint32_t> LoadedItems() {
    std::vector<std::uint32_t> codes;
    for (std::uint32_t n = 1; n <= view_.items.count; ++n) {
      codes.push_back(View_GetItem(&view_, n)->FieldCode);
    }
    return codes;
  }

  // A canvas to compose on, logical units being pixels; every item in one font of `height`.
  void UseCanvas(int width = 800, int height = 600) {
    canvas_ = std::make_unique<CanvasCtx>(width, height);
  }
  void UseFont(int height) {
    font_ = RegisterArial(height);
    for (std::uint32_t n = 1; n <= view_.items.count; ++n) {
      View_GetItem(&view_, n)->Font = static_cast<std::uint16_t>(font_);
    }
  }
  DrawCtx* ctx() { return canvas_->ctx(); }

  // The texts of the laid text lines, in order.
  static std::vector<std::string> Texts(const BoxLineSet* set) {
    std::vector<std::string> texts;
    for (int i = 0; i < set->count; ++i) {
      if (set->lines[i].kind == kBoxLineText) texts.push_back(LineText(set->lines[i]));
    }
    return texts;
  }

  FrameDoc doc_{};
  ViewState view_{};
  std::unique_ptr<CanvasCtx> canvas_;
  int font_ = 0;
};
