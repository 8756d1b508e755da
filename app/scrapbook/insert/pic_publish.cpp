/*
 * Publishes one scrapbook picture, returning 0 at the first step that yields nothing. The
 * attachment comes from the caller or from the insert dialog, and its caption and description fill
 * two buffers that the title box may change. Nothing is written to disk until that box is
 * accepted. Then a fitted copy is stored under a temporary name and handed to the uploader, whose
 * answer decides the result.
 */
#include "app/scrapbook/insert/pic_publish.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/online/upload_request.h"
#include "app/records/fact_display.h"
#include "app/scrapbook/attach_ops.h"
#include "app/scrapbook/insert/scrap_pick.h"
#include "app/shell/help/picture_title.h"
#include "app/store/family_file.h"
#include "app/store/field_table.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/files.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"

namespace {

constexpr unsigned kStrNotAPicture = 243;
constexpr unsigned kStrUntitled = 3187;
constexpr unsigned kStrPictureExtension = 2393;
constexpr std::size_t kPathChars = 1024;

// The field's text cut to the room the title dialog gives it.
void copy_cut(FamilyFile* file, std::uint32_t attachment, unsigned code, char* out,
              std::size_t room) {
  const char* text = Rec_GetFieldText(file, attachment, code);
  // The size given to snprintf counts the terminator, so out must hold room + 1 bytes: a title
  // with room for 50 needs a buffer of 51, and longer text is cut at 50 bytes.
  std::snprintf(out, room + 1, "%s", text != nullptr ? text : "");
}

// An empty text counts as blank too, because the loop then never runs.
bool only_blanks(const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text != ' ' && *text != '\t') return false;
  }
  return true;
}

// A fresh temporary file with the picture extension: the platform's unique name, renamed.
std::string temp_picture_path() {
  char made[kPathChars] = {};
  if (File_GetTempFileName(0, "GVX", 0, made) == 0 || made[0] == '\0') return {};
  std::string path = made;
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot counts as the start of an extension only after the last slash, so /a.b/GVX1 keeps its
  // directory name while /a/GVX1.tmp loses .tmp.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  path += ".";
  path += String_Load(kStrPictureExtension);
  if (std::rename(made, path.c_str()) != 0) {
    // The rename failed, so the file still has its first name and has to be removed under that
    // one.
    std::remove(made);
    return {};
  }
  return path;
}

}  // namespace

int Picture_ChooseForRecord(HWND owner, HWND window, FamilyFile* file, std::uint32_t individual,
                            std::uint32_t attachment) {
  if (file == nullptr) return 0;
  if (attachment != 0 && !Attch_IsPicture(file, attachment)) {
    MsgBox_StringId(owner, kStrNotAPicture, MB_OK | MB_ICONEXCLAMATION);
    return 0;
  }
  if (attachment == 0) {
    int show_caption = 0;
    // The picker is asked for pictures without objects, so its answer needs no type check like the
    // one above.
    attachment = Picture_InsertDialog(file, owner, individual, window, 1, 0, &show_caption);
  }
  if (attachment == 0) return 0;
  char title[kPicPublishTitleChars + 1] = {};
  char description[kPicPublishDescriptionChars + 1] = {};
  copy_cut(file, attachment, ATTCH_CAPTION, title, kPicPublishTitleChars);
  copy_cut(file, attachment, ATTCH_DESCRIPTION, description, kPicPublishDescriptionChars);
  if (UpPic_Box(owner, title, description, 0) != 1) return 0;
  // Done after the box, so the user sees an empty title there and not the substitute.
  if (only_blanks(title)) std::snprintf(title, sizeof title, "%s", String_Load(kStrUntitled));
  const std::string path = temp_picture_path();
  if (path.empty()) return 0;
  int sent = 0;
  if (Attch_StoreFittedPicture(file, attachment, window, path.c_str(), kPicPublishMaxSide,
                               kPicPublishMaxSide) != 0 &&
      File_Exists(path.c_str())) {
    // The request holds a copy of the bytes, so the file goes as soon as the uploader started.
    sent = Upload_Send(file, owner, path.c_str(), kUploadKindPicture, title, description, false,
                       false, false) == kUploadDone
               ? 1
               : 0;
  }
  std::remove(path.c_str());
  return sent;
}
