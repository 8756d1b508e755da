#include "app/books/book_check.h"

#include <cstdio>
#include <unordered_set>
#include <vector>

#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/books/chain_list.h"
#include "app/names/style_access.h"
#include "app/names/style_check.h"
#include "app/names/style_copy.h"
#include "app/records/ind_record.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/attachment.h"
#include "app/store/block.h"
#include "app/store/check_blocks.h"
#include "app/store/check_context.h"
#include "app/store/family_file.h"
#include "app/store/general_db.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/box_positions.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

namespace {

constexpr std::uint16_t kListKindPictures = 3;

void BookNamer(CheckContext* context, char* out, std::size_t size) {
  std::snprintf(out, size, "Book %lu", static_cast<unsigned long>(context->current_record));
}

bool IsBookBlock(FamilyFile* file, std::uint32_t block) {
  return block != 0 && block < Block_GetCount(file) && !Block_IsFree(file, block) &&
         Block_GetFieldCode(file, block, AUX_FIELDCODE) == 0;
}

template <typename... Args>
void Log(StyleCheck* check, std::uint32_t code, const char* format, const Args&... args) {
  ++check->errors;
  Check_Log(check->checker, code, format, args...);
}

void CheckSetQuietly(StyleCheck* check, StyleSet set) {
  if (set == 0) return;
  ErrorFrame frame(ChainList_QuietDamage);
  if (frame.Run([&] { Style_CheckSet(check, -1, -1, set); }) != 0) ErrorClear();
}

void ClearBlob(FamilyFile* file, StyleSet set, StyleKey key) {
  ErrorFrame frame(ChainList_QuietDamage);
  // A damaged chain cannot be freed block by block: the reference alone goes then.
  if (frame.Run([&] { Style_SetValue(file, set, 0, 0, key, 0, 1); }) != 0) {
    ErrorClear();
    Style_SetValue(file, set, 0, 0, key, 0, 0);
  }
}

// A list in place of a damaged one: what can still be reached of it.
std::uint32_t Salvage(FamilyFile* file, std::uint32_t list, std::uint16_t data_size) {
  return ChainList_Salvage(file, list, data_size);
}

void CheckItems(StyleCheck* check, std::uint32_t position, std::uint32_t book) {
  FamilyFile* file = check->file;
  CheckContext* context = check->checker;
  const ChainListImage items = ChainList_Load(file, Book_GetOutline(file, book));
  const std::uint32_t limit = Ind_Limit(file);
  for (std::uint32_t p = 0; p < items.Count(); ++p) {
    const std::uint16_t slot = items.order[p];
    const std::uint16_t type = items.Word(slot);
    const StyleSet set = items.Value(slot);
    const unsigned char* data = items.Data(slot);
    CheckSetQuietly(check, set);
    if (type > kBookItemLastType) {
      Log(check, kBookCheckItem, "Illegal BOOKITEMTYPE Book: %lu, Item: %lu, type: %lu", position,
          p, type);
    }
    if ((type == kBookItemStdAncTree || type == kBookItemStdDesTree) && set != 0) {
      const std::uint32_t pictures = Style_GetValue(file, set, 0, 0, kStyleKeyPlacedItems);
      if (!BoxPos_ValidateAndFix(file, pictures, kListKindPictures, context)) {
        Log(check, kBookCheckItem, "Corrupt PICDELTACHAIN in Book: %lu, Item: %lu, type: %lu",
            position, p, type);
        if (check->repair != 0) ClearBlob(file, set, kStyleKeyPlacedItems);
      }
      const std::uint32_t boxes = Style_GetValue(file, set, 0, 0, kStyleKeyStoredPositions);
      if (!BoxPos_ValidateAndFix(file, boxes, 0, context)) {
        Log(check, kBookCheckItem, "Corrupt BOXDELTACHAIN in Book: %lu, Item: %lu, type: %lu",
            position, p, type);
        if (check->repair != 0) ClearBlob(file, set, kStyleKeyStoredPositions);
      }
    }
    if (set != 0 && Style_GetValue(file, set, 0, 0, kStyleKeyPictureRefs) != 0) {
      const std::uint32_t size = BookItem_PictureRefsSize(file, book, slot);
      std::vector<unsigned char> refs(size);
      BookItem_ReadPictureRefs(file, book, slot, refs.data(), size);
      const std::uint32_t count = size >= kPicRefEntries ? Le_Get32(refs.data(), 0) : 0;
      if (size < kPicRefEntries || BookItem_PictureRefsUsable(refs.data(), size) != count) {
        Log(check, kBookCheckPictures, "Corrupt picture list in Book: %lu, Item: %lu, count: %lu",
            position, p, count);
        if (check->repair != 0) ClearBlob(file, set, kStyleKeyPictureRefs);
      }
    }
    const std::uint16_t depth = Le_Get16(data, kItemDepth);
    if (depth > 1) {
      Log(check, kBookCheckRef, "Illegal depth Book: %lu, Item: %lu, Depth: %lu", position, p,
          depth);
      if (check->repair != 0) Book_SetItemDepth(file, book, slot, 1);
    }
    const std::uint32_t individual = Le_Get32(data, kItemIndividual);
    if (individual >= limit) {
      Log(check, kBookCheckRef, "Illegal Book IND: %lu, Item: %lu, IND: %lu", position, p,
          individual);
      if (check->repair != 0) {
        Book_SetItemRef(file, book, slot, 0, Le_Get32(data, kItemCompanion));
      }
    }
    const std::uint32_t text = set != 0 ? Style_GetValue(file, set, 0, 0, kStyleKeyItemText) : 0;
    if (text != 0) {
      if (text < Block_GetCount(file) && Attch_IsAttch(file, text)) {
        const CheckNamer namer = context->record_namer;
        const std::uint32_t record = context->current_record;
        if (Check_Hooks().Attch_CheckRing != nullptr) Check_Hooks().Attch_CheckRing(context, text);
        context->record_namer = namer;
        context->current_record = record;
      } else {
        Log(check, kBookCheckItem, "Corrupt text in Book: %lu, Item: %lu, type: %lu", position, p,
            type);
        if (check->repair != 0) Style_SetValue(file, set, 0, 0, kStyleKeyItemText, 0, 0);
      }
    }
  }
}

void CheckBook(StyleCheck* check, std::uint32_t position, std::uint32_t book) {
  FamilyFile* file = check->file;
  CheckSetQuietly(check, Book_GetSettings(file, book));
  if (position != 0 && Book_GetStartPage(file, book) == 0) {
    Log(check, kBookCheckStartPage, "Book %lu with llegal starting page: %lu", position, 0);
    if (check->repair != 0) Book_SetStartPage(file, book, 1);
  }
  for (std::uint32_t at : {kBookTitle, kBookAuthor}) {
    const std::uint32_t chain = Le_Get32(Block_Get(file, book, 0), at);
    if (chain == 0) continue;
    const std::uint32_t errors = check->checker->errors;
    if (!Chain_Check(check->checker, chain, 0, kBookCheckChainBase, nullptr, 2)) {
      check->errors += check->checker->errors - errors;
      Log(check, kBookCheckLine, "Book Line %lu corrupt", position);
      if (check->repair != 0) Le_Put32(Block_Get(file, book, 1), at, 0);
    }
  }
  const std::uint32_t outline = Book_GetOutline(file, book);
  if (!ChainList_IsSound(file, outline)) {
    Log(check, kBookCheckOutline, "Corrupt outline in Book: %lu", position);
    if (check->repair == 0) return;
    const std::uint32_t fresh = Salvage(file, outline, kItemDataSize);
    Le_Put32(Block_Get(file, book, 1), kBookOutline, fresh);
  }
  CheckItems(check, position, book);
}

}  // namespace

std::uint32_t Book_CheckIntegrity(StyleCheck* check) {
  FamilyFile* file = check->file;
  CheckContext* context = check->checker;
  const CheckNamer namer = context->record_namer;
  const std::uint32_t record = context->current_record;
  context->record_namer = nullptr;
  context->current_record = 0;
  std::uint32_t list = 0;
  const std::uint32_t root = Le_Get32(DB_Image(file), kGdStoreRoot.offset);
  if (root != 0 && root < Block_GetCount(file) && !Block_IsFree(file, root)) {
    list = Le_Get32(Block_Get(file, root, 0), kBooksRootList);
  }
  std::uint32_t count = 0;
  if (list != 0 && !ChainList_IsSound(file, list)) {
    Log(check, kBookCheckList, "Book list corrupt");
    if (check->repair != 0) {
      list = Salvage(file, list, 0);
      Le_Put32(Block_Get(file, root, 1), kBooksRootList, list);
    } else {
      list = 0;
      count = 1;
    }
  }
  if (list != 0) {
    ChainListImage books = ChainList_Load(file, list);
    context->record_namer = BookNamer;
    std::vector<std::uint16_t> dropped;
    for (std::uint32_t i = 0; i < books.Count(); ++i) {
      const std::uint16_t slot = books.order[i];
      const std::uint32_t book = books.Value(slot);
      context->current_record = i;
      if (!IsBookBlock(file, book)) {
        Log(check, kBookCheckNotBook, "Book %lu record is not a book (block %lu)", i, book);
        dropped.push_back(slot);
        continue;
      }
      ++count;
      CheckBook(check, i, book);
    }
    if (check->repair != 0) {
      for (std::uint16_t slot : dropped) ChainList_Remove(file, list, slot);
    }
    context->record_namer = nullptr;
    context->current_record = 0;
  }
  if (count == 0) Log(check, kBookCheckNoBooks, "Books not initialized, no Saved View Book");
  context->record_namer = namer;
  context->current_record = record;
  return count;
}

bool Book_CheckBoxPositions(FamilyFile* file, int repair, int force) {
  bool any = false;
  std::unordered_set<std::uint32_t> seen_boxes, seen_pictures;
  for (std::uint32_t book : Book_AllSound(file)) {
    const ChainListImage items = ChainList_Load(file, Book_GetOutline(file, book));
    for (auto it = items.order.rbegin(); it != items.order.rend(); ++it) {
      const std::uint16_t type = items.Word(*it);
      const StyleSet set = items.Value(*it);
      const int kind = BookItem_ViewKind(type);
      if ((kind != kViewKindAncestorTree && kind != kViewKindDescendantTree &&
           kind != kViewKindStandardPedigree) ||
          set == 0)
        continue;
      const std::uint32_t boxes = Style_GetValue(file, set, 0, 0, kStyleKeyStoredPositions);
      const std::uint32_t pictures = Style_GetValue(file, set, 0, 0, kStyleKeyPlacedItems);
      if (boxes != 0 || pictures != 0) any = true;
      if (repair == 0 && force == 0) continue;
      std::uint16_t box_kind = 2;
      if (kind == kViewKindDescendantTree)
        box_kind = Style_GetValue(file, set, 0, 0, kStyleKeyDescArrangement) == 2 ? 1 : 0;
      if (boxes != 0) {
        const bool shared = !seen_boxes.insert(boxes).second;
        // A list another item holds too stays that item's: only this reference goes.
        if (shared) {
          Style_SetValue(file, set, 0, 0, kStyleKeyStoredPositions, 0, 0);
        } else if (force != 0 || !BoxPos_Validate(file, boxes, box_kind)) {
          ClearBlob(file, set, kStyleKeyStoredPositions);
        }
      }
      if (pictures != 0) {
        const bool shared = !seen_pictures.insert(pictures).second;
        if (shared) {
          Style_SetValue(file, set, 0, 0, kStyleKeyPlacedItems, 0, 0);
        } else if (force != 0 || !BoxPos_Validate(file, pictures, kListKindPictures)) {
          ClearBlob(file, set, kStyleKeyPlacedItems);
        }
      }
    }
  }
  return any;
}

bool Book_FindItemSet(FamilyFile* file, std::uint32_t set, std::uint32_t* book,
                      std::uint32_t* position) {
  if (set == 0) return false;
  for (std::uint32_t b : Book_All(file)) {
    const ChainListImage items = ChainList_Load(file, Book_GetOutline(file, b));
    for (std::uint32_t p = 0; p < items.Count(); ++p) {
      if (items.Value(items.order[p]) != set) continue;
      *book = b;
      *position = p;
      return true;
    }
  }
  return false;
}

void Book_SetItemSet(FamilyFile* file, std::uint32_t book, std::uint32_t position,
                     std::uint32_t set) {
  const std::uint16_t slot = Book_GetItemPos(file, book, position);
  if (slot != kNoSlot) Book_SetItemField(file, book, slot, set);
}
