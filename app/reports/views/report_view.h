// The report document views: a narrative report shown page by page in a child view of the main
// window. Two twins over one window procedure:
//   - the narrative report view ("RT"): kind 41 the Register report, 42 the NGS report, 43 the
//     Ahnentafel report (settings sets 32, 33, 34); the genealogy report format dialog's choices
//     (commands 230 to 232) go to the main window as 241 to 243, which switch to that report;
//   - the document report view ("RF"): kind 33 the documented events report (set 38), kind 34
//     the bibliography (set 39); the kind shown is kept in the file's preference word 122.
// Each view owns its report: rebuilding one never touches the report of another view, a book
// item or a publishing run. A build that fails or is cancelled leaves the view empty, and an
// empty view still paints, prints and copies (nothing).
#pragma once

#include <cstdint>
#include <string>

#include "app/reports/narrative/save_rtf_dialog.h"
#include "app/views/window/view_state.h"
#include "platform/win/types.h"

class GenRpt;
struct FrameDoc;

constexpr std::uint16_t kReportViewSize = 789;

struct ReportViewRecord {
  ViewState head;
  std::uint16_t size;  // kReportViewSize
  char tag[2];         // "RT" or "RF"
  FrameDoc* owner;
  HWND window;
  GenRpt* document;  // null when none
};

// The views' commands: the genealogy report format's choices, and what they become.
constexpr int kCmdGenRptRegisterChoice = 230;
constexpr int kCmdGenRptNgsChoice = 231;
constexpr int kCmdGenRptAhnenChoice = 232;
constexpr int kCmdShowRegister = 241;
constexpr int kCmdShowNgs = 242;
constexpr int kCmdShowAhnentafel = 243;
constexpr int kCmdCopy = 122;

// Registers kinds 33, 34 and 41 to 43 with the view framework (program start-up).
bool ReportViews_Register();
void ReportViews_Unregister();

void GenRptView_Init(ReportViewRecord* record, FrameDoc* owner, int kind);
void DocRptView_Init(ReportViewRecord* record, FrameDoc* owner);
HWND GenRptView_Create(ReportViewRecord* record);
HWND DocRptView_Create(ReportViewRecord* record);

// The record of a report view window, or null for any other window.
ReportViewRecord* ReportView_Record(HWND window);
// The report a view window shows; null for another window or an empty view.
GenRpt* ReportView_Document(HWND window);
// Whether a view kind is one of these views.
constexpr bool ReportView_IsKind(int kind) {
  return kind == 33 || kind == 34 || (kind >= 41 && kind <= 43);
}

