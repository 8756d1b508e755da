// The small picture dialogs: the compression dialog that chooses a picture's compression level
// (and, for Photo CD, its resolution) while estimating the disk space, the brightness of printed
// pictures, and the widest caption of a view's placed pictures; with the arithmetic they show,
// kept apart so that it can be checked by itself.
#pragma once

#include <cstdint>
#include <string>

#include "app/names/style_set.h"
#include "platform/win/types.h"

struct FamilyFile;

constexpr int kCompressModePhotoCd = 0;
constexpr int kCompressModeFile = 2;

constexpr std::uint16_t kCompressTag = 0x5043;
constexpr std::uint16_t kBrightnessTag = 0x5443;
constexpr std::uint16_t kCaptionPropsTag = 0x5043;

// Controls.
constexpr int kCompressFirstLevel = 101;  // 101-110: level = 110 - id
constexpr int kCompressLastLevel = 110;
constexpr int kCompressFirstRes = 201;  // 201-206: resolution = id - 200
constexpr int kCompressLastRes = 206;
constexpr int kCompressEstimate = 301;
constexpr int kCompressFit = 302;
constexpr int kBrightnessValue = 101;
constexpr int kBrightnessBar = 102;
constexpr int kCaptionInches = 1005;
constexpr int kCaptionCms = 1006;
constexpr int kCaptionWidth = 1007;
constexpr int kEditCaptionText = 1002;
constexpr int kEditCaptionShow = 1003;
constexpr int kPicPropsScale = 1001;
constexpr int kPicPropsScaleSpin = 1002;
constexpr int kPicPropsFade = 1003;
constexpr int kPicPropsFadeSpin = 1004;
constexpr std::uint16_t kEditCaptionTag = 0x4345;
constexpr std::uint16_t kPicPropsTag = 0x5050;

// Errors and undo steps.
constexpr std::int32_t kErrPicFileMissing = 147;
constexpr int kUndoOpCompression = 45;
constexpr int kUndoOpCaptionWidth = 88;
constexpr int kUndoOpEditCaption = 86;
constexpr int kUndoOpPictureProps = 87;

struct CompressRec {
  std::uint16_t tag = kCompressTag;
  HWND dialog = nullptr;
  FamilyFile* file = nullptr;
  int mode = kCompressModeFile;
  std::uint64_t freeBytes = 0;
  std::uint16_t level = 2;
  std::uint16_t resolution = 1;  // 0-based while the dialog runs
  std::int32_t initialised = 0;
  std::string fileName;
  std::uint64_t memSize = 0;
  std::uint16_t available = 6;
};

// The divisor of a level's estimate (level 0 is 3, not 1); the uncompressed size of a Photo CD
// resolution 1-6.
std::uint32_t Compress_Divisor(unsigned level);
std::uint64_t Compress_ResolutionBytes(unsigned resolution);
// The estimate: size / divisor, or the size itself when smaller than the divisor.
std::uint64_t Compress_Estimate(std::uint64_t size, unsigned level);
// Texts 301 and 302 for an estimate and the free bytes.
std::string Compress_EstimateText(std::uint64_t estimate);
std::string Compress_FitText(std::uint64_t free_bytes, std::uint64_t estimate);
// Free bytes for the user on the file system of a path (64 bits); 0 when it cannot be read.
std::uint64_t Compress_FreeBytes(const char* path);

// Mode 0 (Photo CD) or 2 (a picture file): true, and both values written back, on OK.
bool Compress_Box(HWND owner, FamilyFile* file, int mode, std::uint16_t* resolution,
                  std::uint16_t* level, const char* file_name, std::uint16_t resolutions);
// -100..100; true and the value on OK. The three values before it are not used.
bool Brightness_Box(HWND owner, int a, int b, int c, int* brightness);

// The caption width typed (in inches or centimetres) rounded to hundredths as stored: floor of
// hundredths + 0.55. false when outside 0.5 .. maximum.
bool Caption_RoundWidth(double typed, double maximum, double* rounded);
// The caption of a placed picture or free caption of a chart view: its text (at most 255
// characters, trimmed) and, for a placed item, whether it shows under the picture (undo step 86).
// Without an attachment a typed text becomes a new free caption on the view (a ViewState), placed
// at its last press; an empty text is taken as Cancel. True on OK.
bool Caption_Box(HWND owner, void* view, std::uint32_t record, FamilyFile* file,
                 std::uint32_t attachment);
// A placed picture's properties: its scale (10-200 percent, stored with the view's current placed
// item) and its fade (0-100 percent, the attachment's contrast), in undo step 87. A value out of
// range is refused with its message and the dialog stays. True on OK.
bool PictureProps_Dialog(HWND owner, void* view, std::uint32_t record, FamilyFile* file,
                         std::uint32_t attachment);
// The caption properties dialog over the view's style set: true on OK.
bool CaptionProps_Dialog(HWND owner, void* view, StyleSet set, FamilyFile* file,
                         std::uint32_t attachment);
