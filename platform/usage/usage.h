// The usage-recording library: groups of named facts about how the program is used. Recording
// is local and off until the program turns it on (usage_record_to): then each group is appended
// to a log file of the user's, and nothing is ever sent anywhere. While it is off every call
// does nothing.
//
// The log is text: a line "<local time>\t<group>" for each group, then "\t<item>\t<value>" for
// each of its items; tabs and control characters of names and values become blanks. A log that
// reached 1 MiB is moved to "<log>.1" (replacing the one there) before the next group.
#pragma once

// Opens a group; 1 when it was recorded, 0 while recording is off or the log cannot be written.
int Aq_record_group_start(const char* group);
// Adds an item to the open group; 1 when it was recorded.
int Aq_record_group_add(const char* item, const char* value);

// One event: a group named after the category with the item "event" holding the name.
int Aq_record_event(const char* category, const char* name);
// One use of a feature: a group "feature" with the item "name".
int Aq_record_feature(const char* name);

// Records into the log at path from now on; null or "" turns recording off.
void usage_record_to(const char* path);
bool usage_recording();
