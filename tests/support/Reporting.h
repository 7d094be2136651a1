#pragma once

// Test doubles for the reporting layer.
//
// RecordingLog becomes MainLog for its lifetime and keeps every line it is given (all levels
// pass unless a test raises the logging level). ScriptedResponder answers the dialog entry
// from a queue of caption answers and records every request; when the queue is empty it
// answers -1, like the headless responder. Both restore the previous state when destroyed.

#include "log/uLog.h"
#include "log/uMsg.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace tallyra::test {

class RecordingLog final : public TLogger {
public:
  struct TLine {
    QString Text;
    TMessageLevel Level;
  };

  RecordingLog() : FPrevious(MainLog) {
    FLoggingLevel = mlConfirmation;
    MainLog = this;
  }
  ~RecordingLog() override { MainLog = FPrevious; }

  void Add(const QString& Line, TMessageLevel MessageLevel) override { Add(0, Line, MessageLevel); }
  void Add(TDateTime, const QString& Line, TMessageLevel MessageLevel) override {
    if (MessageLevel >= FLoggingLevel)
      Lines.push_back({Line, MessageLevel});
  }

  // The lines of one level, in order.
  [[nodiscard]] QStringList At(TMessageLevel Level) const {
    QStringList result;
    for (const TLine& line : Lines)
      if (line.Level == Level)
        result << line.Text;
    return result;
  }

  std::vector<TLine> Lines;

private:
  TLogger* FPrevious;
};

class ScriptedResponder {
public:
  // Each answer is a caption ("&Retry", "&Ignore", "Yes to &All" ...) or an empty text for
  // "no answer".
  explicit ScriptedResponder(std::initializer_list<QString> answers = {}) : FAnswers(answers) {
    SetDialogResponder([this](const TDialogRequest& request) { return Answer(request); });
  }
  ~ScriptedResponder() { SetDialogResponder({}); }
  ScriptedResponder(const ScriptedResponder&) = delete;
  ScriptedResponder& operator=(const ScriptedResponder&) = delete;

  void Push(const QString& caption) { FAnswers.push_back(caption); }

  std::vector<TDialogRequest> Requests;

private:
  int Answer(const TDialogRequest& request) {
    Requests.push_back(request);
    if (FAnswers.empty())
      return -1;
    const QString caption = FAnswers.front();
    FAnswers.pop_front();
    return static_cast<int>(request.Buttons.indexOf(caption));
  }

  std::deque<QString> FAnswers;
};

} // namespace tallyra::test
