/*
 * Feeds two pickers with 32-bit values and converts stored choices between bytes and lists. Bytes
 * from KsDlg_ReadChain suit the two parse functions, whose lists are what the chooser constructors
 * take. Each constructor builds available_ once and keeps in preselected_ only those stored
 * choices that are also available; the overrides then serve both lists by index and turn a value
 * into its text. TakeChosen turns the picker's values into result. A category's value is an index
 * into that chooser's own hash_, so categories are stored as text, while a volume's value is its
 * number.
 */
#include "app/kithseek/dialogs/ks_choosers.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "app/kithseek/dialogs/ks_dialogs.h"
#include "app/kithseek/ks_todo.h"
#include "app/kithseek/ks_volume.h"
#include "app/kithseek/model/ks_model.h"
#include "app/store/chain.h"
#include "app/store/field_table.h"
#include "platform/le_bytes.h"
#include "wrapper/string_res.h"

namespace {

constexpr const char* kCategoryHelp = "19680000";
constexpr const char* kVolumeHelp = "19690000";
// Volumes other than the online one sort after it, by position.
constexpr std::uint32_t kNotOnline = 0x1000000;

// For the three label ids the returned pointer points into keep, so it holds only until keep is
// next assigned. An unknown id gives null and leaves keep as it was.
const char* chooser_text(std::string* keep, int id, unsigned caption, unsigned available,
                         unsigned chosen, const char* help) {
  switch (id) {
    case kPickerCaption:
      *keep = String_Load(caption);
      break;
    case kPickerAvailableLabel:
      *keep = String_Load(available);
      break;
    case kPickerChosenLabel:
      *keep = String_Load(chosen);
      break;
    case kPickerHelpContext:
      return help;
    default:
      return nullptr;
  }
  return keep->c_str();
}

std::vector<std::uint32_t> chosen_ids(HugeBuf* chosen) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t i = 0; i < HugeBuf_LongCount(chosen); ++i) {
    ids.push_back(*ListDialog_At(chosen, i));
  }
  return ids;
}

}  // namespace

void KsDlg_CollectCategories(KsModel* model, StrHash* hash) {
  TodoList* list = &model->todo;
  const std::uint32_t count = TodoList_SlotCount(list);
  // Slots count from 1, so the loop includes count itself.
  for (std::uint32_t n = 1; n <= count; ++n) {
    if (TodoList_Type(list, n) != kTodoTypeNoted) continue;
    const std::string category = TodoList_GetText(list, n, TODO_CATEGORY);
    if (!category.empty()) StrHash_Add(hash, category.c_str());
  }
}

std::vector<std::string> KsDlg_ParseCategories(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> texts;
  const char* p = reinterpret_cast<const char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = strnlen(p + i, bytes.size() - i);
    // Example: the six bytes "ab", NUL, NUL, "cd" give only "ab". The second NUL is an empty text
    // and is skipped; "cd" runs to the end without its NUL and stops the loop.
    if (i + n == bytes.size()) break;  // a text without its end is no text
    if (n > 0) texts.emplace_back(p + i, n);
    i += n + 1;
  }
  return texts;
}

std::vector<std::uint32_t> KsDlg_ParseVolumes(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint32_t> numbers;
  // Ten bytes give two numbers; the last two bytes are ignored.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) numbers.push_back(Le_Get32(bytes.data(), i));
  return numbers;
}

// Writes each text followed by one NUL, the form KsDlg_ParseCategories reads. The first text that
// does not fit ends the list, so a shorter one after it is left out too. With 65,530 bytes held, a
// text of 4 still fits, but one of 5 would make 65,536.
std::vector<std::uint8_t> KsDlg_CategoryBytes(const std::vector<std::string>& texts) {
  std::vector<std::uint8_t> bytes;
  for (const std::string& t : texts) {
    // A chain holds at most 65,535 bytes: what would pass it is left out whole.
    if (bytes.size() + t.size() + 1 > kMaxChainLength) break;
    bytes.insert(bytes.end(), t.begin(), t.end());
    bytes.push_back(0);
  }
  return bytes;
}

std::vector<std::uint8_t> KsDlg_VolumeBytes(const std::vector<std::uint32_t>& numbers) {
  std::vector<std::uint8_t> bytes(numbers.size() * 4);
  for (std::size_t i = 0; i < numbers.size(); ++i) Le_Put32(bytes.data(), i * 4, numbers[i]);
  return bytes;
}

std::vector<std::uint8_t> KsDlg_ReadChain(FamilyFile* file, std::uint32_t reference) {
  const std::uint32_t length = reference != 0 ? Chain_GetLength(file, reference) : 0;
  // A length above the limit is treated like an empty chain, so nothing is allocated or read for
  // it.
  std::vector<std::uint8_t> bytes(length <= kMaxChainLength ? length : 0);
  if (!bytes.empty() &&
      Chain_Read(file, reference, bytes.data(), 0, static_cast<std::uint32_t>(bytes.size())) !=
          bytes.size()) {
    // A short read drops everything, so callers never get a partly filled buffer.
    bytes.clear();
  }
  return bytes;
}

// ---- Categories ----

KsCategoryChooser::KsCategoryChooser(KsModel* model, const std::vector<std::string>& chosen) {
  StrHash_Init(&hash_);
  KsDlg_CollectCategories(model, &hash_);
  HugeBuf used{};
  const int n = StrHash_ListUsed(&hash_, &used);
  // The indexes are copied out because used is freed right after the loop.
  for (int i = 0; i < n; ++i) available_.push_back(*ListDialog_At(&used, static_cast<std::uint32_t>(i)));
  HugeBuf_Free(&used);
  // Stored categories that no task has any more are not offered again.
  for (const std::string& text : chosen) {
    // A negative index means the text is not in the hash. The check must come before the cast,
    // which would turn it into a huge value.
    const int at = StrHash_Find(&hash_, text.c_str());
    if (at >= 0 && std::find(preselected_.begin(), preselected_.end(),
                             static_cast<std::uint32_t>(at)) == preselected_.end()) {
      preselected_.push_back(static_cast<std::uint32_t>(at));
    }
  }
  availableSort = kListSortByText;
  chosenSort = kListSortByText;
}

KsCategoryChooser::~KsCategoryChooser() { StrHash_Free(&hash_); }

const char* KsCategoryChooser::Text(int id) {
  return chooser_text(&text_, id, kStrKsCategoryCaption, kStrKsCategoryAvailable,
                      kStrKsCategoryChosen, kCategoryHelp);
}
std::int32_t KsCategoryChooser::AvailableCount() {
  return static_cast<std::int32_t>(available_.size());
}
std::uint32_t KsCategoryChooser::AvailableAt(std::int32_t n) {
  return available_[static_cast<std::size_t>(n)];
}
const char* KsCategoryChooser::ItemText(std::uint32_t value) {
  return StrHash_Text(&hash_, static_cast<int>(value));
}
std::int32_t KsCategoryChooser::ChosenCount() {
  return static_cast<std::int32_t>(preselected_.size());
}
std::uint32_t KsCategoryChooser::ChosenAt(std::int32_t n) {
  return preselected_[static_cast<std::size_t>(n)];
}
void KsCategoryChooser::TakeChosen(HugeBuf* chosen) {
  result.clear();
  for (std::uint32_t id : chosen_ids(chosen)) {
    // Texts are copied into result, so they do not depend on hash_. An index without a text is
    // skipped.
    if (const char* text = StrHash_Text(&hash_, static_cast<int>(id))) result.emplace_back(text);
  }
}

// ---- Data collections ----

KsVolumeChooser::KsVolumeChooser(const KsVolumeTable* volumes,
                                 const std::vector<std::uint32_t>& chosen)
    : volumes_(volumes) {
  // The table is kept only as a pointer and is read again by ItemText, so it must outlive the
  // chooser. A null table gives empty lists.
  std::map<std::uint32_t, std::uint32_t> order;  // volume number -> sort place
  const std::uint32_t count = volumes != nullptr ? KsVol_Count(volumes) : 0;
  for (std::uint32_t i = 1; i <= count; ++i) {
    if (!KsVol_IsListed(volumes, i)) continue;
    const bool online = KsVol_IsDetailVolume(volumes, i);
    if (!online && KsVol_Title(volumes, i)[0] == 0) continue;
    const std::uint32_t number = KsVol_Number(volumes, i);
    // When two volumes share a number, the first by position decides its sort place.
    if (order.count(number) != 0) continue;
    // Example: an online volume at position 3 gets 3, another at position 1 gets 0x1000001, so the
    // online one comes first.
    order[number] = i + (online ? 0 : kNotOnline);
    available_.push_back(number);
  }
  // Looking up with [] would insert a missing number, but both sorted lists hold only numbers
  // already in order.
  const auto by_order = [&](std::uint32_t a, std::uint32_t b) { return order[a] < order[b]; };
  std::sort(available_.begin(), available_.end(), by_order);
  // Stored numbers of volumes no longer offered are dropped (a number is taken once).
  for (std::uint32_t number : chosen) {
    if (order.count(number) != 0 &&
        std::find(preselected_.begin(), preselected_.end(), number) == preselected_.end()) {
      preselected_.push_back(number);
    }
  }
  std::sort(preselected_.begin(), preselected_.end(), by_order);
  availableSort = kListSortAsGiven3;
  chosenSort = kListSortAsGiven3;
}

const char* KsVolumeChooser::Text(int id) {
  return chooser_text(&text_, id, kStrKsVolumeCaption, kStrKsVolumeAvailable, kStrKsVolumeChosen,
                      kVolumeHelp);
}
std::int32_t KsVolumeChooser::AvailableCount() {
  return static_cast<std::int32_t>(available_.size());
}
std::uint32_t KsVolumeChooser::AvailableAt(std::int32_t n) {
  return available_[static_cast<std::size_t>(n)];
}
const char* KsVolumeChooser::ItemText(std::uint32_t value) {
  const std::uint32_t i =
      value <= 0xFFFF ? KsVol_Find(volumes_, static_cast<std::uint16_t>(value)) : 0;
  if (i == 0) return nullptr;
  if (KsVol_IsDetailVolume(volumes_, i)) {
    // This text shares text_ with Text, so a later call to either may replace it; other titles
    // come straight from the table.
    text_ = String_Load(kStrKsOnlineVolume);
    return text_.c_str();
  }
  return KsVol_Title(volumes_, i);
}
std::int32_t KsVolumeChooser::ChosenCount() {
  return static_cast<std::int32_t>(preselected_.size());
}
std::uint32_t KsVolumeChooser::ChosenAt(std::int32_t n) {
  return preselected_[static_cast<std::size_t>(n)];
}
void KsVolumeChooser::TakeChosen(HugeBuf* chosen) { result = chosen_ids(chosen); }
