/*
 * Maps stored ordinals of server types and engine protocols to display and transport names,
 * tolerating ordinals that no enumerator names.
 */
#include "connection/rdbms.engine.types.h"

QStringList ServerTypeNames() {
  return {QStringLiteral("Internal"), QStringLiteral("Local"), QStringLiteral("Remote")};
}

QString ServerTypeName(TrdbmsServerType aType) {
  const QStringList names = ServerTypeNames();
  const int ordinal = Ord(aType);
  // An ordinal of 3 or more, possible after reading a file, gives its digits instead, for example
  // 7 gives "7".
  return ordinal < names.size() ? names[ordinal] : QString::number(ordinal);
}

QString EngineProtocolTransportName(TrdbmsEngineProtocol aProtocol) {
  switch (aProtocol) {
    case TrdbmsEngineProtocol::epLocal: return QStringLiteral("Local");
    case TrdbmsEngineProtocol::epTCPIP: return QStringLiteral("TCPv4");
    case TrdbmsEngineProtocol::epNamedPipe: return QStringLiteral("NamedPipe");
    case TrdbmsEngineProtocol::epSharedMemory: return QStringLiteral("SharedMemory");
    case TrdbmsEngineProtocol::epHTTP: return QStringLiteral("Http");
    default: return QStringLiteral("TCPv4");  // the fallback transport
  }
}
