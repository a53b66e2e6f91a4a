// CExtractionRecord: what one extraction has put on disk, so that an
// installation that does not finish can take it back. The Setup page starts
// a record for the destination before it extracts, adds every entry whose
// file has been put in place (SFX_CB_FILE_DONE), and undoes the record on
// any result but success: each recorded file is deleted, then the folder
// when this run made it and it is empty by then. A file that was in the
// folder before the run and was not replaced by it is never touched.
#pragma once

#include <vector>

#include "framework/string.h"

class CExtractionRecord {
 public:
  // Starts an empty record for the extraction into `folder` (with or without
  // a trailing backslash); `bFolderCreated`: this run made the folder.
  void Start(const CString& folder, bool bFolderCreated);

  // The file of the entry named `name` now lies in the folder.
  void AddFile(const CString& name);

  // Deletes every recorded file, then the folder if this run made it (a
  // folder that still holds something stays). The record is empty
  // afterwards.
  void Undo();

 private:
  CString m_strFolder;
  bool m_bFolderCreated = false;
  std::vector<CString> m_files;
};
