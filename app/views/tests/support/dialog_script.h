// What tests of a view's output roads share: a user who answers the dialogs a menu command opens
// one step at a time, and the text of a written PDF file as poppler's pdftotext reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/views/print/print_job.h"
#include "platform/win/common_dialog.h"
#include "platform/win/dialog.h"
#include "platform/win/display.h"
#include "platform/win/focus.h"
#include "platform/win/input.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/tests/support/left_open.h"
#include "platform/win/window.h"

// Each step runs when a dialog waits for the user; when a loop still waits after the last step,
// the test fails naming the window left open, and that window's loop is ended (left_open.h). The
// script ends with its owner.
class DialogScript {
 public:
  explicit DialogScript(std::deque<std::function<void()>> steps) : steps_(std::move(steps)) {
    headless_set_idle_handler([this] {
      if (steps_.empty()) {
        left_open_("the dialog script");
        return;
      }
      auto step = std::move(steps_.front());
      steps_.pop_front();
      step();
    });
  }
  ~DialogScript() { headless_set_idle_handler(nullptr); }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // Types a file name into the open or save dialog and presses Enter.
  static void EnterName(const std::string& name) {
    HWND dialog = GetActiveWindow();
    SetDlgItemText(dialog, edt1, "");
    SetFocus(GetDlgItem(dialog, edt1));
    input_type_text(name.c_str());
    input_key(VK_RETURN, true);
    input_key(VK_RETURN, false);
  }
  static void PressOk() { PostMessage(GetActiveWindow(), WM_COMMAND, IDOK, 0); }
  static void PressCancel() { PostMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); }
  // The last step when the command ends by itself.
  static void Nothing() {}

 private:
  std::deque<std::function<void()>> steps_;
  LeftOpenCloser left_open_;
};

// The words of a text joined by single spaces, so that texts compare whatever their layout.
inline std::string WordsOf(const std::string& text) {
  std::string out, word;
  for (const char c : text + " ") {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f') {
      if (!word.empty()) out += (out.empty() ? "" : " ") + word;
      word.clear();
    } else {
      word += c;
    }
  }
  return out;
}

// What a command prints on its standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

inline std::string PdfText(const std::string& path) {
  return CommandOutput("pdftotext '" + path + "' - 2>/dev/null");
}

// The page count pdfinfo reads (-1 when it reads none), and one page's text from pdftotext.
inline int PdfPageCount(const std::string& path) {
  const std::string info = CommandOutput("pdfinfo '" + path + "' 2>&1");
  const std::size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}
inline std::string PdfPageText(const std::string& path, int page) {
  const std::string n = std::to_string(page);
  return CommandOutput("pdftotext -f " + n + " -l " + n + " '" + path + "' - 2>/dev/null");
}
// One page's words joined by single spaces, with a space at each end, so that " word " finds
// the whole word.
inline std::string PdfPageWords(const std::string& path, int page) {
  std::istringstream words(PdfPageText(path, page));
  std::string word, text = " ";
  while (words >> word) text += word + " ";
  return text;
}

// The words pdftotext places wholly or partly outside their page's box, each as "page: word";
// `words` gets how many words the file holds.
inline std::vector<std::string> PdfWordsOffThePage(const std::string& path, int* words) {
  const std::string html = CommandOutput("pdftotext -bbox '" + path + "' - 2>/dev/null");
  std::vector<std::string> off;
  *words = 0;
  double width = 0, height = 0;
  int page = 0;
  for (std::size_t at = 0; (at = html.find('<', at)) != std::string::npos; ++at) {
    const auto number = [&](const char* name) {
      const std::size_t p = html.find(std::string(name) + "=\"", at);
      return p == std::string::npos ? 0.0 : std::atof(html.c_str() + p + std::strlen(name) + 2);
    };
    if (html.compare(at, 6, "<page ") == 0) {
      width = number("width");
      height = number("height");
      ++page;
    } else if (html.compare(at, 6, "<word ") == 0) {
      ++*words;
      const std::size_t text = html.find('>', at) + 1;
      const double x0 = number("xMin"), y0 = number("yMin"), x1 = number("xMax"),
                   y1 = number("yMax");
      if (x0 < 0 || y0 < 0 || x1 > width || y1 > height) {
        off.push_back(std::to_string(page) + ": " + html.substr(text, html.find('<', text) - text));
      }
    }
  }
  return off;
}

// Expects each line in the text, each found once (the words compared, in their order).
template <typename Lines, typename TextOf>
void ExpectEveryLineIn(const Lines& lines, TextOf text_of, const std::string& text) {
  std::string rest = WordsOf(text);
  for (const auto& line : lines) {
    const std::string wanted = WordsOf(text_of(line));
    if (wanted.empty()) continue;
    const std::size_t at = rest.find(wanted);
    EXPECT_NE(at, std::string::npos) << "\"" << wanted << "\" is lost in:\n" << text;
    if (at != std::string::npos) rest.erase(at, wanted.size());
  }
}

// The texts of the view's chart written through File > Export View > To Acrobat (PDF) to
// `exported` and through File > Print to `printed` (the PDF printer, which asks for a file), the
// user answering their dialogs. `command` sends a command to the main frame.
template <typename Command>
std::pair<std::string, std::string> ExportedAndPrintedText(Command command,
                                                           const std::string& exported,
                                                           const std::string& printed) {
  constexpr int kExportPdf = 658;
  {
    DialogScript user({[&] { DialogScript::EnterName(exported); }, DialogScript::Nothing});
    command(kExportPdf);
  }
  {
    DialogScript user(
        {DialogScript::PressOk, [&] { DialogScript::EnterName(printed); }, DialogScript::Nothing});
    command(kCmdViewPrint);
  }
  return {PdfText(exported), PdfText(printed)};
}
