// The findings of a checker run as its log file holds them: one (code, text) pair a line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

std::vector<std::pair<std::uint32_t, std::string>> ReadCheckLog(const std::string& path);
