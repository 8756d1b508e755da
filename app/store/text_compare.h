// Comparing 8-bit texts in the program's locale, as the containers need it.
#pragma once

// The upper-case form of one character.
char text_upper_char(char ch);
// Whether two texts are equal when case is ignored.
bool text_equal_ignore_case(const char* a, const char* b);
