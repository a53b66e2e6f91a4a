// CHeldFolder: a folder the uninstaller removes items from (the
// installation folder, the desktop, the program group), which other
// programs of the user may change meanwhile. It is opened once and held
// without sharing deletion, so that it cannot be renamed away and another
// folder put under its name while it is used, and it is never gone through
// when it is a link (a junction or a symbolic link: a reparse point) that
// leads elsewhere: nothing inside such a folder is removed. A file is
// removed by handle, opened as itself (a link is removed, never what it
// points to), and only when the file opened is found inside this folder.
// Every open and deletion outwaits the brief holds of scanners
// (payload/patience.h) before it counts as failed.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CHeldFolder {
 public:
  enum State {
    kHeld,        // a folder of its own, held open
    kMissing,     // nothing of that name
    kLink,        // a link that leads elsewhere; not held
    kUnreachable  // there, but not a folder or not openable
  };
  enum Removal {
    kRemoved,     // the item was there and is gone
    kAbsent,      // there was nothing of that name
    kNotRemoved,  // it is there and could not be removed (in use, a folder, refused)
    kElsewhere    // the name led outside this folder (a link on the way); nothing was touched
  };

  // Opens and holds the folder at `path` (with or without a trailing backslash).
  explicit CHeldFolder(const std::string& path);
  ~CHeldFolder();
  CHeldFolder(const CHeldFolder&) = delete;
  CHeldFolder& operator=(const CHeldFolder&) = delete;

  State GetState() const { return m_state; }
  const std::string& GetPath() const { return m_strPath; }

  // Deletes the file `name` (no path) in the held folder, clearing a
  // read-only attribute first; a file that is a link is deleted itself.
  // A folder not held gives kElsewhere for a link, else kAbsent when it is
  // missing and kNotRemoved when it cannot be reached.
  Removal RemoveFile(const std::string& name);

  // Deletes the held folder itself when it is empty and its name still
  // leads to it, no link. kRemoved when it was, kNotRemoved when it still
  // holds something or is refused (IsEmpty says which), kAbsent when it was
  // missing, kElsewhere when it is a link. The folder is no longer held
  // afterwards, unless it holds something still.
  Removal RemoveIfEmpty();

  // True when the held folder holds no item at all; false when it cannot
  // be listed.
  bool IsEmpty() const;

  // True when every item in the folder has one of `names` (compared as
  // Windows compares names, case aside); false when another item is there
  // or the folder cannot be listed.
  bool HoldsOnly(const std::vector<std::string>& names) const;

  // True when the folder is held and `name` in it is a file, no folder and
  // no link, as its attributes say.
  bool IsPlainFileInside(const std::string& name) const;

 private:
  // True when the folder's name, not a link, leads to the held folder.
  bool NamesHeldFolder() const;

  std::string m_strPath;
  std::string m_strFinalPath;
  HANDLE m_hFolder = INVALID_HANDLE_VALUE;
  State m_state = kUnreachable;
};
