#include "wrapper/upload_service.h"

#include <cctype>

#include "wrapper/upload_kinds.h"

namespace {

bool scheme_port(int port, bool tls) { return port == (tls ? 443 : 80); }

// The stored query goes out as one line, whatever the INI file holds.
std::string without_line_ends(const char* text) {
  std::string value;
  for (const char* c = text; c != nullptr && *c != 0; ++c) {
    if (*c != '\r' && *c != '\n') value += *c;
  }
  return value;
}

}  // namespace

std::string UploadService::HostHeader() const {
  return scheme_port(port, tls) ? host : host + ":" + std::to_string(port);
}

std::string UploadService::Origin() const {
  return std::string(tls ? "https://" : "http://") + HostHeader();
}

bool Upload_ParseService(const std::string& setting, UploadService* service) {
  UploadService parsed;
  std::string rest = setting;
  std::string lower;
  // Only the scheme is matched in lower case; the host keeps the case it was typed in.
  for (char c : rest) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.rfind("https://", 0) == 0) {
    rest = rest.substr(8);
  } else if (lower.rfind("http://", 0) == 0) {
    parsed.tls = false;
    parsed.port = 80;
    rest = rest.substr(7);
  } else if (lower.find("://") != std::string::npos) {
    return false;
  }
  if (rest.empty()) return false;
  for (unsigned char c : rest) {
    if (c <= 0x20 || c >= 0x7F || c == '/' || c == '?' || c == '#' || c == '@' || c == '\\') {
      return false;
    }
  }
  std::string port_text;
  if (rest.front() == '[') {
    const std::size_t close = rest.find(']');
    // A position of 1 means "[]", an address with nothing in it.
    if (close == std::string::npos || close == 1) return false;
    parsed.host = rest.substr(0, close + 1);
    const std::string after = rest.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port_text = after.substr(1);
      if (port_text.empty()) return false;
    }
  } else {
    // The first colon splits, so an IPv6 address without brackets fails: "::1" leaves the host
    // empty, and "fe80::1" leaves ":1" as the port.
    const std::size_t colon = rest.find(':');
    parsed.host = rest.substr(0, colon);
    if (colon != std::string::npos) {
      port_text = rest.substr(colon + 1);
      if (port_text.empty()) return false;
    }
    if (parsed.host.empty() || parsed.host.find_first_of("[]") != std::string::npos) return false;
  }
  if (!port_text.empty()) {
    // Five digits keep std::stoi within range; 65536 to 99999 are then refused below.
    if (port_text.size() > 5) return false;
    for (char c : port_text) {
      if (c < '0' || c > '9') return false;
    }
    parsed.port = std::stoi(port_text);
    if (parsed.port < 1 || parsed.port > 65535) return false;
  }
  *service = parsed;
  return true;
}

std::string Upload_MenuQueryRequest(const UploadService& service) {
  // The stored query is "GET <path and parameters>"; the protocol word is added here.
  return without_line_ends(Online_CGI_MenuQuery()) + " HTTP/1.0\r\nHost: " + service.HostHeader() +
         "\r\n\r\n";
}
