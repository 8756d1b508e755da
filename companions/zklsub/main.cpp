// zklsub's entry: the one job of the process, chosen by its switches.
#include <string>
#include <vector>

#include "companions/zklsub/uploader.h"

int main(int argc, char** argv) {
  return Uploader_Main(std::vector<std::string>(argv + 1, argv + argc));
}
