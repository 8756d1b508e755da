// The writer's run: the command line, the recorder, the progress dialog, the write, and the
// user told of the outcome.
#include <unistd.h>

#include <cstdio>
#include <new>

#include "companions/gvxr/cd_writer.h"
#include "companions/gvxr/cd_writer_dialogs.h"
#include "platform/mfc/app.h"
#include "platform/win/dialog.h"
#include "platform/win/focus.h"
#include "platform/win/message_box.h"
#include "platform/win/paint.h"
#include "platform/win/timer.h"
#include "platform/win/window.h"

namespace {

constexpr char kCaption[] = "Genvora";
constexpr DWORD kTrayWaitMs = 3000;

void out_of_memory() {
  std::fputs("\nMemory allocation failure!!\n", stderr);
  // The allocation that asked fails (std::bad_alloc) instead of asking again for ever.
  std::set_new_handler(nullptr);
}

// A failure that has no record of the recording layer: the user is told what failed, since the
// program that started this one does not wait for it.
void show_failure(const CdWriterJob& job) {
  std::string text = AfxLoadString(job.failure);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, job.failure_arg);
  MessageBox(nullptr, text.c_str(), kCaption, MB_OK | MB_ICONEXCLAMATION);
}

void show_error(const CdRecError& record) {
  const CdWriterErrorText error = CdWriter_ErrorText(record);
  if (error.drive_dialog) {
    CdWriterErrorDlg dialog;
    dialog.DoModal();
    return;
  }
  const std::string text = error.title + "\n" + error.text;
  MessageBox(nullptr, text.c_str(), kCaption, MB_OK);
}

// Starts the layer and finds the recorder; true when it exists and can record (or, for the
// ASPI probe, when the layer started).
bool CdWriter_OpenWriter(CdWriterJob& job) {
  CdRec_Start(65000);
  if (job.probe_aspi) return true;
  job.writer = CdRec_FindRecorder(job.writer_address_given ? job.writer_address : nullptr);
  return job.writer != nullptr && (job.writer->capabilities & kCdRecCanRecord) != 0;
}

bool CdWriter_Shutdown(CdWriterJob& job) {
  if (job.del && !job.final_source_path.empty()) ::unlink(job.final_source_path.c_str());
  CdRec_Shutdown();
  return true;
}

void CdWriter_Write(CdWriterJob& job) {
  CdRec_Write(job.writer, job.sources.data(), static_cast<int>(job.sources.size()),
              job.image_path.empty() ? nullptr : job.image_path.c_str(), job.image, job.write,
              job.import != 0);
}

}  // namespace

int CdWriter_Main(const std::vector<std::string>& args) {
  if (AfxGetApp() == nullptr) return kCdWriterExitFailed;
  CdWriterJob job;
  const bool parsed = CdWriter_ParseCommandLine(job, args);
  const bool probe = job.probe_recorder || job.probe_aspi;
  bool opened = false;
  try {
    opened = CdWriter_OpenWriter(job);
  } catch (const CdRecException& e) {
    if (probe) {
      CdRec_Shutdown();
      return kCdWriterExitAbsent;
    }
    show_error(e.record);
    CdWriter_Shutdown(job);
    return kCdWriterExitFailed;
  }
  if (probe) {
    CdRec_Shutdown();
    return parsed && opened ? kCdWriterExitPresent : kCdWriterExitAbsent;
  }
  std::set_new_handler(out_of_memory);

  if (job.enumerate) {
    CdWriterDevicesDlg dialog;
    dialog.m_devices = CdWriter_ListDevices();
    dialog.DoModal();
    CdRec_Shutdown();
    return kCdWriterExitDone;
  }
  if (!parsed || !opened) {
    if (args.empty()) {
      std::fprintf(stderr, "%s\n", AfxLoadString(kCdWriterStrUsage).c_str());
    } else {
      if (job.failure == 0) job.failure = kCdWriterStrNoRecorder;
      show_failure(job);
    }
    CdRec_Shutdown();  // the source stays where it is
    return kCdWriterExitFailed;
  }

  CdWriterProgressDlg progress;
  try {
    progress.Create(166, nullptr);
    SendDlgItemMessage(progress.m_hWnd, kCdWriterProgressBar, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    progress.ShowWindow(SW_SHOWNORMAL);
    SetForegroundWindow(progress.m_hWnd);
    CdWriter_PaintNow(progress.m_hWnd);

    CdRec_LoadTray(job.writer);
    // A tray just closed needs a moment before the drive reads the disc; a file needs none.
    if (job.writer->disc_file.empty()) Sleep(kTrayWaitMs);
    if (!CdWriter_PrepareSource(job)) {
      progress.DestroyWindow();
      show_failure(job);
      CdRec_Shutdown();
      return kCdWriterExitFailed;
    }
    CdRec_SetProgressCallback(&CdWriter_ProgressCallback, &progress);
    CdWriter_SetupImage(job);
    CdWriter_Write(job);
  } catch (const CdRecException& e) {
    show_error(e.record);
    CdWriter_Shutdown(job);
    return kCdWriterExitFailed;
  }

  SendDlgItemMessage(progress.m_hWnd, kCdWriterProgressBar, PBM_SETPOS, 100, 0);
  SetDlgItemText(progress.m_hWnd, kCdWriterStatusText, "Backup complete");
  RedrawWindow(progress.m_hWnd, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  CdWriter_PaintNow(progress.m_hWnd);
  if (job.eject) CdRec_Eject(job.writer);
  const std::string text = "Your family file " + job.family_file_name +
                           " has been successfully backed up to\n" + job.name_on_disc + ".";
  MessageBox(progress.m_hWnd, text.c_str(), kCaption, MB_OK);
  job.sources.clear();
  job.source_texts.clear();
  return CdWriter_Shutdown(job) ? kCdWriterExitDone : kCdWriterExitFailed;
}
