#pragma once

// Runs a test's body in a child process with a private mount namespace, where it may mount
// and unmount without touching the machine's mounts.

#include <functional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallyra::test {

// The exit code of a body that cannot run here (no namespaces allowed, mount refused).
inline constexpr int Unsupported = 77;

// Runs Body in a child process with a private mount namespace (mounting needs one) and
// returns its exit code: Body's result, or Unsupported where namespaces are not allowed.
inline int InPrivateMountNamespace(const std::function<int()>& Body) {
  const pid_t child = fork();
  if (child < 0)
    return Unsupported;
  if (child == 0) {
    const uid_t uid = geteuid();
    if (unshare(uid == 0 ? CLONE_NEWNS : (CLONE_NEWUSER | CLONE_NEWNS)) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(Unsupported);
    _exit(Body());
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

} // namespace tallyra::test
