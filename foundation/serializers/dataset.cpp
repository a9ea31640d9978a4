/*
 * Changes the dataset by assigning to its dbc::Dataset base, so the QObject side (its parent and
 * identity) stays while the fields and rows are replaced.
 */
#include "serializers/dataset.h"

#include "serializers/serializers.h"

void TzyqDataset::CreateField(dbc::FieldType aFieldType, const QString &aFieldName, int aFieldSize) {
  if (row_count() > 0) throw EzyqSerializerError("Fields cannot be added to a dataset that holds records");
  std::vector<dbc::FieldDef> defs = fields();
  dbc::FieldDef def;
  def.name = aFieldName.toStdString();
  def.data_type = aFieldType;
  if (aFieldSize != -1) def.size = aFieldSize;
  defs.push_back(std::move(def));
  // The rebuilt base has the extended field list and no rows, which is why the check above refuses
  // a dataset that still holds records.
  static_cast<dbc::Dataset &>(*this) = dbc::Dataset(std::move(defs));
}

void TzyqDataset::EmptyDataset() { static_cast<dbc::Dataset &>(*this) = clone_structure(); }

void TzyqDataset::LoadFromDataset(const dbc::Dataset &aDataset) {
  static_cast<dbc::Dataset &>(*this) = aDataset;
  First();
}
