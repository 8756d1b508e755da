// Independent converters the GEDCOM tests hold the program's tables against: glibc's iconv for
// the code pages and yaz-iconv (Debian package yaz) for MARC-8, the library form of ANSEL. Also
// the shared sample files.
#pragma once

#include <string>
#include <vector>

// The path of a sample of the shared test data ("gedcom/TGC55C.ged").
std::string TestdataPath(const std::string& relative);
std::string ReadBytes(const std::string& path);

// A character of `charset` (glibc's name) as Unicode; -1 when iconv has none for the byte.
long IconvToUnicode(const char* charset, unsigned char byte);
// The byte of `charset` that stands for a Unicode character; -1 when there is none.
int IconvFromUnicode(const char* charset, char32_t code_point);

// Converts each text with yaz-iconv in one run (from and to are its encoding names, such as
// "marc8" and "utf8"); false when the program is missing or fails. The texts must not hold
// the separator byte '|'.
bool YazConvert(const char* from, const char* to, const std::vector<std::string>& texts,
                std::vector<std::string>* results);

// UTF-8 to Unicode code points, composed (NFC) first. Combining marks that come before their
// letter (yaz-iconv now and then writes a MARC-8 accent ahead of its letter) are put after it.
std::u32string ComposedCodePoints(const std::string& utf8);
std::string Utf8Of(char32_t code_point);
