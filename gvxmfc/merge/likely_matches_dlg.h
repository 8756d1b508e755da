// The Likely Matches dialog (template 233): one grid row per live pair of the caller's list, a
// check box that marks the pair for merging and a "Details..." link to the caller's side-by-side
// comparison. Pairs decided through Details are written back at once; the marks of the checked
// pairs (kLikelyChoseMerge) only on OK. Everything goes through the caller's services.
#pragma once

#include <cstdint>
#include <string>

#include "gvxmfc/gvxmfc.h"
#include "gvxmfc/merge/likely_pairs.h"
#include "platform/mfc/dialog.h"

class CGridCtrl;

class CLikelyMatchesDlg : public CDialog {
 public:
  CLikelyMatchesDlg(CWnd* parent, MergeServices* services)
      : CDialog(233, parent), m_services(services) {}
  ~CLikelyMatchesDlg() override;
  CLikelyMatchesDlg(const CLikelyMatchesDlg&) = delete;
  CLikelyMatchesDlg& operator=(const CLikelyMatchesDlg&) = delete;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CGridCtrl* m_grid = nullptr;
  int m_rows = 0;
  std::uint32_t m_entries = 0;
  HCURSOR m_cursor = nullptr;
  MergeServices* m_services;

 private:
  void FillGrid();
  std::string PairText(std::uint32_t individual, bool conflicts) const;
  void SetDetails(int row, bool merged);
  void UpdateOkText();
  bool ReadPair(int row, LikelyPair* pair) const;
  bool Available(int row) const;
  int NextAvailable(int row) const;
  void RunDetails(int row);
  void SetAll(int check);
  void OnSelectAll();
  void OnSelectNone();
  void OnHelp();
  BOOL OnHelpInfo(void* info);
  void OnGridCell(NMHDR* header, LRESULT* result);
  void OnGridHotTrack(NMHDR* header, LRESULT* result);
  LRESULT OnSetCursorMsg(WPARAM wparam, LPARAM lparam);
  LRESULT OnMouseMoveMsg(WPARAM wparam, LPARAM lparam);
  DECLARE_MESSAGE_MAP()
};
