// The texts the comparison dialogs show: a long value cut to a window around the place where the
// two sides start to differ, and the strings both dialogs share.
#pragma once

#include <cstdint>
#include <string>

// Outside strings of the comparison dialogs.
constexpr unsigned kStrCompareUnknownName = 1652;
constexpr unsigned kStrCompareParents = 16162;
constexpr unsigned kStrCompareSpouse = 16163;
constexpr unsigned kStrCompareOtherParents = 16164;
constexpr unsigned kStrCompareFileRow = 16184;
constexpr unsigned kStrCompareOtherSpouses = 16185;
constexpr unsigned kStrCompareEmpty = 16295;
constexpr unsigned kStrCompareNoRefNum = 16301;
// The Yes/No question of the source dialog's Cancel.
constexpr unsigned kMsgCompareCancelSources = 16171;

// Texts up to this length are shown whole; a longer one shows this many characters.
constexpr std::size_t kCompareWindowChars = 120;

// Cuts text to its window around offset: whole up to 120 characters, otherwise 120 characters
// starting 20 before the offset (held at least 100 from the end), with "... " in front when the
// start is cut and " ..." at the end when the end is. An empty result is the outside string for
// "empty".
std::string MergeDlg_TextWindow(std::string text, std::uint32_t offset);

// Drops one trailing CR LF (or lone LF).
void MergeDlg_TrimLineEnd(std::string* text);
