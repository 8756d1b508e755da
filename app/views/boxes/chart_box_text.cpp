// The texts of a chart box's items: dates by the item's option word and life spans, names in
// one or two lines with their number prefixes, places in shorter forms, parents, keywords,
// standard numbers, custom fields and the lines of picture items.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/names/name_format.h"
#include "app/names/name_line.h"
#include "app/names/prefs_locale.h"
#include "app/names/style_access.h"
#include "app/records/fact_types.h"
#include "app/records/family_links.h"
#include "app/records/field_codes.h"
#include "app/records/field_text.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/style_keys.h"
#include "app/views/boxes/chart_box.h"
#include "app/views/boxes/loc_approx.h"
#include "app/views/boxes/view_items.h"
#include "wrapper/date_format.h"
#include "wrapper/label_table.h"
#include "wrapper/locale.h"
#include "wrapper/string_res.h"

namespace {

// The labels view's "one label per" setting for a label of one individual.
constexpr std::uint32_t kLabelsPerIndividual = 2;

// The kLabel ids are looked up with Label() and the kString ids with String_Load(), so an id moved
// from one group to the other would be looked up in the wrong table.
constexpr int kLabelHyphen = 513;
constexpr int kLabelBlank = 514;
constexpr int kLabelBoxNumber = 527;  // "[%i] "
constexpr unsigned kStringEmptyName = 1652;
constexpr unsigned kStringAnyCategory = 2373;
// Not a label id like the ones above: this is the form argument of Fact_Text, Fact_LabelText and
// Fact_LabelForm. A form of 0 stands for no label.
constexpr int kLabelFormShown = 3;
// Preferred-picture positions of an individual's attachment list by view.
constexpr std::uint32_t kPictureOfSheet = 2;
constexpr std::uint32_t kPictureOfLabels = 3;
constexpr std::uint32_t kPictureOfOthers = 4;
constexpr std::uint32_t kPictureChoice1 = 5;
constexpr std::uint32_t kPictureChoice2 = 6;
// Picture choice 3 searches from this position up to the attachment count; the lower positions are
// reached only through picture choices 0 to 2.
constexpr std::uint32_t kFirstScrapbookEntry = 10;
constexpr std::uint32_t kStyleItemFixedPicture = 143;
constexpr std::uint16_t kGroupSheetKind = 8;
constexpr std::uint16_t kLabelsKind = 10;

// Text written into the caller's buffer, never past its size.
class Out {
 public:
  // The buffer is terminated at once, so an item that returns early still leaves an empty string
  // behind. Constructing a second Out on the same buffer therefore discards what the first one
  // wrote.
  Out(char* buffer, std::size_t size) : buffer_(buffer), size_(size) {
    if (size_ > 0) buffer_[0] = 0;
  }
  void Add(const char* text) {
    if (text == nullptr || size_ == 0) return;
    // length_ never exceeds size_ - 1, so the subtraction cannot wrap and a byte is always left
    // for the zero. With size 8 and 5 bytes written, adding "abcd" copies 2 bytes and puts the
    // zero at index 7.
    const std::size_t n = std::min(std::strlen(text), size_ - 1 - length_);
    std::memcpy(buffer_ + length_, text, n);
    length_ += n;
    buffer_[length_] = 0;
  }
  void Add(const std::string& text) { Add(text.c_str()); }
  bool Empty() const { return length_ == 0; }
  std::size_t Length() const { return length_; }

 private:
  char* buffer_;
  std::size_t size_;
  std::size_t length_ = 0;
};

// Null for a view without an owner. The two public item functions test for this before they call a
// helper that reads records.
FamilyFile* file_of(const ViewState* v) { return v->owner != nullptr ? v->owner->file : nullptr; }

// How an item's labels are shown.
struct LabelOptions {
  int present_form;  // for a value that is there
  int empty_form;    // for an empty value
  int short_label;
};
// The two forms are independent of each other: an item with none of these flags gives {0, 3, 0},
// so a value that is there goes unlabelled while an empty one still asks for the label. Only
// kItemHideEmptyLabel turns the latter off.
LabelOptions label_options(const ViewItem& it) {
  return {(it.Flags & kItemShowLabel) ? kLabelFormShown : 0,
          (it.Flags & kItemHideEmptyLabel) ? 0 : kLabelFormShown,
          (it.Flags & kItemShortLabel) ? 1 : 0};
}
constexpr LabelOptions kNoLabel = {0, 0, 0};

// These flags are ORed with the attempt number into the one format word that Fact_Text receives.
std::uint32_t join_format(bool join) { return join ? kFieldTextOneLine | kFieldTextCommas : 0; }

// The whole text of a field with its label.
std::string fact_text(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg, unsigned code,
                      std::uint32_t format, const LabelOptions& l, std::uint32_t value_index,
                      unsigned label_code = 0, std::uint32_t name_flags = 0, int use_alt = 0,
                      std::uint32_t alt_number = 0, unsigned alt_code = 0) {
  // A label_code of 0 labels the value by its own field code. name_item passes a different one
  // when it reads a spouse's name as IND_NAME but must keep the spouse label.
  return Fact_Text(file, ind, mrg, use_alt, alt_number, alt_code, code, format, 1,
                   label_code != 0 ? label_code : code, l.present_form, l.empty_form, l.short_label,
                   name_flags, 0, 0, value_index);
}
// Used wherever the code tests a value for emptiness: with label forms switched on, the text of an
// empty value could still contain its label.
std::string value_text(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg, unsigned code,
                       std::uint32_t format, std::uint32_t value_index) {
  return fact_text(file, ind, mrg, code, format, kNoLabel, value_index);
}

// ---- Dates ----

std::string year_text(FamilyFile* file, std::uint32_t ind, std::uint32_t mrg, unsigned code) {
  // Only the bits 0x700 of the preferred format survive; the rest is replaced by the year-only
  // stage. A preference of 0x345 contributes 0x300.
  const DateFormatWord year_only = (Prefs_GetDateFormat(file) & 0x700) | kDateFmtYearOnlyStage;
  return value_text(file, ind, mrg, code, year_only, 0);
}

// Joins two years, taken from the individual for IND_DATE_0 and IND_DATE_1 and from the marriage
// for other codes. With 1850 and 1912 the text is 1850, blank, hyphen, blank, 1912. With the first
// year alone it ends after the hyphen; with the second alone it is the blank and the year, without
// a hyphen.
std::string life_span(FamilyFile* file, const ViewItem& it, std::uint32_t ind, std::uint32_t mrg) {
  const bool own = it.FieldCode == IND_DATE_0 || it.FieldCode == IND_DATE_1;
  const std::string a =
      own ? year_text(file, ind, 0, IND_DATE_0) : year_text(file, 0, mrg, MRG_DATE_0);
  const std::string b =
      own ? year_text(file, ind, 0, IND_DATE_1) : year_text(file, 0, mrg, MRG_DATE_1);
  std::string span;
  if (!a.empty()) span = a + Label(kLabelBlank) + Label(kLabelHyphen);
  if (!b.empty()) span += std::string(Label(kLabelBlank)) + b;
  // An individual's span carries no label whatever the item's flags say, and a span without years
  // stays empty instead of showing a bare label.
  if (span.empty() || own) return span;
  // The marriage span carries the item's label.
  const LabelOptions l = label_options(it);
  const std::string label =
      Fact_LabelText(file, ind, mrg, it.FieldCode, l.present_form, 1, l.short_label, 0, 0);
  return label.empty() ? span : label + Label(kLabelBlank) + span;
}

// Output line `line` of a date item; *more when a further line follows. Lines: the date (with
// the place unless the option word asks for two lines), the place on its own line, the source.
std::string date_item(FamilyFile* file, const ViewItem& it, std::uint32_t ind, std::uint32_t mrg,
                      int line, int attempt, std::uint32_t value_index, bool* more, bool* final) {
  const std::uint32_t w = it.Format;
  const unsigned code = it.FieldCode;
  // The place and the source are separate fields, found from the date's field code. A place code
  // equal to the date's own code is taken below to mean that there is no place to read.
  const unsigned place_code = Field_FactPart(file, static_cast<FIELDCODE>(code), kValueTextLine);
  const unsigned source_code =
      Field_FactPart(file, static_cast<FIELDCODE>(code), kValueCitationList);
  const bool two_lines = (w & kDateItemTwoLines) != 0;
  const bool source = (w & kDateItemSource) != 0;
  const int source_line = two_lines ? 2 : 1;
  *more = false;
  *final = true;
  if (w & kDateItemLifeSpan) return line == 0 ? life_span(file, it, ind, mrg) : std::string();

  // Read in format 0 and used only to test whether there is a date; the text shown is composed
  // again below in the format of the attempt.
  const std::string date0 = value_text(file, ind, mrg, code, 0, value_index);
  // The place is read only where it is shown or tested: most items show the date alone.
  std::string place_text;
  bool place_read = false;
  // Reads the place on the first call and keeps it. place_read is set even when there is no place
  // field, so later calls just return the empty text.
  auto place0 = [&]() -> const std::string& {
    if (!place_read && place_code != code) {
      place_text = value_text(file, ind, mrg, place_code, 0, value_index);
    }
    place_read = true;
    return place_text;
  };
  // The item is dropped only when each part it would show is empty. Returning here leaves *more
  // false, so the place and source lines are not asked for either.
  if ((it.Flags & kItemHideEmptyLabel) && line == 0) {
    // A part whose mask bits are all clear counts as empty. Bit 0x02 is in both masks, so with w =
    // 0x02 either a date or a place is enough to keep the item.
    const bool date_empty = !(w & 0x07) || date0.empty();
    const bool place_empty = !(w & 0x16) || place0().empty();
    const bool source_empty =
        !source || value_text(file, ind, mrg, source_code, 0, value_index).empty();
    if (date_empty && place_empty && source_empty) return {};
  }
  if (line == source_line) {
    return source ? fact_text(file, ind, mrg, source_code, 0, label_options(it), value_index)
                  : std::string();
  }
  if (line > source_line) return {};
  *more = (line == 0 && two_lines) || source;

  const LabelOptions l = label_options(it);
  const DateFormatWord base = Prefs_GetDateFormat(file);
  const bool with_place = (w & (kDateItemDatePlace | kDateItemPlace)) != 0;
  char place[kValueTextSize];
  if (two_lines && line == 1) {
    const int form = LocApprox_CombineState(0, attempt, 1, nullptr);
    *final = LocApprox_PlaceForm(place0().c_str(), form, place, sizeof place) != 0;
    return place;
  }
  if (!with_place || two_lines) {
    // The date alone, in shorter forms as attempts fail.
    int year_only = 0;
    // year_only reports that the format has reached its last stage. An empty date is final at
    // once, as no format could shorten it.
    const DateFormatWord f =
        DateNewFormat(base, static_cast<std::uint16_t>(attempt), 0, &year_only);
    *final = year_only != 0 || date0.empty();
    return fact_text(file, ind, mrg, code, f, l, value_index);
  }
  // Date and place, or the place alone: the date takes half the attempts, the place the rest.
  const int date_steps = attempt / 2;
  int year_only = 0;
  const DateFormatWord f =
      DateNewFormat(base, static_cast<std::uint16_t>(date_steps), 0, &year_only);
  const int form = LocApprox_CombineState(0, attempt - date_steps, 1, nullptr);
  const bool place_last = LocApprox_PlaceForm(place0().c_str(), form, place, sizeof place) != 0;
  // The result is final only when neither part can shrink further. A date that is not shown or is
  // empty does not hold this back.
  const bool place_only = (w & kDateItemDatePlace) == 0;
  *final = (place_only || date0.empty() || year_only != 0) && place_last;
  std::string text;
  if (!place_only && !date0.empty()) {
    text = fact_text(file, ind, mrg, code, f, l, value_index);
  } else if (l.present_form != 0) {
    // Without a date to carry it, the date's label is put in front of the place by itself.
    text = Fact_LabelText(file, ind, mrg, code, l.present_form, 1, l.short_label, 0, value_index);
  }
  // Returning before the blank is added keeps a date or label without a place free of a trailing
  // separator.
  if (place[0] == 0) return text;
  if (!text.empty()) text += Label(kLabelBlank);
  if (w & kDateItemPlaceLabel) {
    const std::string label =
        Fact_LabelForm(file, place_code, ind, mrg, kLabelFormShown, l.short_label);
    if (!label.empty()) text += label + Label(kLabelBlank);
  }
  return text + place;
}

// ---- Names ----

struct TwoLineFormat {
  // The item's name format code, and the format used for each of its two output lines.
  std::uint32_t code;
  std::int32_t line0, line1;
};
constexpr TwoLineFormat kTwoLineFormats[] = {
    {0x22, 62, 6},  {0x23, 63, 6},  {0x24, 32, 6},  {0x25, 64, 6},  {0x26, 65, 6}, {0x29, 62, 13},
    {0x2A, 63, 13}, {0x2B, 32, 13}, {0x2C, 64, 13}, {0x2D, 65, 13}, {0x30, 7, 66}, {0x37, 14, 66},
};

bool two_line_format(std::uint32_t code) {
  return std::any_of(std::begin(kTwoLineFormats), std::end(kTwoLineFormats),
                     [code](const TwoLineFormat& f) { return f.code == code; });
}

// Called with the item's own field code and not with the code the name is read under, so a spouse
// item gets IND_SPOUSE_AKA although its name is read as IND_NAME.
unsigned aka_of(unsigned code) {
  switch (code) {
    case IND_SPOUSE:
      return IND_SPOUSE_AKA;
    case IND_FATHER:
      return IND_FATHER_AKA;
    case IND_MOTHER:
      return IND_MOTHER_AKA;
    default:
      return IND_AKA;
  }
}

// Works out whose name is meant, then the line's format and labels, then the number prefix, and
// last the name itself. Leaving early for a hidden or missing name still sets *more and *final, so
// the caller can rely on both.
std::string name_item(ViewState* v, const ViewItem& it, std::uint32_t ind, std::uint32_t chart,
                      std::uint32_t mrg, int line, int attempt, bool hide,
                      std::uint32_t text_options, bool* more, bool* final) {
  FamilyFile* file = file_of(v);
  const unsigned code = it.FieldCode;
  *more = false;
  *final = true;
  const std::uint32_t current = v->owner != nullptr ? v->owner->current_ind : 0;
  // A spouse is named only in the box of the view's current individual. Hiding the marriage facts
  // also hides the parents' names, which the record class test in ChartBox_ItemText does not cover
  // for this field type by itself.
  if ((code == IND_SPOUSE && ind != current) ||
      ((code == IND_FATHER || code == IND_MOTHER) && hide)) {
    return {};
  }
  // The subject: the box's individual, or the other spouse of the box's marriage.
  std::uint32_t subject = ind;
  unsigned subject_code = code;
  if (code == IND_SPOUSE) {
    // Without a marriage the subject is 0, and the item ends below as prefix or empty-name text.
    subject = mrg != 0 ? Mrg_GetSpouseOf(file, ind, mrg) : 0;
    subject_code = IND_NAME;
  }
  const bool two = two_line_format(it.Format);
  const int source_line = two ? 2 : 1;
  const bool source = (it.Flags & kItemSourceLine) != 0;
  // Only the line right after the name can hold the source; any later line is empty and reports
  // nothing further.
  if (line >= source_line) {
    if (!source || line != source_line) return {};
    return fact_text(file, subject, 0, IND_NAME_SOURCE, 0, label_options(it), 0);
  }
  *more = (two && line == 0) || source;

  // Codes outside the two-line table keep the item's own format for both lines.
  std::int32_t f0 = it.Format;
  std::int32_t f1 = it.Format;
  bool mark_on_1 = false;
  ChartBox_NameFormats(it.Format, &f0, &f1, &mark_on_1);
  int at_end = 0;
  // Each attempt steps the line's format to a shorter one. The limit of 8 in the next statement
  // ends the retries even if the step never reports its end.
  const std::int32_t format =
      NameFormat_Step(line == 0 ? f0 : f1, static_cast<std::uint16_t>(attempt), 0, &at_end);
  *final = at_end != 0 || attempt >= 8;
  std::uint32_t style = (it.Flags & kItemNameStyle2) ? kNameFlagBit27 : 0;
  if ((it.Flags & kItemNameStyle1) && (line == 1) == mark_on_1) style |= kNameFlagShortKind;
  LabelOptions l = label_options(it);
  // An individual's own name is never labelled when it is there, while spouse and parent names are
  // labelled regardless of kItemShowLabel. The second line drops both forms so that the label is
  // not repeated.
  l.present_form = (code == IND_NAME || (two && line == 1)) ? 0 : kLabelFormShown;
  if (two && line == 1) l.empty_form = 0;

  std::string prefix;
  // Numbers go on the first line only. Chart number 12 and reference number A7 read 12, blank, A7,
  // blank, then the name; a zero chart number or an empty reference adds neither text nor blank.
  if (line == 0) {
    // The chart number as plain digits: the item's numbering system (its Value) names no other
    // form that the trees number their boxes in.
    if ((it.Flags & kItemChartNumber) && chart != 0) {
      prefix += std::to_string(chart) + Label(kLabelBlank);
    }
    if ((it.Flags & kItemRefNumber) && subject != 0) {
      const std::string ref = value_text(file, subject, 0, IND_REF_NUM, 0, 0);
      if (!ref.empty()) prefix += ref + Label(kLabelBlank);
    }
  }
  // Parents are exempt because their names are fetched through the box's individual by field code.
  // An empty box can still show its chart number, since the prefix is already built.
  if (subject == 0 && code != IND_FATHER && code != IND_MOTHER) {
    if ((text_options & kChartBoxEmptyName) && line == 0)
      return prefix + String_Load(kStringEmptyName);
    return prefix;
  }
  // In the labels view a name item with its format record names the label's person, couple or
  // household; the view's one-label-per setting tells a label of one individual.
  if ((it.Flags & kItemFormatRecord) != 0 && code == IND_NAME && line == 0) {
    // A group setting of 0 is passed on as 1. The attempt is not passed to NameLine_Text, so a
    // retry composes the same text while *final still follows the item's name format.
    const std::uint32_t per = Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyLabelOption);
    const std::uint32_t group = Style_GetValue(file, v->styleSet, 0, 0, kStyleKeyGroup);
    return prefix + NameLine_Text(file, subject, mrg, group != 0 ? group : 1, &it.Record,
                                  per == kLabelsPerIndividual ? kNameLineIndividual : 1, 1, 0);
  }
  std::string name;
  // The alternate name is tried first, chosen by Format2; when it gives no text, the ordinary name
  // is read with the same format, label and style.
  if (it.Flags & kItemPreferAka) {
    name = fact_text(file, subject, mrg, subject_code, static_cast<std::uint32_t>(format), l, 0,
                     code, style, 1, it.Format2, aka_of(code));
  }
  if (name.empty()) {
    name = fact_text(file, subject, mrg, subject_code, static_cast<std::uint32_t>(format), l, 0,
                     code, style);
  }
  return prefix + name;
}

// ---- Other value types ----

std::string parents_item(FamilyFile* file, std::uint32_t ind) {
  const std::uint32_t father = Ind_GetFather(file, ind, 0);
  const std::uint32_t mother = Ind_GetMother(file, ind, 0);
  std::string text;
  if (father != 0) {
    text = value_text(file, ind, 0, IND_PARENTAGES_1, 0, 0) + Label(kLabelBlank) +
           Fact_LabelForm(file, IND_FATHER, ind, 0, kLabelFormShown, 0);
    if (mother != 0) text += ", ";
  }
  if (mother != 0) {
    text += value_text(file, ind, 0, IND_PARENTAGES_2, 0, 0) + Label(kLabelBlank) +
            Fact_LabelForm(file, IND_MOTHER, ind, 0, kLabelFormShown, 0);
  }
  return text;
}

// These fields are shortened by the place rules of LocApprox_PlaceForm, not by passing the attempt
// number on to Fact_Text.
bool is_place_line(unsigned code) {
  return code == IND_STATE || code == IND_COUNTRY || code == IND_CITYSTZIP || code == IND_ZIPCITY;
}

std::string line_item(FamilyFile* file, const ViewItem& it, std::uint32_t ind, std::uint32_t mrg,
                      int line, int attempt, bool join, std::uint32_t value_index, bool* more,
                      bool* final) {
  const unsigned code = it.FieldCode;
  const LabelOptions l = label_options(it);
  *more = false;
  *final = true;
  if (code == IND_DEATH_CAUSE || code == IND_MEDICAL) {
    if (line == 0) {
      *more = (it.Flags & kItemSourceLine) != 0;
      return fact_text(file, ind, mrg, code, 0, l, value_index);
    }
    if (line == 1 && (it.Flags & kItemSourceLine)) {
      const unsigned source = code == IND_DEATH_CAUSE ? IND_DEATH_CAUSE_SOURCE : IND_MEDICAL_SOURCE;
      return fact_text(file, ind, mrg, source, 0, l, value_index);
    }
    return {};
  }
  if (code == IND_STREET_1) {
    if (line == 0) {
      *more = true;
      return fact_text(file, ind, mrg, code, 0, l, value_index);
    }
    return line == 1 ? value_text(file, ind, mrg, IND_STREET_2, 0, value_index) : std::string();
  }
  if (is_place_line(code)) {
    if (line != 0) return {};
    const std::string whole = value_text(file, ind, mrg, code, 0, value_index);
    char place[kValueTextSize];
    const int form = LocApprox_CombineState(0, attempt, 1, nullptr);
    *final = LocApprox_PlaceForm(whole.c_str(), form, place, sizeof place) != 0;
    // With no place text, fact_text takes over so that the item's choice for labelling empty
    // values still applies.
    if (place[0] == 0) return fact_text(file, ind, mrg, code, 0, l, value_index);
    // The shortened place does not come from Fact_Text, so its label has to be joined on by hand.
    const std::string label =
        Fact_LabelText(file, ind, mrg, code, l.present_form, 1, l.short_label, 0, value_index);
    return label.empty() ? std::string(place) : label + Label(kLabelBlank) + place;
  }
  if (line != 0) return {};
  return fact_text(file, ind, mrg, code, static_cast<std::uint32_t>(attempt) | join_format(join), l,
                   value_index);
}

}  // namespace

void ChartBox_NameFormats(std::uint32_t code, std::int32_t* line0, std::int32_t* line1,
                          bool* mark_on_line1) {
  *line0 = *line1 = static_cast<std::int32_t>(code);
  *mark_on_line1 = false;
  for (const TwoLineFormat& f : kTwoLineFormats) {
    if (f.code != code) continue;
    *line0 = f.line0;
    *line1 = f.line1;
    *mark_on_line1 = code == 0x30 || code == 0x37;
  }
}

// Resets *out, handles what needs no record, then passes the item to the helper for its value
// type. The helpers only set more and final; the caller asks for the next line while 1 is returned
// and for a higher attempt while final is false.
int ChartBox_ItemText(ViewState* view, std::uint32_t individual, std::uint32_t chart_number,
                      std::uint32_t marriage, std::uint32_t item, int line, char* buffer,
                      std::size_t size, int attempt, bool hide_marriage_facts,
                      std::uint32_t box_number, std::uint32_t text_options, bool join,
                      std::uint32_t value_index, ChartItemOut* out) {
  FamilyFile* file = file_of(view);
  const ViewItem& it = *View_GetItem(view, item);
  const unsigned code = it.FieldCode;
  Out text(buffer, size);
  *out = ChartItemOut{};
  out->final = true;
  // Added before the early returns, so the first item shows the box number even when it is a blank
  // row, is hidden or has no file.
  if (box_number != 0 && item == view->items.firstItem && line == 0) {
    char number[32];
    std::snprintf(number, sizeof number, Label(kLabelBoxNumber), static_cast<int>(box_number));
    text.Add(number);
  }
  if (code == RPT_BLANKROW) {
    text.Add(Label(kLabelBlank));
    return 0;
  }
  if (file == nullptr) return 0;
  out->valueType = Field_GetValueType(file, code);
  // Comes after the value type is stored, so the caller still learns the type of a hidden field.
  // The text stays empty and final stays true.
  if (hide_marriage_facts && Field_GetRecordClass(file, code) == kRecordClassMarriage) return 0;
  bool more = false;
  bool final = true;
  switch (out->valueType) {
    case kValueDate:
      text.Add(
          date_item(file, it, individual, marriage, line, attempt, value_index, &more, &final));
      break;
    case kValueParentRelation:
      if (line == 0) text.Add(parents_item(file, individual));
      break;
    case kValueTextLine:
      text.Add(line_item(file, it, individual, marriage, line, attempt, join, value_index, &more,
                         &final));
      break;
    case kValueMarriageKind:
    case kValueMarriageStatus:
    case kValueRefNumber:
    case kValueSex:
      if (line == 0) {
        text.Add(fact_text(file, individual, marriage, code,
                           static_cast<std::uint32_t>(attempt) | join_format(join),
                           label_options(it), value_index));
      }
      // These values have two forms, attempts 0 and 1; the attempt number itself goes in as part
      // of the format.
      final = attempt >= 1;
      break;
    case kValuePersonalName:
      text.Add(name_item(view, it, individual, chart_number, marriage, line, attempt,
                         hide_marriage_facts, text_options, &more, &final));
      break;
    default:
      if (line != 0) break;
      // The label is shown whatever the item's flags say, and the number follows even when it is
      // 0.
      if (code == RPT_STANDARDNUM) {
        // The chart number as plain digits, as in the name item's number prefix.
        text.Add(Fact_LabelText(file, individual, marriage, code, kLabelFormShown, 1, 0, 0, 0));
        text.Add(Label(kLabelBlank));
        text.Add(std::to_string(chart_number));
      } else if (code == RPT_CUSTOMFLD) {
        text.Add(it.Label);
      } else {
        text.Add(fact_text(file, individual, marriage, code,
                           static_cast<std::uint32_t>(attempt) | join_format(join),
                           label_options(it), value_index));
        final = attempt >= 1;
      }
      break;
  }
  out->final = final;
  return more ? 1 : 0;
}

namespace {

// Type 1 accepts attachments of every type. The any-category text is compared exactly, as it is a
// program string, while a real category is compared without case under the user's locale.
bool category_matches(FamilyFile* file, std::uint32_t attachment, const ViewItemPicture& p) {
  const std::uint32_t type = p.PictureObjType;
  if (type != 1 && Attch_GetObjType(file, attachment, ATTCH_OBJ_TYPE) != type) return false;
  if (std::strcmp(p.PictureCategory, String_Load(kStringAnyCategory)) == 0) return true;
  const char* category =
      Line_Text(file, Attch_GetTextChain(file, attachment, ATTCH_CATEGORY), ATTCH_CATEGORY);
  // A result of 0 is taken as equal here, unlike Win32's CompareString, which returns 2 for equal
  // strings.
  return Locale_StringCompare(LOCALE_USER_DEFAULT, NORM_IGNORECASE, category, -1, p.PictureCategory,
                              -1) == 0;
}

std::uint32_t choose_picture(ViewState* v, const ViewItem& it, std::uint32_t ind, std::uint32_t mrg,
                             bool hide, std::uint32_t item) {
  FamilyFile* file = file_of(v);
  const bool of_marriage = it.FieldCode == MRG_PHOTO_OBJ;
  // A hidden marriage is treated like a missing record: no attachment is looked up, but the
  // fallback below still applies.
  const std::uint32_t record = of_marriage ? (hide ? 0 : mrg) : ind;
  const ViewItemPicture& p = it.Picture;
  std::uint32_t chosen = 0;
  if (record != 0) {
    const auto at = [&](std::uint32_t position) {
      return of_marriage ? Mrg_GetAttach(file, record, MRG_ATTCHS, position)
                         : Ind_GetAttach(file, record, IND_ATTCHS, position);
    };
    switch (p.PictureChoice) {
      case 0:
        chosen = at(v->kind == kGroupSheetKind ? kPictureOfSheet
                    : v->kind == kLabelsKind   ? kPictureOfLabels
                                               : kPictureOfOthers);
        break;
      case 1:
        chosen = at(kPictureChoice1);
        break;
      case 2:
        chosen = at(kPictureChoice2);
        break;
      case 3: {
        const std::uint32_t count =
            of_marriage ? Mrg_GetAttachCount(file, record) : Ind_GetAttachCount(file, record);
        // Positions are inclusive of the count: with 12 attachments, 10, 11 and 12 are tried. The
        // first match ends the loop, so list order decides between several.
        for (std::uint32_t i = kFirstScrapbookEntry; i <= count && chosen == 0; ++i) {
          const std::uint32_t a = at(i);
          if (a != 0 && category_matches(file, a, p)) chosen = a;
        }
        break;
      }
      default:
        break;
    }
  }
  // Applies whenever nothing was chosen, whether for lack of a record, a picture or a match. The
  // style key includes the item number, so each item has its own fixed picture.
  if (chosen == 0 && p.PictureFallback == 5) {
    chosen =
        Style_GetValue(file, View_ItemsSet(v), 0, 0, StyleKey_Make(kStyleItemFixedPicture, item));
  }
  return chosen;
}

}  // namespace

int ChartBox_PictureItem(ViewState* view, std::uint32_t individual, std::uint32_t marriage,
                         std::uint32_t item, int line, char* buffer, std::size_t size,
                         bool hide_marriage_facts, ChartItemOut* out) {
  FamilyFile* file = file_of(view);
  const ViewItem& it = *View_GetItem(view, item);
  const std::uint32_t flags = it.Picture.PictureFlags;
  Out text(buffer, size);
  out->final = true;
  if (file == nullptr) return 0;
  if (line == 0) {
    out->attachment = choose_picture(view, it, individual, marriage, hide_marriage_facts, item);
    // Whether lines follow depends on the flags alone, so an item without a picture still takes
    // its caption and date lines.
    return (flags & (kPictureCaptionLine | kPictureDateLine)) != 0 ? 1 : 0;
  }
  const bool caption = (flags & kPictureCaptionLine) != 0;
  if (caption && line == 1) {
    // The attachment number goes in the place of the individual, because the field code belongs to
    // an attachment record.
    text.Add(value_text(file, out->attachment, 0, ATTCH_CAPTION, 0, 0));
    return (flags & kPictureDateLine) != 0 ? 1 : 0;
  }
  if ((flags & kPictureDateLine) != 0 && line == (caption ? 2 : 1)) {
    text.Add(value_text(file, out->attachment, 0, ATTCH_DATE_ORIGIN, Prefs_GetDateFormat(file), 0));
  }
  return 0;
}
