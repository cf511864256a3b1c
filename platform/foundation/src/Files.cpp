/*
 * Wraps POSIX file calls for finding user directories, reading files under a byte limit and
 * writing files so that readers never see partial contents. A write goes to a randomly named
 * hidden temporary beside the target, which is written, synced, closed and then renamed into
 * place, either replacing the target or refusing to. The temporary is flocked while open, so
 * removeStaleTemporaries, which scans the same directory for names with that prefix and suffix
 * length, skips any that a writer still holds. Reads refuse non-regular and oversized files
 * through their own error category. moveAside renames a damaged file to a timestamped name without
 * overwriting earlier copies.
 */
#include "foundation/Files.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <random>
#include <vector>

#include "foundation/UserDirs.h"

namespace foundation::files {
namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
  return {errno, std::generic_category()};
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable and one set to an empty string are treated alike.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// A missing or unreadable file gives no value, the same as a file without the key; the read error
// is dropped.
std::optional<fs::path> userDirFromFile(const fs::path& file, const std::string& key,
                                        const fs::path& home) {
  std::error_code error;
  const auto text = readFile(file, error);
  if (!text) return std::nullopt;
  return userDirFromText(*text, key, home);
}

bool sameDirectory(const fs::path& a, const fs::path& b) {
  // Normalising and then dropping a trailing empty filename makes /home/u/ and /home/u/. compare
  // equal to /home/u.
  auto strip = [](fs::path p) {
    p = p.lexically_normal();
    return p.has_filename() ? p : p.parent_path();
  };
  return strip(a) == strip(b);
}

std::string timestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // Local time at one-second resolution, digits only apart from the dash, so names made in one
  // time zone sort by time.
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

std::error_code writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may store fewer bytes than asked; the loop resumes after the stored part and retries
    // calls that a signal interrupted.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

constexpr std::size_t kTemporarySuffixDigits = 16;

std::string temporaryPrefix(const fs::path& file) {
  return "." + file.filename().string() + ".tmp-";
}

// Opens a fresh temporary file beside `file`, locked so that no clean-up takes it while it is
// written; never reuses one that exists.
int openTemporary(const fs::path& file, fs::perms mode, fs::path& temporary) {
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[kTemporarySuffixDigits + 1];
    // Sixteen lower-case hex digits, the exact shape isTemporaryOf accepts, so every temporary
    // made here can be found by the stale clean-up.
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    temporary = file.parent_path() / (temporaryPrefix(file) + suffix);
    // O_EXCL makes an existing name fail with EEXIST instead of opening it; only that error leads
    // to another name, and any other is returned with errno set.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(mode));
    // The lock is requested without waiting and its failure is ignored; the descriptor is returned
    // either way.
    if (fd >= 0) {
      (void)::flock(fd, LOCK_EX | LOCK_NB);
      return fd;
    }
    if (errno != EEXIST) return fd;
  }
  // After 100 names that all existed, callers see EEXIST in errno.
  errno = EEXIST;
  return -1;
}

// Removes the temporary file at `path` when it is ours, old enough and held by no writer.
bool removeIfStale(const fs::path& path, std::chrono::seconds minimumAge) {
  // O_NOFOLLOW refuses a symbolic link at the name, and O_NONBLOCK keeps a FIFO there from
  // blocking the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened {};
  struct stat named {};
  // All must pass in order: a regular file owned by this user, last modified at least minimumAge
  // ago, not flocked by anyone else, and still the file under the name once locked, so the unlink
  // removes the file that was checked.
  if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
      std::time(nullptr) - opened.st_mtim.tv_sec >= minimumAge.count() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &named) == 0 &&
      named.st_ino == opened.st_ino && named.st_dev == opened.st_dev) {
    removed = ::unlink(path.c_str()) == 0;
  }
  ::close(fd);
  return removed;
}

std::error_code syncDirectory(const fs::path& directory) {
  // An empty path means the current directory, as for a file named without a directory part.
  const int fd =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return lastError();
  std::error_code error;
  // EINVAL means a directory that cannot be synced; it is not reported as a failure.
  if (::fsync(fd) != 0 && errno != EINVAL) error = lastError();
  ::close(fd);
  return error;
}

}  // namespace

fs::path homeDirectory() {
  // A non-empty HOME is used even when it differs from the password entry.
  if (auto home = environment("HOME")) return *home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir)
    return result->pw_dir;
  // With neither HOME nor a password entry, the root directory is used.
  return "/";
}

fs::path configHome() {
  // Relative values are invalid for XDG variables and are ignored.
  if (auto config = environment("XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute())
    return *config;
  return homeDirectory() / ".config";
}

std::optional<fs::path> documentsDirectory() {
  const fs::path home = homeDirectory();
  std::optional<fs::path> configured =
      userDirFromFile(configHome() / "user-dirs.dirs", "DOCUMENTS", home);
  if (!configured) {
    // The environment value is used only when user-dirs.dirs gives none.
    if (auto fromEnvironment = environment("XDG_DOCUMENTS_DIR");
        fromEnvironment && fs::path(*fromEnvironment).is_absolute())
      configured = fs::path(*fromEnvironment).lexically_normal();
  }
  // A directory set to the home folder itself means "none" for xdg-user-dirs.
  if (configured && !sameDirectory(*configured, home)) return configured;
  if (home.empty()) return std::nullopt;
  return home / "Documents";
}

bool isTemporaryOf(const fs::path& file, std::string_view name) {
  const std::string prefix = temporaryPrefix(file);
  // Only the prefix followed by exactly sixteen lower-case hex digits matches; upper case or
  // another length is some other file.
  if (name.size() != prefix.size() + kTemporarySuffixDigits || !name.starts_with(prefix))
    return false;
  for (const char c : name.substr(prefix.size()))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::vector<fs::path> removeStaleTemporaries(const std::vector<fs::path>& files,
                                             std::chrono::seconds minimumAge) {
  std::vector<fs::path> removed;
  for (const auto& file : files) {
    std::error_code error;
    // A directory that cannot be listed, or an error partway through, ends the scan for this file
    // and moves on to the next.
    for (auto it = fs::directory_iterator(file.parent_path(), error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
      if (isTemporaryOf(file, it->path().filename().string()) &&
          removeIfStale(it->path(), minimumAge))
        removed.push_back(it->path());
    }
  }
  return removed;
}

bool restrictToOwner(const fs::path& path, bool* changed) {
  if (changed) *changed = false;
  struct stat status {};
  // Symbolic links and files of other users are refused rather than changed.
  if (::lstat(path.c_str(), &status) != 0 || S_ISLNK(status.st_mode) ||
      status.st_uid != ::geteuid())
    return false;
  constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;
  if ((status.st_mode & kGroupAndOthers) == 0) return true;
  // Keeps the owner bits plus setuid, setgid and sticky: mode 0664 becomes 0600.
  if (::chmod(path.c_str(), status.st_mode & 07777 & ~kGroupAndOthers) != 0) return false;
  if (changed) *changed = true;
  return true;
}

namespace {

// Writes `bytes` into a temporary file of `sibling`'s, then puts it in place at `file`.
std::error_code writeThroughTemporary(const fs::path& file, std::string_view bytes, fs::perms mode,
                                      const fs::path& sibling, bool replace) {
  fs::path temporary;
  // The temporary is named after sibling, which lets writeNewFile place it beside another name;
  // only permission bits of mode reach open, where the umask applies.
  const int fd = openTemporary(sibling, mode & fs::perms::mask, temporary);
  if (fd < 0) return lastError();
  std::error_code error = writeAll(fd, bytes);
  // The data is synced before the rename makes it visible, so a crash leaves either the old
  // contents or all of the new ones.
  if (!error && ::fsync(fd) != 0) error = lastError();
  if (::close(fd) != 0 && !error) error = lastError();
  if (!error) {
    // rename replaces the target in one step; RENAME_NOREPLACE instead turns an existing target
    // into an EEXIST failure.
    int moved = replace ? ::rename(temporary.c_str(), file.c_str())
                        : ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, file.c_str(),
                                      RENAME_NOREPLACE);
    // A file system without RENAME_NOREPLACE: link refuses to replace as well.
    if (moved != 0 && !replace && (errno == EINVAL || errno == ENOSYS) &&
        ::link(temporary.c_str(), file.c_str()) == 0) {
      ::unlink(temporary.c_str());
      moved = 0;
    }
    if (moved != 0) error = lastError();
  }
  // On any failure the temporary is unlinked and the target is left untouched.
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  // The data is in place; a failed directory sync only weakens durability after a crash.
  (void)syncDirectory(file.parent_path());
  return {};
}

}  // namespace

std::error_code writeAtomically(const fs::path& file, std::string_view bytes, fs::perms mode) {
  return writeThroughTemporary(file, bytes, mode, file, true);
}

std::error_code writeNewFile(const fs::path& file, std::string_view bytes, fs::perms mode,
                             const fs::path& sibling) {
  return writeThroughTemporary(file, bytes, mode, sibling, false);
}

const std::error_category& readRefusalCategory() {
  class Category final : public std::error_category {
   public:
    const char* name() const noexcept override { return "quill-read"; }
    std::string message(int value) const override {
      // A value outside the enumeration falls through the switch to the generic message.
      switch (static_cast<ReadRefusal>(value)) {
        case ReadRefusal::notRegularFile:
          return "it is not a regular file";
        case ReadRefusal::tooLarge:
          return "it is too large";
      }
      return "it cannot be read";
    }
  };
  static const Category category;
  return category;
}

std::error_code make_error_code(ReadRefusal refusal) {
  return {static_cast<int>(refusal), readRefusalCategory()};
}

std::optional<std::string> readFile(const fs::path& file, std::error_code& error,
                                    std::size_t maximumBytes) {
  // Cleared first, so a returned value always comes with an empty error.
  error.clear();
  // Non-blocking, so that a FIFO put in the file's place cannot hold the caller in open().
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = lastError();
    return std::nullopt;
  }
  const auto fail = [&](std::error_code reason) -> std::optional<std::string> {
    error = reason;
    ::close(fd);
    return std::nullopt;
  };
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail(lastError());
  if (!S_ISREG(status.st_mode)) return fail(ReadRefusal::notRegularFile);
  // The fstat size allows an early refusal and sizes the reserve; the reading loop checks the
  // limit again.
  if (static_cast<std::uintmax_t>(status.st_size) > maximumBytes)
    return fail(ReadRefusal::tooLarge);
  std::string contents;
  contents.reserve(static_cast<std::size_t>(status.st_size));
  // Reads in 64 KiB pieces until read returns zero, so a file that shrank since fstat ends early.
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(lastError());
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (contents.size() + static_cast<std::size_t>(n) > maximumBytes)
      return fail(ReadRefusal::tooLarge);
    contents.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return contents;
}

std::optional<fs::path> moveAside(const fs::path& file) {
  // Further attempts append -2, -3 and so on, up to -999, when a name is taken, as for two
  // failures within one second.
  const std::string base = file.filename().string() + ".corrupt-" + timestamp();
  for (int n = 1; n < 1000; ++n) {
    const fs::path target = file.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
    // Never replaces an earlier copy, even when two processes race for the same name.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return target;
    if (errno == EEXIST) continue;
    // Any error other than a taken name or missing RENAME_NOREPLACE support ends the attempt.
    if (errno != EINVAL && errno != ENOSYS) return std::nullopt;
    // A file system without RENAME_NOREPLACE: link refuses to replace as well.
    if (::link(file.c_str(), target.c_str()) == 0) {
      ::unlink(file.c_str());
      return target;
    }
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace foundation::files
