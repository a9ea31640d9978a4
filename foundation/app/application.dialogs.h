#pragma once
// The program's common message boxes: warning, error, information and confirmation,
// with captions and button texts from the native resources. Every box runs through a
// replaceable runner, so tests (and anything that must not block) never reach exec().
// Also what the boxes say of an exception and of a list the user keeps in a file that
// could not be read whole.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QMessageBox;
class QWidget;

enum TMsgDlgType : std::uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Buttons in the order a box lays them out and hands out captions.
enum TMsgDlgBtn : std::uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll,
                                 mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = std::uint32_t;  // bit set of TMsgDlgBtn
constexpr TMsgDlgButtons MsgDlgButton(TMsgDlgBtn b) { return TMsgDlgButtons(1) << b; }

// Modal results as the boxes report them.
enum TModalResult : int { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                          mrNo = 7, mrClose = 8, mrHelp = 9, mrTryAgain = 10, mrContinue = 11, mrAll = 12,
                          mrNoToAll = 13, mrYesToAll = 14 };

// Sound kinds of the boxes.
enum TMessageBeepKind : std::uint32_t { MB_ICONHAND = 0x10, MB_ICONQUESTION = 0x20, MB_ICONEXCLAMATION = 0x30,
                                        MB_ICONASTERISK = 0x40 };

// Builds the box without showing it: icon of the kind, the text, one button per member
// of the set (each takes the next caption of the list while there is one), the
// caption of the kind from the native resources.
// aDefault names the default button; without one it is OK, else Yes, else Retry.
std::unique_ptr<QMessageBox> CreateMessageDialog(const QString &aText, TMsgDlgType aKind, TMsgDlgButtons aButtons,
                                                 const QStringList &aCaptions, int aDefault = -1);
// The modal result of the button that ended the box; mrCancel when none did.
int MessageDialogResult(const QMessageBox &aBox);

// Shows a built box and returns its modal result. The default runs it modally.
using TMessageDialogRunner = std::function<int(QMessageBox &)>;
// Sounds the beep of a box. The default rings the desktop's bell.
using TMessageBeep = std::function<void(TMessageBeepKind)>;
// Installs a runner or beep (an empty one restores the default); returns the previous one.
TMessageDialogRunner SetMessageDialogRunner(TMessageDialogRunner aRunner);
TMessageBeep SetMessageBeep(TMessageBeep aBeep);

int ShowMessageDialog(const QString &aText, TMsgDlgType aKind, TMsgDlgButtons aButtons, const QStringList &aCaptions,
                      int aDefault = -1);

// Yes/No; every confirmation the program asks is about discarding or removing
// something, so No is the default button and a stray Enter keeps what is there.
// aAbout, when given, is the widget whose window the question is about: the box opens
// over that window whichever window is active.
bool ShowConfirmation(const QString &aText, const QWidget *aAbout = nullptr);
bool ShowError(const QString &aText);
bool ShowInformation(const QString &aText);
bool ShowWarning(const QString &aText);

namespace zyq {

// An exception's own text, or "Unknown error" where it has none.
QString ErrorText(const std::exception &aError);

// Loads a list the user keeps in aFileName; aWhat names it ("The connection list").
// aLoad reads the file and answers what it could not take: the user is warned of that,
// and a load that fails is an error. Either way whatever was read stays, and the box
// says where the file is kept (see IncompleteLoadText), or, for a file that cannot be
// read at all, that nothing is saved over it (see UnreadableListText).
void LoadKeptList(const QString &aWhat, const QString &aFileName, const std::function<QStringList()> &aLoad);

}  // namespace zyq

namespace zyq_dialogs_detail {
// printf-style formatting with texts passed as QString: each QString argument lives as
// UTF-8 until the end of the formatting expression.
template <typename T>
struct FmtArg {
  T value;
  explicit FmtArg(T v) : value(v) {}
  T get() const { return value; }
};
template <>
struct FmtArg<QString> {
  QByteArray utf8;
  explicit FmtArg(const QString &v) : utf8(v.toUtf8()) {}
  const char *get() const { return utf8.constData(); }
};
template <typename T>
using FmtArgOf = FmtArg<std::conditional_t<std::is_convertible_v<T, QString> && !std::is_arithmetic_v<std::decay_t<T>>,
                                           QString, std::decay_t<T>>>;
}  // namespace zyq_dialogs_detail

// The text formatted like printf ("%s" takes a QString or a C string, "%d" an int).
template <typename... Args>
QString FormatText(const QString &aFormat, Args &&...aArgs) {
  if constexpr (sizeof...(Args) == 0) {
    return QString(aFormat).replace(QStringLiteral("%%"), QStringLiteral("%"));
  } else {
    const QByteArray format = aFormat.toUtf8();
    return QString::asprintf(format.constData(),
                             zyq_dialogs_detail::FmtArgOf<Args>(std::forward<Args>(aArgs)).get()...);
  }
}

template <typename... Args>
bool ShowConfirmationFmt(const QString &aFormat, Args &&...aArgs) {
  return ShowConfirmation(FormatText(aFormat, std::forward<Args>(aArgs)...));
}
template <typename... Args>
bool ShowErrorFmt(const QString &aFormat, Args &&...aArgs) {
  return ShowError(FormatText(aFormat, std::forward<Args>(aArgs)...));
}
template <typename... Args>
bool ShowInformationFmt(const QString &aFormat, Args &&...aArgs) {
  return ShowInformation(FormatText(aFormat, std::forward<Args>(aArgs)...));
}
