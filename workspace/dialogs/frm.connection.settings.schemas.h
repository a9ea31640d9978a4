#pragma once
// The schemas dialog ("Database schemas"): the user ticks the schemas the object
// browser shows and picks the default one among them.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

class TfrmConnectionSettingsSchemas : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmConnectionSettingsSchemas(QWidget *aOwner = nullptr);

  // One item per name in order, ticked when the selection holds the name (ignoring case).
  void LoadSchemas(const QStringList &aNames, const QStringList &aSelection);
  // The ticked names in list order replace the selection.
  void UpdateSelection(QStringList &aSelection) const;

  // The selected item becomes the default schema and is ticked.
  void btnSetAsDefaultSchemaClick();
  // Closes with OK when a default schema is set and ticked; otherwise says why and stays.
  void btnApplyClick();

  QListWidget *edtSchemaList = nullptr;
  QLineEdit *edtDefaultSchema = nullptr;
  QPushButton *btnSetAsDefaultSchema = nullptr;
  QPushButton *btnApply = nullptr;
};

// True on OK, with aSelection rewritten and aDefaultSchema the chosen default.
bool ShowSchemasDialog(QWidget *aOwner, const QStringList &aSchemaNames, QStringList &aSelection,
                       QString &aDefaultSchema);
