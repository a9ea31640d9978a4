/*
 * Copies a dataset's field definitions into a new empty dataset, with auto-increment fields
 * retyped as ftLongWord.
 */
#include "execution/rdbms.utils.h"

std::unique_ptr<dbc::Dataset> TRDBMSUtils::CreateEmptyDataset(const dbc::Dataset &aDataset) {
  std::vector<dbc::FieldDef> fields = aDataset.fields();
  for (dbc::FieldDef &f : fields) {
    if (f.data_type == dbc::FieldType::ftAutoInc) f.data_type = dbc::FieldType::ftLongWord;
  }
  return std::make_unique<dbc::Dataset>(std::move(fields));
}
