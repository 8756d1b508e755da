// zkrstage: runs one stage of the production line ("zkrstage INDEX -NC").
#include <string>
#include <vector>

#include "app/production/stage/zkr_stage.h"

int main(int argc, char** argv) {
  return Zkr_StageMain(std::vector<std::string>(argv + 1, argv + argc));
}
