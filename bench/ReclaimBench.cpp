// The cost of reclaiming space one file at a time: makes Groups kept files of 4 KiB with
// Copies copies each (10,000 copies by default), replaces every copy by a hard link to its
// kept file through ReplaceCopy (each with its re-checks and full byte comparison), then
// moves the 10,000 copies to a home trash in the same work folder. Prints the time of each
// phase and per file; the work folder is removed at the end.
//
//   tallyra_reclaim_bench [WORK_PARENT] [GROUPS] [COPIES]

#include "fileops/uReplaceCopy.h"
#include "fileops/uTrash.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace tallyra;

double Ms(Clock::duration D) {
  return std::chrono::duration<double, std::milli>(D).count();
}

bool Write(const std::string& Path, const std::string& Content) {
  const int fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    return false;
  const bool ok =
      ::write(fd, Content.data(), Content.size()) == static_cast<ssize_t>(Content.size());
  return ::close(fd) == 0 && ok;
}

TSeenFile Seen(const std::string& Path) {
  struct stat info {};
  (void)::lstat(Path.c_str(), &info);
  return {Path,
          {info.st_dev, info.st_ino},
          info.st_size,
          std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec};
}

int RemoveEntry(const char* Path, const struct stat*, int, FTW*) {
  return ::remove(Path);
}

void Report(const char* Phase, Clock::duration Time, std::size_t Count, std::size_t Failed) {
  std::printf("%-28s %8.0f ms  %6.1f us/file  (%zu files, %zu failed)\n", Phase, Ms(Time),
              Count == 0 ? 0.0 : Ms(Time) * 1000.0 / static_cast<double>(Count), Count, Failed);
}

} // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string parent = argc > 1 ? argv[1] : (tmp && *tmp ? tmp : "/tmp");
  const int groups = argc > 2 ? std::atoi(argv[2]) : 1000;
  const int copies = argc > 3 ? std::atoi(argv[3]) : 10;
  std::string work = parent + "/tallyra-reclaim-XXXXXX";
  if (::mkdtemp(work.data()) == nullptr) {
    std::perror(work.c_str());
    return 1;
  }
  const std::string data = work + "/data";
  ::mkdir(data.c_str(), 0700);
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);

  std::mt19937_64 random(20261215);
  std::vector<std::pair<TSeenFile, TSeenFile>> pairs; // copy, kept
  Clock::time_point start = Clock::now();
  for (int g = 0; g < groups; ++g) {
    const std::string folder = work + "/g" + std::to_string(g / 100);
    ::mkdir(folder.c_str(), 0700);
    std::string content(4096, '\0');
    for (char& c : content)
      c = static_cast<char>(random());
    const std::string kept = folder + "/kept" + std::to_string(g);
    if (!Write(kept, content))
      return 1;
    for (int c = 0; c < copies; ++c) {
      const std::string copy = folder + "/copy" + std::to_string(g) + "-" + std::to_string(c);
      if (!Write(copy, content))
        return 1;
    }
    for (int c = 0; c < copies; ++c)
      pairs.emplace_back(Seen(folder + "/copy" + std::to_string(g) + "-" + std::to_string(c)),
                         Seen(kept));
  }
  Report("make files", Clock::now() - start, pairs.size() + static_cast<std::size_t>(groups), 0);

  ::sync();
  std::size_t failed = 0;
  start = Clock::now();
  for (const auto& [copy, kept] : pairs)
    if (!ReplaceCopy(copy, kept).Ok)
      ++failed;
  Report("replace by hard links", Clock::now() - start, pairs.size(), failed);

  failed = 0;
  start = Clock::now();
  for (const auto& pair : pairs)
    if (!MoveToTrash(pair.first.Path).Ok)
      ++failed;
  Report("move to the home trash", Clock::now() - start, pairs.size(), failed);

  ::nftw(work.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  return 0;
}
