// Formatted debug output. A text that begins with "!OBNOXIOUS!" asks the user instead: the
// caption is the text up to the next "!", the message what follows it, in a system-modal box
// with OK and Cancel after a beep. Cancel never ends the program: the text goes to the debug
// output and the program continues.
#pragma once

#include <string>

constexpr const char* kObnoxiousMarker = "!OBNOXIOUS!";

void Debug_Message(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The caption and the message of a marked text (false for an unmarked one).
bool Debug_SplitObnoxious(const std::string& text, std::string* caption, std::string* message);
