/*
 * Builds and runs a modal list of schema names, each with a tick box, plus a read-only
 * default-schema field and two buttons. ShowSchemasDialog loads the names and the caller's
 * selection and runs the dialog. Only on OK does it read the ticked names and the default back.
 * Apply closes the dialog only once its three checks pass. The default field is read-only, so
 * apart from the caller's start value it changes only through the set-as-default button, which
 * also ticks the matching item.
 */
#include "dialogs/frm.connection.settings.schemas.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/application.dialogs.h"
#include "dialogs/frm.modal.h"
#include "looks/dm.LookAndFeel.h"

TfrmConnectionSettingsSchemas::TfrmConnectionSettingsSchemas(QWidget *aOwner) : QDialog(aOwner) {
  setWindowTitle(QStringLiteral("Database schemas"));

  auto *main = new QVBoxLayout(this);
  auto *schemaCaption = new QLabel(QStringLiteral("Schema"), this);
  edtSchemaList = new QListWidget(this);
  edtSchemaList->setObjectName(QStringLiteral("edtSchemaList"));
  schemaCaption->setBuddy(edtSchemaList);
  main->addWidget(schemaCaption);
  main->addWidget(edtSchemaList, 1);

  auto *defaultRow = new QHBoxLayout;
  auto *defaultCaption = new QLabel(QStringLiteral("Default schema"), this);
  edtDefaultSchema = new QLineEdit(this);
  edtDefaultSchema->setObjectName(QStringLiteral("edtDefaultSchema"));
  edtDefaultSchema->setReadOnly(true);
  defaultCaption->setBuddy(edtDefaultSchema);
  defaultRow->addWidget(defaultCaption);
  defaultRow->addWidget(edtDefaultSchema, 1);
  main->addLayout(defaultRow);

  auto *buttons = new QHBoxLayout;
  btnSetAsDefaultSchema = new QPushButton(QStringLiteral("Set as Default schema"), this);
  btnSetAsDefaultSchema->setObjectName(QStringLiteral("btnSetAsDefaultSchema"));
  btnApply = new QPushButton(QStringLiteral("Apply"), this);
  btnApply->setObjectName(QStringLiteral("btnApply"));
  buttons->addWidget(btnSetAsDefaultSchema);
  buttons->addStretch(1);
  buttons->addWidget(btnApply);
  main->addLayout(buttons);

  // When dmLookAndFeel is null the layout keeps Qt's default margins and spacing.
  if (dmLookAndFeel) dmLookAndFeel->infLayoutCtrl_SmallOffset.ApplyTo(main);

  connect(btnSetAsDefaultSchema, &QPushButton::clicked, this, [this] { btnSetAsDefaultSchemaClick(); });
  connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
}

void TfrmConnectionSettingsSchemas::LoadSchemas(const QStringList &aNames, const QStringList &aSelection) {
  edtSchemaList->clear();
  for (const QString &name : aNames) {
    // Duplicate names give duplicate items, and each is ticked by the same case-insensitive test,
    // so a selection holding "dbo" ticks "DBO" too.
    auto *item = new QListWidgetItem(name, edtSchemaList);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(aSelection.contains(name, Qt::CaseInsensitive) ? Qt::Checked : Qt::Unchecked);
  }
}

void TfrmConnectionSettingsSchemas::UpdateSelection(QStringList &aSelection) const {
  // The result takes the spelling of the list items, not of the earlier selection, because the
  // texts are read from edtSchemaList.
  aSelection.clear();
  for (int i = 0; i < edtSchemaList->count(); ++i)
    if (edtSchemaList->item(i)->checkState() == Qt::Checked) aSelection.append(edtSchemaList->item(i)->text());
}

void TfrmConnectionSettingsSchemas::btnSetAsDefaultSchemaClick() {
  const QListWidgetItem *selected = edtSchemaList->currentItem();
  // A current item can remain after the selection is cleared, so both a current item and its
  // selection are required; otherwise the click does nothing.
  if (!selected || !selected->isSelected()) return;
  const QString name = selected->text();
  edtDefaultSchema->setText(name);
  for (int i = 0; i < edtSchemaList->count(); ++i) {
    QListWidgetItem *item = edtSchemaList->item(i);
    // The first item whose text matches, ignoring case, is ticked and the loop stops; normally
    // that is the selected item itself.
    if (item->text().compare(name, Qt::CaseInsensitive) == 0) {
      if (item->checkState() != Qt::Checked) item->setCheckState(Qt::Checked);
      break;
    }
  }
}

void TfrmConnectionSettingsSchemas::btnApplyClick() {
  const QString defaultSchema = edtDefaultSchema->text();
  // The checks run in this order: an empty default is reported before an empty selection, and the
  // default must be among the ticked names, ignoring case.
  if (defaultSchema.isEmpty()) {
    ShowInformation(QStringLiteral("A default schema must be set"));
    return;
  }
  QStringList ticked;
  UpdateSelection(ticked);
  if (ticked.isEmpty()) {
    ShowInformation(QStringLiteral("You must check at least one schema."));
    return;
  }
  if (!ticked.contains(defaultSchema, Qt::CaseInsensitive)) {
    ShowInformation(QStringLiteral("Default schema must be checked "));
    return;
  }
  accept();
}

bool ShowSchemasDialog(QWidget *aOwner, const QStringList &aSchemaNames, QStringList &aSelection,
                       QString &aDefaultSchema) {
  TfrmConnectionSettingsSchemas form(aOwner);
  form.LoadSchemas(aSchemaNames, aSelection);
  // A start default that is not in aSchemaNames is shown as it is, and Apply then refuses until
  // the user sets a default that is ticked.
  form.edtDefaultSchema->setText(aDefaultSchema);
  // On cancel or close, aSelection and aDefaultSchema stay as the caller passed them.
  if (ShowModalForm(form) != QDialog::Accepted) return false;
  form.UpdateSelection(aSelection);
  aDefaultSchema = form.edtDefaultSchema->text();
  return true;
}
