#include "dialogs/frm.about.h"

#include <QApplication>
#include <QDate>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/resources.h"
#include "looks/dm.Images.h"
#include "records/SQL.Tasks.VersionInfo.h"

namespace {

// Gives each label an object name so it can be found by name, for example by findChild or a style
// sheet.
QLabel *Label(QWidget *parent, const char *name) {
  auto *label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  return label;
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget *aOwner) : QDialog(aOwner) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(QStringLiteral("About"));
  // Only a title and a close button are shown, and the fixed-size hint goes with the setFixedSize
  // below.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(496, 291);

  pnlAppVersion = new QWidget(this);
  pnlAppVersion->setObjectName(QStringLiteral("pnlAppVersion"));
  pnlAppVersion->setFixedHeight(41);
  imgProduct = Label(pnlAppVersion, "imgProduct");
  imgProduct->setFixedWidth(38);
  lblVersion = Label(pnlAppVersion, "lblVersion");
  lblVersion->setFixedWidth(59);
  lblVersion->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
  lblApplicationName = Label(pnlAppVersion, "lblApplicationName");
  lblApplicationName->setAlignment(Qt::AlignCenter);
  QFont nameFont(QStringLiteral("Segoe UI"));
  nameFont.setPixelSize(13);
  nameFont.setBold(true);
  lblApplicationName->setFont(nameFont);
  lblBitness = Label(pnlAppVersion, "lblBitness");
  lblBitness->setFixedWidth(43);
  lblBitness->setAlignment(Qt::AlignRight | Qt::AlignBottom);
  imgZYQ = Label(pnlAppVersion, "imgZYQ");
  imgZYQ->setFixedWidth(38);
  auto *top = new QHBoxLayout(pnlAppVersion);
  top->setContentsMargins(0, 0, 0, 0);
  // The bool stretch converts to 1 only for the name label, so it takes the row's leftover width
  // while the other four keep their fixed widths.
  for (QLabel *l : {imgProduct, lblVersion, lblApplicationName, lblBitness, imgZYQ}) top->addWidget(l, l == lblApplicationName);

  lblWindowsVersion = Label(this, "lblWindowsVersion");
  lblWindowsVersion->setAlignment(Qt::AlignCenter);
  lblWindowsVersion->setStyleSheet(QStringLiteral("color: grey;"));
  lblCopyRight = Label(this, "lblCopyRight");
  lblCopyRight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont small = lblCopyRight->font();
  small.setPixelSize(11);
  lblCopyRight->setFont(small);
  lblCopyRight->setStyleSheet(QStringLiteral("color: grey;"));

  pnlButton = new QWidget(this);
  pnlButton->setObjectName(QStringLiteral("pnlButton"));
  btnOK = new QPushButton(QStringLiteral("Ok"), pnlButton);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  auto *buttons = new QHBoxLayout(pnlButton);
  buttons->addStretch(1);
  buttons->addWidget(btnOK);

  auto *layout = new QVBoxLayout(this);
  layout->addWidget(pnlAppVersion);
  // The system line has stretch 1 and takes up whatever height of the fixed 291 px dialog the
  // other rows leave.
  layout->addWidget(lblWindowsVersion, 1);
  layout->addWidget(lblCopyRight);
  layout->addWidget(pnlButton);

  // Filled after construction, in this order: pictures, names, the system.
  const QIcon icon = QApplication::windowIcon().isNull() ? ApplicationIcon() : QApplication::windowIcon();
  // Asking for the pixmap at the label's device pixel ratio keeps the 32 px picture sharp on
  // scaled screens.
  imgProduct->setPixmap(icon.pixmap(QSize(32, 32), imgProduct->devicePixelRatioF()));
  imgProduct->setAlignment(Qt::AlignCenter);
  imgZYQ->setPixmap(QPixmap::fromImage(LogoImage()));
  const TSQLTaskVersionInfo &info = SQLTaskVersionInfo();
  lblApplicationName->setText(ApplicationTitle);
  lblVersion->setText(info.fVersion);
  lblBitness->setText(info.fBitness);
  // The end year of the notice is the current year at the time the dialog is built.
  lblCopyRight->setText(QStringLiteral("Copyright \u00a9 zyq 2019-%1").arg(QDate::currentDate().year()));
  lblWindowsVersion->setText(info.fWindows);
}
