#include "wrapper/tests/support/dialog_template.h"

#include <cstring>

#include "platform/le_bytes.h"
#include "platform/win/resources.h"

namespace {

// A little-endian reader that stops at the end of the data.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  std::uint32_t u16() { return take(2); }
  std::uint32_t u32() { return take(4); }
  void skip(std::size_t n) {
    if (n > size_ - at_) ok_ = false;
    at_ = ok_ ? at_ + n : size_;
  }
  void align4() { skip((4 - at_ % 4) % 4); }
  // A text of 16-bit characters ended by 0 (characters above 0x7F become '?').
  std::string text() {
    std::string out;
    for (std::uint32_t c = u16(); ok_ && c != 0; c = u16()) out += c < 0x80 ? char(c) : '?';
    return out;
  }
  // A text, nothing (0), or a number (0xFFFF then the number) written "#n".
  std::string text_or_number() {
    const std::uint32_t first = peek16();
    if (first == 0) return u16(), "";
    if (first == 0xFFFF) return u16(), "#" + std::to_string(u16());
    return text();
  }

 private:
  std::uint32_t peek16() const { return at_ + 2 <= size_ ? Le_Get16(data_, at_) : 0; }
  std::uint32_t take(std::size_t n) {
    if (n > size_ - at_) {
      ok_ = false;
      at_ = size_;
      return 0;
    }
    const std::uint32_t v = n == 4 ? Le_Get32(data_, at_) : Le_Get16(data_, at_);
    at_ += n;
    return v;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

constexpr std::uint32_t kSetFont = 0x40;

}  // namespace

bool DialogTemplateInfo::has_control(int id) const {
  for (const auto& c : controls) {
    if (c.id == id) return true;
  }
  return false;
}

DialogTemplateInfo read_dialog_template(HINSTANCE module, const char* name) {
  DialogTemplateInfo info;
  HRSRC found = FindResource(module, name, RT_DIALOG);
  if (found == nullptr) return info;
  const auto* data = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
  if (data == nullptr) return info;
  Reader in(data, SizeofResource(module, found));
  if (in.u16() != 1 || in.u16() != 0xFFFF) return info;  // not the extended form
  info.help_id = in.u32();
  in.u32();  // extended style
  info.style = in.u32();
  const std::uint32_t count = in.u16();
  in.skip(8);           // position and size
  in.text_or_number();  // menu
  info.class_name = in.text_or_number();
  info.title = in.text();
  if (info.style & kSetFont) {
    in.skip(6);  // point size, weight, italic, character set
    in.text();   // face
  }
  for (std::uint32_t i = 0; i < count && in.ok(); ++i) {
    in.align4();
    in.skip(12);  // help id, extended style, style
    in.skip(8);   // position and size
    DialogTemplateControl control;
    control.id = static_cast<int>(in.u32());
    control.class_name = in.text_or_number();
    control.text = in.text_or_number();
    in.skip(in.u16());  // creation data
    info.controls.push_back(control);
  }
  info.ok = in.ok();
  return info;
}
