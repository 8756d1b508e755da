// The RTF control words the filters know, in eight lists by what they act on. Each list is one
// string of words ordered by first letter, each followed by a blank; a word's number is its
// position from 1. The import looks words up in the order of kRtfWordLists; the export writes
// from the same lists.
#pragma once

#include <cstdint>
#include <string_view>

enum class RtfGroup : int8_t {
  kNone = 0,
  kSpecial = 1,
  kDestination = 2,
  kDocument = 3,
  kPage = 4,
  kParagraph = 5,
  kCharacter = 6,
  kTable = 7,
  kInfo = 8,
};

inline constexpr char RtfSpecialWords[] =
    "bullet ldblquote line lquote page par rdblquote rquote sect tab ";
inline constexpr char RtfDestinationWords[] =
    "comment footer footerl footerf footerr footnote ftncn ftnsep ftnsepc header headerl headerf "
    "headerr rxe ";
inline constexpr char RtfDocumentWords[] =
    "ansi bin colortbl deff fonttbl jpegblip mac macpict objdata object objh objw pict pich "
    "pichgoal picscalex picscaley picw picwgoal pngblip result rtf sbasedon stylesheet trowd "
    "wmetafile ";
inline constexpr char RtfPageWords[] = "margb margl margr margt paperh paperw ";
inline constexpr char RtfParagraphWords[] =
    "box brdrb brdrcf brdrdb brdrdot brdrl brdrr brdrs brdrsh brdrt brdrth brdrw brsp fi keepn li "
    "pagebb pard qc qj ql qr ri sa sb shading sl tldot tlhyph tqc tqdec tqr tx ";
inline constexpr char RtfCharacterWords[] =
    "b bk blue caps cchs cf dn expnd f fcharset fs green i outl plain red s scaps shad strike sub "
    "super tc tcl ul uld uldb ulw up v xe ";
inline constexpr char RtfTableWords[] =
    "cell cellx clbrdrb clbrdrl clbrdrr clbrdrt clmgf clmrg intbl row trbrdrb trbrdrh trbrdrl "
    "trbrdrr trbrdrv trbrdrt trgaph trhdr trkeep trleft trqc trql trqr trrh ";
inline constexpr char RtfInfoWords[] =
    "author buptim creatim doccomm dy edmins hr id keywords min mo nextfile noofchars nofpages "
    "nofwords operator printtim revtim sec subject title verno version yr ";

// The number of `word` in `list` (0 when it is not there); usable in case labels.
constexpr int RtfWordNumber(const char* list, std::string_view word) {
  int number = 1;
  std::size_t at = 0;  // where the current word starts
  for (std::size_t i = 0; list[i] != 0; ++i) {
    if (list[i] != ' ') continue;
    bool same = i - at == word.size();
    for (std::size_t k = 0; same && k < word.size(); ++k) same = list[at + k] == word[k];
    if (same) return number;
    ++number;
    at = i + 1;
  }
  return 0;
}

struct RtfWordList {
  RtfGroup group;
  const char* words;
};
inline constexpr RtfWordList kRtfWordLists[8] = {
    {RtfGroup::kSpecial, RtfSpecialWords},     {RtfGroup::kDestination, RtfDestinationWords},
    {RtfGroup::kDocument, RtfDocumentWords},   {RtfGroup::kPage, RtfPageWords},
    {RtfGroup::kParagraph, RtfParagraphWords}, {RtfGroup::kCharacter, RtfCharacterWords},
    {RtfGroup::kTable, RtfTableWords},         {RtfGroup::kInfo, RtfInfoWords}};

struct RtfWordRef {
  RtfGroup group = RtfGroup::kNone;
  int number = 0;  // position in its list from 1
};

// The list and number of a word (exactly its letters), or group kNone.
RtfWordRef RtfFindWord(std::string_view word);
// The word with that number in the group's list (empty when none).
std::string_view RtfWordName(RtfGroup group, int number);
