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
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/env.h"
#include "framework/file.h"
#include "sfx/entry_name.h"
#include "sfx/sfx_archive.h"
#include "tools/discard_env.h"
#include "tools/embedded_stubs.h"
#include "tools/interrupt.h"
#include "tools/progress_bar.h"

namespace {

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

const char kBuildHelp[] =
    "sfxpack build -o OUTPUT [--stub STUB | --arch x86|x64] FILE...\n"
    "    writes the installer OUTPUT: the stub program STUB followed by an\n"
    "    archive of the FILEs (at most 256, each stored under its bare name);\n"
    "    without --stub, the installer stub built into sfxpack for --arch\n"
    "    (x86, the default, or x64). OUTPUT is replaced only by a complete build.\n";
const char kListHelp[] =
    "sfxpack list ARCHIVE\n"
    "    prints a header, one line per entry (index, name, size, compressed\n"
    "    size, stream offset, separated by tabs) and a totals line\n";
const char kExtractHelp[] =
    "sfxpack extract ARCHIVE DIR [NAME...]\n"
    "    writes every entry of ARCHIVE, or only the entries NAME..., into DIR\n"
    "    (created when missing); an existing file is replaced only by an entry\n"
    "    that decompressed intact\n";
const char kVerifyHelp[] =
    "sfxpack verify ARCHIVE\n"
    "    decompresses every entry of ARCHIVE without writing and reports\n"
    "    whether the archive is intact\n";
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

// Prints each failure the archive recorded: the subject (the archive, or
// the entry of it), then the file concerned where that is another, then
// the reason. `temporary`, when it appears, is shown as `shownAs`.
void ReportFailures(const CSfxArchive& archive, const CString& subject, const CString& temporary = CString(),
                    const CString& shownAs = CString()) {
  for (const SfxFailure& failure : archive.GetFailures()) {
    CString path = !temporary.IsEmpty() && failure.m_strPath == temporary ? shownAs : failure.m_strPath;
    CString line = subject;
    if (!failure.m_strEntry.IsEmpty()) line += ": " + failure.m_strEntry;
    if (!path.IsEmpty() && path != subject) line += ": " + path;
    std::fprintf(stderr, "sfxpack: %s: %s\n", line.GetString(), failure.m_strReason.GetString());
  }
}

// Follows the callbacks of one operation: drives the bar, and turns an
// interrupt into a cancel request at the next step.
struct ProgressState {
  CSfxArchive* m_pArchive = nullptr;
  CProgressBar m_bar;
  int m_nCount = 0;
  int m_nBegun = 0;
};

void OnProgress(int code, void* data, void* user) {
  ProgressState* state = static_cast<ProgressState*>(user);
  if (code == SFX_CB_FILE_BEGIN) {
    ++state->m_nBegun;
    state->m_bar.BeginEntry(state->m_nBegun, state->m_nCount, static_cast<SfxEntry*>(data)->m_strName);
  } else if (code == SFX_CB_PROGRESS) {
    state->m_bar.SetPercent(*static_cast<int32_t*>(data));
  } else if (code == SFX_CB_FILE_DONE) {
    state->m_bar.SetPercent(100);
  }
  if (InterruptExitCode() != 0) state->m_pArchive->RequestCancel();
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

// Creates, exclusively, a new temporary file beside `output`. Nothing that
// exists is ever opened. Reports and returns false when none can be made.
bool CreateTemporaryOutput(Env* env, const CString& output, CFile* pFile, CString* pstrPath) {
  CFileException error;
  for (int n = 0; n < 100; ++n) {
    pstrPath->Format("%s.~%d.partial", output.GetString(), n);
    if (pFile->Open(*pstrPath, CFile::modeWrite | Env::kCreateNew | CFile::shareDenyNone, &error)) return true;
    FileIdentity identity;
    if (env->GetPathIdentity(*pstrPath, &identity) != 0) break;  // not a name in use: retrying will not help
  }
  Report(output, "cannot be written: " + error.m_strFileName + " " + error.m_strReason);
  return false;
}

// Writes the stub and the archive into `file`, a new temporary file.
// Returns the archive's result code: SFX_BUILD_COMPLETE when whole.
int WriteInstaller(CSfxArchive* archive, const std::vector<unsigned char>& stub, CFile& file,
                   ProgressState* pState) {
  try {
    if (!stub.empty()) file.Write(stub.data(), static_cast<unsigned>(stub.size()));
  } catch (const CFileException& failure) {
    Report(file.GetFilePath(), failure.m_strReason);
    return SFX_ERR_WRITE_OUTPUT;
  }
  int result = archive->WriteArchive(file, OnProgress, pState);
  pState->m_bar.Finish();
  try {
    file.Close();
  } catch (const CFileException& failure) {
    if (result == SFX_BUILD_COMPLETE) {
      Report(failure.m_strFileName, failure.m_strReason);
      result = SFX_ERR_WRITE_OUTPUT;
    }
  }
  return result;
}

int RunBuild(const std::vector<CString>& args) {
  BuildOptions options;
  if (int usage = ParseBuildOptions(args, &options)) return usage;
  Env* env = Env::Default();
  const CString& output = options.m_strOutput;
  if (!CheckOutput(env, output)) return kExitFailure;
  CSfxArchive archive(env);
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
  {
    CFile file(env);
    if (!CreateTemporaryOutput(env, output, &file, &temporary)) return kExitFailure;
    ProgressState state;
    state.m_pArchive = &archive;
    state.m_nCount = archive.GetEntryCount();
    result = WriteInstaller(&archive, stub, file, &state);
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
  ReportFailures(archive, output, temporary, output);
  return kExitFailure;
}

// --- list, extract, verify -------------------------------------------------

// Reads the directory of `path` into `archive`. An archive without entries
// is reported as such. Reports and returns false on any failure.
bool ReadArchive(CSfxArchive* archive, const CString& path) {
  if (archive->ReadDirectory(path) == SFX_OK) return true;
  ReportFailures(*archive, path);
  return false;
}

int RunList(const std::vector<CString>& args) {
  if (args.size() != 1) return UsageError("list needs exactly one ARCHIVE");
  CSfxArchive archive;
  int result = archive.ReadDirectory(args[0]);
  if (result != SFX_OK && result != SFX_ERR_EMPTY) {
    ReportFailures(archive, args[0]);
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
  if (result == SFX_ERR_EMPTY) {
    ReportFailures(archive, args[0]);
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

// Extracts the entries at `indices` of the archive at `path` into
// `folder`, through `env`. Returns the archive's result code, with every
// failure reported.
int ExtractSelected(Env* env, const CString& path, const std::vector<int>& indices, const CString& folder) {
  CSfxArchive archive(env);
  archive.SetArchivePath(path);
  ProgressState state;
  state.m_pArchive = &archive;
  state.m_nCount = static_cast<int>(indices.size());
  archive.SetProgressCallback(OnProgress, &state);
  int result = archive.ExtractEntries(indices, folder);
  state.m_bar.Finish();
  if (result != SFX_OK && result != SFX_ERR_CANCELLED) ReportFailures(archive, path);
  return result;
}

int RunExtract(const std::vector<CString>& args) {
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
  int result = ExtractSelected(env, path, indices, folder);
  if (result == SFX_ERR_CANCELLED || InterruptExitCode() != 0) {
    return ReportInterrupt(path, "the entry being extracted was not put in place");
  }
  if (result != SFX_OK) return kExitFailure;
  std::printf("%s: %s extracted to %s\n", path.GetString(), CountOfFiles(static_cast<int>(indices.size())).GetString(),
              folder.GetString());
  return kExitOk;
}

int RunVerify(const std::vector<CString>& args) {
  if (args.size() != 1) return UsageError("verify needs exactly one ARCHIVE");
  DiscardEnv discard;
  CSfxArchive archive(&discard);
  std::vector<int> indices;
  if (!ReadArchive(&archive, args[0]) || !SelectEntries(archive, args[0], {}, &indices)) return kExitFailure;
  int result = ExtractSelected(&discard, args[0], indices, "verify");
  if (result == SFX_ERR_CANCELLED || InterruptExitCode() != 0) return ReportInterrupt(args[0], "not verified");
  if (result != SFX_OK) {
    Report(args[0], "is not intact");
    return kExitFailure;
  }
  std::printf("%s: intact, %s\n", args[0].GetString(), CountOfFiles(archive.GetEntryCount()).GetString());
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
