// The parameters of a Firebird statement: text, GUIDs as their 16 bytes, numbers for a
// float column as the float itself, and values too long for a text parameter as BLOBs
// of their own.
#include "dbclient/dbc.driver.fb.internal.h"
#include "dbclient/dbc.scopeguard.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace dbc::fb {

namespace {

using Firebird::IAttachment;
using Firebird::IBlob;
using Firebird::IMessageMetadata;
using Firebird::IMetadataBuilder;
using Firebird::IStatement;
using Firebird::ITransaction;

// The longest value a text parameter holds.
constexpr std::size_t kLongestText = 32765;

// "A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11" (braces and dashes optional) as 16 bytes.
std::optional<std::string> uuid_bytes(std::string_view text) {
  std::string out;
  int high = -1;
  for (char ch : text) {
    if (ch == '-' || ch == '{' || ch == '}') continue;
    int v = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
            : (ch >= 'a' && ch <= 'f')                   ? ch - 'a' + 10
            : (ch >= 'A' && ch <= 'F')                   ? ch - 'A' + 10
                                                         : -1;
    if (v < 0) return std::nullopt;
    if (high < 0) {
      high = v;
    } else {
      out += static_cast<char>(high * 16 + v);
      high = -1;
    }
  }
  if (out.size() != 16 || high >= 0) return std::nullopt;
  return out;
}

// The number a text names, for a parameter the engine wants as a float (SQL_FLOAT) or a
// double: read here to the nearest value, as the engine does not (it gathers the
// digits in a double and scales them once, so 17 digits or a power of ten beyond 10^22
// come out as a neighbour, and the largest float's shortest digits overflow a float).
// Nothing for a text that is no finite number in that form, which the engine reads.
std::optional<double> float_value(std::string_view text, unsigned type) {
  const char *end = text.data() + text.size();
  if (type == SQL_FLOAT) {
    float value = 0;
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
    return value;
  }
  double value = 0;
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || at != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// A new blob holding the bytes, in the transaction; its id.
ISC_QUAD write_blob(IAttachment *attachment, Status &st, ITransaction *tra, std::string_view bytes) {
  ISC_QUAD id{};
  IBlob *blob = attachment->createBlob(&st, tra, &id, 0, nullptr);
  ScopeGuard release([blob] { blob->release(); });
  for (std::size_t at = 0; at < bytes.size();) {
    // A segment is at most 65,535 bytes long.
    const auto n = static_cast<unsigned>(std::min<std::size_t>(bytes.size() - at, 65535));
    blob->putSegment(&st, n, bytes.data() + at);
    at += n;
  }
  blob->close(&st);
  release.dismiss();
  return id;
}

}  // namespace

// Every parameter goes as UTF-8 text (OCTETS for binary values) and the server
// converts it to the column's type, so values never become part of the SQL text; a
// number for a float or double goes as that float or double (see float_value). A
// text parameter holds at most 32,765 bytes: a longer value for a BLOB parameter goes
// as a BLOB of its own, written in the statement's transaction (a shorter one goes as
// text, which the engine turns into a BLOB at less cost).
IMessageMetadata *bind_params(IAttachment *attachment, IStatement *statement, const std::vector<const Param *> &params,
                              std::vector<unsigned char> &buffer, ITransaction *tra) {
  Status st;
  IMessageMetadata *declared = statement->getInputMetadata(&st);
  const unsigned count = declared->getCount(&st);
  if (count == 0) {
    declared->release();
    return nullptr;
  }
  if (params.size() != count) {
    declared->release();
    raise_usage("The statement has " + std::to_string(count) + " parameter(s), " + std::to_string(params.size()) +
                " given");
  }
  std::vector<bool> blob(count);
  std::vector<int> blob_sub_type(count);
  std::vector<unsigned> number_type(count);  // SQL_FLOAT or SQL_DOUBLE; 0: the value goes as text
  std::vector<std::optional<double>> numbers(count);
  for (unsigned i = 0; i < count; ++i) {
    const std::optional<std::string> &v = params[i]->value;
    const unsigned type = declared->getType(&st, i) & ~1u;
    blob[i] = v && v->size() > kLongestText && type == SQL_BLOB;
    if (blob[i]) blob_sub_type[i] = declared->getSubType(&st, i);
    const bool binary = storage_kind_for(params[i]->data_type) == StorageKind::Bytes;
    if (v && !binary && (type == SQL_FLOAT || type == SQL_DOUBLE || type == SQL_D_FLOAT) &&
        declared->getScale(&st, i) == 0) {
      numbers[i] = float_value(*v, type == SQL_FLOAT ? SQL_FLOAT : SQL_DOUBLE);
      if (numbers[i]) number_type[i] = type == SQL_FLOAT ? SQL_FLOAT : SQL_DOUBLE;
    }
  }
  IMetadataBuilder *builder = declared->getBuilder(&st);
  declared->release();
  // A GUID given as text goes as the 16 bytes the engine stores.
  std::vector<std::optional<std::string>> values(count);
  for (unsigned i = 0; i < count; ++i) {
    values[i] = params[i]->value;
    if (params[i]->data_type == FieldType::ftGuid && values[i]) {
      if (auto bytes = uuid_bytes(*values[i])) values[i] = std::move(bytes);
    }
  }
  for (unsigned i = 0; i < count; ++i) {
    const Param *p = params[i];
    const bool binary = p->data_type == FieldType::ftBlob || p->data_type == FieldType::ftBytes ||
                        p->data_type == FieldType::ftVarBytes || p->data_type == FieldType::ftGuid;
    if (blob[i]) {
      builder->setType(&st, i, SQL_BLOB + 1);
      builder->setSubType(&st, i, blob_sub_type[i]);
      builder->setScale(&st, i, 0);
      builder->setCharSet(&st, i, binary ? kCharsetOctets : kCharsetUtf8);
      continue;
    }
    if (number_type[i]) {
      builder->setType(&st, i, number_type[i] + 1);
      builder->setSubType(&st, i, 0);
      builder->setScale(&st, i, 0);
      builder->setLength(&st, i, number_type[i] == SQL_FLOAT ? sizeof(float) : sizeof(double));
      continue;
    }
    const size_t len = values[i] ? values[i]->size() : 0;
    if (len > kLongestText) {
      builder->release();
      raise_usage("Parameter value too long for Firebird (more than 32765 bytes)");
    }
    builder->setType(&st, i, SQL_VARYING + 1);
    builder->setSubType(&st, i, 0);
    builder->setScale(&st, i, 0);
    builder->setCharSet(&st, i, binary ? kCharsetOctets : kCharsetUtf8);
    builder->setLength(&st, i, static_cast<unsigned>(std::max<size_t>(len, 1)));
  }
  IMessageMetadata *meta = builder->getMetadata(&st);
  builder->release();
  ScopeGuard release([meta] { meta->release(); });
  buffer.assign(meta->getMessageLength(&st), 0);
  for (unsigned i = 0; i < count; ++i) {
    unsigned char *field = buffer.data() + meta->getOffset(&st, i);
    auto *null_flag = reinterpret_cast<short *>(buffer.data() + meta->getNullOffset(&st, i));
    if (!values[i]) {
      *null_flag = -1;
      continue;
    }
    *null_flag = 0;
    if (blob[i]) {
      const ISC_QUAD id = write_blob(attachment, st, tra, *values[i]);
      std::memcpy(field, &id, sizeof id);
      continue;
    }
    if (number_type[i] == SQL_FLOAT) {
      const auto value = static_cast<float>(*numbers[i]);
      std::memcpy(field, &value, sizeof value);
      continue;
    }
    if (number_type[i] == SQL_DOUBLE) {
      const double value = *numbers[i];
      std::memcpy(field, &value, sizeof value);
      continue;
    }
    const auto n = static_cast<unsigned short>(values[i]->size());
    std::memcpy(field, &n, sizeof n);
    std::memcpy(field + sizeof n, values[i]->data(), n);
  }
  release.dismiss();
  return meta;
}

}  // namespace dbc::fb
