// The Soundex calculator (People > Soundex Calculator): a name, starting with the current
// individual's, and its Soundex value, recomputed as the user types or picks another individual
// in the Index of Individuals.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct FrameDoc;

constexpr std::uint16_t kSoundexRequestTag = 0x4353;
constexpr int kSoundexName = 1000;
constexpr int kSoundexChoose = 1002;
constexpr int kSoundexValue = 1006;
constexpr int kSoundexNameMost = 64;

struct SoundexRequest {
  std::uint16_t tag = kSoundexRequestTag;
  HWND dialog = nullptr;
  FrameDoc* document = nullptr;
  std::uint32_t individual = 0;
  std::uint32_t nameField = 1;  // 1 the name, 2 the also-known-as name
  std::uint32_t married = 0;    // the married-name row was picked
};

// The Soundex value the dialog shows for a text: leading characters that are not letters are
// skipped, equal codes separated by any other character stay apart, and the first character is
// the unaccented capital of the first letter.
std::string Soundex_Value(const char* text);
// The text the dialog starts with for the request's individual (empty without one).
std::string Soundex_NameText(const SoundexRequest* request);
// Frame command 266: the dialog over the frame's document and current individual.
void Soundex_Command(HWND frame);
