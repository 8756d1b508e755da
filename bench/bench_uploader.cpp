// The uploader's send of a 50 MB request to a web server of Debian's python3 on loopback over
// TLS, as zklsub sends it: connection, the request streamed in 1,024-byte pieces with the
// progress window and the message pump after each, the status line read. The peak memory it
// adds is reported beside the time: it stays flat in the request's size.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/tls_server.h"
#include "companions/zklsub/uploader.h"
#include "platform/net/net_module.h"
#include "platform/win/module.h"
#include "wrapper/ini.h"
#include "wrapper/instance.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBodySize = 50u << 20;

const fs::path& folder() {
  static const fs::path made = [] {
    const fs::path path =
        fs::temp_directory_path() / ("gvx_bench_uploader_" + std::to_string(::getpid()));
    fs::create_directories(path);
    return path;
  }();
  return made;
}

long peak_kb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A request file of 50 MB of varied bytes for the server at port.
std::string make_request(int port, int n) {
  const std::string path = (folder() / ("GVX" + std::to_string(n) + ".TMP")).string();
  std::ofstream out(path, std::ios::binary);
  out << "POST /cgi-bin/omshttp HTTP/1.0\r\nHost: localhost:" << port
      << "\r\nContent-Length: " << kBodySize << "\r\n\r\n";
  std::vector<char> piece(1 << 20);
  for (std::size_t done = 0; done < kBodySize; done += piece.size()) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      piece[i] = static_cast<char>(((done + i) * 2654435761u) >> 13);
    }
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  }
  return path;
}

void BM_Uploader50MBOverLoopbackTls(benchmark::State& state) {
  SetInstance(GetModuleHandle(nullptr));
  Ini_Initialize(nullptr);
  static BenchTlsServer server(folder(), true);
  if (server.port == 0) {
    state.SkipWithError("the test server did not start");
    return;
  }
  Ini_PutString("Online", "CAFile", (server.certs + "/ca.pem").c_str());
  UploaderCommand command;
  command.job = UploaderCommand::kUpload;
  command.kind = 0;
  Upload_ParseService("https://localhost:" + std::to_string(server.port), &command.service);
  int n = 0;
  long added_kb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    command.file = make_request(server.port, ++n);
    const long before = peak_kb();
    state.ResumeTiming();
    NetTransfer transfer;
    const int result = Uploader_Run(&transfer, command);
    state.PauseTiming();
    added_kb = std::max(added_kb, peak_kb() - before);
    state.ResumeTiming();
    if (result != kUploaderSuccess) {
      state.SkipWithError("the upload did not succeed");
      break;
    }
  }
  Ini_PutString("Online", "CAFile", nullptr);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
  state.counters["added_peak_kb"] = static_cast<double>(added_kb);
}
BENCHMARK(BM_Uploader50MBOverLoopbackTls)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
