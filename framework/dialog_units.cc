/*
 * Builds a dialog's font from its template and converts dialog units into pixels. The font comes
 * first, then its measured base units, which scale each rectangle. Pinned families are
 * process-wide state and affect only fonts built afterwards.
 */
#include "framework/dialog_units.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>

#include "framework/resources.h"

namespace {

QStringList g_pinned;

// Rounds like the platform's multiply-then-divide: to nearest, halves away
// from zero.
int MulDiv(int number, int numerator, int denominator) {
  long long product = static_cast<long long>(number) * numerator;
  long long half = denominator / 2;
  // Division truncates toward zero, so half takes the product's sign: 7 * 6 / 4 gives 44 / 4 = 11,
  // and -7 gives -11.
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

QStringList AfxDialogFontFallbacks() {
  if (!g_pinned.isEmpty()) return g_pinned;
  return {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")};
}

// An empty list undoes the pin.
void AfxPinDialogFont(const QStringList& families) { g_pinned = families; }

QFont AfxDialogFont(const DialogTemplate& dialog) {
  QStringList families;
  QString face = QString::fromUtf8(dialog.fontFace ? dialog.fontFace : "");
  if (g_pinned.isEmpty() && !face.isEmpty() && QFontDatabase::hasFamily(face)) families << face;
  families << AfxDialogFontFallbacks();
  QFont font;
  font.setFamilies(families);
  font.setPointSize(dialog.pointSize > 0 ? dialog.pointSize : 9);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

DialogBaseUnits AfxDialogBaseUnits(const QFont& font) {
  // QFontMetrics measures the font that was actually resolved.
  QFontMetrics metrics(font);
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  // Adding 26, half of 52, rounds the average: 338 pixels give 7, not 6.
  int x = (metrics.horizontalAdvance(letters) + 26) / 52;
  int y = metrics.height();
  return {x > 0 ? x : 1, y > 0 ? y : 1};
}

QRect AfxMapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy) {
  // Corners are converted, not sizes, so that adjoining controls stay
  // adjoining.
  int left = MulDiv(x, units.x, 4);
  int top = MulDiv(y, units.y, 8);
  // With units.x 6, x 1 and cx 1 give edges 2 and 3; cx converted alone would give width 2 and
  // overlap a neighbour at x 2.
  int right = MulDiv(x + cx, units.x, 4);
  int bottom = MulDiv(y + cy, units.y, 8);
  return QRect(left, top, right - left, bottom - top);
}
