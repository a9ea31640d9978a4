// The generator's statements from dataset rows, and the literals of field values.
#include "sqlgen/rdbms.SQLGenerator.h"

#include <QByteArray>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "dbclient/dbc.dataset.h"
#include "dbclient/dbc.errors.h"
#include "sqlgen/rdbms.SQLGenerator.shared.h"
#include "text/utils.strings.h"

using namespace sqlgen;

namespace {

using dbc::FieldType;
using dbc::StorageKind;

QString QuoteString(TrdbmsRDBMSKind aKind, const QString &aText) {
  QString out;
  out.reserve(aText.size() + 3);
  // SQL Server converts a plain literal to the database's code page; N'...' keeps
  // every character.
  if (aKind == rdbmsKind::MSSQL && std::any_of(aText.begin(), aText.end(), [](QChar c) { return c.unicode() > 127; }))
    out += u'N';
  out += u'\'';
  for (QChar c : aText) {
    if (c == u'\'')
      out += QStringLiteral("''");
    else if (c == u'\\' && aKind == rdbmsKind::MySQL)  // backslash is an escape in MySQL's default mode
      out += QStringLiteral("\\\\");
    else
      out += c;
  }
  out += u'\'';
  return out;
}

// Firebird reads a number's digits into a double one by one and then multiplies or
// divides once by the power of ten of its scale: exact only while the digits, as a
// whole number, stay within a double's 53 bits and the power within the exact ones
// (10^22). Other digits (most doubles need 16 or 17, and 1e-300 a larger power) come
// back as a neighbour of the value, so a condition would miss the row and a statement
// would store another number.
bool FirebirdReadsExactly(std::string_view aText) {
  std::size_t i = 0;
  if (i < aText.size() && (aText[i] == '-' || aText[i] == '+')) ++i;
  std::uint64_t digits = 0;
  int scale = 0;
  bool point = false, significant = false;
  for (; i < aText.size() && aText[i] != 'e' && aText[i] != 'E'; ++i) {
    const char c = aText[i];
    if (c == '.') {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (point) ++scale;
    significant = significant || c != '0';
    if (!significant) continue;
    if (digits > (std::uint64_t{1} << 53) / 10) return false;
    digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (digits > (std::uint64_t{1} << 53)) return false;
  if (i < aText.size()) {
    if (i + 1 == aText.size()) return false;
    int exponent = 0;
    const auto [end, ec] = std::from_chars(aText.data() + i + 1 + (aText[i + 1] == '+'), aText.data() + aText.size(),
                                           exponent);
    if (ec != std::errc() || end != aText.data() + aText.size()) return false;
    scale -= exponent;
  }
  return scale >= -22 && scale <= 22;
}

// The value as a whole number times a power of two, each of which Firebird holds
// exactly, as does their product.
QString FirebirdExactFloat(double aValue) {
  int exponent = 0;
  auto mantissa = static_cast<std::int64_t>(std::ldexp(std::frexp(aValue, &exponent), 53));
  exponent -= 53;
  while (mantissa != 0 && mantissa % 2 == 0) {
    mantissa /= 2;
    ++exponent;
  }
  return QStringLiteral("%1 * power(2e0, %2)").arg(mantissa).arg(exponent);
}

// A float literal (aLiteral: the digits of a single-precision value where aSingle)
// as the engine reads back the very value: the largest single-precision value has
// shortest digits (3.4028235e+38) that lie beyond it, which round to it as a float but
// which Firebird, reading them as a double, refuses as one; they become the double's
// digits of that value. On Firebird, digits it would read as another number become
// the exact form. Anything that is no number (a quoted NaN, an exact form) is kept.
QString FaithfulFloatLiteral(TrdbmsRDBMSKind aKind, const QString &aLiteral, bool aSingle) {
  const std::string text = aLiteral.toStdString();
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return aLiteral;
  QString literal = aLiteral;
  // Beyond the largest float by less than half its last step: still that float.
  constexpr double kMax = std::numeric_limits<float>::max();
  if (aSingle && std::fabs(value) > kMax && std::fabs(value) < kMax + 0x1p103) {
    value = std::copysign(kMax, value);
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    literal = QString::fromLatin1(buffer, static_cast<qsizetype>(written.ptr - buffer));
  }
  if (IsFirebirdKind(aKind) && !FirebirdReadsExactly(literal.toStdString())) return FirebirdExactFloat(value);
  return literal;
}

// At least aMinDecimals decimals; more when the text has them.
std::string PadDecimals(std::string aText, int aMinDecimals) {
  const std::size_t point = aText.find('.');
  int decimals = 0;
  if (point == std::string::npos) {
    if (aMinDecimals > 0) aText += '.';
  } else {
    decimals = static_cast<int>(aText.size() - point - 1);
  }
  if (decimals < aMinDecimals) aText.append(static_cast<std::size_t>(aMinDecimals - decimals), '0');
  return aText;
}

// Fixed notation with the fewest digits that read back as the same value; a
// value that fits a single-precision float exactly is written with the digits
// of that float (1.1f is 1.1, not 1.100000023841858). Values that would need more
// than 18 digits in fixed notation (1e+300, 1e-30) are written with an exponent:
// Firebird reads longer fixed literals as exact numbers and overflows.
QString FloatLiteral(TrdbmsRDBMSKind aKind, double aValue, int aMinDecimals, bool aSingle) {
  if (std::isnan(aValue)) return QuoteString(aKind, QStringLiteral("NaN"));
  if (std::isinf(aValue)) return QuoteString(aKind, aValue > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
  // "-0.000" is an exact number, and an exact zero has no sign: only a float literal
  // keeps the one the server gave.
  if (aValue == 0 && std::signbit(aValue))
    return aKind == rdbmsKind::PostgreSQL ? QStringLiteral("'-0'::float8") : QStringLiteral("-0e0");
  const auto single = static_cast<float>(aValue);
  const bool asSingle = aSingle && static_cast<double>(single) == aValue;
  auto shortest = [&](std::chars_format aFormat) {
    char buffer[512];
    const std::to_chars_result result =
        asSingle ? std::to_chars(buffer, buffer + sizeof buffer, single, aFormat)
                 : std::to_chars(buffer, buffer + sizeof buffer, aValue, aFormat);
    if (result.ec != std::errc()) throw dbc::Exception("A floating-point value cannot be written as text");
    return std::string(buffer, result.ptr);
  };
  const std::string fixed = PadDecimals(shortest(std::chars_format::fixed), aMinDecimals);
  const auto digits = std::count_if(fixed.begin(), fixed.end(), [](char c) { return c >= '0' && c <= '9'; });
  const std::string text = digits > 18 ? shortest(std::chars_format::scientific) : fixed;
  return FaithfulFloatLiteral(aKind, QString::fromStdString(text), asSingle);
}

enum class TValueClass {
  Text,
  Integer,
  Boolean,
  Float,
  Decimal,
  Float6,
  Date,
  Time,
  Timestamp,
  TimestampOffset,
  Binary,
  Memo,
};

TValueClass ClassOf(FieldType aType, StorageKind aStorage) {
  switch (aType) {
    case FieldType::ftString:
    case FieldType::ftFixedChar:
    case FieldType::ftWideString:
    case FieldType::ftWideMemo:
    case FieldType::ftGuid:
    case FieldType::ftFixedWideChar:
      return TValueClass::Text;
    case FieldType::ftSmallint:
    case FieldType::ftInteger:
    case FieldType::ftWord:
    case FieldType::ftAutoInc:
    case FieldType::ftLargeint:
    case FieldType::ftLongWord:
    case FieldType::ftShortint:
    case FieldType::ftByte:
      return TValueClass::Integer;
    case FieldType::ftBoolean:
      return TValueClass::Boolean;
    case FieldType::ftFloat:
    case FieldType::ftSingle:
      return TValueClass::Float;
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
      return aStorage == StorageKind::Double ? TValueClass::Float : TValueClass::Decimal;
    case FieldType::ftCurrency:
    case FieldType::ftExtended:
      return TValueClass::Float6;
    case FieldType::ftDate:
      return TValueClass::Date;
    case FieldType::ftTime:
      return TValueClass::Time;
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp:
    case FieldType::ftOraTimeStamp:
      return TValueClass::Timestamp;
    case FieldType::ftTimeStampOffset:
      return TValueClass::TimestampOffset;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes:
    case FieldType::ftBlob:
    case FieldType::ftGraphic:
    case FieldType::ftTypedBinary:
    case FieldType::ftOraBlob:
      return TValueClass::Binary;
    case FieldType::ftMemo:
    case FieldType::ftFmtMemo:
    case FieldType::ftOraClob:
      return TValueClass::Memo;
    default:
      break;
  }
  // Any other type is written by what its values are.
  switch (aStorage) {
    case StorageKind::Bool: return TValueClass::Boolean;
    case StorageKind::Int32:
    case StorageKind::Int64: return TValueClass::Integer;
    case StorageKind::Double: return TValueClass::Float;
    case StorageKind::Date: return TValueClass::Date;
    case StorageKind::Time: return TValueClass::Time;
    case StorageKind::Timestamp: return TValueClass::Timestamp;
    case StorageKind::TimestampOffset: return TValueClass::TimestampOffset;
    case StorageKind::Bytes: return TValueClass::Binary;
    case StorageKind::Text: return TValueClass::Text;
  }
  return TValueClass::Text;
}

// PostgreSQL's transaction and command numbers (a row's xmin and cmin) come as
// unsigned integers, but no integer converts to them, nor compares with a command
// number, nor a number beyond the signed range with a transaction number: their
// literal is the quoted number, which the server reads as the column's own type.
bool QuotedNumber(TrdbmsRDBMSKind aKind, const dbc::FieldDef &aField) {
  return aKind == rdbmsKind::PostgreSQL && (aField.type_name == "xid" || aField.type_name == "cid");
}

QString TemporalLiteral(TrdbmsRDBMSKind aKind, TValueClass aClass, const QString &aText) {
  const bool fraction = aText.contains(u'.');
  switch (aKind) {
    case rdbmsKind::Oracle:
      switch (aClass) {
        case TValueClass::Date: return QStringLiteral("TO_DATE('%1','YYYY-MM-DD')").arg(aText);
        case TValueClass::Time:
          return fraction ? QStringLiteral("TO_TIMESTAMP('%1','HH24:MI:SS.FF')").arg(aText)
                          : QStringLiteral("TO_DATE('%1','HH24:MI:SS')").arg(aText);
        case TValueClass::Timestamp:
          return fraction ? QStringLiteral("TO_TIMESTAMP('%1','YYYY-MM-DD HH24:MI:SS.FF')").arg(aText)
                          : QStringLiteral("TO_DATE('%1','YYYY-MM-DD HH24:MI:SS')").arg(aText);
        default: return QuoteString(aKind, aText);
      }
    case rdbmsKind::MSSQL:
    case rdbmsKind::MySQL:
    case rdbmsKind::InterBase:
    case rdbmsKind::Firebird:
    case rdbmsKind::PostgreSQL:
      return QuoteString(aKind, aText);
    default:
      // A bare 2024-07-28 would be arithmetic: the typed literals of standard SQL.
      switch (aClass) {
        case TValueClass::Date: return QStringLiteral("DATE ") + QuoteString(aKind, aText);
        case TValueClass::Time: return QStringLiteral("TIME ") + QuoteString(aKind, aText);
        default: return QStringLiteral("TIMESTAMP ") + QuoteString(aKind, aText);
      }
  }
}

}  // namespace

// ---------------------------------------------------------------- literals

QString TRDBMSSQLGenerator::FieldValueToSQL(const dbc::Field &aField) const {
  if (aField.IsNull()) return QStringLiteral("null");
  const TrdbmsRDBMSKind kind = Kind();
  const dbc::FieldDef &def = aField.def();
  const StorageKind storage = dbc::storage_kind_for(def.data_type);
  switch (ClassOf(def.data_type, storage)) {
    case TValueClass::Text:
      if (def.data_type == FieldType::ftGuid) return GuidLiteral(kind, QString::fromStdString(aField.AsString()));
      return QuoteString(kind, QString::fromStdString(aField.AsString()));
    case TValueClass::Integer:
      if (QuotedNumber(kind, def)) return QuoteString(kind, QString::fromStdString(aField.AsString()));
      return QString::fromStdString(aField.AsString());
    case TValueClass::Boolean:
      // SQL Server and Oracle have no boolean literals; their bit/number columns take 1 and 0.
      if (kind == rdbmsKind::MSSQL || kind == rdbmsKind::Oracle)
        return aField.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
      return QString::fromStdString(aField.AsString());
    case TValueClass::Float:
      return FloatLiteral(kind, aField.AsFloat(), 3, def.data_type == FieldType::ftSingle);
    case TValueClass::Float6:
      return FloatLiteral(kind, aField.AsFloat(), 6, false);
    case TValueClass::Decimal: {
      const std::string text = aField.AsString();
      // Exact decimals are written digit for digit as the server sent them: more
      // decimals than the column's scale overflow a Firebird DECIMAL(18,2) at its
      // maximum, and a PostgreSQL numeric without a scale keeps the one it is given.
      if (TRDBMSSQLGenerator::IsDecimalText(text)) return QString::fromStdString(text);
      return QuoteString(kind, QString::fromStdString(text));  // NaN and the like
    }
    case TValueClass::Date:
    case TValueClass::Time:
    case TValueClass::Timestamp:
      return TemporalLiteral(kind, ClassOf(def.data_type, storage), QString::fromStdString(aField.AsString()));
    case TValueClass::TimestampOffset:
      return IsSQLKind(kind) ? TemporalLiteral(kind, TValueClass::Text, QString::fromStdString(aField.AsString()))
                             : TemporalLiteral(kind, TValueClass::Timestamp, QString::fromStdString(aField.AsString()));
    case TValueClass::Memo:
      // Text in a PostgreSQL column cannot be given as bytes.
      if (kind == rdbmsKind::PostgreSQL) return QuoteString(kind, QString::fromStdString(aField.AsString()));
      return BinaryLiteral(kind, aField.AsBytes());
    case TValueClass::Binary:
      return BinaryLiteral(kind, aField.AsBytes());
  }
  return QuoteString(kind, QString::fromStdString(aField.AsString()));
}

QString TRDBMSSQLGenerator::BinaryLiteral(TrdbmsRDBMSKind aKind, std::string_view aBytes) {
  QString hex;
  TzyqUtilsStrings::ByteArrayToHexString(QByteArray(aBytes.data(), static_cast<qsizetype>(aBytes.size())), hex,
                                         false);
  switch (aKind) {
    case rdbmsKind::MSSQL: return QStringLiteral("0x") + hex;
    case rdbmsKind::Oracle: return QStringLiteral("hextoraw('") + hex + QStringLiteral("')");
    // X'..' would be a bit string here.
    case rdbmsKind::PostgreSQL: return QStringLiteral("'\\x") + hex + QStringLiteral("'::bytea");
    case rdbmsKind::Firebird:
    case rdbmsKind::InterBase: return QStringLiteral("x'") + hex + u'\'';
    default: return QStringLiteral("X'") + hex + u'\'';
  }
}

// Firebird has no UUID type: a UUID is kept as the 16 bytes of a CHAR(16) OCTETS
// column, which the driver shows as UUID_TO_CHAR writes them. Given as that text the
// value would be 36 characters for 16 bytes, too long to store and equal to none:
// CHAR_TO_UUID turns it back into the bytes. Elsewhere the text is the server's own.
QString TRDBMSSQLGenerator::GuidLiteral(TrdbmsRDBMSKind aKind, const QString &aText) {
  if (IsFirebirdKind(aKind)) return QStringLiteral("char_to_uuid(") + QuoteString(aKind, aText) + u')';
  return QuoteString(aKind, aText);
}

bool TRDBMSSQLGenerator::IsDecimalText(std::string_view aText) {
  std::size_t i = 0;
  if (i < aText.size() && (aText[i] == '-' || aText[i] == '+')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < aText.size(); ++i) {
    const char c = aText[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits > 0;
}

namespace {

// PostgreSQL types without an "=" of their own (json, xml, point, composites), and the
// others the driver shows as text, whose "=" may not mean the same text (box compares
// areas): their values are compared as the text the server sent for them, which is
// what the type's output function writes. A cast to text is not always that text: an
// inet's adds the mask (10.0.0.1/32 for 10.0.0.1), an xml's keeps the declaration
// the output leaves out; format's %s calls the output function.
bool ComparedAsText(TrdbmsRDBMSKind aKind, const dbc::FieldDef &aField) {
  if (aKind != rdbmsKind::PostgreSQL) return false;
  const std::string &type = aField.type_name;
  return type == "json" || type == "xml" || type.starts_with("oid ");
}

// The output of NULL through format is the empty text: compared as text, an empty
// value (an empty xml, tsvector or bit string) would find the NULLs of its column too.
bool EmptyTextMatchesNull(TrdbmsRDBMSKind aKind, const dbc::FieldDef &aField, const QString &aLiteral) {
  return ComparedAsText(aKind, aField) && aLiteral == QStringLiteral("''");
}

// A MySQL/MariaDB FLOAT reaches the client as text with 6 significant digits
// (3.1415927 as 3.14159), so its literal never equals the stored value: the column
// is compared as that same text, which the server makes by the same rule when asked
// for the column as a string, read back as a number.
bool ComparedAsShownText(TrdbmsRDBMSKind aKind, const dbc::FieldDef &aField) {
  return aKind == rdbmsKind::MySQL && aField.data_type == FieldType::ftSingle;
}

// The two sides of a condition that compares a column (aColumn, already quoted) with a
// value read from it (aLiteral, its SQL literal), chosen so that the condition finds the
// row the value came from whatever the value is.
QString ComparedColumn(TrdbmsRDBMSKind aKind, const dbc::FieldDef &aField, const QString &aColumn) {
  if (ComparedAsText(aKind, aField)) return QStringLiteral("format('%s', %1)").arg(aColumn);
  if (ComparedAsShownText(aKind, aField)) return QStringLiteral("cast(cast(%1 as char) as double)").arg(aColumn);
  return aColumn;
}

// A single-precision value elsewhere arrives whole; its literal is a double (or an
// exact number), and the column's value widened to double is not the same number
// (1.1f is 1.100000023841858), so the literal is brought down to the column's type.
// A float's literal copied from the grid is its shortest digits, which Firebird may
// read as another number: it is written as the engine reads back that very value; a
// number copied from a PostgreSQL transaction or command number is quoted as its
// statements write it.
QString ComparedValue(TrdbmsRDBMSKind aKind, const dbc::FieldDef &aField, const QString &aLiteral) {
  if (QuotedNumber(aKind, aField) && TRDBMSSQLGenerator::IsDecimalText(aLiteral.toStdString()))
    return QuoteString(aKind, aLiteral);
  if (ComparedAsShownText(aKind, aField) || dbc::storage_kind_for(aField.data_type) != StorageKind::Double)
    return aLiteral;
  const bool single = aField.data_type == FieldType::ftSingle;
  const QString literal = FaithfulFloatLiteral(aKind, aLiteral, single);
  if (!single) return literal;
  switch (aKind) {
    case rdbmsKind::PostgreSQL:
    case rdbmsKind::MSSQL: return QStringLiteral("cast(%1 as real)").arg(literal);
    case rdbmsKind::Firebird:
    case rdbmsKind::InterBase: return QStringLiteral("cast(%1 as float)").arg(literal);
    case rdbmsKind::Oracle: return QStringLiteral("cast(%1 as binary_float)").arg(literal);
    default: return literal;
  }
}

}  // namespace

QString TRDBMSSQLGenerator::ValueCondition(TrdbmsRDBMSKind aKind, const dbc::FieldDef &aField, const QString &aColumn,
                                           const QString &aLiteral, const QString &aEquals) {
  QString condition = ComparedColumn(aKind, aField, aColumn) + aEquals + ComparedValue(aKind, aField, aLiteral);
  if (EmptyTextMatchesNull(aKind, aField, aLiteral))
    condition += QStringLiteral(" and ") + aColumn + QStringLiteral(" is not null");
  return condition;
}

// A PostgreSQL composite whose every field is NULL "is null" too, though it is a value
// the grid shows as (,); the types compared as text may be composites, and "is not
// distinct from null" takes only the NULL itself.
QString TRDBMSSQLGenerator::NullCondition(TrdbmsRDBMSKind aKind, const dbc::FieldDef &aField, const QString &aColumn) {
  if (ComparedAsText(aKind, aField) && aField.type_name.starts_with("oid "))
    return aColumn + QStringLiteral(" is not distinct from null");
  return aColumn + QStringLiteral(" is null");
}

// ---------------------------------------------------------------- statements from dataset rows

QStringList TRDBMSSQLGenerator::ReadKeyLines(QIODevice &aKeyFields) {
  // One name per line, so that names with blanks or commas stay whole.
  QStringList keys;
  const QString text = QString::fromUtf8(aKeyFields.readAll());
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (!line.isEmpty()) keys.append(line);
  }
  return keys;
}

void TRDBMSSQLGenerator::WriteBuffer(QIODevice &aOutputStream) {
  const QByteArray bytes = fSB.toUtf8();
  if (aOutputStream.write(bytes) != bytes.size())
    throw dbc::Exception("Cannot write the generated SQL: " + aOutputStream.errorString().toStdString());
  fSB.clear();
}

QString TRDBMSSQLGenerator::RowValues(const dbc::Dataset &aDataset) const {
  QString values;
  for (int i = 0; i < aDataset.FieldCount(); ++i) {
    if (i > 0) values += QStringLiteral(", ");
    values += FieldValueToSQL(aDataset.Fields(i));
  }
  return values;
}

namespace {

int KeyFieldIndex(const dbc::Dataset &aDataset, const QString &aKey) {
  const int index = aDataset.field_index(aKey.toStdString());
  if (index < 0) throw dbc::Exception("Field '" + aKey.toStdString() + "' not found");
  return index;
}

[[noreturn]] void ThrowNoKeys() { throw dbc::Exception("No key columns were given"); }

}  // namespace

// "k=v" terms joined stacked ("   and" on a new line) or inline (" and"). A key
// that is NULL in the row reads "k is null": "k=null" would match no row.
QString TRDBMSSQLGenerator::KeyCondition(const dbc::Dataset &aDataset, const QStringList &aKeys, bool aStacked) const {
  if (aKeys.isEmpty()) ThrowNoKeys();
  QString condition;
  bool first = true;
  for (const QString &key : aKeys) {
    const dbc::Field field = aDataset.Fields(KeyFieldIndex(aDataset, key));
    const QString name = QuoteIdentifier(FieldNameOf(field));
    const QString term = field.IsNull() ? NullCondition(Kind(), field.def(), name)
                                        : ValueCondition(Kind(), field.def(), name, FieldValueToSQL(field),
                                                         QStringLiteral("="));
    if (!first) condition += aStacked ? kCRLF + QStringLiteral("   and ") : QStringLiteral(" and ");
    first = false;
    condition += term;
  }
  return condition;
}

bool TRDBMSSQLGenerator::GenerateSQL_InsertFromDataset(dbc::Dataset &aDataset, const QString &aTableName,
                                                       int aCommitRows, QIODevice &aOutputStream, QString &aErrMsg) {
  DoNotifyProgress(TrdbmsExecutionProgressPhase::psPreparing, 0);
  bool result = false;
  aErrMsg.clear();
  fSB.clear();
  std::int64_t rows = 0;
  try {
    const QString table = TypedTableName(aTableName);
    QStringList names;
    for (int i = 0; i < aDataset.FieldCount(); ++i) names.append(QuoteIdentifier(FieldNameOf(aDataset.Fields(i))));
    const QString lead = QStringLiteral("insert into ") + table + u'(';
    const int w = static_cast<int>(lead.length());
    QString head = lead;
    AppendList(names, QStringLiteral(","), 0, w, false, false, TRDBMSListLayout::llInline, head);
    head += QStringLiteral(" )") + kCRLF + RightAligned(QStringLiteral(" values("), w) + u' ';
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psStarting, 0);
    // Fewer than one row per statement cannot be: such a count means one.
    std::int64_t perStatement = aCommitRows < 1 ? 1 : aCommitRows;
    const TrdbmsRDBMSKind kind = Kind();
    // Firebird and Oracle take one row per VALUES clause, SQL Server at most 1000.
    if (IsFirebirdKind(kind) || kind == rdbmsKind::Oracle) perStatement = 1;
    if (kind == rdbmsKind::MSSQL && perStatement > 1000) perStatement = 1000;
    std::int64_t inStatement = 0;
    for (; !aDataset.Eof(); aDataset.Next()) {
      ++rows;
      if (rows > 1 && rows % 100 == 0) DoNotifyProgress(TrdbmsExecutionProgressPhase::psProgress, rows);
      if (inStatement == perStatement) {
        fSB += u';' + kCRLF + kCRLF;
        WriteBuffer(aOutputStream);
        inStatement = 0;
      }
      if (inStatement == 0)
        fSB += head + RowValues(aDataset) + QStringLiteral(" )");
      else
        fSB += u',' + kCRLF + Blanks(w - 1) + QStringLiteral("( ") + RowValues(aDataset) + QStringLiteral(" )");
      ++inStatement;
      if (rows == 1) DoNotifyProgress(TrdbmsExecutionProgressPhase::psProgress, 1);
    }
    fSB += u';' + kCRLF + kCRLF;
    WriteBuffer(aOutputStream);
    result = true;
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psFinishing, rows);
  } catch (const dbc::Exception &e) {
    aErrMsg = QString::fromStdString(e.message());
    result = false;
  }
  DoNotifyProgress(TrdbmsExecutionProgressPhase::psUnpreparing, rows);
  return result;
}

bool TRDBMSSQLGenerator::GenerateSQL_UpdateWhereKeyFromDataset(dbc::Dataset &aDataset, const QString &aTableName,
                                                               int, QIODevice &aKeyFields,
                                                               QIODevice &aOutputStream, QString &aErrMsg) {
  DoNotifyProgress(TrdbmsExecutionProgressPhase::psPreparing, 0);
  bool result = false;
  aErrMsg.clear();
  const QStringList keys = ReadKeyLines(aKeyFields);
  fSB.clear();
  try {
    const QString table = TypedTableName(aTableName);
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psStarting, 0);
    bool first = true;
    for (; !aDataset.Eof(); aDataset.Next()) {
      if (keys.isEmpty()) ThrowNoKeys();
      QString assignments;
      for (int i = 0; i < aDataset.FieldCount(); ++i) {
        const dbc::Field field = aDataset.Fields(i);
        const QString fieldName = FieldNameOf(field);
        bool isKey = false;
        for (const QString &key : keys) isKey = isKey || AsciiSameText(key, fieldName);
        if (isKey) continue;
        if (!assignments.isEmpty()) assignments += u',' + kCRLF + Blanks(7);
        assignments += QuoteIdentifier(fieldName) + QStringLiteral(" = ") + FieldValueToSQL(field);
      }
      // "set" with nothing after it would not parse.
      if (assignments.isEmpty()) throw dbc::Exception("Every column is a key column: there is nothing to update");
      if (!first) fSB += kCRLF;
      fSB += QStringLiteral("update ") + table + kCRLF + QStringLiteral("   set ") + assignments + kCRLF +
             QStringLiteral(" where ") + KeyCondition(aDataset, keys, true) + u';' + kCRLF;
      if (first) DoNotifyProgress(TrdbmsExecutionProgressPhase::psProgress, 0);
      first = false;
    }
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psProgress, 0);
    fSB += kCRLF;
    WriteBuffer(aOutputStream);
    result = true;
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psFinishing, 0);
  } catch (const dbc::Exception &e) {
    aErrMsg = QString::fromStdString(e.message());
    result = false;
  }
  DoNotifyProgress(TrdbmsExecutionProgressPhase::psUnpreparing, 0);
  return result;
}

bool TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeyFromDataset(dbc::Dataset &aDataset, const QString &aTableName,
                                                               int, QIODevice &aKeyFields,
                                                               QIODevice &aOutputStream, QString &aErrMsg) {
  // Guarded like the others: an error here must reach the user as a message,
  // not end the worker that asked.
  aErrMsg.clear();
  try {
    const QStringList keys = ReadKeyLines(aKeyFields);
    const QString table = TypedTableName(aTableName);
    fSB.clear();
    for (; !aDataset.Eof(); aDataset.Next())
      fSB += QStringLiteral("delete") + QStringLiteral(" from ") + table + QStringLiteral(" where ") +
             KeyCondition(aDataset, keys, false) + u';' + kCRLF;
    fSB += kCRLF;
    WriteBuffer(aOutputStream);
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psFinishing, 1);
    return true;
  } catch (const dbc::Exception &e) {
    aErrMsg = QString::fromStdString(e.message());
    return false;
  }
}

// One key: "k in ( v1, v2, ... )", ten values a line, continuation lines aligned
// under the first value. NULL keys cannot be matched by "in": they add
// "or k is null" (or make the whole condition "k is null").
QString TRDBMSSQLGenerator::SingleKeyInList(dbc::Dataset &aDataset, const QString &aKey, int aIndent) const {
  const int index = KeyFieldIndex(aDataset, aKey);
  const QString name = QuoteIdentifier(FieldNameOf(aDataset.Fields(index)));
  const dbc::FieldDef &def = aDataset.Fields(index).def();
  QStringList values;
  bool hasNull = false, emptyText = false;
  for (; !aDataset.Eof(); aDataset.Next()) {
    const dbc::Field field = aDataset.Fields(index);
    if (field.IsNull()) {
      hasNull = true;
    } else {
      const QString literal = FieldValueToSQL(field);
      emptyText = emptyText || EmptyTextMatchesNull(Kind(), def, literal);
      values.append(ComparedValue(Kind(), def, literal));
    }
  }
  if (values.isEmpty()) return hasNull ? NullCondition(Kind(), def, name) : QString();
  // An empty text in the list would take the column's NULLs as well.
  const bool notNull = emptyText && !hasNull;
  QString condition = (hasNull || notNull ? QStringLiteral("(") : QString()) + ComparedColumn(Kind(), def, name) +
                      QStringLiteral(" in ( ");
  const int indent = aIndent + static_cast<int>(condition.length());
  for (qsizetype i = 0; i < values.size(); ++i) {
    if (i > 0) {
      condition += QStringLiteral(", ");
      if (i % 10 == 0) condition += kCRLF + Blanks(indent);
    }
    condition += values[i];
  }
  condition += QStringLiteral(" )");
  if (hasNull) condition += QStringLiteral(" or ") + NullCondition(Kind(), def, name) + u')';
  if (notNull) condition += QStringLiteral(" and ") + name + QStringLiteral(" is not null)");
  return condition;
}

bool TRDBMSSQLGenerator::GenerateSQL_DeleteWhereKeySCFromDataset(dbc::Dataset &aDataset, const QString &aTableName,
                                                                 int, QIODevice &aKeyFields,
                                                                 QIODevice &aOutputStream, QString &aErrMsg) {
  aErrMsg.clear();
  try {
    const QStringList keys = ReadKeyLines(aKeyFields);
    const QString table = TypedTableName(aTableName);
    fSB.clear();
    aDataset.First();
    QString condition;
    if (!aDataset.Eof()) {
      if (keys.isEmpty()) ThrowNoKeys();
      if (keys.size() == 1) {
        condition = SingleKeyInList(aDataset, keys.front(), 7);
      } else {
        for (bool first = true; !aDataset.Eof(); aDataset.Next(), first = false) {
          if (!first) condition += kCRLF + QStringLiteral("    or") + u' ';
          condition += u'(' + KeyCondition(aDataset, keys, false) + u')';
        }
      }
    }
    fSB += QStringLiteral("delete") + kCRLF + QStringLiteral("  from") + u' ' + table + kCRLF +
           QStringLiteral(" where") + u' ' + condition + u';' + kCRLF + kCRLF;
    WriteBuffer(aOutputStream);
    DoNotifyProgress(TrdbmsExecutionProgressPhase::psFinishing, 1);
    return true;
  } catch (const dbc::Exception &e) {
    aErrMsg = QString::fromStdString(e.message());
    return false;
  }
}
