#include "app/fgs/items/tests/support/items_fixture.h"

#include "app/fgs/items/field_select.h"
#include "app/names/style_access.h"
#include "app/views/window/view_cmd.h"
#include "platform/win/dialog.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/window.h"

void ItemsTest::SetUp() {
  SettingsTest::SetUp();
  ViewSettingsDialogs dialogs = View_SettingsDialogs();
  dialogs.contents = FieldSel_ViewCommand;
  View_SetSettingsDialogs(dialogs);
}

std::vector<std::uint32_t> ItemsTest::Included(int set) {
  std::vector<std::uint32_t> codes;
  for (StyleKey n = 1; n < 300; ++n) {
    const std::uint32_t code = Get(set, n);
    if (code == 0) break;
    codes.push_back(code);
  }
  return codes;
}

void ItemsTest::Include(int set, const std::vector<std::uint32_t>& codes) {
  const std::vector<std::uint32_t> before = Included(set);
  for (std::size_t n = before.size(); n >= 1; --n)
    Style_DeleteIndex(File(), Props(set), 0, 0, std::uint32_t(n));
  for (std::size_t n = 0; n < codes.size(); ++n) Put(set, StyleKey(n + 1), codes[n]);
}

void ItemsTest::PutItem(int set, StyleKey base, int n, std::uint32_t value) {
  Put(set, base | StyleKey(n), value);
}

std::uint32_t ItemsTest::GetItem(int set, StyleKey base, int n) {
  return Get(set, base | StyleKey(n));
}

std::vector<std::string> ItemsTest::ListTexts(HWND dialog, int id) {
  std::vector<std::string> texts;
  const auto count = int(SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[1024] = {};
    SendDlgItemMessage(dialog, id, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
  }
  return texts;
}

std::vector<int> ItemsTest::Selected(HWND dialog, int id) {
  std::vector<int> items(300);
  const auto count = int(SendDlgItemMessage(dialog, id, LB_GETSELITEMS, WPARAM(items.size()),
                                            reinterpret_cast<LPARAM>(items.data())));
  items.resize(std::size_t(count > 0 ? count : 0));
  return items;
}

void ItemsTest::Pick(HWND dialog, int id, int p) {
  HWND list = GetDlgItem(dialog, id);
  const LONG_PTR style = GetWindowLongPtr(list, GWL_STYLE);
  if ((style & (LBS_EXTENDEDSEL | LBS_MULTIPLESEL)) != 0) {
    SendMessage(list, LB_SETSEL, FALSE, -1);
    SendMessage(list, LB_SETSEL, TRUE, p);
  } else {
    SendMessage(list, LB_SETCURSEL, WPARAM(p), 0);
  }
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

std::vector<std::pair<StyleKey, std::uint32_t>> ItemsTest::Snapshot(int set) {
  std::vector<std::pair<StyleKey, std::uint32_t>> entries;
  // The keys the dialogs touch: items 0-255 of sub-indexes 0-60.
  for (std::uint32_t item = 0; item < 256; ++item)
    for (std::uint32_t n = 0; n <= 60; ++n) {
      const StyleKey key = item * 2048 + n;
      const std::uint32_t value = Get(set, key);
      if (value != 0) entries.emplace_back(key, value);
    }
  return entries;
}
