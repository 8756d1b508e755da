// The import log of both importers: an 80-column text beside the family file, entries wrapped at
// blanks with four-blank continuation lines, two counters and the closing message.
#include <cstring>

#include "app/exchange/paf/paf_import.h"
#include "app/exchange/paf/paf_internal.h"
#include "app/records/fact_display.h"
#include "app/records/field_text.h"
#include "app/records/marriage.h"
#include "app/store/field_table.h"
#include "app/textviewer/text_viewer.h"
#include "platform/win/files.h"
#include "wrapper/files.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelLogExtension = 346;
constexpr unsigned kMsgShowLog = 1589;
constexpr unsigned kMsgDone = 1590;
constexpr unsigned kMsgProblemsLogged = 1591;
constexpr std::size_t kLogColumns = 80;
constexpr std::size_t kIndent = 4;
constexpr std::size_t kFactNameChars = 63;
const char* const kLineEnd = "\r\n";

}  // namespace

// The order of the rows is the order PafKind_Next hands the kinds out: 1, 4, 5, 13, 2 and so on;
// the kind number itself is only a key. Kind 15 has to stay last, since the functions below stop
// after kMappedKinds rows and so never offer it or read its label 0.
const PafKindRow kPafKinds[15] = {
    {1, IND_NAME, 11579},     {4, IND_DATE_0, 11519},     {5, IND_DATE_1, 11544},
    {13, MRG_DATE_0, 11576},  {2, IND_SEX, 11611},        {6, IND_DATE_2, 11531},
    {7, IND_DATE_3, 11523},   {8, IND_DATE_4, 11516},     {9, IND_DATE_5, 11553},
    {10, IND_DATE_6, 11661},  {14, MRG_DATE_2, 11613},    {3, IND_TITLE, 11625},
    {11, IND_REF_NUM, 11703}, {12, FGS_NOTES_IND, 11705}, {15, FGS_NOTES_MRG, 0},
};

namespace {
constexpr int kMappedKinds = 14;
// The position of the one enumeration in progress, shared by all callers of PafKind_Next; two
// interleaved walks would take rows from each other.
int next_row = 0;

const PafKindRow* MappedRow(int kind) {
  for (int i = 0; i < kMappedKinds; ++i) {
    if (kPafKinds[i].kind == kind) return &kPafKinds[i];
  }
  return nullptr;
}
}  // namespace

// Only restart 0 rewinds; any other value continues. The 0 answered at the end cannot be mistaken
// for a kind, as no row has kind 0.
int PafKind_Next(int restart) {
  if (restart == 0) next_row = 0;
  if (next_row >= kMappedKinds) {
    next_row = 0;
    return 0;
  }
  return kPafKinds[next_row++].kind;
}

unsigned PafKind_FieldCode(int kind) {
  const PafKindRow* row = MappedRow(kind);
  return row != nullptr ? row->code : 0;
}

const char* PafKind_Label(int kind) {
  const PafKindRow* row = MappedRow(kind);
  return row != nullptr ? String_Load(row->label) : "";
}

// Returns a copy, so several texts can be joined in one expression, as PafLog::Date does, without
// one load overwriting another.
std::string PafText(unsigned id) {
  char buffer[1024];
  String_LoadBuffer(id, buffer, int(sizeof buffer));
  return buffer;
}

std::string PafFormat(unsigned id, const std::string& a, const std::string& b,
                      const std::string& c) {
  return osprintf_string(PafText(id).c_str(), a, b, c);
}

// The individual wins when both numbers are given. A null name becomes an empty string, because
// std::string must not be built from a null pointer.
std::string PafPerson(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg) {
  if (ind != 0) {
    const char* name = Ind_GetFactText(file, ind, IND_NAME, 0);
    return name != nullptr ? name : "";
  }
  if (mrg != 0) {
    const char* couple = Mrg_FormatCoupleName(file, mrg, 0, 0, 0, 1, 0, 0);
    return couple != nullptr ? couple : "";
  }
  return "";
}

// An individual with a name is shown by the name alone, while a marriage always keeps its record
// number, with the couple in brackets when there are names. The brackets never appear for an
// individual, since a nameless one leaves person empty.
std::string PafOwner(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg, std::uint32_t record) {
  const std::string person = PafPerson(file, ind, mrg);
  if (ind != 0 && !person.empty()) return person;
  const std::string what = PafText(ind != 0 ? kPafStrWhatIndividual : kPafStrWhatMarriage) + " " +
                           std::to_string(record);
  return person.empty() ? what : what + " (" + person + ")";
}

PafLog::~PafLog() { Close(); }

void PafLog::Open(const char* db_path, const char* family_path) {
  Close();
  // Reset here and not in Close, because PafLog_Finish reads the counters after closing the log.
  first_ = second_ = 0;
  char folder[kMaxPath] = {};
  char name[kMaxPath] = {};
  File_Split(family_path != nullptr ? family_path : db_path, folder, name, 0);
  File_SetExt(name, Label(kLabelLogExtension));
  char path[kMaxPath] = {};
  File_Build(path, folder, name);
  path_ = path;
  FileOpenInfo info{};
  handle_ = File_Open(path, &info, kFileCreate);
  if (handle_ < 0) handle_ = -1;
  // buffer_ holds what goes in front of the next line written. One line end here puts an empty
  // line above the header; the two set after it separate the header from the first entry.
  buffer_ = kLineEnd;
  Wrapped(PafFormat(kPafStrLogHeader, db_path != nullptr ? db_path : "",
                    family_path != nullptr ? family_path : ""));
  buffer_ = std::string(kLineEnd) + kLineEnd;
}

void PafLog::Close() {
  if (handle_ >= 0) {
    // Line ends still pending are written, so the last entry is followed by its blank lines.
    if (!buffer_.empty()) _lwrite(handle_, buffer_.data(), UINT(buffer_.size()));
    _lclose(handle_);
  }
  handle_ = -1;
  buffer_.clear();
}

// Puts the pending buffer_ in front of the piece and uses it up, also when there is no open file,
// so wrapping runs the same way with a silent log.
void PafLog::WriteLine(const std::string& piece) {
  const std::string line = buffer_ + piece + kLineEnd;
  if (handle_ >= 0 && _lwrite(handle_, line.data(), UINT(line.size())) != UINT(line.size())) {
    // A log that cannot be written goes silent; the import goes on and still counts.
    _lclose(handle_);
    handle_ = -1;
  }
  buffer_.clear();
}

void PafLog::Wrapped(const std::string& text_in) {
  std::string text = text_in;
  // Pending line ends take up no columns, so only what follows them, such as an indent, is taken
  // off the room of the first line.
  std::size_t lead = 0;
  while (lead < buffer_.size() && (buffer_[lead] == '\r' || buffer_[lead] == '\n')) ++lead;
  const std::size_t used = buffer_.size() - lead;
  std::size_t room = used < kLogColumns ? kLogColumns - used : 0;
  while (text.size() > room) {
    // The search includes position room itself: with 80 columns a blank at index 80 leaves a piece
    // of exactly 80 characters, which still fits.
    const std::size_t blank = text.rfind(' ', room);
    if (blank == std::string::npos) break;  // a word longer than the room is written unbroken
    WriteLine(text.substr(0, blank));
    buffer_ = std::string(kIndent, ' ');
    std::size_t rest = blank;
    while (rest < text.size() && text[rest] == ' ') ++rest;
    // Removing the blanks at the break keeps the continuation aligned at its indent, and at least
    // one character goes each round, so the loop ends.
    text.erase(0, rest);
    // Continuation lines start with the four blanks in buffer_, which leaves 76 columns for text.
    room = kLogColumns - kIndent;
  }
  WriteLine(text);
}

void PafLog::First(const std::string& text) {
  Wrapped(PafText(kPafStrFirstKind) + text);
  ++first_;
}

void PafLog::Second(const std::string& text) {
  Wrapped(PafText(kPafStrSecondKind) + text);
  ++second_;
}

void PafLog::Date(FamilyFile* file, unsigned code, std::uint32_t ind, std::uint32_t mrg,
                  int reason) {
  std::string fact;
  // Relies on the codes IND_DATE_2 to IND_DATE_6 and the strings from kPafStrFactChristening on
  // running in the same order without gaps: IND_DATE_4 is 2 past the first and gets string 16151.
  if (code >= IND_DATE_2 && code <= IND_DATE_6) {
    fact = PafText(kPafStrFactChristening + (code - IND_DATE_2));
  } else if (code == MRG_DATE_2) {
    fact = PafText(kPafStrFactSealingSpouse);
  } else {
    const char* label = Fact_LabelText(file, ind, mrg, code, 1, 0, 0, 0, 0);
    fact = label != nullptr ? label : "";
  }
  if (fact.size() > kFactNameChars) fact.resize(kFactNameChars);
  std::string text = PafFormat(kPafStrDateOf, fact, PafPerson(file, ind, mrg));
  if (reason == 1) text += PafText(kPafStrReasonMonth);
  if (reason == 2) text += PafText(kPafStrReasonYear);
  if (reason == 3) text += PafText(kPafStrReasonDouble);
  // A double-date problem counts as second kind because the date is still stored in some reading;
  // the other reasons lose it and count as first kind. Reason 4 has no text of its own and goes
  // straight to the closing words.
  if (reason == 3) {
    Second(text + PafText(kPafStrReadAsDouble));
  } else {
    First(text + PafText(kPafStrNotKept));
  }
}

void PafLog::Abbreviated(const std::string& before, const std::string& after) {
  Second("\"" + before + PafText(kPafStrShortenedTo) + after + "\"");
}

// For a marriage the wife's name is the first argument of the string and the husband's the second;
// a missing spouse leaves an empty text.
void PafLog::NotesCut(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg) {
  if (ind != 0) {
    Second(PafFormat(kPafStrNotesCutInd, PafPerson(file, ind, 0)));
    return;
  }
  const std::uint32_t husband = Mrg_GetLink(file, mrg, MRG_HUSBAND, 0);
  const std::uint32_t wife = Mrg_GetLink(file, mrg, MRG_WIFE, 0);
  Second(PafFormat(kPafStrNotesCutMrg, wife != 0 ? PafPerson(file, wife, 0) : "",
                   husband != 0 ? PafPerson(file, husband, 0) : ""));
}

void PafLog::SourceShortened(const std::string& title) {
  Second(PafFormat(kPafStrSourceShortened, title));
}

void PafLog::BadReference(const std::string& owner, unsigned what, std::uint32_t number) {
  Second(PafFormat(kPafStrBadReference, owner, PafText(what), std::to_string(number)));
}

// The string takes the kind of record first and the owner second, the reverse of BadReference.
void PafLog::ChainBroken(const std::string& owner, unsigned what, bool loop) {
  Second(PafFormat(loop ? kPafStrChainLoop : kPafStrChainLong, PafText(what), owner));
}

// Closes the log before anything else, so that pending text is on disk when the viewer opens the
// file, and so that it is closed even when no owner means no message.
void PafLog_Finish(PafLog& log, HWND owner, const char* db_path, const char* family_path) {
  const std::string path = log.Path();
  log.Close();
  if (owner == nullptr) return;
  // A run with entries asks whether to see the log and shows it; a log the viewer cannot show
  // is named instead.
  if (log.first() > 0 || log.second() > 0) {
    // The order of the conditions matters: the viewer is tried only after a Yes, and the message
    // naming the path follows only when the viewer then fails.
    if (MsgBox_StringId(owner, kMsgShowLog, MB_YESNO | MB_ICONQUESTION, db_path, family_path,
                        log.first() + log.second()) == IDYES &&
        TextFile_Load(owner, path.c_str(), path.c_str(), 0, 0) != kTextViewerOk) {
      MsgBox_StringId(owner, kMsgProblemsLogged, MB_ICONEXCLAMATION, path.c_str());
    }
  } else {
    MsgBox_StringId(owner, kMsgDone, MB_ICONINFORMATION, db_path, family_path);
  }
}
