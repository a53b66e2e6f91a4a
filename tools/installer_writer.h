// BuildInstaller: sfxpack's build. Writes an installer, a stub followed by
// an archive of files, and puts it in place at OUTPUT as a whole. Every file
// operation goes through the Env it is given. It works with the archive's
// builder (sfx/sfx_builder.h) directly: each source is opened once, when it
// is added, and compressed from that open file.
//
// Nothing of the user's is lost or touched: the installer is written into a
// new temporary file OUTPUT.~N.partial beside OUTPUT, created exclusively
// (nothing that exists, not even a link, is opened for writing), and renamed
// over OUTPUT only once it is complete. With more than one job each entry is
// first compressed into a temporary file of its own, made the same way, and
// the streams are then copied into the installer in entry order, so that the
// installer is the same, byte for byte, for any number of jobs. A failed or
// interrupted build removes the temporary files it made, leaves OUTPUT as it
// was and removes nothing else; only a remove that itself fails leaves that
// one temporary file behind.
#pragma once

#include <functional>
#include <vector>

#include "framework/env.h"
#include "framework/status.h"
#include "framework/string.h"
#include "sfx/sfx_format.h"

// What to build, and how.
struct InstallerRequest {
  CString m_strOutput;  // the installer to write
  // The stub: the file m_strStub, or when that is empty the resource of type
  // SFX_STUB_RESOURCE_TYPE and id m_nStubId linked into the program
  // (Env::FindLinkedResource).
  CString m_strStub;
  unsigned short m_nStubId = 0;
  std::vector<CString> m_files;  // the entries' source files, in entry order
  // Entry names the payload must hold (compared as IsSameEntryName does),
  // for a stub that relies on them; empty: any payload will do.
  std::vector<CString> m_requiredNames;
  // The text that ends the refusal of a payload without m_requiredNames:
  // how to build anyway.
  CString m_strRequiredNamesHint;
  // The reason told, of OUTPUT, when the program holds no stub resource
  // m_nStubId.
  CString m_strMissingStubReason;
  // Every stream must start at or below this offset: the stub and the
  // compressed data in front of the last stream must stay within it. The
  // build stops as soon as they pass it. SFX_MAX_OFFSET, the format's limit;
  // tests lower it.
  uint64_t m_nMaxStreamOffset = SFX_MAX_OFFSET;
  int m_nJobs = 1;               // entries compressed at a time
  unsigned m_nStepSize = SFX_BUFFER_SIZE;  // see CSfxTransfer::SetStepSize
  // Told of each entry's progress (the SFX_CB_ codes, with the data they
  // name). With more than one job it is called from several threads at
  // once, and must be safe for that. May be null.
  SfxProgressFn m_pfnProgress = nullptr;
  void* m_pProgressUser = nullptr;
  // Asked at every step of the build and once more before OUTPUT is
  // replaced, from any of its threads: true stops the build, which removes
  // what it made. Once true it should stay true. May be empty: never.
  std::function<bool()> m_isInterrupted;
};

// Builds the installer `request` describes, through `env`, in this order,
// stopping at the first failure, and writing nothing before the installer's
// temporary file: OUTPUT's folder must exist and OUTPUT must be nothing a
// build may not replace (a folder, a pipe, a device); each file is added as
// an entry, stored under its bare name in the code page of names
// (framework/name_codepage.h): refused when it is a folder, when the code
// page cannot hold its name, or as CSfxBuilder::AddFile refuses; OUTPUT must
// be none of the inputs and not the stub (the same file, under any name);
// the stub is loaded: a stub file must be a Windows program (MZ and PE
// headers) that carries no archive of its own; the payload must hold the
// required names; the installer is written into a temporary file, the build
// stopping as soon as the compressed data passes the offset limit, and
// renamed over OUTPUT.
//
// Returns OK when OUTPUT is the new installer, of request.m_files.size()
// entries. Otherwise OUTPUT is as it was: kInterrupted when
// m_isInterrupted said so; kNotFound, with m_strMissingStubReason, when the
// program has no stub of id m_nStubId; else the first failure. A failure
// names a file the user named (OUTPUT, the stub, a source); for a failure
// while the installer was being written it is OUTPUT followed by ": " and
// the file that failed, when that is another than the installer's own
// temporary file. Throws nothing.
Status BuildInstaller(Env* env, const InstallerRequest& request);
