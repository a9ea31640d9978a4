#pragma once
// Points the program's settings at a file of the test's own, with the given content,
// for the lifetime of the object.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "app/app.settings.h"
#include "support/test_servers.h"

struct SettingsFile {
  zelqo_test::TempDir dir;
  QString name = QString::fromStdString(dir.file("program.ini"));
  explicit SettingsFile(const QByteArray &content) {
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    zyq::SetSettingsFileName(name);
  }
  ~SettingsFile() { zyq::SetSettingsFileName(QString()); }
  SettingsFile(const SettingsFile &) = delete;
  SettingsFile &operator=(const SettingsFile &) = delete;
};
