// famtool as its users run it: the built program started as a child process, its output and
// errors read from files, its exit status kept.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

struct FamtoolOutcome {
  int status = -1;  // the exit status, -1 when the child did not exit by itself
  std::string out;
  std::string err;
};

inline std::string FamtoolReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs famtool with these arguments, its standard output and error going through the two files
// (removed afterwards). "--fsize-limit N" first runs the child under prlimit with that file-size
// limit (a full disk).
inline FamtoolOutcome RunFamtool(const std::vector<std::string>& args, const std::string& out_path,
                                 const std::string& err_path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  std::vector<std::string> words;
  std::vector<std::string> rest = args;
  if (rest.size() >= 2 && rest[0] == "--fsize-limit") {
    words = {"/usr/bin/prlimit", "--fsize=" + rest[1]};
    rest.erase(rest.begin(), rest.begin() + 2);
  }
  words.push_back(FAMTOOL_PROGRAM);
  words.insert(words.end(), rest.begin(), rest.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The leak checker of a sanitized build lists the suppressions it used on stderr at the end:
  // not famtool's words.
  std::vector<std::string> settings;
  std::string leak_options = "LSAN_OPTIONS=print_suppressions=0";
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("LSAN_OPTIONS=", 0) == 0) {
      leak_options = entry + ":print_suppressions=0";
    } else {
      settings.push_back(entry);
    }
  }
  settings.push_back(leak_options);
  std::vector<char*> envp;
  for (std::string& s : settings) envp.push_back(s.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  FamtoolOutcome outcome;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return outcome;
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  if (WIFEXITED(wait_status)) outcome.status = WEXITSTATUS(wait_status);
  outcome.out = FamtoolReadAll(out_path);
  outcome.err = FamtoolReadAll(err_path);
  std::filesystem::remove(out_path);
  std::filesystem::remove(err_path);
  return outcome;
}
