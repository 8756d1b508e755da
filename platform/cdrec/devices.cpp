// The devices of the recording layer: the system's SCSI devices (vendor, product and revision
// from sysfs, the host:channel:target:LUN name as the address, the recorders' write ability from
// the CD-ROM driver's table), and the test seam's recorder in front of them.
#include <dirent.h>
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/cdrec/cdrec.h"
#include "platform/cdrec/cdrec_internal.h"

namespace {

// Builds the list of devices from the kernel's SCSI and CD-ROM tables and offers the small drive
// operations that need a device node. The path prefix held here goes in front of both tables, so
// it has to be set before a search to affect it. A search puts the simulated recorder first, then
// the devices found in address order, and marks as able to record those drives the CD-ROM table
// lists as CD-R writers. The tray and session calls open the node afresh each time and keep no
// descriptor.
std::string system_root;

// A file that can't be opened gives an empty string. Trailing blanks are cut because the identity
// fields are padded to a fixed width.
std::string read_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) {
    line.pop_back();
  }
  return line;
}

// Cuts the text to size - 1 characters and terminates it, so the 9-byte vendor field holds at most
// 8.
void copy_field(char* out, std::size_t size, const std::string& text) {
  std::snprintf(out, size, "%s", text.c_str());
}

// The drive names that can write CD-R, from the CD-ROM driver's table (columns per drive).
std::map<std::string, bool> writable_drives() {
  std::map<std::string, bool> result;
  std::ifstream in(system_root + "/proc/sys/dev/cdrom/info");
  std::string line;
  std::vector<std::string> names;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string key = line.substr(0, colon);
    std::istringstream values(line.substr(colon + 1));
    std::vector<std::string> cells;
    for (std::string v; values >> v;) cells.push_back(v);
    if (key == "drive name") names = cells;
    if (key == "Can write CD-R") {
      // Columns are matched by position with the "drive name" row, which has to come first. With
      // names "sr1 sr0" and cells "1 0", sr1 can write and sr0 can't.
      for (std::size_t i = 0; i < cells.size() && i < names.size(); ++i) {
        result[names[i]] = cells[i] == "1";
      }
    }
  }
  return result;
}

bool parse_address(const char* name, unsigned v[4]) {
  char tail = 0;
  // The extra %c catches trailing characters: "2:0:1:0" converts four fields and is accepted,
  // "2:0:1:0x" converts five, and "host2" none.
  return std::sscanf(name, "%u:%u:%u:%u%c", &v[0], &v[1], &v[2], &v[3], &tail) == 4;
}

std::string block_node(const std::string& device_folder) {
  std::string node;
  if (DIR* dir = ::opendir((device_folder + "/block").c_str())) {
    while (dirent* e = ::readdir(dir)) {
      if (e->d_name[0] != '.') node = std::string("/dev/") + e->d_name;
    }
    ::closedir(dir);
  }
  return node;
}

}  // namespace

void cdrec_set_system_root(const std::string& root) { system_root = root; }

std::vector<CdRecDevice> cdrec_find_devices() {
  std::vector<CdRecDevice> devices;
  if (const char* disc = std::getenv("GENVORA_CD_DISC"); disc != nullptr && *disc != 0) {
    CdRecDevice seam;
    copy_field(seam.vendor, sizeof seam.vendor, "GENVORA");
    copy_field(seam.product, sizeof seam.product, "DISC IMAGE");
    copy_field(seam.revision, sizeof seam.revision, "1.0");
    seam.host = 7;
    seam.type = 5;
    seam.capabilities = kCdRecCanRecord;
    seam.disc_file = disc;
    seam.disc_sectors = kCdRecDefaultDiscSectors;
    if (const char* sectors = std::getenv("GENVORA_CD_DISC_SECTORS")) {
      const unsigned long n = std::strtoul(sectors, nullptr, 10);
      // Zero, text that isn't a number and values too big for the field leave the default capacity
      // in place.
      if (n > 0 && n < 0xFFFFFFFFul) seam.disc_sectors = static_cast<std::uint32_t>(n);
    }
    devices.push_back(seam);
  }
  const std::string folder = system_root + "/sys/bus/scsi/devices";
  DIR* dir = ::opendir(folder.c_str());
  // Without a SCSI folder the list holds the simulated recorder at most.
  if (dir == nullptr) return devices;
  const auto writable = writable_drives();
  std::map<std::array<unsigned, 4>, CdRecDevice> found;  // in address order
  while (dirent* e = ::readdir(dir)) {
    unsigned v[4];
    // Entries such as hosts and targets fail the parse. Host, target and LUN must each fit the
    // byte they are stored in; the channel isn't stored but still counts in the map key, so
    // devices that differ in it stay apart.
    if (!parse_address(e->d_name, v) || v[0] > 255 || v[2] > 255 || v[3] > 255) continue;
    const std::string here = folder + "/" + e->d_name;
    CdRecDevice d;
    copy_field(d.vendor, sizeof d.vendor, read_line(here + "/vendor"));
    copy_field(d.product, sizeof d.product, read_line(here + "/model"));
    copy_field(d.revision, sizeof d.revision, read_line(here + "/rev"));
    d.host = static_cast<std::uint8_t>(v[0]);
    d.target = static_cast<std::uint8_t>(v[2]);
    d.lun = static_cast<std::uint8_t>(v[3]);
    // The peripheral device type is a five-bit value, hence the mask.
    d.type = static_cast<std::uint8_t>(std::atoi(read_line(here + "/type").c_str()) & 0x1F);
    d.node = block_node(here);
    if (d.type == 5 && !d.node.empty()) {
      // Skips the five characters of "/dev/", as the CD-ROM table has bare names: "/dev/sr0" is
      // looked up as "sr0".
      const auto it = writable.find(d.node.substr(5));
      if (it != writable.end() && it->second) d.capabilities |= kCdRecCanRecord;
    }
    found[{v[0], v[1], v[2], v[3]}] = d;
  }
  ::closedir(dir);
  // The numeric keys put host 2 before host 10, which a sort by folder name would not.
  for (auto& [address, device] : found) devices.push_back(device);
  return devices;
}

bool cdrec_is_recorder(const CdRecDevice& d) {
  return d.type == 5 && (d.capabilities & kCdRecCanRecord) != 0;
}

void CdRec_LoadTray(CdRecDevice* writer) {
  if (writer == nullptr || writer->node.empty()) return;
  // O_NONBLOCK lets the drive be opened with its tray out or no disc in it.
  const int fd = ::open(writer->node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  ::ioctl(fd, CDROMCLOSETRAY, 0);
  ::close(fd);
}

void CdRec_Eject(CdRecDevice* writer) {
  if (writer == nullptr || writer->node.empty()) return;
  const int fd = ::open(writer->node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  ::ioctl(fd, CDROMEJECT, 0);
  ::close(fd);
}

std::uint32_t cdrec_last_session_start(const CdRecDevice& writer) {
  const int fd = ::open(writer.node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return 0;
  cdrom_multisession ms{};
  // Asks for the address as a plain sector number, since ms.addr is a union and lba is the member
  // read below.
  ms.addr_format = CDROM_LBA;
  std::uint32_t start = 0;
  // The address counts only when xa_flag is set; otherwise, as on any failure, the result is 0.
  if (::ioctl(fd, CDROMMULTISESSION, &ms) == 0 && ms.xa_flag) {
    start = static_cast<std::uint32_t>(ms.addr.lba);
  }
  ::close(fd);
  return start;
}
