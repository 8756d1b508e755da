// Where the benchmarks keep their files, and the generated family files they open.
//
// Every benchmark keeps what it makes in a folder of its own under $TMPDIR (or /tmp), so that a
// second run finds the generated files of the first and only measures. A generated file is never
// worked on: a run opens a fresh copy of it, so that what one run changed does not move the next
// run's figures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct FamilyFile;

// $TMPDIR/name (or /tmp/name), made when missing.
std::string Bench_Folder(const std::string& name);

// The folder's generated file of `people` individuals from `seed` (bench/family_gen.h), made once
// under a passing name and given its own only when whole, so that an interrupted run leaves no
// half-made file for the next one to trust.
std::string Bench_GeneratedFile(const std::string& folder, std::uint32_t people,
                                std::uint64_t seed);

// A fresh copy of the generated file as `work` in the same folder, opened; null when it cannot be
// opened.
FamilyFile* Bench_OpenWorkCopy(const std::string& folder, std::uint32_t people, std::uint64_t seed,
                               const std::string& work = "work.gvx");

// A width x height PNG file written at `path`, each pixel's ARGB value `pixel(x, y)`; returns the
// path, or an empty one when the image cannot be made.
std::string Bench_WritePng(
    const std::string& path, std::uint32_t width, std::uint32_t height,
    const std::function<std::uint32_t(std::uint32_t x, std::uint32_t y)>& pixel);
