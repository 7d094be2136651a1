/*
 * Keeps a window's background ready as a bitmap and handles its placing, modal wait and dialog
 * keys. UpdateBackground fills FBitmapB, which paintEvent then draws; size and FLastColor tell
 * whether the bitmap is stale, while the setters and palette changes force a rebuild. StoreWindow
 * must run before a state change that RestoreWindow is to undo. ExecModal and hideEvent share
 * FModalLoop, so hiding the form is what ends the wait. The free functions find, test and free
 * forms.
 */
#include "controls/uDForm.h"

#include "app/uProjectInfo.h"
#include "controls/uAccessible.h"
#include "controls/uDButton.h"
#include "graphics/uDBitmap.h"
#include "storage/uFiles.h"
#include "storage/uRWComponents.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

namespace tallyra {

QPoint KeepInsideArea(const QRect& Frame, const QRect& Area) {
  // A 300 wide frame at x 900 in an area from 0 to 1000 moves left by 200, to 700. The left and
  // top limits come last, so a frame larger than the area keeps its top-left corner inside.
  int x = Frame.left(), y = Frame.top();
  x -= std::max(0, x + Frame.width() - (Area.left() + Area.width()));
  y -= std::max(0, y + Frame.height() - (Area.top() + Area.height()));
  x = std::max(x, Area.left());
  y = std::max(y, Area.top());
  return {x, y};
}

QImage MakeFormBackground(const QSize& Size, const QColor& Color, bool Texture,
                          const QImage& Overlay) {
  QImage bitmap = NewBitmap(Size.width(), Size.height(), Color);
  if (bitmap.isNull() || !Texture)
    return bitmap;
  GradientV(bitmap, bitmap.rect(), LighterColor(Color), DarkerColor(Color));
  if (!Overlay.isNull()) {
    QPainter painter(&bitmap);
    painter.setOpacity(4 / 16.0);
    painter.drawTiledPixmap(bitmap.rect(), QPixmap::fromImage(Overlay));
  }
  return bitmap;
}

std::string FormIconFileName(const QString& FormName) {
  QString name = FormName;
  if (name.startsWith(u'f'))
    name.remove(0, 1);
  if (name == QLatin1String("Main"))
    name = ProjectInfo(piInternalName);
  return GraphicsFolder + name.toStdString() + ".ico";
}

TDForm::TDForm(QWidget* Parent) : QWidget(Parent, Parent != nullptr ? Qt::Dialog : Qt::Window) {
  InstallControlsAccessibility();
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(11);
  setFont(font);
  // Matches the starting baGradient, whose bitmap covers the whole client area, so Qt need not
  // erase first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QPalette colours = palette();
  colours.setColor(QPalette::Window, WindowBackgroundColor());
  setPalette(colours);
}

void TDForm::SetBackground(TBackground Value) {
  if (FBackground == Value)
    return;
  FBackground = Value;
  // These two kinds have no bitmap that covers the form, so they clear the flag and let Qt erase
  // the background first.
  setAttribute(Qt::WA_OpaquePaintEvent, Value != baNone && Value != baUser);
  UpdateBackground(true);
  update();
}

void TDForm::SetBackBitmap(const QImage& Value) {
  FBackPicture = Value;
  UpdateBackground(true);
  update();
}

void TDForm::SetFullScreen(bool Value) {
  if (FFullScreen == Value)
    return;
  FFullScreen = Value;
  if (Value) {
    // Must come before the state changes, or the full-screen state itself would be saved.
    StoreWindow();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
  } else {
    RestoreWindow();
  }
}

void TDForm::StoreWindow() {
  // A maximised or full-screen form saves normalGeometry(), the place it would return to, not the
  // size it has now.
  FWindowPlacement = windowState() == Qt::WindowNoState ? geometry() : normalGeometry();
  FWindowState = windowState();
  FWindowLong = windowFlags();
  FStoreWindow = true;
}

void TDForm::RestoreWindow() {
  if (!FStoreWindow)
    return;
  // Read before setWindowFlags, which hides the form; only a form that was visible is shown again.
  const bool shown = isVisible();
  if (windowFlags() != FWindowLong) {
    // New flags hide the window.
    setWindowFlags(FWindowLong);
    if (shown)
      show();
  }
  setWindowState(FWindowState);
  // Maximised and similar states set their own size, so the saved place is applied to a normal
  // window only.
  if (FWindowState == Qt::WindowNoState && FWindowPlacement.isValid())
    setGeometry(FWindowPlacement);
}

void TDForm::SetCaption(const QString& Value) {
  FCaption = Value;
  if (windowTitle() != Value)
    setWindowTitle(Value);
}

QPoint TDForm::CenterPoint() const {
  return FormCenterPoint(*this, frameGeometry().size());
}

void TDForm::Center() {
  move(CenterPoint());
}

void TDForm::AlignControlRight(QWidget& Control) const {
  Control.resize(width() - Control.x() - 8, Control.height());
}

void TDForm::AlignControlBottom(QWidget& Control, bool KeepSize) const {
  if (KeepSize)
    Control.move(Control.x(), height() - Control.height() - 8);
  else
    Control.resize(Control.width(), height() - Control.y() - 8);
}

void TDForm::KeepInsideWorkArea() {
  const QScreen* monitor = screen();
  if (monitor == nullptr || !isWindow())
    return;
  const QPoint place = KeepInsideArea(frameGeometry(), monitor->availableGeometry());
  if (place != frameGeometry().topLeft())
    move(place);
}

void TDForm::LoadIcon() {
  const QString file = QString::fromStdString(FormIconFileName(objectName()));
  if (QFileInfo::exists(file))
    setWindowIcon(QIcon(file));
}

void TDForm::UpdateBackground(bool Force) {
  // The picture is shared with FBackPicture and not scaled here; paintEvent stretches it.
  if (FBackground == baOpenGLBitmap) {
    FBitmapB = FBackPicture;
    return;
  }
  if (FBackground != baStandard && FBackground != baGradient) {
    FBitmapB = QImage();
    return;
  }
  const QColor colour = palette().color(QPalette::Window);
  // The cheap way out for repeated paints: same size and colour keep the bitmap. Changes these two
  // do not show, such as another texture option, need Force.
  if (!Force && FBitmapB.size() == size() && colour == FLastColor)
    return;
  FLastColor = colour;
  const QImage texture = LoadPictureAny(GraphicsFolder + "Form");
  FBitmapB = MakeFormBackground(size(), colour,
                                FBackground == baGradient && WindowBackgroundTexture(), texture);
}

void TDForm::ApplyWindowBackground() {
  QPalette colours = palette();
  colours.setColor(QPalette::Window, WindowBackgroundColor());
  setPalette(colours);
  UpdateBackground(true);
  update();
}

void TDForm::ExecModal() {
  setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  FModalLoop = &loop;
  show();
  // show() may already have led to the form being hidden; quit() has no effect before exec(), so
  // waiting then would never end.
  if (isVisible())
    loop.exec(QEventLoop::DialogExec);
  // The loop is about to go out of scope, and hideEvent must not reach it afterwards.
  FModalLoop = nullptr;
}

void TDForm::keyPressEvent(QKeyEvent* Event) {
  const int key = Event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (enter || key == Qt::Key_Escape) {
    for (TDButton* button : findChildren<TDButton*>()) {
      // findChildren also returns buttons of child dialogs, which belong to another window and
      // must not react.
      if (button->window() != this || !(enter ? button->isDefault() : button->Cancel()))
        continue;
      button->Click();
      return;
    }
  }
  // A dialog without a cancel button still closes on Esc, and only itself.
  const Qt::WindowType kind = windowType();
  if (key == Qt::Key_Escape && isWindow() && (kind == Qt::Dialog || kind == Qt::Tool)) {
    close();
    return;
  }
  QWidget::keyPressEvent(Event);
}

void TDForm::hideEvent(QHideEvent* Event) {
  if (FModalLoop != nullptr)
    FModalLoop->quit();
  QWidget::hideEvent(Event);
}

void TDForm::paintEvent(QPaintEvent* Event) {
  const QColor colour = palette().color(QPalette::Window);
  switch (FBackground) {
  case baNone:
    break;
  case baUser:
    if (FOnPaint) {
      QPainter painter(this);
      FOnPaint(*this, painter);
    }
    break;
  case baStandard:
  case baGradient: {
    UpdateBackground();
    QPainter painter(this);
    painter.drawImage(0, 0, FBitmapB);
    break;
  }
  case baOpenGL: {
    QPainter painter(this);
    painter.drawImage(0, 0, MakeFormBackground(size(), colour, true, {}));
    break;
  }
  case baOpenGLBitmap: {
    QPainter painter(this);
    if (FBitmapB.isNull())
      painter.fillRect(rect(), colour);
    else
      painter.drawImage(rect(), FBitmapB);
    break;
  }
  }
  QWidget::paintEvent(Event);
}

void TDForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  UpdateBackground();
}

void TDForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // Done at the first show rather than in the constructor, where objectName() is still empty and
  // no file could be found by it.
  if (!FIconLoaded && isWindow()) {
    FIconLoaded = true;
    LoadIcon();
  }
  KeepInsideWorkArea();
}

void TDForm::changeEvent(QEvent* Event) {
  if (Event->type() == QEvent::PaletteChange)
    UpdateBackground(true);
  QWidget::changeEvent(Event);
}

TDForm* ActiveForm() {
  TDForm* main = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* form = qobject_cast<TDForm*>(widget);
    if (form == nullptr || !form->isVisible())
      continue;
    // An active form wins at once, wherever it stands in the list; fMain is kept only as the
    // fallback.
    if (form->isActiveWindow())
      return form;
    if (main == nullptr && form->objectName() == QLatin1String("fMain"))
      main = form;
  }
  return main;
}

bool FormDrawn(const QWidget* Form) {
  return Form != nullptr && Form->isVisible();
}

void FormFree(TDForm*& Form) {
  TDForm* form = Form;
  // Cleared before close(), so code run by closing already finds the reference null.
  Form = nullptr;
  if (form == nullptr)
    return;
  form->close();
  delete form;
}

} // namespace tallyra
