/*
 * Serves fixed option lists for the engine connection settings out of one text table, each
 * engine's list being a slice given by first index and count. TableSlice copies a slice into a
 * fresh list and tags each entry with its position in that slice. The per-engine loaders only
 * choose the slice, and each LoadCombo method passes its list to FillCombo, which fills the box
 * and selects a default by exact text. A filled box holds the text under the value role and the
 * tag under the tag role, so a caller can read either back.
 */
#include "connection/rdbms.options.h"

#include <QComboBox>

#include <algorithm>
#include <iterator>

namespace {

// The option texts; each list is a contiguous slice.
const char *const kOptionTexts[] = {
    // 0..49 Firebird character sets
    "NONE", "ASCII", "BIG_5", "CYRL", "DOS437", "DOS850", "DOS852", "DOS857", "DOS860", "DOS861", "DOS863",
    "DOS865", "EUCJ_0208", "GB_2312", "ISO8859_1", "ISO8859_2", "KSC_5601", "NEXT", "OCTETS", "SJIS_0208",
    "UNICODE_FSS", "WIN1250", "WIN1251", "WIN1252", "WIN1253", "WIN1254", "DOS737", "DOS775", "DOS858",
    "DOS862", "DOS864", "DOS866", "DOS869", "WIN1255", "WIN1256", "WIN1257", "ISO8859_3", "ISO8859_4",
    "ISO8859_5", "ISO8859_6", "ISO8859_7", "ISO8859_8", "ISO8859_9", "ISO8859_13", "ISO8859_15", "KOI8R",
    "KOI8U", "UTF8", "UNICODE_LE", "UNICODE_BE",
    // 50..52 Firebird open modes
    "Open", "Create", "OpenOrCreate",
    // 53..58 Firebird page sizes
    "1024", "2048", "4096", "8192", "16384", "32768",
    // 59..62 Firebird protocols
    "Local", "TCPIP", "NetBEUI", "SPX",
    // 63..69 Oracle authentication modes
    "Normal", "SysDBA", "SysOper", "SysASM", "SysBackup", "SysDG", "SysKM",
    // 70..71 Oracle character sets
    "NLS_LANG", "UTF8",
    // 72..105 MySQL character sets
    "None", "Big5", "Dec8", "Cp850", "Hp8", "Koi8r", "Latin1", "Latin2", "Swe7", "Ascii", "Ujis", "Sjis",
    "Cp1251", "Hebrew", "Tis620", "Euckr", "Koi8u", "Gb2312", "Greek", "Cp1250", "Gbk", "Latin5", "Armscii8",
    "Cp866", "Keybcs2", "Macce", "Macroman", "Cp852", "Latin7", "Cp1256", "Cp1257", "Binary", "Utf8", "Utf8mb4",
    // 106..141 PostgreSQL character sets
    "", "BIG5", "EUC_CN", "EUC_JP", "EUC_KR", "EUC_TW", "GB18030", "GBK", "ISO_8859_5", "ISO_8859_6",
    "ISO_8859_7", "ISO_8859_8", "JOHAB", "KOI8", "LATIN1", "LATIN2", "LATIN3", "LATIN4", "LATIN5", "LATIN6",
    "LATIN7", "LATIN8", "LATIN9", "LATIN10", "MULE_INTERNAL", "SJIS", "SQL_ASCII", "UHC", "UTF8", "WIN866",
    "WIN874", "WIN1250", "WIN1251", "WIN1252", "WIN1256", "WIN1258",
    // 142..146 NexusDB protocols
    "Local", "TCPv4", "NamedPipe", "SharedMemory", "Http",
};
// The slice bounds in the loaders are hard-coded against this layout; adding or removing a text
// shifts every later slice, and this check only catches a changed total.
static_assert(std::size(kOptionTexts) == 147, "the option table holds 147 texts");

}  // namespace

// Precondition: count is not negative and first + count is at most 147; for example TableSlice(59,
// 4) yields Local, TCPIP, NetBEUI and SPX, tagged 0 to 3.
std::unique_ptr<TRDBMSOptionList> TRDBMSCustomOptions::TableSlice(int first, int count) {
  auto list = std::make_unique<TRDBMSOptionList>();
  list->reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    list->push_back({QString::fromLatin1(kOptionTexts[first + i]), i});
  return list;
}

void TRDBMSCustomOptions::LoadCombo(QComboBox *aItems, std::unique_ptr<TRDBMSOptionList> aStrings) {
  aItems->clear();
  // A null list leaves the box empty, because the clear above has already run.
  if (!aStrings) return;
  for (const TRDBMSOptionItem &item : *aStrings) {
    aItems->addItem(item.Text);
    const int index = aItems->count() - 1;
    // The value role repeats the text so that FillCombo can look the default up by item data.
    aItems->setItemData(index, item.Text, kOptionValueRole);
    aItems->setItemData(index, item.Tag, kOptionTagRole);
  }
}

void TRDBMSCustomOptions::FillCombo(QComboBox *aBox, std::unique_ptr<TRDBMSOptionList> aStrings,
                                    const QString &aDefault) {
  LoadCombo(aBox, std::move(aStrings));
  // findData gives -1 when no value equals aDefault exactly, case included, and index -1 leaves
  // the box with no selection.
  aBox->setCurrentIndex(aBox->findData(aDefault, kOptionValueRole, Qt::MatchExactly));
}

std::unique_ptr<TRDBMSOptionList> TRDBMSFirebirdOptions::LoadCharacterSetList() {
  auto list = TableSlice(0, 50);
  // Sorting is case-insensitive, and stable for names that compare equal; entries keep their table
  // tags, so a tag no longer equals its row: "ASCII" moves ahead of "NONE" but keeps tag 1.
  std::stable_sort(list->begin(), list->end(), [](const TRDBMSOptionItem &a, const TRDBMSOptionItem &b) {
    return QString::compare(a.Text, b.Text, Qt::CaseInsensitive) < 0;
  });
  return list;
}
std::unique_ptr<TRDBMSOptionList> TRDBMSFirebirdOptions::LoadOpenModeList() { return TableSlice(50, 3); }
std::unique_ptr<TRDBMSOptionList> TRDBMSFirebirdOptions::LoadPageSizeList() { return TableSlice(53, 6); }
std::unique_ptr<TRDBMSOptionList> TRDBMSFirebirdOptions::LoadProtocolList() { return TableSlice(59, 4); }
void TRDBMSFirebirdOptions::LoadComboCharacterSet(QComboBox *aImageComboBox) {
  // "UTF8" has tag 47 but sits wherever the sort put it; FillCombo finds it by value, not by
  // position.
  FillCombo(aImageComboBox, LoadCharacterSetList(), QStringLiteral("UTF8"));
}
void TRDBMSFirebirdOptions::LoadComboOpenMode(QComboBox *aImageComboBox) {
  FillCombo(aImageComboBox, LoadOpenModeList(), QStringLiteral("Open"));
}
void TRDBMSFirebirdOptions::LoadComboPageSize(QComboBox *aImageComboBox) {
  FillCombo(aImageComboBox, LoadPageSizeList(), QStringLiteral("4096"));
}
void TRDBMSFirebirdOptions::LoadComboProtocol(QComboBox *aImageComboBox) {
  FillCombo(aImageComboBox, LoadProtocolList(), QStringLiteral("TCPIP"));
}

std::unique_ptr<TRDBMSOptionList> TRDBMSOracleOptions::LoadAuthMode() { return TableSlice(63, 7); }
std::unique_ptr<TRDBMSOptionList> TRDBMSOracleOptions::LoadCharsetList() { return TableSlice(70, 2); }
void TRDBMSOracleOptions::LoadComboAuthMode(QComboBox *aImageComboBox) {
  FillCombo(aImageComboBox, LoadAuthMode(), QStringLiteral("Normal"));
}
void TRDBMSOracleOptions::LoadComboCharacterSet(QComboBox *aImageComboBox) {
  FillCombo(aImageComboBox, LoadCharsetList(), QStringLiteral("NLS_LANG"));
}

std::unique_ptr<TRDBMSOptionList> TRDBMSMySQLOptions::LoadCharsetList() { return TableSlice(72, 34); }
void TRDBMSMySQLOptions::LoadComboCharacterSet(QComboBox *aImageComboBox) {
  // The match is case-sensitive, so the default must be written "Utf8mb4" exactly as in the table.
  FillCombo(aImageComboBox, LoadCharsetList(), QStringLiteral("Utf8mb4"));
}

std::unique_ptr<TRDBMSOptionList> TRDBMSPostGreSQLOptions::LoadCharsetList() { return TableSlice(106, 36); }
void TRDBMSPostGreSQLOptions::LoadComboCharacterSet(QComboBox *aImageComboBox) {
  FillCombo(aImageComboBox, LoadCharsetList(), QStringLiteral("UTF8"));
}

// These texts equal those of EngineProtocolTransportName, and each tag is one less than the
// matching TrdbmsEngineProtocol ordinal: "TCPv4" has tag 1 and epTCPIP is 2.
std::unique_ptr<TRDBMSOptionList> TRDBMSNexusDBOptions::LoadProtocolList() { return TableSlice(142, 5); }
void TRDBMSNexusDBOptions::LoadComboProtocol(QComboBox *aImageComboBox) {
  FillCombo(aImageComboBox, LoadProtocolList(), QStringLiteral("TCPv4"));
}
