// A dataset's structure: the names of the field types and the storage kind each is kept
// in, the fields of the cursor's row, a new dataset's columns, and fields looked up by
// index or by name. How the values are kept, read, appended and copied is in the
// dbc.dataset.*.cpp files beside this one.
#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.ascii.h"

#include <array>
#include <string>

#include "dbclient/dbc.dataset.internal.h"
#include "dbclient/dbc.errors.h"

namespace dbc {

namespace {

// The table is indexed by FieldType ordinal, so its order must match the enum's: 52 names for
// ordinals 0 to 51.
constexpr std::array<const char *, 52> kFieldTypeNames = {
    "ftUnknown",     "ftString",      "ftSmallint",   "ftInteger",      "ftWord",
    "ftBoolean",     "ftFloat",       "ftCurrency",   "ftBCD",          "ftDate",
    "ftTime",        "ftDateTime",    "ftBytes",      "ftVarBytes",     "ftAutoInc",
    "ftBlob",        "ftMemo",        "ftGraphic",    "ftFmtMemo",      "ftParadoxOle",
    "ftDBaseOle",    "ftTypedBinary", "ftCursor",     "ftFixedChar",    "ftWideString",
    "ftLargeint",    "ftADT",         "ftArray",      "ftReference",    "ftDataSet",
    "ftOraBlob",     "ftOraClob",     "ftVariant",    "ftInterface",    "ftIDispatch",
    "ftGuid",        "ftTimeStamp",   "ftFMTBcd",     "ftFixedWideChar", "ftWideMemo",
    "ftOraTimeStamp", "ftOraInterval", "ftLongWord",  "ftShortint",     "ftByte",
    "ftExtended",    "ftConnection",  "ftParams",     "ftStream",       "ftTimeStampOffset",
    "ftObject",      "ftSingle",
};

}  // namespace

const char *field_type_name(FieldType type) {
  const auto i = static_cast<std::size_t>(type);
  // An ordinal past the table, such as 60, gives "ftUnknown" instead of reading out of bounds.
  return i < kFieldTypeNames.size() ? kFieldTypeNames[i] : kFieldTypeNames[0];
}

// Field types map onto ten storage kinds. Exact decimals (ftBCD, ftFMTBcd), strings, memos, GUIDs
// and every type not listed fall to Text, including ftUnknown. ftCurrency is kept as a Double.
StorageKind storage_kind_for(FieldType type) {
  switch (type) {
    case FieldType::ftBoolean: return StorageKind::Bool;
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftShortint:
    case FieldType::ftByte: return StorageKind::Int32;
    case FieldType::ftLargeint:
    case FieldType::ftLongWord:
    case FieldType::ftAutoInc: return StorageKind::Int64;
    case FieldType::ftFloat:
    case FieldType::ftSingle:
    case FieldType::ftCurrency:
    case FieldType::ftExtended: return StorageKind::Double;
    case FieldType::ftDate: return StorageKind::Date;
    case FieldType::ftTime: return StorageKind::Time;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
    case FieldType::ftOraTimeStamp: return StorageKind::Timestamp;
    case FieldType::ftTimeStampOffset: return StorageKind::TimestampOffset;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes:
    case FieldType::ftBlob:
    case FieldType::ftGraphic:
    case FieldType::ftTypedBinary:
    case FieldType::ftOraBlob:
    case FieldType::ftParadoxOle:
    case FieldType::ftDBaseOle: return StorageKind::Bytes;
    default: return StorageKind::Text;
  }
}

// ---------------------------------------------------------------- Field

const FieldDef &Field::def() const { return dataset_->field(column_); }
// A Field holds a pointer to the dataset and reads rec_ at call time. It therefore gives the row
// the cursor is on when read, not when the Field was made, and must not outlive the dataset.
bool Field::IsNull() const { return dataset_->is_null(dataset_->rec_, column_); }
std::string Field::AsString() const { return dataset_->as_string(dataset_->rec_, column_); }
// The int64 value is narrowed to 32 bits by a plain cast.
std::int32_t Field::AsInteger() const { return static_cast<std::int32_t>(dataset_->as_int64(dataset_->rec_, column_)); }
std::int64_t Field::AsLargeInt() const { return dataset_->as_int64(dataset_->rec_, column_); }
double Field::AsFloat() const { return dataset_->as_double(dataset_->rec_, column_); }
bool Field::AsBoolean() const { return dataset_->as_bool(dataset_->rec_, column_); }
// The view points into the dataset's storage. For non-character kinds it is empty.
std::string_view Field::AsBytes() const { return dataset_->as_text(dataset_->rec_, column_); }

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(std::vector<FieldDef> fields) : fields_(std::move(fields)) {
  // There is one column per field. Each column's kind and fixed width are derived from the field's
  // data_type.
  columns_.resize(fields_.size());
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    columns_[i].kind = storage_kind_for(fields_[i].data_type);
    columns_[i].width = value_width(columns_[i].kind);
  }
}

// The search is linear and returns the first match, so with duplicate names a later field is only
// reachable by index.
int Dataset::field_index(std::string_view name) const {
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (ascii_iequals(fields_[i].name, name)) return static_cast<int>(i);
  return -1;
}

void Dataset::bad_kind(int column, const char *wanted) const {
  // This gives messages such as "Field 'id' of type ftInteger cannot be read as a float".
  throw Exception("Field '" + field(column).name + "' of type " + field_type_name(field(column).data_type) +
                  " cannot be read as " + wanted);
}

Field Dataset::Fields(int column) const {
  // Out-of-range indexes throw here, unlike col() and storage(), which do not check.
  if (column < 0 || column >= field_count()) throw Exception("Field index out of range");
  return Field(*this, column);
}

Field Dataset::FieldByName(std::string_view name) const {
  const int i = field_index(name);
  // A missing name throws here, while FindField below returns nullopt for it.
  if (i < 0) throw Exception("Field '" + std::string(name) + "' not found");
  return Field(*this, i);
}

std::optional<Field> Dataset::FindField(std::string_view name) const {
  const int i = field_index(name);
  if (i < 0) return std::nullopt;
  return Field(*this, i);
}

}  // namespace dbc
