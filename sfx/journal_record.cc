/*
 * Writes and reads the replacement journal, a text file of tab-separated lines that each end in a
 * newline. Create claims the first free ~sfxN.journal name and writes the header and folder lines.
 * Append and MarkCommitted then add one line each through WriteLine, and Remove or Abandon end the
 * object's hold on the file. Read parses the same format back: the header, the folder line, then
 * step lines and any "committed" lines, turning anything else into kDamaged. Identities and stamps
 * are fixed-width hexadecimal numbers joined by ':', so their text can be checked by its length
 * before its digits.
 */
#include "sfx/journal_record.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "sfx/entry_name.h"

namespace {

// Read compares the first complete line with this text exactly, so changing it makes every earlier
// record unreadable.
const char kRecordHeader[] = "Brindlewax replacement journal 1";
const char kRecordPrefix[] = "~sfx";
const char kRecordSuffix[] = ".journal";
// How many record names Create tries before giving up.
const int kRecordNameTries = 100;
// No record of 256 entries comes near this; a larger file is no record.
const uint64_t kMaxRecordSize = 1 << 20;

// Append writes these words as the first field of a line, and Read and ParseStep compare whole
// fields against them.
const char kFolderWord[] = "folder";
const char kTemporaryWord[] = "temporary";
const char kPlacedWord[] = "placed";
const char kReplacedWord[] = "replaced";
const char kCommittedWord[] = "committed";

// Two numbers of 16 lowercase hexadecimal digits joined by ':', 33 characters: volume 1 and file
// 0x2a give "0000000000000001:000000000000002a".
std::string FormatIdentity(const FileIdentity& identity) {
  char text[40];
  snprintf(text, sizeof text, "%016" PRIx64 ":%016" PRIx64, identity.nVolume, identity.nFile);
  return text;
}

// Size and modification time follow the identity, making four numbers and 67 characters, the form
// ParseStamp reads back.
std::string FormatStamp(const FileStamp& stamp) {
  char text[40];
  snprintf(text, sizeof text, ":%016" PRIx64 ":%016" PRIx64, stamp.nSize, stamp.nModified);
  return FormatIdentity(stamp.identity) + text;
}

// `count` numbers of 16 hexadecimal digits, separated by ':', into
// pnNumbers; false when `text` is not exactly that.
bool ParseNumbers(const std::string& text, size_t count, uint64_t* pnNumbers) {
  // Every number takes 16 digits plus a ':' except the last, so four numbers need 4 * 17 - 1 = 67
  // characters. Checking the length first keeps every substr and index below in range.
  if (text.size() != count * 17 - 1) return false;
  for (size_t i = 0; i < count; ++i) {
    const std::string number = text.substr(i * 17, 16);
    if (i + 1 < count && text[i * 17 + 16] != ':') return false;
    for (char c : number) {
      if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    // Exactly 16 checked hexadecimal digits always fit in 64 bits, so stoull neither throws nor
    // overflows here.
    pnNumbers[i] = std::stoull(number, nullptr, 16);
  }
  return true;
}

bool ParseIdentity(const std::string& text, FileIdentity* pIdentity) {
  uint64_t numbers[2];
  if (!ParseNumbers(text, 2, numbers)) return false;
  pIdentity->nVolume = numbers[0];
  pIdentity->nFile = numbers[1];
  return true;
}

bool ParseStamp(const std::string& text, FileStamp* pStamp) {
  uint64_t numbers[4];
  if (!ParseNumbers(text, 4, numbers)) return false;
  pStamp->identity.nVolume = numbers[0];
  pStamp->identity.nFile = numbers[1];
  pStamp->nSize = numbers[2];
  pStamp->nModified = numbers[3];
  return true;
}

// Splits at every tab and keeps empty fields: "a\t\tb" gives three fields, and a line without a
// tab gives one, so fields[0] always exists.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
  fields.push_back(line.substr(start));
  return fields;
}

// A name the record may give: a bare name that stays inside the folder.
bool ParseName(const std::string& text, CString* pName) {
  *pName = text.c_str();
  // Only names that GetEntryNameFault accepts pass, so a record cannot name a path with separators
  // or "..".
  return IsValidEntryName(*pName);
}

// One step line (its fields), into *pStep; false when it is none.
bool ParseStep(const std::vector<std::string>& fields, JournalStep* pStep) {
  const std::string& word = fields[0];
  // A step is known by its word together with its exact field count; a known word with the wrong
  // count falls through to false.
  if (word == kTemporaryWord && fields.size() == 3) {
    pStep->m_kind = JournalStep::kTemporary;
    return ParseName(fields[1], &pStep->m_strName) && ParseIdentity(fields[2], &pStep->m_temporary);
  }
  if (word == kPlacedWord && fields.size() == 3) {
    pStep->m_kind = JournalStep::kPlaced;
    return ParseName(fields[1], &pStep->m_strName) && ParseStamp(fields[2], &pStep->m_fresh);
  }
  if (word == kReplacedWord && fields.size() == 6) {
    pStep->m_kind = JournalStep::kReplaced;
    return ParseName(fields[1], &pStep->m_strName) && ParseName(fields[2], &pStep->m_strBackup) &&
           ParseIdentity(fields[3], &pStep->m_reserved) && ParseStamp(fields[4], &pStep->m_old) &&
           ParseStamp(fields[5], &pStep->m_fresh);
  }
  return false;
}

Status NotARecord(const CString& path) {
  return Status(Status::kDamaged, path, "is no record of an installation's changes");
}

// Accepts the prefix, at least one character between, only digits there, then the suffix.
// "~sfx.journal" is refused, while "~sfx07.journal" is accepted.
bool IsRecordName(const CString& name) {
  const std::string text = name.GetString();
  const std::string prefix = kRecordPrefix, suffix = kRecordSuffix;
  if (text.size() <= prefix.size() + suffix.size() || text.compare(0, prefix.size(), prefix) != 0 ||
      text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  for (size_t i = prefix.size(); i < text.size() - suffix.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace

CJournalRecord::CJournalRecord(Env* env) : m_pEnv(env) {}

// kCreateNew fails with kExists on a taken name, which moves on to the next number. Any other
// failure stops at once. If all 100 names are taken, the last kExists status is returned, naming
// the folder.
Status CJournalRecord::Create(const CString& folder, bool bFolderCreated) {
  Status status;
  for (int n = 0; n < kRecordNameTries; ++n) {
    CString name;
    name.Format("%s%d%s", kRecordPrefix, n, kRecordSuffix);
    CString path = m_pEnv->JoinPath(folder, name);
    status = m_pEnv->OpenFile(path, Env::kWrite | Env::kCreateNew | Env::kShareDenyWrite, &m_file);
    if (status.Is(Status::kExists)) continue;
    if (!status.IsOk()) return status.About(path);
    m_strPath = path;
    // One write: a record is either empty (killed before it) or whole.
    CString start;
    // WriteLine adds the newline after the folder line, so Read sees both lines complete.
    start.Format("%s\n%s\t%d", kRecordHeader, kFolderWord, bFolderCreated ? 1 : 0);
    if ((status = WriteLine(start)).IsOk()) return status;
    // The handle is dropped before the file is removed, and the path is cleared so a later Remove
    // does nothing.
    m_file.reset();
    m_pEnv->RemoveFile(m_strPath);
    m_strPath.Empty();
    return status;
  }
  return status.About(folder).Explain("no record of the installation's changes can be made there");
}

Status CJournalRecord::WriteLine(const CString& line) {
  if (m_file == nullptr) return Status(Status::kInvalidArgument, m_strPath, "the record is not open");
  // Read counts only lines that end in a newline, so each line gets it here.
  CString text = line + "\n";
  return m_file->Write(text.GetString(), static_cast<size_t>(text.GetLength())).About(m_strPath);
}

Status CJournalRecord::Append(const JournalStep& step) {
  std::string line;
  switch (step.m_kind) {
    case JournalStep::kTemporary:
      // Field order and separators must match what ParseStep expects for each kind.
      line = std::string(kTemporaryWord) + "\t" + step.m_strName.GetString() + "\t" + FormatIdentity(step.m_temporary);
      break;
    case JournalStep::kPlaced:
      line = std::string(kPlacedWord) + "\t" + step.m_strName.GetString() + "\t" + FormatStamp(step.m_fresh);
      break;
    case JournalStep::kReplaced:
      line = std::string(kReplacedWord) + "\t" + step.m_strName.GetString() + "\t" + step.m_strBackup.GetString() +
             "\t" + FormatIdentity(step.m_reserved) + "\t" + FormatStamp(step.m_old) + "\t" +
             FormatStamp(step.m_fresh);
      break;
  }
  return WriteLine(line.c_str());
}

Status CJournalRecord::MarkCommitted() { return WriteLine(kCommittedWord); }

Status CJournalRecord::Remove() {
  // With no path, as after Abandon or a successful Remove, there is nothing to do, so calling
  // Remove again is harmless.
  if (m_strPath.IsEmpty()) return Status::OK();
  if (m_file != nullptr) {
    Status closed = m_file->Close();
    m_file.reset();
    // After a failed close the handle is gone but the path stays, so a later Remove goes straight
    // to removing the file.
    if (!closed.IsOk()) return closed.About(m_strPath);
  }
  Status status = m_pEnv->RemoveFile(m_strPath).About(m_strPath);
  // On failure the path is kept, so Remove can be retried.
  if (status.IsOk()) m_strPath.Empty();
  return status;
}

// The file stays on disk; afterwards Remove finds no path and returns OK without touching it.
void CJournalRecord::Abandon() {
  m_file.reset();
  m_strPath.Empty();
}

Status CJournalRecord::FindRecords(Env* env, const CString& folder, std::vector<CString>* pPaths) {
  std::vector<CString> names;
  Status status = env->ListFiles(folder, &names);
  if (!status.IsOk()) return status.About(folder);
  // *pPaths is cleared only once the listing succeeds; on failure it is left as it was.
  pPaths->clear();
  for (const CString& name : names) {
    if (IsRecordName(name)) pPaths->push_back(env->JoinPath(folder, name));
  }
  return Status::OK();
}

Status CJournalRecord::Read(Env* env, const CString& path, JournalContents* pContents) {
  std::unique_ptr<EnvFile> file;
  Status status = env->OpenFile(path, Env::kRead, &file);
  uint64_t nLength = 0;
  if (status.IsOk()) status = file->GetLength(&nLength);
  if (!status.IsOk()) return status.About(path);
  // Checked before the buffer is allocated, so a huge file is refused without reading it.
  if (nLength > kMaxRecordSize) return NotARecord(path);
  std::string text(static_cast<size_t>(nLength), '\0');
  size_t nRead = 0;
  while (nRead < text.size()) {
    size_t nChunk = 0;
    if (!(status = file->Read(&text[nRead], text.size() - nRead, &nChunk)).IsOk()) return status.About(path);
    // A read of zero bytes ends the loop early, and resize keeps only the bytes actually read.
    if (nChunk == 0) break;
    nRead += nChunk;
  }
  text.resize(nRead);

  *pContents = JournalContents();
  size_t start = 0;
  bool bHeader = false, bFolder = false;
  // Only lines written in full count: a last line without its newline was
  // cut short by a kill and announces nothing that happened.
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    const std::vector<std::string> fields = SplitFields(text.substr(start, end - start));
    start = end + 1;
    if (!bHeader) {
      if (fields.size() != 1 || fields[0] != kRecordHeader) return NotARecord(path);
      bHeader = true;
    } else if (!bFolder) {
      if (fields.size() != 2 || fields[0] != kFolderWord || (fields[1] != "0" && fields[1] != "1")) return NotARecord(path);
      pContents->m_bFolderCreated = fields[1] == "1";
      bFolder = true;
    } else if (fields.size() == 1 && fields[0] == kCommittedWord) {
      pContents->m_bCommitted = true;
    } else {
      JournalStep step;
      if (pContents->m_bCommitted || !ParseStep(fields, &step)) return NotARecord(path);
      pContents->m_steps.push_back(step);
    }
  }
  // An empty file, or one whose folder line lacks its newline, is no record.
  return bFolder ? Status::OK() : NotARecord(path);
}
