// A signed installer: the archive ends where the certificate table named by
// the security directory begins, crafted directories are refused or ignored
// without reading outside the file, and the signer's name is read from a
// PKCS#7 SignedData.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "sfx/pe_certificate.h"
#include "sfx/sfx_archive.h"
#include "tests/sfx/hand_archive.h"
#include "tests/sfx/hand_pe.h"
#include "tests/sfx/sfx_test_support.h"

namespace {

// A hand-made signed installer: a PE stub, two entries, the zero bytes that
// make the archive end on a multiple of 8, then a certificate table of one
// entry running to the end of the file, named by the stub's security
// directory.
struct SignedFile {
  // The stub is rebuilt from this header in Bytes(), so a case may change any field after
  // construction and the file it writes carries the change.
  HandPeHeader header;
  HandArchive archive{""};
  // The default table is a single entry that CertificateEntry builds around 1500 data bytes; cases
  // that replace it must also set header.nTableSize to the new length.
  std::string strTable = CertificateEntry(std::string(1500, '\x5A'));
  std::string strAfterTable;  // bytes behind the table, normally none
  // Each patch replaces exactly as many bytes as it holds, so it overwrites in place and leaves
  // the file length, and thus every computed offset, unchanged.
  std::vector<std::pair<size_t, std::string>> patches;  // written over the finished file

  // The order matters: the stub and both entries must be in place before the archive's length is
  // measured for the gap and the table offset.
  SignedFile() {
    archive.m_strStub = HandPeStub(header);
    archive.Add("alpha.txt", "alpha");
    archive.Add("beta.bin", MixedContent(3000, 9));
    size_t nLength = archive.Bytes().size();
    // Pads the length measured here up to the next multiple of 8: 3013 bytes gives 3 zero bytes,
    // while 3016 gives none, because the outer % 8 turns 8 into 0.
    archive.m_strGap.assign((8 - nLength % 8) % 8, '\0');
    // Measured after the gap is set, so the table starts on the aligned end of the archive.
    header.nTableOffset = static_cast<uint32_t>(ArchiveLength());
    header.nTableSize = static_cast<uint32_t>(strTable.size());
  }
  size_t ArchiveLength() const { return archive.Bytes().size(); }
  // The whole file's length before patches, which ForgeTableAt uses to make a table reach exactly
  // to the end.
  size_t Length() const { return ArchiveLength() + strTable.size() + strAfterTable.size(); }
  std::string Bytes() {
    archive.m_strStub = HandPeStub(header);  // the header as the case left it
    std::string bytes = archive.Bytes() + strTable + strAfterTable;
    // Patches go on last, so they can overwrite archive or table bytes that were built above.
    for (const auto& patch : patches) bytes.replace(patch.first, patch.second.size(), patch.second);
    return bytes;
  }
};

// Each test calls ArchiveEnd (or PutFile) before Read, since Read opens whatever path the last
// write stored.
class SignedFileTest : public ::testing::Test {
 protected:
  // The archive end FindArchiveEnd gives for `bytes`, and ReadDirectory's
  // result on them.
  uint64_t ArchiveEnd(const std::string& bytes) {
    // The path is kept so that a later Read or FindSigner works on these same bytes.
    m_strPath = PutFile(m_dir, "signed.exe", bytes);
    CFile file;
    EXPECT_TRUE(file.Open(m_strPath.c_str(), CFile::modeRead | CFile::shareDenyNone));
    // The whole file length is passed, so any table named by the directory is checked against the
    // real end of the file.
    return FindArchiveEnd(file, file.GetLength());
  }
  int Read() { return m_archive.ReadDirectory(m_strPath.c_str()); }

  TempDir m_dir;
  std::string m_strPath;
  CSfxArchive m_archive;
};

TEST_F(SignedFileTest, BothHeaderKindsEndTheArchiveWhereTheTableBegins) {
  // A fresh SignedFile for each header kind, so nothing set for one kind carries over to the
  // other.
  for (bool bPe32Plus : {false, true}) {
    SignedFile signedFile;
    signedFile.header.bPe32Plus = bPe32Plus;
    std::string bytes = signedFile.Bytes();
    EXPECT_EQ(ArchiveEnd(bytes), signedFile.ArchiveLength()) << "PE32+: " << bPe32Plus;
    ASSERT_EQ(Read(), SFX_OK) << "PE32+: " << bPe32Plus;
    ASSERT_EQ(m_archive.GetEntryCount(), 2);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(m_archive.GetEntry(i).m_strName, signedFile.archive.m_entries[i].strName.c_str());
      EXPECT_EQ(m_archive.GetEntry(i).m_nOffset, signedFile.archive.m_entries[i].nOffset);
    }
    TempDir out;
    // Extraction uses the archive path set here, not the path given to ReadDirectory.
    m_archive.SetArchivePath(m_strPath.c_str());
    ASSERT_EQ(m_archive.ExtractAll(out.Path().c_str(), nullptr, nullptr), SFX_OK);
    EXPECT_EQ(ReadWholeFile(out.File("alpha.txt")), "alpha");
    EXPECT_EQ(ReadWholeFile(out.File("beta.bin")), MixedContent(3000, 9));
  }
}

TEST_F(SignedFileTest, ATableOfSeveralEntriesCountsWhenTheyFillIt) {
  SignedFile signedFile;
  // Two entries back to back; the directory size below covers both, so the walk must step from the
  // first entry to the second to reach the table's end.
  signedFile.strTable = CertificateEntry("first, padded to eight") + CertificateEntry(std::string(61, 'x'));
  signedFile.header.nTableSize = static_cast<uint32_t>(signedFile.strTable.size());
  EXPECT_EQ(ArchiveEnd(signedFile.Bytes()), signedFile.ArchiveLength());
  EXPECT_EQ(Read(), SFX_OK);
}

TEST_F(SignedFileTest, AnUnsignedProgramEndsItsArchiveAtTheEndOfTheFile) {
  SignedFile unsignedFile;
  unsignedFile.header.nTableOffset = 0;
  unsignedFile.header.nTableSize = 0;
  unsignedFile.strTable.clear();
  std::string bytes = unsignedFile.Bytes();
  EXPECT_EQ(ArchiveEnd(bytes), bytes.size());
  EXPECT_EQ(Read(), SFX_OK);
  // Two bytes cannot hold a DOS header, so the end falls back to the file length, 2; an empty file
  // gives 0.
  EXPECT_EQ(ArchiveEnd("MZ"), 2u) << "too short for a DOS header";
  EXPECT_EQ(ArchiveEnd(""), 0u);
}

// Where a crafted file's archive ends: at the table it names, or, when the
// directory is ignored, at the end of the file.
enum class CraftedEnd { kFileEnd, kTableOffset };

struct CraftedCase {
  const char* label;
  std::function<void(SignedFile*)> craft;
  CraftedEnd end;
};

// Shares the file helpers of SignedFileTest and takes one CraftedCase per instance.
class CraftedDirectoryTest : public SignedFileTest, public ::testing::WithParamInterface<CraftedCase> {};

// Each case breaks one thing in a good signed file. Either the directory is
// ignored (the archive would end at the end of the file, where the table's
// bytes stand instead of a trailer) or the table it names is taken and what
// lies before it is no archive: the file is refused, never read outside.
TEST_P(CraftedDirectoryTest, IsRefusedWithoutReadingOutsideTheFile) {
  // Each craft runs on both header kinds, because the data directories sit at different offsets in
  // PE32 and PE32+.
  for (bool bPe32Plus : {false, true}) {
    SignedFile signedFile;
    signedFile.header.bPe32Plus = bPe32Plus;
    GetParam().craft(&signedFile);
    std::string bytes = signedFile.Bytes();
    // Read once the craft has run and Bytes() is built, so a forged offset set by the craft is
    // what is expected.
    uint64_t nExpected = GetParam().end == CraftedEnd::kFileEnd ? bytes.size() : signedFile.header.nTableOffset;
    EXPECT_EQ(ArchiveEnd(bytes), nExpected) << "PE32+: " << bPe32Plus;
    // Either end gives the same refusal: at the end of the file the table's bytes stand where the
    // trailer would be, and at a forged offset the bytes before it cut off the archive.
    EXPECT_EQ(Read(), SFX_ERR_NOT_ARCHIVE) << "PE32+: " << bPe32Plus;
    EXPECT_EQ(m_archive.GetEntryCount(), 0);
  }
}

// Names a table at `at`, running to the end of the file, and writes an entry
// header there (length to the end of the file, revision 2.0, PKCS#7) over
// whatever the file holds, so that the table walk alone would take it.
void ForgeTableAt(SignedFile* f, size_t at) {
  f->header.nTableOffset = static_cast<uint32_t>(at);
  // Equal to the bytes from `at` to the end of the file, so the named table ends exactly where the
  // file does.
  f->header.nTableSize = static_cast<uint32_t>(f->Length() - at);
  std::string forged;
  // The entry's length field equals the table size, so this one entry fills the whole table.
  AppendUint32(&forged, f->header.nTableSize);
  forged += std::string("\x00\x02\x02\x00", 4);
  f->patches.emplace_back(at, forged);
}

// Each case name comes from its label, so a failure names the broken rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, CraftedDirectoryTest,
    ::testing::Values(
        CraftedCase{"SizeZero", [](SignedFile* f) { f->header.nTableSize = 0; }, CraftedEnd::kFileEnd},
        CraftedCase{"OffsetZeroSizeZero",
                    [](SignedFile* f) {
                      // Both zero means no directory at all, as in an unsigned file, yet the
                      // table's bytes still stand where a trailer should.
                      f->header.nTableOffset = 0;
                      f->header.nTableSize = 0;
                    },
                    CraftedEnd::kFileEnd},
        CraftedCase{"RunsPastTheEnd", [](SignedFile* f) { f->header.nTableSize += 8; }, CraftedEnd::kFileEnd},
        CraftedCase{"EndsBeforeTheEnd", [](SignedFile* f) { f->strAfterTable = std::string(8, '\0'); },
                    CraftedEnd::kFileEnd},
        CraftedCase{"StartsBeyondTheFile",
                    [](SignedFile* f) {
                      // Offset plus size is 0x100000008, which does not fit in 32 bits; cut to 32
                      // bits it would be 8, inside the file.
                      f->header.nTableOffset = 0xFFFFFFF8u;
                      f->header.nTableSize = 0x10u;
                    },
                    CraftedEnd::kFileEnd},
        CraftedCase{"SizeWrappingAround", [](SignedFile* f) { f->header.nTableSize = 0xFFFFFFF8u; },
                    CraftedEnd::kFileEnd},
        CraftedCase{"NotOnAMultipleOf8",
                    [](SignedFile* f) {
                      // One extra gap byte shifts the table by one, and the offset follows it.
                      f->archive.m_strGap += '\0';
                      f->header.nTableOffset += 1;
                      // Dropping the last table byte keeps the table ending at the file's end with
                      // a matching size, so only the alignment is broken.
                      f->strTable.pop_back();
                      f->header.nTableSize -= 1;
                    },
                    CraftedEnd::kFileEnd},
        CraftedCase{"EntryShorterThanItsHeader",
                    [](SignedFile* f) { f->strTable.replace(0, 4, std::string("\x04\x00\x00\x00", 4)); },
                    CraftedEnd::kFileEnd},
        CraftedCase{"EntryLongerThanTheTable",
                    [](SignedFile* f) {
                      // The first entry now claims 8 bytes more than the table holds, so it runs
                      // past the table's end.
                      uint32_t nTooLong = static_cast<uint32_t>(f->strTable.size() + 8);
                      std::string length;
                      AppendUint32(&length, nTooLong);
                      f->strTable.replace(0, 4, length);
                    },
                    CraftedEnd::kFileEnd},
        CraftedCase{"EntriesLeavingAGap",
                    [](SignedFile* f) {
                      std::string length;
                      // The first entry claims 16 bytes fewer than the table holds, so a walk that
                      // followed it would start a second entry inside the first entry's data.
                      AppendUint32(&length, static_cast<uint32_t>(f->strTable.size() - 16));
                      f->strTable.replace(0, 4, length);  // the rest reads as an entry of length 0x5A5A5A5A
                    },
                    CraftedEnd::kFileEnd},
        // Inside the section table, which ends at byte 352 (PE32) or 368 (PE32+).
        CraftedCase{"InsideTheHeaders", [](SignedFile* f) { ForgeTableAt(f, 320); }, CraftedEnd::kFileEnd},
        CraftedCase{"FourDataDirectories", [](SignedFile* f) { f->header.nDirectoryCount = 4; },
                    CraftedEnd::kFileEnd},
        CraftedCase{"OptionalHeaderWithoutEntry4",
                    [](SignedFile* f) { f->header.nOptionalHeaderSize = f->header.bPe32Plus ? 112 + 32 : 96 + 32; },
                    CraftedEnd::kFileEnd},
        CraftedCase{"OtherOptionalHeaderKind", [](SignedFile* f) { f->header.nMagic = 0x107; }, CraftedEnd::kFileEnd},
        CraftedCase{"NtHeadersOutsideTheFile", [](SignedFile* f) { f->header.nNtHeadersOffset = 0xFFFFFF00u; },
                    CraftedEnd::kFileEnd},
        CraftedCase{"OverlappingTheStreams",
                    [](SignedFile* f) {
                      // Rounds down to a multiple of 8 a point 64 bytes into the second stream,
                      // for example (1021 + 64) / 8 * 8 = 1080. The archive is then cut off there,
                      // and the forged table covers the rest, directory and trailer included.
                      ForgeTableAt(f, (f->archive.m_entries[1].nOffset + 64) / 8 * 8);
                    },
                    CraftedEnd::kTableOffset},
        CraftedCase{"OverlappingTheDirectory",
                    [](SignedFile* f) { ForgeTableAt(f, (f->ArchiveLength() - 16) / 8 * 8); },
                    CraftedEnd::kTableOffset}),
    [](const ::testing::TestParamInfo<CraftedCase>& info) { return std::string(info.param.label); });

// DER, built from the encoding rules: tag, definite length, contents.
std::string Der(unsigned char tag, const std::string& contents) {
  // Definite length: under 0x80 one byte, 0x80 to 0xFF the byte 0x81 plus one byte, and 0x100 and
  // up 0x82 plus two bytes. For example, 300 gives 0x82 0x01 0x2C.
  std::string der(1, static_cast<char>(tag));
  size_t n = contents.size();
  if (n >= 0x100) {
    der += '\x82';
    der += static_cast<char>(n >> 8);
  } else if (n >= 0x80) {
    der += '\x81';
  }
  // The low byte always comes last, whichever length form was chosen.
  der += static_cast<char>(n & 0xFF);
  return der + contents;
}

// These are OBJECT IDENTIFIER contents without tag or length; Der adds those when they are used
// with tag 0x06.
const std::string kCommonNameOid = "\x55\x04\x03";
const std::string kSignedDataOid = "\x2A\x86\x48\x86\xF7\x0D\x01\x07\x02";
const std::string kDataOid = "\x2A\x86\x48\x86\xF7\x0D\x01\x07\x01";

// A SET holding one SEQUENCE of attribute type and value. The tag defaults to 0x0C (UTF8String),
// and cases pass 0x13 (PrintableString) instead.
std::string CommonName(const std::string& name, unsigned char tag = 0x0C) {
  return Der(0x31, Der(0x30, Der(0x06, kCommonNameOid) + Der(tag, name)));
}
// Wraps the given RDN sets in a SEQUENCE in the order given.
std::string Name(const std::string& rdns) { return Der(0x30, rdns); }
std::string Organisation(const std::string& name) {
  return Der(0x31, Der(0x30, Der(0x06, "\x55\x04\x0A") + Der(0x0C, name)));
}

// An X.509 certificate as far as the walk reads it: version, serial,
// signature algorithm, issuer, validity, subject, key; then its signature.
std::string Certificate(const std::string& serial, const std::string& issuer, const std::string& subject) {
  // A SEQUENCE of an algorithm OID and a NULL, used for the signature algorithm, the key algorithm
  // and the outer signature.
  std::string algorithm = Der(0x30, Der(0x06, "\x2A\x86\x48\x86\xF7\x0D\x01\x01\x0B") + Der(0x05, ""));
  // A [0]-tagged version, then the serial as an INTEGER, the issuer, the validity as two UTCTime
  // values, the subject and a key whose BIT STRING is 140 filler bytes.
  std::string tbs = Der(0xA0, Der(0x02, "\x02")) + Der(0x02, serial) + algorithm + issuer +
                    Der(0x30, Der(0x17, "260101000000Z") + Der(0x17, "260201000000Z")) + subject +
                    Der(0x30, algorithm + Der(0x03, std::string(140, '\x01')));
  // The 257-byte signature makes the certificate's outer and tbs lengths take the 0x82 form (257
  // is 0x82 0x01 0x01), so the walk must handle two-byte lengths.
  return Der(0x30, Der(0x30, tbs) + algorithm + Der(0x03, std::string(257, '\x02')));
}

std::string SignerInfo(const std::string& issuer, const std::string& serial) {
  // Version 1, then issuer and serial, which is how the signer's certificate is picked, then a
  // digest algorithm and a 256-byte OCTET STRING.
  return Der(0x30, Der(0x02, "\x01") + Der(0x30, issuer + Der(0x02, serial)) +
                       Der(0x30, Der(0x06, "\x60\x86\x48\x01\x65\x03\x04\x02\x01")) + Der(0x04, std::string(256, 's')));
}

// ContentInfo { signedData, [0] SignedData { 1, {}, content, [0] certs,
// signerInfos } }.
std::string SignedData(const std::string& certificates, const std::string& signerInfos,
                       const std::string& contentType = kSignedDataOid) {
  // Version 1, an empty digestAlgorithms SET, inner content of type data with no content, the
  // certificates under [0], and the signerInfos SET.
  std::string signedData = Der(0x02, "\x01") + Der(0x31, "") + Der(0x30, Der(0x06, kDataOid)) +
                           Der(0xA0, certificates) + Der(0x31, signerInfos);
  // contentType lets a case give the outer ContentInfo a different type while keeping the rest of
  // the structure.
  return Der(0x30, Der(0x06, contentType) + Der(0xA0, Der(0x30, signedData)));
}

// The two names put their RDNs in opposite orders, so the common name cannot be found by its
// position.
const std::string kRoot = Name(CommonName("Hand Root") + Organisation("Brindlewax tests"));
const std::string kSigner = Name(Organisation("Brindlewax tests") + CommonName("Hand Signer"));

struct SignerCase {
  const char* label;
  std::function<std::string()> signature;  // the table entry's data
  const char* expected;                    // the name read, "" for none
};

class SignerNameTest : public SignedFileTest, public ::testing::WithParamInterface<SignerCase> {};

TEST_P(SignerNameTest, ReadsTheSignerCertificatesCommonName) {
  SignedFile signedFile;
  // The DER becomes the data of one table entry, and the size is set to match.
  signedFile.strTable = CertificateEntry(GetParam().signature());
  signedFile.header.nTableSize = static_cast<uint32_t>(signedFile.strTable.size());
  // Also writes the file to m_strPath, which FindSigner reads next.
  ASSERT_EQ(ArchiveEnd(signedFile.Bytes()), signedFile.ArchiveLength());
  // Seeded with a value that no case expects, so a true result that wrote nothing does not pass.
  CString signer = "(not read)";
  // Every case expects true for a signed file, even those where the expected name is "" (none).
  ASSERT_TRUE(FindSigner(Env::Default(), m_strPath.c_str(), &signer));
  EXPECT_EQ(signer, GetParam().expected);
  EXPECT_EQ(Read(), SFX_OK) << "whatever the signature holds, the archive reads";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SignerNameTest,
    ::testing::Values(
        SignerCase{"TheOnlyCertificate",
                   [] { return SignedData(Certificate("\x05", kRoot, kSigner), SignerInfo(kRoot, "\x05")); },
                   "Hand Signer"},
        SignerCase{"ChosenByIssuerAndSerial",
                   [] {
                     // Serial 9 appears twice. The "Wrong" certificate has the right serial under
                     // another issuer, so only the pair of issuer and serial picks the signer.
                     std::string other = Name(CommonName("Other Root"));
                     std::string certificates = Certificate("\x07", kRoot, kRoot) +
                                                Certificate("\x09", other, Name(CommonName("Wrong"))) +
                                                Certificate("\x09", kRoot, kSigner);
                     return SignedData(certificates, SignerInfo(kRoot, "\x09"));
                   },
                   "Hand Signer"},
        SignerCase{"PrintableString",
                   [] {
                     // Tag 0x13, so the name is a PrintableString rather than the default
                     // UTF8String.
                     std::string subject = Name(CommonName("Printable Signer", 0x13));
                     return SignedData(Certificate("\x05", kRoot, subject), SignerInfo(kRoot, "\x05"));
                   },
                   "Printable Signer"},
        SignerCase{"NoCertificateMatches",
                   [] { return SignedData(Certificate("\x05", kRoot, kSigner), SignerInfo(kRoot, "\x06")); }, ""},
        SignerCase{"TwoSigners",
                   [] {
                     // Two signerInfos, even though both point to the same certificate, give no
                     // name.
                     return SignedData(Certificate("\x05", kRoot, kSigner),
                                       SignerInfo(kRoot, "\x05") + SignerInfo(kRoot, "\x05"));
                   },
                   ""},
        SignerCase{"NotSignedData",
                   [] { return SignedData(Certificate("\x05", kRoot, kSigner), SignerInfo(kRoot, "\x05"), kDataOid); },
                   ""},
        SignerCase{"NameNotPrintableAscii",
                   [] {
                     // The name holds bytes above 0x7E.
                     std::string subject = Name(CommonName("Br\xC3\xAFndlewax"));
                     return SignedData(Certificate("\x05", kRoot, subject), SignerInfo(kRoot, "\x05"));
                   },
                   ""},
        SignerCase{"TwoCommonNames",
                   [] {
                     // A subject with two common-name RDNs gives no single name to read.
                     std::string subject = Name(CommonName("One") + CommonName("Two"));
                     return SignedData(Certificate("\x05", kRoot, subject), SignerInfo(kRoot, "\x05"));
                   },
                   ""},
        SignerCase{"IndefiniteLength",
                   [] {
                     // The outer length is over 0xFF, so it takes four header bytes (0x30 0x82 and
                     // two length bytes). substr(4) drops them, 0x30 0x80 opens an indefinite
                     // length, and the two zero bytes close it, a form DER does not allow.
                     std::string der = SignedData(Certificate("\x05", kRoot, kSigner), SignerInfo(kRoot, "\x05"));
                     return std::string("\x30\x80", 2) + der.substr(4) + std::string(2, '\0');
                   },
                   ""},
        SignerCase{"CutShort",
                   [] {
                     std::string der = SignedData(Certificate("\x05", kRoot, kSigner), SignerInfo(kRoot, "\x05"));
                     // The outer length still claims the full size, but 100 bytes are missing.
                     return der.substr(0, der.size() - 100);
                   },
                   ""},
        SignerCase{"NoDer", [] { return std::string(600, '\xFF'); }, ""}),
    [](const ::testing::TestParamInfo<SignerCase>& info) { return std::string(info.param.label); });

TEST_F(SignedFileTest, AnUnsignedFileHasNoSigner) {
  SignedFile unsignedFile;
  unsignedFile.header.nTableOffset = 0;
  unsignedFile.header.nTableSize = 0;
  unsignedFile.strTable.clear();
  // Written directly, since no ArchiveEnd call stores the path here.
  m_strPath = PutFile(m_dir, "unsigned.exe", unsignedFile.Bytes());
  CString signer = "untouched";
  EXPECT_FALSE(FindSigner(Env::Default(), m_strPath.c_str(), &signer));
  // A file that cannot be opened is also false, not an error thrown.
  EXPECT_FALSE(FindSigner(Env::Default(), m_dir.File("missing.exe").c_str(), &signer));
  // Neither false result wrote to the output name.
  EXPECT_EQ(signer, "untouched");
}

}  // namespace
