// bench_ks_net: the online search connection against the local search server on loopback:
// 10 MB of blocks received and read, and a connection with its redirect followed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/kithseek/net/ks_net.h"
#include "app/kithseek/net/tests/server_process.h"
#include "tools/kithseek_server/ks_server_protocol.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

constexpr std::uint32_t kBlocks = 160;
constexpr std::uint32_t kBlockSize = 65536;  // 160 of them: 10 MiB

// The server and the program's settings, once for the run.
KsServerProcess& server() {
  // The static initialiser runs on the first call only, so the environment and the wrapper set-up
  // are in place before a benchmark gets the port and opens its client. Both benchmarks call this
  // ahead of their timed loops.
  static std::unique_ptr<KsServerProcess> running = [] {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "bench_ks_net";
    std::filesystem::create_directories(home);
    ::setenv("GENVORA_HOME", home.c_str(), 1);
    Error_Initialize();
    Ini_Initialize("GVX.INI");
    return std::make_unique<KsServerProcess>();
  }();
  return *running;
}

// Sends the low byte first whatever the host's byte order: 65536 (0x00010000) goes out as 00 00 01
// 00.
void send_u32(KsNetClient* client, std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 24)};
  KsNet_Send(client, b, 4, 1);
}

void BM_KsNetReceiveTenMegabytes(benchmark::State& state) {
  const int port = server().port();
  KsNetClient client;
  KsNet_Construct(&client);
  HugeBuf block;
  HugeBuf_Init(&block);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    if (KsNet_Open(&client, "127.0.0.1", 0, static_cast<std::uint16_t>(port), 0, 1) == 0) {
      state.SkipWithError("no connection");
      // Leaves the lambda only; the code after Run still frees the block and closes the client.
      return;
    }
    for (auto _ : state) {
      // One request is three words in this order: the kind, the block count, the block size. The
      // loop below reads as many blocks as were asked for, because the connection is kept and an
      // unread block would be left for the next pass.
      send_u32(&client, kKsReqBlocks);
      send_u32(&client, kBlocks);
      send_u32(&client, kBlockSize);
      std::uint64_t total = 0;
      for (std::uint32_t i = 0; i < kBlocks; ++i) {
        KsNet_ReadBlock(&client, &block, 4, 0);
        total += HugeBuf_Length(&block);
      }
      benchmark::DoNotOptimize(total);
    }
  });
  if (code != 0) state.SkipWithError("the connection failed");
  // The cast comes first so that the product is 64-bit: at 10,485,760 bytes a pass, 32 unsigned
  // bits would wrap at 410 passes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBlocks * kBlockSize);
  HugeBuf_Free(&block);
  KsNet_Close(&client);
}
BENCHMARK(BM_KsNetReceiveTenMegabytes)->Unit(benchmark::kMillisecond);

void BM_KsNetConnectAndRedirect(benchmark::State& state) {
  const int port = server().port();
  KsNetClient client;
  KsNet_Construct(&client);
  HugeBuf text;
  HugeBuf_Init(&text);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    // Each pass makes and closes its own connection, so the time covers both ends of it.
    for (auto _ : state) {
      KsNet_Open(&client, "127.0.0.1", 0, static_cast<std::uint16_t>(port), 0, 1);
      client.first_loopback = client.peer_loopback;
      send_u32(&client, kKsReqRedirect);
      KsNet_Redirect(&client);
      KsNet_ReadText(&client, &text, 20);
      KsNet_Close(&client);
    }
  });
  if (code != 0) state.SkipWithError("the connection failed");
  HugeBuf_Free(&text);
  // An error that leaves the lambda midway skips the close in the loop.
  KsNet_Close(&client);
}
BENCHMARK(BM_KsNetConnectAndRedirect)->Unit(benchmark::kMillisecond);

}  // namespace
