// Printing to PDF files, checked with pdfinfo and pdfimages (poppler-utils).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/dc.h"
#include "platform/win/dib.h"
#include "platform/win/font.h"
#include "platform/win/gdi_objects.h"
#include "platform/win/pdf_driver.h"
#include "platform/win/printer.h"
#include "platform/win/shapes.h"
#include "platform/win/text.h"

namespace {

std::string out_dir() {
  const char* home = std::getenv("GENVORA_HOME");
  std::filesystem::path dir = home ? home : "/tmp";
  std::filesystem::create_directories(dir);
  return dir.string();
}

// What a poppler tool says about a file.
std::string poppler(const char* tool, const std::string& file) {
  std::string result;
  FILE* p = popen((std::string(tool) + " '" + file + "' 2>&1").c_str(), "r");
  if (!p) return result;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) result += buffer;
  pclose(p);
  return result;
}
// pdfinfo's answer for a file (its own text, one "Key: value" a line).
std::string pdfinfo(const std::string& file) { return poppler("pdfinfo", file); }

// One field of pdfinfo's answer, its value trimmed.
std::string field(const std::string& info, const std::string& key) {
  const std::size_t at = info.find(key + ":");
  if (at == std::string::npos) return "";
  std::size_t begin = at + key.size() + 1;
  while (begin < info.size() && info[begin] == ' ') ++begin;
  return info.substr(begin, info.find('\n', begin) - begin);
}

int pages_drawn = 0;
BOOL count_and_continue(HDC, int) {
  ++pages_drawn;
  return TRUE;
}
BOOL cancel(HDC, int) { return FALSE; }

void draw_page(HDC dc, int n) {
  const int w = GetDeviceCaps(dc, HORZRES), h = GetDeviceCaps(dc, VERTRES);
  Rectangle(dc, 100, 100, w - 100, h - 100);
  HFONT font = CreateFont(-GetDeviceCaps(dc, LOGPIXELSY) / 4, 0, 0, 0, FW_NORMAL, 0, 0, 0,
                          ANSI_CHARSET, 0, 0, 0, 0, "Times New Roman");
  HGDIOBJ old = SelectObject(dc, font);
  const std::string text = "Page " + std::to_string(n);
  TextOut(dc, 300, 300, text.c_str(), static_cast<int>(text.size()));
  SelectObject(dc, old);
  DeleteObject(font);
}

TEST(Printing, LetterPortraitDocumentHasItsPagesAndSize) {
  HDC dc = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 300);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2550);  // 8.5 inches
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3300);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
  const std::string file = out_dir() + "/letter.pdf";
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Family Group Sheet", file.c_str(), nullptr, 0};
  pages_drawn = 0;
  EXPECT_EQ(SetAbortProc(dc, count_and_continue), 1);
  EXPECT_GT(StartDoc(dc, &doc), 0);
  for (int page = 1; page <= 3; ++page) {
    EXPECT_GT(StartPage(dc), 0);
    draw_page(dc, page);
    EXPECT_GT(EndPage(dc), 0);
  }
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_EQ(pages_drawn, 3);
  EXPECT_TRUE(DeleteDC(dc));
  const std::string info = pdfinfo(file);
  EXPECT_EQ(field(info, "Pages"), "3") << info;
  EXPECT_EQ(field(info, "Page size"), "612 x 792 pts (letter)") << info;
  EXPECT_EQ(field(info, "Title"), "Family Group Sheet") << info;
}

TEST(Printing, A4LandscapeFromTheDevmodeAndResetBetweenPages) {
  DEVMODE mode{};
  mode.dmFields = DM_PAPERSIZE | DM_ORIENTATION | DM_PRINTQUALITY;
  mode.dmPaperSize = DMPAPER_A4;
  mode.dmOrientation = DMORIENT_LANDSCAPE;
  mode.dmPrintQuality = 600;
  const std::string file = out_dir() + "/a4.pdf";
  HDC dc = CreateDC("WINSPOOL", "PDF", file.c_str(), &mode);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 600);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 7016);  // 297 mm at 600 dots per inch
  EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 297);
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Chart", nullptr, nullptr, 0};
  EXPECT_GT(StartDoc(dc, &doc), 0);  // to the output given to CreateDC
  StartPage(dc);
  draw_page(dc, 1);
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
  const std::string info = pdfinfo(file);
  EXPECT_EQ(field(info, "Pages"), "1") << info;
  EXPECT_EQ(field(info, "Page size"), "841.89 x 595.276 pts (A4)") << info;
}

// A colour picture on the PDF export printer's page is kept as a JPEG stream when its driver was
// set to a JPEG quality, and as its pixels otherwise; pdfimages names each image's encoding. A
// picture all in shades of grey (a scanned page) is kept as a one-component JPEG; one coloured
// pixel in its last row keeps it in colour. The pixels' top byte is no part of their colour.
TEST(Printing, PicturesOnTheExportPrinterAreKeptAsJpegWhenAsked) {
  constexpr int kWidth = 64, kHeight = 48;
  enum class Kind { kColour, kGrey, kGreyButOne };
  const auto picture = [](Kind kind) {
    std::vector<std::uint32_t> pixels(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const std::uint32_t v = (x * 4u + y) & 0xFF;
        pixels[y * kWidth + x] = kind == Kind::kColour ? (x * 4u) << 16 | (y * 5u) << 8 | 0x80
                                                       : 0xFF000000u | v << 16 | v << 8 | v;
      }
    }
    if (kind == Kind::kGreyButOne) pixels.back() = 0xFF102030u;
    return pixels;
  };
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const struct {
    Kind kind;
    DWORD setting;
    const char* colour;  // pdfimages' colour column when kept as JPEG
  } cases[] = {{Kind::kColour, 0, nullptr},          {Kind::kColour, kPdfJpegLow, "rgb"},
               {Kind::kColour, kPdfJpegHigh, "rgb"}, {Kind::kGrey, 0, nullptr},
               {Kind::kGrey, kPdfJpegHigh, "gray"},  {Kind::kGreyButOne, kPdfJpegHigh, "rgb"}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    const std::vector<std::uint32_t> pixels = picture(c.kind);
    const std::string name = "picture" + std::to_string(n++) + ".pdf";
    HPDFDRIVER driver = DriverInit("Picture export");
    SetDefaultDirectory(driver, out_dir().c_str());
    SetDefaultFileName(driver, name.c_str());
    SetPaperWidth(driver, 2159);
    SetPaperLength(driver, 2794);
    SetResolution(driver, 300);
    SetFileNameOptions(driver, c.setting);
    SetDefaultConfigEx(driver);
    DriverEnd(driver);
    HDC dc = CreateDC(nullptr, "Picture export", nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Picture", nullptr, nullptr, 0};
    ASSERT_GT(StartDoc(dc, &doc), 0);
    StartPage(dc);
    EXPECT_EQ(StretchDIBits(dc, 300, 300, 640, 480, 0, 0, kWidth, kHeight, pixels.data(), &info,
                            DIB_RGB_COLORS, SRCCOPY),
              kHeight);
    EndPage(dc);
    EndDoc(dc);
    DeleteDC(dc);
    const std::string list = poppler("pdfimages -list", out_dir() + "/" + name);
    EXPECT_NE(list.find(" 64    48"), std::string::npos) << list;
    EXPECT_EQ(list.find("jpeg") != std::string::npos, c.setting != 0) << list;
    if (c.colour != nullptr) {
      EXPECT_NE(list.find(std::string(c.colour) + " "), std::string::npos) << list;
    }
  }
}

// A disk that fills while the file is written (a file-size limit, in a child process of its
// own): the document ends in an error and no part of the file is left to pass for the whole.
TEST(Printing, ADocumentTheDiskCannotHoldFailsAndLeavesNoFile) {
  const std::string file = out_dir() + "/full.pdf";
  std::filesystem::remove(file);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{2000, 2000};
    setrlimit(RLIMIT_FSIZE, &limit);
    HDC dc = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
    DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "x", file.c_str(), nullptr, 0};
    if (StartDoc(dc, &doc) <= 0) _exit(3);
    for (int page = 1; page <= 3; ++page) {
      StartPage(dc);
      draw_page(dc, page);
      EndPage(dc);
    }
    const int ended = EndDoc(dc);
    DeleteDC(dc);
    _exit(ended != SP_ERROR ? 1 : std::filesystem::exists(file) ? 2 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: success reported, 2: a part file left, 3: not begun";
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Printing, AbortsAndRefusals) {
  HDC dc = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
  DOCINFO nowhere{static_cast<int>(sizeof(DOCINFO)), "x", nullptr, nullptr, 0};
  EXPECT_EQ(StartDoc(dc, &nowhere), SP_ERROR);  // no output named
  EXPECT_EQ(StartPage(dc), SP_ERROR);

  const std::string file = out_dir() + "/cancelled.pdf";
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "x", file.c_str(), nullptr, 0};
  EXPECT_GT(StartDoc(dc, &doc), 0);
  SetAbortProc(dc, cancel);
  StartPage(dc);
  EXPECT_EQ(EndPage(dc), SP_APPABORT);
  EXPECT_EQ(EndDoc(dc), SP_ERROR);
  EXPECT_FALSE(std::filesystem::exists(file));

  SetAbortProc(dc, nullptr);
  EXPECT_GT(StartDoc(dc, &doc), 0);
  StartPage(dc);
  EXPECT_EQ(AbortDoc(dc), 1);
  EXPECT_FALSE(std::filesystem::exists(file));
  POINT size{};
  EXPECT_EQ(Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &size), 1);
  EXPECT_EQ(size.x, 2550);
  const int asked = GETPHYSPAGESIZE;
  EXPECT_EQ(Escape(dc, QUERYESCSUPPORT, sizeof asked, reinterpret_cast<LPCSTR>(&asked), nullptr),
            1);
  DeleteDC(dc);

  // An information context measures like the printer and prints nothing.
  HDC ic = CreateIC("WINSPOOL", "PDF", nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), 300);
  EXPECT_EQ(StartDoc(ic, &doc), SP_ERROR);
  TEXTMETRIC tm{};
  EXPECT_TRUE(GetTextMetrics(ic, &tm));
  DeleteDC(ic);
  HDC display = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  EXPECT_EQ(GetDeviceCaps(display, TECHNOLOGY), DT_RASDISPLAY);
  DeleteDC(display);
}

}  // namespace
