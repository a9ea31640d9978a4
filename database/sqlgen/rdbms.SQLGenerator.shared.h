#pragma once
// Pieces the SQL generator's units share: line breaks, padding, engine families,
// identifier quoting and the names a statement needs from the model.
#include <QString>

#include "connection/rdbms.engine.types.h"

class TRDBMSIndexObject;
namespace dbc {
class Field;
}

namespace sqlgen {

extern const QString kCRLF;

QString Blanks(int aCount);
QString RightAligned(const QString &aText, int aWidth);

// The kinds that speak one of the SQL dialects the templates were written for;
// every other kind (NexusDB and unknown ones) gets the neutral forms.
bool IsSQLKind(TrdbmsRDBMSKind aKind);
bool IsFirebirdKind(TrdbmsRDBMSKind aKind);

// The identifier in the engine's quotes, whatever it holds.
QString QuoteAlways(TrdbmsRDBMSKind aKind, const QString &aName);

// The binder keeps a key's constraint name as its description where the engine
// names the constraint apart from its index (Firebird's INTEG_n behind
// RDB$PRIMARYn): dropping the key needs the constraint's name.
QString KeyConstraintName(const TRDBMSIndexObject &aKey);

// "*" is the one schema of an engine without schemas: no schema to write.
QString SchemaPart(const QString &aSchemaName);

QString FieldNameOf(const dbc::Field &aField);

}  // namespace sqlgen
