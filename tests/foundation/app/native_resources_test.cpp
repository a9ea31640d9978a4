/*
 * Checks that TzyqNativeResources takes its texts from a locale name returned by a function it is
 * given. "en-US" reads English, and a bare setting (C, POSIX, empty, C.UTF-8) is reported as
 * "en-US". Every other named locale keeps its name but reads Portuguese. Most tests build their
 * own object through For, so the locale comes from a lambda and not from the environment. One test
 * sets the current locale by hand and shows that a refresh leaves that choice alone, and the last
 * covers the process-wide object that ResetNativeResources rebuilds.
 */
#include "app/native.resources.h"

#include <gtest/gtest.h>

namespace {

// The locale is copied into the lambda, so the returned object does not depend on the caller's
// string staying alive.
TzyqNativeResources For(const QString &locale) {
  return TzyqNativeResources([locale] { return locale; });
}

// The expected texts are UTF-8 bytes and are read with fromUtf8, while the locale names are plain
// ASCII and are read with fromLatin1.
struct LocaleCase {
  const char *locale;
  const char *confirmation, *warning, *yes, *no, *retry, *help;
};

TEST(NativeResources, TextsFollowTheDefaultLocaleAndFallBackToPortuguese) {
  const LocaleCase cases[] = {
      {"en-US", "Confirmation", "Warning", "Yes", "No", "Retry", "Help"},
      {"pt-BR", "Confirmação", "Atenção", "Sim", "Não", "Tentar novamente", "Ajudar"},
      // Any other named locale reads Portuguese.
      {"de-DE", "Confirmação", "Atenção", "Sim", "Não", "Tentar novamente", "Ajudar"},
      // British English is not US English.
      {"en-GB", "Confirmação", "Atenção", "Sim", "Não", "Tentar novamente", "Ajudar"},
  };
  for (const LocaleCase &c : cases) {
    SCOPED_TRACE(c.locale);
    const TzyqNativeResources texts = For(QString::fromLatin1(c.locale));
    // Even for "de-DE" and "en-GB", whose texts fall back to Portuguese, both names stay exactly
    // as given: only the texts fall back.
    EXPECT_EQ(texts.DefaultLocalName(), QString::fromLatin1(c.locale));
    EXPECT_EQ(texts.CurrentLocalName(), QString::fromLatin1(c.locale));
    EXPECT_EQ(texts.Caption_Confirmation(), QString::fromUtf8(c.confirmation));
    EXPECT_EQ(texts.Caption_Warning(), QString::fromUtf8(c.warning));
    EXPECT_EQ(texts.Display_Yes(), QString::fromUtf8(c.yes));
    EXPECT_EQ(texts.Display_No(), QString::fromUtf8(c.no));
    EXPECT_EQ(texts.Display_Retry(), QString::fromUtf8(c.retry));
    EXPECT_EQ(texts.Display_Help(), QString::fromUtf8(c.help));
    // "Ok" is the same in both tables, so one expectation serves every locale.
    EXPECT_EQ(texts.Display_OK(), QStringLiteral("Ok"));
  }
}

TEST(NativeResources, ABareEnvironmentReadsEnglish) {
  for (const char *locale : {"C", "POSIX", "", "C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const TzyqNativeResources texts = For(QString::fromLatin1(locale));
    // Unlike "de-DE" above, these settings are not kept as names: each is reported as "en-US".
    EXPECT_EQ(texts.DefaultLocalName(), QStringLiteral("en-US"));
    EXPECT_EQ(texts.Caption_Confirmation(), QStringLiteral("Confirmation"));
    EXPECT_EQ(texts.Display_No(), QStringLiteral("No"));
  }
}

TEST(NativeResources, WholeTableInBothLanguages) {
  struct Row {
    const char *ident, *ptBR, *enUS;
  };
  // "restoreup" and "restoredown" read English in both tables, and "retry" and "tryagain" share
  // their Portuguese text but differ in English.
  const Row rows[] = {
      {"confirmation", "Confirmação", "Confirmation"},
      {"error", "Erro", "Error"},
      {"information", "Informação", "Information"},
      {"warning", "Atenção", "Warning"},
      {"confirmationcode", "Favor digitar o código %d para confirmação:", "Please enter the code %d to confirm:"},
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
  const TzyqNativeResources pt = For("pt-BR"), en = For("en-US");
  for (const Row &r : rows) {
    SCOPED_TRACE(r.ident);
    EXPECT_EQ(pt.DefaultLocalizationByIdent(QLatin1String(r.ident)), QString::fromUtf8(r.ptBR));
    EXPECT_EQ(en.DefaultLocalizationByIdent(QLatin1String(r.ident)), QString::fromUtf8(r.enUS));
  }
  // The named getters give the same texts as the lookup by identifier.
  EXPECT_EQ(pt.Display_RestoreDown(), QStringLiteral("Restore down"));
  EXPECT_EQ(en.Display_TryAgain(), QStringLiteral("Try again"));
  EXPECT_EQ(pt.Caption_Information(), QStringLiteral("Informação"));
}

TEST(NativeResources, UnknownIdentifierIsEmptyInEveryLocale) {
  // An unknown identifier yields an empty string, not the identifier itself and not the other
  // language's text.
  EXPECT_EQ(For("en-US").DefaultLocalizationByIdent(QStringLiteral("nosuchtext")), QString());
  EXPECT_EQ(For("pt-BR").DefaultLocalizationByIdent(QStringLiteral("nosuchtext")), QString());
  // Identifiers are matched exactly.
  EXPECT_EQ(For("en-US").DefaultLocalizationByIdent(QStringLiteral("YES")), QString());
}

TEST(NativeResources, CurrentLocaleCanBeSwitchedAndRefreshLeavesIt) {
  QString locale = QStringLiteral("de-DE");
  // The lambda captures locale by reference, so the assignment further down is what
  // RefreshLocalization reads.
  TzyqNativeResources texts([&locale] { return locale; });
  // Setting the current locale overrides the default "de-DE" for the texts, in either direction.
  texts.SetCurrentLocalName(nrcENUS);
  EXPECT_EQ(texts.Display_Cancel(), QStringLiteral("Cancel"));
  texts.SetCurrentLocalName(nrcPTBR);
  EXPECT_EQ(texts.Display_Cancel(), QStringLiteral("Cancelar"));

  locale = QStringLiteral("en-US");
  // The refresh picks up the new default ("en-US") but keeps the current "pt-BR" that was set by
  // hand.
  texts.RefreshLocalization();
  EXPECT_EQ(texts.DefaultLocalName(), QStringLiteral("en-US"));
  EXPECT_EQ(texts.CurrentLocalName(), QStringLiteral("pt-BR"));
  // nrcDefault makes the texts follow the refreshed default again, which is now English.
  texts.SetCurrentLocalName(nrcDefault);
  EXPECT_EQ(texts.Display_Cancel(), QStringLiteral("Cancel"));
  EXPECT_EQ(texts.DefaultName(), QStringLiteral("English (United States)"));
  // A resource that cannot be found comes back as this fixed marker text, not as an empty string.
  EXPECT_EQ(texts.GetResource(QStringLiteral("user32.dll"), 800), QStringLiteral("*** Not found ***"));
}

TEST(NativeResources, ProcessWideTextsCanBeMadeForAGivenLocale) {
  // NativeResources() returns the object that the last ResetNativeResources built.
  ResetNativeResources(QStringLiteral("en-US"));
  EXPECT_EQ(NativeResources().Caption_Error(), QStringLiteral("Error"));
  ResetNativeResources(QStringLiteral("pt-BR"));
  EXPECT_EQ(NativeResources().Caption_Error(), QStringLiteral("Erro"));
  // Without an argument the process-wide texts follow the system locale again, so later tests in
  // the same process see the usual default.
  ResetNativeResources();
  EXPECT_EQ(NativeResources().DefaultLocalName(), SystemLocaleName());
}

}  // namespace
