#pragma once

// The scan view of the headless scanner: it answers the run's questions from the command
// line and shows progress as one line on standard error when that is a terminal.

#include "cli/uScanOptions.h"
#include "model/uScanModel.h"
#include "model/uScanView.h"

#include <QElapsedTimer>

namespace tallyra {

class TTerminalView final : public TScanView {
public:
  TTerminalView(const TScanOptions& Options, bool ShowProgress);

  // The model whose counters the progress line shows; set once the engine exists.
  void SetModel(const TScanModel* Model) { FModel = Model; }

  [[nodiscard]] bool ToggleDown(TScanToggle Toggle) const override;
  [[nodiscard]] QString StaticClusterText() const override;
  [[nodiscard]] TFileNames SearchPathLines() const override;
  [[nodiscard]] QStringList TypeMaskLines() const override;
  // Paths on the command line are taken whole: a ";" is part of the name.
  [[nodiscard]] bool SemicolonStartsComment() const override { return false; }
  // Reversible escapes (EscapePathText), so that Logs and the progress line never carry a
  // control character to the terminal.
  [[nodiscard]] QString PathText(const std::string& Path) const override;

  // The report prints the figures at the end; no caption is shown during a run.
  [[nodiscard]] bool ShowsCaptions() const override { return false; }
  void SetEditText(TScanEdit Edit, const QString& Text) override;
  void ServeEvents() override;
  // Clears the progress line at the end of a run.
  void InitButtons() override;

private:
  void ShowProgress(bool Force);

  const TScanOptions& FOptions;
  const TScanModel* FModel = nullptr;
  bool FShowProgress;
  bool FLineShown = false;
  QString FCurrentFolder;
  QElapsedTimer FLastShown;
};

} // namespace tallyra
