#pragma once
// Helpers for result datasets.
#include <memory>

#include "dbclient/dbc.dataset.h"

class TRDBMSUtils {
 public:
  // A new empty dataset with the fields of aDataset: same names, types, sizes and
  // required flags, except that an auto-increment field becomes an unsigned 32-bit
  // one (the copy is plain data; nothing increments it).
  static std::unique_ptr<dbc::Dataset> CreateEmptyDataset(const dbc::Dataset &aDataset);
};
