/*
 * Inserts a picture file as a new attachment. The picture is decoded first; then, inside one error
 * frame, the attachment, its object, its dimensions and its ATTCHDATA record are written in turn.
 * An error in that frame is held until the decoded picture is unloaded and any new attachment
 * deleted, and is then raised again for the caller.
 */
#include "app/scrapbook/pic_insert.h"

#include <vector>

#include "app/scrapbook/attach_data.h"
#include "app/scrapbook/pic_image.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/wide_string.h"
#include "platform/le_bytes.h"
#include "wrapper/error.h"

std::uint32_t Pic_InsertFromFile(FamilyFile* file, const char* path, unsigned compression) {
  // Decoded first: a file that is no picture changes nothing in the family file.
  PicImage image;
  Pic_CreateImage(&image, path);
  // One bit a pixel gives type 4, any other depth type 3; the ATTCHDATA record below is set up
  // with the same value.
  const std::uint16_t type = image.bits == 1 ? 4 : 3;
  std::uint32_t attachment = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    attachment = Attch_New(file, 0);
    const FileId id = ObjStore_NextFileId(file, kFileIdForStorage);
    Attch_SetObj(file, attachment, ATTCH_OBJ, id);
    Attch_SetType(file, attachment, ATTCH_TYPE, type);
    Attch_SetObjType(file, attachment, ATTCH_OBJ_TYPE, 3);
    Pic_StoreObject(file, id, &image, nullptr, compression);
    Attch_SetLong(file, attachment, ATTCH_WIDTH, image.width);
    Attch_SetLong(file, attachment, ATTCH_HEIGHT, image.height);
    AttchData record;
    AttchData_Init(file, attachment, type, &record);
    Le_Put16(record.data(), kAdCompression,
             static_cast<std::uint16_t>(compression > 9 ? 9 : compression));
    // The source path, cut to the field's 259 characters and a terminator.
    char16_t wide[kAdNameBytes / 2] = {};
    WStr_FromNarrowN(path, wide, kAdNameBytes / 2 - 1);
    for (std::size_t i = 0; i < kAdNameBytes / 2 && wide[i] != 0; ++i)
      Le_Put16(record.data(), kAdFileName + 2 * i, wide[i]);
    Attch_WriteData(file, attachment, &record);
  });
  Pic_Unload(&image);
  if (code != 0) {
    // Still 0 when Attch_New itself raised the error, so there is nothing to delete.
    if (attachment != 0) Attch_Delete(file, attachment);
    ErrorLongJmp(code);
  }
  return attachment;
}
