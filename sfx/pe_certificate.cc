// The certificate table of a PE file: finding it, and the signer's name.
#include "sfx/pe_certificate.h"

#include <cstring>
#include <vector>

#include "sfx/little_endian.h"

namespace {

// PE layout: the DOS header's pointer to the NT headers, their signature,
// the file header and the two optional header kinds.
const unsigned kDosHeaderSize = 64;
const unsigned kNtHeadersPointer = 0x3C;
const unsigned kFileHeaderStart = 4;     // behind "PE\0\0"
const unsigned kOptionalHeaderStart = 24;  // signature + file header
const unsigned kSectionHeaderSize = 40;
const unsigned kDataDirectorySize = 8;
const unsigned kSecurityDirectory = 4;
const uint16_t kPe32Magic = 0x10B;
const uint16_t kPe32PlusMagic = 0x20B;
// Where the data directories and their count sit in each optional header.
const unsigned kPe32Directories = 96, kPe32DirectoryCount = 92;
const unsigned kPe32PlusDirectories = 112, kPe32PlusDirectoryCount = 108;

// Certificate entries: length (4), revision (2), type (2), then the data.
const unsigned kCertificateHeaderSize = 8;
const unsigned kMaxCertificateEntries = 32;
const uint16_t kCertificateRevision2 = 0x0200;
const uint16_t kCertificateTypePkcsSignedData = 0x0002;
const uint32_t kMaxSignatureSize = 256 * 1024;

const unsigned kMaxCertificates = 64;
const unsigned kMaxNameLength = 256;

// Reads `count` bytes at `at`; false when they do not all lie inside the
// file's `nLength` bytes or the file delivers fewer.
bool ReadAt(CFile& file, uint64_t nLength, uint64_t at, void* buffer, unsigned count) {
  if (at > nLength || count > nLength - at) return false;
  file.Seek(static_cast<int64_t>(at), CFile::begin);
  return file.Read(buffer, count) == count;
}

// The certificate entries from `nOffset` fill the file up to `nLength`
// exactly, each at least a header long and padded to a multiple of 8 (the
// last one's padding may be missing).
bool EntriesFillTable(CFile& file, uint64_t nLength, uint64_t nOffset) {
  uint64_t at = nOffset;
  for (unsigned n = 0; n < kMaxCertificateEntries; ++n) {
    unsigned char header[kCertificateHeaderSize];
    if (!ReadAt(file, nLength, at, header, kCertificateHeaderSize)) return false;
    uint32_t nEntryLength = ReadLittleEndian32(header);
    if (nEntryLength < kCertificateHeaderSize || nEntryLength > nLength - at) return false;
    uint64_t nEnd = at + nEntryLength;
    uint64_t nPadded = (nEnd + 7) / 8 * 8;
    if (nEnd == nLength || nPadded == nLength) return true;
    if (nPadded > nLength) return false;
    at = nPadded;
  }
  return false;
}

// A DER element inside a buffer: its tag and where its header and its
// contents lie.
struct DerElement {
  unsigned char m_nTag = 0;
  size_t m_nStart = 0;     // first byte of the tag
  size_t m_nContents = 0;  // first byte of the contents
  size_t m_nEnd = 0;       // one past the last byte of the contents
};

// Reads the element at `at`, which must end by `limit`. False for anything
// that is not plain DER: a multi-byte tag, an indefinite or over-long
// length, contents beyond `limit`.
bool ReadDer(const std::vector<unsigned char>& bytes, size_t at, size_t limit, DerElement* pElement) {
  if (limit > bytes.size() || at >= limit || limit - at < 2) return false;
  unsigned char nTag = bytes[at];
  if ((nTag & 0x1F) == 0x1F) return false;
  size_t next = at + 2;
  size_t nContentLength = bytes[at + 1];
  if (nContentLength >= 0x80) {
    size_t nLengthBytes = nContentLength & 0x7F;
    if (nLengthBytes == 0 || nLengthBytes > 4 || limit - next < nLengthBytes) return false;
    nContentLength = 0;
    for (size_t i = 0; i < nLengthBytes; ++i) nContentLength = nContentLength << 8 | bytes[next + i];
    next += nLengthBytes;
  }
  if (nContentLength > limit - next) return false;
  pElement->m_nTag = nTag;
  pElement->m_nStart = at;
  pElement->m_nContents = next;
  pElement->m_nEnd = next + nContentLength;
  return true;
}

// Reads the element at `at` and checks its tag.
bool ReadDerTagged(const std::vector<unsigned char>& bytes, size_t at, size_t limit, unsigned char nTag,
                   DerElement* pElement) {
  return ReadDer(bytes, at, limit, pElement) && pElement->m_nTag == nTag;
}

// The first child of `parent` (which must have one).
bool FirstChild(const std::vector<unsigned char>& bytes, const DerElement& parent, DerElement* pChild) {
  return ReadDer(bytes, parent.m_nContents, parent.m_nEnd, pChild);
}

// The element after `sibling` inside `parent`; false at the parent's end.
bool NextSibling(const std::vector<unsigned char>& bytes, const DerElement& parent, const DerElement& sibling,
                 DerElement* pNext) {
  return sibling.m_nEnd < parent.m_nEnd && ReadDer(bytes, sibling.m_nEnd, parent.m_nEnd, pNext);
}

// Whether two elements are byte for byte the same, header included.
bool SameDer(const std::vector<unsigned char>& bytes, const DerElement& left, const DerElement& right) {
  size_t nLeft = left.m_nEnd - left.m_nStart;
  return nLeft == right.m_nEnd - right.m_nStart &&
         std::memcmp(&bytes[left.m_nStart], &bytes[right.m_nStart], nLeft) == 0;
}

bool ContentsEqual(const std::vector<unsigned char>& bytes, const DerElement& element, const unsigned char* expected,
                   size_t nExpected) {
  return element.m_nEnd - element.m_nContents == nExpected &&
         std::memcmp(&bytes[element.m_nContents], expected, nExpected) == 0;
}

const unsigned char kDerSequence = 0x30, kDerSet = 0x31, kDerInteger = 0x02, kDerOid = 0x06;
const unsigned char kDerContext0 = 0xA0, kDerContext1 = 0xA1;
const unsigned char kSignedDataOid[] = {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};  // 1.2.840.113549.1.7.2
const unsigned char kCommonNameOid[] = {0x55, 0x04, 0x03};                                   // 2.5.4.3

// The one common name of a Name (a SEQUENCE of SETs of SEQUENCE {OID,
// value}), when it is a text string of printable ASCII; empty otherwise.
CString CommonNameOf(const std::vector<unsigned char>& bytes, const DerElement& name) {
  CString found;
  int nFound = 0;
  DerElement rdn;
  bool bMore = FirstChild(bytes, name, &rdn);
  while (bMore) {
    if (rdn.m_nTag != kDerSet) return CString();
    DerElement attribute;
    bool bAttribute = FirstChild(bytes, rdn, &attribute);
    while (bAttribute) {
      DerElement type, value;
      if (attribute.m_nTag != kDerSequence || !FirstChild(bytes, attribute, &type) || type.m_nTag != kDerOid ||
          !NextSibling(bytes, attribute, type, &value)) {
        return CString();
      }
      if (ContentsEqual(bytes, type, kCommonNameOid, sizeof kCommonNameOid)) {
        // UTF8String, PrintableString, TeletexString, IA5String.
        if (value.m_nTag != 0x0C && value.m_nTag != 0x13 && value.m_nTag != 0x14 && value.m_nTag != 0x16) {
          return CString();
        }
        size_t nValue = value.m_nEnd - value.m_nContents;
        if (nValue == 0 || nValue > kMaxNameLength) return CString();
        for (size_t i = value.m_nContents; i < value.m_nEnd; ++i) {
          if (bytes[i] < 0x20 || bytes[i] > 0x7E) return CString();
        }
        found = CString(reinterpret_cast<const char*>(&bytes[value.m_nContents]), static_cast<int>(nValue));
        ++nFound;
      }
      bAttribute = NextSibling(bytes, rdn, attribute, &attribute);
    }
    bMore = NextSibling(bytes, name, rdn, &rdn);
  }
  return nFound == 1 ? found : CString();
}

// The subject CN of the certificate in `certificates` (the SignedData's
// [0] field) whose issuer and serial number are `issuer` and `serial`.
CString SubjectOfCertificate(const std::vector<unsigned char>& bytes, const DerElement& certificates,
                             const DerElement& issuer, const DerElement& serial) {
  DerElement certificate;
  bool bMore = FirstChild(bytes, certificates, &certificate);
  for (unsigned n = 0; bMore && n < kMaxCertificates; ++n) {
    // Certificate: SEQUENCE { tbsCertificate SEQUENCE { [0] version
    // (optional), serialNumber, signature, issuer, validity, subject, ...
    DerElement tbs, field, signature, certIssuer, validity, subject;
    if (certificate.m_nTag != kDerSequence || !FirstChild(bytes, certificate, &tbs) || tbs.m_nTag != kDerSequence ||
        !FirstChild(bytes, tbs, &field)) {
      return CString();
    }
    if (field.m_nTag == kDerContext0 && !NextSibling(bytes, tbs, field, &field)) return CString();
    if (field.m_nTag != kDerInteger || !NextSibling(bytes, tbs, field, &signature) ||
        !NextSibling(bytes, tbs, signature, &certIssuer) || certIssuer.m_nTag != kDerSequence ||
        !NextSibling(bytes, tbs, certIssuer, &validity) || !NextSibling(bytes, tbs, validity, &subject) ||
        subject.m_nTag != kDerSequence) {
      return CString();
    }
    if (SameDer(bytes, field, serial) && SameDer(bytes, certIssuer, issuer)) return CommonNameOf(bytes, subject);
    bMore = NextSibling(bytes, certificates, certificate, &certificate);
  }
  return CString();
}

// The signer's subject CN in a DER ContentInfo holding a SignedData.
CString SignerOfSignedData(const std::vector<unsigned char>& bytes) {
  // ContentInfo: SEQUENCE { contentType OID, [0] EXPLICIT SignedData }.
  DerElement contentInfo, contentType, explicitContent, signedData;
  if (!ReadDerTagged(bytes, 0, bytes.size(), kDerSequence, &contentInfo) ||
      !FirstChild(bytes, contentInfo, &contentType) || contentType.m_nTag != kDerOid ||
      !ContentsEqual(bytes, contentType, kSignedDataOid, sizeof kSignedDataOid) ||
      !NextSibling(bytes, contentInfo, contentType, &explicitContent) || explicitContent.m_nTag != kDerContext0 ||
      !FirstChild(bytes, explicitContent, &signedData) || signedData.m_nTag != kDerSequence) {
    return CString();
  }
  // SignedData: SEQUENCE { version, digestAlgorithms SET, contentInfo,
  // [0] certificates, [1] crls (optional), signerInfos SET }.
  DerElement version, digests, content, certificates, field;
  if (!FirstChild(bytes, signedData, &version) || version.m_nTag != kDerInteger ||
      !NextSibling(bytes, signedData, version, &digests) || digests.m_nTag != kDerSet ||
      !NextSibling(bytes, signedData, digests, &content) || content.m_nTag != kDerSequence ||
      !NextSibling(bytes, signedData, content, &certificates) || certificates.m_nTag != kDerContext0 ||
      !NextSibling(bytes, signedData, certificates, &field)) {
    return CString();
  }
  if (field.m_nTag == kDerContext1 && !NextSibling(bytes, signedData, field, &field)) return CString();
  const DerElement& signerInfos = field;
  // Exactly one SignerInfo: SEQUENCE { version 1, issuerAndSerialNumber
  // SEQUENCE { issuer Name, serialNumber INTEGER }, ... }.
  DerElement signerInfo, other, signerVersion, issuerAndSerial, issuer, serial;
  if (signerInfos.m_nTag != kDerSet || signerInfos.m_nEnd != signedData.m_nEnd ||
      !FirstChild(bytes, signerInfos, &signerInfo) || NextSibling(bytes, signerInfos, signerInfo, &other) ||
      signerInfo.m_nTag != kDerSequence || !FirstChild(bytes, signerInfo, &signerVersion) ||
      !ContentsEqual(bytes, signerVersion, reinterpret_cast<const unsigned char*>("\x01"), 1) ||
      signerVersion.m_nTag != kDerInteger || !NextSibling(bytes, signerInfo, signerVersion, &issuerAndSerial) ||
      issuerAndSerial.m_nTag != kDerSequence || !FirstChild(bytes, issuerAndSerial, &issuer) ||
      issuer.m_nTag != kDerSequence || !NextSibling(bytes, issuerAndSerial, issuer, &serial) ||
      serial.m_nTag != kDerInteger) {
    return CString();
  }
  return SubjectOfCertificate(bytes, certificates, issuer, serial);
}

}  // namespace

bool FindCertificateTable(CFile& file, uint64_t nLength, PeCertificateTable* pTable) {
  unsigned char dos[kDosHeaderSize];
  if (!ReadAt(file, nLength, 0, dos, kDosHeaderSize) || dos[0] != 'M' || dos[1] != 'Z') return false;
  uint64_t nNtHeaders = ReadLittleEndian32(dos + kNtHeadersPointer);
  // Signature, file header and the optional header as far as the PE32+
  // security directory reaches.
  unsigned char nt[kOptionalHeaderStart + kPe32PlusDirectories + (kSecurityDirectory + 1) * kDataDirectorySize];
  unsigned nNtSize = sizeof nt;
  if (nNtHeaders < nLength && nLength - nNtHeaders < nNtSize) nNtSize = static_cast<unsigned>(nLength - nNtHeaders);
  if (nNtSize < kOptionalHeaderStart + 2 || !ReadAt(file, nLength, nNtHeaders, nt, nNtSize) ||
      std::memcmp(nt, "PE\0\0", 4) != 0) {
    return false;
  }
  unsigned nSections = ReadLittleEndian16(nt + kFileHeaderStart + 2);
  unsigned nOptionalSize = ReadLittleEndian16(nt + kFileHeaderStart + 16);
  uint16_t nMagic = ReadLittleEndian16(nt + kOptionalHeaderStart);
  unsigned nDirectories = 0, nDirectoryCount = 0;
  if (nMagic == kPe32Magic) {
    nDirectories = kPe32Directories;
    nDirectoryCount = kPe32DirectoryCount;
  } else if (nMagic == kPe32PlusMagic) {
    nDirectories = kPe32PlusDirectories;
    nDirectoryCount = kPe32PlusDirectoryCount;
  } else {
    return false;
  }
  unsigned nSecurity = nDirectories + kSecurityDirectory * kDataDirectorySize;
  if (nOptionalSize < nSecurity + kDataDirectorySize ||
      kOptionalHeaderStart + nSecurity + kDataDirectorySize > nNtSize ||
      ReadLittleEndian32(nt + kOptionalHeaderStart + nDirectoryCount) <= kSecurityDirectory) {
    return false;
  }
  uint64_t nTableOffset = ReadLittleEndian32(nt + kOptionalHeaderStart + nSecurity);
  uint64_t nTableSize = ReadLittleEndian32(nt + kOptionalHeaderStart + nSecurity + 4);
  uint64_t nHeadersEnd = nNtHeaders + kOptionalHeaderStart + nOptionalSize + uint64_t{nSections} * kSectionHeaderSize;
  if (nTableSize < kCertificateHeaderSize || nTableOffset % 8 != 0 || nTableOffset < nHeadersEnd ||
      nTableOffset > nLength || nLength - nTableOffset != nTableSize ||
      !EntriesFillTable(file, nLength, nTableOffset)) {
    return false;
  }
  pTable->m_nOffset = nTableOffset;
  pTable->m_nSize = nTableSize;
  return true;
}

uint64_t FindArchiveEnd(CFile& file, uint64_t nLength) {
  PeCertificateTable table;
  return FindCertificateTable(file, nLength, &table) ? table.m_nOffset : nLength;
}

CString ReadSignerName(CFile& file, const PeCertificateTable& table) {
  uint64_t nEnd = table.m_nOffset + table.m_nSize;
  unsigned char header[kCertificateHeaderSize];
  if (!ReadAt(file, nEnd, table.m_nOffset, header, kCertificateHeaderSize)) return CString();
  uint32_t nEntryLength = ReadLittleEndian32(header);
  if (ReadLittleEndian16(header + 4) != kCertificateRevision2 ||
      ReadLittleEndian16(header + 6) != kCertificateTypePkcsSignedData || nEntryLength <= kCertificateHeaderSize ||
      nEntryLength > kMaxSignatureSize) {
    return CString();
  }
  std::vector<unsigned char> signature(nEntryLength - kCertificateHeaderSize);
  if (!ReadAt(file, nEnd, table.m_nOffset + kCertificateHeaderSize, signature.data(),
              static_cast<unsigned>(signature.size()))) {
    return CString();
  }
  return SignerOfSignedData(signature);
}

bool FindSigner(Env* env, const CString& path, CString* pstrSigner) {
  CFile file(env);
  if (!file.Open(path, CFile::modeRead)) return false;
  try {
    PeCertificateTable table;
    if (!FindCertificateTable(file, file.GetLength(), &table)) return false;
    *pstrSigner = ReadSignerName(file, table);
    return true;
  } catch (const CFileException&) {
    return false;
  }
}
