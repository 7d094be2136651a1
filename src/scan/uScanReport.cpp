/*
 * Renders the results held by a TEngine as one report built in memory, reading the engine through
 * const references. ScanReport and SameFilesReport pick the form; the group listings of all forms
 * draw their rows from ForEachSameRow, so they agree on which copies still count. The text, JSON
 * and CSV forms also share StatRows for the figures and EscapePathText for paths, while the fdupes
 * form writes the raw path bytes. Loops over the engine's lists run up to its own counters, so
 * those counters must not exceed the lists they belong to. WriteReport then sends the finished
 * bytes to a stream.
 */
#include "scan/uScanReport.h"

#include "text/uOutputFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace tallyra {

namespace {

// Length of the valid UTF-8 sequence at Data[At], or 0 when the byte there starts none.
std::size_t Utf8SequenceLength(const std::string& data, std::size_t at) {
  // Plain char may be signed, so bytes from 0x80 up would compare as negative numbers without this
  // cast.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (lead < 0x80)
    return 1;
  // 0xC0 and 0xC1 are left out because they could only start an overlong two-byte form; that is
  // why the overlong test below covers just lengths 3 and 4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string counts as invalid; testing this first keeps the
  // loop below inside the data.
  if (at + length > data.size())
    return 0;
  // Each continuation byte adds six bits: E2 82 AC starts with code 0x02, goes to 0x82 and ends at
  // 0x20AC.
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80)
      return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Well-formed bits can still be invalid UTF-8: E0 80 AF decodes to 0x2F, which fits in one byte,
  // and F4 90 80 80 gives 0x110000, above the last code point.
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return overlong || surrogate || code > 0x10FFFF ? 0 : length;
}

// The padding makes it two digits for any byte, 0x0A giving "\x0A", because UnescapePathText reads
// exactly two digits after the "x".
QString Hex(unsigned char byte) {
  return QStringLiteral("\\x") +
         QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

// Same ofIO form, without decimals, as TStatRow::Text gives whole figures, so the size column of a
// CSV report is uniform.
QString Number(std::int64_t value) {
  return NumToText(value, 0, ofIO);
}

// One figure of the statistics: a whole number, hundredths (a share or a mean), a path, or
// nothing ("none").
struct TStatRow {
  // Serves as the label in text, the key in JSON and the detail column in CSV, so renaming one
  // changes all three outputs.
  const char* Name;
  // Left empty for a figure that does not exist, and also in the rows that carry a path.
  std::optional<std::int64_t> Value;
  // Either 0 or 2: with 2 the value counts hundredths, and Json divides by 100 for anything other
  // than 0.
  int Decimals = 0;
  // Being set marks the row as a path row even when the string is empty; CsvReport chooses the
  // column by this.
  std::optional<std::string> Path = std::nullopt;

  // The path takes precedence over the value; a missing value gives an empty string, so the label
  // is still printed.
  [[nodiscard]] QString Text() const {
    if (Path)
      return EscapePathText(*Path);
    return Value ? NumToText(*Value, Decimals, ofIO) : QString();
  }
  // Unlike Text, an absent figure or an empty path becomes null here, which keeps the key present
  // with a distinct "nothing" value.
  [[nodiscard]] QJsonValue Json() const {
    if (Path)
      return Path->empty() ? QJsonValue() : QJsonValue(EscapePathText(*Path));
    if (!Value)
      return {};
    if (Decimals == 0)
      return static_cast<qint64>(*Value);
    // Turns hundredths back into a number: a value of 1234 is written as 12.34.
    return static_cast<double>(*Value) / 100.0;
  }
};

// The order here is the order of the text and CSV reports. In JSON it has no effect, since
// QJsonObject keeps its keys sorted.
std::vector<TStatRow> StatRows(const TEngine& e) {
  const TStatFigures f = e.StatFigures();
  // NoSmallestSize is a marker rather than a size; mapping it to an empty optional keeps it out of
  // the reports.
  const auto none = e.SmallestSize == NoSmallestSize ? std::optional<std::int64_t>()
                                                     : std::optional<std::int64_t>(e.SmallestSize);
  return {
      {"Files", e.FileCount},
      {"Folders", e.FolderCount},
      {"All", f.AllCount},
      {"FileClusters", e.TotalClusters},
      {"AllClusters", f.AllClusters},
      {"ClusterSize", e.ScanClusterSize},
      {"TotalSize", e.TotalSize},
      {"FilesUsed", f.FilesUsed},
      {"FoldersUsed", f.FoldersUsed},
      {"AllUsed", f.AllUsed},
      {"FilesRatioPercent", f.FilesRatio, 2},
      {"AllRatioPercent", f.AllRatio, 2},
      {"FilesPerFolder", f.FilesPerFolder, 2},
      {"SmallestFile", none},
      {"SmallestFilePath", {}, 0, e.SmallestFileName},
      {"LargestFile", e.LargestSize},
      {"LargestFilePath", {}, 0, e.LargestFileName},
      {"AverageFile", f.Average},
      {"MaxFolderLevel", e.MaxFolderLevel},
      {"DeepestFolder", {}, 0, e.DeepestFolder},
      {"SameFiles", e.SameFileTotal},
      {"SameBytes", e.SameSpace},
      {"EmptyFiles", e.EmptyFileCount},
      {"EmptyFolders", e.EmptyDirCount},
      {"Unreadable", e.UnreadableCount},
      {"FilteredFiles", e.FilteredFiles},
      {"FilteredFolders", e.FilteredFolders},
      {"LogLinesNotKept", e.DroppedLogCount},
  };
}

// Calls Visit(groupNumber, size, path, first) for every row of the Same Files list that is
// still a copy: not gone, in a group that still has two files; first on a group's first row.
template <class Visit>
void ForEachSameRow(const TEngine& e, Visit visit) {
  // A row with a negative FileSize has no size of its own and takes the one last seen. The size is
  // therefore picked up before the skip below: if the row carrying it is deleted, the remaining
  // rows of the group still get it.
  std::int64_t size = 0;
  std::int32_t lastGroup = -1;
  for (std::int32_t row = 0; row < e.SameRows.Count(); ++row) {
    const TSame& same = e.SameRows[row];
    if (same.FileSize >= 0)
      size = same.FileSize;
    const auto group = static_cast<std::size_t>(same.Group);
    // A group number beyond GroupSizes cannot be checked for its size, so such a row is dropped
    // only when it is marked deleted.
    if (same.Deleted || (group < e.GroupSizes.size() && e.GroupSizes[group] < 2))
      continue;
    // lastGroup moves on only for rows that are visited, so if a group's first row is deleted, its
    // second one gets first = true. This relies on the rows of a group standing next to each
    // other.
    visit(same.Group, size, same.FileName, same.Group != lastGroup);
    lastGroup = same.Group;
  }
}

// The Same Files section of a text report.
QString TextSameRows(const TEngine& e) {
  QString out;
  const auto line = [&out](const QString& text) { out += text + QLatin1Char('\n'); };
  line(QStringLiteral("Same Files: %1 groups, %2 copies")
           .arg(e.SameRows.GroupCount())
           .arg(e.SameFileTotal));
  ForEachSameRow(e, [&](std::int32_t group, std::int64_t size, const std::string& path,
                        bool first) {
    // Group numbers count from 0 in the model and from 1 in the reports; JSON and CSV add the same
    // 1.
    if (first)
      line(QStringLiteral("  Group %1, %2 each:").arg(group + 1).arg(SizeToText(size, ofPlain)));
    line(QStringLiteral("    ") + EscapePathText(path));
  });
  return out;
}

// Begins with the very text SameFilesReport returns for this form, then adds the other sections,
// each headed by its count so that an empty section still shows its line.
std::string TextReport(const TEngine& e) {
  QString out = TextSameRows(e);
  const auto line = [&out](const QString& text) { out += text + QLatin1Char('\n'); };
  line(QStringLiteral("Empty Files: %1").arg(e.EmptyFileCount));
  for (std::int32_t i = 0; i < e.EmptyFileCount; ++i)
    line(QStringLiteral("  ") + EscapePathText(e.EmptyFiles[static_cast<std::size_t>(i)]));
  line(QStringLiteral("Empty Folders: %1").arg(e.EmptyDirCount));
  for (std::int32_t i = 0; i < e.EmptyDirCount; ++i)
    line(QStringLiteral("  ") + EscapePathText(e.EmptyDirs[static_cast<std::size_t>(i)]));
  line(QStringLiteral("Statistics:"));
  for (const TStatRow& row : StatRows(e))
    line(QStringLiteral("  %1: %2").arg(QString::fromLatin1(row.Name), row.Text()));
  line(QStringLiteral("Folder Sizes: %1 (occupied, content, folder)").arg(e.FolderRowCount));
  for (std::int32_t i = 0; i < e.FolderRowCount; ++i) {
    const TFolder& folder = e.FolderRows[static_cast<std::size_t>(i)];
    // A folder cut short by a stop holds at least what was counted.
    const QString atLeast = folder.Partial ? QStringLiteral(">=") : QString();
    // One arg call with three strings fills the places in a single pass. Chained calls would
    // search the inserted text again, and a folder named "%3" would then be expanded.
    line(QStringLiteral("  %1\t%2\t%3")
             .arg(atLeast + SizeToText(folder.Sectors, ofPlain),
                  atLeast + SizeToText(folder.Size, ofPlain), EscapePathText(folder.Folder)));
  }
  line(QStringLiteral("Bad Names: %1 (name -> proposal)").arg(e.BadNameCount));
  for (std::int32_t i = 0; i < e.BadNameCount; ++i) {
    const std::string& path = e.BadNames[static_cast<std::size_t>(i)];
    // Joined with + rather than arg, so a "%" in a path is plain text; the proposal is worked out
    // now, from the stored path.
    line(QStringLiteral("  ") + EscapePathText(path) + QStringLiteral(" -> ") +
         EscapePathText(e.ProposeName(path)));
  }
  line(QStringLiteral("Logs: %1").arg(e.LogCount));
  for (std::int32_t i = 0; i < e.LogCount; ++i)
    line(QStringLiteral("  ") + e.Logs[static_cast<std::size_t>(i)]);
  return out.toStdString();
}

// Collects rows into the current group and stores that group when the next one starts, which
// leaves the last group to be stored after the loop.
QJsonArray SameGroupsJson(const TEngine& e) {
  QJsonArray groups;
  QJsonObject group;
  QJsonArray files;
  ForEachSameRow(e,
                 [&](std::int32_t number, std::int64_t size, const std::string& path, bool first) {
                   if (first) {
                     // Empty only before the first group, since each visit ends by adding a file;
                     // the test keeps an empty object out of the array.
                     if (!files.isEmpty()) {
                       // The array is put in just before the group is stored because QJsonObject
                       // takes a copy: files added to the local array later would not reach it.
                       group[QStringLiteral("files")] = files;
                       groups.append(group);
                     }
                     group = QJsonObject{{QStringLiteral("group"), number + 1},
                                         {QStringLiteral("size"), static_cast<qint64>(size)}};
                     files = QJsonArray();
                   }
                   files.append(EscapePathText(path));
                 });
  // Stores the last group, which no following row closes. Without any rows the result is an empty
  // array.
  if (!files.isEmpty()) {
    group[QStringLiteral("files")] = files;
    groups.append(group);
  }
  return groups;
}

// Builds the parts first and joins them at the end. The "sameFiles" array comes from the same
// function as in SameFilesReport, so both have one layout.
std::string JsonReport(const TEngine& e) {
  const QJsonArray groups = SameGroupsJson(e);
  // Takes the count separately because the engine keeps it beside the list; entries past the count
  // are not written.
  const auto paths = [](const TFileNames& names, std::int32_t count) {
    QJsonArray array;
    for (std::int32_t i = 0; i < count; ++i)
      array.append(EscapePathText(names[static_cast<std::size_t>(i)]));
    return array;
  };
  QJsonObject stat;
  for (const TStatRow& row : StatRows(e))
    stat[QString::fromLatin1(row.Name)] = row.Json();
  QJsonArray folders;
  for (std::int32_t i = 0; i < e.FolderRowCount; ++i) {
    const TFolder& f = e.FolderRows[static_cast<std::size_t>(i)];
    QJsonObject folder{{QStringLiteral("folder"), EscapePathText(f.Folder)},
                       {QStringLiteral("occupied"), static_cast<qint64>(f.Sectors)},
                       {QStringLiteral("size"), static_cast<qint64>(f.Size)}};
    // The key appears only when it is true, so a reader has to treat its absence as a complete
    // folder.
    if (f.Partial)
      folder[QStringLiteral("partial")] = true; // stopped inside: the sizes are lower bounds
    folders.append(folder);
  }
  QJsonArray bad;
  for (std::int32_t i = 0; i < e.BadNameCount; ++i) {
    const std::string& path = e.BadNames[static_cast<std::size_t>(i)];
    bad.append(QJsonObject{{QStringLiteral("path"), EscapePathText(path)},
                           {QStringLiteral("proposal"), EscapePathText(e.ProposeName(path))}});
  }
  QJsonArray logs;
  for (std::int32_t i = 0; i < e.LogCount; ++i)
    logs.append(e.Logs[static_cast<std::size_t>(i)]);
  const QJsonObject root{{QStringLiteral("sameFiles"), groups},
                         {QStringLiteral("emptyFiles"), paths(e.EmptyFiles, e.EmptyFileCount)},
                         {QStringLiteral("emptyFolders"), paths(e.EmptyDirs, e.EmptyDirCount)},
                         {QStringLiteral("statistics"), stat},
                         {QStringLiteral("folderSizes"), folders},
                         {QStringLiteral("badNames"), bad},
                         {QStringLiteral("logs"), logs}};
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a,"b" becomes "a,""b""".
QString CsvField(const QString& text) {
  if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
      !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
    return text;
  QString quoted = text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Writes all five columns of the header even when some are empty. The kind goes out unquoted, so
// it must be a plain word without commas or quotes.
void CsvRow(QString& out, const char* kind, const QString& group, const QString& size,
            const QString& path, const QString& detail) {
  out += QString::fromLatin1(kind) + QLatin1Char(',') + CsvField(group) + QLatin1Char(',') +
         CsvField(size) + QLatin1Char(',') + CsvField(path) + QLatin1Char(',') + CsvField(detail) +
         QStringLiteral("\r\n");
}

// The header line and the rows of the Same Files list: how a CSV report begins.
QString CsvSameRows(const TEngine& e) {
  QString out = QStringLiteral("kind,group,size,path,detail\r\n");
  ForEachSameRow(e, [&](std::int32_t group, std::int64_t size, const std::string& path, bool) {
    CsvRow(out, "same", QString::number(group + 1), Number(size), EscapePathText(path), QString());
  });
  return out;
}

// Puts every kind of result in the one five-column table; columns that a kind has no use for stay
// empty, and the first column tells a reader how to take the rest.
std::string CsvReport(const TEngine& e) {
  QString out = CsvSameRows(e);
  const auto row = [&out](const char* kind, const QString& group, const QString& size,
                          const QString& path,
                          const QString& detail) { CsvRow(out, kind, group, size, path, detail); };
  for (std::int32_t i = 0; i < e.EmptyFileCount; ++i)
    row("emptyfile", {}, {}, EscapePathText(e.EmptyFiles[static_cast<std::size_t>(i)]), {});
  for (std::int32_t i = 0; i < e.EmptyDirCount; ++i)
    row("emptyfolder", {}, {}, EscapePathText(e.EmptyDirs[static_cast<std::size_t>(i)]), {});
  // A path figure goes in the path column and a number in the size column, with the figure's name
  // as detail, so neither column mixes the two.
  for (const TStatRow& stat : StatRows(e))
    row("stat", {}, stat.Path ? QString() : stat.Text(), stat.Path ? stat.Text() : QString(),
        QString::fromLatin1(stat.Name));
  for (std::int32_t i = 0; i < e.FolderRowCount; ++i) {
    const TFolder& f = e.FolderRows[static_cast<std::size_t>(i)];
    // The size column holds the content size; the occupied size goes in detail.
    row("folder", {}, Number(f.Size), EscapePathText(f.Folder), Number(f.Sectors));
  }
  for (std::int32_t i = 0; i < e.BadNameCount; ++i) {
    const std::string& path = e.BadNames[static_cast<std::size_t>(i)];
    row("badname", {}, {}, EscapePathText(path), EscapePathText(e.ProposeName(path)));
  }
  for (std::int32_t i = 0; i < e.LogCount; ++i)
    row("log", {}, {}, {}, e.Logs[static_cast<std::size_t>(i)]);
  return out.toStdString();
}

// Paths are written as their original bytes, without the escapes of the other forms. With two
// groups the output is "a\nb\n\nc\nd\n".
std::string FdupesReport(const TEngine& e) {
  std::string out;
  ForEachSameRow(e, [&](std::int32_t, std::int64_t, const std::string& path, bool first) {
    // The blank line is written before a group rather than after it, so none stands at the start
    // or the end.
    if (first && !out.empty())
      out += '\n';
    out += path;
    out += '\n';
  });
  return out;
}

} // namespace

QString EscapePathText(const std::string& Path) {
  QString text;
  text.reserve(static_cast<qsizetype>(Path.size()));
  for (std::size_t at = 0; at < Path.size();) {
    const auto byte = static_cast<unsigned char>(Path[at]);
    const std::size_t length = Utf8SequenceLength(Path, at);
    // The backslash is doubled because it introduces the escapes; otherwise a name that really
    // contains "\x41" could not be told from an escaped byte.
    if (byte == '\\') {
      text += QStringLiteral("\\\\");
      ++at;
    } else if (length == 0 || byte < 0x20 || byte == 0x7F) {
      // Only one byte is consumed, so decoding starts afresh at the next: E2 82 41 becomes
      // "\xE2\x82A", and the valid "A" survives.
      text += Hex(byte);
      ++at;
    } else {
      // The whole sequence is converted at once; it has been checked already, so fromUtf8 puts no
      // replacement character in its place.
      text += QString::fromUtf8(Path.data() + at, static_cast<qsizetype>(length));
      at += length;
    }
  }
  return text;
}

// Works on UTF-8 bytes rather than characters, because an escape can stand for a byte that is no
// valid text by itself.
std::string UnescapePathText(const QString& Text) {
  const QByteArray utf8 = Text.toUtf8();
  std::string bytes;
  for (qsizetype i = 0; i < utf8.size(); ++i) {
    // The pair is tested before "\x" and consumed whole, so "\\x41" gives back the four characters
    // \x41 and not the letter A.
    if (utf8[i] == '\\' && i + 1 < utf8.size() && utf8[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (utf8[i] == '\\' && i + 3 < utf8.size() && utf8[i + 1] == 'x') {
      // Expects the two hex digits that EscapePathText writes; the length test above makes sure
      // that two characters are there.
      bytes += static_cast<char>(utf8.mid(i + 2, 2).toInt(nullptr, 16));
      i += 3;
    } else {
      // Also takes a backslash that begins neither form and keeps it as it is.
      bytes += utf8[i];
    }
  }
  return bytes;
}

std::int64_t UnreadableCount(const TEngine& Engine) {
  return Engine.UnreadableCount;
}

// Recognises the lines by their first word, so it depends on error lines in the log starting with
// "Error"; a change to that wording has to be made here too.
QStringList ErrorLines(const TEngine& Engine) {
  QStringList lines;
  for (std::int32_t i = 0; i < Engine.LogCount; ++i) {
    const QString& line = Engine.Logs[static_cast<std::size_t>(i)];
    if (line.startsWith(QStringLiteral("Error")))
      lines << line;
  }
  return lines;
}

// fwrite may leave data in the stream's buffer, so a full disk can show up only at the flush. The
// flush stands first in the condition and so runs even after a short write; an empty report
// succeeds.
bool WriteReport(std::FILE* Out, const std::string& Report) {
  const std::size_t written = std::fwrite(Report.data(), 1, Report.size(), Out);
  return std::fflush(Out) == 0 && written == Report.size() && std::ferror(Out) == 0;
}

// Text leaves the switch and is handled by the last return, which also gives any value outside the
// enum a defined result.
std::string SameFilesReport(const TEngine& Engine, TOutputKind Kind) {
  switch (Kind) {
  case TOutputKind::Json:
    return QJsonDocument(QJsonObject{{QStringLiteral("sameFiles"), SameGroupsJson(Engine)}})
        .toJson(QJsonDocument::Indented)
        .toStdString();
  case TOutputKind::Csv:
    return CsvSameRows(Engine).toStdString();
  case TOutputKind::Fdupes:
    return FdupesReport(Engine);
  case TOutputKind::Text:
    break;
  }
  return TextSameRows(Engine).toStdString();
}

// For Fdupes this is the same output as SameFilesReport gives, since that form has no place for
// the other sections.
std::string ScanReport(const TEngine& Engine, TOutputKind Kind) {
  switch (Kind) {
  case TOutputKind::Json:
    return JsonReport(Engine);
  case TOutputKind::Csv:
    return CsvReport(Engine);
  case TOutputKind::Fdupes:
    return FdupesReport(Engine);
  case TOutputKind::Text:
    break;
  }
  return TextReport(Engine);
}

} // namespace tallyra
