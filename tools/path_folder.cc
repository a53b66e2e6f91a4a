/*
 * Gives a path's folder by cutting off its bare name and the separator before it.
 */
#include "tools/path_folder.h"

CString FolderOf(Env* env, const CString& path) {
  CString name = env->GetBareName(path);
  // For "a/b.txt": 7 - 5 - 1 = 1, giving "a"; a bare "b.txt" gives -1, so empty.
  int nFolderLength = path.GetLength() - name.GetLength() - 1;
  return nFolderLength > 0 ? path.Left(nFolderLength) : CString();
}
