// The stack of incoming submission disks: the stages that read submission disks ask it for the
// next disk, read it, relabel it and release it into the accepted or the rejected bin. The disks
// come from the disk loader (its serial device or its manual mode on a named drive) or from a
// folder holding one folder per disk, whose name stands for the disk's label ("NAME.EXT" as the
// 11-character label "NAME    EXT"). The stack keeps a list of the disks it rejected, which the
// rejects dialog shows; the stack-load dialog prepares a stack and asks for its mailing number.
//
// Open -> (Next -> [TestDisk, GetLabel, SetLabel, GetName] -> Accept or Reject)* -> Close. Next,
// Accept, Reject and Close answer STACK_SEQUENCE when called out of order. Paths use '/'.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/production/zkr_error.h"
#include "app/production/zkr_files.h"
#include "app/production/zkr_loader.h"
#include "platform/win/types.h"

constexpr int kStackRejectsMax = 15;
constexpr int kStackLabelSize = 12;  // an 11-character label and its NUL
constexpr int kStackNameSize = 13;   // "NAME.EXT" of a label
constexpr int kStackDefaultRejectLimit = 10;

// The stack's statuses; 0-5 are the loader's results.
enum DiskStackStatus : std::int32_t {
  kStackFine = 0,
  kStackNoFurtherDisk = 1,
  kStackLoaderFailure = 2,
  kStackNotAnswering = 3,
  kStackOutOfOrder = 4,
  kStackIsJammed = 5,
  kStackRejectLimit = 6,
};

struct DiskStack {
  char path[kZkrPathSize];  // the base, ending in '/'; while a disk is present, the disk's path
  std::uint16_t base_length;
  DiskLoader loader;  // loader mode only
  std::int32_t status;
  std::int32_t uses_loader;
  char label[kStackLabelSize];  // folder mode: the disk folder's name as a label
  std::int32_t disk_present;
  std::int32_t disk_count;                        // disks taken since the stack was opened
  std::int16_t reject_reasons[kStackRejectsMax];  // error class of each rejected disk
  char reject_names[kStackRejectsMax][kStackNameSize];
  std::int16_t reject_count;
  std::int16_t reject_limit;  // [Options] ZKRload_Rejects: 0 or 1-15
  // Folder mode: the folders rejected since the stack was opened, which are not offered again (a rejected folder keeps its name). The record is emptied by assigning
  // DiskStack{}, never by memset.
  std::vector<std::string> rejected_folders;
};

// Texts of the production string pack.
constexpr unsigned kZkrTextStackMailingBad = 9520;
constexpr unsigned kZkrTextStackManual = 9523;        // instructions for the loader's manual mode
constexpr unsigned kZkrTextStackFolders = 9524;       // instructions for a folder of disk folders
constexpr unsigned kZkrTextStackVersionMinor = 9513;  // beside 9512, in format 9000

// The production error class of a status.
ZkrError DiskStack_StatusClass(std::int32_t status);

// Opens the stack on a folder of disk folders, or (folder_mode false) on the loader, whose path
// is a drive ("A:\", "A:" or "A": its letter is given to the loader). In loader mode a path of
// more than one level is refused with STACK_SUB_ILLEGAL. A folder path with a drive letter is
// taken through the drives layer.
ZkrError DiskStack_Open(DiskStack* stack, const char* path, bool folder_mode, HWND window);
ZkrError DiskStack_Close(DiskStack* stack);
// Takes the next disk. Folder mode: the first (in name order) folder of the base whose
// extension begins with the letter, never one whose name begins with '.'.
ZkrError DiskStack_Next(DiskStack* stack, char letter);
ZkrError DiskStack_Accept(DiskStack* stack);
// Releases the present disk into the rejected bin and records it with the class.
ZkrError DiskStack_Reject(DiskStack* stack, std::int32_t error_class);
ZkrError DiskStack_Check(DiskStack* stack);
ZkrError DiskStack_TestDisk(DiskStack* stack, bool write_test);
// buffer of kStackLabelSize; name of kStackNameSize.
ZkrError DiskStack_GetLabel(DiskStack* stack, char* buffer);
ZkrError DiskStack_SetLabel(DiskStack* stack, const char* label);
ZkrError DiskStack_GetName(DiskStack* stack, char* buffer);
ZkrError DiskStack_Signal(DiskStack* stack);
// The present disk's path, or null while no disk is present.
const char* DiskStack_CurrentPath(const DiskStack* stack);
bool DiskStack_UsesLoader(const DiskStack* stack);
// The serial loader itself, not its manual mode.
bool DiskStack_IsAutomatic(const DiskStack* stack);
std::int32_t DiskStack_Count(const DiskStack* stack);
void DiskStack_ClearRejects(DiskStack* stack);

// The stack-load dialog: 1 when the operator pressed Start (*mailing then holds 0 for an
// unsolicited stack or the mailing number), else 0 and *mailing unchanged. *mailing starts the
// dialog (-1: none yet).
int DiskStack_AskLoad(HWND parent, DiskStack* stack, std::int32_t* mailing);
// Lists the rejected disks, the last rejected first, when the stack has any.
void DiskStack_ShowRejects(HWND parent, const DiskStack* stack);
