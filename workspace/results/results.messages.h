#pragma once
// The messages pane of a query editor: what a run reported, info lines in navy and
// errors in red, with the bracketed parts of an error text pulled out in a line of
// their own.
#include <QColor>
#include <QString>
#include <QTextEdit>

#include "worker/sql.worker.client.h"

class TMessagesView : public QTextEdit {
  Q_OBJECT
 public:
  explicit TMessagesView(QWidget *aParent = nullptr);
  void ClearMessages();
  void AddErrorMessage(const QString &aText);
  void AddInfoMessage(const QString &aText);
  void AddMessage(bool aIsInfo, const QString &aText);
  void AddMessageLine(const QString &aText, const QColor &aColor, bool aBold, bool aItalic);
  // Whether a request reached the editor's worker; a refused one (no worker yet, or
  // it has gone) writes why as an error line.
  bool PostAccepted(TSQLWorkerPost aPost);
};
