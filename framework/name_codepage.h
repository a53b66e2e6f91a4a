// The code page of file names in an installer archive: the ANSI code page of
// the Windows machine that installs, in which the archive's directory holds
// each name, and the conversions between it and the file names of the
// machine this program runs on.
//
// Windows: the system's ANSI code page, the one the narrow file API already
// speaks; names pass through unchanged, and no other code page can be chosen.
// POSIX: the code page chosen with SetNameCodePage, 1252 (Western Windows)
// until then. This machine's names are in the encoding of the locale
// (LC_CTYPE of the environment, taken once at the first conversion); the C
// locale's ASCII is taken as UTF-8, as file names on Linux are. Conversions
// use the system's iconv and never substitute a look-alike: a character the
// other side cannot hold fails the conversion.
//
// The setting is process-wide: choose it before any thread starts.
#pragma once

#include "framework/string.h"

// The code page a POSIX build writes names in unless told otherwise.
constexpr unsigned kDefaultNameCodePage = 1252;

// The code page names are in now.
unsigned GetNameCodePage();

// Makes `codePage` the code page of names. False, changing nothing, when it
// is not one this machine can convert: on POSIX one of 874, 932, 936, 949,
// 950 and 1250 to 1258; on Windows only the system's own.
bool SetNameCodePage(unsigned codePage);

// The code pages SetNameCodePage takes here, in words for a message
// ("874, 932, 936, 949, 950 and 1250 to 1258").
CString DescribeNameCodePages();

// True when `byte` opens a double-byte character in the names' code page,
// so the byte after it belongs to the same character.
bool IsNameLeadByte(unsigned char byte);

// This machine's file name `local` written in the names' code page, in
// *pEncoded. False, leaving *pEncoded unchanged, when the code page cannot
// hold one of its characters or `local` is no valid text of its encoding.
bool EncodeName(const CString& local, CString* pEncoded);

// The name `encoded`, in the names' code page, as this machine writes file
// names. False, leaving *pLocal unchanged, when `encoded` is no valid text
// of the code page or this machine's encoding cannot hold a character.
bool DecodeName(const CString& encoded, CString* pLocal);

// How two names compare as Windows compares file names.
enum class NameComparison {
  kSame,       // one name: equal through the system's upper-case table
  kDifferent,  // two names
  kNotText,    // one of them is no valid text of the code page
};

// Compares `left` and `right`, both names in the names' code page, as
// Windows compares file names: character by character through the system's
// upper-case table, letters outside ASCII too ("café" and "CAFÉ" are one
// name; "ß" and "SS" are two).
NameComparison CompareNamesIgnoringCase(const CString& left, const CString& right);
