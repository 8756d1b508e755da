/*
 * Finds the region code of a place text with a word list, turns codes into names and logs places
 * with their regions. LocApprox_Load has to succeed before LocApprox_Match can find anything;
 * LocApprox_Match cuts the text into parts from its end and MatchPart reads each one.
 * LocApprox_Prepare writes only if the load was given a report folder, since the open log is its
 * sign to work. LocApprox_Close drops words and log together, leaving the record ready for another
 * load.
 */
#include "app/maps/region_codes.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/maps/place_text.h"
#include "app/names/region_table.h"
#include "app/names/word_list.h"
#include "app/records/fact_display.h"
#include "app/records/field_text.h"
#include "platform/win/folders.h"
#include "wrapper/string_res.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A word list slot's region: the low byte of its number; -1 for no slot.
int RegionOf(const WordList& words, std::int32_t slot) {
  const WordEntry* entry = slot >= 0 ? words.Entry(slot) : nullptr;
  // Number 0x0105 gives region 5. A low byte of 0 stays apart from -1: the words are known but
  // stand for no region, and MatchPart relies on that difference.
  return entry != nullptr ? static_cast<int>(entry->number & 0xFF) : -1;
}

// The region of one part: the whole part, then its phrases from the end. -1 when nothing in it
// matches; 0 when what matched has no region.
int MatchPart(const WordList& words, std::string_view part) {
  // The copy supplies the terminator Find needs. Word offsets measured in part hold in it too, as
  // both have the same characters.
  std::string whole(part);
  const int region = RegionOf(words, words.Find(whole.c_str()));
  // Region 0 also ends the reading here, so a part listed as a place of no region is not taken
  // apart into words.
  if (region >= 0) return region;
  struct Word {
    std::size_t start, end;
  };
  std::vector<Word> w;
  for (std::size_t i = 0; i < part.size();) {
    while (i < part.size() && IsBlank(part[i])) ++i;
    const std::size_t start = i;
    while (i < part.size() && !IsBlank(part[i])) ++i;
    if (i > start) w.push_back({start, i});
  }
  int found = -1;
  // Pairs are tried before single words. For three words A B C the order is "B C", "C", "A B",
  // "B", "A", until one gives a region above 0.
  for (std::size_t k = w.size(); k > 0;) {
    --k;
    if (k > 0) {
      const int pair = RegionOf(
          words, words.FindPrefix(whole.c_str() + w[k - 1].start, w[k].end - w[k - 1].start));
      if (pair > 0) return pair;
      if (pair == 0) {
        found = 0;  // a place of no region: neither of its words is read alone
        // With the loop's own step this skips both words of the pair: if "B C" has region 0,
        // reading goes on at A.
        --k;
        continue;
      }
    }
    const int single =
        RegionOf(words, words.FindPrefix(whole.c_str() + w[k].start, w[k].end - w[k].start));
    if (single > 0) return single;
    if (single == 0) found = 0;
  }
  return found;
}

// A field of the place log: its tabs and line breaks become blanks, so that one call writes one
// line of the right number of columns whatever the place text holds.
std::string LogField(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return out;
}

}  // namespace

char* Region_GetName(int code, char* out, std::size_t size) {
  if (code < kRegionStateFirst || code > kRegionCountryLast) return PlaceText_Copy("", out, size);
  char name[kStringBufferSize];
  String_LoadBuffer(kRegionNameBase + static_cast<unsigned>(code), name, sizeof name);
  return PlaceText_Copy(name, out, size);
}

int LocApprox_Load(LocApprox* matcher, const char* report_folder) {
  if (matcher == nullptr) return kApproxInit;
  // Closing first releases the words and log of an earlier load, and means that each failure below
  // leaves an empty record.
  LocApprox_Close(matcher);
  const std::string path = find_data_file(kPlaceWordsFile);
  WordList* words = WordList_Create();
  if (path.empty() || words->LoadFromFile(path.c_str()) == 0) {
    WordList_Destroy(words);
    return kApproxInit;
  }
  // A file that loads but has no slot with text is refused as invalid, apart from one that cannot
  // be read.
  bool any = false;
  for (std::uint32_t slot = 0; slot < words->slot_count() && !any; ++slot) {
    const WordEntry* entry = words->Entry(static_cast<std::int32_t>(slot));
    any = entry != nullptr && entry->text[0] != 0;
  }
  if (!any) {
    WordList_Destroy(words);
    return kApproxInvalid;
  }
  if (report_folder != nullptr && report_folder[0] != 0) {
    const std::string log = std::string(report_folder) + "/" + kPlaceLogFile;
    matcher->log = std::fopen(log.c_str(), "wb");
    if (matcher->log == nullptr) {
      WordList_Destroy(words);
      return kApproxCant;
    }
  }
  // The words are handed over last; until then the failure paths own the local list and destroy it
  // themselves.
  matcher->words = words;
  return kApproxNone;
}

int LocApprox_Match(const LocApprox* matcher, const char* place) {
  if (matcher == nullptr || matcher->words == nullptr || place == nullptr) return 0;
  const std::string_view text(place);
  for (std::size_t end = text.size();;) {
    // The search looks at end - 1 and leftwards. An end of 0, reached when the text begins with a
    // separator, must be caught first: end - 1 would wrap round and search the whole text again
    // without end.
    const std::size_t separator =
        end == 0 ? std::string_view::npos : text.find_last_of(",/", end - 1);
    const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    if (start < end) {
      const int region = MatchPart(*matcher->words, text.substr(start, end - start));
      // Region 0 does not stop the walk; the part to the left is still read. "Paris, Texas" tries
      // " Texas" first and "Paris" only if that gives no region.
      if (region > 0) return region;
    }
    if (separator == std::string_view::npos) return 0;
    end = separator;
  }
}

int LocApprox_Prepare(LocApprox* matcher, unsigned string_id, std::int32_t submission,
                      FamilyFile* file, std::uint32_t individual, unsigned field, const char* place,
                      int code) {
  if (matcher == nullptr || matcher->log == nullptr || place == nullptr || place[0] == 0) {
    return kApproxNone;
  }
  char marker[kStringBufferSize];
  String_LoadBuffer(string_id, marker, sizeof marker);
  const std::string name = individual != 0 ? Ind_FormatName(file, individual, 0, 1, 0, 0) : "";
  const char* fact = Fact_Name(file, static_cast<std::uint16_t>(field));
  // The count is 1 or 0, so a null or empty fact name gives an empty column instead of reading a
  // character that is not there.
  const std::string letter(fact != nullptr && fact[0] != 0 ? 1 : 0, fact != nullptr ? fact[0] : 0);
  char region[kStringBufferSize];
  Region_GetName(code, region, sizeof region);
  const std::string line = LogField(std::string_view(marker).substr(0, 4)) + '\t' +
                           std::to_string(submission) + '\t' + LogField(name) + '\t' +
                           LogField(letter) + '\t' + LogField(place) + '\t' + LogField(region) +
                           "\r\n";
  // Flushing after each line makes a failed write show in this call's answer, not at some later
  // line or at the close.
  if (std::fwrite(line.data(), 1, line.size(), matcher->log) != line.size() ||
      std::fflush(matcher->log) != 0) {
    return kApproxCant;
  }
  return kApproxNone;
}

void LocApprox_Close(LocApprox* matcher) {
  if (matcher == nullptr) return;
  if (matcher->log != nullptr) std::fclose(matcher->log);
  WordList_Destroy(matcher->words);
  *matcher = LocApprox{};
}
