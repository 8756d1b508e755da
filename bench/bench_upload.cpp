// The upload road on a 50 MB file: building the request file (the boundary scan and the copy,
// with the peak memory it adds), and sending a built request to a web server of Debian's python3
// on loopback over TLS, checked against a test authority made by openssl.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/online/upload_request.h"
#include "bench/tls_server.h"
#include "platform/net/net_module.h"
#include "platform/net/net_stream.h"
#include "platform/win/module.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFileSize = 50u << 20;

const fs::path& folder() {
  static const fs::path made = [] {
    const fs::path path =
        fs::temp_directory_path() / ("gvx_bench_upload_" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return made;
}

// A 50 MB file of varied bytes, made once.
const std::string& big_file() {
  static const std::string path = [] {
    const std::string name = (folder() / "big.bin").string();
    std::ofstream out(name, std::ios::binary);
    std::vector<char> piece(1 << 20);
    for (std::size_t done = 0; done < kFileSize; done += piece.size()) {
      for (std::size_t i = 0; i < piece.size(); ++i) {
        piece[i] = static_cast<char>(((done + i) * 2654435761u) >> 13);
      }
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    return name;
  }();
  return path;
}

void start_wrapper() {
  static bool started = false;
  if (started) return;
  started = true;
  SetInstance(GetModuleHandle(nullptr));
  Ini_Initialize(nullptr);
}

UploadRequest request_of(const std::string& file) {
  UploadRequest request;
  request.file = file;
  request.type_tag = "VARNO-1.0";
  request.path = "/cgi-bin/varnoupload.cgi";
  Upload_ParseService("localhost", &request.service);
  return request;
}

long peak_kb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_BuildRequest50MB(benchmark::State& state) {
  start_wrapper();
  const UploadRequest request = request_of(big_file());
  const long before = peak_kb();
  for (auto _ : state) {
    std::string request_file;
    if (Upload_BuildRequest(request, &request_file) != kUploadDone) {
      state.SkipWithError("the request was not built");
      break;
    }
    state.PauseTiming();
    fs::remove(request_file);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
  // The peak resident size the building added: flat in the file's size.
  state.counters["added_peak_kb"] = static_cast<double>(peak_kb() - before);
}
BENCHMARK(BM_BuildRequest50MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SendRequest50MBOverLoopbackTls(benchmark::State& state) {
  start_wrapper();
  static BenchTlsServer server(folder());
  if (server.port == 0) {
    state.SkipWithError("the test server did not start");
    return;
  }
  std::string request_file;
  if (Upload_BuildRequest(request_of(big_file()), &request_file) != kUploadDone) {
    state.SkipWithError("the request was not built");
    return;
  }
  NetOptions options;
  options.tls = true;
  options.ca_file = server.certs + "/ca.pem";
  std::vector<char> piece(64 * 1024);
  for (auto _ : state) {
    NetError error = NetError::kNone;
    NetStream* stream = Net_Connect("localhost", server.port, options, &error);
    if (stream == nullptr) {
      state.SkipWithError(Net_LastErrorText());
      break;
    }
    std::FILE* in = std::fopen(request_file.c_str(), "rb");
    bool sent = in != nullptr;
    for (std::size_t got = 0; sent && (got = std::fread(piece.data(), 1, piece.size(), in)) > 0;) {
      sent = Uploader_SendAll(stream, piece.data(), got);
    }
    if (in != nullptr) std::fclose(in);
    char reply[512] = {};
    const long answered = Net_Receive(stream, reply, sizeof reply - 1);
    Net_Close(stream);
    if (!sent || answered <= 0 || std::string(reply).find("200") == std::string::npos) {
      state.SkipWithError("the request did not arrive");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
  fs::remove(request_file);
}
BENCHMARK(BM_SendRequest50MBOverLoopbackTls)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
