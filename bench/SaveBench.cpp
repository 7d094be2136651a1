// What the crash-safe save of the options file costs: the same options file (a few hundred
// keys) saved N times through the protected rewrite (a "~" copy, fsync of the copy, rename,
// fsync of the folder) and N times written in place without any of that.
//
//   tallyra_save_bench FOLDER [N]     (default 200 saves each)

#include "storage/uDIniFile.h"
#include "storage/uFile.h"
#include "storage/uFiles.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace tallyra;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration Time) {
  return std::chrono::duration<double, std::milli>(Time).count();
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER [N]\n", argv[0]);
    return 2;
  }
  const QCoreApplication app(argc, argv); // the options file watches its file
  const std::string folder = argv[1];
  const int count = argc > 2 ? std::atoi(argv[2]) : 200;
  const std::string path = folder + "/tallyra-save-bench.ini";

  TDIniFile ini(path);
  for (int k = 0; k < 400; ++k)
    ini.WriteString(QStringLiteral("Section%1").arg(k % 20), QStringLiteral("Key%1").arg(k),
                    QStringLiteral("a value of some length, like a path /home/user/%1").arg(k));
  ini.SaveToFile(path);
  const QString text = ReadFileText(path);

  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    ini.WriteNum(QStringLiteral("Section0"), QStringLiteral("Counter"), std::int32_t{i});
    ini.SaveToFile(path);
    if (!ini.FileSaved())
      return 1;
  }
  const Clock::duration protectedTime = Clock::now() - start;

  const Clock::time_point plainStart = Clock::now();
  for (int i = 0; i < count; ++i) {
    TFile file;
    file.SetProtection(false);
    if (!file.Open(path, fmRewrite) || !file.Write(text + QString::number(i)) || !file.Close())
      return 1;
  }
  const Clock::duration plainTime = Clock::now() - plainStart;
  std::remove(path.c_str());

  std::printf("%d saves of %lld bytes\n", count, static_cast<long long>(text.toUtf8().size()));
  std::printf("protected rewrite (copy, fsync, rename, folder fsync): %8.3f ms per save\n",
              Milliseconds(protectedTime) / count);
  std::printf("plain rewrite in place, no fsync:                     %8.3f ms per save\n",
              Milliseconds(plainTime) / count);
  return 0;
}
