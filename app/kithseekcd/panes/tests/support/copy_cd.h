// A test CD for copying records into a family file: an archive CD (record style 1) whose entry
// tab lists a man, Brown, Peter (template "individual", his sex in item 30), and a couple,
// Smith, John and Mary Jones (template "marriage", the wife in items 20 and 21), each template
// with its GEDCOM form. With buttons the templates also lay out a tag-11 line (set B's Copy
// button, 1004) and a tag-24 line (the entry page's import button, 1023) with their labels. The
// viewer's panes tests and the program's road test copy from it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/archivedb/adb_format.h"
#include "app/archivedb/adb_template.h"
#include "app/archivedb/adb_writer.h"
#include "app/kithseekcd/panes/tests/support/search_cd.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"

inline constexpr std::uint32_t kCopyCdNumber = 7100;
inline constexpr int kCopyCdEntryField = 2;

// The templates' source, the button lines with or without.
inline std::string CopyCd_Templates(bool buttons) {
  const auto button_lines = [&](const char* who) {
    if (!buttons) return std::string();
    return std::string("LINE\t11\t0\t0\t0\t10\t1000\t20\t\tCopy this ") + who + "\n" +
           "LINE\t24\t0\t0\t0\t20\t1000\t30\t\tImport this " + who + "\n";
  };
  return "TEMPLATE\tindividual\n"
         "LINE\t21\t0\t0\t0\t0\t1000\t10\tPerson\t{key}\n" +
         button_lines("person") +
         "GEDCOM\n"
         "0 @I@ INDI\n"
         "1 NAME {second} /{first}/\n"
         "1 SEX {30}\n"
         "END\n"
         "TEMPLATE\tmarriage\n"
         "LINE\t22\t0\t0\t0\t0\t1000\t10\tCouple\t{key}\n" +
         button_lines("couple") +
         "GEDCOM\n"
         "0 @H@ INDI\n"
         "1 NAME {second} /{first}/\n"
         "1 SEX M\n"
         "1 FAMS @F@\n"
         "0 @W@ INDI\n"
         "1 NAME {20} /{21}/\n"
         "1 SEX F\n"
         "1 FAMS @F@\n"
         "0 @F@ FAM\n"
         "1 HUSB @H@\n"
         "1 WIFE @W@\n"
         "END\n";
}

// The CD into folder; numbers gets each field's entry numbers in input order (the man, then the
// couple). False with the writer's reason.
inline bool CopyCd_Write(const std::string& folder, bool buttons,
                         std::vector<std::vector<std::int32_t>>* numbers, std::string* error) {
  AdbDatabase db;
  auto [names, volumes, entries, records] = OneBookCd_Begin(&db, kCopyCdNumber, "Registers", 1);
  entries.link = 3;  // the entries refer to the records: the entry tab has its search field
  struct Person {
    const char* surname;
    const char* given;
    std::vector<AdbWriteItem> items;
  };
  const Person people[] = {{"Brown", "Peter", {{30, "M"}}},
                           {"Smith", "John", {{48, "1"}, {20, "Mary"}, {21, "Jones"}}}};
  for (const Person& p : people) {
    const auto record = static_cast<std::int32_t>(db.records.size());
    db.records.push_back({1, {{1, std::string(p.surname) + " page"}}, false, ""});
    names.entries.push_back({p.surname, p.given, record, -1, 0, 0, p.items});
    entries.entries.push_back({p.surname, p.given, record, -1, 0, 0, p.items});
    records.entries.push_back({p.surname, p.given, record, -1, 0, 0, p.items});
  }
  db.fields = {names, volumes, entries, records};
  std::string table;
  if (!AdbTemplate_Compile(CopyCd_Templates(buttons).c_str(), &table, error)) return false;
  db.files.push_back({adbfmt::kTemplateFile, table});
  return AdbWrite(db, folder, error, numbers);
}

// The scripted user's answer to the copy dialog: its second choice (someone new, or a new
// marriage), then the start button on the page that shows what will be made. The dialog's
// caption goes into caption, so that a test knows the dialog came.
inline std::function<void()> CopyCd_AnswerNew(std::string* caption) {
  return [caption] {
    HWND dialog = GetActiveWindow();
    char text[200] = {};
    GetWindowText(dialog, text, sizeof text);
    *caption = text;
    SendMessage(dialog, WM_COMMAND, 1053, 0);
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  };
}
