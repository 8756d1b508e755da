// What the program uploads to its web service, and the service's fixed addresses.
//
// Each upload kind has a type tag and a server path, read from section Online of GVX.INI with a
// built-in default, so that the service can be re-pointed without a new program: for kind K,
// Online_FileType_K() and Online_UploadCGI_K() (texts valid until the next INI read). Three
// kinds share keys with others: ODT reads the REPORT keys, ODT_PDF and FGS_PDF the REPORT_PDF
// keys, each with a default type tag of its own.
#pragma once

#include <span>

// X(kind, type key, default type tag, path key, default path)
#define GVX_UPLOAD_KINDS(X)                                                                      \
  X(OMS, "FileType_OMS", "OMS-4.0", "UploadCGI_OMS", "/cgi-bin/omshttp")                         \
  X(REPORT, "FileType_REPORT", "COLUMN-REPORT", "UploadCGI_REPORT", "/cgi-bin/upload.cgi")       \
  X(ODT, "FileType_REPORT", "ODT-REPORT", "UploadCGI_REPORT", "/cgi-bin/upload.cgi")             \
  X(VARNO, "FileType_VARNO", "VARNO-1.0", "UploadCGI_VARNO", "/cgi-bin/varnoupload.cgi")         \
  X(RTF, "FileType_RTF", "GENEALOGY-REPORT-4.4", "UploadCGI_RTF", "/cgi-bin/upload.cgi")         \
  X(BOOK, "FileType_BOOK", "BKUP-4.0", "UploadCGI_BOOK", "/cgi-bin/upload.cgi")                  \
  X(BOOKOMS, "FileType_BOOKOMS", "BKUPOMS-4.0", "UploadCGI_BOOKOMS", "/cgi-bin/upload.cgi")      \
  X(HP, "FileType_HP", "HP-8.0", "UploadCGI_HP", "/cgi-bin/upload.cgi")                          \
  X(PIC, "FileType_PIC", "PIC-8.0", "UploadCGI_PIC", "/cgi-bin/upload.cgi")                      \
  X(PARENTREP, "FileType_PARENTREP", "PARENT-REPORT", "UploadCGI_PARENTREP",                     \
    "/cgi-bin/upload.cgi")                                                                       \
  X(ADDRESSREP, "FileType_ADDRESSREP", "ADDRESS-REPORT", "UploadCGI_ADDRESSREP",                 \
    "/cgi-bin/upload.cgi")                                                                       \
  X(MEDICALREP, "FileType_MEDICALREP", "MEDICAL-REPORT", "UploadCGI_MEDICALREP",                 \
    "/cgi-bin/upload.cgi")                                                                       \
  X(ALTFACTSREP, "FileType_ALTFACTSREP", "ALTFACTS-REPORT", "UploadCGI_ALTFACTSREP",             \
    "/cgi-bin/upload.cgi")                                                                       \
  X(KINSHIPREP, "FileType_KINSHIPREP", "KINSHIP-REPORT", "UploadCGI_KINSHIPREP",                 \
    "/cgi-bin/upload.cgi")                                                                       \
  X(KINSHIP_RO_REP, "FileType_KINSHIP_RO_REP", "KINSHIPRO-REPORT", "UploadCGI_KINSHIP_RO_REP",   \
    "/cgi-bin/upload.cgi")                                                                       \
  X(DATAERRORSREP, "FileType_DATAERRORSREP", "DATAERRORS-REPORT", "UploadCGI_DATAERRORSREP",     \
    "/cgi-bin/upload.cgi")                                                                       \
  X(BIRTHDAYREP, "FileType_BIRTHDAYREP", "BIRTHDAY-REPORT", "UploadCGI_BIRTHDAYREP",             \
    "/cgi-bin/upload.cgi")                                                                       \
  X(MARRIAGEREP, "FileType_MARRIAGEREP", "MARRIAGE-REPORT", "UploadCGI_MARRIAGEREP",             \
    "/cgi-bin/upload.cgi")                                                                       \
  X(LDSINDORDREP, "FileType_LDSINDORDREP", "LDSINDORD-REPORT", "UploadCGI_LDSINDORDREP",         \
    "/cgi-bin/upload.cgi")                                                                       \
  X(LDSMRGSEALREP, "FileType_LDSMRGSEALREP", "LDSMRGSEAL-REPORT", "UploadCGI_LDSMRGSEALREP",     \
    "/cgi-bin/upload.cgi")                                                                       \
  X(VARNO_PDF, "FileType_VARNO_PDF", "VARNO-1.0-PDF", "UploadCGI_VARNO_PDF",                     \
    "/cgi-bin/upload.cgi")                                                                       \
  X(RTF_PDF, "FileType_RTF_PDF", "GENEALOGY-REPORT-4.4-PDF", "UploadCGI_RTF_PDF",                \
    "/cgi-bin/upload.cgi")                                                                       \
  X(PARENTREP_PDF, "FileType_PARENTREP_PDF", "PARENT-REPORT-PDF", "UploadCGI_PARENTREP_PDF",     \
    "/cgi-bin/upload.cgi")                                                                       \
  X(ADDRESSREP_PDF, "FileType_ADDRESSREP_PDF", "ADDRESS-REPORT-PDF", "UploadCGI_ADDRESSREP_PDF", \
    "/cgi-bin/upload.cgi")                                                                       \
  X(MEDICALREP_PDF, "FileType_MEDICALREP_PDF", "MEDICAL-REPORT-PDF", "UploadCGI_MEDICALREP_PDF", \
    "/cgi-bin/upload.cgi")                                                                       \
  X(KINSHIPREP_PDF, "FileType_KINSHIPREP_PDF", "KINSHIP-REPORT-PDF", "UploadCGI_KINSHIPREP_PDF", \
    "/cgi-bin/upload.cgi")                                                                       \
  X(KINSHIP_RO_REP_PDF, "FileType_KINSHIP_RO_REP_PDF", "KINSHIPRO-REPORT-PDF",                   \
    "UploadCGI_KINSHIP_RO_REP_PDF", "/cgi-bin/upload.cgi")                                       \
  X(DATAERRORSREP_PDF, "FileType_DATAERRORSREP_PDF", "DATAERRORS-REPORT-PDF",                    \
    "UploadCGI_DATAERRORSREP_PDF", "/cgi-bin/upload.cgi")                                        \
  X(BIRTHDAYREP_PDF, "FileType_BIRTHDAYREP_PDF", "BIRTHDAY-REPORT-PDF",                          \
    "UploadCGI_BIRTHDAYREP_PDF", "/cgi-bin/upload.cgi")                                          \
  X(MARRIAGEREP_PDF, "FileType_MARRIAGEREP_PDF", "MARRIAGE-REPORT-PDF",                          \
    "UploadCGI_MARRIAGEREP_PDF", "/cgi-bin/upload.cgi")                                          \
  X(LDSINDORDREP_PDF, "FileType_LDSINDORDREP_PDF", "LDSINDORD-REPORT-PDF",                       \
    "UploadCGI_LDSINDORDREP_PDF", "/cgi-bin/upload.cgi")                                         \
  X(LDSMRGSEALREP_PDF, "FileType_LDSMRGSEALREP_PDF", "LDSMRGSEAL-REPORT-PDF",                    \
    "UploadCGI_LDSMRGSEALREP_PDF", "/cgi-bin/upload.cgi")                                        \
  X(ODT_PDF, "FileType_REPORT_PDF", "ODT-REPORT-PDF", "UploadCGI_REPORT_PDF",                    \
    "/cgi-bin/upload.cgi")                                                                       \
  X(REPORT_PDF, "FileType_REPORT_PDF", "COLUMN-REPORT-PDF", "UploadCGI_REPORT_PDF",              \
    "/cgi-bin/upload.cgi")                                                                       \
  X(FGS_PDF, "FileType_REPORT_PDF", "FGS-REPORT-PDF", "UploadCGI_REPORT_PDF",                    \
    "/cgi-bin/upload.cgi")                                                                       \
  X(NAMES_OFFR, "FileType_NAMES_OFFR", "NAMES-OFFR", "UploadCGI_NAMES_OFFR",                     \
    "/cgi-bin/upload.cgi")                                                                       \
  X(BOOK_PDF, "FileType_BOOK_PDF", "BOOK-PDF", "UploadCGI_BOOK_PDF", "/cgi-bin/upload.cgi")      \
  X(BOOK_OMS, "FileType_BOOK_OMS", "BOOK-OMS", "UploadCGI_BOOK_OMS", "/cgi-bin/upload.cgi")      \
  X(BOOK_11, "FileType_BOOK11", "BKUP-11.0", "UploadCGI_BOOK11", "/cgi-bin/upload.cgi")          \
  X(BOOKOMS_11, "FileType_BOOKOMS11", "BKUPOMS-11.0", "UploadCGI_BOOKOMS11", "/cgi-bin/upload.cgi")

#define GVX_DECLARE_UPLOAD_KIND(kind, type_key, type_tag, path_key, path) \
  const char* Online_FileType_##kind();                                   \
  const char* Online_UploadCGI_##kind();
GVX_UPLOAD_KINDS(GVX_DECLARE_UPLOAD_KIND)
#undef GVX_DECLARE_UPLOAD_KIND

struct UploadKindInfo {
  const char* kind;
  const char* type_key;
  const char* type_tag;  // default
  const char* path_key;
  const char* path;  // default
};
// The 40 kinds in the order above.
std::span<const UploadKindInfo> UploadKind_Table();

// The service's host: [Online] HostName, default string 11980.
const char* Online_HostName();
// The service's address: "https://" and the host (its home page is this and "/").
const char* Online_ServiceAddress();
// [Online] BrowseCD, default the service's address and "/cdhome.html".
const char* Online_CGI_BrowseCD();
// [Online] OrderCD, default the service's address and "/cgi-bin/gvxorder?cdnum=" (the caller
// appends the CD number).
const char* Online_CGI_OrderCD();
// [Online] MenuCGI (default "GET /cgi-bin/gvxsendmenu.cgi") followed by "?ver=", the version
// parameter, "&uid=", the unique id, "&sp=" and "1".
const char* Online_CGI_MenuQuery();
