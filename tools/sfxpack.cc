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
// OUTPUT and renames it into place only when complete (see BuildInstaller);
// extraction puts each entry in place only when it checks out (see
// CSfxArchive). An interrupt removes what the run made and leaves everything
// else as it was.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "framework/env.h"
#include "sfx/entry_name.h"
#include "sfx/pe_certificate.h"
#include "sfx/sfx_archive.h"
#include "tools/discard_env.h"
#include "tools/embedded_stubs.h"
#include "tools/installer_writer.h"
#include "tools/interrupt.h"
#include "tools/parallel.h"
#include "tools/path_folder.h"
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
// the reason.
void ReportFailures(const std::vector<SfxFailure>& failures, const CString& subject) {
  for (const SfxFailure& failure : failures) {
    CString line = subject;
    if (!failure.m_strEntry.IsEmpty()) line += ": " + failure.m_strEntry;
    if (!failure.m_strPath.IsEmpty() && failure.m_strPath != subject) line += ": " + failure.m_strPath;
    std::fprintf(stderr, "sfxpack: %s: %s\n", line.GetString(), failure.m_strReason.GetString());
  }
}

// The progress line that every thread of one operation reports to.
struct SharedProgress {
  std::mutex m_lock;
  CProgressBar m_bar;
  int m_nCount = 0;
  int m_nBegun = 0;
};

// Draws one callback of an operation's entries on the shared bar.
void ShowProgress(SharedProgress* shared, int code, void* data) {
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

// Follows the callbacks of one extracting archive object: drives the shared
// bar, and turns an interrupt into a cancel request at the next step.
struct ProgressState {
  CSfxArchive* m_pArchive = nullptr;
  SharedProgress* m_pShared = nullptr;
};

void OnProgress(int code, void* data, void* user) {
  ProgressState* state = static_cast<ProgressState*>(user);
  ShowProgress(state->m_pShared, code, data);
  if (InterruptExitCode() != 0) state->m_pArchive->RequestCancel();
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

// Draws the callbacks of a build's entries on the bar; safe for the build's
// threads. `user` is the SharedProgress.
void OnBuildProgress(int code, void* data, void* user) { ShowProgress(static_cast<SharedProgress*>(user), code, data); }

// Tells the user how the build ended; returns the exit status.
int ReportBuild(const BuildOptions& options, const BuildOutcome& outcome) {
  const CString& output = options.m_strOutput;
  if (outcome.m_status == BuildStatus::kBuilt) {
    std::printf("%s: %s\n", output.GetString(), CountOfFiles(outcome.m_nEntries).GetString());
    return kExitOk;
  }
  if (outcome.m_status == BuildStatus::kInterrupted) {
    return ReportInterrupt(output, "nothing was written and OUTPUT is as it was");
  }
  if (outcome.m_status == BuildStatus::kNoStub) {
    Report(output, "this sfxpack has no built-in " + options.m_strArch + " stub; name one with --stub STUB");
  }
  for (const BuildFailure& failure : outcome.m_failures) Report(failure.m_strSubject, failure.m_strReason);
  return kExitFailure;
}

int RunBuild(const std::vector<CString>& arguments) {
  std::vector<CString> args = arguments;
  InstallerRequest request;
  if (int usage = TakeJobsOption(&args, &request.m_nJobs)) return usage;
  BuildOptions options;
  if (int usage = ParseBuildOptions(args, &options)) return usage;
  request.m_strOutput = options.m_strOutput;
  request.m_strStub = options.m_strStub;
  request.m_nStubId = options.m_strArch == "x64" ? kStubIdX64 : kStubIdX86;
  request.m_files = options.m_files;
  request.m_nStepSize = kStepSize;
  SharedProgress shared;
  shared.m_nCount = static_cast<int>(options.m_files.size());
  request.m_pfnProgress = OnBuildProgress;
  request.m_pProgressUser = &shared;
  request.m_isInterrupted = [] { return InterruptExitCode() != 0; };
  BuildOutcome outcome = BuildInstaller(Env::Default(), request);
  shared.m_bar.Finish();
  return ReportBuild(options, outcome);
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
  ReportFailures(archive->GetFailures(), path);
  return false;
}

int RunList(const std::vector<CString>& args) {
  if (args.size() != 1) return UsageError("list needs exactly one ARCHIVE");
  CSfxArchive archive;
  int result = archive.ReadDirectory(args[0]);
  if (result != SFX_OK && result != SFX_ERR_EMPTY) {
    ReportFailures(archive.GetFailures(), args[0]);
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
    ReportFailures(archive.GetFailures(), args[0]);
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
    ReportFailures(failures[k], path);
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
