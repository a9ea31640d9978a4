#include "results/results.model.h"

#include <QColor>

#include <algorithm>

bool TResultDatasetModel::IsNumericField(dbc::FieldType aType) {
  using dbc::FieldType;
  return aType == FieldType::ftBCD || aType == FieldType::ftFMTBcd;
}

TResultDatasetModel::TResultDatasetModel(const dbc::Dataset *aDataset, QObject *aParent)
    : QAbstractTableModel(aParent), fDataset(aDataset) {}

int TResultDatasetModel::rowCount(const QModelIndex &aParent) const {
  if (aParent.isValid() || !fDataset) return 0;
  return int(std::min<std::int64_t>(fDataset->row_count(), INT32_MAX));
}

int TResultDatasetModel::columnCount(const QModelIndex &aParent) const {
  return aParent.isValid() || !fDataset ? 0 : fDataset->field_count();
}

QString TResultDatasetModel::ShownText(std::string_view aUtf8) {
  // A UTF-8 character takes at most four bytes, so this many bytes hold enough
  // characters; only they are decoded, cut back to the start of a character.
  constexpr std::size_t kBytes = std::size_t(kShownChars) * 4;
  if (aUtf8.size() <= kBytes) return ShownText(QString::fromUtf8(aUtf8.data(), qsizetype(aUtf8.size())));
  std::size_t cut = kBytes;
  while (cut > 0 && (static_cast<unsigned char>(aUtf8[cut]) & 0xC0) == 0x80) --cut;
  const QString start = QString::fromUtf8(aUtf8.data(), qsizetype(cut));
  return start.size() > kShownChars ? ShownText(start) : start + QChar(0x2026);
}

QString TResultDatasetModel::ShownText(const QString &aText) {
  if (aText.size() <= kShownChars) return aText;
  const qsizetype end = aText[kShownChars - 1].isHighSurrogate() ? kShownChars - 1 : kShownChars;
  return aText.left(end) + QChar(0x2026);
}

bool TResultDatasetModel::IsBlobField(const dbc::FieldDef &aField) {
  using dbc::FieldType;
  switch (aField.data_type) {
    case FieldType::ftBlob:
    case FieldType::ftMemo:
    case FieldType::ftGraphic:
    case FieldType::ftFmtMemo:
    case FieldType::ftTypedBinary:
    case FieldType::ftOraBlob:
    case FieldType::ftOraClob:
    case FieldType::ftWideMemo:
      return true;
    default:
      return false;
  }
}

QVariant TResultDatasetModel::data(const QModelIndex &aIndex, int aRole) const {
  if (!aIndex.isValid() || !fDataset) return {};
  const std::int64_t row = aIndex.row();
  const int column = aIndex.column();
  if (aRole == Qt::DisplayRole || aRole == Qt::EditRole) {
    // NULL is not an empty text: the grid shows a grey mark, and editing sees no value.
    if (fDataset->is_null(row, column)) return aRole == Qt::DisplayRole ? QVariant(NullMark()) : QVariant();
    if (fDataset->storage(column) == dbc::StorageKind::Bytes) {
      // Painting a binary cell needs only its kind ("(BLOB)"), never its bytes: a page of
      // large values must not be copied at every repaint. Editing (the BLOB viewer's
      // button) gets the value itself.
      if (aRole == Qt::DisplayRole) return QByteArray();
      const std::string_view v = fDataset->as_text(row, column);
      return QByteArray(v.data(), qsizetype(v.size()));
    }
    if (aRole == Qt::DisplayRole && fDataset->storage(column) == dbc::StorageKind::Text)
      return ShownText(fDataset->as_text(row, column));
    return QString::fromStdString(fDataset->as_string(row, column));
  }
  if (aRole == IsNullRole) return fDataset->is_null(row, column);
  if (aRole == Qt::ForegroundRole) {
    if (fDataset->is_null(row, column)) return QColor(Qt::gray);
    return {};
  }
  if (aRole == Qt::TextAlignmentRole) {
    switch (fDataset->storage(column)) {
      case dbc::StorageKind::Int32:
      case dbc::StorageKind::Int64:
      case dbc::StorageKind::Double:
        return int(Qt::AlignRight | Qt::AlignVCenter);
      default:
        return IsNumericField(fDataset->field(column).data_type) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                  : QVariant();
    }
  }
  return {};
}

QVariant TResultDatasetModel::headerData(int aSection, Qt::Orientation aOrientation, int aRole) const {
  if (aRole != Qt::DisplayRole || !fDataset) return {};
  if (aOrientation == Qt::Horizontal) {
    if (aSection < 0 || aSection >= fDataset->field_count()) return {};
    return QString::fromStdString(fDataset->field(aSection).name);
  }
  return aSection + 1;
}
