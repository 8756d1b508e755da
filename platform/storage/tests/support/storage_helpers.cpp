/*
 * Writes and reads whole streams, and flattens a storage into a sorted map that tests can compare
 * in one step. DumpTree clears the map and hands it to the recursive Dump, which reads contents
 * through GetStream and enters sub-storages with a longer prefix. Describe then turns such a map
 * into text. The remaining helpers make test content and run a child process with its output
 * captured.
 */
#include "storage_helpers.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace gvx::storage::testing {

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Works per UTF-16 unit, so a character outside the BMP gives two question marks.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
  return out;
}

HRESULT PutStream(IStorage* stg, const std::string& name, const std::string& bytes) {
  IStream* s = nullptr;
  HRESULT hr = stg->CreateStream(U16(name).c_str(),
                                 STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &s);
  if (FAILED(hr)) return hr;
  ULONG written = 0;
  hr = s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
  s->Release();
  return hr;
}

HRESULT GetStream(IStorage* stg, const std::string& name, std::string* bytes) {
  IStream* s = nullptr;
  HRESULT hr = stg->OpenStream(U16(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s);
  if (FAILED(hr)) return hr;
  STATSTG st;
  // The size is needed before the read to set the buffer length. STATFLAG_NONAME leaves the name
  // out, so there is no string to free here.
  hr = s->Stat(&st, STATFLAG_NONAME);
  if (SUCCEEDED(hr)) {
    bytes->assign(static_cast<std::size_t>(st.cbSize), '\0');
    ULONG read = 0;
    hr = s->Read(bytes->data(), static_cast<ULONG>(bytes->size()), &read);
    // A short read becomes an error, so success means that the whole stream is in `bytes`.
    if (SUCCEEDED(hr) && read != bytes->size()) hr = STG_E_READFAULT;
  }
  s->Release();
  return hr;
}

namespace {

// For a stream "b" inside a storage "a" this adds "a/" with an empty value, then "a/b" with the
// bytes. After a failure the entries gathered so far stay in `out`.
HRESULT Dump(IStorage* stg, const std::string& prefix, Tree* out) {
  IEnumSTATSTG* e = nullptr;
  HRESULT hr = stg->EnumElements(0, nullptr, 0, &e);
  if (FAILED(hr)) return hr;
  STATSTG st;
  ULONG got = 0;
  // `hr` carries the result of the last element, so a failed read or open ends the walk and is
  // returned.
  while (SUCCEEDED(hr) && e->Next(1, &st, &got) == S_OK && got == 1) {
    const std::string name = Narrow(st.pwcsName);
    if (st.type == STGTY_STREAM) {
      std::string bytes;
      hr = GetStream(stg, name, &bytes);
      (*out)[prefix + name] = bytes;
    } else {
      (*out)[prefix + name + "/"] = "";
      IStorage* sub = nullptr;
      hr = stg->OpenStorage(st.pwcsName, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                            &sub);
      if (SUCCEEDED(hr)) {
        hr = Dump(sub, prefix + name + "/", out);
        sub->Release();
      }
    }
    // The enumerator allocates the name for the caller. It is freed only here because OpenStorage
    // above still uses it.
    CoTaskMemFree(st.pwcsName);
  }
  e->Release();
  return hr;
}

}  // namespace

HRESULT DumpTree(IStorage* stg, Tree* out) {
  out->clear();
  return Dump(stg, "", out);
}

std::string Describe(const Tree& tree) {
  std::string out;
  for (const auto& [name, bytes] : tree) {
    // 32-bit FNV-1a: xor with the byte, then multiply, wrapping at 32 bits. An empty value
    // therefore prints 2166136261.
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
    out += name + " " + std::to_string(bytes.size()) + " " + std::to_string(h) + "\n";
  }
  return out;
}

std::string Pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (auto& c : s) {
    x = x * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so the byte comes from bits 16 to 23. With
    // the same seed, a shorter pattern is a prefix of a longer one.
    c = static_cast<char>(x >> 16);
  }
  return s;
}

// `argv` needs at least the program's path, which is not searched for in PATH. Output is appended
// to `out`, not replaced. The result is -1 when the pipe or the spawn fails, or when the child did
// not exit normally.
int RunProgram(const std::vector<std::string>& argv, std::string* out) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipefd[0]);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the read loop below would never see the end of the
  // output.
  close(pipefd[1]);
  if (rc != 0) {
    close(pipefd[0]);
    return -1;
  }
  char buf[4096];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<std::size_t>(n));
  close(pipefd[0]);
  int status = 0;
  // Waiting comes after draining the pipe: a child blocked on a full pipe would never exit.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace gvx::storage::testing
