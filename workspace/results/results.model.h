#pragma once
// The data behind a result grid: a read-only table over a result dataset.
#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <memory>
#include <string_view>

#include "dbclient/dbc.dataset.h"

// The data behind one result grid.
class TgrdResultViewData {
 public:
  bool BestFitApplied = false;
  std::unique_ptr<dbc::Dataset> Dataset;
  std::int64_t RecordCount = 0;  // -1: none
  std::uint64_t ElapsedTime = 0;
  bool Success = false;
  QString Message;
};

// A read-only table over a result dataset: every cell is read from the dataset
// when the view asks for it, so a result of any size costs no copy.
//
// What a grid shows of a text is its start only (kShownChars characters): painting and
// measuring a cell then costs the same for a value of 10 bytes or of 100 MiB. The edit
// role gives the whole value, for copying and the BLOB viewer.
class TResultDatasetModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  TResultDatasetModel(const dbc::Dataset *aDataset, QObject *aParent);
  int rowCount(const QModelIndex &aParent = QModelIndex()) const override;
  int columnCount(const QModelIndex &aParent = QModelIndex()) const override;
  QVariant data(const QModelIndex &aIndex, int aRole = Qt::DisplayRole) const override;
  QVariant headerData(int aSection, Qt::Orientation aOrientation, int aRole = Qt::DisplayRole) const override;
  const dbc::Dataset *Dataset() const { return fDataset; }
  // True for a NULL cell: a cheap question where the value itself may be large.
  static constexpr int IsNullRole = Qt::UserRole + 1;
  // What a NULL cell shows (in grey), unlike an empty text.
  static QString NullMark() { return QStringLiteral("NULL"); }
  // How much of a text a cell shows; a longer one ends in an ellipsis.
  static constexpr qsizetype kShownChars = 4096;
  // The start of a UTF-8 text as a cell shows it: at most kShownChars characters, cut
  // on a character boundary and ended by an ellipsis when there is more.
  static QString ShownText(std::string_view aUtf8);
  static QString ShownText(const QString &aText);
  static bool IsBlobField(const dbc::FieldDef &aField);
  // Exact decimals travel as text but are numbers to show and to quote.
  static bool IsNumericField(dbc::FieldType aType);

 private:
  const dbc::Dataset *fDataset;
};
