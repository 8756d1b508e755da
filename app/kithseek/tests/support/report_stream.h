// The report stream's bytes as a family file holds them, read whole and written in place of the
// stream, for the tests that damage a stored report or check that nothing was written to it.
#pragma once

#include <cstdint>
#include <vector>

#include "app/kithseek/ks_file.h"
#include "app/store/family_file.h"
#include "app/store/stg_ref.h"
#include "app/store/transaction.h"
#include "app/store/undo_steps.h"

// Empty when the file has no report stream.
inline std::vector<std::uint8_t> KsTest_StreamBytes(FamilyFile* file) {
  StgRef<IStream> stream(Stream_Open(file, kKsStreamName));
  if (!stream) return {};
  std::vector<std::uint8_t> bytes(Stream_GetSize(file, stream.get()));
  ULONG got = 0;
  stream->Seek(0, STREAM_SEEK_SET, nullptr);
  if (!bytes.empty()) stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
  bytes.resize(got);
  return bytes;
}

// The stream made anew with these bytes, committed.
inline void KsTest_ReplaceStream(FamilyFile* file, const std::vector<std::uint8_t>& bytes) {
  Undo_Begin(file, 0);
  Stream_Destroy(file, kKsStreamName, 0);
  IStream* stream = Stream_Create(file, kKsStreamName);
  ULONG put = 0;
  stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &put);
  Stream_CommitRelease(file, &stream);
  DB_Commit(file);
}
