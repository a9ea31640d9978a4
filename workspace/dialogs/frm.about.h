#pragma once
// The about box: the program's name, version and word size, the system it runs on
// and the owner notice.
#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget *aOwner = nullptr);

  QWidget *pnlAppVersion;
  QLabel *imgProduct;
  QLabel *lblVersion;
  QLabel *lblApplicationName;
  QLabel *lblBitness;
  QLabel *imgZYQ;
  QLabel *lblWindowsVersion;
  QLabel *lblCopyRight;
  QWidget *pnlButton;
  QPushButton *btnOK;
};
