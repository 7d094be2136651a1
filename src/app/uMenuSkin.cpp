/*
 * Builds the text of a shortcut in two steps, the key's own name from the low byte and then the
 * modifier prefixes. It also dresses popup menus: an action's object name is reduced to a picture
 * name, that name is shortened until a PNG is found, and the scaled picture becomes the icon.
 * SkinMenu walks submenus by calling itself and sets the style sheet of a menu after its items.
 * The background comes from TCommonMenu at the moment of the call, so a changed colour or texture
 * option needs another call to show.
 */
#include "app/uMenuSkin.h"

#include "app/uCommonMenu.h"
#include "app/uWindowSkin.h"
#include "storage/uFiles.h"

#include <QAction>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QMenu>

#include <utility>

namespace tallyra {

namespace {

struct TKeyName {
  std::uint8_t Code;
  const char* Text;
};

// Holds just the codes KeyText cannot compute; digits, letters, number pad digits and F keys are
// handled before this table is searched.
constexpr TKeyName KeyNames[] = {
    {1, "L. Button"},   {2, "R. Button"},  {3, "Cancel"},     {4, "M.Button"},
    {8, "BkSp"},        {9, "Tab"},        {12, "Clear"},     {13, "Enter"},
    {16, "Shift"},      {17, "Ctrl"},      {18, "Alt"},       {19, "Pause"},
    {20, "Caps Lock"},  {21, "Kana"},      {23, "Junja"},     {24, "Final"},
    {25, "Hanja"},      {27, "ESC"},       {28, "Convert"},   {29, "Nonconvert"},
    {30, "Accept"},     {31, "Mode Change"}, {32, "Space"},   {33, "PgUp"},
    {34, "PgDn"},       {35, "End"},       {36, "Home"},      {37, "Left"},
    {38, "Up"},         {39, "Right"},     {40, "Down"},      {41, "Select"},
    {42, "Print"},      {43, "Execute"},   {44, "Print Screen"}, {45, "Ins"},
    {46, "Del"},        {47, "Help"},      {91, "L.Win"},     {92, "R.Win"},
    {93, "Apps"},       {106, "Num *"},    {107, "Num +"},    {108, "Separator"},
    {109, "Num -"},     {110, "Num ,"},    {111, "Num /"},    {144, "Num Lock"},
    {145, "Scroll Lock"}, {160, "L. Shift"}, {161, "R. Shift"}, {162, "L. Control"},
    {163, "R. Control"}, {164, "L. Alt"},  {165, "R. Alt"},   {170, "Search"},
    {172, "WWW"},       {180, "Mail"},     {186, ";"},        {187, "="},
    {188, ","},         {189, "-"},        {190, "."},        {191, "/"},
    {192, "~"},         {219, "["},        {220, "\\"},       {221, "]"},
    {222, "'"},         {229, "Process Key"}, {246, "Attn"},  {247, "CRSEL"},
    {248, "EXSEL"},     {249, "EREOF"},    {250, "Play"},     {251, "Zoom"},
    {252, "Noname"},    {253, "PA1"},      {254, "OEM Clear"},
};

QString KeyText(std::uint16_t ShortCut) {
  const auto code = static_cast<std::uint8_t>(ShortCut & 0xFF);
  // Without a key code the name is empty, yet ShortCutToText still adds the modifiers: 0x4000
  // gives "Ctrl+".
  if (code == 0)
    return {};
  // For 0 to 9 and A to Z the key code equals the character code, so 65 is "A".
  if ((code >= 48 && code <= 57) || (code >= 65 && code <= 90))
    return QString(QChar(code));
  // 96 gives "Num 0" and 105 gives "Num 9".
  if (code >= 96 && code <= 105)
    return QStringLiteral("Num %1").arg(code - 96);
  // 112 gives "F1" and 135 gives "F24".
  if (code >= 112 && code <= 135)
    return QStringLiteral("F%1").arg(code - 111);
  for (const TKeyName& key : KeyNames)
    if (key.Code == code)
      return QString::fromLatin1(key.Text);
  // The number shown is decimal and includes the modifier bits: 0x40FF ends up as "Ctrl+SC:
  // 16639".
  return QStringLiteral("SC: %1").arg(ShortCut);
}

} // namespace

QString ShortCutToText(std::uint16_t ShortCut) {
  QString text = KeyText(ShortCut);
  // Each prefix goes in front of the earlier ones, so the order of the tests fixes the reading
  // order: 0xE041 gives "Shift+Ctrl+Alt+A".
  if ((ShortCut & 0x8000) != 0)
    text.prepend(QStringLiteral("Alt+"));
  if ((ShortCut & 0x4000) != 0)
    text.prepend(QStringLiteral("Ctrl+"));
  if ((ShortCut & 0x2000) != 0)
    text.prepend(QStringLiteral("Shift+"));
  return text;
}

QString MenuIconName(const QString& ItemName) {
  qsizetype end = ItemName.size();
  while (end > 0 && ItemName.at(end - 1).isDigit())
    --end;
  // The underscore goes only if digits were cut after it: "Sounds_1" gives "Sounds", while
  // "Sounds_" stays whole.
  if (end < ItemName.size() && end > 0 && ItemName.at(end - 1) == QLatin1Char('_'))
    --end;
  return ItemName.left(end);
}

QString MenuIconFile(const QString& Name) {
  const QString folder = QString::fromStdString(GraphicsFolder) + QStringLiteral("Images/");
  QString name = Name;
  while (!name.isEmpty()) {
    const QString file = folder + name + QStringLiteral(".png");
    if (QFileInfo(file).isFile())
      return file;
    qsizetype capital = name.size() - 1;
    while (capital > 0 && !name.at(capital).isUpper())
      --capital;
    // With no capital after the first character there is nothing shorter to try. Otherwise the cut
    // makes the name shorter, so the loop ends.
    if (capital <= 0)
      return {};
    name.truncate(capital);
  }
  return {};
}

void SkinMenu(QMenu* Menu) {
  // Also ends the recursion below, where an action without a submenu passes null.
  if (Menu == nullptr)
    return;
  for (QAction* action : Menu->actions()) {
    if (action->isSeparator())
      continue;
    // An icon already set is kept, so repeated calls do not replace pictures.
    if (action->icon().isNull()) {
      const QString file = MenuIconFile(MenuIconName(action->objectName()));
      const QImage picture(file);
      if (!file.isEmpty() && !picture.isNull())
        action->setIcon(QIcon(QPixmap::fromImage(
            picture.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))));
    }
    SkinMenu(action->menu());
  }
  const QColor colour = StoredColorToQColor(TCommonMenu::WindowBackgroundColor());
  const QString background =
      TCommonMenu::WindowBackgroundTexture()
          ? QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
                .arg(colour.lighter(112).name(), colour.darker(108).name())
          : colour.name();
  Menu->setStyleSheet(QStringLiteral("QMenu { background: %1; } QMenu::item { padding: 3px 24px "
                                     "3px 28px; } QMenu::item:selected { background: palette("
                                     "highlight); color: palette(highlighted-text); }")
                          .arg(background));
}

} // namespace tallyra
