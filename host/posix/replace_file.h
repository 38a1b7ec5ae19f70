// A named file that appears only once complete: it is written beside its
// target under a temporary name and renamed at the end. A symbolic link is
// followed, so the link stays and the file it names is replaced, unless it
// is asked not to be: then the link itself is replaced. A path that
// is not a regular file (a directory, FIFO, device, socket), or a file that
// may not be written (no write permission bit, or access refused), is
// refused before anything is created.
#pragma once

#include <cstdint>
#include <string>

namespace posix {

class ReplacingFile {
 public:
  ReplacingFile() = default;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile() { abandon(); }

  // Checks `path` and creates the temporary file beside its target, with the
  // owner and mode of the file it replaces (or those a new file gets). On
  // failure returns false, says why in `why` and leaves nothing behind.
  // With `followLinks` false a link at `path` is replaced in place.
  bool open(const std::string& path, std::string& why, bool followLinks = true);
  // The temporary file, open for writing.
  int fd() const { return fd_; }
  // The path as given, with the file it leads to when that is another:
  // "path (a link to target)".
  const std::string& name() const { return name_; }
  // Writes it through, closes it and renames it over the target, unless
  // something that may not be replaced has appeared there meanwhile.
  bool commit(std::string& why);
  // Closes and removes the temporary file.
  void abandon();

 private:
  int fd_ = -1;
  std::string name_;
  std::string targetPath_;  // the path with links followed
  std::string tempPath_;
  bool targetExisted_ = false;
  bool targetIsLink_ = false;  // a link, not followed, is what is replaced
  uint64_t targetDev_ = 0, targetIno_ = 0;
};

// Removes the temporary file of any ReplacingFile not yet committed or
// abandoned. Async-signal-safe: for the handlers of terminating signals.
void removePendingReplacement();

}  // namespace posix
