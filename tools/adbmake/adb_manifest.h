// The input of adbmake: a manifest of tab-separated lines that describes a CD database, with
// the index stage's text files of a name-index CD read where it names them (README.md).
#pragma once

#include <string>

#include "app/archivedb/adb_writer.h"

// Reads the manifest at path into db; false with "file:line: reason" in *error. Paths in the
// manifest are taken from the manifest's folder unless they begin with '/'.
bool AdbManifest_Read(const std::string& path, AdbDatabase* db, std::string* error);
