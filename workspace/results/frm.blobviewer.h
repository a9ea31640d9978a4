#pragma once
// The BLOB viewer: one cell value as text, as a hexadecimal dump and as a picture.
// It is a tool window of its own that frees itself when the user closes it, so any
// number may be open beside the grids they came from.
#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>

class QCheckBox;
class TdmEditRepository;
class QLabel;
class QScrollArea;
class QTabWidget;
class TLineView;
namespace msg {
class QtWindow;
}

class TfrmBlobViewer : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmBlobViewer(QWidget *aParent = nullptr);
  ~TfrmBlobViewer() override;

  void LoadData(const QVariant &aValue);

  // The bytes a value stands for: a byte array's bytes, a text's UTF-8 encoding,
  // nothing for any other value (also null).
  static QByteArray ValueBytes(const QVariant &aValue);
  // The dump lines of aValue: per 16 bytes the decimal offset, two hexadecimal groups
  // of eight bytes joined by "-", and the two character groups. The hex page makes
  // each line only when it shows it (DumpLine), so a value of any size opens at once.
  static QStringList BuildHexDump(const QVariant &aValue);
  static QString DumpLine(const QByteArray &aBytes, qsizetype aOffset);

  // True while the picture is still being read from the value (on a thread of its own:
  // a large picture takes a while, and a value that is none is found out as it goes).
  bool PictureLoading() const;

  // Components.
  QTabWidget *pgBlobViewer;
  QWidget *tbsAsText;
  TLineView *edtAsText;
  QCheckBox *edtWordWrap;
  QWidget *tbaAsHex;
  TLineView *edtAsHex;
  QWidget *tbsAsImage;
  QScrollArea *fImageScroller;
  QLabel *edtAsImage;

  void edtWordWrapPropertiesChange();

 protected:
  void showEvent(QShowEvent *aEvent) override;

 private:
  void LoadPicture(const QByteArray &aBytes);

  std::unique_ptr<msg::QtWindow> fPictureAnswer;  // where a read picture arrives
  std::uint64_t fPictureLoad = 0;                 // counts the values read for a picture
  bool fPictureLoading = false;
};

// Opens a new viewer at a screen point with aValue, not modal. The caption is
// "BLOB viewer", followed by " - " and the suffix when one is given. The window
// frees itself when it is closed.
TfrmBlobViewer *ShowBlobViewer(int aLeft, int aTop, const QString &aCaptionSuffix, const QVariant &aValue);

// Makes the BLOB editor of result grids and their "View selected cell as BLOB" open
// this viewer.
void InstallBlobViewer(TdmEditRepository &aRepository);
