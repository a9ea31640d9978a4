#pragma once
// The kinds of node of the object-browser tree. A plural names a folder node and the
// singular its items; Sys and Usr mark the system and user halves of a list; ntDummy
// is the placeholder child that makes a node expandable before its level is built.
// (ntDbSecurityUsers, ntDbSecurityUser and ntServerSecurityCredencials are spelt as
// they have always been: the names are used across the workspace.)
#include <cstdint>
#include <initializer_list>

enum class TObjectBrowserNodetype : std::uint8_t {
  ntServer, ntDatabase, ntSchema, ntDBTables, ntSysTables, ntSysTable, ntUsrTable, ntColumns, ntColumn,
  ntPrimaryKey, ntColumnPK, ntIndexes, ntIndex, ntIndexColumn, ntTriggers, ntTrigger, ntDBViews, ntSysViews,
  ntSysView, ntUsrView, ntDBProgramming, ntDBProgrammingProcedures, ntDBProgrammingSysProcedures,
  ntDBProgrammingSysProcedure, ntDBProgrammingUsrProcedure, ntDBProgrammingFunctions,
  ntDBProgrammingSysFunctions, ntDBProgrammingSysFunction, ntDBProgrammingUsrFunction, ntDBProgrammingTriggers,
  ntDBProgrammingTrigger, ntDBProgrammingPackages, ntDBProgrammingPackage, ntDBProgrammingSequences,
  ntDBProgrammingSequence, ntConstraintName, ntDBExternalResources, ntDBExternalDataSources,
  ntDBExternalDataSource, ntDBExternalFileFormats, ntDBExternalFileFormat, ntDBSecurity, ntDbSecurityUsers,
  ntDbSecurityUser, ntServerSecurity, ntServerSecurityLogons, ntServerSecurityServerFunctions,
  ntServerSecurityCredencials, ntServerSecurityCryptography, ntServerServerObjects, ntServerReplication,
  ntServerManagement, ntDummy,
};

inline constexpr int ObjectBrowserNodetypeCount = 53;
static_assert(static_cast<int>(TObjectBrowserNodetype::ntDummy) == ObjectBrowserNodetypeCount - 1);

// A set of node kinds (53 members in one 64-bit word).
class TObjectBrowserNodetypes {
 public:
  constexpr TObjectBrowserNodetypes() = default;
  constexpr TObjectBrowserNodetypes(std::initializer_list<TObjectBrowserNodetype> members) {
    for (TObjectBrowserNodetype m : members) Include(m);
  }
  constexpr bool Contains(TObjectBrowserNodetype m) const { return (bits_ >> Bit(m)) & 1u; }
  constexpr void Include(TObjectBrowserNodetype m) { bits_ |= std::uint64_t(1) << Bit(m); }
  constexpr void Exclude(TObjectBrowserNodetype m) { bits_ &= ~(std::uint64_t(1) << Bit(m)); }
  constexpr bool IsEmpty() const { return bits_ == 0; }
  constexpr std::uint64_t Bits() const { return bits_; }
  friend constexpr bool operator==(TObjectBrowserNodetypes, TObjectBrowserNodetypes) = default;

 private:
  static constexpr unsigned Bit(TObjectBrowserNodetype m) { return static_cast<unsigned>(m) & 63u; }
  std::uint64_t bits_ = 0;
};
