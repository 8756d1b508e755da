// The folded form in which places are compared: case and accents folded, every character that
// is neither a letter nor a digit read as a blank, blank runs squeezed and the ends trimmed. The
// gazetteer's names (UTF-8) and the user's place texts (Windows-1252) meet in it.
#pragma once

#include <string>
#include <string_view>

struct NameKeyContext;

// The folded form of UTF-16 text.
std::u16string PlaceFold(std::u16string_view text);
// The folded form of UTF-8 text (the gazetteer's names).
std::u16string PlaceFoldUtf8(std::string_view text);
// The folded form of a place text in the program's code page. With a name-key context, its
// accent fold of the key version is applied to the 8-bit text first.
std::u16string PlaceFoldAnsi(std::string_view text, const NameKeyContext* context);
