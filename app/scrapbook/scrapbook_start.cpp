/*
 * Fills two tables of function pointers through which the store and the chart views reach the
 * scrapbook's pictures and objects. The small functions and lambdas here only adapt signatures:
 * they reorder arguments, narrow a 64-bit id to FileId, or turn a result into a bool. The store's
 * table is filled in place through a reference, but the picture table is a local handed over by
 * the last call, so a new picture entry must be assigned before that call.
 */
#include "app/scrapbook/scrapbook_start.h"

#include <algorithm>

#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/attach_draw.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/clip_board.h"
#include "app/scrapbook/menus_object.h"
#include "app/scrapbook/obj_site.h"
#include "app/scrapbook/obj_storage.h"
#include "app/scrapbook/pic_image.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/module_hooks.h"
#include "app/views/boxes/box_text.h"

namespace {

bool ReadData(FamilyFile* file, std::uint32_t attachment, unsigned char* data) {
  // Both refusals come before the buffer is touched, so on false the caller's bytes are as they
  // were.
  if (!AttchType_HasData(Attch_GetType(file, attachment, ATTCH_TYPE)) ||
      Attch_GetObj(file, attachment, ATTCH_OBJ) == 0)
    return false;
  AttchData record{};
  Attch_ReadData(file, attachment, &record);
  std::copy(record.begin(), record.end(), data);
  return true;
}

void WriteData(FamilyFile* file, std::uint32_t attachment, const unsigned char* data) {
  AttchData record;
  // The caller must supply kAttchDataBytes readable bytes; no length is passed to check.
  std::copy(data, data + kAttchDataBytes, record.begin());
  Attch_WriteData(file, attachment, &record);
}

bool PictureExtent(FamilyFile* file, std::uint32_t attachment, SIZE* size) {
  const std::uint16_t type = Attch_GetType(file, attachment, ATTCH_TYPE);
  // Type 1 is measured too, although ReadData would refuse it unless AttchType_HasData accepts it.
  // On false, *size is not written.
  if ((type != 1 && !AttchType_HasData(type)) || Attch_GetObj(file, attachment, ATTCH_OBJ) == 0)
    return false;
  std::int32_t w, h;
  Attch_GetExtent(file, attachment, &w, &h, true);
  *size = {w, h};
  return true;
}

}  // namespace

void Scrapbook_Start() {
  AttchData_InitModule();
  StoreModuleHooks& hooks = Store_Hooks();
  hooks.Obj_CloseFile = Obj_CloseFile;
  hooks.Obj_NotifyRecordChange = [](FamilyFile* file, std::uint64_t id) {
    Obj_NotifyRecordChange(file, static_cast<FileId>(id));
  };
  hooks.Obj_ForwardSite = Obj_ForwardSite;
  hooks.Attch_ReadData = ReadData;
  hooks.Attch_WriteData = WriteData;
  // The charts' box pictures and page backgrounds.
  BoxPictureHooks pictures;
  pictures.get_extent = PictureExtent;
  pictures.draw = [](DrawCtx* ctx, FamilyFile* file, std::uint32_t attachment, const RECT* rect,
                     std::uint16_t flags) { Attch_Draw(file, attachment, ctx, rect, flags); };
  pictures.open = [](FamilyFile* file, std::uint32_t attachment, HWND window, int verb) {
    // The views learn only whether the verb gave a nonzero result, not which one.
    return Attch_DoVerb(file, attachment, nullptr, window, nullptr, verb, 0, 0) != 0;
  };
  // The selected object's menus, copy and verbs, and pastes into a scrapbook.
  pictures.verb_of_command = Attch_VerbOfCommand;
  pictures.copy = Ole_PutObjectOnClipboard;
  pictures.build_menu = Ole_BuildObjectMenu;
  pictures.track_menu = Ole_TrackObjectMenu;
  pictures.paste_items = Ole_UpdatePasteItems;
  pictures.paste = [](FamilyFile* file, std::uint32_t individual, bool special, HWND window) {
    Clip_PasteIntoScrapbook(file, individual, special, window);
  };
  BoxText_SetPictureHooks(pictures);
}
