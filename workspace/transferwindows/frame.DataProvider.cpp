/*
 * Builds a data provider settings frame. A provider combo picks one of three stacked pages: text
 * file, database connection or Rest API. On the file page, the format combo shows the field and
 * row separator rows only for separated values. Two handlers keep the page and those rows in step
 * with the combos, and the constructor runs both once so the first state matches the preselected
 * items.
 */
#include "transferwindows/frame.DataProvider.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// With aValues set, each item's index is stored as its data, so currentData gives 0, 1, 2 and so
// on; without it, the data stays empty. Index 0 is preselected.
QComboBox *Combo(QWidget *aParent, const char *aName, const QStringList &aItems, bool aValues) {
  auto *c = new QComboBox(aParent);
  c->setObjectName(QLatin1String(aName));
  for (int i = 0; i < aItems.size(); ++i) {
    if (aValues) c->addItem(aItems[i], i);
    else c->addItem(aItems[i]);
  }
  c->setCurrentIndex(0);
  return c;
}

QLineEdit *EllipsisEdit(QWidget *aParent, const char *aName) {
  auto *e = new QLineEdit(aParent);
  e->setObjectName(QLatin1String(aName));
  // The action is parented to the edit, so it is deleted along with the edit.
  e->addAction(new QAction(QStringLiteral("…"), e), QLineEdit::TrailingPosition);  // no action of its own
  return e;
}
}  // namespace

TframeDataProvider::TframeDataProvider(QWidget *aParent) : QWidget(aParent) {
  resize(527, 372);
  auto *outer = new QVBoxLayout(this);
  auto *top = new QHBoxLayout();
  top->addWidget(new QLabel(QStringLiteral("Provider"), this));
  // The item order must match the page order of the stack below: 0 is the file page, 1 the
  // database page and 2 the API page.
  edtProviderList = Combo(this, "edtProviderList",
                          {QStringLiteral("Text file"), QStringLiteral("Database connection"), QStringLiteral("Rest API")},
                          true);
  top->addWidget(edtProviderList, 1);
  outer->addLayout(top);

  cardPanelProviderSettings = new QStackedWidget(this);
  cardPanelProviderSettings->setObjectName(QStringLiteral("cardPanelProviderSettings"));
  pnlFileSystem = new QWidget(cardPanelProviderSettings);
  pnlFileSystem->setObjectName(QStringLiteral("pnlFileSystem"));
  auto *files = new QFormLayout(pnlFileSystem);
  edtFileStorage = EllipsisEdit(pnlFileSystem, "edtFileStorage");
  files->addRow(QStringLiteral("Location"), edtFileStorage);
  // Index 0, separated values, is the only format that shows the separator rows.
  edtFileFormat = Combo(pnlFileSystem, "edtFileFormat",
                        {QStringLiteral("Separated values"), QStringLiteral("Fixed values"), QStringLiteral("Json"),
                         QStringLiteral("XML")},
                        true);
  files->addRow(QStringLiteral("Format"), edtFileFormat);
  lblFileFieldSeparator = new QLabel(QStringLiteral("Field separator"), pnlFileSystem);
  edtFileFieldSeparator = Combo(pnlFileSystem, "edtFileFieldSeparator",
                                {QStringLiteral("{comma}"), QStringLiteral("{tab}"), QStringLiteral("{semicolon}"),
                                 QStringLiteral("{pipe}")},
                                false);
  // The labels are kept as members, so edtFileFormatPropertiesChange can hide the whole form row,
  // its label included.
  files->addRow(lblFileFieldSeparator, edtFileFieldSeparator);
  lblFileRowSeparator = new QLabel(QStringLiteral("Row separator"), pnlFileSystem);
  edtFileRowSeparator = Combo(pnlFileSystem, "edtFileRowSeparator",
                              {QStringLiteral("{cr}"), QStringLiteral("{lf}"), QStringLiteral("{crlf}")}, false);
  files->addRow(lblFileRowSeparator, edtFileRowSeparator);
  edtFileEncoding = Combo(pnlFileSystem, "edtFileEncoding", {QStringLiteral("UTF8"), QStringLiteral("Ansi")}, true);
  files->addRow(QStringLiteral("Encoding"), edtFileEncoding);
  cardPanelProviderSettings->addWidget(pnlFileSystem);

  pnlDatabase = new QWidget(cardPanelProviderSettings);
  pnlDatabase->setObjectName(QStringLiteral("pnlDatabase"));
  auto *db = new QFormLayout(pnlDatabase);
  edtConnectionSettings = EllipsisEdit(pnlDatabase, "edtConnectionSettings");
  db->addRow(QStringLiteral("Connection settings"), edtConnectionSettings);
  cardPanelProviderSettings->addWidget(pnlDatabase);
  pnlAPI = new QWidget(cardPanelProviderSettings);
  pnlAPI->setObjectName(QStringLiteral("pnlAPI"));
  // The API page has no layout and no fields.
  cardPanelProviderSettings->addWidget(pnlAPI);
  outer->addWidget(cardPanelProviderSettings);

  auto *bottom = new QHBoxLayout();
  edtProviderObjectList = new QListView(this);
  edtProviderObjectList->setObjectName(QStringLiteral("edtProviderObjectList"));
  bottom->addWidget(edtProviderObjectList, 1);
  auto *buttons = new QWidget(this);
  // A fixed 28-pixel column beside the object list, left empty here.
  buttons->setFixedWidth(28);
  bottom->addWidget(buttons);
  outer->addLayout(bottom, 1);

  // Connected only after every widget exists; Combo's setCurrentIndex(0) ran before these
  // connections, so the two calls below set the first state by hand.
  connect(edtProviderList, &QComboBox::currentIndexChanged, this, [this] { edtProviderListPropertiesChange(); });
  connect(edtFileFormat, &QComboBox::currentIndexChanged, this, [this] { edtFileFormatPropertiesChange(); });
  edtProviderListPropertiesChange();
  edtFileFormatPropertiesChange();
}

void TframeDataProvider::edtProviderListPropertiesChange() {
  const int provider = edtProviderList->currentIndex();
  // The range check ignores -1, from an empty combo, and any index beyond the three pages.
  if (provider >= 0 && provider <= 2) cardPanelProviderSettings->setCurrentIndex(provider);
}

void TframeDataProvider::edtFileFormatPropertiesChange() {
  // For example, Json is index 2: separated is false, so all four separator widgets are hidden.
  const bool separated = edtFileFormat->currentIndex() == 0;
  for (QWidget *w : {static_cast<QWidget *>(lblFileFieldSeparator), static_cast<QWidget *>(edtFileFieldSeparator),
                     static_cast<QWidget *>(lblFileRowSeparator), static_cast<QWidget *>(edtFileRowSeparator)})
    w->setVisible(separated);
}
