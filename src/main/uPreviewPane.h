#pragma once

// TPreviewPane: a look into one file beside the Same Files list. A picture shows as a
// thumbnail (decoded at the pane's size, never at full size), the first lines of a text
// file as text, and every file its type, size and dates. The file is opened as the scan
// opens files: never through a symbolic link, only a regular file, and at most a bounded
// number of its bytes are read.

#include <QFrame>
#include <QString>

#include <string>

class QLabel;
class QPlainTextEdit;

namespace tallyra {

class TPreviewPane : public QFrame {
  Q_OBJECT
public:
  // What the pane shows.
  enum class TKind { Nothing, Picture, Text, Facts };

  explicit TPreviewPane(QWidget* Parent = nullptr);

  // Shows the file at Path (file-system bytes); an empty Path empties the pane.
  void ShowFile(const std::string& Path);
  [[nodiscard]] TKind Kind() const { return FKind; }
  [[nodiscard]] const std::string& Path() const { return FPath; }
  // The picture shown (null unless Kind is Picture), the text shown and the facts line.
  [[nodiscard]] QPixmap Picture() const;
  [[nodiscard]] QString Text() const;
  [[nodiscard]] QString Facts() const;

  // Files larger than this are not decoded as pictures, and no more than TextBytes of a
  // file are read as text.
  static constexpr qint64 PictureBytes = 64 * 1024 * 1024;
  static constexpr qint64 TextBytes = 8192;
  static constexpr int TextLines = 40;

protected:
  void resizeEvent(QResizeEvent* Event) override;

private:
  void Layout();
  TKind FKind = TKind::Nothing;
  std::string FPath;
  QLabel* FName = nullptr;
  QLabel* FPicture = nullptr;
  QPlainTextEdit* FText = nullptr;
  QLabel* FFacts = nullptr;
};

} // namespace tallyra
