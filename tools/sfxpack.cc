// sfxpack: the command-line tool around the installer archive: build, list,
// extract and verify. The commands, their synopses, help texts and options
// are one table, Commands() below; the help and the usage errors are made
// from it, so a command is added there and nowhere else (its Run function
// beside the others). Every command parses its options alike
// (tools/option_parser.h). Exit
// status: 0 on success, 1 when the work failed, 2 for a wrong command line,
// 130/143 when interrupted (Windows: 1). Every failure prints one line on
// stderr naming the file and the reason; results go to stdout, and a failed
// write there is a failure too. Every line printed shows the control
// characters of the names and paths in it as \xNN (tools/printable_text.h).
//
// Names: an installer holds its names in the ANSI code page of the Windows
// that installs it. On Linux they are converted from and to the locale's
// encoding with --codepage N (1252 unless given); sfxpack.exe takes the
// system's code page (framework/name_codepage.h).
//
// Nothing of the user's is lost: a build writes a new temporary file beside
// OUTPUT and renames it into place only when complete (see BuildInstaller);
// extraction puts each entry in place only when it checks out (see
// CSfxArchive). An interrupt removes what the run made and leaves everything
// else as it was.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "framework/env.h"
#include "framework/file.h"
#include "framework/name_codepage.h"
#include "sfx/entry_name.h"
#include "sfx/pe_certificate.h"
#include "sfx/sfx_archive.h"
#include "tools/codepage_names_env.h"
#include "tools/command_line.h"
#include "tools/discard_env.h"
#include "tools/embedded_stubs.h"
#include "tools/input_list.h"
#include "tools/installer_writer.h"
#include "tools/interrupt.h"
#include "tools/option_parser.h"
#include "tools/parallel.h"
#include "tools/path_folder.h"
#include "tools/printable_text.h"
#include "tools/progress_bar.h"
#include "tools/stub_file.h"

namespace {

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

// sfxpack's transfer step: large enough that system calls and zlib's slow
// paths cost little, small enough to keep the memory flat (two buffers of
// this size per thread, beside zlib's own state).
const unsigned kStepSize = 256 * 1024;
const int kMaxJobs = 64;

// The files the built-in stubs' installer relies on: its desktop and program
// group shortcuts open the first, its uninstall entry runs the second
// (app/post_install.cc).
const char* const kProductFiles[] = {"Brindlewax.exe", "Bxuninstall.exe"};

#define BX_COMMON_HELP \
  "    -q, --quiet      no progress bar and no summary lines\n" \
  "    --codepage N     the code page of the names in the installer: the ANSI\n" \
  "                     code page of the Windows that installs (Linux: 1252\n" \
  "                     unless given, also 874, 932, 936, 949, 950, 1250-1258;\n" \
  "                     sfxpack.exe: only the system's own)\n"
#define BX_JOBS_HELP \
  "    -j, --jobs N     N files at a time, 1 to 64 (default: one per processor)\n"
#define BX_SIGNER_HELP \
  "    A signed ARCHIVE gets one more line saying who signed it; the signature\n" \
  "    itself is not checked (osslsigncode verify does).\n"

const char kBuildSynopsis[] =
    "sfxpack build [-q] [-j N] [--codepage N] -o OUTPUT [--stub STUB | --arch x86|x64] [--any-payload] FILE|@LIST...";
const char kListSynopsis[] = "sfxpack list [-q] [--codepage N] ARCHIVE";
const char kExtractSynopsis[] = "sfxpack extract [-q] [-n] [-j N] [--codepage N] ARCHIVE DIR [NAME...]";
const char kVerifySynopsis[] = "sfxpack verify [-q] [-j N] [--codepage N] ARCHIVE";
const char kHelpSynopsis[] = "sfxpack help [COMMAND] | sfxpack COMMAND --help | sfxpack --help | sfxpack --version";

const char kBuildHelp[] =
    "    Writes the installer OUTPUT: the stub followed by an archive of the FILEs\n"
    "    (at most 256, each below 4 GiB, each stored under its bare name; a folder\n"
    "    is refused). @LIST names more FILEs, one per line; @- reads that list\n"
    "    from standard input. A FILE that changes while it is read fails the\n"
    "    build. OUTPUT is replaced only by a complete build, keeping its\n"
    "    permissions, and never when it is one of the inputs; -o - is refused\n"
    "    (the installer is put in place whole, which standard output cannot be).\n"
    "    -o, --output OUTPUT  the installer to write\n"
    "    --stub STUB      the stub: a Windows program without an archive of its own\n"
    "    --arch x86|x64   the stub built into sfxpack (default x86); its installer\n"
    "                     needs Brindlewax.exe and Bxuninstall.exe among the FILEs\n"
    "    --any-payload    builds with a built-in stub without them\n" BX_JOBS_HELP BX_COMMON_HELP;
const char kListHelp[] =
    "    Prints a header, one line per entry (index, name, size, compressed size,\n"
    "    stream offset, separated by tabs), a totals line and the code page the\n"
    "    names were read in; with -q the entry lines only.\n" BX_SIGNER_HELP BX_COMMON_HELP;
const char kExtractHelp[] =
    "    Writes every entry of ARCHIVE, or only the entries NAME..., into DIR\n"
    "    (created when missing). A NAME may hold the wildcards * (any run of\n"
    "    characters) and ? (one character), matched as Windows matches names:\n"
    "    letters without regard to case; quote it from the shell. An existing\n"
    "    file is replaced only by an entry that decompressed intact.\n"
    "    -n, --keep-existing  keeps every existing file: its entry is skipped\n" BX_JOBS_HELP BX_COMMON_HELP;
const char kVerifyHelp[] =
    "    Checks that the program in front of the archive is a Windows program\n"
    "    (MZ and PE headers) and no installer itself, as build checks a stub,\n"
    "    decompresses every entry of ARCHIVE without writing, and reports\n"
    "    whether the installer is intact.\n" BX_SIGNER_HELP BX_JOBS_HELP BX_COMMON_HELP;
const char kExitHelp[] =
    "Exit status: 0 on success, 1 on failure, 2 for a wrong command line,\n"
    "130 or 143 when interrupted (Windows: 1).\n";

// The options each command takes.
const OptionSpec kQuiet{'q', "quiet", false};
const OptionSpec kCodePage{0, "codepage", true};
const OptionSpec kJobs{'j', "jobs", true};

struct Options {
  bool bQuiet = false;
  int nJobs = 1;
};

// One command: its name, synopsis, help, options and what runs it.
struct Command {
  const char* name;
  const char* synopsis;
  const char* help;
  std::vector<OptionSpec> options;
  int (*run)(const ParsedCommandLine&, const Options&);
};

// Prints `line` and a line end to `stream`, its control characters escaped
// (a path or name in it may hold any byte).
void PrintLine(std::FILE* stream, const CString& line) {
  std::fprintf(stream, "%s\n", EscapeControlCharacters(line).GetString());
}

void Report(const CString& subject, const CString& reason) { PrintLine(stderr, "sfxpack: " + subject + ": " + reason); }

// A wrong command line: one line, with where to find the right one.
int UsageError(const CString& problem, const char* command = nullptr) {
  CString line;
  line.Format("sfxpack: %s%s%s (see sfxpack %s%s--help)", command != nullptr ? command : "",
              command != nullptr ? ": " : "", problem.GetString(), command != nullptr ? command : "",
              command != nullptr ? " " : "");
  PrintLine(stderr, line);
  return kExitUsage;
}

// "1 file", "2 files".
CString CountOfFiles(int nCount) {
  CString text;
  text.Format(nCount == 1 ? "%d file" : "%d files", nCount);
  return text;
}

// An entry's name, from the code page of names, as this machine writes it;
// a name that is no text of the code page shows its other bytes as \xNN,
// and control characters are shown so in any name.
CString ShowName(const CString& encoded) {
  CString local;
  if (DecodeName(encoded, &local)) return EscapeControlCharacters(local);
  CString shown;
  for (int i = 0; i < encoded.GetLength(); ++i) {
    unsigned char byte = static_cast<unsigned char>(encoded[i]);
    CString part;
    part.Format(byte < 0x80 ? "%c" : "\\x%02X", byte);
    shown += part;
  }
  return EscapeControlCharacters(shown);
}

// Prints each failure the archive recorded: the subject (the archive, and
// the entry of it), then the file concerned where that is another, then
// the reason.
void ReportFailures(const std::vector<SfxFailure>& failures, const CString& subject) {
  for (const SfxFailure& failure : failures) {
    CString line = subject;
    if (!failure.m_strEntry.IsEmpty()) line += ": " + ShowName(failure.m_strEntry);
    if (!failure.m_strPath.IsEmpty() && failure.m_strPath != subject) line += ": " + failure.m_strPath;
    Report(line, failure.m_strReason);
  }
}

// The progress line that every thread of one operation reports to.
struct SharedProgress {
  explicit SharedProgress(const Options& options, int nCount) : m_bar(!options.bQuiet), m_nCount(nCount) {}
  std::mutex m_lock;
  CProgressBar m_bar;
  int m_nCount;
  int m_nBegun = 0;
};

// Draws one callback of an operation's entries on the shared bar.
void ShowProgress(SharedProgress* shared, int code, void* data) {
  std::lock_guard<std::mutex> scope(shared->m_lock);
  if (code == SFX_CB_FILE_BEGIN) {
    ++shared->m_nBegun;
    shared->m_bar.BeginEntry(shared->m_nBegun, shared->m_nCount, ShowName(static_cast<SfxEntry*>(data)->m_strName));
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

int ReportInterrupt(const CString& subject, const char* what) {
  Report(subject, CString("interrupted; ") + what);
  return InterruptExitCode() != 0 ? InterruptExitCode() : kExitFailure;
}

// --- build -----------------------------------------------------------------

// Draws the callbacks of a build's entries on the bar; safe for the build's
// threads. `user` is the SharedProgress.
void OnBuildProgress(int code, void* data, void* user) { ShowProgress(static_cast<SharedProgress*>(user), code, data); }

// Tells the user how the build ended; returns the exit status. A built
// installer's inputs that were named with a folder are told with the bare
// name they are stored under.
int ReportBuild(const InstallerRequest& request, const Options& options, const Status& status) {
  const CString& output = request.m_strOutput;
  if (status.IsOk()) {
    if (options.bQuiet) return kExitOk;
    for (const CString& file : request.m_files) {
      CString name = Env::Default()->GetBareName(file);
      if (name != file) PrintLine(stdout, file + ": stored as " + name);
    }
    PrintLine(stdout, output + ": " + CountOfFiles(static_cast<int>(request.m_files.size())));
    return kExitOk;
  }
  if (status.Is(Status::kInterrupted)) return ReportInterrupt(output, "nothing was written and OUTPUT is as it was");
  Report(status.GetFile(), status.GetReason());
  return kExitFailure;
}

int RunBuild(const ParsedCommandLine& line, const Options& options) {
  InstallerRequest request;
  request.m_strOutput = line.Get("output");
  request.m_strStub = line.Get("stub");
  CString arch = line.Get("arch", "x86");
  if (request.m_strOutput.IsEmpty()) return UsageError("needs -o OUTPUT", "build");
  if (request.m_strOutput == "-") {
    return UsageError("-o - is refused: the installer is written into a temporary file and put in place whole only "
                      "once it is complete, which standard output cannot be; name a file (./- for one named -)",
                      "build");
  }
  if (line.Has("stub") && line.Has("arch")) return UsageError("takes --stub or --arch, not both", "build");
  if (line.Has("stub") && request.m_strStub.IsEmpty()) return UsageError("--stub needs a file", "build");
  if (arch != "x86" && arch != "x64") return UsageError("--arch is x86 or x64, not " + arch, "build");
  if (line.operands.empty()) return UsageError("needs at least one FILE", "build");
  CString subject, reason;
  if (!ExpandInputs(line.operands, &request.m_files, &subject, &reason)) {
    Report(subject, reason);
    return kExitFailure;
  }
  if (request.m_files.empty()) {
    Report(subject, "names no FILE: the build needs at least one");
    return kExitFailure;
  }
  request.m_nStubId = arch == "x64" ? kStubIdX64 : kStubIdX86;
  request.m_strMissingStubReason = "this sfxpack has no built-in " + arch + " stub; name one with --stub STUB";
  if (request.m_strStub.IsEmpty() && !line.Has("any-payload")) {
    request.m_requiredNames.assign(std::begin(kProductFiles), std::end(kProductFiles));
    request.m_strRequiredNamesHint =
        "its shortcuts open Brindlewax.exe and its uninstall entry runs Bxuninstall.exe (add them, give "
        "--any-payload to build anyway, or --stub STUB for a stub of your own)";
  }
  request.m_nJobs = options.nJobs;
  request.m_nStepSize = kStepSize;
  SharedProgress shared(options, static_cast<int>(request.m_files.size()));
  request.m_pfnProgress = OnBuildProgress;
  request.m_pProgressUser = &shared;
  request.m_isInterrupted = [] { return InterruptExitCode() != 0; };
  Status status = BuildInstaller(Env::Default(), request);
  shared.m_bar.Finish();
  return ReportBuild(request, options, status);
}

// A last line for a signed installer: who signed it, as far as its
// certificate names the signer. The signature itself is not checked.
void PrintSigner(const CString& path) {
  CString signer;
  if (!FindSigner(Env::Default(), path, &signer)) return;
  if (signer.IsEmpty()) {
    PrintLine(stdout, path + ": signed (the signature is not checked)");
  } else {
    PrintLine(stdout, path + ": signed by " + signer + " (the signature is not checked)");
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

// What a name that is no text of the code page of names is told with.
CString NotTextReason() {
  CString reason;
  reason.Format("its name is no text in code page %u (shown with \\xNN); the archive was made for another code "
                "page: name it with --codepage",
                GetNameCodePage());
  return reason;
}

int RunList(const ParsedCommandLine& line, const Options& options) {
  if (line.operands.size() != 1) return UsageError("needs exactly one ARCHIVE", "list");
  const CString& path = line.operands[0];
  CSfxArchive archive;
  int result = archive.ReadDirectory(path);
  if (result != SFX_OK && result != SFX_ERR_EMPTY) {
    ReportFailures(archive.GetFailures(), path);
    return kExitFailure;
  }
  if (!options.bQuiet) std::printf("index\tname\tsize\tcompressed\toffset\n");
  uint64_t nTotalSize = 0, nTotalCompressed = 0;
  std::vector<int> notText;
  for (int i = 0; i < archive.GetEntryCount(); ++i) {
    const SfxEntry& entry = archive.GetEntry(i);
    CString local;
    if (!DecodeName(entry.m_strName, &local)) notText.push_back(i);
    std::printf("%d\t%s\t%u\t%u\t%u\n", i, ShowName(entry.m_strName).GetString(), static_cast<unsigned>(entry.m_nSize),
                static_cast<unsigned>(entry.m_nCompressedSize), static_cast<unsigned>(entry.m_nOffset));
    nTotalSize += entry.m_nSize;
    nTotalCompressed += entry.m_nCompressedSize;
  }
  if (!options.bQuiet) {
    std::printf("total\t%s\t%llu\t%llu\n", CountOfFiles(archive.GetEntryCount()).GetString(),
                static_cast<unsigned long long>(nTotalSize), static_cast<unsigned long long>(nTotalCompressed));
    CString codePage;
    codePage.Format(": names read in code page %u", GetNameCodePage());
    PrintLine(stdout, path + codePage);
    PrintSigner(path);
  }
  if (result == SFX_ERR_EMPTY) {
    ReportFailures(archive.GetFailures(), path);
    return kExitFailure;
  }
  for (int index : notText) {
    CString subject;
    subject.Format("%s: entry %d", path.GetString(), index);
    Report(subject, NotTextReason());
  }
  return notText.empty() ? kExitOk : kExitFailure;
}

// Creates `folder` and every missing folder above it. Reports and returns
// false on failure.
bool CreateFolders(Env* env, const CString& folder) {
  if (folder.IsEmpty() || env->FolderExists(folder)) return true;
  FileIdentity existing;
  if (env->GetPathIdentity(folder, &existing).IsOk()) {
    Report(folder, "cannot be extracted into: it is a file, not a folder");
    return false;
  }
  CString parent = FolderOf(env, folder);
  if (parent != folder && !CreateFolders(env, parent)) return false;
  Status status = env->CreateFolder(folder);
  if (!status.IsOk() && !env->FolderExists(folder)) {
    Report(folder, status.Explain("cannot be created").GetReason());
    return false;
  }
  return true;
}

// The indices of the entries named `names` (this machine's names, compared
// as Windows compares file names in the code page of names; a name with '*'
// or '?' selects every entry it matches, see MatchesEntryNamePattern), each
// once, in the order named, or of every entry when none is named. Reports
// and returns false for a name the archive does not hold or a pattern that
// matches no entry, or an entry whose name this machine cannot write.
bool SelectEntries(const CSfxArchive& archive, const CString& path, const std::vector<CString>& names,
                   std::vector<int>* pIndices) {
  if (names.empty()) {
    for (int i = 0; i < archive.GetEntryCount(); ++i) pIndices->push_back(i);
  }
  for (const CString& name : names) {
    CString encoded;
    bool bPattern = IsEntryNamePattern(name);
    bool bFound = false;
    if (EncodeName(name, &encoded)) {
      for (int i = 0; i < archive.GetEntryCount() && !(bFound && !bPattern); ++i) {
        const CString& entryName = archive.GetEntry(i).m_strName;
        if (bPattern ? !MatchesEntryNamePattern(entryName, encoded) : !IsSameEntryName(entryName, encoded)) continue;
        bFound = true;
        if (std::find(pIndices->begin(), pIndices->end(), i) == pIndices->end()) pIndices->push_back(i);
      }
    }
    if (!bFound) {
      Report(path + ": " + name, bPattern ? "no entry of the archive matches" : "the archive holds no entry of that name");
      return false;
    }
  }
  for (int index : *pIndices) {
    CString local;
    if (!DecodeName(archive.GetEntry(index).m_strName, &local)) {
      CString subject;
      subject.Format("%s: entry %d: %s", path.GetString(), index, ShowName(archive.GetEntry(index).m_strName).GetString());
      Report(subject, NotTextReason());
      return false;
    }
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
                    const CString& folder, const Options& options) {
  std::vector<std::vector<int>> lists = DealEntries(archive, indices, options.nJobs);
  std::vector<int> results(lists.size(), SFX_ERR_CANCELLED);
  std::vector<std::vector<SfxFailure>> failures(lists.size());
  SharedProgress shared(options, static_cast<int>(indices.size()));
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

int RunExtract(const ParsedCommandLine& line, const Options& options) {
  if (line.operands.size() < 2) return UsageError("needs ARCHIVE and DIR", "extract");
  // The archive sees its entries' names; the files get this machine's.
  CodePageNamesEnv env(Env::Default());
  const CString& path = line.operands[0];
  const CString& folder = line.operands[1];
  CSfxArchive archive(&env);
  std::vector<int> indices;
  if (!ReadArchive(&archive, path) ||
      !SelectEntries(archive, path, std::vector<CString>(line.operands.begin() + 2, line.operands.end()), &indices) ||
      !CreateFolders(&env, folder)) {
    return kExitFailure;
  }
  int nKept = 0;
  if (line.Has("keep-existing")) {
    std::vector<int> missing;
    for (int index : indices) {
      FileIdentity existing;
      if (env.GetPathIdentity(env.JoinPath(folder, archive.GetEntry(index).m_strName), &existing).IsOk()) {
        ++nKept;
      } else {
        missing.push_back(index);
      }
    }
    indices = missing;
  }
  int result = indices.empty() ? SFX_OK : ExtractSelected(&env, archive, path, indices, folder, options);
  if (result == SFX_ERR_CANCELLED || InterruptExitCode() != 0) {
    return ReportInterrupt(path, "the entry being extracted was not put in place");
  }
  if (result != SFX_OK) return kExitFailure;
  if (!options.bQuiet) {
    CString summary = path + ": " + CountOfFiles(static_cast<int>(indices.size())) + " extracted to " + folder;
    if (nKept > 0) summary += ", " + CountOfFiles(nKept) + " kept as they were";
    PrintLine(stdout, summary);
  }
  return kExitOk;
}

// Why the program in front of the archive read into `archive` (the bytes
// before its first stream) cannot be the installer's program, as a stub is
// judged (tools/stub_file.h), or empty when it can. A file that cannot be
// read is reported and told as such.
CString FindProgramFault(const CSfxArchive& archive, const CString& path) {
  uint32_t nProgramLength = archive.GetEntry(0).m_nOffset;
  for (int i = 1; i < archive.GetEntryCount(); ++i) nProgramLength = std::min(nProgramLength, archive.GetEntry(i).m_nOffset);
  CFile file;
  Status status = file.TryOpen(path, CFile::modeRead);
  if (!status.IsOk()) return status.GetReason();
  try {
    return FindStubFault(file, std::min<uint64_t>(nProgramLength, file.GetLength()));
  } catch (const CFileException& failure) {
    return failure.GetStatus().GetReason();
  }
}

int RunVerify(const ParsedCommandLine& line, const Options& options) {
  if (line.operands.size() != 1) return UsageError("needs exactly one ARCHIVE", "verify");
  const CString& path = line.operands[0];
  DiscardEnv discard;
  CSfxArchive archive(&discard);
  std::vector<int> indices;
  if (!ReadArchive(&archive, path)) return kExitFailure;
  // The program is judged first; the entries are checked all the same.
  CString programFault = FindProgramFault(archive, path);
  if (!programFault.IsEmpty()) {
    Report(path, "is not intact: the program in front of its archive " + programFault + ", so Windows cannot run it");
  }
  indices.reserve(static_cast<size_t>(archive.GetEntryCount()));
  for (int i = 0; i < archive.GetEntryCount(); ++i) indices.push_back(i);
  int result = ExtractSelected(&discard, archive, path, indices, DiscardEnv::kDiscardFolder, options);
  if (result == SFX_ERR_CANCELLED || InterruptExitCode() != 0) return ReportInterrupt(path, "not verified");
  if (result != SFX_OK) {
    Report(path, "is not intact");
    return kExitFailure;
  }
  if (!programFault.IsEmpty()) return kExitFailure;
  if (!options.bQuiet) {
    PrintLine(stdout, path + ": intact, " + CountOfFiles(archive.GetEntryCount()));
    PrintSigner(path);
  }
  return kExitOk;
}

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"build", kBuildSynopsis, kBuildHelp,
       {{'o', "output", true}, {0, "stub", true}, {0, "arch", true}, {0, "any-payload", false}, kJobs, kQuiet,
        kCodePage},
       RunBuild},
      {"list", kListSynopsis, kListHelp, {kQuiet, kCodePage}, RunList},
      {"extract", kExtractSynopsis, kExtractHelp, {{'n', "keep-existing", false}, kJobs, kQuiet, kCodePage},
       RunExtract},
      {"verify", kVerifySynopsis, kVerifyHelp, {kJobs, kQuiet, kCodePage}, RunVerify},
  };
  return commands;
}

// The commands' names, as in "build, list, extract or verify" with
// `lastJoin` "or".
CString CommandNames(const char* lastJoin) {
  const std::vector<Command>& commands = Commands();
  CString names;
  for (size_t i = 0; i < commands.size(); ++i) {
    if (i != 0) names += i + 1 == commands.size() ? CString(" ") + lastJoin + " " : CString(", ");
    names += commands[i].name;
  }
  return names;
}

const Command* FindCommand(const CString& name) {
  for (const Command& command : Commands()) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// The help of one command, or of all of them when `command` is null.
void PrintHelp(const Command* command) {
  if (command != nullptr) {
    std::printf("usage: %s\n%s\n%s", command->synopsis, command->help, kExitHelp);
    return;
  }
  std::printf("usage:\n");
  for (const Command& each : Commands()) std::printf("  %s\n", each.synopsis);
  std::printf("  %s\n\n", kHelpSynopsis);
  for (const Command& each : Commands()) std::printf("%s\n%s\n", each.synopsis, each.help);
  std::printf("%s", kExitHelp);
}

// The options every command shares, checked. Returns kExitOk or the usage
// error's code.
int TakeCommonOptions(const Command& command, const ParsedCommandLine& line, Options* pOptions) {
  pOptions->bQuiet = line.Has("quiet");
  pOptions->nJobs = std::min(GetProcessorCount(), kMaxJobs);
  if (line.Has("jobs")) {
    CString value = line.Get("jobs");
    char* end = nullptr;
    long nJobs = std::strtol(value, &end, 10);
    if (value.IsEmpty() || *end != '\0' || nJobs < 1 || nJobs > kMaxJobs) {
      return UsageError("-j takes a number of threads from 1 to 64, not " + value, command.name);
    }
    pOptions->nJobs = static_cast<int>(nJobs);
  }
  if (line.Has("codepage")) {
    CString value = line.Get("codepage");
    char* end = nullptr;
    unsigned long codePage = std::strtoul(value, &end, 10);
    if (value.IsEmpty() || *end != '\0' || !SetNameCodePage(static_cast<unsigned>(codePage))) {
      return UsageError("--codepage takes " + DescribeNameCodePages() + ", not " + value, command.name);
    }
  }
  return kExitOk;
}

// Every write to stdout is checked here, at the end: one that failed (a full
// disk, a closed pipe) fails the run with one line.
int FinishOutput(int exitCode) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return exitCode;
  int nError = errno;
  std::fprintf(stderr, "sfxpack: standard output: cannot be written (%s)\n",
               nError != 0 ? std::strerror(nError) : "a write failed");
  return exitCode == kExitOk ? kExitFailure : exitCode;
}

int RunCommandLine(const std::vector<CString>& args) {
  if (args.empty()) return UsageError("no command given");
  const CString& first = args[0];
  if (first == "--help" || first == "-h" || first == "help") {
    if (args.size() == 1) {
      PrintHelp(nullptr);
      return kExitOk;
    }
    const Command* command = FindCommand(args[1]);
    if (command == nullptr || args.size() > 2) return UsageError("help takes one COMMAND: " + CommandNames("or"));
    PrintHelp(command);
    return kExitOk;
  }
  if (first == "--version") {
    if (args.size() > 1) return UsageError("--version takes nothing after it, not " + args[1]);
    std::printf("sfxpack %s\n", BX_VERSION);
    return kExitOk;
  }
  const Command* command = FindCommand(first);
  if (command == nullptr) {
    return UsageError(first[0] == '-' ? "unknown option " + first + " before the COMMAND"
                                      : "unknown command " + first + "; the commands are " + CommandNames("and"));
  }
  ParsedCommandLine line;
  CString problem = ParseCommandLine(std::vector<CString>(args.begin() + 1, args.end()), command->options, &line);
  if (!problem.IsEmpty()) return UsageError(problem, command->name);
  if (line.bHelp) {
    PrintHelp(command);
    return kExitOk;
  }
  Options options;
  if (int usage = TakeCommonOptions(*command, line, &options)) return usage;
  RegisterEmbeddedStubs();
  CatchInterrupts();
  return command->run(line, options);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<CString> args;
  CString fault;
  if (!GetProgramArguments(argc, argv, &args, &fault)) {
    PrintLine(stderr, "sfxpack: " + fault);
    return kExitFailure;
  }
  return FinishOutput(RunCommandLine(args));
}
