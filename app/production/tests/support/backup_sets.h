// Submitted backups for the production tests, made by the program's own backup writer from a
// generated family file: one backup file on a fixed disk, or a set across removable disks (the
// drive layer's media folder stands for the floppy drive; each disk's volume is taken out under
// its volume file name beside the first).
#pragma once

#include <string>
#include <vector>

// Starts what the backup writer needs (the data layer, the string pack, the store's copy driver);
// idempotent.
void BackupSets_Start();
// A generated family file of n individuals (seed) at path.
void BackupSets_MakeFamilyFile(const std::string& path, unsigned n, unsigned seed);
// Backs up the family file at source into target on a fixed disk; false when it failed. The
// header names the backed-up file by name (empty: source).
bool BackupSets_Single(const std::string& source, const std::string& target,
                       const std::string& name = "");
// Backs it up across removable disks of disk_bytes each (the drive is a folder "drive" beside
// first); the volume files written: first, then first's name with the numbered extensions.
std::vector<std::string> BackupSets_Set(const std::string& source, const std::string& first,
                                        long disk_bytes, const std::string& name = "");

std::vector<unsigned char> BackupSets_Bytes(const std::string& path);
void BackupSets_Write(const std::string& path, const std::vector<unsigned char>& bytes);
