// The Qt window of one open CDialog: the template's controls as widgets,
// and the events that become the dialog's messages. Internal to the layer.
#ifndef DOVI_FRAMEWORK_DIALOG_WINDOW_H
#define DOVI_FRAMEWORK_DIALOG_WINDOW_H

#include <QDialog>
#include <QHash>
#include <QRect>
#include <functional>
#include <vector>

#include "framework/dialog_units.h"
#include "framework/resources.h"

class CDialog;
class QDropEvent;
class QLabel;
class QPushButton;
struct DynamicLayoutItem;

class DialogWindow : public QDialog {
 public:
  DialogWindow(CDialog* owner, const DialogTemplate& dialog);

  QWidget* Item(int id) const { return m_items.value(id, nullptr); }
  const DialogBaseUnits& BaseUnits() const { return m_units; }
  // Gives the focus to the first enabled control with WS_TABSTOP.
  void FocusFirstTabStop();
  // Opens the system menu at `globalPos` and sends the chosen command.
  void ShowSystemMenu(const QPoint& globalPos);

  // Lets the window grow wider than the template (CDialog's
  // EnableDynamicLayout); before the window is shown.
  void SetDynamicLayout(const DynamicLayoutItem* items, int count);

  // The progress line below the template's controls: its text, and a
  // button that calls `cancel`. The window grows by the line's height
  // while it shows.
  void ShowProgressLine(const QString& cancelText, const std::function<void()>& cancel);
  void SetProgressText(const QString& text);
  void HideProgressLine();
  QPushButton* ProgressButton() const { return m_progressButton; }

 protected:
  // Access keys, Alt+letters in edit boxes and keyboard context menus of
  // the controls.
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;
  void accept() override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // Files dropped where no edit box takes them.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QWidget* CreateControl(const ControlTemplate& control);
  bool AcceptsFiles() const;
  // Accepts or refuses a file drag over control `ctrlId` (0: the window
  // itself), and delivers the drop.
  void HandleFileDrag(QDropEvent* event, int ctrlId, bool refused);
  bool OverDisabledBox(const QDropEvent* event) const;
  // The template's height, and the progress line's when it shows.
  void FixHeight();
  void PlaceProgressLine();

  CDialog* m_owner;
  const DialogTemplate& m_template;
  DialogBaseUnits m_units;
  QHash<int, QWidget*> m_items;
  std::vector<std::pair<QWidget*, const ControlTemplate*>> m_order;

  QSize m_templateSize;
  struct Follower {
    QWidget* widget;
    QRect rect;  // in the template's width
    int moveX, sizeX;
  };
  std::vector<Follower> m_followers;
  bool m_dynamic = false;

  QLabel* m_progressLabel = nullptr;
  QPushButton* m_progressButton = nullptr;
  std::function<void()> m_cancel;
};

#endif  // DOVI_FRAMEWORK_DIALOG_WINDOW_H
