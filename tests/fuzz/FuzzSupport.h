#pragma once

// Shared by the fuzz harnesses: a private folder for the whole run (removed at exit), inputs
// written to files in it, inputs as texts and as argument vectors, and a check that stops the
// run loudly when a property of a reader does not hold.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace tallyra::fuzz {

// Stops the run with a message: libFuzzer keeps the input as a crash, ctest sees a failure.
#define TALLYRA_FUZZ_CHECK(Condition)                                                              \
  do {                                                                                             \
    if (!(Condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #Condition);           \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)

// A folder of this process alone under TMPDIR, made on first use and removed at exit. The
// name is never freed: the exit handler that removes the folder is registered while the name
// is made, so it would run after the name's own destructor.
inline const std::string& RunFolder() {
  static const std::string& folder = *new std::string([] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tallyra-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
      std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(RunFolder(), ignored);
    });
    return pattern;
  }());
  return folder;
}

// Writes the input to Name (relative to RunFolder, folders made as needed) and returns the
// file's path.
inline std::string WriteInputFile(const std::string& Name, const std::uint8_t* Data,
                                  std::size_t Size) {
  const std::filesystem::path path = std::filesystem::path(RunFolder()) / Name;
  std::filesystem::create_directories(path.parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr)
    std::abort();
  const bool written = Size == 0 || std::fwrite(Data, 1, Size, f) == Size;
  if (std::fclose(f) != 0 || !written)
    std::abort();
  return path.string();
}

// The input as UTF-8 text (malformed sequences become U+FFFD), as a typed text arrives.
inline QString InputText(const std::uint8_t* Data, std::size_t Size) {
  return QString::fromUtf8(reinterpret_cast<const char*>(Data), static_cast<qsizetype>(Size));
}

// The input as UTF-16 code units, so that lone surrogates and any code point reach the reader.
inline QString InputUtf16(const std::uint8_t* Data, std::size_t Size) {
  QString text(static_cast<qsizetype>(Size / 2), Qt::Uninitialized);
  for (std::size_t i = 0; i + 1 < Size; i += 2)
    text[static_cast<qsizetype>(i / 2)] =
        QChar(static_cast<char16_t>(Data[i] | (Data[i + 1] << 8)));
  return text;
}

// The input split into arguments at line ends ("\n"); NUL bytes stay inside an argument.
inline std::vector<std::string> InputArguments(const std::uint8_t* Data, std::size_t Size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < Size; ++i) {
    if (Data[i] == '\n')
      args.emplace_back();
    else
      args.back().push_back(static_cast<char>(Data[i]));
  }
  return args;
}

inline QStringList ToStringList(const std::vector<std::string>& Args) {
  QStringList list;
  for (const std::string& arg : Args)
    list.append(QString::fromUtf8(arg.data(), static_cast<qsizetype>(arg.size())));
  return list;
}

} // namespace tallyra::fuzz
