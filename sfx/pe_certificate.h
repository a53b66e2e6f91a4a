// The certificate table of a signed Windows program, as far as the installer
// archive needs it: where the archive ends once a signer has appended the
// table behind it, and who signed the file.
//
// A PE file names its certificate table in its security directory, data
// directory entry 4 of the optional header (PE32 and PE32+ alike), by file
// offset and size; a signer appends the table at the very end of the file.
// A table counts here only when it is whole: the file is a PE file whose
// headers lie inside it, the table starts on a multiple of 8 behind the
// section table, runs exactly to the end of the file, and its certificate
// entries (at most 32, each at least 8 bytes long, each padded to a multiple
// of 8) fill it exactly. Anything else is no table, and the archive ends at the end of
// the file as in an unsigned installer. Every read stays inside the file;
// nothing here judges whether a signature is valid or trusted.
#pragma once

#include <cstdint>

#include "framework/env.h"
#include "framework/file.h"
#include "framework/string.h"

struct PeCertificateTable {
  uint64_t m_nOffset = 0;  // file offset of the table's first byte
  uint64_t m_nSize = 0;    // its length, up to the end of the file
};

// Finds the certificate table of `file`, which is `nLength` bytes long. True
// with *pTable set when the file has one as described above; false, with
// *pTable untouched, otherwise. A failing read or seek throws CFileException.
bool FindCertificateTable(CFile& file, uint64_t nLength, PeCertificateTable* pTable);

// Where the archive appended to `file` (`nLength` bytes) ends: where its
// certificate table begins, or nLength when it has none. Throws as
// FindCertificateTable does.
uint64_t FindArchiveEnd(CFile& file, uint64_t nLength);

// The common name (CN) of the subject of the certificate that signed the
// table's first entry, a PKCS#7 SignedData: the signer's issuer and serial
// number select the certificate among those the signature carries. Empty
// when the entry is of another kind or anything in it is out of the
// ordinary: not plain DER, more than one signer, a name that is not
// printable ASCII, an entry above 256 KiB. Throws as FindCertificateTable.
CString ReadSignerName(CFile& file, const PeCertificateTable& table);

// Whether the file at `path` carries a certificate table; *pstrSigner then
// holds ReadSignerName's answer (possibly empty). False as well when the
// file cannot be opened or read.
bool FindSigner(Env* env, const CString& path, CString* pstrSigner);
