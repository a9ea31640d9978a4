#pragma once
// What the batch move's readers, writers and run share and nobody else needs.
#include <QString>

#include "batchmove/batchmove.h"
#include "dbclient/dbc.errors.h"

namespace bm {

[[noreturn]] inline void Fail(const QString &aText) {
  throw dbc::Error::make(0, aText.toStdString(), dbc::ErrorKind::Other);
}

inline bool IsTextStorage(dbc::StorageKind k) { return k == dbc::StorageKind::Text; }

inline bool IsExactDecimal(dbc::FieldType t) {
  return t == dbc::FieldType::ftBCD || t == dbc::FieldType::ftFMTBcd;
}

}  // namespace bm
