// The one way the layer runs a window modally.
#ifndef DOVI_FRAMEWORK_MODAL_LOOP_H
#define DOVI_FRAMEWORK_MODAL_LOOP_H

class QDialog;

// Shows `dialog` application-modal and runs it until it ends; returns its
// result. Keys typed while it opens are meant for it, as they are where
// input goes to the window that has the focus when it is read: so before
// its loop reads any input, this waits a moment for the window system to
// give the dialog the focus. A dialog that ends while it opens is not run.
// A dialog without a minimise button that the window manager minimises
// all the same is shown again when another window of the program is
// activated.
int AfxExecModal(QDialog& dialog);

#endif  // DOVI_FRAMEWORK_MODAL_LOOP_H
