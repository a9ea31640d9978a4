#pragma once
// What the object browser's source files share and nobody else needs.
#include <QString>
#include <QTreeWidgetItem>

#include "app/application.dialogs.h"
#include "browser/classes.objectbrowser.h"
#include "browser/frame.objectbrowser.h"
#include "connection/rdbms.connection.h"
#include "dbclient/dbc.errors.h"

using NT = TObjectBrowserNodetype;

// Holds back the tree's painting while a level changes, so that it is repainted once.
class TframeObjectBrowser::UpdateGuard {
 public:
  explicit UpdateGuard(TframeObjectBrowser *aFrame) : fFrame(aFrame) { fFrame->BeginUpdate(); }
  ~UpdateGuard() { Release(); }
  void Release() {
    if (!fFrame) return;
    fFrame->EndUpdate();
    fFrame = nullptr;
  }

 private:
  TframeObjectBrowser *fFrame;
};

namespace objectbrowser {

using zyq::ErrorText;

// The node aLevels levels above aNode (nullptr when the tree is not that deep).
inline QTreeWidgetItem *NodeAbove(QTreeWidgetItem *aNode, int aLevels) {
  for (int i = 0; aNode && i < aLevels; ++i) aNode = aNode->parent();
  return aNode;
}

inline TrdbmsConnection &CheckedConnection(const TObjectBrowserNodeData &aData) {
  if (!aData.Connection()) throw dbc::Exception("The tree node has no connection");
  return *aData.Connection();
}

}  // namespace objectbrowser
