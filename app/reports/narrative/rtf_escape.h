// Data texts written into RTF. Texts from the data layer may mark italics with 0x01 'i' 0x01
// (on) and 0x01 '-' 'i' 0x01 (off); they become the group texts the report gives, when they pair
// up within the text. Everything else is escaped so that nothing in a data text can open or
// close a group or write a control word: "\", "{" and "}" get a backslash, a tab and a line
// break (CR LF, CR or LF) their words, other control bytes, unpaired marker bytes and bytes above
// 127 hexadecimal escapes, and characters the code page lacks Unicode words.
#pragma once

#include <string>
#include <string_view>

struct RtfMarkers {
  std::string_view on;   // what an italic-on marker becomes
  std::string_view off;  // and the italic-off that closes it
};

void RtfEscape_Append(std::string* out, std::string_view text, const RtfMarkers& markers);
// A stored 16-bit text: each character the code page holds as in RtfEscape_Append, the rest as
// "\uN?".
void RtfEscape_AppendWide(std::string* out, std::u16string_view text, const RtfMarkers& markers);
// Whether RTF's groups never close below its first level and all close at its end (escaped
// characters skipped): what a translated text keeps, and what a whole document must show.
bool RtfEscape_Balanced(std::string_view rtf);
