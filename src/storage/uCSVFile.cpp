/*
 * Reads separated text one line at a time and splits it with a scanner that knows quotes. ReadLine
 * passes over empty lines and remarks, then SplitLine fills the fields. A file in an unsupported
 * charset still opens, but stands at its end.
 */
#include "storage/uCSVFile.h"

#include "log/uMsg.h"
#include "storage/uFiles.h"

namespace tallyra {

namespace {

bool IsSeparator(QChar C) {
  return C == u'\t' || C == u',' || C == u';';
}

} // namespace

TCSVFile::TCSVFile(std::int32_t ColumnCount) : FColumnCount(ColumnCount < 0 ? 0 : ColumnCount) {}

TCSVFile::~TCSVFile() {
  Close();
}

bool TCSVFile::Open(const std::string& FileName) {
  FLineIndex = 0;
  if (!FFile.Open(FileName, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN))
    return false;
  // The file would warn on every line and give only empty ones; one warning is enough, and
  // the file then counts as read.
  if (!CharsetConverted(FFile.Charset())) {
    Warning(QStringLiteral("Unsupported charset in file %1"), {PathToText(FileName)});
    (void)FFile.SeekEnd();
  }
  return true;
}

bool TCSVFile::Close() {
  if (!FFile.Opened())
    return true;
  return FFile.Close(true, false);
}

bool TCSVFile::Eof() const {
  return !FFile.Opened() || FFile.Eof();
}

TArrayOfString TCSVFile::ReadLine() {
  TArrayOfString result;
  if (!FFile.Opened())
    return result;
  result.resize(static_cast<std::size_t>(FColumnCount));

  QString line;
  for (;;) {
    // FLineIndex stays as it was here, which tells this result from a line that holds nothing but
    // separators.
    if (FFile.Eof() || !FFile.Readln(line))
      return result;
    if (!line.isEmpty() && (AcceptRemark || !line.startsWith(u'#')))
      break;
  }
  SplitLine(line, result);
  ++FLineIndex;
  return result;
}

void TCSVFile::SplitLine(const QString& Line, TArrayOfString& Fields) const {
  QString field;
  qsizetype column = 0;
  // The column counts on past FColumnCount, so with two columns a,b,c stores a and b and drops c.
  auto store = [&] {
    if (FColumnCount == 0)
      Fields.push_back(field);
    else if (column < FColumnCount)
      Fields[static_cast<std::size_t>(column)] = field;
    ++column;
    field.clear();
  };

  // The line a,"b;""c" gives two fields, a and b;"c.
  bool quoted = false;
  for (qsizetype i = 0; i < Line.size(); ++i) {
    const QChar c = Line.at(i);
    if (quoted) {
      if (c != u'"')
        field += c;
      else if (i + 1 < Line.size() && Line.at(i + 1) == u'"')
        field += Line.at(++i);
      else
        quoted = false;
    } else if (c == u'"') {
      quoted = true;
    } else if (IsSeparator(c)) {
      store();
    } else {
      field += c;
    }
  }
  // The last field has no separator behind it; a line ending in a comma gets an empty one.
  store();
}

} // namespace tallyra
