// Running implode and explode over byte vectors in tests, with callbacks whose piece sizes and
// limits a test chooses, and a plain decoder written straight from the format description that
// checks every rule of the form our explode might let pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

Bytes to_bytes(const std::string& text);

struct CodecRun {
  unsigned int result = 0;
  Bytes output;
  std::size_t read_calls = 0;
};

struct CodecLimits {
  // Largest piece the read callback hands out per call (it hands out less when asked for less).
  std::size_t read_piece = std::numeric_limits<std::size_t>::max();
  // Bytes the write callback takes in all; past that it lowers the size it was handed.
  std::size_t write_limit = std::numeric_limits<std::size_t>::max();
  // When set, the read callback claims this many more bytes than it was asked for.
  unsigned int read_overclaim = 0;
};

CodecRun run_implode(const Bytes& input, unsigned int type, unsigned int dict,
                     const CodecLimits& limits = {});
// The same through the earlier, entry-by-entry match search (reference_implode.h).
CodecRun run_reference_implode(const Bytes& input, unsigned int type, unsigned int dict,
                               const CodecLimits& limits = {});
CodecRun run_explode(const Bytes& input, const CodecLimits& limits = {});

// Implodes and insists on success.
Bytes implode_ok(const Bytes& input, unsigned int type, unsigned int dict);

// The plain decoder: one bit at a time, codes rebuilt from their bit lengths. False for any
// stream that breaks the form, including a repeat farther back than the header's dictionary.
bool reference_explode(const Bytes& stream, Bytes* out);

Bytes read_file(const std::string& path);
// A file of the shared test data: beside the checkout, or beside the folder that holds it (a
// worktree one level further down).
std::string testdata_path(const std::string& relative);
