/*
 * Reads the texts for uploads and the service's addresses from the INI file, each with a built-in
 * fallback. One macro list yields both the table and the pair of getters per kind, so a new kind
 * takes one row in that list. The composed addresses build on each other: the two CD addresses
 * take their fallback from Online_ServiceAddress, which calls Online_HostName, so asking for
 * either of them also rewrites the strings behind those two.
 */
#include "wrapper/upload_kinds.h"

#include <string>

#include "wrapper/browser.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/online_ids.h"
#include "wrapper/string_res.h"

namespace {

constexpr int kLabelOnline = 398;
constexpr unsigned kStringHostName = 11980;

const char* online() { return Label(kLabelOnline); }

constexpr UploadKindInfo kKinds[] = {
#define GVX_UPLOAD_KIND_ROW(kind, type_key, type_tag, path_key, path) \
  {#kind, type_key, type_tag, path_key, path},
    GVX_UPLOAD_KINDS(GVX_UPLOAD_KIND_ROW)
#undef GVX_UPLOAD_KIND_ROW
};

// Composed addresses live here until the next call of the same operation.
std::string host;
std::string browse_cd;
std::string order_cd;
std::string menu_query;
std::string service;

}  // namespace

#define GVX_DEFINE_UPLOAD_KIND(kind, type_key, type_tag, path_key, path)                       \
  const char* Online_FileType_##kind() { return Ini_GetString(online(), type_key, type_tag); } \
  const char* Online_UploadCGI_##kind() { return Ini_GetString(online(), path_key, path); }
GVX_UPLOAD_KINDS(GVX_DEFINE_UPLOAD_KIND)
#undef GVX_DEFINE_UPLOAD_KIND

std::span<const UploadKindInfo> UploadKind_Table() { return kKinds; }

const char* Online_HostName() {
  // The fallback is held in a local string, so it stays intact while the INI lookup runs.
  const std::string fallback = String_Load(kStringHostName);
  host = Ini_GetString(online(), "HostName", fallback.c_str());
  return host.c_str();
}

const char* Online_ServiceAddress() {
  service = std::string("https://") + Online_HostName();
  return service.c_str();
}

const char* Online_CGI_BrowseCD() {
  const std::string fallback = std::string(Online_ServiceAddress()) + "/cdhome.html";
  browse_cd = Ini_GetString(online(), "BrowseCD", fallback.c_str());
  return browse_cd.c_str();
}

const char* Online_CGI_OrderCD() {
  const std::string fallback = std::string(Online_ServiceAddress()) + "/cgi-bin/gvxorder?cdnum=";
  order_cd = Ini_GetString(online(), "OrderCD", fallback.c_str());
  return order_cd.c_str();
}

const char* Online_CGI_MenuQuery() {
  // The query is built up in separate appends, so each returned text is copied before the next
  // call is made.
  menu_query = Ini_GetString(online(), "MenuCGI", "GET /cgi-bin/gvxsendmenu.cgi");
  menu_query += "?ver=";
  menu_query += Online_URLEncode(Online_Version());
  menu_query += "&uid=";
  menu_query += Online_URLEncode(Online_UniqueID());
  menu_query += "&sp=1";
  return menu_query.c_str();
}
