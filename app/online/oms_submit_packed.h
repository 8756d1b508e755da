// The packed transfer file for the production line (the form: app/online/packed_file.h), with
// every failure as a production error class: 125 packing failed, 126 expanding failed, 127 the
// header is wrong. On any failure the output file is deleted and the class is remembered with
// the output path as its reference; nothing is raised to the caller.
#pragma once

#include <cstdint>

#include "app/production/zkr_error.h"

// Packs the file at source into output, the header carrying kind.
ZkrError OmsSubmit_PackFile(const char* output, const char* source, std::uint32_t kind);
// Expands the packed file into output; *kind (when given) receives the header's kind.
ZkrError OmsSubmit_UnpackFile(const char* output, const char* packed, std::uint32_t* kind);
// The same for a packed file that starts at offset inside container and must be expected_total
// bytes long.
ZkrError OmsSubmit_UnpackFileAt(const char* output, const char* container, std::uint64_t offset,
                                std::uint64_t expected_total, std::uint32_t* kind);
