#pragma once
// Captions and button texts of the common message boxes in the two languages the
// program ships ("pt-BR" and "en-US"). Look-ups fall back to Portuguese, so a user
// whose locale is neither sees the Portuguese texts.
#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>

enum TzyqNativeResourcesCulture : std::uint8_t { nrcDefault, nrcENUS, nrcPTBR };

// Where the user's default locale name comes from ("en-US", "pt-BR", "C"...).
using TzyqLocaleNameSource = std::function<QString()>;

// The system locale's name with "-" between language and territory ("en_US" -> "en-US").
QString SystemLocaleName();

class TzyqNativeResources {
 public:
  explicit TzyqNativeResources(TzyqLocaleNameSource aLocaleSource = SystemLocaleName);

  // Re-reads the default locale's four fields; the current locale stays as it is.
  void RefreshLocalization();
  QString DefaultLocalizationByIdent(const QString &aIdent) const;
  void SetCurrentLocalName(TzyqNativeResourcesCulture aNativeLanguage);
  // Kept for callers of the older interface: string resources of loaded modules do
  // not exist here, so the answer is always "*** Not found ***".
  QString GetResource(const QString &aLibraryName, int aIdent) const;

  const QString &DefaultName() const { return fDefaultName; }
  const QString &DefaultLocalName() const { return fDefaultLocalName; }
  const QString &DefaultLocalID() const { return fDefaultLocalId; }
  const QString &Defaultext() const { return fDefaultExt; }
  const QString &CurrentLocalName() const { return fCurrentLocalName; }

  QString Caption_Information() const { return DefaultLocalizationByIdent(QStringLiteral("information")); }
  QString Caption_Confirmation() const { return DefaultLocalizationByIdent(QStringLiteral("confirmation")); }
  QString Caption_Warning() const { return DefaultLocalizationByIdent(QStringLiteral("warning")); }
  QString Caption_Error() const { return DefaultLocalizationByIdent(QStringLiteral("error")); }
  QString Display_OK() const { return DefaultLocalizationByIdent(QStringLiteral("ok")); }
  QString Display_Cancel() const { return DefaultLocalizationByIdent(QStringLiteral("cancel")); }
  QString Display_Abort() const { return DefaultLocalizationByIdent(QStringLiteral("abort")); }
  QString Display_Retry() const { return DefaultLocalizationByIdent(QStringLiteral("retry")); }
  QString Display_Ignore() const { return DefaultLocalizationByIdent(QStringLiteral("ignore")); }
  QString Display_Yes() const { return DefaultLocalizationByIdent(QStringLiteral("yes")); }
  QString Display_No() const { return DefaultLocalizationByIdent(QStringLiteral("no")); }
  QString Display_Close() const { return DefaultLocalizationByIdent(QStringLiteral("close")); }
  QString Display_Help() const { return DefaultLocalizationByIdent(QStringLiteral("help")); }
  QString Display_TryAgain() const { return DefaultLocalizationByIdent(QStringLiteral("tryagain")); }
  QString Display_Continue() const { return DefaultLocalizationByIdent(QStringLiteral("continue")); }
  QString Display_Minimize() const { return DefaultLocalizationByIdent(QStringLiteral("minimize")); }
  QString Display_Maximize() const { return DefaultLocalizationByIdent(QStringLiteral("maximize")); }
  QString Display_RestoreUp() const { return DefaultLocalizationByIdent(QStringLiteral("restoreup")); }
  QString Display_RestoreDown() const { return DefaultLocalizationByIdent(QStringLiteral("restoredown")); }

 private:
  void FillTable();

  TzyqLocaleNameSource fLocaleSource;
  QString fDefaultLocalName;
  QString fDefaultLocalId;
  QString fDefaultExt;
  QString fDefaultName;
  QHash<QString, QString> fLocaleDictionary;  // key: locale name + "." + identifier
  QString fCurrentLocalName;
};

// The process-wide texts, made on first use from the system locale. User-interface
// thread only.
TzyqNativeResources &NativeResources();

// Replaces the process-wide texts with ones made for the given default locale name
// (tests, and nothing else: the program keeps the locale it started with). An empty
// name goes back to the system locale.
void ResetNativeResources(const QString &aDefaultLocaleName = QString());
