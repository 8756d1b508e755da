/*
 * Turns a binary dialog resource into a DialogTemplate record and turns such a record back into
 * bytes. The parser decides between the plain and the extended form from the first two words, then
 * reads the header, the optional font fields and the items in stored order through one ByteReader.
 * The writer follows the same sequence with a ByteWriter, so a change to the order or width of a
 * field on one side has to be made on the other too. Texts are UTF-16 in the bytes and ANSI in the
 * record.
 */
#include "platform/win/dialog_template.h"

#include "platform/win/byte_reader.h"
#include "platform/win/code_page.h"

namespace {

constexpr DWORD kSetFont = 0x0040;  // DS_SETFONT
constexpr WORD kExtendedSignature = 0xFFFF;

// The first word decides the kind. For a text that word is already its first character, so it is
// put back in front of what text16 reads next.
TemplateName read_name(ByteReader& r) {
  const WORD first = r.u16();
  if (first == 0x0000) return TemplateName::none();
  if (first == 0xFFFF) return TemplateName::of(r.u16());
  std::u16string text(1, static_cast<char16_t>(first));
  text += r.text16();
  return TemplateName::of(wide_to_ansi(text));
}

std::string read_text(ByteReader& r) { return wide_to_ansi(r.text16()); }

void write_name(ByteWriter& w, const TemplateName& n) {
  switch (n.kind) {
    case TemplateName::kNone:
      w.u16(0);
      break;
    case TemplateName::kOrdinal:
      w.u16(0xFFFF);
      w.u16(n.ordinal);
      break;
    case TemplateName::kText:
      w.text16(ansi_to_wide(n.text));
      break;
  }
}

// Returns false when the bytes run out; the item may then be partly filled. The two forms store
// the style words in opposite order and differ in the width of the id.
bool read_item(ByteReader& r, bool extended, DialogItemTemplate* item) {
  r.align(4);
  if (extended) {
    item->help_id = r.u32();
    item->ex_style = r.u32();
    item->style = r.u32();
  } else {
    item->style = r.u32();
    item->ex_style = r.u32();
  }
  item->x = r.i16();
  item->y = r.i16();
  item->cx = r.i16();
  item->cy = r.i16();
  item->id = extended ? r.u32() : r.u16();
  item->class_name = read_name(r);
  item->title = read_name(r);
  const WORD data_size = r.u16();
  // The plain form counts the size word itself in the size when there is data.
  std::size_t n = data_size;
  // A plain item with 6 data bytes stores 8, which becomes 6 here; a stored 0 means no data and
  // stays 0.
  if (!extended && n >= 2) n -= 2;
  // Has to come before the assign, which forms a pointer n bytes further on.
  if (n > r.remaining()) return false;
  item->creation_data.assign(r.here(), r.here() + n);
  r.skip(n);
  return r.ok();
}

}  // namespace

// For a text the pointer refers to this object's own string, so it holds until the object is
// changed or destroyed.
LPCSTR TemplateName::as_name() const {
  switch (kind) {
    case kOrdinal:
      return MAKEINTRESOURCE(ordinal);
    case kText:
      return text.c_str();
    default:
      return nullptr;
  }
}

LPCSTR predefined_control_class(WORD ordinal) {
  switch (ordinal) {
    case 0x80:
      return "button";
    case 0x81:
      return "edit";
    case 0x82:
      return "static";
    case 0x83:
      return "listbox";
    case 0x84:
      return "scrollbar";
    case 0x85:
      return "combobox";
    default:
      return nullptr;
  }
}

bool parse_dialog_template(const void* bytes, std::size_t size, DialogTemplate* out) {
  if (bytes == nullptr || out == nullptr) return false;
  ByteReader r(bytes, size);
  // Filled locally and moved to *out at the end, so a failed parse leaves the caller's record as
  // it was.
  DialogTemplate t;
  const WORD version = r.u16();
  const WORD signature = r.u16();
  // Both words must match. In the plain form the same four bytes are the style, which is why the
  // other branch starts again from the first byte.
  t.extended = version == 1 && signature == kExtendedSignature;
  if (t.extended) {
    t.help_id = r.u32();
    t.ex_style = r.u32();
    t.style = r.u32();
  } else {
    r = ByteReader(bytes, size);
    t.style = r.u32();
    t.ex_style = r.u32();
  }
  const WORD count = r.u16();
  t.x = r.i16();
  t.y = r.i16();
  t.cx = r.i16();
  t.cy = r.i16();
  t.menu = read_name(r);
  t.class_name = read_name(r);
  t.title = read_text(r);
  // The font fields are present just when the style has this bit, so the style must be read before
  // this point.
  if (t.style & kSetFont) {
    t.point_size = r.u16();
    if (t.extended) {
      t.weight = r.u16();
      t.italic = r.u8();
      t.charset = r.u8();
    }
    t.face = read_text(r);
  }
  // The header reads are checked together here, before the item count is used to size anything.
  if (!r.ok()) return false;
  // Each item takes at least 18 bytes: a count the bytes cannot hold is a damaged template.
  if (static_cast<std::size_t>(count) * 18 > r.remaining()) return false;
  t.items.resize(count);
  for (DialogItemTemplate& item : t.items) {
    if (!read_item(r, t.extended, &item)) return false;
  }
  *out = std::move(t);
  return true;
}

std::vector<BYTE> write_dialog_template(const DialogTemplate& t) {
  ByteWriter w;
  if (t.extended) {
    w.u16(1);
    w.u16(kExtendedSignature);
    w.u32(t.help_id);
    w.u32(t.ex_style);
    w.u32(t.style);
  } else {
    w.u32(t.style);
    w.u32(t.ex_style);
  }
  w.u16(static_cast<WORD>(t.items.size()));
  w.i16(t.x);
  w.i16(t.y);
  w.i16(t.cx);
  w.i16(t.cy);
  write_name(w, t.menu);
  write_name(w, t.class_name);
  w.text16(ansi_to_wide(t.title));
  if (t.style & kSetFont) {
    w.u16(t.point_size);
    if (t.extended) {
      w.u16(t.weight);
      w.u8(t.italic);
      w.u8(t.charset);
    }
    w.text16(ansi_to_wide(t.face));
  }
  for (const DialogItemTemplate& item : t.items) {
    w.align(4);
    if (t.extended) {
      w.u32(item.help_id);
      w.u32(item.ex_style);
      w.u32(item.style);
    } else {
      w.u32(item.style);
      w.u32(item.ex_style);
    }
    w.i16(item.x);
    w.i16(item.y);
    w.i16(item.cx);
    w.i16(item.cy);
    if (t.extended) {
      w.u32(item.id);
    } else {
      // The plain form has a 16-bit id field, so the low word is what gets stored.
      w.u16(static_cast<WORD>(item.id));
    }
    write_name(w, item.class_name);
    write_name(w, item.title);
    if (item.creation_data.empty()) {
      w.u16(0);
    } else {
      // Mirrors read_item: the plain form adds the two bytes of the size word, so 6 data bytes are
      // stored as 8, while the extended form stores 6.
      const std::size_t n = item.creation_data.size() + (t.extended ? 0 : 2);
      w.u16(static_cast<WORD>(n));
      w.bytes(item.creation_data);
    }
  }
  return std::move(w.data());
}
