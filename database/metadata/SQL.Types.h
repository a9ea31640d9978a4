#pragma once
// The kind of database object a completion entry, an object-source request or a
// workspace request speaks of. The ordinals travel inside worker requests.
#include <cstdint>

enum class TSQLObjectType : std::uint8_t {
  otNotApplicable = 0,
  otServer = 1,
  otDatabase = 2,
  otSchema = 3,
  otSystemTable = 4,
  otSystemView = 5,
  otUserTable = 6,
  otUserView = 7,
  otColumn = 8,
  otPKName = 9,
  otIndexName = 10,
  otIndexColumn = 11,
  otConstraintName = 12,
  otTrigger = 13,
  otProcedure = 14,
  otFunction = 15,
  otPackage = 16,
  otSequence = 17,
};

inline constexpr int SQLObjectTypeCount = 18;
