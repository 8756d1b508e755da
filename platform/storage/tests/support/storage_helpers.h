// Test helpers for the storage layer: names, whole-stream reads and writes, and a canonical
// dump of a storage tree that tests compare against their expectations.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/storage/storage.h"

namespace gvx::storage::testing {

std::u16string U16(const std::string& ascii);
std::string Narrow(const std::u16string& s);

// Creates (or replaces) a stream and writes `bytes` to it.
HRESULT PutStream(IStorage* stg, const std::string& name, const std::string& bytes);
// Reads a whole stream; an empty optional-like result comes back as hr != S_OK.
HRESULT GetStream(IStorage* stg, const std::string& name, std::string* bytes);

// Every element below `stg`: "a/b" -> stream bytes, "a/" -> "" for a storage.
using Tree = std::map<std::string, std::string>;
HRESULT DumpTree(IStorage* stg, Tree* out);

// A short text of a tree for failure messages: one "name size checksum" line per element.
std::string Describe(const Tree& tree);

// Deterministic bytes for test content.
std::string Pattern(std::size_t n, unsigned seed);

// Runs a command (argument vector, no shell) and returns its exit status and standard output.
int RunProgram(const std::vector<std::string>& argv, std::string* out);

}  // namespace gvx::storage::testing
