/*
 * Shows one file at a time: ShowFile opens it, guesses its type from the name and the first bytes,
 * and tries a picture, then text, then the bare facts. FKind records which of these won, and
 * Layout, Picture and Text go by it, so it has to be settled before Layout runs. The descriptor
 * checked by OpenRegular is the one the contents are read from, and the stat data taken with it
 * supplies the size and dates. A resize repositions the widgets without reading the file again.
 */
#include "main/uPreviewPane.h"

#include "i18n/uDictionary.h"
#include "storage/uFiles.h"
#include "text/uOutputFormat.h"

#include <QDateTime>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallyra {

namespace {

// Opens a regular file for reading without following a link and without blocking on a
// FIFO or device; -1 for anything else.
int OpenRegular(const std::string& Path, struct stat& Info) {
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; links in the
  // folders before it are still followed.
  const int fd = ::open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  // The type is tested on the open descriptor rather than on the path, so the file tested is the
  // file read even if the path is replaced meanwhile.
  if (::fstat(fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Drops the nanoseconds and gives local time in the short form of the user's locale.
QString DateOf(const timespec& Time) {
  return QLocale().toString(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(Time.tv_sec)),
                            QLocale::ShortFormat);
}

// Whether Bytes read as text: valid UTF-8 without control characters other than line
// breaks, tabs and form feeds (a cut multi-byte sequence at the end is allowed).
bool LooksLikeText(const QByteArray& Bytes, QString& Text) {
  // Stateless makes a sequence left unfinished at the end count as an error instead of being held
  // back for a next call.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  Text = decoder.decode(Bytes);
  if (decoder.hasError()) {
    // The error may be only the last sequence, cut by the read limit.
    QStringDecoder again(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QByteArray head = Bytes.left(std::max<qsizetype>(Bytes.size() - 3, 0));
    Text = again.decode(head);
    if (again.hasError() || Bytes.size() < QByteArray::size_type{4})
      return false;
  }
  // A NUL byte is valid UTF-8, so binary data can pass the decoder; its control characters are
  // what give it away here.
  for (const QChar c : Text)
    if (c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\r') &&
        c != QLatin1Char('\t') && c != QLatin1Char('\f'))
      return false;
  // An empty file also gets here, and counts as text.
  return true;
}

} // namespace

TPreviewPane::TPreviewPane(QWidget* Parent) : QFrame(Parent) {
  setObjectName(QStringLiteral("PreviewPane"));
  setFrameShape(QFrame::StyledPanel);
  FName = new QLabel(this);
  FName->setObjectName(QStringLiteral("PreviewName"));
  // Without this the label would guess the format, and a file name that holds tags could be drawn
  // as rich text.
  FName->setTextFormat(Qt::PlainText);
  FPicture = new QLabel(this);
  FPicture->setObjectName(QStringLiteral("PreviewPicture"));
  FPicture->setAlignment(Qt::AlignCenter);
  FText = new QPlainTextEdit(this);
  FText->setObjectName(QStringLiteral("PreviewText"));
  FText->setReadOnly(true);
  FText->setLineWrapMode(QPlainTextEdit::NoWrap);
  FText->setFrameShape(QFrame::NoFrame);
  FFacts = new QLabel(this);
  FFacts->setObjectName(QStringLiteral("PreviewFacts"));
  FFacts->setTextFormat(Qt::PlainText);
  FFacts->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  FFacts->setWordWrap(true);
  // Puts the pane in its empty state, with the hint in the name label. It needs the four child
  // widgets, so it comes last.
  ShowFile({});
}

QPixmap TPreviewPane::Picture() const {
  return FKind == TKind::Picture ? FPicture->pixmap() : QPixmap();
}

QString TPreviewPane::Text() const {
  return FKind == TKind::Text ? FText->toPlainText() : QString();
}

QString TPreviewPane::Facts() const {
  return FFacts->text();
}

void TPreviewPane::ShowFile(const std::string& Path) {
  // The old contents are cleared before the new file is opened, so a file that fails to open
  // leaves nothing of the previous one on show.
  FPath = Path;
  FKind = TKind::Nothing;
  FPicture->clear();
  FText->clear();
  FName->setText(Path.empty() ? Translate(QStringLiteral("Choose a row to see its file here."))
                              : PathToEditText(ExtractFileName(Path)));
  FFacts->clear();
  if (!Path.empty()) {
    struct stat info {};
    const int fd = OpenRegular(Path, info);
    if (fd < 0) {
      FFacts->setText(Translate(QStringLiteral("The file cannot be opened.")));
    } else {
      QFile file;
      // AutoCloseHandle passes the descriptor to the QFile, which closes it at the end of this
      // block. When open fails the descriptor still belongs to this method.
      if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        ::close(fd);
      // Peeking leaves the position at the start, so the image reader below still sees the file
      // from its first byte.
      const QByteArray head = file.isOpen() ? file.peek(TextBytes) : QByteArray();
      const QMimeType type = QMimeDatabase().mimeTypeForFileNameAndData(
          QFile::decodeName(QByteArray::fromStdString(Path)), head);
      // A picture is decoded straight at the size it is shown.
      if (type.name().startsWith(QStringLiteral("image/")) && info.st_size <= PictureBytes) {
        QImageReader reader(&file);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // In a pane of 300 by 400 the room is 288 by 200, so a picture of 4000 by 3000 is decoded
        // at 266 by 200. The lower bound of 32 keeps the size usable while the pane is tiny or not
        // yet laid out.
        const QSize room(std::max(width() - 12, 32), std::max(height() / 2, 32));
        if (full.isValid() && (full.width() > room.width() || full.height() > room.height()))
          reader.setScaledSize(full.scaled(room, Qt::KeepAspectRatio));
        const QImage picture = reader.read();
        // A picture that does not decode leaves FKind at Nothing, so the text test below still
        // gets its turn.
        if (!picture.isNull()) {
          FPicture->setPixmap(QPixmap::fromImage(picture));
          FKind = TKind::Picture;
        }
      }
      QString text;
      if (FKind == TKind::Nothing && LooksLikeText(head, text)) {
        QStringList lines = text.split(QLatin1Char('\n'));
        if (lines.size() > TextLines)
          lines.resize(TextLines);
        FText->setPlainText(lines.join(QLatin1Char('\n')));
        FKind = TKind::Text;
      }
      // Facts means the file was opened but has no preview; Nothing remains for an empty path or a
      // file that could not be opened.
      if (FKind == TKind::Nothing)
        FKind = TKind::Facts;
      // Giving the four values to one arg call replaces the markers in a single pass, so a percent
      // sign inside a value is not taken for a marker. The last date is the inode's change time,
      // not the creation time.
      FFacts->setText(Translate(QStringLiteral("%1\nSize: %2\nModified: %3\nChanged: %4"))
                          .arg(type.comment().isEmpty() ? type.name() : type.comment(),
                               SizeToText(static_cast<std::int64_t>(info.st_size), ofDisplay),
                               DateOf(info.st_mtim), DateOf(info.st_ctim)));
    }
  }
  Layout();
}

void TPreviewPane::resizeEvent(QResizeEvent* Event) {
  QFrame::resizeEvent(Event);
  Layout();
}

void TPreviewPane::Layout() {
  const int w = std::max(width() - 8, 10);
  FName->setGeometry(4, 4, w, 20);
  const int factsHeight = 72;
  // At a height of 400 the middle part gets 400 - 28 - 72 - 4 = 296 pixels, and the facts start at
  // 328 and end at the lower edge.
  const int middle = std::max(height() - 28 - factsHeight - 4, 10);
  FPicture->setVisible(FKind == TKind::Picture);
  FText->setVisible(FKind == TKind::Text);
  FPicture->setGeometry(4, 28, w, middle);
  FText->setGeometry(4, 28, w, middle);
  // With neither picture nor text on show the facts move up to take their place.
  FFacts->setGeometry(4, FKind == TKind::Facts || FKind == TKind::Nothing ? 28 : 28 + middle + 4, w,
                      factsHeight);
}

} // namespace tallyra
