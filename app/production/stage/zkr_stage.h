// The production line's stage driver: a stage's name and number, the switches of its command
// line, and the one routine a stage program's main runs (start-up, the stage, shut-down, the
// exit code). This build runs every stage: LOAD, IN, MUNGE, INDEX, the all-stages run (ZKRALL)
// and OMSCONV, the unpacking of one packed collection file; SKELTREEOUT and any other name
// answer that no such stage is available.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum ZkrStage : int {
  kZkrStageNone = 0,
  kZkrStageLoad = 1,
  kZkrStageIn = 2,
  kZkrStageMunge = 3,
  kZkrStageIndex = 4,
  kZkrStageAll = 8,
  kZkrStageOmsConv = 9,
  kZkrStageSkelTreeOut = 10,
};

// Exit codes of a stage program besides the pending error code.
constexpr int kZkrExitNoErrorLayer = 601;
constexpr int kZkrExitCannotRun = 602;
constexpr int kZkrExitNotIndexed = 1;  // MUNGE, INDEX: the volume was not done (stopped or failed)

// The stage of a name, compared without regard to case; 0 for any other text or none.
ZkrStage Zkr_StageFromName(const char* name);

// What a stage's command line sets.
struct ZkrStageSwitches {
  std::uint16_t options = 0;  // MUNGE -T: 1; INDEX -NC: 1, -D: 2
  std::string path;           // LOAD, IN: -P
  bool folder_source = false; // LOAD, IN: -S
  bool disk_info = false;     // IN: -I
};

// Reads the blank-separated words of the line while each begins with a switch of the stage
// (compared without regard to case); the first word that is none ends the parse.
ZkrStageSwitches Zkr_ParseStageSwitches(ZkrStage stage, const char* line);

// Starts what a stage needs (the program's instance and settings, the production string pack,
// the message boxes, the dialog class, the locale); false, with everything released, when a step
// fails. Zkr_EndStage releases what the start took.
bool Zkr_StartStage();
void Zkr_EndStage();

// Runs the stage with its raw switch line and its arguments split (argv[0] excluded): 601 when
// the error layer does not start, 602 when the stage cannot run here, otherwise the pending
// error code at the end (0 on success; 1 for an INDEX run that did not index the volume).
// OMSCONV answers 0 when the packed file was unpacked and the production class of the failure
// when not.
int Zkr_RunStage(ZkrStage stage, const std::string& line, const std::vector<std::string>& args);

// The whole of a stage program: the stage named by the first argument, its switches the rest.
int Zkr_StageMain(const std::vector<std::string>& args);
