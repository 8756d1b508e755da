/*
 * Starts Python servers as child processes for the tests and has a shell script make the
 * certificates they use. The constructor makes a fresh folder, passes it to the child and polls
 * there for the port file. WaitForFile polls the same folder for what the server wrote. The
 * destructor ends and reaps the child before it removes the folder, so that nothing is still
 * writing there.
 */
#include "platform/net/tests/support/local_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

fs::path own_folder(const std::string& name) {
  // The process id keeps test programs running side by side apart, the serial the folders within
  // one. A folder left under the same name is cleared first.
  static int serial = 0;
  const fs::path folder = fs::temp_directory_path() / ("gvx_net_" + std::to_string(::getpid()) +
                                                       "_" + name + "_" + std::to_string(++serial));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

}  // namespace

const std::string& TestCertificates() {
  // Made once a run; the folder goes when the run ends.
  struct Made {
    fs::path folder = own_folder("certs");
    std::string path;
    Made() {
      const std::string command = std::string("/bin/sh ") + NET_TEST_DIR +
                                  "/servers/make_certs.sh '" + folder.string() + "'";
      // On a failed script path stays empty, which the fixtures assert against.
      if (std::system(command.c_str()) == 0) path = folder.string();
    }
    ~Made() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  };
  static const Made made;
  return made.path;
}

LocalServer::LocalServer(const std::string& script, const std::vector<std::string>& args) {
  out_dir_ = own_folder("server").string();
  const std::string port_file = out_dir_ + "/port";
  // A script of another folder's tests is named by its absolute path.
  const std::string path =
      script.front() == '/' ? script : std::string(NET_TEST_DIR) + "/servers/" + script;
  std::vector<std::string> words = {"/usr/bin/python3", path, port_file, out_dir_};
  words.insert(words.end(), args.begin(), args.end());
  // These point into words, which must not change until execv has run.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Port 0 means not ready; after about 10 seconds it stays 0, and the tests check for that.
  for (int waited = 0; waited < 10000 && port_ == 0; waited += 10) {
    if (fs::exists(port_file)) port_ = std::atoi(read_all(port_file).c_str());
    if (port_ == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

LocalServer::~LocalServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  std::error_code ec;
  fs::remove_all(out_dir_, ec);
}

std::string LocalServer::WaitForFile(const std::string& name, int wait_ms) const {
  const std::string path = out_dir_ + "/" + name;
  for (int waited = 0; waited < wait_ms; waited += 10) {
    if (fs::exists(path)) return read_all(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}
