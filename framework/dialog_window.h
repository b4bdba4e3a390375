// The Qt window of one open CDialog: the template's controls as widgets,
// and the events that become the dialog's messages. Internal to the layer.
#ifndef DOVI_FRAMEWORK_DIALOG_WINDOW_H
#define DOVI_FRAMEWORK_DIALOG_WINDOW_H

#include <QDialog>
#include <QHash>
#include <vector>

#include "framework/dialog_units.h"
#include "framework/resources.h"

class CDialog;

class DialogWindow : public QDialog {
 public:
  DialogWindow(CDialog* owner, const DialogTemplate& dialog);

  QWidget* Item(int id) const { return m_items.value(id, nullptr); }
  const DialogBaseUnits& BaseUnits() const { return m_units; }
  // Gives the focus to the first enabled control with WS_TABSTOP.
  void FocusFirstTabStop();
  // Opens the system menu at `globalPos` and sends the chosen command.
  void ShowSystemMenu(const QPoint& globalPos);

 protected:
  // Access keys, Alt+letters in edit boxes and keyboard context menus of
  // the controls.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;
  void accept() override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QWidget* CreateControl(const ControlTemplate& control);

  CDialog* m_owner;
  const DialogTemplate& m_template;
  DialogBaseUnits m_units;
  QHash<int, QWidget*> m_items;
  std::vector<std::pair<QWidget*, const ControlTemplate*>> m_order;
};

#endif  // DOVI_FRAMEWORK_DIALOG_WINDOW_H
