// libFuzzer target over opening and reading compound files, rolling back hot journals, and
// changing what opened. The first input byte picks the road:
//   bit 0 clear: the rest is a file image, opened on a byte array (bit 1 set: for writing);
//   bit 0 set:   two bytes of journal length, the journal, then the file image, opened for
//                writing on an in-memory file system, so that the hot journal is rolled back.
// Any input may fail to open; nothing may crash, hang or read outside its buffers, and a file
// this library changed and committed must open again.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/le_bytes.h"
#include "platform/storage/file_system.h"
#include "platform/storage/storage.h"

namespace {

using namespace gvx::storage;

constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kRO = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Reads every element, breadth first, within a budget.
void Walk(IStorage* root) {
  std::deque<IStorage*> todo = {root};
  root->AddRef();
  std::vector<unsigned char> buf(4096);
  int budget = 2000;
  while (!todo.empty()) {
    IStorage* stg = todo.front();
    todo.pop_front();
    IEnumSTATSTG* e = nullptr;
    if (stg->EnumElements(0, nullptr, 0, &e) == S_OK) {
      STATSTG st;
      ULONG got = 0;
      while (budget-- > 0 && e->Next(1, &st, &got) == S_OK) {
        if (st.type == STGTY_STREAM) {
          IStream* s = nullptr;
          if (stg->OpenStream(st.pwcsName, nullptr, kRO, 0, &s) == S_OK) {
            ULONG n = 0;
            for (int i = 0; i < 64 && s->Read(buf.data(), buf.size(), &n) == S_OK && n; ++i) {
            }
            s->Release();
          }
        } else {
          IStorage* sub = nullptr;
          if (stg->OpenStorage(st.pwcsName, nullptr, kRO, nullptr, 0, &sub) == S_OK)
            todo.push_back(sub);
        }
        CoTaskMemFree(st.pwcsName);
      }
      e->Release();
    }
    stg->Release();
  }
}

// Changes a file that opened for writing and commits; the result must open again.
void Change(IStorage* root) {
  IStream* s = nullptr;
  if (root->CreateStream(u"FUZZ.NEW", kRW | STGM_CREATE, 0, 0, &s) == S_OK) {
    std::string bytes(5000, 'z');
    ULONG n = 0;
    s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &n);
    s->SetSize(100);
    s->Release();
  }
  IEnumSTATSTG* e = nullptr;
  if (root->EnumElements(0, nullptr, 0, &e) == S_OK) {
    STATSTG st;
    ULONG got = 0;
    if (e->Next(1, &st, &got) == S_OK) {
      root->RenameElement(st.pwcsName, u"FUZZ.RENAMED");
      CoTaskMemFree(st.pwcsName);
    }
    e->Release();
  }
  root->DestroyElement(u"FUZZ.RENAMED");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  ++data;
  --size;
  if (mode & 1) {
    if (size < 2) return 0;
    const std::size_t jlen = std::min<std::size_t>(Le_Get16(data), size - 2);
    auto fs = NewMemoryFileSystem();
    std::unique_ptr<File> f;
    fs->Open("f-journal", OpenAccess::kReadWrite, OpenDisposition::kCreateNew, &f);
    f->WriteAt(0, data + 2, jlen);
    fs->Open("f", OpenAccess::kReadWrite, OpenDisposition::kCreateNew, &f);
    f->WriteAt(0, data + 2 + jlen, size - 2 - jlen);
    f.reset();
    IStorage* root = nullptr;
    // A journal that is not the file's is set aside, and the file opens as it is.
    if (FAILED(StgOpenStorageOn(fs.get(), "f", kRW, &root))) return 0;
    Walk(root);
    Change(root);
    const bool committed = root->Commit(STGC_OVERWRITE) == S_OK;
    root->Release();
    if (committed) {
      if (StgOpenStorageOn(fs.get(), "f", kRO, &root) != S_OK) __builtin_trap();
      Walk(root);
      root->Release();
    }
    return 0;
  }
  ILockBytes* bytes = nullptr;
  CreateMemoryLockBytes(data, size, &bytes);
  IStorage* root = nullptr;
  const bool write = mode & 2;
  if (StgOpenStorageOnILockBytes(bytes, nullptr, write ? kRW : kRO, nullptr, 0, &root) == S_OK) {
    Walk(root);
    if (write) {
      Change(root);
      const bool committed = root->Commit(STGC_OVERWRITE) == S_OK;
      root->Release();
      root = nullptr;
      if (committed) {
        if (StgOpenStorageOnILockBytes(bytes, nullptr, kRO, nullptr, 0, &root) != S_OK)
          __builtin_trap();
        Walk(root);
      }
    }
    if (root) root->Release();
  }
  bytes->Release();
  return 0;
}
