// Applying a tree template's records to a view's property set.
#include <bit>
#include <cstring>
#include <filesystem>

#include "app/names/prefs.h"
#include "app/names/style_access.h"
#include "app/records/fact_types.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/trees/settings/background_picture.h"
#include "app/trees/settings/template_file.h"
#include "platform/win/gdi_types.h"

namespace {

constexpr std::uint32_t kFontBits = 0x2800;
constexpr std::uint32_t kTextBits = 0x3A000;
constexpr std::uint32_t kSecondKeyBits = 0x3D000;
constexpr std::uint32_t kPicturesShown = 8;

// What the clearing takes out of the set before a template's records go in: its pictures,
// texts, fonts and numbered entries.
int cleared(std::uint32_t, std::uint32_t, std::uint32_t key_word, void*) {
  // The end mark is masked off first, so an entry that carries it is judged by the same key as one
  // without it.
  const StyleKey key = key_word & ~kStyleEndMark;
  const StyleKey key0 = key & ~kStyleSubIndexMask;
  // A non-zero sub-index alone is enough to remove an entry; the tests below see just keys whose
  // sub-index is zero.
  if ((key & kStyleSubIndexMask) != 0) return 1;
  if (Style_IsBlobKey(key)) return 1;
  return key0 == kStyleKeyBgPicture || key0 == kStyleKeyPictureB ? 1 : 0;
}

void clear_set(FamilyFile* file, StyleSet props) {
  // The pictures first, while the entries still name them.
  Style_FreePictures(file, props);
  Style_RemoveIf(file, props, cleared, nullptr);
}

// Answers 0 when the file is missing or no insert service is installed. Both callers then return
// before writing a key, and the template's other records still go in.
std::uint32_t insert_picture(FamilyFile* file, const std::string& folder, const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  std::error_code error;
  // The error_code form reports a missing file or folder as false instead of throwing halfway
  // through the apply.
  if (!std::filesystem::is_regular_file(path, error)) return 0;
  PictureServices& services = Picture_Services();
  if (services.InsertFromFile == nullptr) return 0;
  return services.InsertFromFile(file, path.c_str(), nullptr, Prefs_GetPictureCompression(file));
}

void set(FamilyFile* file, StyleSet props, StyleKey key, std::uint32_t value) {
  Style_SetValue(file, props, 0, 0, key, value, 0);
}

// The type decides what first, second and real mean, so the same field is a weight in one record
// and a key in another. A type without a case of its own stores its second number under its key.
void apply_record(FamilyFile* file, StyleSet props, const TemplateRecord& r,
                  const std::string& folder) {
  switch (r.type) {
    case kTemplateFont: {
      LOGFONT font{};
      // The cast brings back negative heights: a second number of 0xFFFFFFF4 becomes -12.
      font.lfHeight = static_cast<LONG>(r.second);
      font.lfWeight = static_cast<LONG>(r.first);
      font.lfCharSet = 1;
      // The real holds a small whole number for the style: 1 is italic, 2 underline, 3 both, and
      // other values give neither. Such numbers are exact in a float, so comparing with == works.
      font.lfItalic = r.real == 1.0f || r.real == 3.0f ? 1 : 0;
      font.lfUnderline = r.real == 2.0f || r.real == 3.0f ? 1 : 0;
      // The struct starts zeroed and the copy stops one byte early, so a face name too long for
      // the field is cut and still ends in a NUL.
      std::strncpy(font.lfFaceName, r.text.c_str(), sizeof font.lfFaceName - 1);
      Style_SetFont(file, props, 0, 0, r.key | kFontBits, &font);
      return;
    }
    case kTemplateReal:
      // The float's bits are stored as they are, not rounded to an integer: 1.0 goes in as
      // 0x3F800000.
      Style_StoreValue(file, props, 0, 0, r.key, std::bit_cast<std::uint32_t>(r.real), 0);
      return;
    case kTemplateBackground: {
      const std::uint32_t picture = insert_picture(file, folder, r.text);
      // Without a picture none of the background keys below are written, so the set does not claim
      // a background it lacks.
      if (picture == 0) return;
      Attch_SetFlag(file, picture, ATTCH_IS_PICCAPT, 1);
      set(file, props, kStyleKeyBgPicture, picture);
      set(file, props, kStyleKeyBgShow, 1);
      set(file, props, kStyleKeyBgTiled, r.first);
      set(file, props, kStyleKeyBgResize, r.real == 1.0f ? 1 : 0);
      set(file, props, kStyleKeyBgFade, r.second & 0xFFFF);
      set(file, props, kStyleKeyPicturesShown, kPicturesShown);
      return;
    }
    case kTemplatePicture: {
      const std::uint32_t picture = insert_picture(file, folder, r.text);
      if (picture == 0) return;
      Attch_SetFlag(file, picture, ATTCH_IS_PICCAPT, 1);
      Attch_SetFlag(file, picture, ATTCH_CLIPBOARD_OWNER, 1);
      set(file, props, r.key, picture);
      // The first number is a second key here, and a second number of 0 means that there is
      // nothing to store under it.
      if (r.second != 0) set(file, props, r.first | kSecondKeyBits, r.second);
      set(file, props, kStyleKeyPicturesShown, kPicturesShown);
      return;
    }
    case kTemplateFactLabel: {
      // The template names the fact by its label, and the code is looked up in the family file it
      // is applied to.
      const FIELDCODE code = Fact_FindCustomInd(file, r.text.c_str(), 3);
      if (code != kNoSuchFact) {
        set(file, props, r.key, code);
      } else {
        Style_SetString(file, props, 0, 0, r.key | kTextBits, "");
      }
      return;
    }
    case kTemplateNumberAndText:
      set(file, props, r.key, r.second);
      // The text goes under the key with the text bits added, beside the number under the plain
      // key.
      Style_SetString(file, props, 0, 0, r.key | kTextBits, r.text.c_str());
      return;
    default:
      set(file, props, r.key, r.second);
      return;
  }
}

}  // namespace

void Template_Apply(FamilyFile* file, StyleSet props, std::uint32_t view_mask,
                    const TemplateFile& tmpl, const std::string& folder) {
  // Clearing has to come before the loop; after it, the fonts, texts and pictures just applied
  // would be removed again.
  clear_set(file, props);
  for (const TemplateRecord& record : tmpl.records) {
    // A record of mask 9 (1 + 8) applies to a view mask of 1 or 8 but not 2. A record of mask 0
    // applies to no view.
    if ((record.mask & view_mask) == 0) continue;
    apply_record(file, props, record, folder);
  }
}
