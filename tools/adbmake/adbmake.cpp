// adbmake MANIFEST FOLDER: writes the CD database the manifest describes into FOLDER.
#include <cstdio>
#include <string>

#include "app/archivedb/adb_writer.h"
#include "tools/adbmake/adb_manifest.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: adbmake MANIFEST FOLDER\n");
    return 2;
  }
  AdbDatabase db;
  std::string error;
  if (!AdbManifest_Read(argv[1], &db, &error)) {
    std::fprintf(stderr, "adbmake: %s\n", error.c_str());
    return 1;
  }
  if (!AdbWrite(db, argv[2], &error)) {
    std::fprintf(stderr, "adbmake: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
