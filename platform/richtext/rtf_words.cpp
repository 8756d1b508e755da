// The control-word lists and their lookup.
#include "platform/richtext/rtf_words.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Words and their group and number are looked up in both directions through one pair of tables,
// built from kRtfWordLists on the first call and shared by both functions. The keys and names are
// views into the constant word strings, so no text is copied.
struct Tables {
  std::unordered_map<std::string_view, RtfWordRef> by_name;
  std::vector<std::string_view> names[9];
};

const Tables& tables() {
  static const Tables t = [] {
    Tables built;
    for (const RtfWordList& list : kRtfWordLists) {
      std::string_view rest(list.words);
      int number = 0;
      while (!rest.empty()) {
        const std::size_t blank = rest.find(' ');
        const std::string_view word = rest.substr(0, blank);
        // Each list must end in a blank: without it find returns npos, blank + 1 wraps to 0 and
        // the loop never ends.
        rest.remove_prefix(blank + 1);
        ++number;
        // The first list that holds a word wins, as the lookup goes through them in order.
        built.by_name.emplace(word, RtfWordRef{list.group, number});
        built.names[int(list.group)].push_back(word);
      }
    }
    return built;
  }();
  return t;
}

}  // namespace

RtfWordRef RtfFindWord(std::string_view word) {
  const auto& by_name = tables().by_name;
  auto it = by_name.find(word);
  return it == by_name.end() ? RtfWordRef{} : it->second;
}

std::string_view RtfWordName(RtfGroup group, int number) {
  const auto& names = tables().names[int(group)];
  // Numbers start at 1, so 0 from a failed lookup gives an empty name.
  if (number < 1 || number > int(names.size())) return {};
  return names[number - 1];
}
