// The virtual list's page engine against a plain model of a list window. A scripted owner
// answers from n numbered items (index mode; key mode with a known count; key mode where the
// owner cannot tell the count), keeping the rows it gave out; random operations (lines, pages,
// Home, End, thumb positions, go-to kinds, finds, resizes, font changes, refresh, reload, the
// owner's items growing and shrinking) run on the control and on the model. After each one the
// shown rows, the current item, the selection and the thumb agree with the model, and the rows
// the owner gave out and has not had back are exactly the rows on the page: every row that left
// the page was released exactly once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/vlist/vlist.h"
#include "platform/win/focus.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/input.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/scroll_bar.h"
#include "platform/win/window.h"
#include "wrapper/instance.h"
#include "wrapper/tests/support/program_fixture.h"

namespace {

enum class Mode { kIndex, kKeys, kUnknownCount };

// Keys are not positions, so that a key taken for a position shows at once.
std::int32_t key_of(std::int32_t i) { return 7 * i + 3; }
std::int32_t item_of_key(std::int32_t key) { return (key - 3) / 7; }
std::string text_of(std::int32_t i) { return "item " + std::to_string(i); }

// The owner: n items, the rows it gave out (counted, since an item may be given out again
// before its old row is released), and the faults it saw.
struct ScriptedOwner {
  Mode mode = Mode::kIndex;
  std::int32_t n = 0;
  std::map<std::int32_t, int> live;
  std::vector<std::string> faults;
  std::string text;

  bool keys() const { return mode != Mode::kIndex; }
  std::int32_t named(const VListRequest* r) const {
    return keys() ? item_of_key(r->key) : r->index;
  }
  void give(VListRequest* r, std::int32_t i) {
    if (i < 0 || i >= n) {
      r->fail = 1;
      return;
    }
    r->fail = 0;
    r->index = i;
    r->key = key_of(i);
    text = text_of(i);
    r->text = text.data();
  }
  void gave(VListRequest* r, std::int32_t i) {
    give(r, i);
    if (r->fail == 0) ++live[i];
  }
  void release(std::int32_t item) {
    const std::int32_t i = keys() ? item_of_key(item) : item;
    auto it = live.find(i);
    if (it == live.end()) {
      faults.push_back("released a row not given out: " + std::to_string(i));
      return;
    }
    if (--it->second == 0) live.erase(it);
  }

  LRESULT Answer(UINT message, WPARAM wparam, LPARAM lparam) {
    auto* r = reinterpret_cast<VListRequest*>(lparam);
    switch (message) {
      case VLN_COUNT:
        r->fail = mode == Mode::kUnknownCount ? 1 : 0;
        r->index = n;
        return 1;
      case VLN_FIRST:
        gave(r, 0);
        return 1;
      case VLN_LAST:
        gave(r, n - 1);
        return 1;
      case VLN_NEXT:
        gave(r, named(r) + 1);
        return 1;
      case VLN_PREV:
        gave(r, named(r) - 1);
        return 1;
      case VLN_SEEK:
        gave(r, named(r));
        return 1;
      case VLN_ATPOS:
        gave(r, static_cast<std::int32_t>(std::min<std::int64_t>(
                    static_cast<std::int64_t>(r->index) * n / 10000, n - 1)));
        return 1;
      case VLN_GETTEXT:
        give(r, named(r));
        return 1;
      case VLN_FIND:
        give(r, r->extra);
        return 1;
      case VLN_RELEASE:
        if (static_cast<std::int32_t>(wparam) != 7) faults.push_back("release of another id");
        release(static_cast<std::int32_t>(lparam));
        return 0;
      case VLN_RELEASEALL:
        live.clear();
        return 0;
      default:
        return 0;
    }
  }
};

// A plain list window: rows top .. top + rows - 1 of n, the current item, pageRows rows.
struct Model {
  std::int32_t n = 0;
  std::int32_t page = 0;
  std::int32_t top = 0;
  std::int32_t current = -1;
  bool filled = false;

  std::int32_t rows() const { return filled ? std::max(0, std::min(page, n - top)) : 0; }
  std::int32_t last_top() const { return std::max(0, n - page); }
  bool on_page(std::int32_t i) const { return i >= top && i < top + rows(); }
  // A page filled from item i, the top moved there: as far as the end allows.
  void fill_from(std::int32_t i) {
    top = std::min(i, last_top());
    filled = true;
  }
  // A movement from the current item first brings it back onto the page.
  std::int32_t row_to_move_from() {
    // An item the owner no longer has cannot be moved from.
    if (current == -1 || current >= n) return -1;
    if (!on_page(current)) fill_from(current);
    return current - top;
  }
  void Home() {
    if (n == 0) return;
    fill_from(0);
    current = 0;
  }
  void End() {
    if (n == 0) return;
    fill_from(last_top());
    current = n - 1;
  }
  void LineDown() {
    const std::int32_t r = row_to_move_from();
    if (r < 0 || current == n - 1) return;
    if (r == rows() - 1) ++top;
    ++current;
  }
  void LineUp() {
    const std::int32_t r = row_to_move_from();
    if (r < 0 || current == 0) return;
    if (r == 0) --top;
    --current;
  }
  void PageDown() {
    const std::int32_t r = row_to_move_from();
    if (r < 0) return;
    if (r > 0) top = std::min(top + (r == rows() - 1 ? page - 1 : r), last_top());
    current = top + rows() - 1;
  }
  void PageUp() {
    const std::int32_t r = row_to_move_from();
    if (r < 0) return;
    if (page - 1 - r > 0) top = std::max(0, top - (page - 1 - r));
    current = top;
  }
  // A go-to of index mode: the page's neighbours come by one row, anything else refills.
  void Show(std::int32_t i, bool neighbours) {
    if (i < 0 || i >= n) return;
    if (!on_page(i)) {
      if (neighbours && rows() == page && i == top - 1) {
        --top;
      } else if (neighbours && rows() == page && i == top + rows()) {
        ++top;
      } else {
        fill_from(i);
      }
    }
    current = i;
  }
  // Key mode's previous and next: the named item is brought onto the page first.
  void Step(std::int32_t v, int by) {
    if (v < 0 || v >= n) return;
    if (!on_page(v)) fill_from(v);
    const std::int32_t target = v + by;
    if (target < 0 || target >= n) return;
    if (!on_page(target)) top += by;
    current = target;
  }
  void Resize(std::int32_t new_page) {
    page = new_page;
    if (!filled) return;
    if (top > 0 && top + page > n) top = last_top();
    if (n <= page) top = 0;
  }
};

struct Config {
  const char* name;
  Mode mode;
  std::int32_t n;
};

class VListModelTest : public ProgramTest, public ::testing::WithParamInterface<Config> {
 protected:
  static constexpr int kId = 7;
  static constexpr int kWidth = 160;

  void SetUp() override {
    ProgramTest::SetUp();
    VList_Register(Instance());
    owner_ = Make("owner", WS_POPUP | WS_VISIBLE, 10, 10, 300, 400);
    set_message_handler([this](HWND w, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
      if (w == owner_ &&
          ((m >= VLN_FINDALT && m <= VLN_ATPOS) || m == VLN_RELEASE || m == VLN_RELEASEALL)) {
        return owner.Answer(m, wp, lp);
      }
      return std::nullopt;
    });
  }
  void TearDown() override {
    set_message_handler(nullptr);
    if (list_ != nullptr && IsWindow(list_)) DestroyWindow(list_);
    if (font_ != nullptr) DeleteObject(font_);
    ProgramTest::TearDown();
    VList_Unregister();
  }

  void Create(Mode mode, std::int32_t n, int page) {
    owner.mode = mode;
    owner.n = n;
    const DWORD keys = mode == Mode::kIndex ? 0 : VLS_KEYS;
    list_ = CreateWindowEx(
        0, "VList", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | keys, 0, 0,
        kWidth, 10, owner_, reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kId)), Instance(),
        nullptr);
    ASSERT_NE(list_, nullptr);
    inner_ = GetDlgItem(list_, kVListInnerId);
    ASSERT_NE(inner_, nullptr);
    row_height_ = static_cast<int>(SendMessage(inner_, LB_GETITEMHEIGHT, 0, 0));
    MoveWindow(list_, 0, 0, kWidth, page * row_height_, TRUE);
    SendMessage(list_, VLM_INIT, 0, 0);
    model.n = n;
    model.page = page;
    model.filled = true;
    model.top = 0;
    model.current = -1;
  }

  std::int32_t ItemValue(std::int32_t i) const { return owner.keys() ? key_of(i) : i; }

  // The page, the current item, the selection, the thumb and the rows given out, against the
  // model; the first difference as text, empty when they agree.
  std::string Differences() {
    std::ostringstream out;
    const int shown = static_cast<int>(SendMessage(inner_, LB_GETCOUNT, 0, 0));
    const int page = static_cast<int>(SendMessage(list_, VLM_GETPAGEROWS, 0, 0));
    if (page != model.page) out << "pageRows " << page << " not " << model.page << "; ";
    if (shown != model.rows()) {
      out << shown << " rows shown, not " << model.rows() << "; ";
    } else {
      for (int r = 0; r < shown; ++r) {
        char text[kVListTextMax] = {};
        SendMessage(inner_, LB_GETTEXT, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(text));
        if (text != text_of(model.top + r)) {
          out << "row " << r << " shows '" << text << "', not " << model.top + r << "; ";
          break;
        }
      }
    }
    if (SendMessage(inner_, LB_GETTOPINDEX, 0, 0) != 0) out << "the inner list scrolled; ";
    const auto current = static_cast<std::int32_t>(SendMessage(list_, VLM_GETCURRENT, 0, 0));
    const std::int32_t want = model.current == -1 ? -1 : ItemValue(model.current);
    if (current != want) out << "current " << current << " not " << want << "; ";
    const auto selected = static_cast<int>(SendMessage(inner_, LB_GETCURSEL, 0, 0));
    const int want_row =
        model.current != -1 && model.on_page(model.current) ? model.current - model.top : -1;
    if (selected != want_row) out << "row " << selected << " selected, not " << want_row << "; ";
    std::map<std::int32_t, int> on_page;
    for (int r = 0; r < model.rows(); ++r) ++on_page[model.top + r];
    if (owner.live != on_page) {
      out << "rows given out and not released:";
      for (const auto& [i, k] : owner.live) out << " " << i << "x" << k;
      out << "; ";
    }
    for (const std::string& fault : owner.faults) out << fault << "; ";
    owner.faults.clear();
    if (!out.str().empty()) {
      out << "(model: " << model.n << " items, top " << model.top << ", current " << model.current
          << ", " << model.page << " rows) ";
    }
    const bool bar = (GetWindowLong(inner_, GWL_STYLE) & WS_VSCROLL) != 0;
    const int thumb = GetScrollPos(inner_, SB_VERT);
    if (owner.mode == Mode::kIndex) {
      if (bar != (model.n > model.page)) out << "bar shown " << bar << "; ";
      if (bar) {
        const std::int32_t span = model.n - model.page;
        const int want_thumb = model.top >= span ? 10000
                               : model.top == 0
                                   ? 0
                                   : static_cast<int>(std::trunc(model.top * 10000.0 / (span + 1)));
        if (thumb != want_thumb) out << "thumb " << thumb << " not " << want_thumb << "; ";
      }
    } else if (owner.mode == Mode::kUnknownCount && bar && thumb != kVListThumbUnknown) {
      out << "thumb " << thumb << " with the count unknown; ";
    }
    return out.str();
  }

  void Key(UINT key) {
    SetFocus(inner_);
    input_key(key, true);
    input_key(key, false);
    Pump();
  }

  HWND owner_ = nullptr;
  HWND list_ = nullptr;
  HWND inner_ = nullptr;
  HFONT font_ = nullptr;
  int row_height_ = 0;
  ScriptedOwner owner;
  Model model;
};

TEST_P(VListModelTest, RandomOperationsAgreeWithAPlainList) {
  const Config& c = GetParam();
  constexpr int kPage = 7;
  Create(c.mode, c.n, kPage);
  ASSERT_EQ(Differences(), "") << "after creation";
  std::mt19937 random(static_cast<unsigned>(c.n) * 31u + static_cast<unsigned>(c.mode));
  const bool index = c.mode == Mode::kIndex;
  std::vector<std::string> done;
  auto pick = [&](std::int32_t n) {
    return n <= 0 ? 0 : std::uniform_int_distribution<std::int32_t>(0, n - 1)(random);
  };
  for (int step = 0; step < 400; ++step) {
    const int op = pick(16);
    std::ostringstream what;
    switch (op) {
      case 0:
        what << "down arrow";
        Key(VK_DOWN);
        model.LineDown();
        break;
      case 1:
        what << "up arrow";
        Key(VK_UP);
        model.LineUp();
        break;
      case 2:
        what << "page down";
        Key(VK_NEXT);
        model.PageDown();
        break;
      case 3:
        what << "page up";
        Key(VK_PRIOR);
        model.PageUp();
        break;
      case 4: {
        const bool key = pick(2) != 0;
        what << (key ? "Home key" : "bar's top");
        if (key) {
          Key(VK_HOME);
        } else {
          SendMessage(inner_, WM_VSCROLL, SB_TOP, 0);
        }
        model.Home();
        break;
      }
      case 5:
        what << "End key";
        Key(VK_END);
        model.End();
        break;
      case 6: {
        // Thumb positions: the ends and anything between.
        const int p = pick(3) == 0 ? (pick(2) ? 0 : 10000) : 1 + pick(9999);
        what << "thumb at " << p;
        SendMessage(inner_, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, p), 0);
        if (p == 0) {
          model.Home();
        } else if (p == 10000) {
          model.End();
        } else if (index) {
          const auto i = static_cast<std::int32_t>(
              std::trunc(p * (static_cast<double>(model.n) - model.page + 1) / 10000.0));
          if (i >= 0 && i < model.n) {
            model.fill_from(i);
            model.current = model.top;
          }
        } else if (model.n > 0) {
          model.fill_from(std::min<std::int32_t>(
              static_cast<std::int32_t>(static_cast<std::int64_t>(p) * model.n / 10000),
              model.n - 1));
        }
        break;
      }
      case 7:
      case 8: {
        // Go to: seek, previous or next of an item near the page or anywhere.
        const std::int32_t v = pick(2) ? model.top - 2 + pick(model.page + 4) : pick(model.n);
        const WPARAM kinds[3] = {VLN_SEEK, VLN_PREV, VLN_NEXT};
        const WPARAM kind = kinds[pick(3)];
        what << "go to "
             << (kind == VLN_SEEK   ? "seek "
                 : kind == VLN_PREV ? "prev "
                                    : "next ")
             << v;
        if (v < 0 || v >= model.n) break;
        SendMessage(list_, VLM_GOTO, kind, ItemValue(v));
        if (index) {
          model.Show(kind == VLN_SEEK ? v : kind == VLN_PREV ? v - 1 : v + 1, true);
        } else if (kind == VLN_SEEK) {
          model.Show(v, false);
        } else {
          model.Step(v, kind == VLN_PREV ? -1 : 1);
        }
        break;
      }
      case 9: {
        const std::int32_t v = pick(model.n + 1);
        what << "find and select " << v;
        VListRequest r{};
        r.extra = v;
        const LRESULT found = SendMessage(list_, VLM_FINDSELECT, 0, reinterpret_cast<LPARAM>(&r));
        if (v < model.n) {
          EXPECT_EQ(found, ItemValue(v)) << what.str();
          model.Show(v, false);
        } else {
          EXPECT_EQ(found, -1) << what.str();
        }
        break;
      }
      case 10: {
        const int page = 1 + pick(12);
        what << "resized to " << page << " rows";
        MoveWindow(list_, 0, 0, kWidth, page * row_height_, TRUE);
        model.Resize(page);
        break;
      }
      case 11: {
        // A font of another height: the page holds another number of rows.
        const int height = 12 + pick(14);
        what << "font of " << height << " pixels";
        RECT before{};
        GetClientRect(list_, &before);
        if (before.bottom < 32) {
          // Room for a row of any of the fonts.
          MoveWindow(list_, 0, 0, kWidth, 32, TRUE);
          model.Resize(32 / row_height_);
        }
        HFONT old = font_;
        font_ = CreateFont(-height, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
        SendMessage(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
        if (old != nullptr) DeleteObject(old);
        row_height_ = static_cast<int>(SendMessage(inner_, LB_GETITEMHEIGHT, 0, 0));
        RECT client{};
        GetClientRect(inner_, &client);
        model.Resize(client.bottom / row_height_);
        break;
      }
      case 12: {
        // The owner's items grow or shrink at the end, then the list is refreshed.
        if (model.n < 1000) owner.n = std::max(0, model.n + pick(7) - 3);
        what << "refresh with " << owner.n << " items";
        SendMessage(list_, VLM_REFRESH, 0, 0);
        model.n = owner.n;
        if (index) {
          if (model.current >= model.n) model.current = -1;
          if (model.n <= model.page) {
            model.top = 0;
          } else {
            model.top = std::clamp(model.top, 0, model.last_top());
          }
        } else {
          model.top = model.top < model.n ? std::min(model.top, model.last_top()) : 0;
        }
        break;
      }
      case 13:
        what << "reload";
        SendMessage(list_, VLM_RELOAD, 0, 0);
        model.current = -1;
        model.top = 0;
        break;
      case 14: {
        // A row clicked: it becomes current.
        if (model.rows() == 0) break;
        const int r = pick(model.rows());
        what << "click on row " << r;
        SetFocus(inner_);
        SendMessage(inner_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, r * row_height_ + 2));
        SendMessage(inner_, WM_LBUTTONUP, 0, MAKELPARAM(5, r * row_height_ + 2));
        model.current = model.top + r;
        break;
      }
      default: {
        // The text of an item on or off the page.
        const std::int32_t v = pick(model.n);
        if (model.n == 0) break;
        what << "text of " << v;
        char buffer[kVListTextMax];
        VListRequest r{};
        r.key = key_of(v);
        r.index = v;
        r.text = buffer;
        const LRESULT length = SendMessage(list_, VLM_GETTEXT, 0, reinterpret_cast<LPARAM>(&r));
        EXPECT_EQ(std::string(buffer), text_of(v)) << what.str();
        EXPECT_EQ(length, static_cast<LRESULT>(text_of(v).size()));
        break;
      }
    }
    done.push_back(what.str());
    const std::string differences = Differences();
    if (!differences.empty()) {
      std::ostringstream history;
      for (std::size_t i = done.size() > 12 ? done.size() - 12 : 0; i < done.size(); ++i) {
        history << "\n  " << done[i];
      }
      FAIL() << c.name << ", step " << step << ": " << differences
             << "\nlast operations:" << history.str();
    }
  }
}

std::string config_name(const ::testing::TestParamInfo<Config>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Owners, VListModelTest,
    ::testing::Values(
        Config{"IndexEmpty", Mode::kIndex, 0}, Config{"IndexOne", Mode::kIndex, 1},
        Config{"IndexOnePage", Mode::kIndex, 7}, Config{"IndexPagePlusOne", Mode::kIndex, 8},
        Config{"IndexMillion", Mode::kIndex, 1000000}, Config{"KeysEmpty", Mode::kKeys, 0},
        Config{"KeysOne", Mode::kKeys, 1}, Config{"KeysOnePage", Mode::kKeys, 7},
        Config{"KeysPagePlusOne", Mode::kKeys, 8}, Config{"KeysMillion", Mode::kKeys, 1000000},
        Config{"UnknownCountOne", Mode::kUnknownCount, 1},
        Config{"UnknownCountPagePlusOne", Mode::kUnknownCount, 8},
        Config{"UnknownCountMillion", Mode::kUnknownCount, 1000000}),
    config_name);

}  // namespace
