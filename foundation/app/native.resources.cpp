/*
 * Builds a table of message-box captions and button texts keyed by locale name plus identifier,
 * and answers look-ups for the current locale. The constructor does three things in order. It
 * picks the locale source, using the system locale when none is given. It derives the default
 * locale's fields, fills the table and then makes the default locale current. SetCurrentLocalName
 * switches between the two shipped locales or back to the default. NativeResources creates one
 * process-wide instance on first use, and ResetNativeResources replaces it.
 */
#include "app/native.resources.h"

#include <QLocale>

#include <memory>

namespace {
// A bare environment (no locale, or the C or POSIX one) is not a choice of
// language: it reads the English texts, not the fallback table.
QString NamedLocale(const QString &aName) {
  // Names such as "C.UTF-8" count as bare as well; every bare form maps to "en-US".
  if (aName.isEmpty() || aName == QLatin1String("C") || aName == QLatin1String("POSIX") ||
      aName.startsWith(QLatin1String("C.")))
    return QStringLiteral("en-US");
  return aName;
}
}  // namespace

// QLocale names use "_" (as in "en_US") but the table keys use "-", so the name is converted
// before the bare-locale check.
QString SystemLocaleName() { return NamedLocale(QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'))); }

TzyqNativeResources::TzyqNativeResources(TzyqLocaleNameSource aLocaleSource)
    : fLocaleSource(aLocaleSource ? std::move(aLocaleSource) : TzyqLocaleNameSource(SystemLocaleName)) {
  RefreshLocalization();
  FillTable();
  // This must follow RefreshLocalization, which sets fDefaultLocalName; before that call the name
  // is empty.
  fCurrentLocalName = fDefaultLocalName;
}

void TzyqNativeResources::RefreshLocalization() {
  fDefaultLocalName = NamedLocale(fLocaleSource());
  // Linux has no locale numbers or three-letter abbreviations; these two are filled
  // from the closest things QLocale knows, and nothing in the program reads them.
  const QLocale locale(QString(fDefaultLocalName).replace(QLatin1Char('-'), QLatin1Char('_')));
  fDefaultLocalId = locale.bcp47Name();
  const QString language = QLocale::languageToCode(locale.language());
  const QString territory = QLocale::territoryToCode(locale.territory());
  // Example: language "pt" with territory "BR" gives "PTB"; a locale without a territory code
  // gives just the two language letters.
  fDefaultExt = (language.left(2) + territory.left(1)).toUpper();
  fDefaultName = QLocale::languageToString(locale.language());
  // AnyTerritory means the locale names no territory, so the result is "Portuguese" alone rather
  // than "Portuguese (Brazil)".
  if (locale.territory() != QLocale::AnyTerritory)
    fDefaultName += QStringLiteral(" (") + QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
}

void TzyqNativeResources::FillTable() {
  struct Entry {
    const char *ident;
    const char *ptBR;
    const char *enUS;
  };
  static const Entry captions[] = {
      {"confirmation", "Confirmação", "Confirmation"},
      {"error", "Erro", "Error"},
      {"information", "Informação", "Information"},
      {"warning", "Atenção", "Warning"},
      {"confirmationcode", "Favor digitar o código %d para confirmação:", "Please enter the code %d to confirm:"},
  };
  static const Entry buttons[] = {
      {"ok", "Ok", "Ok"},
      {"cancel", "Cancelar", "Cancel"},
      {"abort", "Abortar", "Abort"},
      {"retry", "Tentar novamente", "Retry"},
      {"ignore", "Ignorar", "Ignore"},
      {"yes", "Sim", "Yes"},
      {"no", "Não", "No"},
      {"close", "Fechar", "Close"},
      {"help", "Ajudar", "Help"},
      {"tryagain", "Tentar novamente", "Try again"},
      {"continue", "Continuar", "Continue"},
      {"minimize", "Minimizar", "Minimize"},
      {"maximize", "Maximizar", "Maximize"},
      {"restoreup", "Restore up", "Restore up"},
      {"restoredown", "Restore down", "Restore down"},
  };
  const QString ptBR = QStringLiteral("pt-BR."), enUS = QStringLiteral("en-US.");
  // Keys come out as "pt-BR.ok", "en-US.ok" and so on. insert overwrites, so an identifier
  // repeated across both arrays keeps the last text.
  for (const Entry &e : captions) fLocaleDictionary.insert(ptBR + QLatin1String(e.ident), QString::fromUtf8(e.ptBR));
  for (const Entry &e : captions) fLocaleDictionary.insert(enUS + QLatin1String(e.ident), QString::fromUtf8(e.enUS));
  for (const Entry &e : buttons) fLocaleDictionary.insert(ptBR + QLatin1String(e.ident), QString::fromUtf8(e.ptBR));
  for (const Entry &e : buttons) fLocaleDictionary.insert(enUS + QLatin1String(e.ident), QString::fromUtf8(e.enUS));
  // Nothing is inserted after construction, so spare hash capacity is released.
  fLocaleDictionary.squeeze();
}

QString TzyqNativeResources::DefaultLocalizationByIdent(const QString &aIdent) const {
  // Example: with current locale "de-DE" there is no "de-DE.ok", so the Portuguese "Ok" is
  // returned. An identifier missing in Portuguese too yields an empty QString.
  const auto found = fLocaleDictionary.constFind(fCurrentLocalName + QLatin1Char('.') + aIdent);
  if (found != fLocaleDictionary.cend()) return *found;
  return fLocaleDictionary.value(QStringLiteral("pt-BR.") + aIdent);
}

void TzyqNativeResources::SetCurrentLocalName(TzyqNativeResourcesCulture aNativeLanguage) {
  switch (aNativeLanguage) {
    case nrcENUS: fCurrentLocalName = QStringLiteral("en-US"); break;
    case nrcPTBR: fCurrentLocalName = QStringLiteral("pt-BR"); break;
    // nrcDefault restores the default name, which may be a locale the table lacks; look-ups then
    // fall back to Portuguese.
    default: fCurrentLocalName = fDefaultLocalName; break;
  }
}

QString TzyqNativeResources::GetResource(const QString &, int) const { return QStringLiteral("*** Not found ***"); }

namespace {
std::unique_ptr<TzyqNativeResources> &Instance() {
  static std::unique_ptr<TzyqNativeResources> instance;
  return instance;
}
}  // namespace

TzyqNativeResources &NativeResources() {
  auto &instance = Instance();
  // The unique_ptr owns the object. ResetNativeResources destroys it, so a returned reference is
  // valid only until the next reset.
  if (!instance) instance = std::make_unique<TzyqNativeResources>();
  return *instance;
}

void ResetNativeResources(const QString &aDefaultLocaleName) {
  if (aDefaultLocaleName.isEmpty()) {
    Instance() = std::make_unique<TzyqNativeResources>();
  } else {
    // The captured name becomes the locale source, so a later RefreshLocalization on this instance
    // keeps returning it rather than the system locale.
    Instance() = std::make_unique<TzyqNativeResources>([aDefaultLocaleName] { return aDefaultLocaleName; });
  }
}
