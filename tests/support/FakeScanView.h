#pragma once

// FakeScanView: a TScanView for tests. Its inputs are plain fields (toggles with the
// defaults of the options file, static cluster text, search paths, type mask); everything
// the engine tells it is recorded. Sleep only records the time asked for. ServeEvents
// counts and then runs OnServe with the number of the serving (from 1), so a test presses
// Pause, Stop or Close at a chosen point of a scan by changing the engine's RunState there.

#include "model/uScanView.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tallyra::test {

class FakeScanView final : public TScanView {
public:
  FakeScanView() {
    Toggles.fill(true);
    Toggles[stDOSNames] = false;
    Toggles[stIlleagalNames] = false;
    Toggles[stStaticCluster] = false;
  }

  // Inputs.
  std::array<bool, ScanToggleCount> Toggles{};
  QString StaticText;
  TFileNames Paths;
  QStringList Masks;

  // What the engine told the view.
  std::map<TScanLabel, QString> Captions;
  std::map<TScanLabel, TColor> Colors;
  std::map<TScanEdit, QString> Edits;
  std::map<TScanList, std::int32_t> RowCounts;
  std::vector<std::string> EmptyFileLines;
  std::vector<std::string> EmptyDirLines;
  int ServeCount = 0;
  std::vector<std::uint32_t> Sleeps;
  std::vector<TScanCursor> Cursors;
  int EndSounds = 0;
  int Closes = 0;
  int ButtonRefreshes = 0;

  // Runs inside every ServeEvents, after the count went up.
  std::function<void(int)> OnServe;

  [[nodiscard]] bool ToggleDown(TScanToggle Toggle) const override { return Toggles[Toggle]; }
  [[nodiscard]] QString StaticClusterText() const override { return StaticText; }
  [[nodiscard]] TFileNames SearchPathLines() const override { return Paths; }
  [[nodiscard]] QStringList TypeMaskLines() const override { return Masks; }

  void SetCaption(TScanLabel Label, const QString& Caption) override { Captions[Label] = Caption; }
  void SetColor(TScanLabel Label, TColor Color) override { Colors[Label] = Color; }
  void SetEditText(TScanEdit Edit, const QString& Text) override { Edits[Edit] = Text; }
  void SetRowCount(TScanList List, std::int32_t Count) override { RowCounts[List] = Count; }
  void AppendLine(TScanMemo Memo, const std::string& Path) override {
    (Memo == TScanMemo::ListBoxEF ? EmptyFileLines : EmptyDirLines).push_back(Path);
  }
  void ClearLines(TScanMemo Memo) override {
    (Memo == TScanMemo::ListBoxEF ? EmptyFileLines : EmptyDirLines).clear();
  }
  void ServeEvents() override {
    ++ServeCount;
    if (OnServe)
      OnServe(ServeCount);
  }
  void Sleep(std::uint32_t Ms) override { Sleeps.push_back(Ms); }
  void SetCursor(TScanCursor Cursor) override { Cursors.push_back(Cursor); }
  void InitButtons() override { ++ButtonRefreshes; }
  void CloseWindow() override { ++Closes; }
  void PlayEndSound() override { ++EndSounds; }
};

} // namespace tallyra::test
