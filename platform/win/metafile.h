// Metafiles: a context that records the drawing calls made on it, and the recording played back
// on any context (scaled by that context's mapping). The byte form (Get/SetMetaFileBitsEx and
// disk files) is this system's own: a header, then records of 16-bit words, each with its size
// in words, its function number and its parameters, little-endian.
#pragma once

#include "platform/win/gdi_types.h"

// Records in memory (null file) or for a file written when the metafile is closed.
HDC CreateMetaFile(LPCSTR file);
// Ends recording: the context is gone; null when the file cannot be written.
HMETAFILE CloseMetaFile(HDC dc);
BOOL DeleteMetaFile(HMETAFILE metafile);
// A metafile from a file written by CloseMetaFile; null when it is not one.
HMETAFILE GetMetaFile(LPCSTR file);
// Plays every record; the context's state is as before afterwards and the objects the metafile
// made are deleted.
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);
// Calls proc for each record with the table of the metafile's objects made so far; playing a
// record is PlayMetaFileRecord's. Stops when proc returns 0 (and then returns FALSE).
BOOL EnumMetaFile(HDC dc, HMETAFILE metafile, MFENUMPROC proc, LPARAM data);
BOOL PlayMetaFileRecord(HDC dc, HANDLETABLE* table, const METARECORD* record, UINT objects);
// The byte form: with a null buffer, its size; otherwise the bytes copied (0 when size is too
// small). SetMetaFileBitsEx checks every record and refuses (null) what is not well formed.
UINT GetMetaFileBitsEx(HMETAFILE metafile, UINT size, void* buffer);
HMETAFILE SetMetaFileBitsEx(UINT size, const BYTE* bytes);
