// The RTF the base writes: header and font table, styles by text kind, phrases, the title, data
// texts with their markers and escapes, the index and name-part words.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/reports/narrative/gen_report.h"
#include "app/reports/narrative/rtf_escape.h"
#include "app/sources/footnote.h"
#include "app/views/boxes/text_block.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/font_table.h"
#include "app/views/print/print_settings.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

// Phrases of the string library, kept as loaded: String_Load's buffer is shared.
const std::string& phrase(unsigned id) {
  static std::unordered_map<unsigned, std::string> cache;
  auto [it, added] = cache.try_emplace(id);
  if (added) it->second = String_Load(id);
  return it->second;
}

template <typename... Args>
std::string phrase_of(unsigned id, const Args&... args) {
  return osprintf_string(phrase(id).c_str(), args...);
}

std::uint32_t put(GenRpt* r, char* out, std::string_view text) {
  GenRpt_Reserve(r, std::uint32_t(text.size()));
  std::memcpy(out, text.data(), text.size());
  return std::uint32_t(text.size());
}

// A font description that is always there: for a report without a view and for an item whose
// font number names a free entry.
LOGFONT default_font() {
  LOGFONT f{};
  f.lfHeight = -400;  // 12 points in 1/2400 inch
  f.lfWeight = 400;
  f.lfPitchAndFamily = 0x12;  // roman, variable pitch
  std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", "Times New Roman");
  return f;
}

int font_number(GenRpt* r, std::uint32_t item) {
  return r->view != nullptr ? View_GetItem(r->view, item)->Font : 0;
}

LOGFONT font_entry(int number) {
  LOGFONT f{};
  if (number == 0 || Font_GetEntry(number, &f) == 0) f = default_font();
  return f;
}

// Half-points of a font height in 1/2400 inch.
std::uint16_t half_points(const LOGFONT& f) {
  const std::int64_t h = f.lfHeight < 0 ? -std::int64_t(f.lfHeight) : f.lfHeight;
  return std::uint16_t(std::min<std::int64_t>(h * 144 / 2400, 0xFFFF));
}

struct KindStyle {
  std::uint32_t item;
  std::uint32_t spacing;
};

KindStyle para_kind(int kind) {
  switch (kind) {
    case 0:
      return {2047, 0};
    case 2:
      return {2043, 1};
    case 3:
      return {2043, 2};
    case 4:
    case 11:
      return {2044, 0};
    case 6:
      return {2042, 1};
    case 8:
      return {2042, 0};
    case 9:
      return {2041, 0};
    case 10:
      return {2046, 0};
    default:
      return {2043, 0};
  }
}

std::uint32_t char_item(int kind) {
  switch (kind) {
    case 0:
      return 2047;
    case 4:
    case 11:
      return 2044;
    case 6:
    case 8:
      return 2042;
    case 9:
      return 2041;
    case 10:
      return 2046;
    default:
      return 2043;
  }
}

bool bold(const LOGFONT& f) { return f.lfWeight >= 700; }

// The font piece of a style; the font size becomes the current one.
std::string font_piece(GenRpt* r, std::uint32_t item) {
  const int number = font_number(r, item);
  const LOGFONT f = font_entry(number);
  r->fontSize = half_points(f);
  return phrase_of(16318, number, int(r->fontSize));
}

// What the italic markers of data texts become: a group with italics, and its end.
RtfMarkers markers() {
  static const std::string on = phrase(16362) + phrase(16360) + " ";
  static const std::string off = phrase(16363);
  return {on, off};
}

std::string escaped(std::string_view text) {
  std::string out;
  RtfEscape_Append(&out, text, markers());
  return out;
}

}  // namespace

const std::string& GenRpt_Phrase(unsigned id) { return phrase(id); }

std::string GenRpt_PhraseOf(unsigned id, std::int64_t a, std::int64_t b) {
  return phrase_of(id, a, b);
}

std::string GenRpt_PhraseOfText(unsigned id, std::string_view text) {
  return phrase_of(id, std::string(text));
}

std::string GenRpt_Escaped(std::string_view text) { return escaped(text); }

LOGFONT GenRpt_ItemFont(GenRpt* r, std::uint32_t item, int* number) {
  *number = font_number(r, item);
  return font_entry(*number);
}

std::uint16_t GenRpt_HalfPoints(const LOGFONT& f) { return half_points(f); }

std::uint32_t GenRpt_PutString(GenRpt* r, char* out, std::string_view rtf) {
  return put(r, out, rtf);
}

std::uint32_t GenRpt_PutPhrase(GenRpt* r, char* out, unsigned id) {
  return put(r, out, phrase(id));
}

std::uint32_t GenRpt_PutNewline(GenRpt* r, char* out) { return put(r, out, "\r\n"); }

std::uint32_t GenRpt_PutPhraseLine(GenRpt* r, char* out) {
  return put(r, out, phrase(16322) + "\r\n");
}

std::uint32_t GenRpt_PutTabStop(GenRpt* r, char* out, std::int32_t position) {
  return put(r, out, phrase_of(16366, position));
}

std::uint32_t GenRpt_PutRightTab(GenRpt* r, char* out) {
  const std::int32_t width = r->view != nullptr ? Print_PageWidthTwips(r->view) : 9360 + 360;
  return put(r, out, phrase_of(4804, width - 360));
}

std::uint32_t GenRpt_FormatPhrase16359(GenRpt* r, char* out, std::string_view text) {
  // The text is a data text: escaped before it goes into the frame.
  return put(r, out, phrase_of(16359, escaped(text)));
}

std::uint32_t GenRpt_PutFontEntry(GenRpt* r, char* out, int number) {
  const LOGFONT f = font_entry(number);
  std::string entry = phrase_of(16307, number);
  switch (f.lfPitchAndFamily & 0xF0) {
    case 16:
      entry += phrase(16310);
      break;
    case 32:
      entry += phrase(16312);
      break;
    case 48:
      entry += phrase(16309);
      break;
    case 64:
      entry += phrase(16311);
      break;
    case 80:
      entry += phrase(16308);
      break;
    default:
      entry += phrase(16313);
      break;
  }
  const int charset = f.lfCharSet == 2 || f.lfCharSet == 255 ? f.lfCharSet : 0;
  entry += phrase_of(16314, charset);
  entry += phrase_of(16315, int(f.lfPitchAndFamily & 0x0F));
  // A face name is stored data: escaped, and without the semicolon that ends an entry.
  std::string face(f.lfFaceName, strnlen(f.lfFaceName, sizeof f.lfFaceName));
  face.erase(std::remove(face.begin(), face.end(), ';'), face.end());
  entry += phrase_of(16316, escaped(face));
  return put(r, out, entry);
}

std::uint32_t GenRpt_PutFontTable(GenRpt* r, char* out) {
  std::uint32_t n = put(r, out, phrase(16317));
  for (std::uint32_t item = 2031; item <= 2047; ++item) {
    n += GenRpt_PutFontEntry(r, out + n, font_number(r, item));
  }
  n += put(r, out + n, "}");
  return n;
}

std::uint32_t GenRpt_PutHeader(GenRpt* r, char* out) {
  std::uint32_t n = put(r, out, phrase_of(16306, font_number(r, 2047)));
  n += GenRpt_PutFontTable(r, out + n);
  n += put(r, out + n, phrase_of(16319, 360) + "\r\n");
  return n;
}

std::uint32_t GenRpt_PutTrailer(GenRpt* r, char* out, bool truncated) {
  if (!truncated) {
    std::uint32_t n = r->WriteClosing(out);
    n += put(r, out + n, "}");
    return n;
  }
  // The notice and the brace go into the margin every reservation kept free, so they always
  // fit; the notice is bounded to keep it so.
  std::string notice(String_Load(kStrReportCutNotice));
  notice.resize(std::min<std::size_t>(notice.size(), 400));
  std::string text = phrase(16322) + phrase(16362) + phrase(16360) + " ";
  text += escaped(notice);
  text += phrase(16363) + "}";
  if (text.size() + 1 > r->spaceLeft || text.size() > kGenRptMargin) text = "}";
  std::memcpy(out, text.data(), text.size());
  r->spaceLeft -= std::uint32_t(text.size());
  return std::uint32_t(text.size());
}

namespace {

// ParaStyle and OpenParaStyle: the second opens its group first and leaves the italic and bold
// words in it; the first opens a group of its own only for them.
std::uint32_t para_style(GenRpt* r, int kind, char* out, bool open_first) {
  std::string text;
  if (open_first) text += phrase(16362);
  text += phrase(16357);
  const KindStyle style = para_kind(kind);
  const LOGFONT f = font_entry(font_number(r, style.item));
  text += font_piece(r, style.item);
  const std::uint32_t h = std::uint32_t(f.lfHeight < 0 ? -std::int64_t(f.lfHeight) : f.lfHeight);
  std::string right_tab;
  if (kind == 0) {
    text += phrase(16355);
  } else if (kind == 4 || kind == 5 || kind == 6) {
    const std::int32_t width = r->view != nullptr ? Print_PageWidthTwips(r->view) : 9360 + 360;
    text += phrase_of(4804, width - 360);
  } else if (kind != 7) {
    const std::uint32_t g = style.spacing;
    if (g <= 1) {
      text += phrase_of(16320, h * 360 * g / 300);
    } else {
      text += phrase_of(16321, h * 360 / 300, h * 360 * (g + 1) / 300);
    }
  }
  if (kind != 5 && kind != 6) text += phrase_of(16366, 360);
  const bool italic = f.lfItalic != 0;
  bool opened = open_first;
  if (!open_first && (italic || bold(f))) {
    text += phrase(16362);
    opened = true;
  }
  if (italic) text += phrase(16360);
  if (bold(f)) text += phrase(16361);
  text += " ";
  const std::uint32_t n = put(r, out, text);
  if (opened) ++r->openGroups;
  return n;
}

}  // namespace

std::uint32_t GenRpt_ParaStyleBase(GenRpt* r, int kind, char* out) {
  return para_style(r, kind, out, false);
}

std::uint32_t GenRpt_OpenParaStyleBase(GenRpt* r, int kind, char* out) {
  return para_style(r, kind, out, true);
}

std::uint32_t GenRpt_OpenCharStyleBase(GenRpt* r, int kind, char* out) {
  const std::uint32_t item = char_item(kind);
  const LOGFONT f = font_entry(font_number(r, item));
  std::string text = phrase(16362) + font_piece(r, item);
  if (f.lfItalic != 0) text += phrase(16360);
  if (bold(f)) text += phrase(16361);
  text += " ";
  const std::uint32_t n = put(r, out, text);
  ++r->openGroups;
  return n;
}

std::uint32_t GenRpt_CloseGroupBase(GenRpt* r, char* out) {
  if (r->openGroups == 0) return 0;
  const std::uint32_t n = put(r, out, phrase(16363));
  --r->openGroups;
  return n;
}

void GenRpt_PutTitle(GenRpt* r, char* out, std::uint32_t* position) {
  char* at = out + *position;
  std::uint32_t n = GenRpt_PutPhrase(r, at, 16322);
  n += r->ParaStyle(kTextTitle, at + n);
  if (r->view != nullptr) {
    const char* title = ChartBox_CountText(r->view);
    if (title != nullptr) n += GenRpt_PutText(r, at + n, title);
  }
  n += r->CloseGroup(at + n);
  n += GenRpt_PutNewline(r, at + n);
  *position += n;
}

std::uint32_t GenRpt_TextSize(std::string_view text) { return std::uint32_t(escaped(text).size()); }

// The whole translated text first, so that its full length is reserved before a byte of it is
// written.
std::uint32_t GenRpt_PutText(GenRpt* r, char* out, std::string_view text) {
  return put(r, out, escaped(text));
}

std::uint32_t GenRpt_PutWideText(GenRpt* r, char* out, std::u16string_view text) {
  std::string rtf;
  RtfEscape_AppendWide(&rtf, text, markers());
  return put(r, out, rtf);
}

std::size_t GenRpt_StripRtf(char* text) {
  char* to = text;
  for (const char* from = text; *from != 0; ++from) {
    if (*from != '\\' && *from != '{' && *from != '}') *to++ = *from;
  }
  *to = 0;
  return std::size_t(to - text);
}

std::uint32_t GenRpt_PutIndexEntry(GenRpt* r, char* out, std::uint32_t individual) {
  char words[64];
  std::snprintf(words, sizeof words, "\\gvxindhi%u\\gvxindlo%u", individual / 32768,
                individual % 32768);
  return put(r, out, phrase_of(16364, 6) + words + phrase(16363));
}

std::uint32_t GenRpt_PutName(GenRpt* r, char* out, const GenRptNameParts& name, bool single) {
  std::uint32_t n = single ? put(r, out, "\\gvxnamebegin ") : 0;
  const struct {
    std::string_view text;
    const char* word;
  } parts[] = {
      {name.first, "first"}, {name.middle, "middle"}, {name.last, "last"}, {name.suffix, "suffix"}};
  bool any = false;
  for (const auto& part : parts) {
    if (part.text.empty() || (!single && part.word != std::string_view("first") &&
                              part.word != std::string_view("last")))
      continue;
    // The blank after each end word ends the word; a second one shows between the parts.
    if (any) n += put(r, out + n, " ");
    n += put(r, out + n, std::string("\\gvxname") + part.word + " ");
    n += GenRpt_PutText(r, out + n, part.text);
    n += put(r, out + n, std::string("\\gvxname") + part.word + "end ");
    any = true;
  }
  if (single) n += put(r, out + n, "\\gvxnameend ");
  return n;
}

void GenRpt_SetCitationMarkers() {
  Citation_SetReportTexts(std::string(kItalicOn).c_str(), std::string(kItalicOff).c_str());
}

void GenRpt_RecordIndexEntry(GenRpt* r, std::uint32_t individual, std::uint32_t position) {
  if (r == nullptr || !r->recording) return;
  r->indexEntries.push_back({individual, position});
}
