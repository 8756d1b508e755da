// Where the program's uploads go: the web service named by a host setting ([Online] HostName),
// and the menu query sent to it. Both the main program and the uploader read the same setting
// the same way, so the uploader sends only to the service the main program would.
//
// The service: "https://" + host on port 443, or plain http on port 80 only for a host the user
// set explicitly as "http://...". A port may follow the host ("host:8443"). A host setting with
// a path, a query, blanks or another scheme is refused.
#pragma once

#include <string>

struct UploadService {
  bool tls = true;
  std::string host;  // a name, a dotted address or a bracketed IPv6 address
  int port = 443;
  // "https://host" or "http://host", with ":port" when it is not the scheme's own.
  std::string Origin() const;
  // The Host header's value: the host, with ":port" when it is not the scheme's own.
  std::string HostHeader() const;
};
// False for an empty setting, one with a path, query, user part, blanks or control characters,
// another scheme than http or https, or a port outside 1-65535.
bool Upload_ParseService(const std::string& setting, UploadService* service);

// The menu query the uploader sends: "GET <MenuCGI>?ver=..&uid=..&sp=1 HTTP/1.0" with the Host
// header and the blank line. It is built by the uploader, never passed on a command line, where
// other users of the machine could read the installation's id.
std::string Upload_MenuQueryRequest(const UploadService& service);
