#pragma once
// Fixed option lists per engine (character sets, protocols, Oracle authentication
// modes, Firebird open modes and page sizes) and the combo-box fillers of the
// connection-settings dialog. Classes with class methods only.
#include <QString>

#include <memory>
#include <vector>

class QComboBox;

// One list entry: the text and its 0-based position within its list (the tag).
struct TRDBMSOptionItem {
  QString Text;
  int Tag = 0;
};
// A string list whose items carry their position as the item's object.
using TRDBMSOptionList = std::vector<TRDBMSOptionItem>;

// Item data roles of a filled combo box: the value (the text) and the tag.
inline constexpr int kOptionValueRole = Qt::UserRole;
inline constexpr int kOptionTagRole = Qt::UserRole + 1;

class TRDBMSCustomOptions {
 public:
  TRDBMSCustomOptions() = delete;

  // Clears the box; adds one item per string in order (text = description = value,
  // tag = the string's object); the list is consumed.
  static void LoadCombo(QComboBox *aItems, std::unique_ptr<TRDBMSOptionList> aStrings);

 protected:
  // Entries `first` .. `first + count - 1` of the option table, tagged 0 .. count - 1.
  static std::unique_ptr<TRDBMSOptionList> TableSlice(int first, int count);
  // LoadCombo, then selects the item whose value is aDefault.
  static void FillCombo(QComboBox *aBox, std::unique_ptr<TRDBMSOptionList> aStrings, const QString &aDefault);
};

class TRDBMSFirebirdOptions : public TRDBMSCustomOptions {
 public:
  static std::unique_ptr<TRDBMSOptionList> LoadCharacterSetList();  // sorted, tags in table order
  static std::unique_ptr<TRDBMSOptionList> LoadOpenModeList();
  static std::unique_ptr<TRDBMSOptionList> LoadPageSizeList();
  static std::unique_ptr<TRDBMSOptionList> LoadProtocolList();
  static void LoadComboCharacterSet(QComboBox *aImageComboBox);  // "UTF8"
  static void LoadComboOpenMode(QComboBox *aImageComboBox);      // "Open"
  static void LoadComboPageSize(QComboBox *aImageComboBox);      // "4096"
  static void LoadComboProtocol(QComboBox *aImageComboBox);      // "TCPIP"
};

class TRDBMSOracleOptions : public TRDBMSCustomOptions {
 public:
  static std::unique_ptr<TRDBMSOptionList> LoadAuthMode();
  static std::unique_ptr<TRDBMSOptionList> LoadCharsetList();
  static void LoadComboAuthMode(QComboBox *aImageComboBox);      // "Normal"
  static void LoadComboCharacterSet(QComboBox *aImageComboBox);  // "NLS_LANG"
};

class TRDBMSMySQLOptions : public TRDBMSCustomOptions {
 public:
  static std::unique_ptr<TRDBMSOptionList> LoadCharsetList();
  static void LoadComboCharacterSet(QComboBox *aImageComboBox);  // "Utf8mb4"
};

class TRDBMSPostGreSQLOptions : public TRDBMSCustomOptions {
 public:
  static std::unique_ptr<TRDBMSOptionList> LoadCharsetList();
  static void LoadComboCharacterSet(QComboBox *aImageComboBox);  // "UTF8"
};

class TRDBMSNexusDBOptions : public TRDBMSCustomOptions {
 public:
  static std::unique_ptr<TRDBMSOptionList> LoadProtocolList();
  static void LoadComboProtocol(QComboBox *aImageComboBox);  // "TCPv4"
};
