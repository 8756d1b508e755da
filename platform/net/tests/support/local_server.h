// What the network tests share: a folder of test authorities and certificates made by openssl
// (servers/make_certs.sh) and local servers of Debian's python3 started on loopback, each ended
// by its own process id when the test is done.
#pragma once

#include <string>
#include <vector>

// The folder of the certificates, made once per test program.
const std::string& TestCertificates();

class LocalServer {
 public:
  // Starts /usr/bin/python3 with the script of tests/servers (or an absolute path) and its
  // arguments, after the two
  // the servers take first (the port file and the output folder); waits until it listens.
  LocalServer(const std::string& script, const std::vector<std::string>& args);
  ~LocalServer();
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  int port() const { return port_; }
  const std::string& out_dir() const { return out_dir_; }
  // The file the server wrote into its folder, once it is complete (empty when it did not come
  // within the time).
  std::string WaitForFile(const std::string& name, int wait_ms = 5000) const;

 private:
  int pid_ = -1;
  int port_ = 0;
  std::string out_dir_;
};
