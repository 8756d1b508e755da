// The canonical text of a family file: what the file holds, read through the program's own data
// layer, written so that two files with the same data give the same text whatever blocks their
// records landed in. The layout is documented in tools/famtool/README.md; in short, UTF-8, one
// record a line, fields separated by tabs, each line starting with its kind:
//   I   id, name in exchange form, sex (M, F or U), birth date and place, death date and place
//   M   husband id, wife id (0 for none), date, the children's ids in order (comma-separated)
//   S   a master source's eight texts, in title order
//   NI  an individual's id and note;  NM  a marriage's husband and wife ids and note
// with --all further lines after each individual and marriage:
//   IF / MF  the owner, the field's name (a user-defined fact's by its label), the value
//            number (from 0) and the value's text
//   IC / MC  the owner, the field's name, the value number and one citation's footnote text
// and, at the end, the Kithseek report and match list when the file has them:
//   KR  the report's state, individuals with matches, matches, record ids, saved count
//   KM  a match: individual, volume code, record id, score code, new and checked (1 or 0)
//   LI  a match-list item: to-do record, match index, individual, value;  LP  volume, record
// and with --journal the research journal's tasks (every new file has its default ones):
//   TD  slot, type, done (1 or 0), stars, date, category, text
// Individuals come in id order, marriages in the order of their spouses' ids (then date and
// children), sources in the list's title order, notes by owner in the same orders. Inside a text
// a backslash, tab, carriage return and line feed are written \\, \t, \r and \n.
#pragma once

#include <ostream>

struct FamilyFile;

void Famtool_Dump(FamilyFile* file, bool all, std::ostream& out, bool journal = false);
