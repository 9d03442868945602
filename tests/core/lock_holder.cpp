// Holds a lock file the way a running program does, without writing to it: opens the
// file (made when missing, its content left as it is), takes an exclusive flock, says
// "locked" on standard output and keeps the lock until its standard input closes or
// it is killed. Ends with 2 when another holds the lock already, 1 on any other failure.
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lock_holder <lock file>\n");
    return 1;
  }
  const int fd = ::open(argv[1], O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    std::perror("flock");
    return errno == EWOULDBLOCK ? 2 : 1;
  }
  std::printf("locked\n");
  std::fflush(stdout);
  for (char byte;;) {
    const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
    if (count == 0 || (count < 0 && errno != EINTR))
      return 0;
  }
}
