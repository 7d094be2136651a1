// The program entry. The main window is not built yet: until it is, the program prints
// its identity, a sample of the formatting units at work and where the headless scanner
// is, so that the README's run command shows what exists today.

#include "ProjectVersion.h"
#include "text/uOutputFormat.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  using namespace tallyra;
  ReadLocaleFormats();

  QTextStream out(stdout);
  out << "Tallyra " << TALLYRA_VERSION_TEXT << "\n"
      << "The main window is not built yet. The scan works headless: run tallyra-scan --help\n"
      << "(built beside this program) for the command-line scanner.\n"
      << "Sample output in your locale:\n"
      << "  count     " << NumToText(std::int64_t{1234567}, 0, ofDisplay) << "\n"
      << "  size      " << SizeToText(5366336, ofDisplay) << "\n"
      << "  duration  " << MsToText(3723004, tdLong, 3, ofDisplay) << "\n"
      << "  now       " << DateTimeToText(Now(), 0, ofDisplay) << "\n";
  return 0;
}
