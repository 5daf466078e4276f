// Preloaded into lumetra-cli by a test: the process is killed with SIGKILL the
// moment it renames a hidden file over its target, the one instant of a
// --force run in which a kill leaves a name behind.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

extern "C" int renameat(int oldFolder, const char* oldPath, int newFolder, const char* newPath) {
  const char* slash = std::strrchr(oldPath, '/');
  if ((slash ? slash + 1 : oldPath)[0] == '.') ::kill(::getpid(), SIGKILL);
  using TRenameAt = int (*)(int, const char*, int, const char*);
  static const auto real = reinterpret_cast<TRenameAt>(::dlsym(RTLD_NEXT, "renameat"));
  return real(oldFolder, oldPath, newFolder, newPath);
}

extern "C" int rename(const char* oldPath, const char* newPath) {
  return renameat(AT_FDCWD, oldPath, AT_FDCWD, newPath);
}
