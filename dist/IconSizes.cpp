// Build-time tool: writes the program icon in the sizes of the freedesktop icon theme.
//
//   tallyra_icon_sizes ICON OUTPUT NAME SIZE...
//
// reads the largest picture of ICON (an .ico file, or any picture Qt reads) and writes
// OUTPUT/<SIZE>x<SIZE>/apps/NAME.png for each SIZE. A size that is a whole multiple of the
// picture's is scaled pixel by pixel, so that the drawn square edges stay sharp; any other
// size is scaled smoothly.

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <cstdio>

namespace {

QImage LargestPicture(const QString& FileName) {
  QImageReader reader(FileName);
  QImage largest;
  do {
    const QImage picture = reader.read();
    if (!picture.isNull() &&
        picture.width() * picture.height() > largest.width() * largest.height())
      largest = picture;
  } while (reader.jumpToNextImage());
  return largest;
}

QImage Scaled(const QImage& Picture, int Size) {
  const bool wholeMultiple =
      Size >= Picture.width() && Size % Picture.width() == 0 && Picture.width() == Picture.height();
  return Picture.scaled(Size, Size, Qt::KeepAspectRatio,
                        wholeMultiple ? Qt::FastTransformation : Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() < 5) {
    std::fputs("Usage: tallyra_icon_sizes ICON OUTPUT NAME SIZE...\n", stderr);
    return 2;
  }
  const QImage picture =
      LargestPicture(args.at(1)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (picture.isNull()) {
    std::fprintf(stderr, "tallyra_icon_sizes: cannot read %s\n", qUtf8Printable(args.at(1)));
    return 1;
  }
  for (qsizetype i = 4; i < args.size(); ++i) {
    bool ok = false;
    const int size = args.at(i).toInt(&ok);
    if (!ok || size <= 0) {
      std::fprintf(stderr, "tallyra_icon_sizes: bad size %s\n", qUtf8Printable(args.at(i)));
      return 2;
    }
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(args.at(2)).arg(size);
    const QString file = folder + QLatin1Char('/') + args.at(3) + QStringLiteral(".png");
    if (!QDir().mkpath(folder) || !Scaled(picture, size).save(file, "PNG")) {
      std::fprintf(stderr, "tallyra_icon_sizes: cannot write %s\n", qUtf8Printable(file));
      return 1;
    }
  }
  return 0;
}
