// The network tests' TLS web server for the benchmarks that send to it over loopback: its
// certificates made in a folder of the benchmark's, the server started on a free port and
// stopped with the object (and the folder removed after it when asked). The including benchmark
// defines GVX_SOURCE_DIR.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

struct BenchTlsServer {
  int pid = -1;
  int port = 0;  // 0 when the server did not start
  std::string certs;
  std::filesystem::path removed;  // removed once the server stopped (empty: kept)
  explicit BenchTlsServer(const std::filesystem::path& folder, bool remove_folder = false) {
    if (remove_folder) removed = folder;
    certs = (folder / "certs").string();
    std::filesystem::create_directories(certs);
    const std::string make = std::string("/bin/sh ") + GVX_SOURCE_DIR +
                             "/platform/net/tests/servers/make_certs.sh " + certs;
    if (std::system(make.c_str()) != 0) return;
    const std::string out = (folder / "server").string();
    std::filesystem::create_directories(out);
    const std::string port_file = out + "/port";
    std::vector<std::string> words = {
        "/usr/bin/python3",
        std::string(GVX_SOURCE_DIR) + "/platform/net/tests/servers/tls_server.py",
        port_file,
        out,
        "--cert",
        certs + "/server.pem",
        "--key",
        certs + "/server.key"};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid = ::fork();
    if (pid == 0) {
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    for (int waited = 0; waited < 10000 && port == 0; waited += 10) {
      std::ifstream in(port_file);
      in >> port;
      if (port == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  ~BenchTlsServer() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
    if (!removed.empty()) std::filesystem::remove_all(removed);
  }
  BenchTlsServer(const BenchTlsServer&) = delete;
  BenchTlsServer& operator=(const BenchTlsServer&) = delete;
};
