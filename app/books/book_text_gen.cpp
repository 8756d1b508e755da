// The contents and index generators: their rows as rich text over the narrative report base.
#include "app/books/book_text_gen.h"

#include <algorithm>
#include <new>

#include "app/books/book_pages.h"
#include "app/books/book_refs.h"
#include "app/books/book_store.h"
#include "app/books/book_types.h"
#include "app/names/stored_name.h"
#include "app/names/style_access.h"
#include "app/records/fact_display.h"
#include "app/records/field_codes.h"
#include "app/records/ind_fields.h"
#include "app/records/ind_record.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/text_block.h"
#include "app/views/print/print_settings.h"
#include "app/views/window/view_state.h"
#include "platform/win/nls.h"
#include "wrapper/locale.h"
#include "wrapper/osprintf.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kStyleContentsChapter = 5;
constexpr int kStyleContentsContinued = 6;
constexpr int kStyleLetter = 8;
constexpr int kStyleIndexName = 9;
constexpr int kStyleIndexRest = 10;
constexpr unsigned kStrTab = 16352;
// A heading's paragraph stays in one column with the first line after it.
constexpr const char* kKeepWithNext = "\\keepn ";
constexpr std::uint32_t kTitleItem = 2047;
// The printable width of a page when there is no view: 6.5 inches and the tab's margin.
constexpr std::int32_t kDefaultWidthTwips = 9360 + 360;
constexpr std::uint32_t kInch = 2400;
// The title line's share of its font height kept above the columns, as a line takes it.
constexpr float kTitleLineFactor = 1.57f;
// The other name beside a row: title, given and middle names, nickname, surname and suffix.
constexpr std::int32_t kOtherNameFormat = 1;

std::string text_of(unsigned id) { return String_Load(id); }

// A view whose setupWidth is still 0 is treated like no view at all, so the indents worked out
// from this width do not collapse to nothing.
std::int32_t page_width_twips(const ViewState* v) {
  return v != nullptr && v->setupWidth != 0 ? Print_PageWidthTwips(v) : kDefaultWidthTwips;
}

std::string page_text(const BookIndexPage& p) { return Book_FormatPageNumber(p.number, p.roman); }

// The numeral kinds must match as well as the numbers, so roman iv followed by decimal 5 stays two
// separate entries.
bool follows(const BookIndexPage& before, const BookIndexPage& p) {
  return p.roman == before.roman && p.number == before.number + 1;
}

// The first character of two names compared as the locale compares them.
bool same_initial(const std::string& a, const std::string& b) {
  // Two empty names count as alike, and an empty one differs from any other. The comparison below
  // reads one character of each string, so both must have one by then.
  if (a.empty() || b.empty()) return a.empty() == b.empty();
  return Locale_StringCompare(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), 1, b.c_str(), 1) ==
         0;
}

void drop_trailing_space(std::string* text) {
  if (!text->empty() && text->back() == ' ') text->pop_back();
}

}  // namespace

// A run's first page is written when the run opens and its last page when the run closes. Pages 3,
// 4, 4, 5, 9 open a run at 3, stretch it to 5 past the repeated 4, close it as 3 to 5 when 9
// arrives, then open a new one. An empty list gives an empty string, without the opening text.
std::string BookIndex_PageList(const std::vector<BookIndexPage>& pages) {
  std::string out;
  bool any = false;
  BookIndexPage first, last;
  const auto close_run = [&] {
    // A single page has already been written in full. A run of two, such as 3 and 4, takes the
    // plain separator; from a difference of 2 on, the run text stands for the pages between.
    if (!any || last.number == first.number) return;
    out += text_of(last.number - first.number >= 2 ? kStrBookPageRun : kStrBookPageSeparator);
    out += page_text(last);
  };
  for (const BookIndexPage& p : pages) {
    // Only the page just before is compared, so a repeat that comes back later in the list (5, 7,
    // 5) is written again.
    if (any && p.roman == last.roman && p.number == last.number) continue;
    if (any && follows(last, p)) {
      last = p;
      continue;
    }
    close_run();
    out += text_of(any ? kStrBookPageSeparator : kStrBookPagesBegin);
    out += page_text(p);
    first = last = p;
    any = true;
  }
  // No later page closes the last run, so it is closed here; without this a list ending in 3, 4, 5
  // would show 3 alone.
  close_run();
  return out;
}

std::int32_t BookIndex_Columns(std::uint32_t stored, std::uint32_t page_width) {
  const std::int32_t room = std::max<std::int32_t>(1, std::int32_t(page_width / kInch));
  // The stored value is capped at 64 while still unsigned, so a huge one cannot turn negative in
  // the cast. With a width of 15600, a stored 0 gives 2 columns and a stored 9 gives 6.
  const std::int32_t asked = stored == 0 ? 2 : std::int32_t(std::min<std::uint32_t>(stored, 64));
  return std::min(asked, room);
}

// ---- The common base ----

BookTextGen::BookTextGen(ViewState* view, FamilyFile* file, std::uint32_t book, int columns)
    : GenRpt(view, columns), file_(file), book_(book) {}

// WriteTitle reports its length through n, and the closing line is put right behind it. The row
// writers below build their text the same way: each piece goes to out + n and its length is added
// to n.
std::uint32_t BookTextGen::WriteTitleBlock(char* out) {
  std::uint32_t n = 0;
  WriteTitle(out, &n);
  n += GenRpt_PutPhraseLine(this, out + n);
  return n;
}

// The string resource is itself the format, so it must take exactly these two integers, left
// indent first. A negative first makes a hanging indent.
std::uint32_t BookTextGen::PutIndent(char* out, std::int32_t left, std::int32_t first) {
  return GenRpt_PutString(this, out, osprintf_string(text_of(kStrBookIndent).c_str(), left, first));
}

// ---- The contents ----

BookToc::BookToc(ViewState* view, FamilyFile* file, std::uint32_t book)
    : BookTextGen(view, file, book, 0), outline_(Book_ReadOutline(file, book)) {
  // The outline's own size stands for "no contents item". StepCount then leaves only the title
  // step, and WriteStep finds each later position past the end.
  contents_ = std::uint32_t(outline_.size());
  for (std::uint32_t p = 0; p < outline_.size(); ++p) {
    if (outline_[p].type == kBookItemContents) {
      contents_ = p;
      break;
    }
  }
}

std::uint32_t BookToc::StepCount() {
  const std::uint32_t count = std::uint32_t(outline_.size());
  // With 8 outline rows and the contents at position 2, 5 items follow, and the title makes 6
  // steps. The test keeps the unsigned subtraction from wrapping when there is no contents item.
  return (contents_ < count ? count - contents_ - 1 : 0) + 1;
}

std::uint32_t BookToc::WriteStep(std::uint32_t step, char* out) {
  if (step == 0) return WriteTitleBlock(out);
  // Step 1 is the item right after the contents, since step 0 is the title.
  const std::size_t position = std::size_t(contents_) + step;
  if (position >= outline_.size()) return 0;
  const BookOutlineRow& item = outline_[position];
  // The items after the contents are never front matter: their pages are decimal.
  const std::string page = Book_FormatPageNumber(item.first_page, false);
  // The leader word comes before the style, whose right tab it then belongs to.
  std::uint32_t n = GenRpt_PutPhrase(this, out, kStrBookTabLeader);
  n += ParaStyle(item.depth == 1 ? kStyleContentsContinued : kStyleContentsChapter, out + n);
  // The first line hangs back by 360 twips: an item at depth 0 starts at 0 and wraps at 360, one
  // at depth 1 starts at 360 and wraps at 720.
  n += PutIndent(out + n, std::int32_t(item.depth) * 360 + 360, -360);
  n += GenRpt_PutText(this, out + n, !item.name.empty() ? item.name : text_of(kStrBookUnnamedItem));
  n += GenRpt_PutPhrase(this, out + n, kStrTab);
  n += GenRpt_PutText(this, out + n, page);
  n += GenRpt_PutPhraseLine(this, out + n);
  while (openGroups != 0) n += CloseGroup(out + n);
  return n;
}

// ---- The index ----

BookIndex::BookIndex(ViewState* view, FamilyFile* file, std::uint32_t book)
    : BookTextGen(view, file, book, 1) {
  // Without a file or a settings set both switches stay off. They are read once here, so a changed
  // setting needs a new generator; the column count is read again with each heading.
  const StyleSet set = view != nullptr ? view->styleSet : 0;
  if (file != nullptr && set != 0) {
    group_ = Style_GetValue(file, set, 0, 0, kStyleKeyIndexGroup) != 0;
    letters_ = Style_GetValue(file, set, 0, 0, kStyleKeyIndexLetters) != 0;
  }
}

// One step for each name in the reference index and one for the heading. The count comes from the
// index itself, so the book's references must be committed while the steps are asked for.
std::uint32_t BookIndex::StepCount() { return BookRef_NameCount(file_, book_) + 1; }

// A row depends on the rows before it only through these two keys. If they were not put back, a
// row written a second time would find its own name recorded as the previous one and lose its
// letter heading and surname line. There is one saved state, so the token is a constant that
// Restore ignores, and a new checkpoint replaces the old.
std::uint32_t BookIndex::Checkpoint() {
  saved_key_ = key_;
  saved_group_key_ = group_key_;
  return 1;
}

void BookIndex::Restore(std::uint32_t) {
  key_ = saved_key_;
  group_key_ = saved_group_key_;
}

std::uint32_t BookIndex::WriteHeading(char* out) {
  std::uint32_t n = 0;
  if (view == nullptr || view->showTitle != 0) n = WriteTitleBlock(out);
  const StyleSet set = view != nullptr ? view->styleSet : 0;
  const std::uint32_t stored =
      file_ != nullptr && set != 0 ? Style_GetValue(file_, set, 0, 0, kStyleKeyIndexColumns) : 0;
  // The fallback body is 15600 by 21600 units, 6.5 by 9 inches at kInch units to the inch.
  const std::uint32_t width = view != nullptr && view->bodyWidth != 0 ? view->bodyWidth : 15600;
  const std::uint32_t height = view != nullptr && view->bodyHeight != 0 ? view->bodyHeight : 21600;
  // The title's line above the columns of the first page, as a share of the page's height.
  float factor = 0;
  if (view == nullptr || view->showTitle != 0) {
    int font = 0;
    const LOGFONT title = GenRpt_ItemFont(this, kTitleItem, &font);
    // A negative lfHeight is a valid LOGFONT height measured on the characters, so its size is
    // taken without the sign. A line of 400 units on a body of 21600 gives a factor of about
    // 0.0118.
    const float line = float(title.lfHeight < 0 ? -title.lfHeight : title.lfHeight);
    factor = line / float(height) / kTitleLineFactor;
  }
  GenRpt_SetColumns(this, BookIndex_Columns(stored, width), factor);
  // Starting again from step 0 must forget the last row of an earlier pass, or the first name
  // could miss its letter heading and surname line.
  key_.clear();
  group_key_.clear();
  return n;
}

std::uint32_t BookIndex::WriteStep(std::uint32_t step, char* out) {
  return step == 0 ? WriteHeading(out) : WriteRow(step - 1, out);
}

// One name's row: a letter heading and a surname line when they are due, then the name, its other
// name and its pages. The headings compare with the previous row's keys, so the result is right
// only when rows are written in order.
std::uint32_t BookIndex::WriteRow(std::uint32_t position, char* out) {
  std::uint32_t entry = 0;
  bool aka = false;
  const std::uint32_t ind = BookRef_FirstOf(file_, book_, position, &entry, &aka);
  // An individual deleted since the book was laid out has no row.
  if (ind == 0 || ind >= Ind_Limit(file_) || !Ind_IsLive(file_, ind)) return 0;
  char first[kNamePartSize] = {}, middle[kNamePartSize] = {};
  char surname[kNamePartSize] = {}, suffix[kNamePartSize] = {};
  Ind_GetNameParts(file_, ind, aka ? 1 : 0, 0, 0, first, middle, surname, suffix);
  const std::string last = surname;
  std::string given = first;
  // Only a main-name row gets the replacement text for a missing given name; an also-known-as row
  // goes without, as it does for title and suffix.
  if (!aka && given.empty()) given = text_of(kStrBookNoGivenName);
  const std::string title =
      aka ? std::string() : std::string(Ind_GetFactText(file_, ind, IND_TITLE, 0));
  std::string tail = aka ? std::string() : std::string(suffix);
  // A name without a surname is filed under its given name. This refers to one of the two strings
  // rather than copying it, so neither may change before key_ is set below.
  const std::string& key = last.empty() ? given : last;

  std::uint32_t n = 0;
  // An empty key_ means no named row came before, so the first row gets its letter. A row with no
  // name at all writes no letter and leaves key_ empty for the next one.
  if (letters_ && !key.empty() && (key_.empty() || !same_initial(key, key_))) {
    n += ParaStyle(kStyleLetter, out + n);
    n += GenRpt_PutString(this, out + n, kKeepWithNext);
    n += GenRpt_PutText(this, out + n, key.substr(0, 1));
    n += GenRpt_PutPhraseLine(this, out + n);
    while (openGroups != 0) n += CloseGroup(out + n);
  }
  const std::int32_t w = page_width_twips(view);
  // A name without a surname has no group to head: it stands at the entry's own indent, and a
  // surname equal to its given name still gets its group line.
  if (group_ && !last.empty()) {
    // Surnames are compared exactly here, unlike the initials: "Smith" and "SMITH" each get a line
    // of their own.
    if (last != group_key_) {
      n += ParaStyle(kStyleIndexName, out + n);
      n += GenRpt_PutString(this, out + n, kKeepWithNext);
      n += PutIndent(out + n, w / 17, -w / 17);
      n += GenRpt_PutText(this, out + n, last + " -");
      n += GenRpt_PutPhraseLine(this, out + n);
      while (openGroups != 0) n += CloseGroup(out + n);
    }
    n += ParaStyle(kStyleIndexRest, out + n);
    // With the default width of 9720, w / 17 is 571: the entry wraps at 856 and its first line
    // starts at 285, inside the surname line that starts at 0.
    n += PutIndent(out + n, w / 17 * 3 / 2, -w / 17);
  } else {
    n += ParaStyle(kStyleIndexName, out + n);
    n += PutIndent(out + n, w / 17, -w / 17);
    std::string head = last;
    // The comma is written only when a given name, title or suffix follows the surname.
    if (!last.empty() && (!given.empty() || !title.empty() || !tail.empty())) head += ", ";
    n += GenRpt_PutText(this, out + n, head);
    while (openGroups != 0) n += CloseGroup(out + n);
    // The surname's groups are closed first, so the rest of the same paragraph takes its own
    // character style.
    n += OpenCharStyle(kStyleIndexRest, out + n);
  }

  std::string names;
  if (!title.empty()) names += title + " ";
  names += given;
  if (middle[0] != '\0') names += std::string(" ") + middle;
  if (!tail.empty()) {
    // The suffix brings its own space, so one already at the end is dropped to avoid two in a row.
    drop_trailing_space(&names);
    names += " " + tail;
  }
  // Recorded only after the heading tests above, which need the previous row's values.
  key_ = key;
  group_key_ = last;
  // The other name: the also-known-as name beside the main one, and the main one beside it.
  std::string other;
  if (aka) {
    other = Ind_FormatName(file_, ind, 0, kOtherNameFormat, 0, 0);
  } else {
    // The stored alias is tested before it is formatted, so a person without one gets no opening
    // and closing texts around nothing.
    unsigned char alias[kStoredNameSize] = {};
    Ind_GetName(file_, ind, IND_AKA, alias);
    if (Name_IsEmpty(reinterpret_cast<const StoredName*>(alias)) == 0)
      other = Ind_FormatName(file_, ind, 1, kOtherNameFormat, 0, 0);
  }
  if (!other.empty()) {
    names +=
        text_of(aka ? kStrBookAkaOpen : kStrBookNameAkaOpen) + other + text_of(kStrBookAkaClose);
  }
  drop_trailing_space(&names);
  n += GenRpt_PutText(this, out + n, names);

  std::vector<BookIndexPage> pages;
  // Follows the chain of this name's references until entry 0. A reference whose page comes back
  // as 0 has no place in the book and is left out.
  for (std::uint32_t e = entry; e != 0; e = BookRef_NextOf(file_, book_, e, false)) {
    const BookIndexPage p = PageOf(e);
    if (p.number != 0) pages.push_back(p);
  }
  n += GenRpt_PutText(this, out + n, BookIndex_PageList(pages));
  n += GenRpt_PutPhraseLine(this, out + n);
  while (openGroups != 0) n += CloseGroup(out + n);
  return n;
}

// Turns a page within an item into a book page: page 3 of an item that starts on book page 12 is
// 12 + 3 - 1 = 14. A number of 0 tells the caller there is no page.
BookIndexPage BookIndex::PageOf(std::uint32_t entry) {
  const std::uint16_t slot = BookRef_EntryItem(file_, book_, entry);
  const std::uint32_t page = BookRef_EntryPage(file_, book_, entry);
  if (slot == kNoSlot || page == 0) return {};
  // The vector grows before the reference below is taken, since resizing can move its elements.
  if (slot >= items_.size()) items_.resize(std::size_t(slot) + 1);
  ItemPages& item = items_[slot];
  if (!item.known) {
    // Page 1 of the item is its first page (Book_GetItemPageRange: page + first page - 1).
    item.first = Book_GetItemPageRange(file_, book_, slot, 1, &item.roman);
    item.known = true;
  }
  if (item.first == 0 && page == 1) return {};
  return {item.first + page - 1, item.roman};
}

// ---- Making and deleting ----

BookToc* BookToc_New(ViewState* view, FamilyFile* file, std::uint32_t book) {
  // The result is null when the generator's memory cannot be had, so the caller must test it.
  return new (std::nothrow) BookToc(view, file, book);
}

BookIndex* BookIndex_New(ViewState* view, FamilyFile* file, std::uint32_t book) {
  return new (std::nothrow) BookIndex(view, file, book);
}

// Each delete function takes the exact class, so a caller holding only the base pointer must know
// which generator it made.
void BookToc_Delete(BookToc* generator) { delete generator; }
void BookIndex_Delete(BookIndex* generator) { delete generator; }
