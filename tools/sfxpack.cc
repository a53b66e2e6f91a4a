// sfxpack: the command-line tool around the installer archive.
//   sfxpack build -o OUTPUT [--stub STUB | --arch x86|x64] FILE...
//   sfxpack list ARCHIVE
//   sfxpack extract ARCHIVE DIR [NAME...]
//   sfxpack verify ARCHIVE
// Exit status: 0 on success, 1 when the work failed, 2 for a wrong command
// line, 130/143 when interrupted (Windows: 1). Every failure prints one line
// on stderr naming the file and the reason; results go to stdout.
//
// Nothing of the user's is lost: a build writes a new temporary file beside
// OUTPUT and renames it into place only when complete; extraction puts each
// entry in place only when it checks out (see CSfxArchive). An interrupt
// removes what the run made and leaves everything else as it was.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "framework/env.h"
#include "framework/file.h"
#include "sfx/entry_name.h"
#include "sfx/pe_certificate.h"
#include "sfx/sfx_archive.h"
#include "tools/discard_env.h"
#include "tools/embedded_stubs.h"
#include "tools/interrupt.h"
#include "tools/parallel.h"
#include "tools/progress_bar.h"

namespace {

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// sfxpack's transfer step: large enough that system calls and zlib's slow
// paths cost little, small enough to keep the memory flat (two buffers of
// this size per thread, beside zlib's own state).
const unsigned kStepSize = 256 * 1024;
const int kMaxJobs = 64;

// The line the help of list and verify adds.
#define BX_SIGNER_HELP \
  "    ends with a line saying who signed a signed ARCHIVE; the signature\n" \
  "    itself is not checked (osslsigncode verify does)\n"

const char kBuildHelp[] =
    "sfxpack build [-j N] -o OUTPUT [--stub STUB | --arch x86|x64] FILE...\n"
    "    writes the installer OUTPUT: the stub program STUB followed by an\n"
    "    archive of the FILEs (at most 256, each stored under its bare name);\n"
    "    without --stub, the installer stub built into sfxpack for --arch\n"
    "    (x86, the default, or x64). OUTPUT is replaced only by a complete build.\n"
    "    -j N compresses N files at a time (default: one per processor); the\n"
    "    installer is the same, byte for byte, for every N.\n";
const char kListHelp[] =
    "sfxpack list ARCHIVE\n"
    "    prints a header, one line per entry (index, name, size, compressed\n"
    "    size, stream offset, separated by tabs) and a totals line;\n" BX_SIGNER_HELP;
const char kExtractHelp[] =
    "sfxpack extract [-j N] ARCHIVE DIR [NAME...]\n"
    "    writes every entry of ARCHIVE, or only the entries NAME..., into DIR\n"
    "    (created when missing); an existing file is replaced only by an entry\n"
    "    that decompressed intact; -j N inflates N entries at a time\n"
    "    (default: one per processor)\n";
const char kVerifyHelp[] =
    "sfxpack verify [-j N] ARCHIVE\n"
    "    decompresses every entry of ARCHIVE without writing and reports\n"
    "    whether the archive is intact; -j N as for extract;\n" BX_SIGNER_HELP;
const char kExitHelp[] =
    "\nExit status: 0 on success, 1 on failure, 2 for a wrong command line,\n"
    "130 or 143 when interrupted (Windows: 1).\n";

void PrintHelp(const char* commandHelp) {
  if (commandHelp != nullptr) {
    std::printf("usage: %s", commandHelp);
  } else {
    std::printf("usage:\n%s%s%s%s       sfxpack COMMAND --help | --help | --version\n", kBuildHelp, kListHelp,
                kExtractHelp, kVerifyHelp);
  }
  std::fputs(kExitHelp, stdout);
}

void Report(const CString& subject, const CString& reason) {
  std::fprintf(stderr, "sfxpack: %s: %s\n", subject.GetString(), reason.GetString());
}

int UsageError(const char* problem) {
  std::fprintf(stderr, "sfxpack: %s (see sfxpack --help)\n", problem);
  return kExitUsage;
}

// "1 file", "2 files".
CString CountOfFiles(int nCount) {
  CString text;
  text.Format(nCount == 1 ? "%d file" : "%d files", nCount);
  return text;
}

// Prints each failure the archive recorded: the subject (the archive, and
// the entry of it), then the file concerned where that is another, then
// the reason. A build's failures name their source file, not the entry.
// `temporary`, when it appears, is shown as `shownAs`.
void ReportFailures(const std::vector<SfxFailure>& failures, const CString& subject, bool bNameEntries,
                    const CString& temporary = CString(), const CString& shownAs = CString()) {
  for (const SfxFailure& failure : failures) {
    CString path = !temporary.IsEmpty() && failure.m_strPath == temporary ? shownAs : failure.m_strPath;
    CString line = subject;
    if (bNameEntries && !failure.m_strEntry.IsEmpty()) line += ": " + failure.m_strEntry;
    if (!path.IsEmpty() && path != subject) line += ": " + path;
    std::fprintf(stderr, "sfxpack: %s: %s\n", line.GetString(), failure.m_strReason.GetString());
  }
}

// The progress line that every thread of one operation reports to.
struct SharedProgress {
  std::mutex m_lock;
  CProgressBar m_bar;
  int m_nCount = 0;
  int m_nBegun = 0;
  std::atomic<bool> m_bStop{false};  // a thread failed: the others stop too
};

// Follows the callbacks of one archive object: drives the shared bar, and
// turns an interrupt, or another thread's failure, into a cancel request
// at the next step.
struct ProgressState {
  CSfxArchive* m_pArchive = nullptr;
  SharedProgress* m_pShared = nullptr;
};

void OnProgress(int code, void* data, void* user) {
  ProgressState* state = static_cast<ProgressState*>(user);
  SharedProgress* shared = state->m_pShared;
  {
    std::lock_guard<std::mutex> scope(shared->m_lock);
    if (code == SFX_CB_FILE_BEGIN) {
      ++shared->m_nBegun;
      shared->m_bar.BeginEntry(shared->m_nBegun, shared->m_nCount, static_cast<SfxEntry*>(data)->m_strName);
    } else if (code == SFX_CB_PROGRESS) {
      shared->m_bar.SetPercent(*static_cast<int32_t*>(data));
    } else if (code == SFX_CB_FILE_DONE) {
      shared->m_bar.SetPercent(100);
    }
  }
  if (InterruptExitCode() != 0 || shared->m_bStop) state->m_pArchive->RequestCancel();
}

// Takes "-j N" (or "-jN") out of `pArgs`, before a "--". Returns kExitOk
// with *pnJobs set (the processor count when not given), or the usage
// error's code.
int TakeJobsOption(std::vector<CString>* pArgs, int* pnJobs) {
  *pnJobs = std::min(GetProcessorCount(), kMaxJobs);
  for (size_t i = 0; i < pArgs->size(); ++i) {
    const CString& arg = (*pArgs)[i];
    if (arg == "--") break;
    if (arg.Left(2) != "-j") continue;
    CString value = arg.Mid(2);
    size_t nTaken = 1;
    if (value.IsEmpty()) {
      if (i + 1 >= pArgs->size()) return UsageError("-j lacks its number");
      value = (*pArgs)[i + 1];
      nTaken = 2;
    }
    char* end = nullptr;
    long nJobs = std::strtol(value, &end, 10);
    if (value.IsEmpty() || *end != '\0' || nJobs < 1 || nJobs > kMaxJobs) {
      return UsageError("-j takes a number of threads from 1 to 64");
    }
    *pnJobs = static_cast<int>(nJobs);
    pArgs->erase(pArgs->begin() + static_cast<std::ptrdiff_t>(i), pArgs->begin() + static_cast<std::ptrdiff_t>(i + nTaken));
    --i;
  }
  return kExitOk;
}

int ReportInterrupt(const CString& subject, const char* what) {
  Report(subject, CString("interrupted; ") + what);
  return InterruptExitCode() != 0 ? InterruptExitCode() : kExitFailure;
}

// The folder part of `path`, without its last separator; empty when the
// path names a file of the current folder.
CString FolderOf(Env* env, const CString& path) {
  CString name = env->GetBareName(path);
  int nFolderLength = path.GetLength() - name.GetLength() - 1;
  return nFolderLength > 0 ? path.Left(nFolderLength) : CString();
}

// --- build -----------------------------------------------------------------

struct BuildOptions {
  CString m_strOutput;
  CString m_strStub;
  CString m_strArch;
  std::vector<CString> m_files;
};

// Parses the build's arguments; returns kExitOk or the usage error's code.
int ParseBuildOptions(const std::vector<CString>& args, BuildOptions* pOptions) {
  bool bOptionsEnded = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const CString& arg = args[i];
    if (!bOptionsEnded && (arg == "-o" || arg == "--output" || arg == "--stub" || arg == "--arch")) {
      if (i + 1 >= args.size()) return UsageError("build: an option lacks its value");
      CString& value = arg == "--stub" ? pOptions->m_strStub : arg == "--arch" ? pOptions->m_strArch
                                                                               : pOptions->m_strOutput;
      value = args[++i];
    } else if (!bOptionsEnded && arg == "--") {
      bOptionsEnded = true;
    } else if (!bOptionsEnded && arg.GetLength() > 1 && arg[0] == '-') {
      return UsageError("build: unknown option");
    } else {
      pOptions->m_files.push_back(arg);
    }
  }
  if (pOptions->m_strOutput.IsEmpty()) return UsageError("build needs -o OUTPUT");
  if (!pOptions->m_strStub.IsEmpty() && !pOptions->m_strArch.IsEmpty()) {
    return UsageError("build takes --stub or --arch, not both");
  }
  if (pOptions->m_strArch.IsEmpty()) pOptions->m_strArch = "x86";
  if (pOptions->m_strArch != "x86" && pOptions->m_strArch != "x64") return UsageError("build: --arch is x86 or x64");
  if (pOptions->m_files.empty()) return UsageError("build needs at least one FILE");
  return kExitOk;
}

// OUTPUT's folder must exist, and whatever is at OUTPUT must be a file that
// a build may replace. Reports and returns false otherwise.
bool CheckOutput(Env* env, const CString& output) {
  CString folder = FolderOf(env, output);
  if (!folder.IsEmpty() && !env->FolderExists(folder)) {
    Report(output, "cannot be written: its folder does not exist");
    return false;
  }
  if (env->FolderExists(output)) {
    Report(output, "cannot be written: it is a folder");
    return false;
  }
  CFile existing(env);
  CFileException error;
  if (!existing.Open(output, CFile::modeRead | CFile::shareDenyNone, &error) &&
      error.m_lOsError == kErrorNotRegularFile) {
    Report(output, "cannot be replaced: it is not a regular file");
    return false;
  }
  return true;
}

// The stub's bytes: the file STUB, or the stub built in for the
// architecture. Reports and returns false when there is none.
bool LoadStub(Env* env, const BuildOptions& options, std::vector<unsigned char>* pBytes) {
  if (options.m_strStub.IsEmpty()) {
    const void* data = nullptr;
    size_t nSize = 0;
    if (!env->FindLinkedResource(SFX_STUB_RESOURCE_TYPE, options.m_strArch == "x64" ? kStubIdX64 : kStubIdX86, &data,
                                 &nSize)) {
      Report(options.m_strOutput,
             "this sfxpack has no built-in " + options.m_strArch + " stub; name one with --stub STUB");
      return false;
    }
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    pBytes->assign(bytes, bytes + nSize);
    return true;
  }
  CFile stub(env);
  CFileException error;
  if (!stub.Open(options.m_strStub, CFile::modeRead | CFile::shareDenyNone, &error)) {
    Report(options.m_strStub, error.m_strReason);
    return false;
  }
  try {
    uint64_t nLength = stub.GetLength();
    if (nLength > SFX_MAX_OFFSET) {
      Report(options.m_strStub, "is too large for a stub: the installer would exceed 2 GiB");
      return false;
    }
    pBytes->resize(static_cast<size_t>(nLength));
    if (nLength != 0 && stub.Read(pBytes->data(), static_cast<unsigned>(nLength)) != nLength) {
      Report(options.m_strStub, "changed while it was being read");
      return false;
    }
  } catch (const CFileException& failure) {
    Report(failure.m_strFileName, failure.m_strReason);
    return false;
  }
  return true;
}

// Creates, exclusively, a new temporary file `base`.~N.partial. Nothing
// that exists is ever opened. On failure returns false with *pstrReason
// saying why.
bool CreateTemporaryFile(Env* env, const CString& base, CFile* pFile, CString* pstrPath, CString* pstrReason) {
  CFileException error;
  for (int n = 0; n < 1000; ++n) {
    pstrPath->Format("%s.~%d.partial", base.GetString(), n);
    if (pFile->Open(*pstrPath, CFile::modeWrite | Env::kCreateNew | CFile::shareDenyNone, &error)) return true;
    FileIdentity identity;
    if (env->GetPathIdentity(*pstrPath, &identity) != 0) break;  // not a name in use: retrying will not help
  }
  *pstrReason = "cannot be written: " + error.m_strFileName + " " + error.m_strReason;
  return false;
}

// One entry compressed by a worker into a temporary file of its own.
struct CompressedEntry {
  CString m_strPath;  // the temporary file; empty when none was made
  SfxEntry m_entry;   // its size and compressed size
  int m_nResult = SFX_ERR_CANCELLED;
  std::vector<SfxFailure> m_failures;
};

// Compresses every entry of `archive` on `nJobs` threads, each entry into
// a temporary file beside `output`. Returns SFX_OK, or the first failing
// entry's code (the other threads then stop at their next step).
int CompressInParallel(Env* env, const CSfxArchive& archive, const CString& output, int nJobs,
                       SharedProgress* pShared, std::vector<CompressedEntry>* pEntries) {
  std::atomic<int> nNext{0};
  bool bStarted = RunInParallel(nJobs, [&](int) {
    for (int i = nNext++; i < archive.GetEntryCount() && !pShared->m_bStop && InterruptExitCode() == 0; i = nNext++) {
      CompressedEntry& compressed = (*pEntries)[static_cast<size_t>(i)];
      CSfxArchive worker(env);
      worker.SetStepSize(kStepSize);
      CString reason;
      CFile file(env);
      if (!worker.AddFile(archive.GetEntry(i).m_strSourcePath, &reason) ||
          !CreateTemporaryFile(env, output, &file, &compressed.m_strPath, &reason)) {
        compressed.m_nResult = SFX_ERR_WRITE_OUTPUT;
        compressed.m_failures.push_back(SfxFailure{archive.GetEntry(i).m_strName, output, reason});
      } else {
        ProgressState state;
        state.m_pArchive = &worker;
        state.m_pShared = pShared;
        compressed.m_nResult = worker.CompressEntry(0, file, OnProgress, &state);
        try {
          file.Close();
        } catch (const CFileException& failure) {
          if (compressed.m_nResult == SFX_OK) compressed.m_nResult = SFX_ERR_WRITE_OUTPUT;
          compressed.m_failures.push_back(SfxFailure{archive.GetEntry(i).m_strName, output, failure.m_strReason});
        }
        compressed.m_entry = worker.GetEntry(0);
        compressed.m_failures.insert(compressed.m_failures.begin(), worker.GetFailures().begin(),
                                     worker.GetFailures().end());
      }
      if (compressed.m_nResult != SFX_OK) pShared->m_bStop = true;
    }
  });
  if (!bStarted) return SFX_ERR_WRITE_OUTPUT;
  // A thread that stopped because another failed reports SFX_ERR_CANCELLED:
  // the failure itself is the one to tell.
  int result = SFX_OK;
  for (const CompressedEntry& compressed : *pEntries) {
    if (compressed.m_nResult != SFX_OK && (result == SFX_OK || result == SFX_ERR_CANCELLED)) {
      result = compressed.m_nResult;
    }
  }
  return result;
}

// Appends the compressed entries to `file`, in entry order, recording
// where each stream now starts, then the directory and the trailer.
// Returns SFX_BUILD_COMPLETE or a failure, added to *pFailures.
int AppendStreams(CSfxArchive* archive, const std::vector<CompressedEntry>& entries, CFile& file,
                  std::vector<SfxFailure>* pFailures) {
  std::vector<unsigned char> buffer(kStepSize);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (InterruptExitCode() != 0) return SFX_ERR_CANCELLED;
    const CompressedEntry& compressed = entries[i];
    try {
      uint64_t nOffset = file.GetPosition();
      if (nOffset > SFX_MAX_OFFSET) {
        pFailures->push_back(SfxFailure{compressed.m_entry.m_strName, file.GetFilePath(),
                                        "would exceed 2 GiB: the stream would start beyond the limit"});
        return SFX_ERR_WRITE_OUTPUT;
      }
      CFile stream(Env::Default());
      CFileException error;
      if (!stream.Open(compressed.m_strPath, CFile::modeRead, &error)) throw error;
      uint64_t nCopied = 0;
      while (unsigned nRead = stream.Read(buffer.data(), kStepSize)) {
        file.Write(buffer.data(), nRead);
        nCopied += nRead;
      }
      if (nCopied != compressed.m_entry.m_nCompressedSize) {
        pFailures->push_back(SfxFailure{compressed.m_entry.m_strName, compressed.m_strPath, "changed while it was kept"});
        return SFX_ERR_WRITE_OUTPUT;
      }
      archive->SetEntryLayout(static_cast<int>(i), compressed.m_entry, static_cast<uint32_t>(nOffset));
    } catch (const CFileException& failure) {
      pFailures->push_back(SfxFailure{compressed.m_entry.m_strName, failure.m_strFileName, failure.m_strReason});
      return SFX_ERR_WRITE_OUTPUT;
    }
  }
  int result = archive->WriteDirectory(file);
  pFailures->insert(pFailures->end(), archive->GetFailures().begin(), archive->GetFailures().end());
  return result;
}

// Writes the stub and the archive into `file`, a new temporary file beside
// `output`: with one job straight through the archive, with more through a
// temporary file per entry. Returns SFX_BUILD_COMPLETE when whole, else the
// failure, with what went wrong in *pFailures.
int WriteInstaller(Env* env, CSfxArchive* archive, const std::vector<unsigned char>& stub, const CString& output,
                   int nJobs, CFile& file, std::vector<SfxFailure>* pFailures) {
  try {
    if (!stub.empty()) file.Write(stub.data(), static_cast<unsigned>(stub.size()));
  } catch (const CFileException& failure) {
    pFailures->push_back(SfxFailure{CString(), failure.m_strFileName, failure.m_strReason});
    return SFX_ERR_WRITE_OUTPUT;
  }
  SharedProgress shared;
  shared.m_nCount = archive->GetEntryCount();
  int result = SFX_ERR_WRITE_OUTPUT;
  if (nJobs <= 1 || archive->GetEntryCount() == 1) {
    ProgressState state;
    state.m_pArchive = archive;
    state.m_pShared = &shared;
    result = archive->WriteArchive(file, OnProgress, &state);
    *pFailures = archive->GetFailures();
  } else {
    std::vector<CompressedEntry> entries(static_cast<size_t>(archive->GetEntryCount()));
    result = CompressInParallel(env, *archive, output, std::min(nJobs, archive->GetEntryCount()), &shared, &entries);
    for (const CompressedEntry& compressed : entries) {
      pFailures->insert(pFailures->end(), compressed.m_failures.begin(), compressed.m_failures.end());
    }
    if (result == SFX_OK) result = AppendStreams(archive, entries, file, pFailures);
    for (const CompressedEntry& compressed : entries) {
      if (!compressed.m_strPath.IsEmpty()) env->RemoveFile(compressed.m_strPath);
    }
  }
  shared.m_bar.Finish();
  try {
    file.Close();
  } catch (const CFileException& failure) {
    if (result == SFX_BUILD_COMPLETE) {
      pFailures->push_back(SfxFailure{CString(), failure.m_strFileName, failure.m_strReason});
      result = SFX_ERR_WRITE_OUTPUT;
    }
  }
  return result;
}

int RunBuild(const std::vector<CString>& arguments) {
  std::vector<CString> args = arguments;
  int nJobs = 1;
  if (int usage = TakeJobsOption(&args, &nJobs)) return usage;
  BuildOptions options;
  if (int usage = ParseBuildOptions(args, &options)) return usage;
  Env* env = Env::Default();
  const CString& output = options.m_strOutput;
  if (!CheckOutput(env, output)) return kExitFailure;
  CSfxArchive archive(env);
  archive.SetStepSize(kStepSize);
  for (const CString& file : options.m_files) {
    CString reason;
    if (!archive.AddFile(file, &reason)) {
      Report(file, reason);
      return kExitFailure;
    }
  }
  std::vector<unsigned char> stub;
  if (!LoadStub(env, options, &stub)) return kExitFailure;

  CString temporary;
  int result = SFX_ERR_WRITE_OUTPUT;
  std::vector<SfxFailure> failures;
  {
    CFile file(env);
    CString reason;
    if (!CreateTemporaryFile(env, output, &file, &temporary, &reason)) {
      Report(output, reason);
      return kExitFailure;
    }
    result = WriteInstaller(env, &archive, stub, output, nJobs, file, &failures);
  }
  if (result == SFX_BUILD_COMPLETE && InterruptExitCode() == 0) {
    if (OsError error = env->RenameFile(temporary, output)) {
      env->RemoveFile(temporary);
      Report(output, "cannot be replaced (" + env->DescribeError(error) + ")");
      return kExitFailure;
    }
    std::printf("%s: %s\n", output.GetString(), CountOfFiles(archive.GetEntryCount()).GetString());
    return kExitOk;
  }
  env->RemoveFile(temporary);
  if (result == SFX_ERR_CANCELLED || InterruptExitCode() != 0) {
    return ReportInterrupt(output, "nothing was written and OUTPUT is as it was");
  }
  ReportFailures(failures, output, false, temporary, output);
  return kExitFailure;
}

// A last line for a signed installer: who signed it, as far as its
// certificate names the signer. The signature itself is not checked.
void PrintSigner(const CString& path) {
  CString signer;
  if (!FindSigner(Env::Default(), path, &signer)) return;
  if (signer.IsEmpty()) {
    std::printf("%s: signed (the signature is not checked)\n", path.GetString());
  } else {
    std::printf("%s: signed by %s (the signature is not checked)\n", path.GetString(), signer.GetString());
  }
}

// --- list, extract, verify -------------------------------------------------

// Reads the directory of `path` into `archive`. An archive without entries
// is reported as such. Reports and returns false on any failure.
bool ReadArchive(CSfxArchive* archive, const CString& path) {
  if (archive->ReadDirectory(path) == SFX_OK) return true;
  ReportFailures(archive->GetFailures(), path, true);
  return false;
}

int RunList(const std::vector<CString>& args) {
  if (args.size() != 1) return UsageError("list needs exactly one ARCHIVE");
  CSfxArchive archive;
  int result = archive.ReadDirectory(args[0]);
  if (result != SFX_OK && result != SFX_ERR_EMPTY) {
    ReportFailures(archive.GetFailures(), args[0], true);
    return kExitFailure;
  }
  std::printf("index\tname\tsize\tcompressed\toffset\n");
  uint64_t nTotalSize = 0, nTotalCompressed = 0;
  for (int i = 0; i < archive.GetEntryCount(); ++i) {
    const SfxEntry& entry = archive.GetEntry(i);
    std::printf("%d\t%s\t%u\t%u\t%u\n", i, entry.m_strName.GetString(), static_cast<unsigned>(entry.m_nSize),
                static_cast<unsigned>(entry.m_nCompressedSize), static_cast<unsigned>(entry.m_nOffset));
    nTotalSize += entry.m_nSize;
    nTotalCompressed += entry.m_nCompressedSize;
  }
  std::printf("total\t%s\t%llu\t%llu\n", CountOfFiles(archive.GetEntryCount()).GetString(),
              static_cast<unsigned long long>(nTotalSize), static_cast<unsigned long long>(nTotalCompressed));
  PrintSigner(args[0]);
  if (result == SFX_ERR_EMPTY) {
    ReportFailures(archive.GetFailures(), args[0], true);
    return kExitFailure;
  }
  return kExitOk;
}

// Creates `folder` and every missing folder above it. Reports and returns
// false on failure.
bool CreateFolders(Env* env, const CString& folder) {
  if (folder.IsEmpty() || env->FolderExists(folder)) return true;
  CString parent = FolderOf(env, folder);
  if (parent != folder && !CreateFolders(env, parent)) return false;
  if (OsError error = env->CreateFolder(folder)) {
    if (env->FolderExists(folder)) return true;
    Report(folder, "cannot be created (" + env->DescribeError(error) + ")");
    return false;
  }
  return true;
}

// The indices of the entries named `names` (compared as Windows compares
// file names), or of every entry when none is named. Reports and returns
// false for a name the archive does not hold.
bool SelectEntries(const CSfxArchive& archive, const CString& path, const std::vector<CString>& names,
                   std::vector<int>* pIndices) {
  if (names.empty()) {
    for (int i = 0; i < archive.GetEntryCount(); ++i) pIndices->push_back(i);
    return true;
  }
  for (const CString& name : names) {
    int found = -1;
    for (int i = 0; i < archive.GetEntryCount() && found < 0; ++i) {
      if (IsSameEntryName(archive.GetEntry(i).m_strName, name)) found = i;
    }
    if (found < 0) {
      Report(path + ": " + name, "the archive holds no entry of that name");
      return false;
    }
    pIndices->push_back(found);
  }
  return true;
}

// `indices` dealt out to `nJobs` lists of about equal size in bytes: the
// largest entries first, each to the list that holds the fewest bytes.
std::vector<std::vector<int>> DealEntries(const CSfxArchive& archive, const std::vector<int>& indices, int nJobs) {
  std::vector<int> bySize = indices;
  std::stable_sort(bySize.begin(), bySize.end(),
                   [&](int a, int b) { return archive.GetEntry(a).m_nSize > archive.GetEntry(b).m_nSize; });
  std::vector<std::vector<int>> lists(static_cast<size_t>(std::max(1, nJobs)));
  std::vector<uint64_t> bytes(lists.size(), 0);
  for (int index : bySize) {
    size_t lightest = static_cast<size_t>(std::min_element(bytes.begin(), bytes.end()) - bytes.begin());
    lists[lightest].push_back(index);
    bytes[lightest] += archive.GetEntry(index).m_nSize + 1;
  }
  lists.erase(std::remove_if(lists.begin(), lists.end(), [](const std::vector<int>& list) { return list.empty(); }),
              lists.end());
  return lists;
}

// Extracts the entries at `indices` of `archive` (its directory read) into
// `folder`, through `env`, on up to `nJobs` threads, each with an archive
// object of its own. Returns SFX_OK, SFX_ERR_CANCELLED, or the failure,
// with every failure reported.
int ExtractSelected(Env* env, const CSfxArchive& archive, const CString& path, const std::vector<int>& indices,
                    const CString& folder, int nJobs) {
  std::vector<std::vector<int>> lists = DealEntries(archive, indices, nJobs);
  std::vector<int> results(lists.size(), SFX_ERR_CANCELLED);
  std::vector<std::vector<SfxFailure>> failures(lists.size());
  SharedProgress shared;
  shared.m_nCount = static_cast<int>(indices.size());
  bool bStarted = RunInParallel(static_cast<int>(lists.size()), [&](int nWorker) {
    size_t k = static_cast<size_t>(nWorker);
    CSfxArchive worker(env);
    worker.SetStepSize(kStepSize);
    worker.SetArchivePath(path);
    ProgressState state;
    state.m_pArchive = &worker;
    state.m_pShared = &shared;
    worker.SetProgressCallback(OnProgress, &state);
    // A failed entry does not stop the others, as with one thread.
    results[k] = worker.ExtractEntries(lists[k], folder);
    failures[k] = worker.GetFailures();
  });
  shared.m_bar.Finish();
  if (!bStarted) {
    Report(path, "the threads for -j cannot be started; try -j 1");
    return SFX_ERR_WRITE_OUTPUT;
  }
  int result = SFX_OK;
  for (size_t k = 0; k < lists.size(); ++k) {
    if (results[k] != SFX_OK && (result == SFX_OK || result == SFX_ERR_CANCELLED)) result = results[k];
    ReportFailures(failures[k], path, true);
  }
  return InterruptExitCode() != 0 ? SFX_ERR_CANCELLED : result;
}

int RunExtract(const std::vector<CString>& arguments) {
  std::vector<CString> args = arguments;
  int nJobs = 1;
  if (int usage = TakeJobsOption(&args, &nJobs)) return usage;
  if (args.size() < 2) return UsageError("extract needs ARCHIVE and DIR");
  Env* env = Env::Default();
  const CString& path = args[0];
  const CString& folder = args[1];
  CSfxArchive archive(env);
  std::vector<int> indices;
  if (!ReadArchive(&archive, path) ||
      !SelectEntries(archive, path, std::vector<CString>(args.begin() + 2, args.end()), &indices) ||
      !CreateFolders(env, folder)) {
    return kExitFailure;
  }
  int result = ExtractSelected(env, archive, path, indices, folder, nJobs);
  if (result == SFX_ERR_CANCELLED || InterruptExitCode() != 0) {
    return ReportInterrupt(path, "the entry being extracted was not put in place");
  }
  if (result != SFX_OK) return kExitFailure;
  std::printf("%s: %s extracted to %s\n", path.GetString(), CountOfFiles(static_cast<int>(indices.size())).GetString(),
              folder.GetString());
  return kExitOk;
}

int RunVerify(const std::vector<CString>& arguments) {
  std::vector<CString> args = arguments;
  int nJobs = 1;
  if (int usage = TakeJobsOption(&args, &nJobs)) return usage;
  if (args.size() != 1) return UsageError("verify needs exactly one ARCHIVE");
  DiscardEnv discard;
  CSfxArchive archive(&discard);
  std::vector<int> indices;
  if (!ReadArchive(&archive, args[0]) || !SelectEntries(archive, args[0], {}, &indices)) return kExitFailure;
  int result = ExtractSelected(&discard, archive, args[0], indices, "verify", nJobs);
  if (result == SFX_ERR_CANCELLED || InterruptExitCode() != 0) return ReportInterrupt(args[0], "not verified");
  if (result != SFX_OK) {
    Report(args[0], "is not intact");
    return kExitFailure;
  }
  std::printf("%s: intact, %s\n", args[0].GetString(), CountOfFiles(archive.GetEntryCount()).GetString());
  PrintSigner(args[0]);
  return kExitOk;
}

bool IsHelpOption(const CString& arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageError("no command given");
  CString command = argv[1];
  std::vector<CString> args(argv + 2, argv + argc);
  if (IsHelpOption(command) || command == "help") {
    PrintHelp(nullptr);
    return kExitOk;
  }
  if (command == "--version") {
    std::printf("sfxpack %s\n", BX_VERSION);
    return kExitOk;
  }
  struct Command {
    const char* name;
    const char* help;
    int (*run)(const std::vector<CString>&);
  };
  static const Command kCommands[] = {
      {"build", kBuildHelp, RunBuild},
      {"list", kListHelp, RunList},
      {"extract", kExtractHelp, RunExtract},
      {"verify", kVerifyHelp, RunVerify},
  };
  for (const Command& known : kCommands) {
    if (command != known.name) continue;
    if (args.size() == 1 && IsHelpOption(args[0])) {
      PrintHelp(known.help);
      return kExitOk;
    }
    RegisterEmbeddedStubs();
    CatchInterrupts();
    return known.run(args);
  }
  return UsageError("unknown command");
}
