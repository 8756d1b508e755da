// Soundex codes for sound-alike searches: the first character of the name and three digits.
#pragma once

// Writes the code of name into out (four characters and a NUL): the first character as it is,
// then up to three class digits, "0" in the slots left over; four blanks for an empty name.
void Soundex_Code(char out[5], const char* name);

// Soundex modes: 0 and 1 merge equal codes across vowels and punctuation (the standard
// American rule); 2 lets a vowel, H, W or Y separate them; 3 lets any other character separate
// them too.
void Soundex_SetMode(int mode);
int Soundex_GetMode();
