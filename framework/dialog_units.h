// The dialog font and the conversion of dialog units into pixels, from the
// base units of the font actually resolved: a horizontal unit is a quarter
// of the average width of the 52 Latin letters, a vertical unit an eighth
// of the text height.
#ifndef DOVI_FRAMEWORK_DIALOG_UNITS_H
#define DOVI_FRAMEWORK_DIALOG_UNITS_H

#include <QFont>
#include <QRect>
#include <QStringList>

struct DialogTemplate;

// Families tried, in order, when the template's face is not installed: a
// Japanese proportional gothic.
QStringList AfxDialogFontFallbacks();
// Replaces the list above and stops the template's own face from being
// used; tests pin the font with it so that geometry is the same everywhere.
void AfxPinDialogFont(const QStringList& families);

QFont AfxDialogFont(const DialogTemplate& dialog);

struct DialogBaseUnits {
  int x;  // pixels per 4 horizontal dialog units
  int y;  // pixels per 8 vertical dialog units
};

DialogBaseUnits AfxDialogBaseUnits(const QFont& font);
QRect AfxMapDialogRect(const DialogBaseUnits& units, int x, int y, int cx, int cy);

#endif  // DOVI_FRAMEWORK_DIALOG_UNITS_H
