/*
 * Remembers the extraction folder and the joined path of each extracted file, so Undo can delete
 * them. Start must come first, because AddFile joins names to the folder Start set.
 */
#include "ui/extraction_record.h"

#include <windows.h>

#include "framework/env.h"

void CExtractionRecord::Start(const CString& folder, bool bFolderCreated) {
  m_strFolder = folder;
  m_bFolderCreated = bFolderCreated;
  m_files.clear();
}

void CExtractionRecord::AddFile(const CString& name) {
  // Joined as the extraction joins the folder and an entry's name.
  m_files.push_back(Env::Default()->JoinPath(m_strFolder, name));
}

void CExtractionRecord::Undo() {
  for (const CString& path : m_files) DeleteFileA(path);
  if (m_bFolderCreated) RemoveDirectoryA(m_strFolder);
  m_files.clear();
  m_bFolderCreated = false;
}
