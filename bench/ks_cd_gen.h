// Name-index CDs for the archive-CD benchmarks: field 0 the individuals (kind 4) in blocks of 64
// entry numbers of which 60 are used, so that the numbers skip as on the production CDs, each
// entry shown by a one-line template; field 1 one volume; the start entries of item 173. Written
// once per size with the engine's writer into a folder under $TMPDIR, removed at exit.
#pragma once

#include <string>

struct KsBenchCd {
  std::string root;    // the folder removed at exit
  std::string folder;  // the database folder
};

// The CD of `entries` entries, written at the first call for that size.
const KsBenchCd& KsBench_NameIndexCd(int entries);
// The same entries on an archive CD whose template lays out four text lines an entry (the third
// too long for its line) and header lines for the pane title, the status bar and the record tab.
const KsBenchCd& KsBench_ArchiveCd(int entries);
