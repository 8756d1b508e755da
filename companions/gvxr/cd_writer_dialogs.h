// The writer's three dialogs (templates 166, 167 and 101 of its own resources) and the progress
// bar control its progress dialog holds.
#pragma once

#include <string>

#include "companions/gvxr/cd_writer.h"
#include "platform/mfc/dialog.h"

inline constexpr int kCdWriterProgressBar = 1000;
inline constexpr int kCdWriterStatusText = 1001;
inline constexpr int kCdWriterDeviceText = 1003;
inline constexpr int kCdWriterHelpButton = 9;
inline constexpr UINT kCdWriterHelpTopic = 31427;

// The progress bar's messages (range 0..100 here) and its window class.
inline constexpr UINT PBM_SETRANGE = 0x0401;
inline constexpr UINT PBM_SETPOS = 0x0402;
inline constexpr UINT PBM_GETPOS = 0x0408;
inline constexpr char kProgressBarClass[] = "msctls_progress32";
// Registers the progress bar's class once (a global class, found by the dialog templates).
void CdWriter_RegisterProgressBar();

// 166: modeless, without owner. The counters belong to the progress callback.
class CdWriterProgressDlg : public CDialog {
 public:
  CdWriterProgressDlg() : CDialog(166) {}
  CdWriterCounters counters;
};

// 167: the device list text in a multi-line edit.
class CdWriterDevicesDlg : public CDialog {
 public:
  CdWriterDevicesDlg() : CDialog(167) {}
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  std::string m_devices;
};

// 101: the recorder refused a command; Help opens the help page of topic 31427.
class CdWriterErrorDlg : public CDialog {
 public:
  CdWriterErrorDlg() : CDialog(101) {}
  void OnHelp();

 private:
  DECLARE_MESSAGE_MAP()
};

// The progress callback of the recording layer, with the progress dialog as its context.
int CdWriter_ProgressCallback(const CdRecStatus& status, void* context);
// Paints what waits to be painted, without taking any input (no message loop runs meanwhile).
void CdWriter_PaintNow(HWND dialog);
// Opens the help page of a topic (the data folder's help/<topic>.htm); false when there is none.
bool CdWriter_ShowHelp(UINT topic);
