// A file system that gives no locks, as an NFS share without its lock service does:
// every flock fails with ENOLCK. Linked into a test program, or preloaded into the
// built program, it stands in for the C library's flock.
#include <cerrno>
#include <sys/file.h>

extern "C" int flock(int, int) {
  errno = ENOLCK;
  return -1;
}
