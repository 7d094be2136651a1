#include "cli/uScanActions.h"

#include "cli/uScanReport.h"
#include "fileops/uReclaim.h"
#include "text/uOutputFormat.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tallyra {

namespace {

// The words of the user's lines: before acting, after acting.
struct TActionWords {
  const char* Planned;
  const char* Done;
};

TActionWords WordsOf(TReclaimAction Action) {
  switch (Action) {
  case TReclaimAction::Trash:
    return {"would move to the trash", "moved to the trash"};
  case TReclaimAction::Delete:
    return {"would delete", "deleted"};
  case TReclaimAction::HardLink:
    return {"would replace by a hard link", "replaced by a hard link"};
  case TReclaimAction::Reflink:
    return {"would replace by a reflink", "replaced by a reflink"};
  }
  return {"", ""};
}

bool WriteLine(std::FILE* Out, const QByteArray& Line) {
  return std::fwrite(Line.constData(), 1, static_cast<std::size_t>(Line.size()), Out) ==
             static_cast<std::size_t>(Line.size()) &&
         std::fputc('\n', Out) != EOF;
}

} // namespace

TReclaimSummary RunReclaim(TEngine& Engine, const TScanOptions& Options, std::FILE* Messages,
                           std::FILE* Log, bool& LogFailed) {
  TReclaimSummary summary;
  summary.Acted = Options.Yes && !Options.DryRun;
  TKeepRules rules = Options.Keep;
  if (rules.empty())
    rules.push_back({TKeepRuleKind::First, {}});
  const TReclaimPlan plan = PlanReclaim(Engine, Options.Paths, rules);
  summary.Groups = plan.Groups;
  summary.Copies = static_cast<std::int64_t>(plan.Steps.size());
  summary.Reclaimable = plan.Bytes;
  const TActionWords words = WordsOf(Options.Action);
  for (const TReclaimStep& step : plan.Steps) {
    const QString path = EscapePathText(Engine.SameRows[step.Row].FileName);
    const QString kept = EscapePathText(Engine.SameRows[step.KeptRow].FileName);
    QJsonObject entry{
        {QStringLiteral("action"), QString::fromLatin1(ReclaimActionName(Options.Action))},
        {QStringLiteral("path"), path},
        {QStringLiteral("kept"), kept},
        {QStringLiteral("bytes"), static_cast<qint64>(step.Bytes)}};
    QString line;
    if (!summary.Acted) {
      entry.insert(QStringLiteral("result"), QStringLiteral("planned"));
      line =
          QStringLiteral("%1: %2 (keeping %3)").arg(path, QString::fromLatin1(words.Planned), kept);
    } else {
      const TReclaimResult result = ReclaimStep(Engine, step, Options.Action, Options.Replace);
      if (result.Ok) {
        summary.Reclaimed += step.Bytes;
        entry.insert(QStringLiteral("result"), QStringLiteral("done"));
        if (!result.TrashedAs.empty())
          entry.insert(QStringLiteral("trashed_as"), EscapePathText(result.TrashedAs));
        line = QStringLiteral("%1: %2 (kept %3)").arg(path, QString::fromLatin1(words.Done), kept);
      } else {
        ++summary.LeftAlone;
        entry.insert(QStringLiteral("result"), QStringLiteral("refused"));
        entry.insert(QStringLiteral("reason"), result.Reason);
        line = QStringLiteral("%1: left alone: %2").arg(path, result.Reason);
      }
    }
    (void)WriteLine(Messages, line.toUtf8());
    if (Log != nullptr && !WriteLine(Log, QJsonDocument(entry).toJson(QJsonDocument::Compact)))
      LogFailed = true;
  }
  return summary;
}

QString ReclaimSummaryLine(const TReclaimSummary& Summary) {
  QString line =
      QStringLiteral("%1 groups, %2 copies, %3 reclaimable, %4 reclaimed")
          .arg(Summary.Groups)
          .arg(Summary.Copies)
          .arg(SizeToText(Summary.Reclaimable, ofPlain), SizeToText(Summary.Reclaimed, ofPlain));
  if (Summary.LeftAlone > 0)
    line += QStringLiteral(", %1 copies left alone").arg(Summary.LeftAlone);
  if (!Summary.Acted)
    line += QStringLiteral(" (dry run: nothing was changed; --yes acts)");
  return line;
}

} // namespace tallyra
