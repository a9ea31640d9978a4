#pragma once
// One side of the data-migration wizard: the kind of data provider (text file,
// database connection, REST API) and its settings. It only collects input.
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

class TframeDataProvider : public QWidget {
  Q_OBJECT
 public:
  explicit TframeDataProvider(QWidget *aParent = nullptr);

  QComboBox *edtProviderList = nullptr;
  QStackedWidget *cardPanelProviderSettings = nullptr;
  QWidget *pnlFileSystem = nullptr, *pnlDatabase = nullptr, *pnlAPI = nullptr;
  QLineEdit *edtFileStorage = nullptr;
  QComboBox *edtFileFormat = nullptr;
  QLabel *lblFileFieldSeparator = nullptr;
  QComboBox *edtFileFieldSeparator = nullptr;
  QLabel *lblFileRowSeparator = nullptr;
  QComboBox *edtFileRowSeparator = nullptr;
  QComboBox *edtFileEncoding = nullptr;
  QLineEdit *edtConnectionSettings = nullptr;
  QListView *edtProviderObjectList = nullptr;

  void edtProviderListPropertiesChange();
  void edtFileFormatPropertiesChange();
};
