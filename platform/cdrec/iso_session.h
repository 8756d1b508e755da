// One session of a data disc: ISO 9660 level 1 names with a Joliet tree beside them, built into
// a stream of 2048-byte sectors at a given start address and read back from any random-access
// source. Extents are absolute addresses on the disc, so that a session can hold the previous
// session's files without copying them (multisession import).
//
// Stored layout of a session at start address S (sectors):
//   S+0..15  system area (zero)
//   S+16     primary volume descriptor; S+17 Joliet supplementary descriptor; S+18 terminator
//   S+19..   path tables (primary L, M, then Joliet L, M), then the primary tree's folders, then
//            the Joliet tree's folders, then the data of the session's new files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr std::uint32_t kIsoSector = 2048;
// Joliet names hold at most 64 UCS-2 characters.
inline constexpr std::size_t kIsoJolietNameMax = 64;

struct IsoEntry {
  std::string name;        // long name (the Joliet tree's), UTF-8
  std::string short_name;  // ISO 9660 name without its ";1" version; empty until built or read
  bool folder = false;
  std::uint32_t lba = 0;   // the file's extent on the disc (imported files; new files when built)
  std::uint32_t size = 0;  // bytes
  std::string source;      // a new file: its path on this machine (empty for imported files)
  std::uint8_t date[7] = {};  // ISO 9660 recording date (years since 1900 ... offset)
  std::vector<IsoEntry> children;
};

// Name comparison of the disc: without regard to ASCII case.
bool Iso_NameEquals(const std::string& a, const std::string& b);
// The child of folder whose long or short name is name, or null.
const IsoEntry* Iso_FindChild(const IsoEntry& folder, const std::string& name);
IsoEntry* Iso_FindChild(IsoEntry& folder, const std::string& name);
// Every entry of the tree below root, folders included.
std::size_t Iso_CountEntries(const IsoEntry& root);

// Reads `count` sectors at absolute address `lba` into out; false when they are not there.
using IsoSectorReader =
    std::function<bool(std::uint32_t lba, std::uint32_t count, unsigned char* out)>;

struct IsoSessionInfo {
  bool found = false;              // a primary volume descriptor was read
  bool joliet = false;             // the tree's long names come from a Joliet descriptor
  std::uint32_t volume_space = 0;  // the primary descriptor's volume space size
  std::string volume_id;
  IsoEntry root;
  bool damaged = false;  // something was left out because it was unsound
};

// Reads the session whose descriptors start at descriptors_lba + 16. Every length and address is
// checked before use; a damaged record, a loop of folder extents, a folder nested too deep or a
// name longer than Joliet allows is left out with what follows it in that folder, and the rest is
// read (damaged is then set). With use_joliet false the primary tree's names are the long names.
IsoSessionInfo Iso_ReadSession(const IsoSectorReader& read, std::uint32_t descriptors_lba,
                               bool use_joliet);

struct IsoBuildOptions {
  std::string volume_id;  // cut to 32 d-characters (16 UCS-2 characters in the Joliet tree)
  bool joliet = true;
  bool no_version = false;  // no ";1" after file names
  // The primary descriptor's volume space size: the session's own size (false), or the address
  // after the session's end (true), as the disc layout asks.
  bool volume_space_absolute = true;
  std::uint32_t buffer_bytes = 64 * 1024;  // read-ahead of the new files' data
};

// A session laid out: every folder's and new file's extent assigned.
struct IsoLayout {
  std::uint32_t start = 0;         // first sector of the session
  std::uint32_t sectors = 0;       // its size
  std::uint32_t data_sectors = 0;  // of which the new files' data
};

// Receives the built session's sectors in order; false stops the build.
using IsoSectorWriter = std::function<bool(const unsigned char* data, std::uint32_t sectors)>;
// Called as new files' data is written, with the sectors written since the last call.
using IsoDataProgress = std::function<void(std::uint32_t sectors)>;

struct IsoBuildError {
  enum Kind { kNone, kSourceUnreadable, kSinkFailed } kind = kNone;
  std::string path;  // the source that could not be read
  int error = 0;     // its errno
};

// Assigns short and Joliet names and every extent of a session starting at `start`, without
// writing anything. The tree is changed in place (names, extents of folders and new files).
IsoLayout Iso_Layout(IsoEntry& root, std::uint32_t start, const IsoBuildOptions& options);
// Writes the laid-out session through write. Returns the first failure, kNone on success.
IsoBuildError Iso_Write(const IsoEntry& root, const IsoLayout& layout,
                        const IsoBuildOptions& options, const IsoSectorWriter& write,
                        const IsoDataProgress& progress);
