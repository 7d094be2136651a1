// libFuzzer harness for the options file: each input is written to a file and read by a
// TDIniFile; every key of every section is then read as each kind of value, and the file is
// saved and read back. Properties: a number read with limits is within them or the default;
// saving what was read and reading it again saves the same bytes.

#include "FuzzSupport.h"
#include "storage/uDIniFile.h"

#include <fstream>
#include <iterator>

namespace {

using namespace tallyra;

std::string ReadBytes(const std::string& FileName) {
  std::ifstream in(FileName, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ReadEveryKey(TDIniFile& Ini) {
  const std::int32_t sections = Ini.SectionCount();
  for (std::int32_t s = 0; s < sections && s < 64; ++s) {
    const QString section = Ini.GetSectionName(s);
    const TIniSection* keys = Ini.GetSection(section);
    if (keys == nullptr)
      continue;
    QStringList names;
    for (std::int32_t k = 0; k < keys->KeyCount && k < 64; ++k)
      names.append(keys->Keys[static_cast<std::size_t>(k)].Name);
    for (const QString& name : names) {
      (void)Ini.ReadString(section, name, {});
      (void)Ini.ReadBool(section, name, true);
      (void)Ini.ReadNum(section, name, std::int32_t{7});
      (void)Ini.ReadNum(section, name, std::int64_t{7});
      const long double number = Ini.ReadNum(section, name, 4096.0L, 0.0L, 65536.0L);
      TALLYRA_FUZZ_CHECK((number >= 0 && number <= 65536) || number == 4096);
      (void)Ini.ReadDate(section, name, 1);
      (void)Ini.ReadTime(section, name, 0.5);
      (void)Ini.ReadDateTime(section, name, 2);
      QPoint point;
      Ini.RWPoint(section, name, point, false);
      QString multiline;
      Ini.RWMultilineString(section, name, multiline, false);
      std::string fileName;
      Ini.RWFileName(section, name, fileName, false);
      TFileNames fileNames;
      Ini.RWFileNames(section, name, fileNames, false);
    }
    QStringList lines;
    Ini.ReadSection(section, lines);
    Ini.RWStrings(section, lines, false);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string input = fuzz::WriteInputFile("Options.ini", Data, Size);
  const std::string saved = fuzz::RunFolder() + "/Saved.ini";
  const std::string again = fuzz::RunFolder() + "/Again.ini";
  {
    TDIniFile ini(input);
    ReadEveryKey(ini);
    ini.SaveToFile(saved);
  }
  {
    TDIniFile ini(saved);
    ini.SaveToFile(again);
  }
  TALLYRA_FUZZ_CHECK(ReadBytes(saved) == ReadBytes(again));
  return 0;
}
