// libFuzzer harness for the CSV reader: each input is written to a file and read line by line
// with a free and a fixed number of columns, with and without remark lines. Property: a fixed
// column count gives exactly that many fields per line.

#include "FuzzSupport.h"
#include "storage/uCSVFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  using namespace tallyra;
  const std::string input = fuzz::WriteInputFile("Table.csv", Data, Size);
  for (std::int32_t columns : {0, 3}) {
    for (bool acceptRemark : {false, true}) {
      TCSVFile csv(columns);
      csv.AcceptRemark = acceptRemark;
      if (!csv.Open(input))
        continue;
      // Every call reads at least one line, so the input's size bounds the loop.
      for (std::size_t lines = 0; !csv.Eof() && lines <= Size; ++lines) {
        const TArrayOfString fields = csv.ReadLine();
        if (columns > 0)
          TALLYRA_FUZZ_CHECK(fields.size() == static_cast<std::size_t>(columns));
      }
      TALLYRA_FUZZ_CHECK(csv.Eof());
      (void)csv.Close();
    }
  }
  return 0;
}
